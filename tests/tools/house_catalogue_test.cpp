// The seven piece catalogues and the designer's page queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/house_writers.h"
#include "tests/support/process_helpers.h"
#include "tools/house_designer.h"
#include "tools/house_grid.h"

#include <fstream>
#include <iterator>

namespace {

// The file always opens with two header lines, so the parser has something to skip before the
// entries. The last line gets its terminator too, and an empty list gives headers alone.
std::vector<uint8_t> File(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string text = "header one" + std::string(end) + "header two" + end;
  for (const std::string& l : lines) text += l + end;
  return {text.begin(), text.end()};
}

// Consecutive values make a parsed field reveal its column: the value at offset k is first + k.
// Numbers(100, 3) gives "100 101 102", with no space at either end.
std::string Numbers(int first, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += (i ? " " : "") + std::to_string(first + i);
  return s;
}

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // The tables are static state of the designer, so they are emptied both before and after each
  // test. Otherwise an entry loaded by one test would show up in the next.
  static void Reset() {
    for (int c = 1; c <= 7; ++c) CHouseDesigner::SetCategoryTable(c, {});
  }
  static void Set(int category, const std::vector<std::string>& lines, const char* end = "\n") {
    const auto bytes = File(lines, end);
    CHouseDesigner::SetCategoryTable(category, bytes);
  }
  // The table pointer is dereferenced unchecked, which relies on SetCategoryTable leaving a table
  // in place even for empty input.
  static size_t Count(int category) {
    return CHouseDesigner::GetCategoryTable(category)->entries.size();
  }
};

TEST_F(CatalogueTest, LinesKeptOrDropped) {
  struct Case {
    const char* name;
    int category;
    std::string line;
    size_t kept;
  };
  // The first 68 characters already hold 18 integers, enough for a floor line. The 7 comes after
  // 300 spaces, at offset 368, well past the 255 characters that are read.
  const std::string tooLong = "0 " + Numbers(100, 16) + " 0 " + std::string(300, ' ') + "7";
  // The pairs sit on either side of each category's minimum, which leaves out the optional
  // features. In the word and 32-bit cases, 18 valid integers surround the bad token, but only the
  // 10 before it count, so the line is dropped. 4294967296 is 2^32, one more than 32 bits can
  // hold.
  const Case cases[] = {
      {"walls, 17 integers", kHouseWalls, Numbers(1, 17), 1},
      {"walls, 16 integers", kHouseWalls, Numbers(1, 16), 0},
      {"roof, 18 integers", kHouseRoof, Numbers(1, 18), 1},
      {"roof, 17 integers", kHouseRoof, Numbers(1, 17), 0},
      {"doors, 9 integers", kHouseDoors, Numbers(1, 9), 1},
      {"doors, 8 integers", kHouseDoors, Numbers(1, 8), 0},
      {"stairs, 14 integers", kHouseStairs, Numbers(1, 14), 1},
      {"misc, 11 integers", kHouseMisc, Numbers(1, 11), 1},
      {"misc, 10 integers", kHouseMisc, Numbers(1, 10), 0},
      {"floors, 17 integers", kHouseFloors, Numbers(1, 17), 1},
      {"teleporters, 16 integers", kHouseTeleporters, Numbers(1, 16), 0},
      {"a word ends the integers", kHouseFloors, Numbers(1, 10) + " x " + Numbers(1, 8), 0},
      {"an integer beyond 32 bits", kHouseFloors, Numbers(1, 10) + " 4294967296 " + Numbers(1, 8),
       0},
      {"an overlong line keeps its first 255 characters", kHouseFloors, tooLong, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.category, {c.line});
    EXPECT_EQ(Count(c.category), c.kept);
  }
  // The tail of an overlong line is never read as a line of its own.
  Set(kHouseDoors, {std::string(250, ' ') + Numbers(1, 20)});
  // The cut at 255 leaves 250 spaces and "1 2 3", three integers where doors need nine. The 17
  // integers cut off would have made a valid door, so a count of 0 proves they were discarded.
  EXPECT_EQ(Count(kHouseDoors), 0u);
  // Headers only, and an empty file.
  Set(kHouseWalls, {});
  EXPECT_EQ(Count(kHouseWalls), 0u);
  CHouseDesigner::SetCategoryTable(kHouseWalls, {});
  EXPECT_EQ(Count(kHouseWalls), 0u);
}

// Each line is a run of consecutive numbers, so an expected value is simply its column. Walls and
// roof start at 1 and count columns from one; stairs start at 0 and count from zero.
TEST_F(CatalogueTest, FieldOrderAndOptionalFeatures) {
  // walls: group, index, tooltip, 8 pieces, 6 alternates, features.
  Set(kHouseWalls, {Numbers(1, 17)}, "\r\n");
  const auto& wall = *CHouseDesigner::GetCategoryTable(kHouseWalls)->entries[0];
  EXPECT_EQ(wall.group, 1);
  EXPECT_EQ(wall.index, 2);
  EXPECT_EQ(wall.overviewTooltip, 3);
  // Three leading fields put pieces[0] at 4, so pieces[7] is 4 + 7 = 11.
  EXPECT_EQ(wall.pieces[7], 11);
  EXPECT_EQ(wall.alternates[5], 17);
  EXPECT_EQ(wall.features, 0);
  // roof: 18 integers keep pieces 0..14, the last slot and features stay 0.
  Set(kHouseRoof, {Numbers(1, 18)});
  const auto& roof = *CHouseDesigner::GetCategoryTable(kHouseRoof)->entries[0];
  EXPECT_EQ(roof.pieces[14], 18);
  EXPECT_EQ(roof.pieces[15], 0);
  EXPECT_EQ(roof.features, 0);
  // stairs: index, the ninth piece, 8 pieces, 4 multis, features.
  Set(kHouseStairs, {Numbers(0, 15)});
  const auto& stair = *CHouseDesigner::GetCategoryTable(kHouseStairs)->entries[0];
  EXPECT_EQ(stair.pieces[8], 1);
  EXPECT_EQ(stair.pieces[0], 2);
  EXPECT_EQ(stair.multis[0], 10);
  EXPECT_EQ(stair.features, 14);
}

// Writes all 18 integers of a wall line, where piece k is firstPiece + k. The alternates string
// must hold exactly six integers, or features would land in the wrong column.
std::string Wall(int group, int index, int tooltip, int firstPiece, std::string alternates = "0 0 0 0 0 0",
                 int features = 0) {
  return std::to_string(group) + " " + std::to_string(index) + " " + std::to_string(tooltip) +
         " " + Numbers(firstPiece, 8) + " " + alternates + " " + std::to_string(features);
}

TEST_F(CatalogueTest, WallOverviewAndGroups) {
  std::vector<std::string> lines;
  for (int i = 0; i < 17; ++i) lines.push_back(Wall(40 + i, 0, 5000 + i, 100 * (i + 1)));
  lines.push_back(Wall(3, 1, 0, 9000));  // a second page of group 3
  // Index 0 is listed after index 1 on purpose: a page must be found by its index, not by its
  // place in the file.
  lines.push_back(Wall(3, 0, 0, 9100));
  Set(kHouseWalls, lines);
  // The 17 entries with a tooltip need two pages of 16. The two lines of group 3 have tooltip 0
  // and stay off the overview, which is why slot 1 of the second page is empty below.
  EXPECT_EQ(CHouseDesigner::CountWallPages(-1), 2);
  EXPECT_EQ(CHouseDesigner::CountWallPages(3), 2);
  EXPECT_EQ(CHouseDesigner::CountWallPages(99), 0);

  int32_t ids[16], tips[16], features = -1;
  EXPECT_EQ(CHouseDesigner::GetWallPage(-1, 0, false, ids, &features, tips), 16);
  EXPECT_EQ(ids[0], 104);  // the entry's fifth piece
  EXPECT_EQ(tips[15], 5015);
  EXPECT_EQ(CHouseDesigner::GetWallPage(-1, 1, false, ids, &features, tips), 16);
  EXPECT_EQ(ids[0], 1704);  // slot 0 of page 1 is overview entry 16: it opens group 16
  EXPECT_EQ(ids[1], 0);
  // A page out of range shows page 0.
  CHouseDesigner::GetWallPage(-1, 5, false, ids, &features, tips);
  EXPECT_EQ(ids[0], 104);

  EXPECT_EQ(CHouseDesigner::GetWallPage(3, 1, false, ids, &features, nullptr), 8);
  EXPECT_EQ(ids[0], 9000);
  // A missing page: empty slots, features 0.
  features = 7;
  // Unlike the overview, a group does not fall back to page 0 when the page is missing. Features
  // is preset to 7 so that the 0 must have been written by the call.
  CHouseDesigner::GetWallPage(3, 4, false, ids, &features, nullptr);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(features, 0);
}

TEST_F(CatalogueTest, WallAlternates) {
  // The first alternate picks the layout. When it is 0, only slots 1 and 5 change, to alternates 1
  // and 2 (71 and 72). When it is set, alternates 0 to 5 go to slots 0, 1, 4, 5, 2 and 6, while
  // slots 3 and 7 keep their own pieces. With all six at 0 the page is unchanged.
  Set(kHouseWalls, {Wall(0, 0, 1, 10, "0 71 72 73 74 75"), Wall(0, 1, 0, 20, "80 81 82 83 84 85"),
                    Wall(0, 2, 0, 30, "0 0 0 0 0 0")});
  struct Case {
    int page;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {0, {10, 71, 12, 13, 14, 72, 16, 17}},
      {1, {80, 81, 84, 23, 82, 83, 85, 27}},
      {2, {30, 31, 32, 33, 34, 35, 36, 37}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    int32_t ids[16];
    CHouseDesigner::GetWallPage(0, c.page, true, ids, nullptr, nullptr);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 8), c.expected);
    CHouseDesigner::GetWallPage(0, c.page, false, ids, nullptr, nullptr);
    // With alternates off, slot 1 is the entry's second piece: 11, 21 and 31 for pages 0, 1 and 2.
    EXPECT_EQ(ids[1], c.page * 10 + 11);
  }
}

TEST_F(CatalogueTest, StairsAndSimplePages) {
  // index, ninth piece, pieces 0..7, multis 0..3, features.
  Set(kHouseStairs, {"0 900 901 902 903 904 905 906 907 908 50 51 52 53 4",
                     "1 910 911 912 913 914 915 916 917 918 60 61 62 63"});
  int32_t ids[16], features = 0;
  // The third argument chooses what fills the slots: 0 shows the single pieces, with the ninth
  // piece in slot 14 and piece 0 repeated in slot 15, and 1 shows the multis in slots 4 to 7.
  EXPECT_EQ(CHouseDesigner::GetStairPage(0, ids, 0, &features), 16);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 16),
            (std::vector<int32_t>{0, 0, 0, 0, 901, 902, 903, 904, 0, 0, 905, 906, 907, 908, 900,
                                  901}));
  EXPECT_EQ(features, 4);
  CHouseDesigner::GetStairPage(1, ids, 1, &features);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 8), (std::vector<int32_t>{0, 0, 0, 0, 60, 61, 62, 63}));
  // Multis start at slot 4, so slot 5 gives multis[1], which is 51. Slots outside the multi row
  // give 0.
  EXPECT_EQ(CHouseDesigner::GetStairMulti(5, 0), 51);
  EXPECT_EQ(CHouseDesigner::GetStairMulti(12, 0), 0);
  EXPECT_EQ(CHouseDesigner::GetStairMulti(16, 0), 0);
  CHouseDesigner::GetStairPage(0, ids, 2, nullptr);
  EXPECT_EQ(ids[4], 0);
  EXPECT_EQ(CHouseDesigner::CountStairPages(), 2);
  EXPECT_EQ(CHouseDesigner::FindStairPieceRole(900), 0);
  // The ninth piece has role 0, and 913 is pieces[2] of the second entry, giving role 3. 905 is
  // pieces[4], which has no role although it still counts as a stair piece.
  EXPECT_EQ(CHouseDesigner::FindStairPieceRole(913), 3);
  EXPECT_EQ(CHouseDesigner::FindStairPieceRole(905), -1);
  EXPECT_TRUE(CHouseDesigner::IsStairPiece(905));

  Set(kHouseDoors, {"0 " + Numbers(300, 8) + " 2"});
  Set(kHouseTeleporters, {"0 " + Numbers(400, 16)});
  EXPECT_EQ(CHouseDesigner::GetCategoryPage(0, kHouseDoors, ids, &features), 8);
  EXPECT_EQ(ids[7], 307);
  EXPECT_EQ(features, 2);
  // No walls were loaded in this test, so the page still reports its eight slots, all blank.
  EXPECT_EQ(CHouseDesigner::GetCategoryPage(0, kHouseWalls, ids, &features), 8);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(CHouseDesigner::CountCategoryPages(kHouseDoors), 1);
  EXPECT_TRUE(CHouseDesigner::IsFixturePiece(307));
  EXPECT_TRUE(CHouseDesigner::IsFixturePiece(415));
  EXPECT_FALSE(CHouseDesigner::IsFixturePiece(0));
  EXPECT_FALSE(CHouseDesigner::IsFixturePiece(900));
}

TEST_F(CatalogueTest, EyedropperOrder) {
  Set(kHouseWalls, {Wall(7, 2, 0, 500, "0 600 0 0 0 0")});
  // This floor covers 500 to 515, so 500 matches two catalogues and the walls must win, while 515
  // can only be the floor's last piece. Floor lines have no group column, and the location reports
  // group 0.
  Set(kHouseFloors, {"3 " + Numbers(500, 16)});  // 500 is also a floor
  Set(kHouseRoof, {"9 1 0 " + Numbers(700, 16)});
  struct Case {
    int32_t graphic;
    bool found;
    HousePieceLocation where;
  };
  const Case cases[] = {
      {500, true, {kHouseWalls, 7, 2, false}},
      {600, true, {kHouseWalls, 7, 2, true}},
      {515, true, {kHouseFloors, 0, 3, false}},
      {715, true, {kHouseRoof, 9, 1, false}},
      {999, false, {}},
      {0, false, {}},
  };
  // Graphic 0 must not be found even though the wall's unused alternates are stored as 0. For
  // graphics that are not found, the location is not checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphic);
    HousePieceLocation at;
    ASSERT_EQ(CHouseDesigner::FindPieceCategory(c.graphic, &at), c.found);
    if (!c.found) continue;
    EXPECT_EQ(at.category, c.where.category);
    EXPECT_EQ(at.group, c.where.group);
    EXPECT_EQ(at.page, c.where.page);
    EXPECT_EQ(at.alternate, c.where.alternate);
  }
}

TEST_F(CatalogueTest, RoofTooltipsAndMissingTables) {
  int32_t ids[16], tips[16], features = 0;
  // No table: the slot counts of empty pages, no pages.
  EXPECT_EQ(CHouseDesigner::GetRoofPage(0, 0, ids, &features, tips), 16);
  EXPECT_EQ(tips[0], 1070640);  // the roof tooltips follow group and page alone
  EXPECT_EQ(tips[15], 0);
  EXPECT_EQ(CHouseDesigner::CountRoofPages(0), 0);
  EXPECT_EQ(CHouseDesigner::GetMiscPage(0, 0, ids, &features, tips), 8);
  EXPECT_EQ(tips[0], 0);
  CHouseDesigner::GetRoofPage(15, 1, ids, &features, tips);
  EXPECT_EQ(tips[0], 0);
  EXPECT_EQ(tips[1], 1070656);
  EXPECT_EQ(tips[6], 1070683);
  EXPECT_EQ(tips[14], 1070689);
  CHouseDesigner::GetRoofPage(9, 0, ids, &features, tips);
  EXPECT_EQ(tips[7], 1070681);
  EXPECT_EQ(tips[15], 1070673);
  // Misc overview counts pages of group -1 only without a tooltip.
  Set(kHouseMisc, {"-1 0 5 " + Numbers(1, 8), "-1 0 0 " + Numbers(1, 8)});
  EXPECT_EQ(CHouseDesigner::CountMiscPages(-1), 2);
}

TEST_F(CatalogueTest, SampleFilesReadBack) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteHouseDesignFiles(dir.Path()));
  // Binary mode keeps the line endings as written. A file that fails to open reads as empty, which
  // the entry counts below then catch.
  auto read = [&](const char* name) {
    std::ifstream f(dir.File(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  };
  // Categories run from 1 to 7, so element 0 is only padding.
  const size_t expected[8] = {0, 3, 1, 1, 1, 1, 1, 1};
  for (int c = 1; c <= 7; ++c) {
    SCOPED_TRACE(c);
    const auto bytes = read(HouseCategoryFileName(c));
    CHouseDesigner::SetCategoryTable(c, bytes);
    EXPECT_EQ(Count(c), expected[c]);
  }
  EXPECT_EQ(CHouseDesigner::CountWallPages(-1), 1);
  EXPECT_EQ(CHouseDesigner::CountWallPages(0), 2);
  ParseSupportInfo(read("suppinfo.txt"));
  EXPECT_EQ(HouseSupportTable().size(), 24u);
  // The support table is global and the fixture's Reset does not cover it, so this test has to
  // empty it itself.
  HouseSupportTable().clear();
}

}  // namespace
