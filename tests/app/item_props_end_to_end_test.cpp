// End to end against a scripted shard in direct mode, where the property
// feature is on: the shard places the player and an item and announces its
// property revision; in "Single Click" mode a click posted to the headless
// queue asks for the list, the shard answers, and the properties popup
// stands beside the press point until 3000 + 500 ms per property passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "net/connection.h"
#include "core/cliloc.h"
#include "core/language.h"
#include "core/options.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "tests/app/headless_session.h"
#include "tests/support/art_writer.h"
#include "tests/support/direct_shard.h"
#include "tests/support/english_clilocs.h"
#include "tests/support/login_reset.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "windows/item_props.h"
#include "world/properties.h"
#include "world/player.h"
#include "world/world_draw.h"

namespace {

using worldtest::Body;
using Bytes = std::vector<uint8_t>;
using headless::Wire;
using headless::U32At;

constexpr int32_t kX = 1000, kY = 1000;
constexpr uint32_t kPlayer = 0x00001234, kItem = 0x40000100;
constexpr uint16_t kGraphic = 0x0F0E;
constexpr uint16_t kPopupColour = 0x1274;
constexpr int32_t kLeft = 300, kTop = 200;  // where the player's tile is drawn

class ItemPropsEndToEnd : public headless::SessionTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSession());
    scene = std::make_unique<testdata::WorldScene>();
    testdata::RegisterSolidLandArt(3, 0x03E0);
    testdata::RegisterSolidStaticArt(kGraphic, 20, 20, 0x001F);
    scene->Tiles().SetStatic(kGraphic, {});
    scene->CommitTiles();
    testdata::RegisterSolidGumpArt(236, 24, 24, 0x0236);
    testdata::RegisterSolidGumpArt(9274, 8, 8, kPopupColour);
    using namespace testsupport;
    LoadEnglishClilocs(dir_.Path(),
                       {{1041000, "ruby ring"}, {1060000, "Sharp"}, {1060001, "Light"}});
    ClearPropertyCache();
    SetItemPropsMode(3, false);
    link = std::make_unique<shard::DirectShardLink>();
    ASSERT_TRUE(link->Connected());
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ClearPropertyCache();
    g_PropertyRequestProtocol = 0;
    SetItemPropsMode(2, false);
    FreeClilocTable();
    testsupport::UseDataRoot("");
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
  // 0xD6 with lines of text stored as little-endian units.
  static Bytes PropertyList(uint32_t serial, uint32_t revision,
                            const std::vector<std::pair<uint32_t, std::u16string>>& lines) {
    Body b;
    b.u16(1).u32(serial).u8(0).u8(0).u32(revision);
    for (const auto& [cliloc, text] : lines) {
      b.u32(cliloc).u16(uint16_t(text.size() * 2));
      for (char16_t c : text) b.u8(uint8_t(c)).u8(uint8_t(c >> 8));
    }
    b.u32(0);
    return Wire(0xD6, b);
  }
  testsupport::TempDir dir_;
  std::unique_ptr<testdata::WorldScene> scene;
  std::unique_ptr<shard::DirectShardLink> link;
};

TEST_F(ItemPropsEndToEnd, ASingleClickAsksForTheListAndThePopupShowsItForItsTime) {
  ASSERT_TRUE(ItemPropertiesEnabled()) << "a direct server";
  // 1. The shard places the player and an item east of it, and announces
  //    the item's property revision.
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
  ASSERT_TRUE(link->Deliver(Wire(0xDC, Body{}.u32(kItem).u32(7)),
                            [] { return IsPropertyListStale(kItem); }))
      << "in Single Click mode a list in the world waits for the click";
  scene->LookAt(kX, kY, 0, kLeft, kTop);
  UpdateRoofCutoff();
  CreateWorldView();
  CreateItemPropGumpIfMissing();  // the login step
  CItemPropGump* popup = FindItemPropGump();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->minimized);
  GumpHandle alive(popup);
  link->ClearReceived();
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  ASSERT_EQ(PickGameObjectAt(sx, sy, false), FindObjectBySerial(kItem));

  // 2. The click: no look request, the property request for the item.
  Post(platform::kMsgMouseMove, sx, sy);
  Post(platform::kMsgLeftButtonDown, sx, sy);
  Post(platform::kMsgLeftButtonUp, sx, sy);
  Drain();
  Frame(501);
  UpdateGumpsPerFrame();
  TickPropertyRequests();
  auto requests = Sent(0xD6);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].size(), 7u);
  EXPECT_EQ(U32At(requests[0], 3), kItem);
  EXPECT_TRUE(Sent(0x09).empty());
  ASSERT_EQ(ItemPropertiesSerial(), kItem);

  // 3. The shard's list: the popup expands beside the press point with the
  //    name line and the property lines.
  ASSERT_TRUE(link->Deliver(PropertyList(kItem, 7, {{1041000, u""}, {1060000, u""}, {1060001, u""}}),
                            [] { return PendingPropertyRequests().empty(); }));
  ASSERT_TRUE(alive.Get());
  ASSERT_FALSE(popup->minimized);
  EXPECT_EQ(popup->titleText, u"<CENTER>Ruby Ring</CENTER>");
  EXPECT_EQ(popup->bodyText, u"<CENTER>Sharp<BR>Light</CENTER>");
  int32_t px = 0, py = 0;
  GetLastPressPosition(px, py);
  EXPECT_EQ(px, sx);
  // Placed left of the press point when the click showed it; the list only
  // changes its content and size.
  EXPECT_LT(popup->x + popup->width, sx) << "left of the press point";
  EXPECT_EQ(popup->y, sy + 10);
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  ASSERT_NE(d, nullptr);
  const uint16_t corner =
      d->LastFrame()[size_t(popup->y + 1) * size_t(d->LastFrameWidth()) + size_t(popup->x + 1)];
  EXPECT_EQ(corner, kPopupColour) << "the popup in the headless frame";

  // 4. 3000 + 500 x 3 ms after the list arrived it is minimised again.
  Frame(4499);
  UpdateGumpsPerFrame();
  EXPECT_FALSE(popup->minimized);
  Frame(1);
  UpdateGumpsPerFrame();
  EXPECT_TRUE(popup->minimized);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);
  EXPECT_TRUE(link->Connected());
}

}  // namespace
