// The design grid's support passes, legality and the commit check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shown_messages.h"
#include "tests/support/tiledata_writer.h"
#include "tools/house_designer.h"
#include "tools/house_grid.h"
#include "world/world_objects.h"

namespace {

constexpr int32_t kFloor = 1200;   // flat
constexpr int32_t kWall = 1300;    // tall, carries the floor above
constexpr int32_t kPost = 1301;    // tall, connector A on every side
constexpr int32_t kEdge = 1302;    // tall, rests on every neighbour
constexpr int32_t kLoose = 1303;   // tall, not supportable
constexpr int32_t kRoof = 1400;    // roof piece
constexpr int32_t kStep = 1500;    // tall surface

std::vector<uint8_t> SupportFile(const std::vector<std::string>& lines) {
  std::string text = "name id flags\r\n-- -- --\r\n";
  for (const auto& l : lines) text += l + "\r\n";
  return {text.begin(), text.end()};
}

std::vector<uint8_t> StandardSupport() {
  //                  1 2 | 3 4 5 6 7 8 9 10 | 11 12 13 14
  return SupportFile({"wall 1300 0 1 0 0 0 0 0 0 0 0 1 0 0 0",
                      "post 1301 0 1 1 0 1 0 1 0 1 0 0 0 0 0",
                      "edge 1302 0 1 0 0 0 0 0 0 0 0 0 1 1 1",
                      "loose 1303 0 0 0 0 0 0 0 0 0 0 0 0 0 0"});
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testdata::TileDataWriter tiles;
    testdata::StaticTileRecord flat, tall, roof, step;
    tall.height = 20;
    roof.height = 3;
    roof.flags = 0x10000000u;
    step.height = 5;
    step.flags = 0x200u;
    tiles.SetStatic(kFloor, flat);
    for (int32_t g : {kWall, kPost, kEdge, kLoose}) tiles.SetStatic(g, tall);
    tiles.SetStatic(kRoof, roof);
    tiles.SetStatic(kStep, step);
    ParseTileData(tiles.Bytes());
  }
  void TearDown() override {
    FreeTileData();
    HouseSupportTable().clear();
  }
  // A house at (1000, 1000, 0) whose box starts 5 west and north of it.
  static CHouseDesignGrid Make(int32_t floors = 3) {
    CHouseDesignGrid g(1000, 1000, 0, 995, 1004, 995, 1004, floors);
    const auto support = StandardSupport();
    ParseSupportInfo(support);
    return g;
  }
  // Cell coordinates and a level's floor z.
  static void Put(CHouseDesignGrid& g, int32_t cx, int32_t cy, int32_t f, int32_t tile) {
    g.AddTile(cx - 5, cy - 5, 7 + 20 * f, tile);
  }
};

TEST_F(GridTest, LocateCellAndValidity) {
  CHouseDesignGrid g = Make();
  int32_t cx = 0, cy = 0, f = 0;
  struct Case {
    int32_t z;
    bool roof, low, in;
    int32_t f;
  };
  const Case cases[] = {{6, false, false, false, 0}, {7, false, false, true, 0},
                        {26, false, false, true, 0}, {27, false, false, true, 1},
                        {67, false, false, true, 3}, {4, true, false, true, 0},
                        {24, true, false, true, 1},  {1, false, true, true, 0},
                        {21, false, true, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    ASSERT_EQ(g.LocateCell(0, 0, c.z, &cx, &cy, &f, true, c.roof, c.low), c.in);
    if (c.in) {
      EXPECT_EQ(f, c.f);
    }
  }
  EXPECT_TRUE(g.LocateCell(995, 995, 7, &cx, &cy, &f, false, false, false));
  EXPECT_EQ(cx, 0);
  EXPECT_FALSE(g.LocateCell(995 + 32, 995, 7, &cx, &cy, &f, false, false, false));
  EXPECT_TRUE(g.IsValid());
  EXPECT_FALSE(CHouseDesignGrid(0, 0, 0, 0, 32, 0, 3, 3).IsValid());  // 33 wide
  EXPECT_FALSE(CHouseDesignGrid(0, 0, 0, 0, 3, 0, 3, 5).IsValid());
}

TEST_F(GridTest, FloorsAndSpans) {
  struct Case {
    const char* name;
    int32_t gap;           // unsupported floor tiles between two supported ones
    bool middleLegal;
  };
  const Case cases[] = {{"gap of 17", 17, true}, {"gap of 18", 18, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHouseDesignGrid g = Make();
    // Walls on floor 0 carry two floor cells of floor 1; each carried cell
    // supports its neighbour, so the gap lies between a = 3 and b - 1.
    const int32_t a = 2, b = a + c.gap + 3;
    Put(g, a, 5, 0, kWall);
    Put(g, b, 5, 0, kWall);
    for (int32_t x = a; x <= b; ++x) Put(g, x, 5, 1, kFloor);
    g.RebuildAll();
    EXPECT_EQ(g.Cell(a, 5, 0).objectLegal, 1);
    EXPECT_EQ(g.Cell(a + 1, 5, 1).floorLegal, 1);
    EXPECT_EQ(g.Cell((a + b) / 2, 5, 1).floorLegal, c.middleLegal ? 1 : 0);
    EXPECT_GT(g.spanScans, 0);
  }
  // Floor 0: legal away from row and column 0, never at cx 0 or cy 0.
  CHouseDesignGrid g = Make();
  Put(g, 0, 4, 0, kFloor);
  Put(g, 4, 0, 0, kFloor);
  Put(g, 4, 4, 0, kFloor);
  g.RebuildAll();
  EXPECT_EQ(g.Cell(0, 4, 0).floorLegal, 0);
  EXPECT_EQ(g.Cell(4, 0, 0).floorLegal, 0);
  EXPECT_EQ(g.Cell(4, 4, 0).floorLegal, 1);
  // A tall surface marks the cell above; a floor there is illegal.
  Put(g, 6, 6, 0, kStep);
  Put(g, 6, 6, 1, kFloor);
  g.RebuildAll();
  EXPECT_EQ(g.Cell(6, 6, 0).stair, 1);
  EXPECT_EQ(g.Cell(6, 6, 1).aboveTallSurface, 1);
  EXPECT_EQ(g.Cell(6, 6, 1).floorLegal, 0);
}

TEST_F(GridTest, RoofsObjectsAndAttachment) {
  CHouseDesignGrid g = Make();
  // A roof carried from below supports its diagonal neighbour; a lone one is illegal.
  Put(g, 5, 5, 0, kWall);
  g.AddTile(0, 0, 27, kRoof);  // cell (5, 5), floor 1
  g.AddTile(1, 1, 27, kRoof);
  g.AddTile(15, 15, 27, kRoof);  // cell (20, 20)
  // Floor 1 objects: a post on a carried floor, a post attached to it, a
  // third attached only to the second, and an unsupportable piece.
  Put(g, 10, 10, 0, kWall);
  Put(g, 10, 10, 1, kFloor);
  Put(g, 10, 10, 1, kPost);
  Put(g, 11, 10, 1, kPost);
  Put(g, 12, 10, 1, kPost);
  Put(g, 10, 12, 0, kLoose);
  // Edge pieces: column 0 needs resting east, (0, 0) also diagonally.
  Put(g, 0, 3, 0, kEdge);
  Put(g, 0, 0, 0, kEdge);
  Put(g, 0, 4, 0, kPost);
  g.RebuildAll();
  EXPECT_EQ(g.Cell(5, 5, 1).roofLegal, 1);
  EXPECT_EQ(g.Cell(6, 6, 1).roofLegal, 1);
  EXPECT_EQ(g.Cell(20, 20, 1).roofLegal, 0);
  EXPECT_EQ(g.Cell(10, 10, 1).objectLegal, 1);
  EXPECT_EQ(g.Cell(11, 10, 1).objectLegal, 2);
  EXPECT_EQ(g.Cell(12, 10, 1).objectLegal, 0);
  EXPECT_EQ(g.Cell(10, 12, 0).objectLegal, 0);
  EXPECT_EQ(g.Cell(0, 3, 0).objectLegal, 1);
  EXPECT_EQ(g.Cell(0, 0, 0).objectLegal, 1);
  EXPECT_EQ(g.Cell(0, 4, 0).objectLegal, 0);
  // The hue-43 question by absolute position.
  EXPECT_FALSE(g.IsPieceLegal(kPost, 1007, 1005, 27));
  EXPECT_TRUE(g.IsPieceLegal(kPost, 1006, 1005, 27));
  EXPECT_TRUE(g.IsPieceLegal(kFloor, 1006, 1005, 27));  // not the cell's tile
  EXPECT_TRUE(g.IsPieceLegal(kPost, 2000, 2000, 27));   // outside the grid
}

TEST_F(GridTest, SupportFileRules) {
  // The first line of an id wins; short lines and blank lines are dropped;
  // a name of any length is only a word.
  const auto bytes = SupportFile({"a 7 0 1 0 0 0 0 0 0 0 0 0 0 0 0",
                                  "b 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                                  "c 8 0 1 0 0 0 0 0 0 0 0 0 0 0",
                                  "",
                                  std::string(200, 'n') + " 9 0 1 0 0 0 0 0 0 0 0 0 0 0 1",
                                  std::string(400, 'n') + " 10 0 1 0 0 0 0 0 0 0 0 0 0 0 1"});
  ParseSupportInfo(bytes);
  ASSERT_NE(FindSupportInfo(7), nullptr);
  EXPECT_EQ(FindSupportInfo(7)->supportable, 1);
  EXPECT_EQ(FindSupportInfo(8), nullptr);
  ASSERT_NE(FindSupportInfo(9), nullptr);
  EXPECT_EQ(FindSupportInfo(9)->restsDiagonal, 1);
  EXPECT_EQ(FindSupportInfo(10), nullptr);
  EXPECT_EQ(HouseSupportTable().size(), 2u);
  EXPECT_FALSE(ObjectsConnect(kPost, kPost, kSideWest));  // no longer in the table
}

TEST_F(GridTest, MissingSupportAndCommitMessages) {
  testsupport::PrepareShownMessages();
  CHouseDesignGrid g = Make();
  Put(g, 4, 4, 0, kPost);
  HouseSupportTable().clear();  // as with no support file
  g.RebuildAll();
  EXPECT_EQ(g.Cell(4, 4, 0).objectLegal, 0);
  EXPECT_FALSE(g.CheckAll());
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:946:1:Illegal Object!"));

  struct Case {
    const char* name;
    int32_t cx, cy, tile;
    const char* message;
  };
  const Case cases[] = {{"floor at cx 0", 0, 4, kFloor, "Illegal Floor!"},
                        {"lone roof on floor 1", 8, 8, kRoof, "Illegal Roof!"},
                        {"legal floor", 4, 4, kFloor, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHouseDesignGrid h = Make();
    Put(h, c.cx, c.cy, c.tile == kRoof ? 1 : 0, c.tile);
    h.RebuildAll();
    testsupport::ClearShownMessages();
    EXPECT_EQ(h.CheckAll(), c.message == nullptr);
    if (c.message) {
      EXPECT_EQ(testsupport::ShownMessages(), std::vector<std::string>{std::string("ShowSystemMessage:946:1:") +
                                                         c.message});
    } else {
      EXPECT_TRUE(testsupport::ShownMessages().empty());
    }
  }
  // An invalid grid never passes, and marks nothing.
  CHouseDesignGrid bad(0, 0, 0, 0, 40, 0, 3, 3);
  EXPECT_FALSE(bad.CheckAll());
  EXPECT_TRUE(bad.IsPieceLegal(kFloor, 1, 1, 7));
}

}  // namespace
