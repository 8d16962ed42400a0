// The game windows as the model and the world view reach them.
#include "windows/window_manager.h"

#include <strings.h>

#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "windows/buff_icons.h"
#include "windows/container.h"
#include "windows/game_windows.h"
#include "windows/item_props.h"
#include "windows/object_windows.h"
#include "windows/paperdoll.h"
#include "windows/status.h"
#include "world/environment.h"
#include "world/party_table.h"
#include "world/window_manager.h"
#include "world/world_objects.h"

namespace {

// Carries calls made through the WindowManager interface over to the concrete windows, so that
// world code can drive them without knowing their classes. It keeps no state of its own. Some
// methods hand on to a free function of the same name, some cast the CGump they are given, and the
// buff icon methods work on g_BuffIconsGump. BeginStatusBarDrag alone does a longer job: it finds
// or opens a status window and starts a drag on it. InstallWindowManager has to run before
// GetEnvironment().windows leads here.
class GameWindowManager final : public WindowManager {
 public:
  // The leading :: is needed here and in the methods like it. Without it the name would mean the
  // member itself, which would call itself without end.
  void ShowItemProperties(uint32_t serial, bool singleClick, uint8_t fullName) override {
    ::ShowItemProperties(serial, singleClick, fullName);
  }
  void HideItemProperties() override { ::HideItemProperties(); }
  uint32_t ItemPropertiesSerial() override { return ::ItemPropertiesSerial(); }

  // Reuses the mobile's window or opens one, then puts it in the state a press of the left button
  // would leave. The mobile must not be null. False means that the window found is of another
  // kind, and nothing has been changed.
  bool BeginStatusBarDrag(CMobile* mobile) override {
    CGump* bar = FindGumpForObject(mobile, false, false, TopLevelHead(), true);
    if (!bar) {
      bar = new CStatusGump(mobile, mobile->IsPlayer() ? 0 : 1);
      bar->Link(nullptr);
    }
    const char* name = bar->GetDebugName();
    // The search may return another kind of gump for this mobile, so the name has to match before
    // the static_cast.
    if (!name || strcasecmp(name, "status gump") != 0) return false;
    auto* status = static_cast<CStatusGump*>(bar);
    if (CPartyTable::Contains(mobile->serial)) status->MoveToPartyBars();
    status->visible = 1;
    status->ClampToScreen();
    // The bar hangs from its centre and follows the pointer by its own drag.
    status->pressX = (status->IsBarForm() ? status->BarWidth() : status->width) / 2;
    status->pressY = (status->IsBarForm() ? status->BarHeight() : status->height) / 2;
    status->held = 1;
    // Capture sends the coming mouse moves to this window, and held, set just before, marks them
    // as a drag.
    SetCapturedGump(status);
    return true;
  }

  // The cast checks nothing, so the gump must be a paperdoll. With redraw false the highlight is
  // set but the paperdoll isn't marked dirty, which is left to the caller.
  void HighlightPaperdollSlot(CGump* paperdoll, int32_t layer, bool redraw) override {
    auto* doll = static_cast<CPaperdollGump*>(paperdoll);
    doll->SetSlotHighlight(layer);
    if (redraw) doll->MarkDirty();
  }
  CItem* PaperdollItemAt(CGump* paperdoll, int32_t x, int32_t y, bool includeBackpack) override {
    return static_cast<CPaperdollGump*>(paperdoll)->LayerAt(x, y, includeBackpack);
  }
  CItem* ContainerItemAt(CGump* window, int32_t x, int32_t y) override {
    return static_cast<CContainerGump*>(window)->ItemAt(x, y);
  }
  bool DropIntoContainer(CGump* window, int32_t x, int32_t y) override {
    return static_cast<CContainerGump*>(window)->DropDraggedItem(x, y);
  }

  bool CloseStatusWindowOf(uint32_t serial) override { return ::CloseStatusWindowOf(serial); }
  void RedrawStatusGump(CGump* window, int32_t parts) override {
    static_cast<CStatusGump*>(window)->Redraw(parts);
  }
  void RefreshCombatAbilityBook(CGump* book) override { ::RefreshCombatAbilityBook(book); }
  void RedrawAbilityIcon(CGump* icon) override { ::RedrawAbilityIcon(icon); }
  void RefreshSpellbookWindow(CGump* window) override { ::RefreshSpellbookWindow(window); }
  void OpenSpellbookAtLastSpell(CGump* window) override { ::OpenSpellbookAtLastSpell(window); }
  void RedrawSpellIconFor(CGump* icon, int32_t spellId) override {
    ::RedrawSpellIconFor(icon, spellId);
  }
  void RedrawShopWindows() override { ::RedrawShopWindows(); }
  bool ShopWindowsList(uint32_t serial) override { return ::ShopWindowsList(serial); }
  void RefreshItemProperties(bool contentOnly) override { ::RefreshItemProperties(contentOnly); }

  // ---- the model: windows that follow the world ----
  void NotifyShopWindowsOfVendorItem(CItem* item, const CWorldObject* vendor) override {
    ::NotifyShopWindowsOfVendorItem(item, vendor);
  }
  void RedrawRadar() override { ::RedrawRadar(); }
  void CloseUnreachableContainerWindows(bool layer29First) override {
    ::CloseUnreachableContainerWindows(layer29First);
  }
  void RefreshWarModeWindows(CPlayerMobile* player, bool war) override {
    ::RefreshWarModeWindows(player, war);
  }
  void MarkPaperdollDirty(CGump* paperdoll) override {
    static_cast<CPaperdollGump*>(paperdoll)->MarkDirty();
  }
  // Both casts are unchecked: the board has to be a CBulletinBoardGump and the line a CBBLineGump.
  void RemoveMessageLine(CGump* board, CGump* line) override {
    static_cast<CBulletinBoardGump*>(board)->RemoveMessageLine(static_cast<CBBLineGump*>(line));
  }
  // Unlike ContainerItemAt and DropIntoContainer, this accepts any gump and does nothing when it
  // is no container window.
  void ClampItemPosition(CGump* window, CItem* item) override {
    if (CContainerGump* container = AsContainerWindow(window)) container->ClampItemPosition(item);
  }
  void RedrawContainerWindowsWhereItemWas(CItem* container, CItem* item) override {
    ::RedrawContainerWindowsWhereItemWas(container, item);
  }
  bool HasBuffIconsWindow() override { return g_BuffIconsGump != nullptr; }
  // False stands both for a missing icon and for no window at all; HasBuffIconsWindow tells the
  // two apart.
  bool BuffIconsWindowHasIcon(const BuffIconEntry& entry) override {
    return g_BuffIconsGump && g_BuffIconsGump->HasIcon(entry);
  }
  // Without the window the entry is dropped here, not kept for a window opened later.
  void AddBuffIcon(const BuffIconEntry& entry, int32_t fillTimerId) override {
    if (g_BuffIconsGump) g_BuffIconsGump->AddIcon(entry, fillTimerId);
  }
  void UpdateBuffIcon(const BuffIconEntry& entry) override {
    if (g_BuffIconsGump) g_BuffIconsGump->UpdateIcon(entry);
  }
  void RemoveBuffIcon(const BuffIconEntry& entry) override {
    if (g_BuffIconsGump) g_BuffIconsGump->RemoveIcon(entry);
  }
  void ClearBuffIcons() override {
    if (g_BuffIconsGump) g_BuffIconsGump->ClearIcons();
  }
  void SuspendBuffIconsRedraw() override {
    if (g_BuffIconsGump) g_BuffIconsGump->SuspendRedraw();
  }
  void ResumeBuffIconsRedraw() override {
    if (g_BuffIconsGump) g_BuffIconsGump->ResumeRedraw();
  }
  void RedrawBuffIcons() override {
    if (g_BuffIconsGump) g_BuffIconsGump->Redraw();
  }
};

}  // namespace

// The static is built on the first call; a further call reuses it and only sets the pointer again.
void InstallWindowManager() {
  // Never destroyed: world objects freed at exit still reach it.
  static auto* manager = new GameWindowManager;
  GetEnvironment().windows = manager;
}
