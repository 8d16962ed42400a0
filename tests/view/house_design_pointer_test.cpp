// The world view drives the house designer's tools: the preview follows the
// pointer (lifted by the player's height above the house), a press places a
// piece and a drag places one on each tile crossed.
#include <gtest/gtest.h>

#include <vector>

#include "core/data_files.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/view/world_input_fixture.h"
#include "tools/house_designer.h"
#include "world/multi.h"
#include "world/multi_preview.h"
#include "world/multicache.h"
#include "world/walk.h"

namespace {

using namespace worldinput;

constexpr uint32_t kHouse = 0x40000700;
constexpr uint16_t kFloor = 1200, kWall = 1300, kBase = 12788;

class HouseDesignPointerTest : public WorldInputTest {
 protected:
  void SetUp() override {
    WorldInputTest::SetUp();
    CHouseDesigner::ResetForTests();
    CMulticache::Clear();
    testdata::StaticTileRecord flat, tall;
    tall.height = 20;
    for (uint16_t g : {kFloor, kBase}) scene->Tiles().SetStatic(g, flat);
    scene->Tiles().SetStatic(kWall, tall);
    scene->CommitTiles();
    // An 8 x 8 foundation, x and y -4..3.
    ASSERT_TRUE(testsupport::WriteMultiFiles(
        dir_.File("multi.idx"), dir_.File("multi.mul"),
        {{{kBase, 0, 0, 0, 1}, {kBase, -4, -4, 0, 1}, {kBase, 3, 3, 0, 1}}}));
    ASSERT_TRUE(MapDataFile(kSlotMultiIdx, dir_.File("multi.idx").c_str()));
    ASSERT_TRUE(MapDataFile(kSlotMulti, dir_.File("multi.mul").c_str()));
    g_MultiPreview = new CMultiPreview();
    // The house stands 17 below the player: the player works on level 1
    // (floor z -10) and the pointer is lifted by 68 pixels.
    house_ = CreateItem(kHouse, kItemGraphic, 0);
    house_->SetMulti({int16_t(kX), int16_t(kY), -17}, 0);
    CHouseDesigner::ReloadCategories(kHouse);
  }
  void TearDown() override {
    CHouseDesigner::ResetForTests();
    delete g_MultiPreview;
    g_MultiPreview = nullptr;
    CMulticache::Clear();
    MapDataFile(kSlotMultiIdx, nullptr);
    MapDataFile(kSlotMulti, nullptr);
    WorldInputTest::TearDown();
  }
  // The screen point whose lifted pointer lands on a tile.
  static void Aim(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    LandPoint(x, y, sx, sy);
    sy -= 68;
  }
  CItem* house_ = nullptr;
  testsupport::TempDir dir_;
};

// Sub-command 6 from the player with the graphic and the offsets.
Bytes PlaceCommand(uint16_t graphic, int32_t dx, int32_t dy) {
  Bytes b{0xD7, 0, 25};
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(kPlayer >> s));
  b.insert(b.end(), {0, 6});
  for (int32_t a : {int32_t(graphic), dx, dy}) {
    const uint32_t v = static_cast<uint32_t>(a);
    b.insert(b.end(), {0, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  }
  b.push_back(0x0A);
  return b;
}

TEST_F(HouseDesignPointerTest, PressAndDragPlaceOnEachTile) {
  ASSERT_TRUE(CHouseDesigner::IsActiveForPlayer());
  EXPECT_EQ(CHouseDesigner::GetViewLift(), 68);
  CHouseDesigner::SetMode(0);
  CHouseDesigner::SetSelection(kFloor);
  CHouseDesigner::BeginPlacementTarget();
  EXPECT_TRUE(CHouseDesigner::PlacesOnPress());
  ASSERT_NE(g_MultiPreview->List(), nullptr);
  ASSERT_EQ(g_MultiPreview->List()->components.size(), 1u);
  EXPECT_EQ(g_MultiPreview->List()->components[0].graphic, kFloor);

  // Over a tile outside the house the preview turns 38; inside it is 0.
  int32_t sx = 0, sy = 0;
  Aim(kX + 5, kY, sx, sy);
  Move(sx, sy);
  EXPECT_EQ(g_MultiPreview->List()->components[0].hue, 38);
  Aim(kX - 2, kY + 1, sx, sy);
  Move(sx, sy);
  EXPECT_EQ(g_MultiPreview->List()->components[0].hue, 0);
  EXPECT_TRUE(SentPackets(0xD7).empty());
  // The preview part stands on the floor of level 1, not on the land.
  g_MultiPreview->PlaceParts(kX - 2, kY + 1);
  ASSERT_EQ(PreviewParts().size(), 1u);
  EXPECT_EQ(PreviewParts()[0]->z, -10);
  EXPECT_EQ(PreviewParts()[0]->tag, 0);
  g_MultiPreview->ClearParts();

  // The press places; the drag places on the two tiles crossed; the
  // release finds the piece already there.
  OnLeftButtonDown(sx, sy);
  for (int32_t x : {kX - 1, kX}) {
    Aim(x, kY + 1, sx, sy);
    Move(sx, sy);
  }
  OnLeftButtonUp(sx, sy);
  const std::vector<Bytes> sent = SentPackets(0xD7);
  EXPECT_EQ(sent, (std::vector<Bytes>{PlaceCommand(kFloor, -2, 1), PlaceCommand(kFloor, -1, 1),
                                      PlaceCommand(kFloor, 0, 1)}));
  for (int16_t dx : {-2, -1, 0}) {
    SCOPED_TRACE(dx);
    EXPECT_NE(house_->multiComponents->Find(dx, 1, 7, kFloor), nullptr);
  }
  EXPECT_EQ(CHouseDesigner::GetTool(), 0);  // still armed for the next click
}

TEST_F(HouseDesignPointerTest, TallPieceMarksTheComponentUnderThePointer) {
  CHouseDesigner::AddComponent(kHouse, {kWall, 0, 1, 1, 7});
  CStaticObject* wall = house_->multiComponents->Find(1, 1, 7, kWall)->object;
  CHouseDesigner::SetMode(2);
  CHouseDesigner::SetSelection(kWall + 1);
  scene->Tiles().SetStatic(kWall + 1, [] {
    testdata::StaticTileRecord r;
    r.height = 20;
    return r;
  }());
  scene->CommitTiles();
  CHouseDesigner::BeginPlacementTarget();
  int32_t sx = 0, sy = 0;
  Aim(kX + 1, kY + 1, sx, sy);
  Move(sx, sy);
  EXPECT_EQ(CHouseDesigner::GetMarkerHue(wall), 52);
  // Leaving the tile drops the marker.
  Aim(kX - 1, kY - 1, sx, sy);
  Move(sx, sy);
  EXPECT_NE(CHouseDesigner::GetMarkerHue(wall), 52);
  // Escape's cancel drops the preview too.
  CHouseDesigner::CancelTarget();
  EXPECT_EQ(g_MultiPreview->List(), nullptr);
  EXPECT_FALSE(CHouseDesigner::PlacesOnPress());
}

// A placeholder of the house's level 2 at z 1, one above the player's land.
// Steps inside the design keep their height: the server lifts the player to
// z 1 (a rejection carrying the position), and the next step shows what the
// player's new floor reaches.
TEST_F(HouseDesignPointerTest, AStepUpShowsThePlaceholdersItReaches) {
  CHouseDesigner::ResetForTests();
  house_->SetMulti({int16_t(kX), int16_t(kY), -26}, 0);
  CHouseDesigner::ReloadCategories(kHouse);
  auto placeholderAt = [](int32_t x, int32_t y) {
    for (CWorldObject* o : worldtest::CellList(x, y))
      if (!o->IsLand() && o->z == 1 && static_cast<CStaticObject*>(o)->graphic == 1174) return true;
    return false;
  };
  ASSERT_TRUE(CHouseDesigner::IsActiveForPlayer());
  EXPECT_FALSE(placeholderAt(kX + 1, kY));  // above the player: hidden
  ResetWalkQueue(0, kX, kY, 1);
  ASSERT_EQ(player->z, 1);
  // East: a turn first, then the step.
  for (int step = 0; step < 2 && player->x == kX; ++step) {
    RequestMove(3, 0, 1);
    ASSERT_EQ(WalkQueueCount(), 1);
    HandleWalkAck(WalkQueueAt(0).sequence);
    for (int i = 0; i < 100 && WalkQueueCount() > 0; ++i) UpdatePlayerWalk();
  }
  ASSERT_EQ(player->x, kX + 1);
  ASSERT_EQ(player->z, 1);
  EXPECT_TRUE(placeholderAt(kX + 1, kY));
  EXPECT_TRUE(placeholderAt(kX - 1, kY - 1));
}

}  // namespace
