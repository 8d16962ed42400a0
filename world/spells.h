// Spells and spellbooks.
#pragma once

void BuildSpellTable();

#include <cstdint>

class CContainerItem;
// The spellbook type of a graphic, 0 for none.
int32_t GetSpellbookType(int32_t graphic);
CContainerItem* CreateSpellbook(uint32_t serial, int32_t graphic, int8_t increment);
