// End to end against a scripted shard in direct mode: the shard places the
// player (0x1B) and an item (0x1A); mouse messages posted to the headless
// queue and handled by the window procedure click, double-click, lift and
// drop the item, and the shard hears the packets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/main_window.h"
#include "net/connection.h"
#include "core/config.h"
#include "core/options.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "tests/app/headless_session.h"
#include "tests/support/art_writer.h"
#include "tests/support/direct_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "world/player.h"
#include "world/world_draw.h"

namespace {

using worldtest::Body;
using Bytes = std::vector<uint8_t>;
using headless::Wire;
using headless::U32At;
using headless::U16At;

constexpr int32_t kX = 1000, kY = 1000;
constexpr uint32_t kPlayer = 0x00001234, kItem = 0x40000100;
constexpr uint16_t kGraphic = 0x0F0E;
constexpr int32_t kLeft = 300, kTop = 200;  // where the player's tile is drawn

class PointerEndToEnd : public headless::SessionTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSession());
    scene = std::make_unique<testdata::WorldScene>();
    testdata::RegisterSolidLandArt(3, 0x03E0);
    testdata::RegisterSolidStaticArt(kGraphic, 20, 20, 0x001F);
    scene->Tiles().SetStatic(kGraphic, {});
    scene->CommitTiles();
    link = std::make_unique<shard::DirectShardLink>();
    ASSERT_TRUE(link->Connected());
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ResetPointerState();
    link.reset();
    InWorldFlag = false;
    PopupHelpSettings = PopupHelpSettingsT{};
    g_RoofState = RoofState{};
    WorldTest::TearDown();
    scene.reset();
    testdata::ClearRegisteredArt();
    EndSession();
  }
  static void ItemPoint(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    sx = kLeft + ((x - y) - (kX - kY)) * 22 + 22;
    sy = kTop + ((x + y) - (kX + kY)) * 22 + 33;
  }
  static void LandPoint(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    sx = kLeft + ((x - y) - (kX - kY)) * 22 + 22;
    sy = kTop + ((x + y) - (kX + kY)) * 22 + 12;
  }
  std::vector<Bytes> Sent(uint8_t id) {
    link->Flush();
    return link->Received(id);
  }
  std::unique_ptr<testdata::WorldScene> scene;
  std::unique_ptr<shard::DirectShardLink> link;
};

TEST_F(PointerEndToEnd, ClickDoubleClickLiftAndDropReachTheShard) {
  // 1. The shard places the player and an item east of it.
  ASSERT_TRUE(link->Deliver(
      Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(kX).u16(kY).u16(0).u8(4).u8(0).u32(0)
                     .u16(0).u16(0).u16(6144).u16(4096).u32(0).u16(0)),
      [] { return g_PlayerObject != nullptr && g_PlayerObject->placed; }));
  InWorldFlag = true;
  for (int32_t dy = -4; dy <= 4; ++dy)
    for (int32_t dx = -4; dx <= 4; ++dx) scene->Land(kX + dx, kY + dy, 0, 3);
  ASSERT_TRUE(link->Deliver(
      Wire(0x1A, Body{}.u32(kItem).u16(kGraphic).u16(kX + 1).u16(kY).u8(0)),
      [] { return FindObjectBySerial(kItem) != nullptr; }));
  scene->LookAt(kX, kY, 0, kLeft, kTop);
  UpdateRoofCutoff();
  CreateWorldView();
  link->ClearReceived();
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  ASSERT_EQ(PickGameObjectAt(sx, sy, false), FindObjectBySerial(kItem));

  // 2. A click sends one look request once the double-click time passed
  //    (the form without the property feature, which a direct server
  //    turns on).
  g_Config.hasEditServer = false;
  Post(platform::kMsgMouseMove, sx, sy);
  Post(platform::kMsgLeftButtonDown, sx, sy);
  Post(platform::kMsgLeftButtonUp, sx, sy);
  Drain();
  Frame(250);
  EXPECT_TRUE(Sent(0x09).empty());
  Frame(251);
  Frame(300);
  g_Config.hasEditServer = true;
  auto looks = Sent(0x09);
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(U32At(looks[0], 1), kItem);

  // 3. A double click sends the use request and no look request.
  link->ClearReceived();
  for (int i = 0; i < 2; ++i) {
    Post(platform::kMsgLeftButtonDown, sx, sy);
    Post(platform::kMsgLeftButtonUp, sx, sy);
  }
  Drain();
  Frame(600);
  const auto uses = Sent(0x06);
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(U32At(uses[0], 1), kItem);
  EXPECT_TRUE(Sent(0x09).empty());

  // 4. A held press lifts it; the release with the picture's foot two
  //    tiles away drops it there.
  link->ClearReceived();
  Post(platform::kMsgLeftButtonDown, sx, sy);
  Drain();
  Frame(501);
  const auto lifts = Sent(0x07);
  ASSERT_EQ(lifts.size(), 1u);
  EXPECT_EQ(U32At(lifts[0], 1), kItem);
  ASSERT_NE(DragGump.Get(), nullptr);
  int32_t dx = 0, dy = 0;
  LandPoint(kX + 2, kY + 2, dx, dy);
  // The picture hangs centred on the pointer; the drop takes the tile half
  // the picture right and down of it, less half a tile.
  dx += 22 - DragGump->width / 2;
  dy += 22 - DragGump->height / 2;
  Post(platform::kMsgMouseMove, dx, dy);
  Drain();
  Frame(33);
  Post(platform::kMsgLeftButtonUp, dx, dy);
  Drain();
  const auto drops = Sent(0x08);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(U32At(drops[0], 1), kItem);
  EXPECT_EQ(U16At(drops[0], 5), kX + 2);
  EXPECT_EQ(U16At(drops[0], 7), kY + 2);
  EXPECT_EQ(drops[0][9], 0);
  EXPECT_EQ(U32At(drops[0], 10), 0xFFFFFFFFu);
  EXPECT_EQ(DragGump.Get(), nullptr);
  EXPECT_FALSE(link->Shard().Broken());
}

}  // namespace
