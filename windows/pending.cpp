// Stand-ins for game-window services that later work builds.
#include "windows/skills.h"

// No skill names loaded.
void LoadSkillNames() {}

#include <string>

#include "net/pending_calls.h"
#include "windows/game_windows.h"

// Records the line count and kind.
void OpenTipsWindow(std::span<const std::string> lines, bool isTip) {
  NotePendingCall("OpenTipsWindow:" + std::to_string(lines.size()) + (isTip ? ":tip" : ":notice"));
}
// No paperdoll is open.
bool RaisePaperdoll(uint32_t) { return false; }
// Records the paperdoll.
void OpenPaperdoll(uint32_t serial, int x, int y, std::string_view title, bool canLift,
                   bool allowItemDrag) {
  NotePendingCall("OpenPaperdoll:" + std::to_string(serial) + ":" + std::to_string(x) + ":" +
                  std::to_string(y) + ":" + std::string(title) + ":" + (canLift ? "1" : "0") +
                  (allowItemDrag ? "1" : "0"));
}
// Nobody is in the party.
bool IsPartyMember(uint32_t) { return false; }
// Records the call; no window was open.
bool CloseStatusWindowOf(uint32_t serial) {
  NotePendingCall("CloseStatusWindowOf:" + std::to_string(serial));
  return false;
}
// Records the packet until the handler is built.
void HandleProfileReply(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleProfileReply", packet);
}
// Records the packet until the handler is built.
void PacketManager::HandlePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("PacketManager::HandlePacket", packet);
}
