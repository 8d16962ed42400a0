// Feature flags, character slots and the .def remap tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/features.h"
#include "core/remap.h"
#include "core/session.h"
#include "tests/core/data_root_fixture.h"
#include "tests/support/anim_writers.h"
#include "world/terrain.h"
#include "world/world_objects.h"

namespace {

TEST(ClientFeatures, SlotCountFollowsTheListFlagsAndTheFeatureWord) {
  struct Case {
    uint32_t feature, list;
    int32_t slots;
  } cases[] = {
      {0x28, 0x40, 6},         // six-slot flag and bit 0x20
      {0x08, 0x40, 5},         // six-slot flag without bit 0x20
      {0x28, 0x00, 5},         // bit 0x20 without the six-slot flag
      {0x28, 0x50, 1},         // the one-slot flag wins over everything
      {0xFFFFFFFF, 0x10, 1},
      {0, 0, 5},
  };
  for (const Case& c : cases) {
    SetClientFeatureFlags(c.feature);
    SetCharacterListFlags(c.list);
    EXPECT_EQ(GetCharacterSlotCount(), c.slots) << std::hex << c.feature << " " << c.list;
  }
  SetCharacterListFlags(0x1A4);  // bits 2, 5, 7 and 8
  const CharacterListFlags& f = GetCharacterListFlags();
  EXPECT_TRUE(f.bit2 && f.bit5 && f.bit7 && f.bit8);
  EXPECT_FALSE(f.bit3 || f.oneSlot || f.sixSlots);
  SetCharacterListFlags(0);
  SetClientFeatureFlags(0);
}

TEST(ClientFeatures, AnyBitOfTheMaskCounts) {
  struct Case {
    uint32_t word, mask;
    bool has;
  } cases[] = {{0x80, 0x180, true}, {0x100, 0x180, true}, {0x40, 0x180, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SetClientFeatureFlags(c.word);
    EXPECT_EQ(HasClientFeature(c.mask), c.has) << std::hex << c.word << " " << c.mask;
  }
  SetClientFeatureFlags(0);
}

class AnimFileSetTest : public DataRootTest {};

TEST_F(AnimFileSetTest, ExtraSetsNeedBothFilesAndTheirFeatureBit) {
  ASSERT_TRUE(testsupport::WriteIndexDataPair(File("anim3.idx"), File("anim3.mul"),
                                              {{{1, 2, 3}, 0, false}}));
  ASSERT_TRUE(testsupport::WriteBytes(File("anim2.idx"), std::vector<uint8_t>(12, 0)));
  Open();
  SetClientFeatureFlags(0x18);
  EXPECT_FALSE(IsAnimFileSetEnabled(1));  // anim2.mul is missing
  EXPECT_TRUE(IsAnimFileSetEnabled(2));
  EXPECT_TRUE(IsAnimFileSetEnabled(3));
  EXPECT_TRUE(IsAnimFileSetEnabled(4));
  EXPECT_FALSE(IsAnimFileSetEnabled(0));
  EXPECT_FALSE(IsAnimFileSetEnabled(5));
  SetClientFeatureFlags(0x08);
  EXPECT_FALSE(IsAnimFileSetEnabled(2));  // files there, bit 0x10 not
  SetClientFeatureFlags(0);
}

// ---- the .def grammar ---------------------------------------------------------

struct LineCase {
  const char* line;
  bool entry;
  uint16_t id;
  std::vector<uint16_t> alternatives;
  int32_t trailing;
};

TEST(DefRemapGrammar, LinesAndTheirEntries) {
  const LineCase cases[] = {
      {"3 {4, 5} 0", true, 3, {4, 5}, 0},
      {"  12 {13,} 0", true, 12, {13}, 0},         // ',' before '}' ends the list
      {"12 13 0", false, 0, {}, 0},                // no braces
      {"12 {13} 0 junk", false, 0, {}, 0},         // something after the value
      {"12 {13} 0 # note", true, 12, {13}, 0},     // a comment after it
      {"12 {13} 0\r\n", true, 12, {13}, 0},
      {"7 {} 33", true, 7, {}, 33},                // an empty list
      {"7 { } -2", true, 7, {}, -2},
      {"8 {x9y, #10} 1", true, 8, {9, 10}, 1},     // characters before digits are skipped
      {"-1 {2} 3", true, 0xFFFF, {2}, 3},          // "%hd" into an unsigned id
      {"9 {70000} 0", true, 9, {70000 & 0xFFFF}, 0},
      {"9 {1} hue 5", true, 9, {1}, 5},            // characters up to the value skipped
      {"# 3 {4} 0", false, 0, {}, 0},
      {"", false, 0, {}, 0},
      {"   ", false, 0, {}, 0},
      {"x {4} 0", false, 0, {}, 0},                // no id
      {"3", false, 0, {}, 0},                      // ends before '{'
      {"3 {4, 5", false, 0, {}, 0},                // ends before '}'
      {"3 {4,", false, 0, {}, 0},
      {"3 {4} ", false, 0, {}, 0},                 // ends before the value
      {"3 {4} -", false, 0, {}, 0},
  };
  for (const LineCase& c : cases) {
    const auto entry = CDefRemapTable::ParseLine(c.line);
    ASSERT_EQ(entry.has_value(), c.entry) << '"' << c.line << '"';
    if (!entry) continue;
    EXPECT_EQ(entry->id, c.id) << c.line;
    EXPECT_EQ(entry->alternatives, c.alternatives) << c.line;
    EXPECT_EQ(entry->trailing, c.trailing) << c.line;
  }
}

class RemapFileTest : public DataRootTest {};

TEST_F(RemapFileTest, FirstLineForAnIdWinsAndGoodLinesAreCounted) {
  ASSERT_TRUE(testsupport::WriteLines(
      File("gump.def"),
      {"# gumps", "7 {70} 1", "7 {71} 2", "8 {80, 81, 82, 83} 0", "bad line", "9 {} 4"}));
  CDefRemapTable table;
  EXPECT_TRUE(table.Load(File("gump.def").c_str()));
  EXPECT_EQ(table.GoodLineCount(), 4);
  ASSERT_NE(table.FindEntry(7), nullptr);
  EXPECT_EQ(table.FindEntry(7)->alternatives, std::vector<uint16_t>{70});
  EXPECT_EQ(table.FindEntry(7)->trailing, 1);
  // Seeded draws: the first draw after seeding with 5 is 54, index 2 of 4.
  EXPECT_EQ(table.Lookup(8, 5), 82);
  EXPECT_EQ(table.Lookup(8, 5), 82);
  SeedRandom(0);
  const int32_t first = NextRandom();
  EXPECT_EQ(table.Lookup(8, 0), 80 + first % 4);
  EXPECT_EQ(table.Lookup(8, 0), 80 + first % 4);
  // The draw leaves the thread's generator where it stopped.
  SeedRandom(5);
  NextRandom();
  const int32_t afterDraw = NextRandom();
  table.Lookup(8, 5);
  EXPECT_EQ(NextRandom(), afterDraw);
  // Not listed, or listed without alternatives: the id itself.
  EXPECT_EQ(table.Lookup(1234, 0), 1234);
  EXPECT_EQ(table.Lookup(9, 3), 9);
  EXPECT_EQ(table.Lookup(-5, 0), -5);
  EXPECT_EQ(table.Lookup(0x12345, 0), 0x12345);

  CDefRemapTable missing;
  EXPECT_FALSE(missing.Load(File("nothing.def").c_str()));
  EXPECT_EQ(missing.Size(), 0u);
}

TEST_F(RemapFileTest, LongLinesGoOnAsTheNextLine) {
  // 254 characters fill one read; the rest of the line is read on its own.
  const std::string head = "5 {6} 0" + std::string(247, ' ');
  ASSERT_EQ(head.size(), 254u);
  ASSERT_TRUE(testsupport::WriteLines(File("gump.def"), {head + "11 {12} 0"}));
  CDefRemapTable table;
  table.Load(File("gump.def").c_str());
  EXPECT_NE(table.FindEntry(5), nullptr);
  EXPECT_NE(table.FindEntry(11), nullptr);
}

TEST_F(RemapFileTest, SoundTableIgnoresSoundsTheDataHolds) {
  std::vector<testsupport::RawIndexEntry> index(102, {-1, 0, 0});
  index[100] = {0, 50, 0};  // present, long enough
  index[101] = {0, 40, 0};  // too short to count as present
  ASSERT_TRUE(testsupport::WriteIndex(File("soundidx.mul"), index));
  ASSERT_TRUE(testsupport::WriteBytes(File("sound.mul"), std::vector<uint8_t>(64, 1)));
  ASSERT_TRUE(testsupport::WriteLines(File("sound.def"),
                                      {"100 {200} 0", "101 {201} 0", "102 {202} 0"}));
  Open();
  ASSERT_TRUE(LoadDefRemapTables());
  ASSERT_NE(g_SoundDefRemap, nullptr);
  EXPECT_EQ(g_SoundDefRemap->Lookup(100, 9), 100);
  EXPECT_EQ(g_SoundDefRemap->Lookup(101, 9), 201);
  EXPECT_EQ(g_SoundDefRemap->Lookup(102, 9), 202);  // beyond the index: absent
  FreeDefRemapTables();
  EXPECT_EQ(g_SoundDefRemap, nullptr);
}

TEST_F(RemapFileTest, BodyTableDefersToTheConversionTable) {
  ASSERT_TRUE(testsupport::WriteLines(
      File("body.def"), {"400 {401} 0", "400 {402} 0", "300 {301} 5", "2100 {5} 0"}));
  g_BodyConversionTable[400][2] = 700;   // set 3: always enabled
  g_BodyConversionTable[300][0] = 800;   // set 1: not enabled without anim2 files
  g_BodyConversionTable[2100][2] = 900;  // 2048 and above: not considered
  Open();
  ASSERT_TRUE(LoadDefRemapTables());
  ASSERT_NE(g_BodyDefRemap, nullptr);
  EXPECT_EQ(g_BodyDefRemap->Lookup(400, 0), 400);
  EXPECT_FALSE(g_BodyDefRemap->Contains(400));
  // While loading it was a plain table: the first line won.
  ASSERT_NE(g_BodyDefRemap->FindEntry(400), nullptr);
  EXPECT_EQ(g_BodyDefRemap->FindEntry(400)->alternatives, std::vector<uint16_t>{401});
  EXPECT_EQ(g_BodyDefRemap->Lookup(300, 0), 301);
  EXPECT_EQ(g_BodyDefRemap->FindEntry(300)->trailing, 5);
  EXPECT_EQ(g_BodyDefRemap->Lookup(2100, 0), 5);
  FreeDefRemapTables();
  g_BodyConversionTable[400][2] = g_BodyConversionTable[300][0] = g_BodyConversionTable[2100][2] =
      -1;
}

TEST_F(RemapFileTest, ArtTableClearsTheTileBitWhenTheSubstituteLacksIt) {
  ASSERT_TRUE(testsupport::WriteLines(File("art.def"), {"16394 {16395} 0", "16396 {16397} 0"}));
  GetStaticTileEntry(10)->flags = 0x40000;
  GetStaticTileEntry(11)->flags = 0;        // substitute of 10 lacks the bit
  GetStaticTileEntry(12)->flags = 0x40000;
  GetStaticTileEntry(13)->flags = 0x40000;  // substitute of 12 has it
  GetStaticTileEntry(14)->flags = 0x40000;  // not remapped
  Open();
  ASSERT_TRUE(LoadDefRemapTables());
  EXPECT_EQ(GetStaticTileEntry(10)->flags, 0u);
  EXPECT_EQ(GetStaticTileEntry(12)->flags, 0x40000u);
  EXPECT_EQ(GetStaticTileEntry(14)->flags, 0x40000u);
  FreeDefRemapTables();
  for (int t = 10; t <= 14; ++t) GetStaticTileEntry(t)->flags = 0;
}

}  // namespace
