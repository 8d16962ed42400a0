// Spells and spellbooks: the spell table of the six schools, the spellbook
// item with the spells it holds, cast and open-book requests, and the
// toggle states the server reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "world/world_objects.h"

void BuildSpellTable();

// The spellbook type of a graphic, 0 for none.
int32_t GetSpellbookType(int32_t graphic);
CContainerItem* CreateSpellbook(uint32_t serial, int32_t graphic, int8_t increment);

// ---- the spell table ----
int32_t GetSpellCount();
// The id of the n-th spell in ascending id order; -1 outside the table.
int32_t GetNthSpellId(int32_t n);
// The record's texts, or "Bad Spell" for an id outside the table.
const char* GetSpellName(int32_t id);
const char* GetSpellReagents(int32_t id);
const char* GetSpellWords(int32_t id);
// The book type an id belongs to by range, 0 for none.
int32_t GetSpellBookTypeOfSpell(int32_t id);
int32_t GetSpellCircle(int32_t id);
int32_t GetSpellManaCost(int32_t id);
int32_t GetSpellMinSkill(int32_t id);
int32_t GetSpellTithingCost(int32_t id);
int32_t GetSpellNameCliloc(int32_t id);
int32_t GetSpellDescriptionCliloc(int32_t id);
int32_t GetSpellPageGump(int32_t id);
int32_t GetSpellIconGump(int32_t id);
int32_t GetSpellsPerCircle(int32_t bookType);

// ---- spellbooks and casting ----
class CSpellbook : public CContainerItem {
 public:
  using CContainerItem::CContainerItem;
  ~CSpellbook() override;
  bool IsSpellbook() const override { return true; }

  // With the newer protocol the ids the server listed, else the items held.
  int32_t GetSpellCount() const;
  // The index-th spell id, -1 outside the list.
  int32_t GetSpellAt(int32_t index) const;

  std::vector<int32_t> content;
};

// True when the server speaks the newer spell and property protocol.
bool UsesNewerSpellProtocol();

// The spell last cast with `remember` set, -1 none.
extern int32_t g_LastCastSpell;

// The server's spellbook contents (0xBF 0x1B) and spell toggle (0xBF 0x25),
// read from `position` (after the sub-command).
void SetSpellbookContent(std::span<const uint8_t> packet, size_t position);
void SetSpellToggleState(std::span<const uint8_t> packet, size_t position);
// Sends the cast request of a spell, from a book (its serial) or not (0).
void CastSpell(int32_t id, uint32_t bookSerial, bool remember);
// Asks the server to open the spellbook of a book type.
void RequestOpenSpellbook(int32_t bookType);
// The spell's on/off state; an id never reported is entered as off.
bool GetSpellToggleState(int32_t id);
