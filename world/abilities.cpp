// Combat abilities of the weapon in the player's hands.
#include "world/abilities.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "world/environment.h"
#include "world/player.h"
#include "world/window_manager.h"
#include "world/world_objects.h"

namespace {

// Looks up names, icons and weapons of combat abilities in constant tables and keeps two values
// that change: the graphic of the weapon in hand and the armed ability. UpdateWeaponAbilities sets
// the first from the player's hand layers, and the primary and secondary getters derive their
// answers from it. ActivateAbility and ClearActiveAbility set the second. A change to either value
// is followed by RefreshAbilityWindows, so that open windows show it. Ability ids start at 1, so
// the tables are read at id - 1.
constexpr const char* kAbilityNames[kAbilityCount] = {
    "Armor Ignore",     "Bleed Attack",   "Concussion Blow",  "Crushing Blow",
    "Disarm",           "Dismount",       "Double Strike",    "Infecting",
    "Mortal Strike",    "Moving Shot",    "Paralyzing Blow",  "Shadow Strike",
    "Whirlwind Attack", "Riding Swipe",   "Frenzied Whirlwind", "Block",
    "Defense Mastery",  "Nerve Strike",   "Talon Strike",     "Feint",
    "Dual Wield",       "Double Shot",    "Armor Pierce",     "Bladeweave",
    "Force Arrow",      "Lightning Arrow", "Psychic Attack",  "Serpent Arrow",
    "Force of Nature"};

struct WeaponRow {
  int32_t graphic;
  int32_t primary;
  int32_t secondary;
};
// Sorted by graphic.
constexpr WeaponRow kWeapons[] = {
#include "world/ability_weapons.inc"
};

// Only the first count entries of graphics are in use.
struct WeaponList {
  int32_t count;
  int32_t graphics[kMaxWeaponsPerAbility];
};
constexpr WeaponList kWeaponLists[kAbilityCount] = {
#include "world/ability_weapon_lists.inc"
};

// Also the answer for a weapon the table doesn't list. By kAbilityNames these are Disarm and
// Paralyzing Blow.
constexpr int32_t kBareHandPrimary = 5, kBareHandSecondary = 11;

int32_t g_CurrentWeapon = 0;
int32_t g_ActiveAbility = 0;
// Nothing adds to this list; it is kept so that the world's clears and
// removals have their place.
std::set<uint32_t> g_AbilityMobiles;

bool IsAbilityId(int32_t id) { return id >= 1 && id <= kAbilityCount; }

// lower_bound relies on the table being sorted and gives the first row not below the graphic. That
// may be the next larger one, hence the test for equality.
const WeaponRow* FindWeapon(int32_t graphic) {
  const auto* it = std::lower_bound(std::begin(kWeapons), std::end(kWeapons), graphic,
                                    [](const WeaponRow& r, int32_t g) { return r.graphic < g; });
  return it != std::end(kWeapons) && it->graphic == graphic ? it : nullptr;
}

void RefreshAbilityWindows() {
  WindowManager* windows = GetEnvironment().windows;
  if (!windows) return;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g);) {
    // The next gump is fetched first, so the walk goes on even if the refresh unlinks this one.
    CGump* next = g->next;
    if (g->IsCombatAbilityBookGump()) windows->RefreshCombatAbilityBook(g);
    else if (g->IsAbilityIconGump()) windows->RedrawAbilityIcon(g);
    g = next;
  }
}

}  // namespace

void ClearAbilityMobileList() { g_AbilityMobiles.clear(); }
void RemoveFromAbilityMobileList(uint32_t serial) { g_AbilityMobiles.erase(serial); }

const char* GetAbilityName(int32_t id) { return IsAbilityId(id) ? kAbilityNames[id - 1] : "Invalid"; }
// An id out of range counts as 1: id 5 gives 1028842, while 0 or 30 gives 1028838.
int32_t GetAbilityNameCliloc(int32_t id) { return (IsAbilityId(id) ? id : 1) + 1028837; }
int32_t GetAbilityDescriptionCliloc(int32_t id) { return id + 1061692; }
int32_t GetAbilityIconGump(int32_t id) { return (IsAbilityId(id) ? id : 1) + 20991; }

int32_t GetPrimaryAbilityOf(int32_t graphic) {
  const WeaponRow* r = FindWeapon(graphic);
  return r ? r->primary : kBareHandPrimary;
}
int32_t GetSecondaryAbilityOf(int32_t graphic) {
  const WeaponRow* r = FindWeapon(graphic);
  return r ? r->secondary : kBareHandSecondary;
}

int32_t GetPrimaryAbility() { return GetPrimaryAbilityOf(g_CurrentWeapon); }
int32_t GetSecondaryAbility() { return GetSecondaryAbilityOf(g_CurrentWeapon); }
int32_t GetPrimaryAbilityIconGump() { return GetPrimaryAbility() + 20991; }
int32_t GetSecondaryAbilityIconGump() { return GetSecondaryAbility() + 20991; }

// A bad id or a null out returns 0 and writes nothing.
int32_t GetWeaponsWithAbility(int32_t id, int32_t* out) {
  if (!IsAbilityId(id) || !out) return 0;
  const WeaponList& list = kWeaponLists[id - 1];
  std::copy(list.graphics, list.graphics + list.count, out);
  return list.count;
}

int32_t GetCurrentWeaponGraphic() { return g_CurrentWeapon; }
int32_t GetActiveAbility() { return g_ActiveAbility; }

int32_t GetListedWeaponCount() { return static_cast<int32_t>(std::size(kWeapons)); }
int32_t GetListedWeaponGraphic(int32_t index) {
  return index >= 0 && index < GetListedWeaponCount() ? kWeapons[index].graphic : -1;
}

void UpdateWeaponAbilities() {
  CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  int32_t weapon = 0;
  // Layer 1 comes before layer 2, which counts only when layer 1 is empty. With both empty the
  // weapon is 0, the bare hand.
  if (const CItem* hand = player->layers[1]) weapon = hand->graphic;
  else if (const CItem* other = player->layers[2]) weapon = other->graphic;
  // An unchanged graphic stops here and spares the windows a repaint.
  if (weapon == g_CurrentWeapon) return;
  g_CurrentWeapon = weapon;
  RefreshAbilityWindows();
}

void ActivateAbility(int32_t id) {
  if (!IsAbilityId(id)) return;
  // Choosing the armed ability again turns the id into 0. That 0 is stored and also sent, so the
  // server hears of the disarming in the same command.
  if (id == g_ActiveAbility) id = 0;
  g_ActiveAbility = id;
  RefreshAbilityWindows();
  const ObjectArg args[] = {{kObjectArgU32, static_cast<uint32_t>(id), {}, nullptr}};
  PacketBuffer p;
  BuildObjectCommand(p, g_PlayerObject ? g_PlayerObject->serial : 0, 25, args);
  SendToMainConnection(p);
}

// Sends nothing, unlike ActivateAbility, as the server itself has ended the ability.
void ClearActiveAbility() {
  g_ActiveAbility = 0;
  RefreshAbilityWindows();
}
