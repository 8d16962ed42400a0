// Game windows that server packets open.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The tips window with its lines: a tip (type 0) at (200, 100), a notice at (20, 20).
void OpenTipsWindow(std::span<const std::string> lines, bool isTip);
// Brings an open paperdoll of the mobile to the front; false when none.
bool RaisePaperdoll(uint32_t serial);
// Opens the paperdoll of a mobile at (x, y); `warFlag` is bit 0 of the
// open-paperdoll packet's flags (the war button's art), `allowItemDrag` bit 1.
void OpenPaperdoll(uint32_t serial, int x, int y, std::string_view title, bool warFlag,
                   bool allowItemDrag);
// Closes the status window of an object; false when none is open.
bool CloseStatusWindowOf(uint32_t serial);

// The profile reply 0xB8: opens the character's profile window.
void HandleProfileReply(std::span<const uint8_t> packet);
class PacketManager {
 public:
  static void HandlePacket(std::span<const uint8_t> packet);
};
// The radar window draws its map again.
void RedrawRadar();

class CPlayerMobile;
// Container windows whose item is out of reach close (first the one last
// opened for the player's layer-29 container when asked).
void CloseUnreachableContainerWindows(bool layer29First);
// Status bars of the player redraw and its paperdolls show the war state.
void RefreshWarModeWindows(CPlayerMobile* player, bool war);
// Hides the quest direction pointer.
void HideQuestPointer();
// Shows (show not 0) or hides the quest direction pointer towards a spot.
void ShowQuestPointer(uint16_t x, uint16_t y, uint8_t show);
// ---- container, spellbook and shop windows ----
class CGump;
class CWorldObject;
// Makes the spellbook window of a book at the default place, linked at top
// level; null when none was made.
CGump* CreateSpellbookWindow(CWorldObject* book);
// The open pages of a spellbook window drawn again from the book.
void RefreshSpellbookWindow(CGump* window);
// Every open spellbook window of that book type is redrawn.
void RedrawSpellbookWindowsOfType(int32_t bookType);
// A spellbook window turns to the last-cast spell when its book holds it.
void OpenSpellbookAtLastSpell(CGump* window);
// A spell icon window redraws its icon when it shows that spell.
void RedrawSpellIconFor(CGump* icon, int32_t spellId);
// The combat ability book draws its pages again; an ability icon redraws
// its icon (both from the current weapon and the armed ability).
void RefreshCombatAbilityBook(CGump* book);
void RedrawAbilityIcon(CGump* icon);
// A container window redraws its art and items over its whole area.
void RedrawContainerWindowItems(CGump* window);
class CItem;
// An item has just left a container: every container window showing that
// container (top-level or inside another window) redraws its items inside
// the rectangle the item's picture covered.
void RedrawContainerWindowsWhereItemWas(CItem* container, CItem* item);
// Every open shop window takes the player's gold and redraws its bill.
void SetShopWindowsGold(uint32_t gold);
class CItem;
// A vendor's shop windows whose list is not on its way to the server keep
// their shopping list in step with a changed, added or removed item of the
// vendor's shop containers, and redraw.
void NotifyShopWindowsOfVendorItem(CItem* item, const CWorldObject* vendor);
// Shop and bill windows redraw (a property name arrived for a row).
void RedrawShopWindows();
// True when an open shop or bill window lists that serial: a pending
// property request for it is kept.
bool ShopWindowsList(uint32_t serial);
// The gump factory makes the shop window of a vendor opened with art 48.
void RegisterShopWindowCreator();
struct GumpImage;
// The party table's stored name of a member.
void SetPartyMemberName(uint32_t serial, const char* name);
