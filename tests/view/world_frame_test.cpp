// The render frame on the headless display: a small lit world from fixture
// files, presented; and the death fade against a scripted shard.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/hues.h"
#include "core/anim_data.h"
#include "core/cipher_settings.h"
#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/options.h"
#include "core/window_state.h"
#include "net/connection.h"
#include "platform/display.h"
#include "tests/support/anim_writers.h"
#include "tests/support/art_writer.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/light_writer.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/bark.h"
#include "ui/blit.h"
#include "view/light.h"
#include "view/world_view.h"
#include "ui/gump_list.h"
#include "world/terrain.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "world/world_draw.h"

namespace {

using testdata::WorldScene;
using testsupport::AnimFrame;
using testsupport::AnimRun;

// Renders a small world on the headless display and compares single presented pixels with colours
// worked out from the darkness table. The fixture prepares display, options, hue and body-type
// tables; BuildWorld then fills the scene, and each test creates the shard link itself, since no
// frame is presented without a main connection. TileView turns a tile into view pixels and
// Presented reads them from the last frame. Light levels, the fade step and the tables are globals
// shared with the renderer, so tests set them before RenderFrame and TearDown puts the borrowed
// tables back.
constexpr int32_t kX = 1000, kY = 1000;
constexpr uint32_t kPlayer = 0x00000A11;
constexpr uint16_t kLandColour = 0x6318;    // channels 24, 24, 24
constexpr uint16_t kStaticColour = 0x7C00;  // red
constexpr uint16_t kItemColour = 0x001F;    // blue
constexpr int32_t kTorch = 4012, kWall = 0x100, kCoin = 0x200;
constexpr int32_t kMobileHue = 10;  // the mobile drawing takes entry h

// Looks up what one 5-bit channel (0 to 31) becomes at a darkness; the index is not checked.
uint8_t D(int32_t darkness, int32_t channel) { return DarknessTable[darkness][channel]; }
// Darkens a 15-bit colour channel by channel: kLandColour at darkness 18 gives D(18, 24) in all
// three places.
uint16_t Shade(uint16_t p, int32_t d) {
  return uint16_t(D(d, (p >> 10) & 31) << 10 | D(d, (p >> 5) & 31) << 5 | D(d, p & 31));
}

// A w x h block of palette 1 standing on the anchor.
AnimFrame Block(int32_t w, int32_t h) {
  // Rows run from -h to -1, so the block ends just above the anchor. Block(8, 24) has its centre
  // at 4 and runs starting at x -4.
  AnimFrame f;
  f.centreX = int16_t(w / 2);
  f.centreY = 0;
  f.width = int16_t(w);
  f.height = int16_t(h);
  for (int32_t row = -h; row < 0; ++row)
    f.runs.push_back(AnimRun{-w / 2, row, std::vector<uint8_t>(size_t(w), 1)});
  return f;
}

// Saves the globals it replaces and restores them in TearDown. BuildWorld is not part of SetUp, so
// each test calls it before rendering.
class WorldFrameTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    savedCipher_ = g_CipherSettings;
    login_test::ResetLoginState();
    // Comes after the login reset, with the previous settings already saved one step earlier.
    g_CipherSettings = shard::TestCipherSettings();
    // The display outlives a single test, so only the first one to need it initialises it.
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    savedColoured_ = GetBoolOption(u"ColoredLighting");
    // Plain lighting lets Shade predict a pixel with one darkness for all channels; the fade test
    // switches the coloured pass on for itself.
    SetBoolOption(u"ColoredLighting", false);
    InitGumpSystem();
    EnsureBackBuffer();
    DeathFadeStep = 0;
    ClearDirtyRectangles();
    savedHue_ = HueTable[kMobileHue];
    // A pure green ramp: entry i holds only green i, so a hued pixel reveals which entry was
    // picked. Entry 16 is 16 << 5.
    for (int32_t i = 0; i < 32; ++i) HueTable[kMobileHue].colours[i] = uint16_t(i << 5);
    const std::string types = "400 HUMAN 0\n";
    types_.Parse(std::span(reinterpret_cast<const uint8_t*>(types.data()), types.size()));
    savedTypes_ = g_MobTypeTable;
    g_MobTypeTable = &types_;
  }
  void TearDown() override {
    // The link and the scene go first, while the gump system and the tables they were used with
    // still exist, rather than when the fixture's members are destroyed.
    link_.reset();
    scene_.reset();
    FreeLightData();
    testsupport::UseDataRoot("");
    DeathFadeStep = 0;
    ClearDirtyRectangles();
    HueTable[kMobileHue] = savedHue_;
    // The global points at the member types_, so it must be put back before the fixture dies.
    g_MobTypeTable = savedTypes_;
    SetBoolOption(u"ColoredLighting", savedColoured_);
    ShutdownGumpSystem();
    testdata::ClearRegisteredArt();
    g_RoofState = RoofState{};
    login_test::ResetLoginState();
    g_CipherSettings = savedCipher_;
    WorldTest::TearDown();
  }

  // The world: land, a wall, a torch, a coin and a hued mobile, with the
  // light files in the data root.
  void BuildWorld() {
    scene_ = std::make_unique<WorldScene>();
    testdata::RegisterSolidLandArt(3, kLandColour);
    testdata::RegisterSolidStaticArt(kWall, 10, 30, kStaticColour);
    testdata::RegisterSolidStaticArt(kCoin, 6, 6, kItemColour);
    testdata::RegisterSolidStaticArt(kTorch, 2, 4, 0x7FE0);
    testdata::StaticTileRecord torch;
    torch.flags = 0x800000;
    scene_->Tiles().SetStatic(kTorch, torch);
    scene_->Tiles().SetStatic(kWall, {});
    scene_->Tiles().SetStatic(kCoin, {});
    scene_->CommitTiles();
    // The files must exist and the data root must point at them before LoadLightData reads them.
    ASSERT_TRUE(testdata::WriteLightFiles(dir_.Path(), {{1, testdata::SolidLightShape(60, 60, 16)}}));
    testsupport::UseDataRoot(dir_.Path());
    LoadLightData();
    for (int32_t y = kY - 14; y <= kY + 14; ++y)
      for (int32_t x = kX - 14; x <= kX + 14; ++x) scene_->Land(x, y, 0, 3);
    shard::EnterWorld(kPlayer);
    // Six tiles left and six down the map is 264 pixels left of the torch on screen, away from the
    // pixels the tests sample.
    g_PlayerObject->PlaceAt({int16_t(kX - 6), int16_t(kY + 6), 0});
    scene_->Static(kX - 3, kY - 3, 0, kWall);
    CStaticObject* t = CreateStaticObject(kTorch);
    // Matches the index of the one light shape written above.
    t->direction = 1;
    t->PlaceAt({int16_t(kX), int16_t(kY), 0});
    scene_->Item(ItemSerial(9), kX + 3, kY + 3, 0, kCoin);
    auto* mobile = new CMobile(0x77, 400, 0);
    mobile->hue = kMobileHue;
    mobile->direction = 4;
    mobile->standing = 1;
    int32_t action = 0, group = 0, frame = 0;
    // Asks which animation group a standing mobile facing this way uses, so that the block is
    // registered under that group. Direction and standing must therefore be set first.
    ComputeAnimationIndex(400, 4, 0, -1, &action, 0, false, &group, &frame, mobile, nullptr);
    SetAnimFileSetSelector(0);
    const std::vector<uint16_t> palette = [] {
      std::vector<uint16_t> p(256, 0);
      p[1] = 0x4210;  // grey: red channel 16
      return p;
    }();
    testdata::RegisterAnimationGroup(group, testsupport::EncodeAnimationRecord(palette, {Block(8, 24)}));
    mobile->PlaceAt({int16_t(kX + 4), int16_t(kY - 4), 0});
    // A tile's square is 44 pixels wide, so subtracting 22 centres the torch's tile on the screen.
    scene_->LookAt(kX, kY, 0, GetScreenWidth() / 2 - 22, GetScreenHeight() / 2 - 22);
    UpdateRoofCutoff();
    // With the torch's light of 16 this leaves two darknesses to expect: 18 in the open and 18 -
    // 16 = 2 beside the torch.
    GlobalLightLevel = 18;
    PersonalLightLevel = 0;
  }
  // View point of a tile's square top-left.
  static void TileView(int32_t x, int32_t y, int32_t& vx, int32_t& vy) {
    const WorldScreenPoint c = WorldViewCorner();
    // One step in x moves 22 right and 22 down, one in y 22 left and 22 down. Tile (kX + 3, kY +
    // 3) thus lies 132 pixels straight below the torch's.
    vx = (x - y + FacetWidth()) * 22 - 22 - c.x;
    vy = (x + y) * 22 - c.y;
  }
  static uint16_t Presented(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    // Frames are stored row by row; the point must lie inside the frame.
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  static int32_t CountBarks(const char* text) {
    int32_t n = 0;
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (g->IsBarkGump() && static_cast<CBarkGump*>(g)->text == text) ++n;
    return n;
  }

  testsupport::TempDir dir_;
  std::unique_ptr<WorldScene> scene_;
  std::unique_ptr<shard::GameShardLink> link_;
  CipherSettings savedCipher_;
  HueEntry savedHue_;
  CMobTypeTable types_;
  CMobTypeTable* savedTypes_ = nullptr;
  bool savedColoured_ = false;
};

TEST_F(WorldFrameTest, AFrameShowsTheLitWorld) {
  BuildWorld();
  const uint64_t before = platform::GetHeadlessDisplay()->PresentCount();
  RenderFrame();
  // Establishes that the count rises later because of the connection.
  EXPECT_EQ(platform::GetHeadlessDisplay()->PresentCount(), before) << "no main connection: no frame";
  link_ = std::make_unique<shard::GameShardLink>(true);
  ASSERT_NE(GetMainConnection(), nullptr);
  RequestFullViewRedraw();
  RenderFrame();
  ASSERT_EQ(platform::GetHeadlessDisplay()->PresentCount(), before + 1);
  // Written beside the test for a person to look at.
  const std::string png = "world_frame.png";
  EXPECT_TRUE(WriteLastFrameScreenshot(png));
  int32_t vx = 0, vy = 0;
  // Land far from the torch: the ambient darkness.
  TileView(kX - 10, kY + 10, vx, vy);
  EXPECT_EQ(Presented(vx + 22, vy + 22), Shade(kLandColour, 18));
  // Land beside the torch: 16 lighter.
  TileView(kX, kY, vx, vy);
  // Eight pixels right of the tile's centre misses the torch's own art, 2 pixels wide, yet stays
  // within the 60 x 60 light.
  EXPECT_EQ(Presented(vx + 30, vy + 22), Shade(kLandColour, 2));
  // The wall and the coin, darkened.
  TileView(kX - 3, kY - 3, vx, vy);
  // Ten pixels up from the tile's bottom falls within the wall's 30 rows; the coin has only 6, so
  // it is sampled 3 up.
  EXPECT_EQ(Presented(vx + 22, vy + 43 - 10), Shade(kStaticColour, 18));
  TileView(kX + 3, kY + 3, vx, vy);
  EXPECT_EQ(Presented(vx + 22, vy + 43 - 3), Shade(kItemColour, 18));
  // The mobile in its hue's colour 16, darkened.
  TileView(kX + 4, kY - 4, vx, vy);
  // The block's grey has red channel 16, which selects entry 16 of the green ramp before
  // darkening.
  EXPECT_EQ(Presented(vx + 23, vy + 20 - 10), Shade(uint16_t(16 << 5), 18));
  // A second frame without changes draws nothing of the world anew.
  RenderFrame();
  EXPECT_EQ(DirtyRectCount(), 0);
}

TEST_F(WorldFrameTest, TheDeathFadeDarkensShowsTheNoticeAndTellsTheServer) {
  BuildWorld();
  // No ambient darkness, so the land starts at its raw 24, 24, 24 and the fade can be counted down
  // from there.
  GlobalLightLevel = 0;
  link_ = std::make_unique<shard::GameShardLink>(true);
  ASSERT_TRUE(link_->Connected());
  RequestFullViewRedraw();
  RenderFrame();
  int32_t vx = 0, vy = 0;
  TileView(kX - 10, kY + 10, vx, vy);
  const int32_t px = vx + 22, py = vy + 22;
  ASSERT_EQ(Presented(px, py), kLandColour);
  DeathFadeStep = 1;
  shard::GameShardLink* links[] = {link_.get()};
  // The fade lasts 31 frames and RenderFrame advances the step itself.
  for (int32_t frame = 1; frame <= 31; ++frame) {
    AddDirtyRect(0, 0, 100, 100);  // ignored during the fade
    RenderFrame();
    // Each frame takes one from every channel: frame 10 leaves 14, and from frame 24 on the pixel
    // is black.
    const int32_t c = std::max(24 - frame, 0);
    EXPECT_EQ(Presented(px, py), uint16_t(c << 10 | c << 5 | c)) << frame;
    // The notice appears at frame 15 and must stay a single gump through the remaining frames.
    EXPECT_EQ(CountBarks("You are dead."), frame >= 15 ? 1 : 0) << frame;
    if (frame < 31) {
      EXPECT_EQ(DeathFadeStep, frame + 1);
    }
  }
  // Step 0 means no fade is running, so the last frame ends it.
  EXPECT_EQ(DeathFadeStep, 0);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link_->Count(0x2C) >= 1; }));
  // The condition never holds, so this pumps to its limit and gives a duplicate packet the chance
  // to arrive before the exact count.
  shard::PumpAllUntil(links, [] { return false; }, 20);
  ASSERT_EQ(link_->Count(0x2C), 1u);
  EXPECT_EQ(link_->Received(0x2C)[0], (shard::Bytes{0x2C, 0x02}));
  // The coloured pass: the torch (code 30) lights red fully, green by half.
  SetBoolOption(u"ColoredLighting", true);
  GlobalLightLevel = 18;
  RequestFullViewRedraw();
  RenderFrame();
  TileView(kX, kY, vx, vy);
  // Beside the torch the ambient 18 falls to 0 in red and 3 in green, while blue keeps the full
  // 18.
  EXPECT_EQ(Presented(vx + 30, vy + 22), uint16_t(D(0, 24) << 10 | D(3, 24) << 5 | D(18, 24)));
  GlobalLightLevel = 0;
  SetBoolOption(u"ColoredLighting", false);
  RequestFullViewRedraw();
  // The next frame draws the world again.
  RenderFrame();
  // Light level 0 and plain lighting are back, so the raw land colour shows that the fade left no
  // black behind.
  EXPECT_EQ(Presented(px, py), kLandColour);
}

}  // namespace
