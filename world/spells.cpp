// The spell table, spellbooks, cast and open-book requests and the spell
// toggle states.
#include "world/spells.h"

#include <cstdio>
#include <map>
#include <string>

#include "core/config.h"
#include "core/features.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "world/environment.h"
#include "world/targeting.h"
#include "world/window_manager.h"

namespace {

// Answers questions about spells by id, keeps spellbook contents and toggle states, and sends cast
// and open-book requests. The range an id falls in gives its book type, from which circle, text
// numbers and graphics are computed. BuildSpellTable has to run before the name, reagent, word and
// count lookups, which read the map it fills; mana, skill and tithing come from the constant rows
// or a small array. UsesNewerSpellProtocol decides both the form of a cast request and where a
// book's spells are read from.
struct SpellRecord {
  std::string name;
  std::string reagents;
  std::string words;
};

struct SpellRow {
  int32_t id;
  const char* name;
  const char* reagents;
  const char* words;
  int32_t mana;
  int32_t skill;
  int32_t tithing;
};

// Names, reagents (joined by a line feed), words of power, and for the
// schools after the first their mana, minimum skill and tithing costs.
constexpr SpellRow kSpellRows[] = {
#include "world/spell_table.inc"
};

// Ordered by id, which is what gives GetNthSpellId its ascending order.
std::map<int32_t, SpellRecord> g_SpellTable;
std::map<int32_t, uint8_t> g_SpellToggles;

constexpr const char* kBadSpell = "Bad Spell";

const SpellRow* FindRow(int32_t id) {
  for (const SpellRow& r : kSpellRows)
    if (r.id == id) return &r;
  return nullptr;
}

const SpellRecord* FindSpell(int32_t id) {
  auto it = g_SpellTable.find(id);
  return it == g_SpellTable.end() ? nullptr : &it->second;
}

// Adds `offset` per book type 1, 2, 3, 5, 6, 7 (index 0..5), 0 for no book.
int32_t ByBookType(int32_t id, const int32_t (&values)[6], int32_t none) {
  // For id 203, book type 3, the third value is added: 203 + 1060384 = 1060587 for the name text.
  switch (GetSpellBookTypeOfSpell(id)) {
    case 1: return id + values[0];
    case 2: return id + values[1];
    case 3: return id + values[2];
    case 5: return id + values[3];
    case 6: return id + values[4];
    case 7: return id + values[5];
    default: return none;
  }
}

void SendTextCommand(uint8_t type, const std::string& text) {
  PacketBuffer p;
  BuildTextCommand(p, type, text);
  SendToMainConnection(p);
}

}  // namespace

int32_t g_LastCastSpell = -1;

void BuildSpellTable() {
  g_SpellTable.clear();
  for (const SpellRow& r : kSpellRows) g_SpellTable[r.id] = {r.name, r.reagents, r.words};
}

int32_t GetSpellbookType(int32_t graphic) {
  switch (graphic) {
    case 3643:
    case 3834: return 1;
    case 8787: return 2;
    case 8786: return 3;
    case 9100: return 5;
    case 9120: return 6;
    case 11600: return 7;
    default: return 0;
  }
}

CContainerItem* CreateSpellbook(uint32_t serial, int32_t graphic, int8_t increment) {
  return new CSpellbook(serial, static_cast<uint16_t>(graphic), increment);
}

int32_t GetSpellCount() { return static_cast<int32_t>(g_SpellTable.size()); }

// Steps through the map from its start, so n = 0 is the lowest id. An n out of range gives -1.
int32_t GetNthSpellId(int32_t n) {
  if (n < 0 || n >= GetSpellCount()) return -1;
  auto it = g_SpellTable.begin();
  std::advance(it, n);
  return it->first;
}

// The pointer belongs to the table entry and must not be kept across another BuildSpellTable,
// which clears the map.
const char* GetSpellName(int32_t id) {
  const SpellRecord* s = FindSpell(id);
  return s ? s->name.c_str() : kBadSpell;
}
const char* GetSpellReagents(int32_t id) {
  const SpellRecord* s = FindSpell(id);
  return s ? s->reagents.c_str() : kBadSpell;
}
const char* GetSpellWords(int32_t id) {
  const SpellRecord* s = FindSpell(id);
  return s ? s->words.c_str() : kBadSpell;
}

int32_t GetSpellBookTypeOfSpell(int32_t id) {
  if (id >= 1 && id <= 64) return 1;
  if (id >= 101 && id <= 117) return 2;
  if (id >= 201 && id <= 210) return 3;
  if (id >= 401 && id <= 406) return 5;
  if (id >= 501 && id <= 508) return 6;
  if (id >= 601 && id <= 616) return 7;
  return 0;
}

int32_t GetSpellCircle(int32_t id) {
  // The division groups ids from the start of each range: id 20 gives 19 / 8 + 1 = 3, and id 208
  // gives 7 / 5 + 1 = 2.
  switch (GetSpellBookTypeOfSpell(id)) {
    case 1: return (id - 1) / 8 + 1;
    case 2: return (id - 101) / 8 + 1;
    case 3: return (id - 201) / 5 + 1;
    case 5: return (id - 401) / 3 + 1;
    case 6: return (id - 501) / 4 + 1;
    case 7: return (id - 601) / 8 + 1;
    default: return 1;
  }
}

int32_t GetSpellManaCost(int32_t id) {
  static constexpr int32_t kMageryMana[8] = {4, 6, 9, 11, 14, 20, 40, 50};
  const int32_t type = GetSpellBookTypeOfSpell(id);
  if (type == 0) return 0;
  // Book type 1 has its cost set by circle, so id 20 in circle 3 costs 9. The other types read
  // their own row.
  if (type == 1) return kMageryMana[GetSpellCircle(id) - 1];
  const SpellRow* r = FindRow(id);
  return r ? r->mana : 0;
}

int32_t GetSpellMinSkill(int32_t id) {
  // Ids of book type 1 give 0 here, just like ids that belong to no book.
  const SpellRow* r = GetSpellBookTypeOfSpell(id) > 1 ? FindRow(id) : nullptr;
  return r ? r->skill : 0;
}

int32_t GetSpellTithingCost(int32_t id) {
  const SpellRow* r = GetSpellBookTypeOfSpell(id) > 1 ? FindRow(id) : nullptr;
  return r ? r->tithing : 0;
}

int32_t GetSpellNameCliloc(int32_t id) {
  return ByBookType(id, {3002010, 1060408, 1060384, 1060194, 1060109, 1070425}, 0);
}

int32_t GetSpellDescriptionCliloc(int32_t id) {
  switch (GetSpellBookTypeOfSpell(id)) {
    case 5: return id + 1062862;
    case 6: return id + 1062778;
    case 7: return id + 1071441;
    // Serves book types 1, 2 and 3 and also ids that belong to no book.
    default: return id + 1061289;
  }
}

int32_t GetSpellPageGump(int32_t id) {
  return ByBookType(id, {2239, 20379, 20535, 21103, 20747, 22399}, 0);
}

int32_t GetSpellIconGump(int32_t id) {
  const int32_t type = GetSpellBookTypeOfSpell(id);
  // For these two types the icon lies 32 after the page graphic: id 501 has page 21248 and icon
  // 21280.
  if (type == 5 || type == 6) return GetSpellPageGump(id) + 32;
  return GetSpellPageGump(id);
}

int32_t GetSpellsPerCircle(int32_t bookType) {
  if (bookType == 1) return 8;
  if (bookType == 2) return 4;
  return 2;
}

// ---- spellbooks ----

bool UsesNewerSpellProtocol() { return GetCharacterListFlags().bit5 || IsDirectServerMode(); }

CSpellbook::~CSpellbook() = default;

int32_t CSpellbook::GetSpellCount() const {
  if (UsesNewerSpellProtocol()) return static_cast<int32_t>(content.size());
  return CountContents(this);
}

// With the newer protocol the ids come from content; otherwise each contained item stands for one
// spell and its amount is the spell id. An index out of range gives -1.
int32_t CSpellbook::GetSpellAt(int32_t index) const {
  if (index < 0) return -1;
  if (UsesNewerSpellProtocol())
    return index < static_cast<int32_t>(content.size()) ? content[size_t(index)] : -1;
  int32_t i = 0;
  for (const CItem* c = contents; c; c = c->contentNext, ++i)
    if (i == index) return c->amount;
  return -1;
}

void SetSpellbookContent(std::span<const uint8_t> packet, size_t position) {
  uint16_t unused = 0, graphic = 0, offset = 0;
  uint32_t serial = 0;
  ReadUInt16BE(packet, position, unused);
  ReadUInt32BE(packet, position, serial);
  ReadUInt16BE(packet, position, graphic);
  ReadUInt16BE(packet, position, offset);
  uint8_t bits[8] = {};
  for (uint8_t& b : bits) ReadUInt8(packet, position, b);
  CItem* object = FindObjectBySerial(serial);
  if (!object || !object->IsSpellbook()) return;
  auto* book = static_cast<CSpellbook*>(object);
  // The packet carries the whole book, so the old list is replaced, not added to. Bit j of byte i
  // stands for offset + 8 * i + j: with offset 101, bit 2 of byte 1 is spell 111.
  book->content.clear();
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t j = 0; j < 8; ++j)
      if (bits[i] & (1u << j)) book->content.push_back(offset + 8 * i + j);
  WindowManager* windows = GetEnvironment().windows;
  if (!windows) return;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g);) {
    CGump* next = g->next;
    if (g->IsSpellbookGump()) {
      // The handle notices if the first call closes the window, so the refresh is skipped for one
      // that is gone.
      GumpHandle window(g);
      windows->OpenSpellbookAtLastSpell(g);
      if (window.Get()) windows->RefreshSpellbookWindow(g);
    }
    g = next;
  }
}

void SetSpellToggleState(std::span<const uint8_t> packet, size_t position) {
  uint16_t id = 0;
  uint8_t state = 0;
  ReadUInt16BE(packet, position, id);
  ReadUInt8(packet, position, state);
  g_SpellToggles[id] = state != 0;
  WindowManager* windows = GetEnvironment().windows;
  if (!windows) return;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g);) {
    CGump* next = g->next;
    if (g->IsSpellbookGump()) windows->RefreshSpellbookWindow(g);
    else if (g->IsSpellIconGump()) windows->RedrawSpellIconFor(g, id);
    g = next;
  }
}

// Asking about an id without a state stores it as off, so a lookup can add an entry to the map.
bool GetSpellToggleState(int32_t id) { return g_SpellToggles.try_emplace(id, 0).first->second != 0; }

void CastSpell(int32_t id, uint32_t bookSerial, bool remember) {
  const bool newer = UsesNewerSpellProtocol();
  if (newer) {
    PacketBuffer p;
    BeginExtendedCommand(p, 0x1C);
    // Form 1 is followed by the book's serial and form 2 is not; the spell id ends both.
    if (bookSerial) {
      WriteUInt16BE(p, 1);
      WriteUInt32BE(p, bookSerial);
    } else {
      WriteUInt16BE(p, 2);
    }
    WriteUInt16BE(p, static_cast<uint16_t>(id));
    SendToMainConnection(p);
  } else {
    char text[32];
    if (bookSerial) {
      // The serial is written as a signed number. Two such numbers, a space and the terminator
      // take at most 24 of the 32 characters.
      std::snprintf(text, sizeof text, "%d %d", id, static_cast<int32_t>(bookSerial));
      SendTextCommand(0x27, text);
    } else {
      std::snprintf(text, sizeof text, "%d", id);
      SendTextCommand(0x56, text);
    }
  }
  if (remember) g_LastCastSpell = id;
  // Only the newer protocol arms the automatic target, and only while a current target is set.
  if (newer && g_Config.autoCastSpellTarget && g_CurrentTargetSerial != 0) {
    StartMacroTargetWait();
    g_AutoTargetPending = true;
  }
}

void RequestOpenSpellbook(int32_t bookType) {
  // Indexed by book type; types 0 and 4 have no text and send nothing. The numbers close the gap
  // at 4, so type 5 sends "4".
  static constexpr const char* kOpenTexts[8] = {nullptr, "1", "2", "3", nullptr, "4", "5", "6"};
  if (bookType < 0 || bookType > 7 || !kOpenTexts[bookType]) return;
  SendTextCommand(0x43, kOpenTexts[bookType]);
}
