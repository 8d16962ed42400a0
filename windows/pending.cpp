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

#include "ui/gump.h"
#include "world/world_objects.h"
namespace {
std::string SerialOf(const CWorldObject* o) { return std::to_string(o ? o->serial : 0); }
}  // namespace
// Records the call; no spellbook window is made yet.
CGump* CreateSpellbookWindow(CWorldObject* book) {
  NotePendingCall("CreateSpellbookWindow:" + SerialOf(book));
  return nullptr;
}
// Records the call.
void RefreshSpellbookWindow(CGump*) { NotePendingCall("RefreshSpellbookWindow"); }
// Records the call.
void RedrawSpellbookWindowsOfType(int32_t bookType) {
  NotePendingCall("RedrawSpellbookWindowsOfType:" + std::to_string(bookType));
}
// Records the call.
void RedrawContainerWindowItems(CGump* window) {
  NotePendingCall("CContainerGump::RedrawItems:" + SerialOf(window ? window->owner.Get() : nullptr));
}
// Records the gold.
void SetShopWindowsGold(uint32_t gold) {
  NotePendingCall("SetShopWindowsGold:" + std::to_string(gold));
}
// Records the name.
void SetPartyMemberName(uint32_t serial, const char* name) {
  NotePendingCall("SetPartyMemberName:" + std::to_string(serial) + ":" + (name ? name : ""));
}
// Records the call.
void DeliverStatusRecord(uint32_t serial, bool beginRename) {
  NotePendingCall("DeliverStatusRecord:" + std::to_string(serial) + (beginRename ? ":rename" : ""));
}
// Records the call.
void StoreStatusWindowAttributes(uint32_t serial) {
  NotePendingCall("StoreStatusWindowAttributes:" + std::to_string(serial));
}
CSkillTable g_SkillTable;
// Stores the entry; no window reads it yet.
void CSkillTable::SetSkill(int32_t index, int32_t value, int32_t base, int32_t cap, int32_t lock) {
  if (index < 0 || index >= kSkillCount) return;
  entries_[index] = SkillEntry{static_cast<uint16_t>(value), static_cast<uint16_t>(base),
                               static_cast<uint16_t>(cap), static_cast<uint8_t>(lock)};
}
// Zeroes every entry.
void CSkillTable::Clear() {
  for (SkillEntry& e : entries_) e = SkillEntry{};
}
namespace {
bool g_SkillGumpRequestedStandIn = false;
}  // namespace
// The flag alone; no skill window reads it yet.
bool IsSkillGumpRequested() { return g_SkillGumpRequestedStandIn; }
// The flag alone; no skill window reads it yet.
void SetSkillGumpRequested(bool requested) { g_SkillGumpRequestedStandIn = requested; }
// Records the call.
void ShowSkillWindow() { NotePendingCall("ShowSkillWindow"); }
// Records the call; no window is made.
CGump* CreateSeparateSkillWindow() {
  NotePendingCall("CreateSeparateSkillWindow");
  return nullptr;
}
// Records the entry and which window it was for.
void SetSkillWindowEntry(CGump* window, int32_t index, const SkillEntry& e) {
  NotePendingCall(std::string("SetSkillWindowEntry:") + (window ? "separate:" : "own:") +
                  std::to_string(index) + ":" + std::to_string(e.value) + ":" +
                  std::to_string(e.base) + ":" + std::to_string(e.lock) + ":" +
                  std::to_string(e.cap));
}
// Records the call.
void RebuildSkillWindow(CGump* window) {
  NotePendingCall(std::string("RebuildSkillWindow:") + (window ? "separate" : "own"));
}
// Records the change.
void ReportSkillChange(int32_t index, int32_t value) {
  NotePendingCall("ReportSkillChange:" + std::to_string(index) + ":" + std::to_string(value));
}
// Records the count and each flag and name, bounded as the table will be.
void StoreServerSkillNames(std::span<const ServerSkillName> names) {
  const size_t n = names.size() < size_t(kSkillCount) ? names.size() : size_t(kSkillCount);
  NotePendingCall("StoreServerSkillNames:" + std::to_string(n));
  for (size_t i = 0; i < n; ++i)
    NotePendingCall("ServerSkillName:" + std::to_string(i) + ":" +
                    std::to_string(names[i].useButton) + ":" +
                    std::string(names[i].name.substr(0, 79)));
}
