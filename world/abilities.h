// Combat abilities.
#pragma once

// Empties the list of mobiles the ability code follows.
void ClearAbilityMobileList();
void UpdateWeaponAbilities();
