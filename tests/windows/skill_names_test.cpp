// The skill names from the skill files: slots by skill index, the byte
// order of the names, the bounded writer, and which skills a new character
// may take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/skill_writers.h"
#include "tests/support/startup_data.h"
#include "windows/skill_gump.h"
#include "windows/skills.h"

namespace {

using testsupport::SkillRecord;
using Skills = std::vector<std::optional<SkillRecord>>;

class SkillNamesTest : public ::testing::Test {
 protected:
  // Each case starts with no names loaded, whatever an earlier case of
  // another fixture left in the table.
  void SetUp() override {
    SkillNameTable = SkillNames{};
    ResetSkillGroupDefaults();
  }
  void TearDown() override {
    ShutdownDataFiles();
    testsupport::UseDataRoot("");
    SkillNameTable = SkillNames{};
    ResetSkillGroupDefaults();
  }
  // Writes the skill files into a minimal data directory and loads them.
  void Load(const Skills& skills) {
    ShutdownDataFiles();
    ASSERT_TRUE(testsupport::WriteMinimalDataDirectory(dir_.Path()));
    ASSERT_TRUE(testsupport::WriteSkillFiles(dir_.Path(), skills));
    testsupport::UseDataRoot(dir_.Path());
    OpenAllDataFiles();
    LoadSkillNames();
  }
  static std::string Name(int i) { return SkillNameTable.names[i]; }
  static void ExpectSorted() {
    for (int i = 0; i + 1 < SkillNameTable.count; ++i) {
      const int a = SkillNameTable.order[i], b = SkillNameTable.order[i + 1];
      const int c = std::strcmp(SkillNameTable.names[a], SkillNameTable.names[b]);
      EXPECT_TRUE(c < 0 || (c == 0 && a < b)) << i;
    }
  }
  testsupport::TempDir dir_;
};

TEST_F(SkillNamesTest, AllRecordsKeepTheirSlotsAndSortByBytes) {
  const Skills skills = testsupport::StandardSkills();
  Load(skills);
  ASSERT_EQ(SkillNameTable.count, 55);
  for (int i = 0; i < 55; ++i) {
    EXPECT_EQ(Name(i), skills[size_t(i)]->name);
    EXPECT_EQ(SkillNameTable.flags[i], skills[size_t(i)]->flag);
  }
  EXPECT_EQ(SkillNameTable.order[0], 0);  // "Alchemy"
  ExpectSorted();
  std::vector<int> seen(SkillNameTable.order, SkillNameTable.order + 55);
  std::sort(seen.begin(), seen.end());
  for (int i = 0; i < 55; ++i) EXPECT_EQ(seen[size_t(i)], i);
}

TEST_F(SkillNamesTest, ShortEqualLowerCaseAbsentAndLongRecords) {
  Skills skills{SkillRecord{1, "beta"}, SkillRecord{5, ""},   SkillRecord{0, "Zed"},
                std::nullopt,           SkillRecord{0, "Zed"}, SkillRecord{0, std::string(100, 'q')},
                SkillRecord{0, "Ab"},   SkillRecord{0, "A"}};
  Load(skills);
  EXPECT_EQ(SkillNameTable.count, 8);
  // A record of length 1: an empty name with its flag.
  EXPECT_EQ(Name(1), "");
  EXPECT_EQ(SkillNameTable.flags[1], 5);
  // The absent middle record keeps an empty slot of its own.
  EXPECT_EQ(Name(3), "");
  EXPECT_EQ(SkillNameTable.flags[3], 0);
  EXPECT_EQ(Name(4), "Zed");
  // A long name is cut at 79 characters.
  EXPECT_EQ(Name(5), std::string(79, 'q'));
  // Empty names first, then upper case ("A" before "Ab"), equal names in
  // index order, lower case last.
  const uint8_t expected[8] = {1, 3, 7, 6, 2, 4, 0, 5};
  EXPECT_EQ(std::vector<uint8_t>(SkillNameTable.order, SkillNameTable.order + 8),
            std::vector<uint8_t>(expected, expected + 8));
  EXPECT_EQ(SkillNameTable.order[8], 0);
  ExpectSorted();
}

TEST_F(SkillNamesTest, LoadingTwiceGivesTheSameTableAndRestoresServerNames) {
  Load(testsupport::StandardSkills());
  const SkillNames first = SkillNameTable;
  const ServerSkillName server[2] = {{1, "Zymurgy"}, {0, std::string_view("Nul\0led", 7)}};
  StoreServerSkillNames(server);
  EXPECT_EQ(SkillNameTable.count, 2);
  EXPECT_EQ(Name(0), "Zymurgy");
  EXPECT_EQ(Name(1), "Nul");
  LoadSkillNames();
  EXPECT_EQ(std::memcmp(&first, &SkillNameTable, sizeof first), 0);
}

TEST_F(SkillNamesTest, NoRecordsLeaveAnEmptyTable) {
  Load({std::nullopt, std::nullopt});
  EXPECT_EQ(SkillNameTable.count, 0);
  EXPECT_EQ(Name(0), "");
  EXPECT_EQ(SkillNameTable.order[0], 0);
}

// Loading the skill groups names the first nine skills while the table
// holds no name (at start-up, before the skill files are read); names from
// the skill files or the server stay when the groups are loaded again, as
// after the server pushed the groups file.
TEST_F(SkillNamesTest, TheGroupDefaultsFallBackOnNineNamesOnlyWhileNoneWasLoaded) {
  testsupport::UseDataRoot(dir_.Path());
  LoadSkillGroups();
  const char* fallback[] = {"Magic Defense", "Battle Defense", "Stealing", "Hiding", "First Aid",
                            "Peek",          "Melee",          "Ranged Weapons", "Alchemy"};
  ASSERT_EQ(SkillNameTable.count, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Name(i), fallback[i]) << i;
  EXPECT_EQ(Name(9), "");
  EXPECT_EQ(SkillNameTable.order[0], 8);  // "Alchemy"
  ExpectSorted();
  EXPECT_EQ(g_SkillGroups.count, 1);
  EXPECT_STREQ(g_SkillGroups.names[0], "Miscellaneous");

  // The skill files replace them, and a later load of the groups keeps
  // what the files said.
  const Skills skills = testsupport::StandardSkills();
  Load(skills);
  const SkillNames fromFiles = SkillNameTable;
  LoadSkillGroups();
  EXPECT_EQ(std::memcmp(&fromFiles, &SkillNameTable, sizeof fromFiles), 0);
  EXPECT_EQ(Name(0), skills[0]->name);

  // So does a list the server sent.
  const ServerSkillName server[1] = {{1, "Zymurgy"}};
  StoreServerSkillNames(server);
  LoadSkillGroups();
  EXPECT_EQ(SkillNameTable.count, 1);
  EXPECT_EQ(Name(0), "Zymurgy");
}

TEST(SkillNameWriter, IsBounded) {
  EXPECT_FALSE(SetSkillName(55, 1, "x"));
  EXPECT_FALSE(SetSkillName(-1, 1, "x"));
  EXPECT_TRUE(SetSkillName(54, 3, std::string(200, 'w')));
  EXPECT_EQ(std::string(SkillNameTable.names[54]), std::string(79, 'w'));
  EXPECT_EQ(SkillNameTable.flags[54], 3);
  SkillNameTable = SkillNames{};
}

TEST(CreationSkills, AllowedByFeatureAndListFlags) {
  const Skills skills = testsupport::StandardSkills();
  for (int i = 0; i < 55; ++i) SetSkillName(i, 0, skills[size_t(i)]->name);
  struct Case {
    uint32_t features, listFlags;
    bool necro, focus, bushido;
  };
  const Case cases[] = {
      {0x00, 0x00, false, false, false}, {0x10, 0x00, false, false, false},
      {0x00, 0x20, false, true, false},  {0x10, 0x20, true, true, false},
      {0x40, 0x80, false, false, true},  {0x40, 0x00, false, false, false},
      {0x00, 0x80, false, false, false}, {0x50, 0xA0, true, true, true},
  };
  const uint32_t savedFeatures = GetClientFeatureFlags();
  for (const Case& c : cases) {
    SetClientFeatureFlags(c.features);
    SetCharacterListFlags(c.listFlags);
    SCOPED_TRACE(testing::Message() << c.features << "/" << c.listFlags);
    EXPECT_EQ(IsCreationSkillAllowed(49), c.necro);    // Necromancy
    EXPECT_EQ(IsCreationSkillAllowed(51), c.necro);    // Chivalry
    EXPECT_EQ(IsCreationSkillAllowed(50), c.focus);    // Focus
    EXPECT_EQ(IsCreationSkillAllowed(52), c.bushido);  // Bushido
    EXPECT_EQ(IsCreationSkillAllowed(53), c.bushido);  // Ninjitsu
    EXPECT_FALSE(IsCreationSkillAllowed(47));          // Stealth
    EXPECT_FALSE(IsCreationSkillAllowed(48));          // Remove Trap
    EXPECT_FALSE(IsCreationSkillAllowed(54));          // Spellweaving
    EXPECT_TRUE(IsCreationSkillAllowed(25));           // Magery
  }
  // A direct server stands in for the list flags, not for the features.
  SetCharacterListFlags(0);
  g_Config.hasEditServer = true;
  SetClientFeatureFlags(0x50);
  EXPECT_TRUE(IsDirectServerMode());
  EXPECT_TRUE(IsCreationSkillAllowed(49));
  EXPECT_TRUE(IsCreationSkillAllowed(53));
  SetClientFeatureFlags(0);
  EXPECT_FALSE(IsCreationSkillAllowed(49));
  EXPECT_TRUE(IsCreationSkillAllowed(50));
  g_Config.hasEditServer = false;
  SetClientFeatureFlags(savedFeatures);
  SkillNameTable = SkillNames{};
}

}  // namespace
