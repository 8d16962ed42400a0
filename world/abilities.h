// Combat abilities: the 29 abilities with their texts and art, each
// weapon's primary and secondary ability, the weapon in the player's hands
// and the armed ability.
#pragma once

#include <cstdint>

// Empties the list of mobiles the ability code follows.
void ClearAbilityMobileList();
// Takes a serial out of that list.
void RemoveFromAbilityMobileList(uint32_t serial);
void UpdateWeaponAbilities();

// The server ended the active combat ability (0xBF 0x21).
void ClearActiveAbility();

inline constexpr int32_t kAbilityCount = 29;
inline constexpr int32_t kMaxWeaponsPerAbility = 14;

// "Invalid" for an id outside 1..29.
const char* GetAbilityName(int32_t id);
int32_t GetAbilityNameCliloc(int32_t id);
int32_t GetAbilityDescriptionCliloc(int32_t id);
int32_t GetAbilityIconGump(int32_t id);
int32_t GetPrimaryAbilityOf(int32_t graphic);
int32_t GetSecondaryAbilityOf(int32_t graphic);
// The abilities of the weapon in the player's hands and their icons.
int32_t GetPrimaryAbility();
int32_t GetSecondaryAbility();
int32_t GetPrimaryAbilityIconGump();
int32_t GetSecondaryAbilityIconGump();
// Writes the weapon graphics that offer the ability (0 the bare hand) into
// `out` (room for kMaxWeaponsPerAbility); the number written.
int32_t GetWeaponsWithAbility(int32_t id, int32_t* out);
// The graphic of the weapon in the player's hands, 0 none.
int32_t GetCurrentWeaponGraphic();
// The armed ability, 0 none.
int32_t GetActiveAbility();
// Arms an ability, or disarms it when it is the armed one, and tells the
// server.
void ActivateAbility(int32_t id);
// Every graphic the weapon table lists, for checks of the table.
int32_t GetListedWeaponCount();
int32_t GetListedWeaponGraphic(int32_t index);
