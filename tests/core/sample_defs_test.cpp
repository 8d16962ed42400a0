// The sample set's remap tables, equipment conversions, second language and
// string tables, read by the client's own readers as the client reads them
// at start: every table the sample set writes is one the readers take.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/equip_conv.h"
#include "core/language.h"
#include "core/remap.h"
#include "core/string_table.h"
#include "tests/core/language_fixture.h"
#include "tests/support/message_writers.h"
#include "tests/support/sample_defs.h"
#include "tests/support/sample_pictures.h"

namespace {

using namespace testsupport::sample_defs;

std::string Narrow(const CWideString* s) {
  if (!s) return "(null)";
  std::string out;
  for (const char16_t* p = s->CStr(); p && *p; ++p) out += static_cast<char>(*p);
  return out;
}

class SampleDefsTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    ASSERT_TRUE(testsupport::WriteSampleDefs(dir_.Path()));
  }
  void TearDown() override {
    FreeDefRemapTables();
    DataDirTest::TearDown();
  }
};

TEST_F(SampleDefsTest, EveryRemapTableListsItsSubstitutes) {
  ASSERT_TRUE(LoadDefRemapTables());
  using testsupport::kSampleAnimalBody;
  using testsupport::kSampleManBody;
  const struct {
    const char* name;
    CDefRemapTable* table;
    int32_t id, substitute, hue;
  } cases[] = {
      {"sound", g_SoundDefRemap, 256, 1, 0},
      {"gump", g_GumpDefRemap, 50504, 50500, 0},
      {"anim1", g_AnimDefRemap[0], 13, 12, 0},
      {"anim2", g_AnimDefRemap[1], 35, 34, 0},
      {"anim3", g_AnimDefRemap[2], 22, 21, 0},
      {"anim4", g_AnimDefRemap[3], 9, 8, 0},
      {"art", g_ArtDefRemap, 0x4000 + kBoxTile, 0x4000 + testsupport::sample_art::kChest, kBoxHue},
      {"texterr", g_TexErrDefRemap, 5, 3, 0},
      {"body", g_BodyDefRemap, kStrayBody, kSampleAnimalBody, 0},
      {"body", g_BodyDefRemap, 605, kSampleManBody, 0},
      {"corpse", g_CorpseDefRemap, kStrayBody, kSampleAnimalBody, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.table, nullptr);
    EXPECT_GE(c.table->GoodLineCount(), 2);
    EXPECT_EQ(c.table->Lookup(c.id, 0), c.substitute);
    ASSERT_NE(c.table->FindEntry(c.id), nullptr);
    EXPECT_EQ(c.table->FindEntry(c.id)->trailing, c.hue);
    // An id the table does not list is its own.
    EXPECT_EQ(c.table->Lookup(c.id - 1, 0), c.id - 1);
  }
}

TEST_F(SampleDefsTest, TheElfWearsTheMansClothes) {
  ASSERT_TRUE(LoadEquipConversions());
  using testsupport::kSampleShirtAnim;
  EXPECT_EQ(GetConvertedEquipAnim(605, kSampleShirtAnim), kSampleShirtAnim);
  // Its picture is the converted animation's (-1 in the file).
  EXPECT_EQ(GetConvertedEquipGump(605, kSampleShirtAnim), 50000 + kSampleShirtAnim);
  EXPECT_EQ(GetConvertedEquipGump(605, testsupport::kSampleShoesAnim),
            50000 + testsupport::kSampleShoesAnim);
}

// German chosen: the German messages replace the English ones they name,
// the rest stay English, and the string tables fall back to English.
TEST_F(SampleDefsTest, TheSecondLanguageOverridesSomeEnglishTexts) {
  Write("cliloc.enu", testsupport::ClilocFile({{1044577, "Ping"}, {1044579, "Shard"}}));
  setenv("LANG", "de_DE.UTF-8", 1);
  InitLanguages();
  EXPECT_STREQ(GetLanguageCode(), kSecondLanguage);
  EXPECT_STREQ(GetLanguageName(), "Deutsch");
  CWideString shard, ping;
  GetClilocString(shard, 1044579);
  GetClilocString(ping, 1044577);
  EXPECT_EQ(Narrow(&shard), "Spielwelt");
  EXPECT_EQ(Narrow(&ping), "Ping");
  EXPECT_NE(GetStringTable("chat", GetLanguageCode(), nullptr, false, false, false), nullptr);
}

TEST_F(SampleDefsTest, TheStringTablesHoldWhatTheWindowsLookUp) {
  InitLanguages();  // English, and every table preloaded
  CStringTable* chat = FindStringTable("chat", "enu", nullptr, false);
  ASSERT_NE(chat, nullptr);
  // The labels, prompts and system lines (0-20), the server lines by kind
  // (21-59), the commands (65-93) and the prompts of commands (96 on).
  for (uint32_t n : {0u, 1u, 2u, 3u, 14u, 16u, 17u, 18u, 19u, 20u, 21u, 56u, 57u, 59u, 65u, 68u,
                     85u, 90u, 94u, 95u, 96u, 102u})
    EXPECT_NE(Narrow(chat->FindEntry(n)), "") << n;
  EXPECT_EQ(Narrow(chat->FindEntry(94)), "Welcome to chat.");
  EXPECT_EQ(Narrow(chat->FindEntry(65)), "/join ");
  EXPECT_EQ(Narrow(chat->FindEntry(85)), "/leave$");
  EXPECT_EQ(Narrow(chat->FindEntry(95)), "You are now in the conference %1.");
  // The intro's subtitles by frame.
  CStringTable* intro = FindStringTable("intro", "enu", nullptr, false);
  ASSERT_NE(intro, nullptr);
  int32_t index = -1;
  EXPECT_EQ(Narrow(intro->FindByTime(127 + 554, index)), "A small world, made for trying the client.");
  EXPECT_EQ(index, 0);
  for (const char* name :
       {"gt_0000", "gt_1010", "gt_2000", "gt_2310", "gt_2400", "gt_5000", "gt_5400", "optnvlqf"}) {
    CStringTable* t = FindStringTable(name, "enu", nullptr, false);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_GE(t->GetCount(), 2) << name;
    EXPECT_NE(Narrow(t->FindEntry(0)), "") << name;
  }
  EXPECT_EQ(Narrow(FindStringTable("gt_1010", "enu", nullptr, false)->FindEntry(1)),
            "Open the backpack");
}

}  // namespace
