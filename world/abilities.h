// Combat abilities.
#pragma once

// Empties the list of mobiles the ability code follows.
void ClearAbilityMobileList();
void UpdateWeaponAbilities();

// The server ended the active combat ability (0xBF 0x21).
void ClearActiveAbility();
