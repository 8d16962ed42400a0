// Stand-ins for game-window services that later work builds.
#include "windows/item_props.h"
#include "windows/quit.h"
#include "windows/skills.h"

#include <cstdlib>

#include "net/pending_calls.h"

// No skill names loaded.
void LoadSkillNames() {}
// Storage only: the names stay empty until the skill window fills them.
SkillNameSlot SkillNameTable[kSkillCount];
// No property display yet.
void SetItemPropsMode(int32_t, bool) {}
// Ends the process as the quit action finally does; nothing is saved yet.
void QuitClient(int32_t) { std::exit(0); }
// Records the call; no skill groups are kept yet.
void LoadSkillGroups() { NotePendingCall("LoadSkillGroups"); }

#include <string>

#include "net/pending_calls.h"
#include "windows/game_windows.h"

// Records the line count, the kind and the lines ('|' between them).
void OpenTipsWindow(std::span<const std::string> lines, bool isTip) {
  std::string call =
      "OpenTipsWindow:" + std::to_string(lines.size()) + (isTip ? ":tip:" : ":notice:");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) call += '|';
    call += lines[i];
  }
  NotePendingCall(call);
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
#include "windows/minimized_grid.h"
// No popup to hide.
void HideItemProperties() {}
// No grid yet.
void FreeMinimizedSlot(int32_t, int32_t) {}
#include "windows/menu_bar.h"
#include "windows/status.h"
// An empty menu bar that draws nothing and takes no clicks.
CMenuBarGump::CMenuBarGump() { clickThrough = 1; }
CMenuBarGump::~CMenuBarGump() = default;
// Nothing to render yet.
void CStatusGump::Redraw(int32_t) {}

// No radar window yet.
void RedrawRadar() {}
#include "services/gms_sock.h"
#include "ui/gump_manager.h"
#include "windows/paperdoll.h"
// Records the call.
void CPaperdollGump::MarkDirty() { NotePendingCall("CPaperdollGump::MarkDirty"); }
// Records the call, closes every gump but the world view and recreates the
// messenger socket with empty stores; no login screen yet.
void LogoutToLoginScreen() {
  NotePendingCall("LogoutToLoginScreen");
  CloseAllGumpsExceptView();
  RecreateMessengerSocket();
}
#include "windows/equip_layers.h"
// No layer settings yet: every layer is drawn.
bool IsEquipLayerHidden(int32_t, CItem* const*) { return false; }
