// The spell table, spellbook contents and toggle states.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/features.h"
#include "core/config.h"
#include "tests/world/world_fixture.h"
#include "tools/macros.h"
#include "world/spells.h"
#include "world/targeting.h"

namespace {

// The getters read a table that has to be built first, so each test builds it before asking.
class SpellTableTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildSpellTable(); }
};

TEST_F(SpellTableTest, ListsTheSpellsInAscendingOrder) {
  ASSERT_EQ(GetSpellCount(), 121);
  std::vector<int32_t> ids;
  for (int32_t n = 0; n < GetSpellCount(); ++n) ids.push_back(GetNthSpellId(n));
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(ids.front(), 1);
  // The ids have gaps between the groups: index 64 is already 101, and 65 is no spell at all.
  EXPECT_EQ(ids[64], 101);
  EXPECT_EQ(ids.back(), 616);
  // Valid positions run from 0 to 120, so 121 is the first one past the end; both sides out of
  // range answer -1.
  EXPECT_EQ(GetNthSpellId(121), -1);
  EXPECT_EQ(GetNthSpellId(-1), -1);
  EXPECT_STREQ(GetSpellName(1), "Clumsy");
  EXPECT_STREQ(GetSpellReagents(1), "Bloodmoss\nNightshade");
  EXPECT_STREQ(GetSpellName(616), "Arcane Empowerment");
  EXPECT_STREQ(GetSpellReagents(201), "");
}

TEST_F(SpellTableTest, GettersPerSpell) {
  struct Case {
    int32_t id;
    const char* name;
    int32_t circle, mana, skill, tithing, nameCliloc, descCliloc, page, icon;
  };
  const Case cases[] = {
      {1, "Clumsy", 1, 4, 0, 0, 3002011, 1061290, 2240, 2240},
      {64, "Water Elemental", 8, 50, 0, 0, 3002074, 1061353, 2303, 2303},
      {17, "Bless", 3, 9, 0, 0, 3002027, 1061306, 2256, 2256},
      {65, "Bad Spell", 1, 0, 0, 0, 0, 1061354, 0, 0},
      {103, "Corpse Skin", 1, 11, 20, 0, 1060511, 1061392, 20482, 20482},
      {105, "Evil Omen", 1, 11, 20, 0, 1060513, 1061394, 20484, 20484},
      {106, "Horrific Beast", 1, 11, 40, 0, 1060514, 1061395, 20485, 20485},
      {208, "Noble Sacrifice", 2, 20, 65, 30, 1060592, 1061497, 20743, 20743},
      {401, "Honorable Execution", 1, 0, 25, 0, 1060595, 1063263, 21504, 21536},
      {508, "Mirror Image", 2, 10, 40, 0, 1060617, 1063286, 21255, 21287},
      {616, "Arcane Empowerment", 2, 50, 24, 0, 1071041, 1072057, 23015, 23015},
      {0, "Bad Spell", 1, 0, 0, 0, 0, 1061289, 0, 0},
  };
  for (const Case& c : cases) {
    // Names the spell id in a failure, since the same checks run for every row.
    SCOPED_TRACE(c.id);
    EXPECT_STREQ(GetSpellName(c.id), c.name);
    EXPECT_EQ(GetSpellCircle(c.id), c.circle);
    EXPECT_EQ(GetSpellManaCost(c.id), c.mana);
    EXPECT_EQ(GetSpellMinSkill(c.id), c.skill);
    EXPECT_EQ(GetSpellTithingCost(c.id), c.tithing);
    EXPECT_EQ(GetSpellNameCliloc(c.id), c.nameCliloc);
    EXPECT_EQ(GetSpellDescriptionCliloc(c.id), c.descCliloc);
    EXPECT_EQ(GetSpellPageGump(c.id), c.page);
    EXPECT_EQ(GetSpellIconGump(c.id), c.icon);
  }
  // An unknown id answers with the same text for reagents and words as for its name, not with a
  // null pointer.
  EXPECT_STREQ(GetSpellReagents(65), "Bad Spell");
  EXPECT_STREQ(GetSpellWords(65), "Bad Spell");
  EXPECT_EQ(GetSpellsPerCircle(1), 8);
  EXPECT_EQ(GetSpellsPerCircle(2), 4);
  EXPECT_EQ(GetSpellsPerCircle(7), 2);
}

// Checks the shape of the words rather than their wording: 6 to 17 characters, no space at either
// end and no doubled space inside.
TEST_F(SpellTableTest, WordsOfPowerHaveTheirForm) {
  std::string shared;
  for (int32_t n = 0; n < GetSpellCount(); ++n) {
    const int32_t id = GetNthSpellId(n);
    const std::string words = GetSpellWords(id);
    SCOPED_TRACE(id);
    EXPECT_GE(words.size(), 6u);
    EXPECT_LE(words.size(), 17u);
    EXPECT_EQ(words.find("  "), std::string::npos);
    EXPECT_NE(words.front(), ' ');
    EXPECT_NE(words.back(), ' ');
    const int32_t type = GetSpellBookTypeOfSpell(id);
    // The spells of book types 5 and 6 all share one 14-character text. The first one met is kept
    // in shared and the rest are compared with it.
    if (type == 5 || type == 6) {
      EXPECT_EQ(words.size(), 14u);
      if (shared.empty()) shared = words;
      EXPECT_EQ(words, shared);
    }
  }
}

// Two graphics, 3643 and 3834, both mean type 1. The neighbours 3642 and 11601 give 0, which shows
// that the match is exact and not a range.
TEST(SpellbookTypeTest, BookGraphics) {
  const std::pair<int32_t, int32_t> cases[] = {{3643, 1}, {3834, 1},  {8787, 2}, {8786, 3},
                                               {9100, 5}, {9120, 6},  {11600, 7}, {3642, 0},
                                               {0, 0},    {11601, 0}};
  for (auto [graphic, type] : cases) EXPECT_EQ(GetSpellbookType(graphic), type) << graphic;
}

// The character-list flags decide whether a book answers from the server's content or from the
// items inside it. They are global, so TearDown clears them for the next test.
class SpellbookTest : public worldtest::WorldTest {
 protected:
  void TearDown() override {
    SetCharacterListFlags(0);
    WorldTest::TearDown();
  }
  // 0xBF 0x1B as the sub-command handler passes it: position after the
  // sub-command.
  static std::vector<uint8_t> Content(uint32_t serial, uint16_t offset, uint8_t b0, uint8_t b1) {
    std::vector<uint8_t> p{0xBF, 0, 0, 0, 0x1B, 0, 1};
    for (int s = 24; s >= 0; s -= 8) p.push_back(uint8_t(serial >> s));
    // The graphic 0x0EFA is 3834, a type 1 book, whatever book the serial belongs to. The test
    // below fills an 8787 book with it, so the spells come from the offset and the bits and not
    // from this field.
    p.push_back(0x0E);
    p.push_back(0xFA);
    p.push_back(uint8_t(offset >> 8));
    p.push_back(uint8_t(offset));
    p.push_back(b0);
    p.push_back(b1);
    // Six zero bytes complete the eight bytes of spell bits; only the first 16 spells from the
    // offset can be set here.
    for (int i = 0; i < 6; ++i) p.push_back(0);
    p[1] = uint8_t(p.size() >> 8);
    p[2] = uint8_t(p.size());
    return p;
  }
};

TEST_F(SpellbookTest, ServerContentFillsASpellbookOnly) {
  SetCharacterListFlags(0x20);
  CItem* book = CreateSpellbook(ItemSerial(1), 8787, 0);
  ASSERT_TRUE(book->IsSpellbook());
  CItem* box = new CContainerItem(ItemSerial(2), 0x0E75, 0);
  ASSERT_FALSE(box->IsSpellbook());
  const auto packet = Content(book->serial, 101, 0xFF, 0x01);
  SetSpellbookContent(packet, 2);
  auto* sb = static_cast<CSpellbook*>(book);
  std::vector<int32_t> expected;
  // Bit n stands for offset + n: 0xFF covers 101 to 108, and the lowest bit of the second byte is
  // 101 + 8 = 109.
  for (int32_t id = 101; id <= 109; ++id) expected.push_back(id);
  EXPECT_EQ(sb->content, expected);
  EXPECT_EQ(sb->GetSpellCount(), 9);
  EXPECT_EQ(sb->GetSpellAt(8), 109);
  EXPECT_EQ(sb->GetSpellAt(9), -1);
  EXPECT_EQ(sb->GetSpellAt(-1), -1);
  // A plain container and an unknown serial change nothing.
  SetSpellbookContent(Content(box->serial, 1, 0xFF, 0xFF), 2);
  SetSpellbookContent(Content(ItemSerial(99), 1, 0xFF, 0xFF), 2);
  EXPECT_EQ(sb->content, expected);
  // A new packet replaces the whole content.
  SetSpellbookContent(Content(book->serial, 1, 0x05, 0), 2);
  EXPECT_EQ(sb->content, (std::vector<int32_t>{1, 3}));
}

TEST_F(SpellbookTest, OldProtocolCountsTheItemsInside) {
  auto* book = static_cast<CSpellbook*>(CreateSpellbook(ItemSerial(1), 3643, 0));
  // A decoy: without bit 0x20 this list must be ignored. It has two entries, as many as there are
  // scrolls, so the count alone proves nothing and the ids read below tell the two sources apart.
  book->content = {7, 8};
  for (uint16_t spell : {12, 4}) {
    CItem* scroll = CreateItem(ItemSerial(10u + spell), 0x1F2D, 0);
    // A scroll's amount holds its spell id here, so the book reports 12 and 4 and not a number of
    // scrolls.
    scroll->amount = spell;
    ASSERT_TRUE(scroll->AddToContainer(book, 0, 0, 0));
  }
  EXPECT_EQ(book->GetSpellCount(), 2);
  const int32_t a = book->GetSpellAt(0), b = book->GetSpellAt(1);
  // Either order is accepted, because the test does not depend on how the container arranges its
  // items.
  EXPECT_TRUE((a == 12 && b == 4) || (a == 4 && b == 12));
  EXPECT_EQ(book->GetSpellAt(2), -1);
}

// An id nobody has mentioned counts as off. The id 4711 is 0x1267, found at bytes 5 and 6 of the
// packet, and the byte after it is the new state. The test ends with the id off again.
TEST(SpellToggleTest, EnteredOffThenAsTheServerSays) {
  EXPECT_FALSE(GetSpellToggleState(4711));
  const std::vector<uint8_t> on{0xBF, 0, 8, 0, 0x25, 0x12, 0x67, 1};
  SetSpellToggleState(on, 2);
  EXPECT_TRUE(GetSpellToggleState(4711));
  const std::vector<uint8_t> off{0xBF, 0, 8, 0, 0x25, 0x12, 0x67, 0};
  SetSpellToggleState(off, 2);
  EXPECT_FALSE(GetSpellToggleState(4711));
}

// Arming needs the option, a current target and bit 0x20 together. With the flags at 0 the cast
// still happens and is remembered, but no target is prepared.
TEST(CastSpellTest, AutomaticTargetingOnlyWithTheNewerProtocol) {
  g_Config.autoCastSpellTarget = true;
  g_CurrentTargetSerial = 0x2222;
  for (bool newer : {false, true}) {
    SCOPED_TRACE(newer);
    SetCharacterListFlags(newer ? 0x20 : 0);
    // Both results are cleared on each pass, so what is checked comes from this cast alone.
    SetMacroTargetWait(0);
    g_AutoTargetPending = false;
    CastSpell(4, 0, true);
    EXPECT_EQ(g_AutoTargetPending, newer);
    EXPECT_EQ(GetMacroTargetWait(), newer ? 1 : 0);
    EXPECT_EQ(g_LastCastSpell, 4);
  }
  // Without a current target, nothing is armed.
  g_CurrentTargetSerial = 0;
  g_AutoTargetPending = false;
  SetMacroTargetWait(0);
  // The flags are still 0x20 from the loop's second pass, so the older protocol is not what keeps
  // this cast from arming. The false as third argument keeps it out of g_LastCastSpell, which
  // therefore stays at 4 although spell 5 was cast.
  CastSpell(5, 0, false);
  EXPECT_FALSE(g_AutoTargetPending);
  EXPECT_EQ(GetMacroTargetWait(), 0);
  EXPECT_EQ(g_LastCastSpell, 4);
  // This test has no fixture, so it puts the globals back by hand.
  g_Config.autoCastSpellTarget = false;
  SetCharacterListFlags(0);
  g_AutoTargetPending = false;
  g_LastCastSpell = -1;
}

}  // namespace
