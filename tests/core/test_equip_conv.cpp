// Equipment conversion and mobile types from their definition files.
#include <gtest/gtest.h>

#include <memory>

#include "core/equip_conv.h"
#include "tests/core/language_fixture.h"
#include "tests/support/message_writers.h"

namespace {

testsupport::Bytes Text(const std::vector<std::string>& lines) {
  const std::string text = testsupport::DefinitionText(lines);
  return testsupport::Bytes(text.begin(), text.end());
}

TEST(EquipConversion, ConvertsListedAnimationsAndGumps) {
  ClearEquipConversions();
  ParseEquipConversions(Text({"# body anim converted gump hue", "400 500 600 -1 0",
                              "400 501 601 55 0", "400 503 603 0 1f # note", "400 504 604 -7 0",
                              "401 510 610 5", "402\t520  620 77 ff", "400 501 701 66 0"}));
  struct Case {
    int32_t body, anim, convertedAnim, gump;
  } cases[] = {
      {400, 500, 600, 50600},  // gump -1: the converted animation's image
      {400, 501, 701, 66},     // a later line replaces an earlier one
      {400, 502, 502, 50502},  // not listed
      {401, 500, 500, 50500},  // body not listed
      {400, 503, 603, 50503},  // gump 0
      {400, 504, 604, 50504},  // gump below -1
      {401, 510, 510, 50510},  // four fields: ignored
      {402, 520, 620, 77},     // tabs and extra blanks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetConvertedEquipAnim(c.body, c.anim), c.convertedAnim) << c.body << " " << c.anim;
    EXPECT_EQ(GetConvertedEquipGump(c.body, c.anim), c.gump) << c.body << " " << c.anim;
  }
  ClearEquipConversions();
}

class EquipFileTest : public DataDirTest {};

// Converted animations whose paperdoll image would pass the largest id are
// broken lines; the arithmetic never overflows, whatever the caller asks.
TEST(EquipConversion, ValuesTheGumpIdsCannotHoldAreRejected) {
  ClearEquipConversions();
  ParseEquipConversions(Text({"0 0 2147483647 -1 0", "0 1 2147433647 -1 0",
                              "0 2 2147433648 -1 0", "0 3 99999999999 -1 0",
                              "0 4 -99999999999 -1 0"}));
  EXPECT_EQ(GetConvertedEquipAnim(0, 0), 0);  // the line was dropped
  EXPECT_EQ(GetConvertedEquipGump(0, 0), 50000);
  EXPECT_EQ(GetConvertedEquipAnim(0, 1), 2147433647);  // the largest that fits
  EXPECT_EQ(GetConvertedEquipGump(0, 1), 2147483647);
  EXPECT_EQ(GetConvertedEquipAnim(0, 2), 2);
  EXPECT_EQ(GetConvertedEquipAnim(0, 3), 3);
  EXPECT_EQ(GetConvertedEquipAnim(0, 4), 4);
  EXPECT_EQ(GetConvertedEquipGump(9, 2147483647), 0);  // no image for an unlisted one
  ClearEquipConversions();
}

TEST_F(EquipFileTest, LoadClearsAndReadsTheDataDirectoryFile) {
  ParseEquipConversions(Text({"9 9 9 9 0"}));
  EXPECT_FALSE(LoadEquipConversions());
  EXPECT_EQ(GetConvertedEquipAnim(9, 9), 9);
  Write("Equipconv.def", testsupport::DefinitionText({"400 500 600 0 0 # note"}));
  EXPECT_TRUE(LoadEquipConversions());
  EXPECT_EQ(GetConvertedEquipAnim(400, 500), 600);
  ClearEquipConversions();

  auto table = std::make_unique<CMobTypeTable>();
  EXPECT_FALSE(table->Load());
  Write("mobtypes.txt", testsupport::DefinitionText({"200 HUMAN 10"}));
  EXPECT_TRUE(table->Load());
  EXPECT_TRUE(table->IsHuman(200));
}

TEST(MobTypes, TypesAndFlagsFromTheFile) {
  auto table = std::make_unique<CMobTypeTable>();
  table->Parse(Text({"# body type flags", "200 Human 10", "201 horse 0", "201 Dragon 0",
                     "202 Animal 4001", "0 MONSTER 0", "3000 MONSTER 0", "2047 sea 2000",
                     "450 monster 400", "451 equipment 0", "452 x 1000", "453 Monster",
                     "454 ANIMAL ff # comment", "1000 monster 1"}));
  EXPECT_TRUE(table->IsHuman(200));
  EXPECT_EQ(table->At(200).flags, 0x10u);
  EXPECT_TRUE(table->IsHuman(201));  // the first letter alone decides
  EXPECT_TRUE(table->IsAnimal(202));
  EXPECT_TRUE(table->HasFlag0001(202));
  EXPECT_TRUE(table->HasFlag4000(202));
  EXPECT_FALSE(table->HasFlag0002(202));
  EXPECT_EQ(table->GetType(0), CMobTypeTable::EQUIPMENT);
  EXPECT_EQ(table->GetType(2047), CMobTypeTable::SEA_MONSTER);
  EXPECT_TRUE(table->IsAnimalLike(2047));  // flag 0x2000
  EXPECT_TRUE(table->HasFlag0400(450));
  EXPECT_TRUE(table->IsAnimalLike(450));
  EXPECT_TRUE(table->IsHumanOrEquipment(451));
  EXPECT_FALSE(table->At(452).set);  // an unknown type word leaves the entry
  EXPECT_FALSE(table->At(453).set);  // fewer than three fields
  EXPECT_TRUE(table->HasFlag0080(454));
  EXPECT_EQ(table->GetType(999), CMobTypeTable::EQUIPMENT);
  EXPECT_TRUE(table->IsAnimalLike(150));
  EXPECT_FALSE(table->IsAnimalLike(999));
  EXPECT_FALSE(table->IsHumanOrEquipment(999));
  // Out-of-range bodies read as body 0, which is never set.
  EXPECT_FALSE(table->HasFlag0001(-5));
  EXPECT_FALSE(table->HasFlag0001(3000));
  EXPECT_EQ(table->GetType(5000), CMobTypeTable::EQUIPMENT);
}

}  // namespace
