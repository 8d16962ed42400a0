// A player on a small lit map with the world-view gump over the game area,
// the pointer code live and a scripted shard in direct mode as the main
// connection, so that clicks and drags are seen as the packets they send.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/options.h"
#include "frontend/front_end.h"
#include "world/pathfind.h"
#include "world/target_request.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/direct_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "core/window_state.h"
#include "view/bark.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "world/world_draw.h"

namespace worldinput {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kX = 1000, kY = 1000;  // the player's tile
constexpr uint32_t kPlayer = 0x00001234;
constexpr uint16_t kLandColour = 0x03E0;
constexpr uint16_t kItemColour = 0x001F;
constexpr int32_t kItemGraphic = 0x0EED;  // 20 x 20 art, stackable
constexpr int32_t kViewLeft = 300, kViewTop = 200;  // where the player's tile is drawn

inline uint32_t U32At(const Bytes& p, size_t at) {
  return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
}
inline uint16_t U16At(const Bytes& p, size_t at) { return uint16_t(p[at] << 8 | p[at + 1]); }

class WorldInputTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    login_test::ResetLoginState();
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    ViewportOffset = ViewportOffsetT{};
    InitGumpSystem();
    InitCursors();
    ResetPointerState();
    PopupHelpSettings.enabled = 0;
    InWorldFlag = true;
    scene = std::make_unique<testdata::WorldScene>();
    testdata::RegisterSolidLandArt(3, kLandColour);
    // The coin art of one, a few and many coins.
    for (int32_t g = kItemGraphic; g <= kItemGraphic + 2; ++g)
      testdata::RegisterSolidStaticArt(g, 20, 20, kItemColour);
    testdata::StaticTileRecord stackable;
    stackable.flags = 0x800;
    scene->Tiles().SetStatic(kItemGraphic, stackable);
    testdata::StaticTileRecord table;
    table.flags = 0x200;
    table.height = 6;
    scene->Tiles().SetStatic(kTableGraphic, table);
    testdata::RegisterSolidStaticArt(kTableGraphic, 20, 20, 0x7C00);
    testdata::StaticTileRecord wall;
    wall.flags = 0x40;
    wall.height = 20;
    scene->Tiles().SetStatic(kWallGraphic, wall);
    testdata::RegisterSolidStaticArt(kWallGraphic, 20, 20, 0x7C1F);
    scene->CommitTiles();
    for (int32_t dy = -5; dy <= 5; ++dy)
      for (int32_t dx = -5; dx <= 5; ++dx) scene->Land(kX + dx, kY + dy, 0, 3);
    player = MakePlayer(kPlayer);
    scene->LookAt(kX, kY, 0, kViewLeft, kViewTop);
    UpdateRoofCutoff();
    link = std::make_unique<shard::DirectShardLink>();
    ASSERT_TRUE(link->Connected());
    CreateWorldView();
    view = GetWorldViewGump();
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ResetPointerState();
    ClearPendingTargetCallback();
    TargetingFlag = false;
    for (uint32_t key : {platform::vk::kShift, platform::vk::kMenu, platform::vk::kControl})
      platform::GetHeadlessDisplay()->SetKeyDown(key, false);
    EndActivePath();
    link.reset();
    InWorldFlag = false;
    PopupHelpSettings = PopupHelpSettingsT{};
    SetBoolOption(u"UseToolTips", true);
    g_RoofState = RoofState{};
    WorldTest::TearDown();
    scene.reset();
    testdata::ClearRegisteredArt();
    login_test::ResetLoginState();
  }

  static constexpr int32_t kTableGraphic = 0x0B3F, kWallGraphic = 0x0080;

  // The screen point of a tile's land at z 0 (upper half of its diamond)
  // and of an item of 20 x 20 art standing on it, wherever the view scrolled
  // (the set-up puts the player's tile at kViewLeft, kViewTop).
  static void LandPoint(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    testdata::TileTopInView(x, y, 0, sx, sy);
    sy += 12;
  }
  static void ItemPoint(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    LandPoint(x, y, sx, sy);
    sy += 21;
  }
  CItem* Item(uint32_t serial, int32_t x, int32_t y, int32_t z = 0, int32_t graphic = kItemGraphic,
              uint16_t amount = 1) {
    CItem* item = scene->Item(serial, x, y, z, graphic);
    item->amount = amount;
    return item;
  }
  // Pointer steps and ticks of the fake clock.
  static void Move(int32_t x, int32_t y) {
    SetSystemCursorPosition(x, y);
    OnMouseMove(x, y);
    UpdateMouseHover();
  }
  static void Tick(uint32_t ms) {
    Advance(ms);
    UpdateMouseHover();
  }
  static void Click(int32_t x, int32_t y) {
    Move(x, y);
    OnLeftButtonDown(x, y);
    OnLeftButtonUp(x, y);
  }
  // Presses on a gump at a point of its own; a single click waits out the
  // double-click time, so that the next press starts a new click.
  static uint32_t DoubleClickTime() { return platform::GetDisplay().DoubleClickTimeMs(); }
  static void PressAt(const CGump* g, int32_t x, int32_t y) {
    g->LocalToScreen(x, y);
    Click(x, y);
  }
  static void SingleClickAt(const CGump* g, int32_t x, int32_t y) {
    PressAt(g, x, y);
    Tick(DoubleClickTime() + 1);
  }
  static void DoubleClickAt(const CGump* g, int32_t x, int32_t y) {
    PressAt(g, x, y);
    PressAt(g, x, y);
  }
  static void Key(uint32_t key, bool down) {
    platform::GetHeadlessDisplay()->SetKeyDown(key, down);
  }
  size_t Sent(uint8_t id) {
    link->Flush();
    return link->Count(id);
  }
  std::vector<Bytes> SentPackets(uint8_t id) {
    link->Flush();
    return link->Received(id);
  }
  static std::vector<std::string> OverheadTexts(CStaticObject* o) {
    std::vector<std::string> out;
    for (const CBarkGump* b = o->overheadTexts; b; b = b->older) out.push_back(b->text);
    return out;
  }

  std::unique_ptr<testdata::WorldScene> scene;
  std::unique_ptr<shard::DirectShardLink> link;
  CPlayerMobile* player = nullptr;
  CWorldViewGump* view = nullptr;
};

}  // namespace worldinput
