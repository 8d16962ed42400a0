// The player's own picture as the world view draws it: the run frames of a
// running step (and a mount's run under a rider), and the hue a body.def
// substitute gives the player's body.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/anim_data.h"
#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/hues.h"
#include "core/remap.h"
#include "net/connection.h"
#include "tests/support/anim_writers.h"
#include "tests/support/art_writer.h"
#include "tests/support/login_reset.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "world/player.h"
#include "world/roof.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/walk.h"
#include "world/world_draw.h"

namespace {

using testdata::WorldScene;
using testsupport::AnimFrame;
using testsupport::AnimRun;

constexpr uint16_t kLand = 0x03E0;
constexpr uint16_t kGrey = 0x4210;  // palette 1
constexpr uint16_t kRed = 0x7C00;   // palette 2
constexpr uint16_t kBlue = 0x001F;  // palette 3
constexpr uint16_t kYellow = 0x7FE0;  // palette 4
constexpr uint16_t kHorse = 16016;    // mount graphic of body 276

std::vector<uint16_t> Palette() {
  std::vector<uint16_t> p(256, 0);
  p[1] = kGrey;
  p[2] = kRed;
  p[3] = kBlue;
  p[4] = kYellow;
  return p;
}

// A w x h block of palette `index` standing on the anchor, centred on it.
AnimFrame Block(int32_t w, int32_t h, uint8_t index) {
  AnimFrame f;
  f.centreX = int16_t(w / 2);
  f.centreY = 0;
  f.width = int16_t(w);
  f.height = int16_t(h);
  for (int32_t row = -h; row < 0; ++row)
    f.runs.push_back(AnimRun{-w / 2, row, std::vector<uint8_t>(size_t(w), index)});
  return f;
}

// Ten equal frames: every walk frame counter finds one.
std::vector<uint8_t> Frames(int32_t w, int32_t h, uint8_t index) {
  return testsupport::EncodeAnimationRecord(Palette(), std::vector<AnimFrame>(10, Block(w, h, index)));
}

class PlayerPicture : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    login_test::ResetLoginState();
    CreateMainConnection();
    savedTypes_ = g_MobTypeTable;
    const std::string text = "400 HUMAN 0\n300 HUMAN 0\n276 ANIMAL 0\n";
    types_.Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    g_MobTypeTable = &types_;
    savedBodyDef_ = g_BodyDefRemap;
    scene = std::make_unique<WorldScene>();
    testdata::RegisterSolidLandArt(3, kLand);
    testdata::StaticTileRecord horse;
    horse.animId = 276;
    scene->Tiles().SetStatic(kHorse, horse);
    scene->CommitTiles();
    for (int32_t dx = -4; dx <= 4; ++dx)
      for (int32_t dy = -4; dy <= 4; ++dy) scene->Land(kCentreX + dx, kCentreY + dy, 0, 3);
    player = MakePlayer();
    player->graphic = 400;
    player->direction = 2;
    player->stamina = player->staminaMax = 50;
    UpdateRoofCutoff();
    SetAnimFileSetSelector(0);
  }
  void TearDown() override {
    scene.reset();
    testdata::ClearRegisteredArt();
    g_RoofState = RoofState{};
    WorldTest::TearDown();
    g_MobTypeTable = savedTypes_;
    g_BodyDefRemap = savedBodyDef_;
    login_test::ResetLoginState();
  }
  // The group the player's picture asks for `body` facing east, walking or
  // running (or standing).
  int32_t GroupOf(int32_t body, bool running, bool standing = false) {
    const int32_t saved = player->standing;
    player->standing = standing ? 1 : 0;
    int32_t action = 0, group = 0, frame = 0;
    ComputeAnimationIndex(body, 2, 0, -1, &action, 0, running, &group, &frame, player, nullptr);
    SetAnimFileSetSelector(0);
    player->standing = saved;
    return group;
  }
  // Two steps east; ticks until the first has ended: the player, with a
  // step still to go, is not standing.
  void TwoStepsEast(int32_t run) {
    RequestMove(3, run, 1);
    RequestMove(3, run, 1);
    ASSERT_EQ(WalkQueueCount(), 2);
    for (int i = 0; i < 100 && WalkShownIndex() < 1; ++i) UpdatePlayerWalk();
    ASSERT_EQ(WalkShownIndex(), 1);
    ASSERT_EQ(player->standing, 0);
  }
  // The player's foot point in the scene's view, as the drawing places it.
  void PlayerPoint(int32_t& vx, int32_t& vy) {
    scene->LookAt(player->x, player->y, player->z, 150, 120);
    int32_t sx = 0, sy = 0;
    GetPlayerStepOffset(sx, sy);
    const WorldScreenPoint c = WorldViewCorner();
    vx = (player->x - player->y + FacetWidth()) * 22 + 1 + sx - c.x;
    vy = player->anchorY + sy - c.y;
  }

  std::unique_ptr<WorldScene> scene;
  CPlayerMobile* player = nullptr;
  CMobTypeTable types_;
  CMobTypeTable* savedTypes_ = nullptr;
  CDefRemapTable* savedBodyDef_ = nullptr;
};

// A running player shows the run frames, a walking one the walk frames;
// on a mount the mount runs or walks with him.
TEST_F(PlayerPicture, ARunningPlayerShowsTheRunFrames) {
  struct Case {
    const char* what;
    bool mounted;
    int32_t run;
    uint16_t shown;
  } cases[] = {
      {"on foot, walking", false, 0, kRed},
      {"on foot, running", false, 1, kBlue},
      {"mounted, walking", true, 0, kRed},
      {"mounted, running", true, 1, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWalkQueue(-1, -1, -1, -1);
    testdata::ClearRegisteredArt();
    testdata::RegisterSolidLandArt(3, kLand);
    CItem* mount = nullptr;
    if (c.mounted) {
      mount = CreateItem(ItemSerial(7), kHorse, 0);
      player->UnlinkFromGrid();
      ASSERT_TRUE(mount->EquipOnMobile(player, 25));
      player->LinkIntoGrid();
      // The rider in grey; the horse red when it walks, blue when it runs.
      for (bool running : {false, true}) {
        testdata::RegisterAnimationGroup(GroupOf(400, running), Frames(4, 20, 1));
        testdata::RegisterAnimationGroup(GroupOf(276, running), Frames(40, 14, running ? 3 : 2));
      }
    } else {
      testdata::RegisterAnimationGroup(GroupOf(400, false), Frames(10, 30, 2));
      testdata::RegisterAnimationGroup(GroupOf(400, true), Frames(10, 30, 3));
    }
    testdata::RegisterAnimationGroup(GroupOf(400, false, true), Frames(10, 30, 4));
    TwoStepsEast(c.run);
    int32_t vx = 0, vy = 0;
    PlayerPoint(vx, vy);
    scene->Draw();
    // The horse shows beside the rider; on foot the body at the foot point.
    const int32_t dx = c.mounted ? 15 : 0;
    EXPECT_EQ(scene->At(vx - dx, vy - 3), c.shown);
    if (mount) mount->Release();
  }
}

// A player whose body body.def substitutes takes the entry's hue while his
// own is 0, as every other mobile does.
TEST_F(PlayerPicture, ASubstitutedBodyTakesTheBodyDefHue) {
  CDefRemapTable bodyDef;
  const std::string line = "300 {400} 5\n";
  bodyDef.LoadBytes(std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
  g_BodyDefRemap = &bodyDef;
  const HueEntry saved5 = HueTable[5], saved6 = HueTable[6];
  for (int i = 0; i < 32; ++i) {
    HueTable[5].colours[i] = uint16_t(0x0020 * i + 1);
    HueTable[6].colours[i] = uint16_t(0x0400 * i + 1);
  }
  struct Restore {
    HueEntry five, six;
    ~Restore() {
      HueTable[5] = five;
      HueTable[6] = six;
    }
  } restore{saved5, saved6};

  auto* other = new CMobile(0x20, 300, 0);
  other->direction = 2;
  other->standing = 1;
  other->PlaceAt({int16_t(kCentreX + 2), int16_t(kCentreY - 2), 0});
  player->graphic = 300;
  player->UnlinkFromGrid();
  player->LinkIntoGrid();
  UpdatePlayerWalk();  // standing with an empty queue
  ASSERT_EQ(player->standing, 1);
  testdata::RegisterAnimationGroup(GroupOf(300, false, true), Frames(10, 30, 1));
  player->UnlinkFromGrid();
  player->LinkIntoGrid();
  other->UnlinkFromGrid();
  other->LinkIntoGrid();
  struct Case {
    const char* what;
    CMobile* mobile;
    uint16_t hue;
    uint16_t shown;
  } cases[] = {
      {"the player, hue 0", player, 0, HueTable[5].colours[16]},
      {"another mobile, hue 0", other, 0, HueTable[5].colours[16]},
      {"the player, a hue of his own", player, 6, HueTable[6].colours[16]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.mobile->hue = c.hue;
    scene->LookAt(c.mobile->x, c.mobile->y, c.mobile->z, 150, 120);
    scene->Draw();
    const WorldScreenPoint corner = WorldViewCorner();
    const int32_t vx = (c.mobile->x - c.mobile->y + FacetWidth()) * 22 + 1 - corner.x;
    const int32_t vy = c.mobile->anchorY - corner.y;
    EXPECT_EQ(scene->At(vx, vy - 3), c.shown);
    c.mobile->hue = 0;
  }
  other->Release();
  g_BodyDefRemap = savedBodyDef_;
}

}  // namespace
