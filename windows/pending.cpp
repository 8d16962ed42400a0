// Stand-ins for game-window services that later work builds.
#include "windows/item_props.h"
#include "windows/skills.h"
#include "world/properties.h"

#include "net/pending_calls.h"

int32_t ItemPropsMode = 0;
// Stores the mode and holds back or re-queues the property requests; the
// popup is not built yet.
void SetItemPropsMode(int32_t mode, bool) {
  ItemPropsMode = mode >= 4 || mode < 0 ? 0 : mode;
  if (ItemPropsMode == 3) StalePendingPropertyRequests();
  else QueueStalePropertyLists();
}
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
#include "windows/status.h"
// Nothing to render yet.
void CStatusGump::Redraw(int32_t) {}

#include "windows/paperdoll.h"
// Records the call.
void CPaperdollGump::MarkDirty() { NotePendingCall("CPaperdollGump::MarkDirty"); }
#include "windows/party.h"
// Records the call; no party is kept yet.
void CPartyTable::ClearMembers() { NotePendingCall("CPartyTable::ClearMembers"); }
// Records the call; there is no quest pointer yet.
void HideQuestPointer() { NotePendingCall("HideQuestPointer"); }
#include "windows/skills.h"
namespace {
bool g_SkillGumpRequestedStandIn = false;
}  // namespace
// Keeps the flag; no skills window answers it yet.
void SetSkillGumpRequested(int32_t on) { g_SkillGumpRequestedStandIn = on != 0; }
bool IsSkillGumpRequested() { return g_SkillGumpRequestedStandIn; }
#include "windows/resize.h"
// Records its arguments and stays an invisible gump that takes no clicks.
CResizeGump::CResizeGump(int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t minimumWidth, int32_t minimumHeight, int32_t maximumWidth,
                         int32_t maximumHeight, CGump* owner, int32_t ownerValue)
    : CGump(x, y, 0, nullptr, 1, 0, 0) {
  debugName = "resize gump";
  visible = 0;
  clickThrough = 1;
  NotePendingCall("CResizeGump:" + std::to_string(x) + ":" + std::to_string(y) + ":" +
                  std::to_string(width) + ":" + std::to_string(height) + ":" +
                  std::to_string(minimumWidth) + ":" + std::to_string(minimumHeight) + ":" +
                  std::to_string(maximumWidth) + ":" + std::to_string(maximumHeight) + ":" +
                  (owner ? owner->GetDebugName() : "none") + ":" + std::to_string(ownerValue));
}

// No container windows yet.
void CloseUnreachableContainerWindows(bool) {}
// No status bars or paperdolls yet.
void RefreshWarModeWindows(CPlayerMobile*, bool) {}
// As above.
CResizeGump::~CResizeGump() = default;

#include <algorithm>

#include "windows/buff_icons.h"
#include "world/timers.h"

CBuffIconsGump* g_BuffIconsGump = nullptr;
// Keeps the icon in the list; nothing is drawn.
void CBuffIconsGump::AddIcon(BuffIconEntry entry, int32_t fillTimerId) {
  if (fillTimerId == 1 && entry.timerId == -1)
    entry.timerId = g_TimerManager.FindTimerId(entry.masterId);
  icons.push_back(entry);
}
// Drops the first icon with the entry's art.
void CBuffIconsGump::RemoveIcon(BuffIconEntry entry) {
  auto it = std::find_if(icons.begin(), icons.end(),
                         [&](const BuffIconEntry& e) { return e.iconArt == entry.iconArt; });
  if (it != icons.end()) icons.erase(it);
}
// True when an icon with the entry's art is kept.
bool CBuffIconsGump::HasIcon(const BuffIconEntry& entry) const {
  return std::any_of(icons.begin(), icons.end(),
                     [&](const BuffIconEntry& e) { return e.iconArt == entry.iconArt; });
}
// Takes the texts into the kept icons with the same art and a timer.
void CBuffIconsGump::UpdateIcon(BuffIconEntry entry) {
  for (BuffIconEntry& e : icons)
    if (e.iconArt == entry.iconArt && e.timerId != -1) {
      e.titleCliloc = entry.titleCliloc;
      e.descriptionCliloc = entry.descriptionCliloc;
      std::copy_n(entry.titleArgs, 102, e.titleArgs);
      std::copy_n(entry.descriptionArgs, 102, e.descriptionArgs);
    }
}
// Empties the list.
void CBuffIconsGump::ClearIcons() { icons.clear(); }
// Sets the flag.
void CBuffIconsGump::SuspendRedraw() { redrawSuspended = true; }
// Clears the flag.
void CBuffIconsGump::ResumeRedraw() { redrawSuspended = false; }
// Counts the redraw; nothing is drawn.
void CBuffIconsGump::Redraw() {
  if (!redrawSuspended) ++redrawCount;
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
#include "windows/equip_layers.h"
// No layer settings yet: every layer is drawn.
bool IsEquipLayerHidden(int32_t, CItem* const*) { return false; }

#include "windows/equip_info.h"
#include "windows/status.h"
// Records the lock values; there are no lock buttons yet.
void CStatusGump::UpdateStatLockButtons() {
  NotePendingCall("UpdateStatLockButtons:" + std::to_string(statLocks[0]) + ":" +
                  std::to_string(statLocks[1]) + ":" + std::to_string(statLocks[2]));
}
// Records the call; there are no lock buttons yet.
void CStatusGump::ShowStatLockButtons() { NotePendingCall("ShowStatLockButtons"); }
// Records the title and the object; nothing is drawn yet.
CEquipInfoGump::CEquipInfoGump(int32_t title, CGump* parentGump, CWorldObject* object)
    : CGump(0, 0, 0, object, 1, 0, 0) {
  NotePendingCall("CEquipInfoGump:" + std::to_string(title) + ":" +
                  std::to_string(object ? object->serial : 0) + ":" + (parentGump ? "parent" : "-"));
}
// Records the line.
void CEquipInfoGump::AddLine(int32_t cliloc, uint16_t amount) {
  NotePendingCall("CEquipInfoGump::AddLine:" + std::to_string(cliloc) + ":" + std::to_string(amount));
}
// Records the name.
void CEquipInfoGump::SetCrafter(std::string_view name) {
  NotePendingCall("CEquipInfoGump::SetCrafter:" + std::string(name));
}
// Records the layout flag and links the popup at top level.
void CEquipInfoGump::Show() {
  NotePendingCall(std::string("CEquipInfoGump::Show:") + (openLayout ? "1" : "0"));
  Link(nullptr);
}
