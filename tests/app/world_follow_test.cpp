// The world view follows the player, end to end: a scripted shard places the
// player on a mapped facet of grass with the login confirmation, the frames
// of the headless main window show the land around the player in the middle
// of the game area, and a confirmed step moves the picture by one tile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/data_files.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "tests/app/headless_session.h"
#include "tests/support/art_writer.h"
#include "tests/support/direct_shard.h"
#include "tests/support/map_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/tiledata_writer.h"
#include "ui/screen.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/roof.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/walk.h"
#include "world/world_draw.h"

namespace {

using worldtest::Body;
using headless::Wire;

constexpr uint32_t kPlayer = 0x00000D01;
constexpr int32_t kX = 33, kY = 33;
constexpr uint16_t kGrass = 3, kMarker = 6;
constexpr uint16_t kGrassColour = 0x03E0, kMarkerColour = 0x7C00;

uint16_t Presented(int32_t x, int32_t y) {
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  if (x < 0 || y < 0 || x >= d->LastFrameWidth() || y >= d->LastFrameHeight()) return 0;
  return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)] & 0x7FFF;
}

// The pixels of the game area of the last frame that show `colour`, and
// their bounding box.
struct ColourBox {
  int64_t count = 0;
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
ColourBox FindColour(uint16_t colour) {
  ColourBox b;
  for (int32_t y = 0; y < GetScreenHeight(); ++y)
    for (int32_t x = 0; x < GetScreenWidth(); ++x) {
      if (Presented(x, y) != colour) continue;
      ++b.count;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

class WorldFollow : public headless::SessionTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSession());
    testdata::TileDataWriter tiles;
    tiles.SetLand(kGrass, {0, 0, "grass"});
    tiles.SetLand(kMarker, {0, 0, "marker"});
    ParseTileData(tiles.Bytes());
    testdata::RegisterSolidLandArt(kGrass, kGrassColour);
    testdata::RegisterSolidLandArt(kMarker, kMarkerColour);
    // Facet 0: grass over the first blocks, one marker tile east of the
    // player's tile.
    testsupport::MapWriter map(GetFacetHeight(0) / 8);
    map.Fill(0, 0, 95, 95, kGrass, 0);
    map.Set(kX + 1, kY, kMarker, 0);
    const std::string m = dir_.File("map0.mul"), i = dir_.File("staidx0.mul"),
                      d = dir_.File("statics0.mul");
    ASSERT_TRUE(map.Write(m));
    ASSERT_TRUE(testsupport::WriteStatics(i, d, GetFacetHeight(0) / 8, {}));
    for (auto [slot, path] : {std::pair{GetFacetMapFileId(0), m},
                              std::pair{GetFacetStaticsIndexFileId(0), i},
                              std::pair{GetFacetStaticsFileId(0), d}}) {
      ASSERT_TRUE(MapDataFile(slot, path.c_str())) << path;
      mapped_.push_back(slot);
    }
    link = std::make_unique<shard::DirectShardLink>();
    ASSERT_TRUE(link->Connected());
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ResetPointerState();
    link.reset();
    InWorldFlag = false;
    g_RoofState = RoofState{};
    WorldTest::TearDown();
    for (DataFileSlot s : mapped_) MapDataFile(s, nullptr);
    testdata::ClearRegisteredArt();
    EndSession();
  }
  // The login confirmation of the player at (kX, kY, 0) facing east.
  void LogIn() {
    ASSERT_TRUE(link->Deliver(
        Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(kX).u16(kY).u16(0).u8(2).u8(0).u32(0)
                       .u16(0).u16(0).u16(6144).u16(4096).u32(0).u16(0)),
        [] { return g_PlayerObject != nullptr && g_PlayerObject->placed; }));
    CreateWorldView();
  }
  // One world tick's walking and one frame.
  static void TickAndDraw() {
    UpdatePlayerWalk();
    RenderFrame();
  }

  testsupport::TempDir dir_;
  std::vector<DataFileSlot> mapped_;
  std::unique_ptr<shard::DirectShardLink> link;
};

TEST_F(WorldFollow, AfterTheLoginConfirmAFrameDrawsTheLandAroundThePlayerInTheGameArea) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  RenderFrame();
  // The player's tile is at the middle of the game area, and grass fills
  // the area around it.
  const int32_t cx = GetScreenHalfWidth(), cy = GetScreenHalfHeight();
  EXPECT_EQ(Presented(cx - 1, cy - 1), kGrassColour);
  const ColourBox grass = FindColour(kGrassColour);
  EXPECT_GT(grass.count, int64_t(GetScreenWidth()) * GetScreenHeight() * 3 / 4);
  EXPECT_EQ(grass.left, 0);
  EXPECT_EQ(grass.top, 0);
  EXPECT_EQ(grass.right, GetScreenWidth() - 1);
  EXPECT_EQ(grass.bottom, GetScreenHeight() - 1);
  // The marker east of the player: one diamond down and right of the middle.
  const ColourBox marker = FindColour(kMarkerColour);
  EXPECT_EQ(marker.left, cx - 1);
  EXPECT_EQ(marker.top, cy - 1);
  EXPECT_EQ(marker.right, cx + 42);
  EXPECT_EQ(marker.bottom, cy + 41);
}

TEST_F(WorldFollow, AConfirmedStepMovesThePictureByOneTileAgainstTheWalk) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  RenderFrame();
  const ColourBox before = FindColour(kMarkerColour);
  ASSERT_GT(before.count, 0);
  // South-east on the screen is +x on the map: the marker's own tile.
  RequestMove(3, 0, 1);
  ASSERT_EQ(WalkQueueCount(), 1);
  HandleWalkAck(WalkQueueAt(0).sequence);
  for (int i = 0; i < 30 && WalkQueueCount() > 0; ++i) {
    TickAndDraw();
    // Every frame of the step shows land all over the game area.
    ASSERT_EQ(Presented(5, 5) != 0, true) << i;
    ASSERT_NE(Presented(GetScreenWidth() - 5, GetScreenHeight() - 5), 0) << i;
  }
  ASSERT_EQ(WalkQueueCount(), 0);
  TickAndDraw();
  EXPECT_EQ(g_PlayerObject->x, kX + 1);
  // The picture moved up and left by one tile step: the marker now lies
  // under the player, in the middle of the game area.
  const ColourBox after = FindColour(kMarkerColour);
  EXPECT_EQ(after.count, before.count);
  EXPECT_EQ(after.left, before.left - 22);
  EXPECT_EQ(after.top, before.top - 22);
  // Grass still reaches every edge: the uncovered strips were redrawn.
  const ColourBox grass = FindColour(kGrassColour);
  EXPECT_EQ(grass.left, 0);
  EXPECT_EQ(grass.top, 0);
  EXPECT_EQ(grass.right, GetScreenWidth() - 1);
  EXPECT_EQ(grass.bottom, GetScreenHeight() - 1);
}

TEST_F(WorldFollow, APlayerUpdateElsewhereRedrawsTheViewAroundTheNewPlace) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  RenderFrame();
  // The server puts the player on the marker, and then far away.
  ASSERT_TRUE(link->Deliver(
      Wire(0x20, Body{}.u32(kPlayer).u16(400).u8(0).u16(0).u8(0).u16(kX + 1).u16(kY).u16(0)
                     .u8(2).u8(0)),
      [] { return g_PlayerObject->x == kX + 1; }));
  RenderFrame();
  const int32_t cx = GetScreenHalfWidth(), cy = GetScreenHalfHeight();
  ColourBox marker = FindColour(kMarkerColour);
  EXPECT_EQ(marker.left, cx - 23);
  EXPECT_EQ(marker.top, cy - 23);
  ASSERT_TRUE(link->Deliver(
      Wire(0x20, Body{}.u32(kPlayer).u16(400).u8(0).u16(0).u8(0).u16(kX + 30).u16(kY + 30)
                     .u16(0).u8(2).u8(0)),
      [] { return g_PlayerObject->x == kX + 30; }));
  RenderFrame();
  EXPECT_EQ(FindColour(kMarkerColour).count, 0);
  const ColourBox grass = FindColour(kGrassColour);
  EXPECT_GT(grass.count, int64_t(GetScreenWidth()) * GetScreenHeight() * 3 / 4);
  EXPECT_EQ(Presented(cx - 1, cy - 1), kGrassColour);
}

}  // namespace
