// The designer model and its tools against a small house: levels, budget,
// floor views, beginning and ending designing, placing and erasing pieces
// with the 0xD7 bytes they send, placeholders and markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_files.h"
#include "net/connection.h"
#include "tests/support/shown_messages.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/tiledata_writer.h"
#include "tests/tools/designer_fixture.h"
#include "tests/world/world_fixture.h"
#include "tools/house_design_gump.h"
#include "tools/house_designer.h"
#include "tools/house_grid.h"
#include "tools/house_preview.h"
#include "core/remap.h"
#include "world/multi.h"
#include "world/multicache.h"

namespace {


TEST(HouseDesignerRules, LevelsBandsBudget) {
  struct LevelCase {
    int32_t d, level;
  };
  for (const LevelCase c : {LevelCase{6, 0}, {7, 1}, {26, 1}, {27, 2}, {66, 3}, {67, 4}}) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(CHouseDesigner::LevelForHeight(c.d), c.level);
  }
  struct BandCase {
    int32_t level, low, high;
  };
  for (const BandCase c : {BandCase{0, 10, 16}, {1, 17, 36}, {2, 37, 56}, {4, 77, 96}}) {
    SCOPED_TRACE(c.level);
    int32_t low = 0, high = 0;
    CHouseDesigner::LevelZBand(10, c.level, &low, &high);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
  int32_t low = 1, high = 1;
  CHouseDesigner::LevelZBand(-999, 2, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(CHouseDesigner::FloorCountFor(13, 13), 3);
  EXPECT_EQ(CHouseDesigner::FloorCountFor(14, 13), 4);
  EXPECT_EQ(CHouseDesigner::MaxComponentsFor(8, 8), 302);
  EXPECT_TRUE(CHouseDesigner::IsLowRoofPiece(10447));
  EXPECT_FALSE(CHouseDesigner::IsLowRoofPiece(10448));
}

using namespace designertest;

TEST_F(DesignerTest, BeginTwiceKeepsDesigning) {
  Begin();
  EXPECT_TRUE(CHouseDesigner::IsActiveForPlayer());
  EXPECT_EQ(CHouseDesigner::GetCurrentLevel(), 1);
  EXPECT_EQ(CHouseDesigner::GetFloorCount(), 3);
  EXPECT_EQ(CHouseDesigner::GetMaxComponents(), 302);
  EXPECT_EQ(CHouseDesigner::GetMaxFixtures(), 15);
  EXPECT_EQ(CHouseDesigner::GetTotalComponents(), 2);  // record 0 is the house item itself
  EXPECT_EQ(CHouseDesigner::GetCost(), 1000);
  EXPECT_EQ(CHouseDesigner::GetViewLift(), 28);
  CHouseDesigner::ReloadCategories(kHouse);
  EXPECT_EQ(CHouseDesigner::GetTool(), 6);
  ASSERT_NE(CHouseDesigner::GetGrid(), nullptr);
  EXPECT_TRUE(CHouseDesigner::GetGrid()->IsValid());
  EXPECT_TRUE(Sent().empty());
  // Placeholders on levels 2 and 3 only: 7 x 7 tiles each.
  EXPECT_EQ(CHouseDesigner::PreviewComponentCount(), 98u);
  // Closing the window sends 12 once; the server's end sends nothing more.
  ASSERT_NE(CHouseDesignGump::Open(), nullptr);
  CHouseDesignGump::Open()->HandleRightButtonUp(5, 5);
  EXPECT_EQ(CHouseDesignGump::Open(), nullptr);
  EXPECT_EQ(CHouseDesigner::GetTool(), -1);
  EXPECT_EQ(Sent(), D7(12, {}));
  CHouseDesigner::AbortDesign();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(CHouseDesigner::PreviewComponentCount(), 0u);
  EXPECT_FALSE(CHouseDesigner::IsActiveForPlayer());
}

TEST_F(DesignerTest, OversizedMultiBoxBuildsNoPlaceholders) {
  MakePlayer(kPlayer);
  MakeHouse(1);
  CHouseDesigner::ReloadCategories(kHouse);
  EXPECT_EQ(CHouseDesigner::PreviewComponentCount(), 0u);
  ASSERT_NE(CHouseDesigner::GetGrid(), nullptr);
  EXPECT_FALSE(CHouseDesigner::GetGrid()->IsValid());
}

TEST_F(DesignerTest, PlacingPiecesSendsEachTileOnce) {
  CItem* house = Begin();
  // The same piece on the same tile twice: one sub-command 6.
  Aim(0, kFloor, kCentreX - 2, kCentreY + 1);
  HouseDesignTargetCallback(nullptr);
  HouseDesignTargetCallback(nullptr);
  EXPECT_EQ(Sent(), D7(6, {kFloor, -2, 1}));
  EXPECT_NE(house->multiComponents->Find(-2, 1, 7, kFloor), nullptr);
  EXPECT_EQ(CHouseDesigner::GetTotalComponents(), 3);
  // A press dragged across three tiles.
  Bytes expected;
  for (int dx = 0; dx < 3; ++dx) {
    CHouseDesigner::PreviewPlacementAt(kCentreX + dx, kCentreY - 1, false);
    HouseDesignTargetCallback(nullptr);
    const Bytes one = D7(6, {kFloor, dx, -1});
    expected.insert(expected.end(), one.begin(), one.end());
  }
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(Count(house, kFloor), 4);
  // Outside the house nothing is sent.
  CHouseDesigner::PreviewPlacementAt(kCentreX + 30, kCentreY, false);
  HouseDesignTargetCallback(nullptr);
  EXPECT_TRUE(Sent().empty());
  // Roof mode at height 12 with a low roof piece: 9 in sub-command 19.
  CHouseDesigner::SetRoofMode(true);
  for (int i = 0; i < 6; ++i) CHouseDesigner::AdjustRoofHeight(3);
  EXPECT_EQ(CHouseDesigner::GetRoofHeight(), 12);
  EXPECT_EQ(CHouseDesigner::GetRoofLevel(), 6);
  Aim(0, kLowRoof, kCentreX + 1, kCentreY + 1);
  HouseDesignTargetCallback(nullptr);
  EXPECT_EQ(Sent(), D7(19, {kLowRoof, 1, 1, 9}));
  EXPECT_NE(house->multiComponents->Find(1, 1, 7 + 9, kLowRoof), nullptr);
  CHouseDesigner::AdjustRoofHeight(-30);
  EXPECT_EQ(CHouseDesigner::GetRoofLevel(), 1);
}

TEST_F(DesignerTest, ErasingAndMarkers) {
  CItem* house = Begin();
  Aim(0, kFloor, kCentreX + 1, kCentreY);
  HouseDesignTargetCallback(nullptr);
  Aim(2, kWall, kCentreX + 2, kCentreY);
  HouseDesignTargetCallback(nullptr);
  Sent();
  CStaticObject* floor = house->multiComponents->Find(1, 0, 7, kFloor)->object;
  CStaticObject* wall = house->multiComponents->Find(2, 0, 7, kWall)->object;
  // A tall piece aimed at a tile holding a tall component marks it 52.
  Aim(2, kDoor, kCentreX + 2, kCentreY);
  ASSERT_EQ(CHouseDesigner::Markers().size(), 1u);
  EXPECT_EQ(CHouseDesigner::GetMarkerHue(wall), 52);
  // The erase preview marks the picked component 38.
  CHouseDesigner::SetMode(1);
  CHouseDesigner::PreviewEraseAt(floor, false);
  EXPECT_EQ(CHouseDesigner::GetMarkerHue(floor), 38);
  EXPECT_EQ(CHouseDesigner::GetMarkerHue(wall), 43);  // no support file: an illegal piece
  // Erasing a floor on level 1 puts the base tile in its place.
  HouseDesignTargetCallback(floor);
  EXPECT_EQ(Sent(), D7(5, {kFloor, 1, 0, 7}));
  EXPECT_EQ(house->multiComponents->Find(1, 0, 7, kFloor), nullptr);
  MultiComponentNode* base = house->multiComponents->Find(1, 0, 7, kBase);
  ASSERT_NE(base, nullptr);
  // Erasing the base tile does nothing.
  HouseDesignTargetCallback(base->object);
  EXPECT_TRUE(Sent().empty());
  EXPECT_NE(house->multiComponents->Find(1, 0, 7, kBase), nullptr);
}

TEST_F(DesignerTest, CommitAndGoneHouse) {
  CItem* house = Begin();
  Aim(0, kFloor, kCentreX + 1, kCentreY + 1);
  HouseDesignTargetCallback(nullptr);
  Sent();
  testsupport::PrepareShownMessages();
  CHouseDesigner::Commit();
  EXPECT_EQ(Sent(), D7(4, {}));
  // The server adds a floor at cx 0.
  CHouseDesigner::AddComponent(kHouse, {kFloor, 0, -4, 1, 7});
  CHouseDesigner::Commit();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Messages(), (std::vector<std::string>{"ShowSystemMessage:946:1:Illegal Floor!",
                                                  "ShowSystemMessage:946:1:House not legal, not committing!"}));
  // The house goes: the callback stops without using it.
  house->Release();
  Aim(0, kFloor, kCentreX + 2, kCentreY + 1);
  HouseDesignTargetCallback(nullptr);
  EXPECT_EQ(CHouseDesigner::DesignedHouseSerial(), 0u);
  EXPECT_TRUE(Sent().empty());
  // Commit without a grid fails as an illegal design does.
  CHouseDesigner::ResetForTests();
  testsupport::PrepareShownMessages();
  CHouseDesigner::Commit();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"ShowSystemMessage:946:1:House not legal, not committing!"});
}

TEST_F(DesignerTest, FloorViewsAndBudgetLimits) {
  CItem* house = Begin();
  Aim(2, kWall, kCentreX + 2, kCentreY);
  HouseDesignTargetCallback(nullptr);
  CStaticObject* wall = house->multiComponents->Find(2, 0, 7, kWall)->object;
  CStaticObject* baseTile = house->multiComponents->Find(-4, -4, 0, kBase)->object;
  struct Case {
    int32_t state;
    uint32_t flat, tall;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 8}, {2, 0, 4}, {3, 8, 0},
                        {4, 4, 0}, {5, 8, 8}, {6, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(CHouseDesigner::GetFloorViewState(1), c.state);
    EXPECT_EQ(wall->drawModeBits, c.tall);
    CHouseDesigner::CycleFloorView(1);
  }
  EXPECT_EQ(CHouseDesigner::GetFloorViewState(1), 0);
  EXPECT_EQ(wall->drawModeBits, 0u);
  EXPECT_EQ(baseTile->drawModeBits, 0u);  // level 0 is not touched
  for (int i = 0; i < 3; ++i) CHouseDesigner::CycleFloorView(0 + 1);
  CHouseDesigner::RequestFloor(2);
  EXPECT_EQ(Sent().size() > 0, true);
  EXPECT_EQ(CHouseDesigner::GetFloorViewState(1), 0);

  // At the budget limit tool 2 refuses a new wall, tool 0 still takes a door.
  CHouseDesigner::RecountComponents();
  const int32_t room = CHouseDesigner::GetMaxComponents() - CHouseDesigner::GetTotalComponents();
  for (int32_t i = 0; i < room; ++i)
    CHouseDesigner::AddComponent(kHouse, {kFloor, 0, int16_t(i % 7 - 3), int16_t(-3),
                                          int16_t(27 + i)});
  CHouseDesigner::SetMode(2);
  CHouseDesigner::SetSelection(kWall);
  EXPECT_FALSE(CHouseDesigner::CanPlaceAt(kCentreX + 1, kCentreY + 1));
  CHouseDesigner::SetMode(0);
  CHouseDesigner::SetSelection(kDoor);
  EXPECT_TRUE(CHouseDesigner::CanPlaceAt(kCentreX + 1, kCentreY + 1));
  CHouseDesigner::SetMode(4);
  EXPECT_FALSE(CHouseDesigner::CanPlaceAt(kCentreX + 1, kCentreY + 4));
  CHouseDesigner::RemoveComponent(kHouse, {kFloor, 0, -3, -3, 27});
  EXPECT_TRUE(CHouseDesigner::CanPlaceAt(kCentreX + 1, kCentreY + 4));
  EXPECT_FALSE(CHouseDesigner::CanPlaceAt(kCentreX - 4, kCentreY + 4));  // the first column
}

TEST_F(DesignerTest, ErasingAStepTakesItsRunOfFour) {
  CItem* house = Begin();
  // Stairs: the block piece 1500, the steps 1501..1504 of the four runs.
  CHouseDesigner::SetCategoryTable(
      kHouseStairs, Catalogue({"0 1500 1501 1502 1503 1504 1505 1506 1507 1508 50 51 52 53 0"}));
  testdata::TileDataWriter tiles;
  testdata::StaticTileRecord flat, tall, step;
  tall.height = 20;
  step.height = 5;
  for (uint16_t g : {kFloor, kBase}) tiles.SetStatic(g, flat);
  for (uint16_t g : {kWall, kDoor}) tiles.SetStatic(g, tall);
  for (uint16_t g = 1500; g <= 1504; ++g) tiles.SetStatic(g, step);
  ParseTileData(tiles.Bytes());
  // A run toward -y: step i at dy 2 - i, five higher each; a wall just past
  // the run's end stays.
  for (int16_t i = 0; i < 4; ++i)
    CHouseDesigner::AddComponent(kHouse, {1501, 0, 0, int16_t(2 - i), int16_t(7 + 5 * i)});
  CHouseDesigner::AddComponent(kHouse, {kWall, 0, 0, -2, 7});
  // Two steps of a run toward +x on the front row (dy 4).
  CHouseDesigner::AddComponent(kHouse, {1502, 0, -2, 4, 7});
  CHouseDesigner::AddComponent(kHouse, {1502, 0, -1, 4, 12});
  Sent();
  CHouseDesigner::SetMode(1);
  // Erasing the third step takes the whole run; level 1 gets base tiles.
  HouseDesignTargetCallback(house->multiComponents->Find(0, 0, 17, 1501)->object);
  EXPECT_EQ(Sent(), D7(5, {1501, 0, 0, 17}));
  EXPECT_EQ(Count(house, 1501), 0);
  for (int16_t dy = -1; dy <= 2; ++dy) {
    SCOPED_TRACE(dy);
    EXPECT_NE(house->multiComponents->Find(0, dy, 7, kBase), nullptr);
  }
  EXPECT_NE(house->multiComponents->Find(0, -2, 7, kWall), nullptr);
  // A step on the front row of level 1 goes alone.
  HouseDesignTargetCallback(house->multiComponents->Find(-2, 4, 7, 1502)->object);
  EXPECT_EQ(Sent(), D7(5, {1502, -2, 4, 7}));
  EXPECT_EQ(house->multiComponents->Find(-2, 4, 7, 1502), nullptr);
  EXPECT_NE(house->multiComponents->Find(-1, 4, 12, 1502), nullptr);
}

TEST_F(DesignerTest, PlaceholdersUseTheArtRemap) {
  EXPECT_EQ(CHousePreviewComponent::Art(), 1174);
  CDefRemapTable table;
  table.AddEntry(DefRemapEntry{1174, {0x4000 | 1180}, 0});
  CDefRemapTable* saved = g_ArtDefRemap;
  g_ArtDefRemap = &table;
  // The substitute is kept to 14 bits.
  EXPECT_EQ(CHousePreviewComponent::Art(), 1180);
  {
    CHousePreviewComponent placeholder(int16_t(kCentreX), int16_t(kCentreY), 27, 81);
    EXPECT_EQ(placeholder.graphic, 1180);
    EXPECT_EQ(placeholder.displayGraphic, 1180);
  }
  g_ArtDefRemap = saved;
}

TEST_F(DesignerTest, HiddenAbovePlayerSparesTheHouseAndMarkersFollowEdits) {
  CItem* house = Begin();  // the player at z 7
  CHouseDesigner::AddComponent(kHouse, {kWall, 0, 1, 1, 27});
  CStaticObject* upper = house->multiComponents->Find(1, 1, 27, kWall)->object;
  CItem* high = CreateItem(ItemSerial(5), kWall, 0);
  high->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 13});
  CItem* low = CreateItem(ItemSerial(6), kWall, 0);
  low->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 12});
  EXPECT_FALSE(CHouseDesigner::IsHiddenAbovePlayer(upper));
  EXPECT_TRUE(CHouseDesigner::IsHiddenAbovePlayer(high));
  EXPECT_FALSE(CHouseDesigner::IsHiddenAbovePlayer(low));
  // Three walls marked on one tile; dropping one keeps the others' hues.
  for (int16_t z : {7, 12, 17}) CHouseDesigner::AddComponent(kHouse, {kWall, 0, 2, 2, z});
  Aim(2, kDoor, kCentreX + 2, kCentreY + 2);
  ASSERT_EQ(CHouseDesigner::Markers().size(), 3u);
  CHouseDesigner::RemoveComponent(kHouse, {kWall, 0, 2, 2, 7});
  Aim(2, kDoor, kCentreX + 2, kCentreY + 2);
  ASSERT_EQ(CHouseDesigner::Markers().size(), 2u);
  for (int16_t z : {12, 17})
    EXPECT_EQ(CHouseDesigner::GetMarkerHue(house->multiComponents->Find(2, 2, z, kWall)->object), 52);
  Aim(2, kDoor, kCentreX - 2, kCentreY - 2);
  EXPECT_TRUE(CHouseDesigner::Markers().empty());
  high->Release();
  low->Release();
}

}  // namespace
