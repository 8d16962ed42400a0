// The sample data set's message table as the client reads it: the
// messages its windows, screens and system notices name are all there, the
// items of the sample world are named by their messages, and the lines a
// server of the sample world sends fill their arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/language.h"
#include "tests/core/language_fixture.h"
#include "tests/support/data_writers.h"
#include "tests/support/sample_messages.h"
#include "tests/support/sample_pictures.h"
#include "tests/support/skill_writers.h"

namespace {

std::string Narrow(const CWideString& s) {
  std::string out;
  for (const char16_t* p = s.CStr(); p && *p; ++p) out += static_cast<char>(*p);
  return out;
}

std::string Message(int32_t number) {
  CWideString text;
  GetClilocString(text, number);
  return Narrow(text);
}

class SampleMessages : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory("."));
    setenv("LANG", "en_US", 1);
    InitLanguages();
  }
};

struct Range {
  int32_t first, last;
  const char* what;
};

TEST_F(SampleMessages, EveryMessageTheWindowsNameIsThere) {
  const int32_t skills = int32_t(testsupport::StandardSkills().size());
  const Range ranges[] = {
      {1037009, 1037009, "the crafter's line"},
      {1038000, 1038000, "an unidentified item"},
      {3000129, 3000131, "menu bar: journal, skills, chat"},
      {3000134, 3000134, "menu bar: help"},
      {3000430, 3000431, "menu bar: map, backpack"},
      {3001020, 3001020, "menu bar: paperdoll"},
      {1061146, 1061162, "the status window's tooltips"},
      {1044060, 1044060 + skills - 1, "the skills' names"},
      {3002011, 3002074, "the spells' names"},
      {1061290, 1061353, "the spells' descriptions"},
      {1075669, 1075673, "the target categories"},
      {1049682, 1049682, "the friends category"},
      {1075976, 1075985, "the targeting notices"},
      {1075611, 1075611, "a buff's time left"},
      {1075891, 1075891, "the buff bar's tooltip"},
      {1062552, 1062552, "the world-entry notice"},
      {1074834, 1074834, "the game-master notice"},
      {1043327, 1043327, "the save wait"},
      {1062848, 1062849, "the shard's refusals"},
      {3000005, 3000009, "the character refusals"},
      {3000033, 3000037, "the login refusals"},
      {3010000, 3010000, "the help window's title"},
      {3010002, 3010005, "the help window's buttons"},
      {1051000, 1051031, "the virtues"},
      {1061016, 1061019, "the house designer's tabs"},
      {1070640, 1070689, "the roof pieces"},
      {1062700, 1062703, "the mahjong panel"},
      {100000, 100002, "the login screen's tooltips"},
      {100005, 100006, "the intro and credits tooltips"},
      {1075072, 1075080, "the cities"},
  };
  for (const Range& r : ranges)
    for (int32_t n = r.first; n <= r.last; ++n) {
      const std::string text = Message(n);
      EXPECT_EQ(text.find("Not Found"), std::string::npos) << n << " (" << r.what << ")";
      EXPECT_FALSE(text.empty()) << n << " (" << r.what << ")";
    }
}

// Every item of the sample world has a name: its message is the tile data's
// name, read in the singular.
TEST_F(SampleMessages, EveryItemIsNamedByItsMessage) {
  using namespace testsupport::sample_art;
  const std::pair<uint16_t, const char*> items[] = {
      {kGold, "gold coin"},  {kChest, "chest"},    {kBackpack, "backpack"}, {kShirt, "shirt"},
      {kPants, "pants"},     {kShoes, "shoes"},    {kBook, "book"},         {kSpellbook, "spellbook"},
      {kMap, "map"},         {kSword, "sword"},    {kBread, "bread loaf"},  {kPearls, "black pearl"},
      {kBoard, "bulletin board"}, {kCandle, "candle"}, {kWall, "wall"},     {kTree, "tree"}};
  for (const auto& [graphic, name] : items)
    EXPECT_EQ(Message(int32_t(testsupport::sample_messages::kItemNameBase + graphic)), name)
        << graphic;
  // And every static and item with a picture has a message of its own.
  for (const auto& [graphic, art] : testsupport::SampleStaticArt()) {
    const std::string text = Message(int32_t(testsupport::sample_messages::kItemNameBase + graphic));
    EXPECT_EQ(text.find("Not Found"), std::string::npos) << graphic;
  }
}

// The property lines and menu entries a server of the sample world sends
// fill their arguments.
TEST_F(SampleMessages, AServersLinesFillTheirArguments) {
  using namespace testsupport::sample_messages;
  struct Case {
    uint32_t number;
    std::u16string args, shown;
  };
  const Case cases[] = {
      {kNameAndSuffix, u"a \tsword\t of power", u"a sword of power"},
      {kWeight, u"4", u"Weight: 4 stone"},
      {kContents, u"3\t12", u"3 items, 12 stones"},
      {kLabelAndValue, u"Hits\t25", u"Hits: 25"},
      {kPlainText, u"A gift", u"A gift"},
      {kPrice, u"15", u"Price: 15"},
  };
  for (const Case& c : cases) {
    CWideString text;
    GetClilocString(text, int32_t(c.number));
    FormatClilocWithArgString(text, c.args.c_str(), int32_t(c.number));
    EXPECT_EQ(std::u16string(text.CStr() ? text.CStr() : u""), c.shown) << c.number;
  }
  for (uint32_t entry : {kContextBuy, kContextSell, kContextOpenPaperdoll, kContextOpenBackpack,
                         kContextTalk, kContextLook})
    EXPECT_EQ(Message(int32_t(entry)).find("Not Found"), std::string::npos) << entry;
}

}  // namespace
