// Game windows that server packets open.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The tips window at (200, 100) with its lines; `isTip` for type 0.
void OpenTipsWindow(std::span<const std::string> lines, bool isTip);
// Brings an open paperdoll of the mobile to the front; false when none.
bool RaisePaperdoll(uint32_t serial);
void OpenPaperdoll(uint32_t serial, int x, int y, std::string_view title, bool canLift,
                   bool allowItemDrag);
bool IsPartyMember(uint32_t serial);
// Closes the status window of an object; false when none is open.
bool CloseStatusWindowOf(uint32_t serial);

void HandleProfileReply(std::span<const uint8_t> packet);
class PacketManager {
 public:
  static void HandlePacket(std::span<const uint8_t> packet);
};
// The radar window draws its map again.
void RedrawRadar();

// Hides the quest direction pointer.
void HideQuestPointer();
