// Spells and spellbooks.
#pragma once

void BuildSpellTable();

#include <cstdint>

class CContainerItem;
// The spellbook type of a graphic, 0 for none.
int32_t GetSpellbookType(int32_t graphic);
CContainerItem* CreateSpellbook(uint32_t serial, int32_t graphic, int8_t increment);

#include <cstddef>
#include <span>
// The server's spellbook contents (0xBF 0x1B) and spell toggle (0xBF 0x25),
// read from `position` (after the sub-command).
void SetSpellbookContent(std::span<const uint8_t> packet, size_t position);
void SetSpellToggleState(std::span<const uint8_t> packet, size_t position);

// Asks the server to cast a spell (from the book with that serial, 0 none);
// `remember` makes it the last spell cast.
void CastSpell(int32_t spell, uint32_t bookSerial, int32_t remember);
