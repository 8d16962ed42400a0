// The world view follows the player, end to end: a scripted shard places the
// player on a mapped facet of grass with the login confirmation, the frames
// of the headless main window show the land around the player in the middle
// of the game area, and a confirmed step moves the picture by one tile. On
// that followed view the pointer, posted as messages and run through the
// frame loop, clicks, uses, targets, opens the paperdoll and walks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/frame_loop.h"
#include "core/config.h"
#include "world/target_request.h"
#include "core/data_files.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "tests/app/headless_session.h"
#include "tests/support/art_writer.h"
#include "tests/support/direct_shard.h"
#include "tests/support/map_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/tiledata_writer.h"
#include "tests/support/world_scene.h"
#include "ui/screen.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/roof.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/walk.h"
#include "world/world_draw.h"
#include "ui/gump_manager.h"
#include "view/world_view_gump.h"
#include "ui/art_image.h"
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
    // The roof cut-off the login confirm leaves (objects at or above it
    // are hidden); the confirm's own update of it is not this test's.
    UpdateRoofCutoff();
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

// ---- the pointer on the followed view ---------------------------------------------------

constexpr uint32_t kItem = 0x40000D10;
constexpr uint16_t kItemGraphic = 0x0F0E;

class WorldPointer : public WorldFollow {
 protected:
  void SetUp() override {
    WorldFollow::SetUp();
    if (HasFatalFailure()) return;
    testdata::TileDataWriter tiles;
    tiles.SetLand(kGrass, {0, 0, "grass"});
    tiles.SetLand(kMarker, {0, 0, "marker"});
    tiles.SetStatic(kItemGraphic, {});
    ParseTileData(tiles.Bytes());
    testdata::RegisterSolidStaticArt(kItemGraphic, 20, 20, 0x001F);
    testdata::RegisterStandingBody(400, 24, 60, 0);
    g_SpeechEntry = new CSpeechEntry();
    savedInterval_ = g_TickInterval;
    ResetGameTickState();
    g_TickInterval = 33;
    g_StepTime = worldtest::g_now;
    // The game tick reads the system time: it runs on the fake clock too.
    platform::SetSystemTimeSource([]() -> uint64_t { return uint64_t(worldtest::g_now) * 10000; });
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(link->Deliver(
        Wire(0x1A, Body{}.u32(kItem).u16(kItemGraphic).u16(kX + 1).u16(kY - 1).u8(0)),
        [] { return FindObjectBySerial(kItem) != nullptr; }));
    Pass(2);
    link->ClearReceived();
  }
  void TearDown() override {
    ClearPendingTargetCallback();
    TargetingFlag = false;
    EndActivePath();
    delete g_SpeechEntry;
    g_SpeechEntry = nullptr;
    platform::SetSystemTimeSource(nullptr);
    ResetGameTickState();
    g_TickInterval = savedInterval_;
    WorldFollow::TearDown();
  }
  // Frame-loop passes, 33 ms apart on the fake clock; the shard reads what
  // the client sent.
  void Pass(int passes = 1) {
    for (int i = 0; i < passes; ++i) {
      Advance(33);
      int quitCode = 0;
      RunFramePass(quitCode);
      link->Shard().Poll(1);
    }
  }
  std::vector<shard::Bytes> Sent(uint8_t id) {
    link->Flush();
    return link->Received(id);
  }
  // The screen point of the middle of a tile's diamond, and of the 20 x 20
  // item standing on it, where the view shows them now.
  static void TilePoint(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    testdata::TileTopInView(x, y, 0, sx, sy);
    sy += 22;
  }
  static void ItemPoint(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    TilePoint(x, y, sx, sy);
    sy += 11;
  }
  static void Click(int32_t x, int32_t y) {
    headless::Post(platform::kMsgMouseMove, x, y);
    headless::Post(platform::kMsgLeftButtonDown, x, y);
    headless::Post(platform::kMsgLeftButtonUp, x, y);
  }
  static void Key(uint32_t vk) {
    headless::Post(platform::kMsgKeyDown, 0, 0, vk);
    headless::Post(platform::kMsgKeyUp, 0, 0, vk);
  }
  // The server's target request: type 0 an object, 1 a place.
  void RequestTarget(uint8_t type, uint32_t cursor) {
    ASSERT_TRUE(link->Deliver(
        Wire(0x6C, Body{}.u8(type).u32(cursor).u8(0).u32(0).u16(0).u16(0).u8(0).u8(0).u16(0)),
        [] { return TargetingFlag; }));
  }

  uint32_t savedInterval_ = 0;
};

TEST_F(WorldPointer, AClickLooksAtTheItemAndADoubleClickUsesIt) {
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY - 1, sx, sy);
  // The look request itself, not the properties popup a direct server's
  // features would show.
  g_Config.hasEditServer = false;
  Click(sx, sy);
  Pass(5);
  EXPECT_TRUE(Sent(0x09).empty()) << "the click waits out the double-click time";
  Pass(15);
  g_Config.hasEditServer = true;
  auto looks = Sent(0x09);
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(headless::U32At(looks[0], 1), kItem);

  link->ClearReceived();
  Click(sx, sy);
  Click(sx, sy);
  Pass(20);
  const auto uses = Sent(0x06);
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(headless::U32At(uses[0], 1), kItem);
  EXPECT_TRUE(Sent(0x09).empty());
}

TEST_F(WorldPointer, ATargetCursorIsAnsweredAtOnceWithTheClickedItem) {
  ASSERT_NO_FATAL_FAILURE(RequestTarget(0, 0x11));
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY - 1, sx, sy);
  Click(sx, sy);
  Pass(2);
  auto answers = Sent(0x6C);
  ASSERT_EQ(answers.size(), 1u) << "a click under the target cursor acts at once";
  EXPECT_EQ(answers[0][1], 0);
  EXPECT_EQ(headless::U32At(answers[0], 2), 0x11u);
  EXPECT_EQ(headless::U32At(answers[0], 7), kItem);
  EXPECT_FALSE(TargetingFlag);

}

TEST_F(WorldPointer, ADoubleClickOnThePlayerAsksForItsPaperdoll) {
  // The body stands on the middle of the game area, 60 pixels tall.
  const int32_t sx = GetScreenHalfWidth(), sy = GetScreenHalfHeight() - 20;
  Click(sx, sy);
  Click(sx, sy);
  Pass(20);
  const auto uses = Sent(0x06);
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(headless::U32At(uses[0], 1), kPlayer | 0x80000000u);
}

TEST_F(WorldPointer, HoldingTheRightButtonWalksTowardThePointerAfterKeyWalks) {
  // Two steps down-right on the screen (+x on the map) with the Page Down
  // key; the shard confirms each.
  for (int step = 0; step < 2; ++step) {
    Key(platform::vk::kNext);
    Pass(1);
    auto moves = Sent(0x02);
    ASSERT_EQ(moves.size(), size_t(step + 1)) << step;
    EXPECT_EQ(moves.back()[1] & 7, 2);
    ASSERT_TRUE(link->Deliver(Wire(0x22, Body{}.u8(moves.back()[2]).u8(1))));
    Pass(15);
    ASSERT_EQ(WalkQueueCount(), 0) << step;
  }
  EXPECT_EQ(g_PlayerObject->x, kX + 2);
  link->ClearReceived();
  // The right button held below the middle: steps south on the screen,
  // wire direction 3.
  const int32_t px = GetScreenHalfWidth(), py = GetScreenHalfHeight() + 100;
  headless::Post(platform::kMsgMouseMove, px, py);
  headless::Post(platform::kMsgRightButtonDown, px, py);
  Pass(3);
  const auto moves = Sent(0x02);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves[0][1] & 0x7F, 3);
  headless::Post(platform::kMsgRightButtonUp, px, py);
  Pass(1);
}

}  // namespace
