// What the model and the world view ask of the game windows (windows/),
// which sit above them: the item-properties popup, a status bar dragged off
// the world, and the paperdolls and container windows under a carried item.
// Reached through GetEnvironment().windows (world/environment.h).
#pragma once

#include <cstdint>

class CGump;
class CItem;
class CMobile;
class CPlayerMobile;
class CWorldObject;
struct BuffIconEntry;

class WindowManager {
 public:
  virtual ~WindowManager() = default;

  // ---- the item-properties popup ----
  // Asks the popup to show an object's properties: on hover, or at once for
  // a single click; `fullName` keeps an amount in the name line.
  virtual void ShowItemProperties(uint32_t serial, bool singleClick, uint8_t fullName) = 0;
  virtual void HideItemProperties() = 0;
  // The serial the popup shows, 0 none.
  virtual uint32_t ItemPropertiesSerial() = 0;

  // ---- status bars ----
  // A mobile dragged off the world view: its status window (made when none
  // is open), filed with the party's bars for a member, shown, kept on
  // screen and held by its centre under the pointer, with the capture. False
  // when the window found for the mobile is not a status window (nothing
  // was done).
  virtual bool BeginStatusBarDrag(CMobile* mobile) = 0;

  // ---- paperdolls and container windows under a carried item ----
  // The paperdoll's slot highlight (-1 none), redrawn when asked.
  virtual void HighlightPaperdollSlot(CGump* paperdoll, int32_t layer, bool redraw) = 0;
  // The worn item at a point of the paperdoll, the backpack included when
  // asked; null for none.
  virtual CItem* PaperdollItemAt(CGump* paperdoll, int32_t x, int32_t y,
                                 bool includeBackpack) = 0;
  // The item at a point of a container window; null for none.
  virtual CItem* ContainerItemAt(CGump* window, int32_t x, int32_t y) = 0;
  // Drops the carried item into a container window at a point; false when
  // the window did not take it.
  virtual bool DropIntoContainer(CGump* window, int32_t x, int32_t y) = 0;

  // ---- what targeting, spells, abilities and properties tell the windows ----
  // Closes the status window of an object; false when none is open.
  virtual bool CloseStatusWindowOf(uint32_t serial) = 0;
  // A status window draws the parts asked (bits) again.
  virtual void RedrawStatusGump(CGump* window, int32_t parts) = 0;
  // The combat ability book draws its pages again; an ability icon redraws
  // its icon.
  virtual void RefreshCombatAbilityBook(CGump* book) = 0;
  virtual void RedrawAbilityIcon(CGump* icon) = 0;
  // The open pages of a spellbook window drawn again from the book; the
  // window turns to the last-cast spell when its book holds it; a spell
  // icon window redraws its icon when it shows that spell.
  virtual void RefreshSpellbookWindow(CGump* window) = 0;
  virtual void OpenSpellbookAtLastSpell(CGump* window) = 0;
  virtual void RedrawSpellIconFor(CGump* icon, int32_t spellId) = 0;
  // Shop and bill windows redraw; whether one of them lists a serial.
  virtual void RedrawShopWindows() = 0;
  virtual bool ShopWindowsList(uint32_t serial) = 0;
  // The item-properties popup takes its object's list again (its content
  // only, when asked).
  virtual void RefreshItemProperties(bool contentOnly) = 0;

  // ---- the model: windows that follow the world ----
  // A vendor's shop windows follow a changed, added or removed item of its
  // shop containers.
  virtual void NotifyShopWindowsOfVendorItem(CItem* item, const CWorldObject* vendor) = 0;
  // The radar window draws its map again.
  virtual void RedrawRadar() = 0;
  // Container windows whose item is out of reach close (first the one last
  // opened for the player's layer-29 container when asked).
  virtual void CloseUnreachableContainerWindows(bool layer29First) = 0;
  // Status bars of the player redraw and its paperdolls show the war state.
  virtual void RefreshWarModeWindows(CPlayerMobile* player, bool war) = 0;
  // A paperdoll (a window whose kind says so) draws again.
  virtual void MarkPaperdollDirty(CGump* paperdoll) = 0;
  // A bulletin board (by its kind) drops one of its message lines.
  virtual void RemoveMessageLine(CGump* board, CGump* line) = 0;
  // A container window (null or any other window: nothing) keeps an item's
  // position inside its item area and redraws it.
  virtual void ClampItemPosition(CGump* window, CItem* item) = 0;
  // An item has just left a container: every container window showing that
  // container draws its items again where the item was drawn.
  virtual void RedrawContainerWindowsWhereItemWas(CItem* container, CItem* item) = 0;
  // The open buff-icon window, if any: whether one is open, whether it shows
  // an icon, an icon added (`fillTimerId`: take the timer of the buff),
  // updated, removed or all cleared, its redraw held back and resumed, and
  // a redraw.
  virtual bool HasBuffIconsWindow() = 0;
  virtual bool BuffIconsWindowHasIcon(const BuffIconEntry& entry) = 0;
  virtual void AddBuffIcon(const BuffIconEntry& entry, int32_t fillTimerId) = 0;
  virtual void UpdateBuffIcon(const BuffIconEntry& entry) = 0;
  virtual void RemoveBuffIcon(const BuffIconEntry& entry) = 0;
  virtual void ClearBuffIcons() = 0;
  virtual void SuspendBuffIconsRedraw() = 0;
  virtual void ResumeBuffIconsRedraw() = 0;
  virtual void RedrawBuffIcons() = 0;
};
