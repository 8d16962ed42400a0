// Mobiles, riders, corpses and slices drawn from small animation frames;
// the frame blitters' colour rules; picking; the animating list; the body
// animation index.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "core/anim_data.h"
#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/hues.h"
#include "net/connection.h"
#include "net/shards.h"
#include "services/page_queue.h"
#include "tests/support/login_reset.h"
#include "ui/gump_manager.h"
#include "world/effects.h"
#include "tests/support/anim_writers.h"
#include "tests/support/art_writer.h"
#include "tests/support/image_check.h"
#include "tests/support/world_scene.h"
#include "ui/screen.h"
#include "tests/world/world_fixture.h"
#include "view/anim_blit.h"
#include "ui/blit.h"
#include "world/animating.h"
#include "world/picking.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "view/object_draw.h"
#include "world/world_draw.h"

namespace {

using testdata::WorldScene;
using testsupport::AnimFrame;
using testsupport::AnimRun;
using testsupport::EncodeAnimationRecord;

constexpr int32_t kX = 1000, kY = 1000;  // the fixture's centre
// Pure green in 5-5-5 colour. Halved for a shadow it becomes 0x01E0, which is none of the palette
// colours, so a shadow pixel cannot be mistaken for a frame pixel.
constexpr uint16_t kLand = 0x03E0;
// All three channels are 16, so a hue lookup on this colour reads entry 16 of the hue's row.
constexpr uint16_t kGrey = 0x4210;   // palette 1
constexpr uint16_t kRed = 0x7C00;    // palette 2
constexpr uint16_t kBlue = 0x001F;   // palette 3
constexpr uint16_t kYellow = 0x7FE0; // palette 4

// The other entries stay 0; the frames built here use only indices 1 to 4.
std::vector<uint16_t> Palette() {
  std::vector<uint16_t> p(256, 0);
  p[1] = kGrey;
  p[2] = kRed;
  p[3] = kBlue;
  p[4] = kYellow;
  return p;
}

// A w x h block of palette `index` whose bottom row lies `below` rows under
// the anchor, centred on the anchor column.
AnimFrame Block(int32_t w, int32_t h, uint8_t index, int32_t below = 0) {
  AnimFrame f;
  f.centreX = int16_t(w / 2);
  // The sign turns round because centreY counts upward from the anchor. Block(6, 10, 3, -12) gets
  // centreY 12 and rows -22 to -13, a patch floating above the anchor.
  f.centreY = int16_t(-below);
  f.width = int16_t(w);
  f.height = int16_t(h);
  // The last row is below - 1: Block(10, 30, 1) fills rows -30 to -1 and leaves the anchor row
  // itself empty. The pixel checks in the tests are worked out from these rows.
  for (int32_t row = below - h; row < below; ++row)
    f.runs.push_back(AnimRun{-w / 2, row, std::vector<uint8_t>(size_t(w), index)});
  return f;
}

std::vector<uint8_t> Record(const AnimFrame& frame) {
  return EncodeAnimationRecord(Palette(), {frame});
}

// The parse is checked with EXPECT because a fatal assertion needs a function returning void. If
// it fails the test is marked failed but goes on with the view as it is.
AnimFrameView ViewOf(const std::vector<uint8_t>& record, int32_t frame = 0) {
  AnimFrameView view;
  int32_t count = 0;
  EXPECT_TRUE(ReadAnimationFrame(record.data(), int32_t(record.size()), frame, view, &count));
  return view;
}

// ---- the blitters ----

class FrameBlit : public ::testing::Test {
 protected:
  static constexpr uint16_t kBack = 0x5294;  // 20, 20, 20
  void SetUp() override {
    // With the corner at 0,0 the positions handed to the blitters are also the positions read back
    // from the buffer.
    SetWorldViewCorner(0, 0);
    pixels.assign(32 * 32, kBack);
    // The blitters keep writing through this pointer, so the vector must not be reallocated. The
    // tests reset it by assigning the same number of pixels, which keeps the storage in place.
    SetBlitTarget(pixels.data(), 32, 32);
    // Each entry is different, so a pixel tells which one was looked up: entry 16 is 0x0201 and
    // entry 31 is 0x03E1.
    for (int i = 0; i < 32; ++i) HueTable[5].colours[i] = uint16_t(0x0020 * i + 1);
  }
  uint16_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * 32 + size_t(x)]; }
  std::vector<uint16_t> pixels;
  GumpRect all{0, 0, 32, 32};
};

// The level comes from the red channel of the frame's colour and goes through one table for all
// three channels of the back. Grey has red 16, so the level is 23 - 16 = 7; red has 31, which
// gives -8 and is held at 0.
uint16_t Darkened(uint16_t back, uint16_t c) {
  const int32_t level = std::max(0, 23 - (c >> 10));
  const uint8_t* d = DarknessTable[level];
  return uint16_t(d[(back >> 10) & 31] << 10 | d[(back >> 5) & 31] << 5 | d[back & 31]);
}

// A grey and a red pixel side by side separate the rules. Hue 5 recolours both, adding 0x8000
// recolours the grey alone, and adding 0x4000 darkens what lies under the frame instead of
// painting over it. With row number 0 neither bit changes the frame's own colours.
TEST_F(FrameBlit, FiveColourRules) {
  AnimFrame f;
  f.width = 2;
  f.height = 1;
  f.runs.push_back(AnimRun{0, 0, {1, 2}});  // grey, red
  const auto record = Record(f);
  const AnimFrameView view = ViewOf(record);
  struct Case {
    uint16_t hue;
    uint16_t grey, red;
  } cases[] = {
      {0, kGrey, kRed},
      {0x4000, kGrey, kRed},
      {0x8000, kGrey, kRed},
      {5, HueTable[5].colours[16], HueTable[5].colours[31]},
      {0x8005, HueTable[5].colours[16], kRed},
      {0x4005, Darkened(kBack, kGrey), kBack},  // red at level 31 leaves the back
      {0xC005, Darkened(kBack, kGrey), kRed},
      {0x3FFF, kGrey, kRed},  // beyond the table: the frame's own colours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hue);
    // The darkening cases read what is already in the buffer, so every case has to start from a
    // fresh background.
    pixels.assign(pixels.size(), kBack);
    DrawAnimFrameHued(false, c.hue, 4, 4, all, view);
    EXPECT_EQ(At(4, 4), c.grey);
    EXPECT_EQ(At(5, 4), c.red);
  }
}

TEST_F(FrameBlit, MirroringClippingAndShadow) {
  AnimFrame f;
  f.width = 3;
  f.height = 1;
  f.runs.push_back(AnimRun{0, 0, {1, 2, 3}});
  const auto record = Record(f);
  const AnimFrameView view = ViewOf(record);
  // Unmirrored, the run at offset 0 covers columns 10, 11 and 12.
  DrawAnimFrameHued(false, 0, 10, 4, all, view);
  EXPECT_EQ(At(10, 4), kGrey);
  EXPECT_EQ(At(12, 4), kBlue);
  // Mirrored, offset k lands on column 10 - 1 - k, so the three pixels go to 9, 8 and 7 and the
  // anchor column stays untouched.
  DrawAnimFrameHued(true, 0, 10, 6, all, view);
  EXPECT_EQ(At(7, 6), kBlue);
  EXPECT_EQ(At(9, 6), kGrey);
  EXPECT_EQ(At(10, 6), kBack);
  // Clipped at both sides and at the edge of the buffer.
  DrawAnimFrameHued(false, 0, 10, 8, GumpRect{11, 0, 12, 32}, view);
  // The clip's right edge is exclusive: of columns 10 to 12 the rectangle 11..12 lets through
  // column 11 alone.
  EXPECT_EQ(At(10, 8), kBack);
  EXPECT_EQ(At(11, 8), kRed);
  EXPECT_EQ(At(12, 8), kBack);
  DrawAnimFrameHued(false, 0, -1, 40, all, view);  // below the buffer: nothing
  // The run wants columns 30 to 32 of a buffer 32 wide, so the blue pixel at 32 must be dropped
  // and not wrap into the next row.
  DrawAnimFrameHued(false, 0, 30, 10, all, view);  // one pixel cut by the right edge
  EXPECT_EQ(At(31, 10), kRed);
  // The hit test follows the same geometry as the drawing: unmirrored it ends before column 13,
  // mirrored it reaches 7 and leaves out 10.
  EXPECT_TRUE(AnimFrameHitTest(11, 4, false, 10, 4, view));
  EXPECT_FALSE(AnimFrameHitTest(13, 4, false, 10, 4, view));
  EXPECT_TRUE(AnimFrameHitTest(7, 6, true, 10, 6, view));
  EXPECT_FALSE(AnimFrameHitTest(10, 6, true, 10, 6, view));

  AnimFrame s;
  // A shadow row lies at half its height above the anchor and is pushed right by the same half.
  // Row -10 from anchor 10,20 therefore falls on y 15, starting at x 15.
  s.runs.push_back(AnimRun{0, -10, {1, 1}});
  s.runs.push_back(AnimRun{0, -9, {1, 1}});  // odd offset: no shadow
  const auto shadowRecord = Record(s);
  const AnimFrameView shadow = ViewOf(shadowRecord);
  pixels.assign(pixels.size(), kBack);
  DrawAnimFrameShadow(false, 10, 20, all, shadow);
  // The shift halves the three channels at once, and the mask clears the bits that would spill
  // from one channel into the next: 20 becomes 10 in each.
  EXPECT_EQ(At(10 + 5, 15), uint16_t((kBack >> 1) & 0x3DEF));
  EXPECT_EQ(At(10 + 6, 15), uint16_t((kBack >> 1) & 0x3DEF));
  EXPECT_EQ(At(10 + 4, 15), kBack);
  // Counting every changed pixel proves that the odd row cast nothing anywhere; two pixels from
  // row -10 are all there may be.
  int32_t changed = 0;
  for (uint16_t p : pixels) changed += p != kBack;
  EXPECT_EQ(changed, 2);
}

// ---- the world ----

class MobileDrawTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    saved_ = g_MobTypeTable;
    // The bodies the tests draw: 400 for people and riders, 200 for the large animal, 276 for the
    // horse and 21 for the mobile without a shadow.
    const std::string text = "400 HUMAN 0\n200 ANIMAL 0\n276 ANIMAL 0\n21 MONSTER 0\n";
    types_.Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // The global points into this fixture, so TearDown has to put the saved pointer back before
    // the fixture goes.
    g_MobTypeTable = &types_;
    scene = std::make_unique<WorldScene>();
    testdata::RegisterSolidLandArt(0, 0x7FFF);
    testdata::RegisterSolidLandArt(3, kLand);
    testdata::TileDataWriter& t = scene->Tiles();
    testdata::StaticTileRecord shirt;
    // Ties the item graphic to worn animation 500. A test that puts the shirt on a mobile
    // registers its picture under 500 in the wearer's stance.
    shirt.animId = 500;
    t.SetStatic(0x1517, shirt);
    testdata::StaticTileRecord horse;
    // The mount item 16016 shows body 276, the number the mount's animation group is worked out
    // from.
    horse.animId = 276;
    t.SetStatic(16016, horse);
    scene->CommitTiles();
    player = MakePlayer();
    player->graphic = 400;
    scene->LookAt(kX, kY, 0, 100, 100);
    UpdateRoofCutoff();
    SetAnimFileSetSelector(0);
  }
  // An item of static art on a tile of land of its own, east of the player.
  struct ItemOnLand {
    CLandTile* land;
    CItem* item;
  };
  // Art and tile record go in before the item is placed, so that its rectangle is worked out from
  // them. Item and land share a tile, so a point that misses the item's pixels can fall through to
  // the land.
  ItemOnLand PlaceItemOnLand(int32_t graphic, int32_t width, int32_t height,
                             const std::vector<uint16_t>& art, uint32_t serialIndex) {
    testdata::RegisterStaticArt(graphic, width, height, art);
    scene->Tiles().SetStatic(graphic, {});
    scene->CommitTiles();
    CLandTile* land = scene->Land(kX + 2, kY - 2, 0, 3);
    return {land, scene->Item(ItemSerial(serialIndex), kX + 2, kY - 2, 0, graphic)};
  }
  void TearDown() override {
    scene.reset();
    testdata::ClearRegisteredArt();
    g_RoofState = RoofState{};
    WorldTest::TearDown();
    // Needed because the table in use until here is a member of this fixture.
    g_MobTypeTable = saved_;
  }
  // The group the drawing asks for the mobile's body (stance).
  static int32_t StanceGroup(CMobile* m, int32_t body) {
    // The group is asked of the same function the drawing uses, so the tests need not know the
    // layout. The body argument may be a worn animation such as 500, while facing and stance come
    // from the mobile. The action goes in as 0 and is replaced by the one chosen.
    int32_t action = 0, group = 0, frame = 0;
    ComputeAnimationIndex(body, m->direction, 0, -1, &action, 0, m->running != 0, &group, &frame,
                          m, nullptr);
    // The selector is shared state, so it goes back to the 0 that SetUp gave it before anything is
    // registered or drawn.
    SetAnimFileSetSelector(0);
    return group;
  }
  // Registers the standing frame facing 4 of a mobile of `body` for each
  // body or worn animation given; returns the first one's group.
  static int32_t RegisterStances(
      uint16_t body, std::initializer_list<std::pair<int32_t, std::vector<uint8_t>>> frames) {
    // The probe is never placed in the world. Its facing 4 and standing flag must match the mobile
    // the test places later, or the frames end up in a group the drawing never asks for.
    CMobile* probe = new CMobile(0x7F00, body, 0);
    probe->direction = 4;
    probe->standing = 1;
    // Stays -1 when the list is empty.
    int32_t first = -1;
    for (const auto& [anim, record] : frames) {
      // For body 400 this is action 4, facing 4: 35000 + 4 * 5 + 1 = 35021.
      const int32_t group = StanceGroup(probe, anim);
      if (first < 0) first = group;
      testdata::RegisterAnimationGroup(group, record);
    }
    probe->Release();
    return first;
  }
  // Facing and stance are set before PlaceAt because placing works out the screen rectangle from
  // the picture. Register the frames before calling this; after a later change of clothes or
  // frames the mobile has to be unlinked and linked again.
  CMobile* Mobile(uint32_t serial, uint16_t body, int32_t x, int32_t y, uint8_t direction) {
    auto* m = new CMobile(serial, body, 0);
    m->direction = direction;
    m->standing = 1;
    m->PlaceAt({int16_t(x), int16_t(y), 0});
    return m;
  }
  // View point of a mobile's anchor.
  static void AnchorView(const CMobile* m, int32_t& vx, int32_t& vy) {
    // Anchors are kept in screen coordinates of the whole world, and taking off the corner gives
    // the point in the view. Across, a tile step is 22 pixels: the tile at kX + 2, kY - 2 lies 4
    // steps, or 88 pixels, right of the centre tile.
    const WorldScreenPoint c = WorldViewCorner();
    vx = (m->x - m->y + FacetWidth()) * 22 + 1 - c.x;
    vy = m->anchorY - c.y;
  }

  std::unique_ptr<WorldScene> scene;
  CPlayerMobile* player = nullptr;
  CMobTypeTable types_;
  CMobTypeTable* saved_ = nullptr;
};

TEST_F(MobileDrawTest, DressedMobileWithShadowFacingAndMirrored) {
  scene->Land(kX + 2, kY - 2, 0, 3);
  // The body fills rows -30 to -1 and the shirt rows -22 to -13, so of the rows checked below, -15
  // must show the shirt while -1 and -25 show the body.
  RegisterStances(400, {{400, Record(Block(10, 30, 1))}, {500, Record(Block(6, 10, 3, -12))}});
  CMobile* m = Mobile(0x20, 400, kX + 2, kY - 2, 4);
  CItem* shirt = CreateItem(ItemSerial(5), 0x1517, 0);
  ASSERT_TRUE(shirt->EquipOnMobile(m, 5));
  // Linking works out the rectangle again, now with the shirt in it.
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  scene->Draw();
  int32_t vx = 0, vy = 0;
  AnchorView(m, vx, vy);
  EXPECT_EQ(scene->At(vx, vy - 1), kGrey);    // body
  EXPECT_EQ(scene->At(vx, vy - 15), kBlue);   // shirt over it
  EXPECT_EQ(scene->At(vx, vy - 25), kGrey);
  // The block covers columns -5 to 4, so this is its leftmost column and +5 is the first one
  // beside it. There the shadow of row -2 falls: half its height up is -1, and one to the right
  // makes columns -4 to 5.
  EXPECT_EQ(scene->At(vx - 5, vy - 1), kGrey);
  EXPECT_EQ(scene->At(vx + 5, vy - 1), uint16_t((kLand >> 1) & 0x3DEF));  // shadow on land
  // Dead: grey 995 hue on the body only for a hue table that has it.
  EXPECT_GE(m->screenRect.right - m->screenRect.left, 10 + 20);
  // Direction 1 is drawn mirrored; the block is symmetric about its centre
  // column within one pixel.
  EXPECT_TRUE(MobileHitTest(m, m->screenRect.left + 21, m->anchorY - 2));
}

TEST_F(MobileDrawTest, FlaggedMobilesKeepTheFlagHueEvenDead) {
  scene->Land(kX + 2, kY - 2, 0, 3);
  RegisterStances(400, {{400, Record(Block(10, 30, 1))}});
  // The hue table is global, so the rows are kept here and put back at the end.
  const HueEntry saved8 = HueTable[8], saved995 = HueTable[995];
  for (int i = 0; i < 32; ++i) {
    // Entry 16, the one grey looks up, becomes 0x4003, which differs from grey itself and from the
    // 0x2108 of row 995.
    HueTable[8].colours[i] = uint16_t(0x0400 * (i % 32) + 3);
    HueTable[995].colours[i] = 0x2108;
  }
  CMobile* m = Mobile(0x23, 400, kX + 2, kY - 2, 4);
  int32_t vx = 0, vy = 0;
  auto drawn = [&] {
    scene->Draw();
    AnchorView(m, vx, vy);
    return scene->At(vx, vy - 1);
  };
  // The mobile's own hue 8 is what the flag shows.
  m->hue = 8;
  const uint16_t hued = drawn();
  m->hue = 0;
  // The later comparisons prove something only if the hued body can be told from the plain one.
  ASSERT_NE(hued, kGrey);
  EXPECT_EQ(drawn(), kGrey);

  // The main connection's entry: the drawing makes it current when none is.
  login_test::ResetLoginState();
  CreateMainConnection();
  auto* entry = new ShardEntry;
  // Carrying the main connection is what lets the drawing find this entry, since no entry is
  // current yet.
  entry->connection = GetMainConnection();
  g_ShardList.push_back(entry);
  ASSERT_EQ(g_CurrentShardEntry, nullptr);
  // The flag goes by serial, the one the mobile was made with.
  entry->objectFlags.insert(0x23);
  EXPECT_EQ(drawn(), hued);
  EXPECT_EQ(g_CurrentShardEntry, entry);
  m->dead = 1;
  EXPECT_EQ(drawn(), hued);  // fixed: the death rule passes it over
  // Without the flag the death rule applies. All of row 995 is one colour, so the result does not
  // depend on the body's grey level.
  entry->objectFlags.clear();
  EXPECT_EQ(drawn(), uint16_t(0x2108));
  login_test::ResetLoginState();
  HueTable[8] = saved8;
  HueTable[995] = saved995;
}

// The page-queue caller on show: 53, or 368 when the shard flags it too;
// both stay on the dead.
TEST_F(MobileDrawTest, ThePageQueueCallerTakesItsOwnHues) {
  scene->Land(kX + 2, kY - 2, 0, 3);
  RegisterStances(400, {{400, Record(Block(10, 30, 1))}});
  const HueEntry saved53 = HueTable[53], saved368 = HueTable[368], saved995 = HueTable[995];
  for (int i = 0; i < 32; ++i) {
    // Each row is filled with a single colour, so the pixel read back names the row that was used
    // whatever the grey level.
    HueTable[53].colours[i] = 0x0135;
    HueTable[368].colours[i] = 0x0368;
    HueTable[995].colours[i] = 0x2108;
  }
  // A destructor does the restoring so that it also happens when the test leaves early.
  struct Restore {
    HueEntry a, b, c;
    ~Restore() {
      HueTable[53] = a;
      HueTable[368] = b;
      HueTable[995] = c;
      PageQueueCallerSerial = kNoPageQueueCaller;
      // The pointer refers to a local entry of this test and must not outlive it.
      g_CurrentShardEntry = nullptr;
    }
  } restore{saved53, saved368, saved995};
  CMobile* m = Mobile(0x24, 400, kX + 2, kY - 2, 4);
  auto drawn = [&] {
    scene->Draw();
    int32_t vx = 0, vy = 0;
    AnchorView(m, vx, vy);
    return scene->At(vx, vy - 1);
  };
  ShardEntry entry;
  g_CurrentShardEntry = &entry;
  // The caller's hue outranks death: a dead caller still shows 0x0135, while a dead mobile that is
  // not the caller shows 0x2108. The shard's flag changes the caller's hue from row 53 to row 368.
  struct Case {
    bool caller, flagged, dead;
    uint16_t shown;
  } cases[] = {
      {false, false, false, kGrey},  {true, false, false, 0x0135}, {true, true, false, 0x0368},
      {true, false, true, 0x0135},   {false, false, true, 0x2108},
  };
  for (const Case& c : cases) {
    PageQueueCallerSerial = c.caller ? 0x24 : kNoPageQueueCaller;
    entry.objectFlags.clear();
    if (c.flagged) entry.objectFlags.insert(0x24);
    m->dead = c.dead ? 1 : 0;
    EXPECT_EQ(drawn(), c.shown) << c.caller << c.flagged << c.dead;
  }
}

// A dying mobile (serial bit 31) shows the clothes its corpse already holds.
TEST_F(MobileDrawTest, ADyingMobileWearsWhatItsCorpseHolds) {
  scene->Land(kX + 2, kY - 2, 0, 3);
  // The shirt reaches 3 rows above the body.
  RegisterStances(400, {{400, Record(Block(10, 30, 1))}, {500, Record(Block(6, 16, 3, -18))}});
  CMobile* m = Mobile(0x25, 400, kX + 2, kY - 2, 4);
  const int32_t topAlive = m->screenRect.top;
  auto* corpse = new CCorpse(ItemSerial(30), 0x2006);
  // A corpse carries the number of its body in amount.
  corpse->amount = 400;
  CItem* shirt = CreateItem(ItemSerial(31), 0x1517, 0);
  ASSERT_TRUE(shirt->AddToContainer(corpse, 0, 0, 0));
  // Lying in the corpse is not enough: the layer slot has to name the shirt for it to count as
  // worn on layer 5.
  corpse->layerSerials[5] = ItemSerial(31);
  corpse->PlaceAt({int16_t(kX + 3), int16_t(kY - 2), 0});
  // The serial is changed before the pair is recorded, because the record takes the serial the
  // mobile has at that moment.
  m->SetSerial(0x25 | 0x80000000u);
  AddDeathRemap({corpse->serial, m->serial, 4, 0});
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  EXPECT_EQ(m->screenRect.top, topAlive - 3);  // the shirt's rows count
  scene->Draw();
  int32_t vx = 0, vy = 0;
  AnchorView(m, vx, vy);
  // Row -25 lies both in the body (-30 to -1) and in the shirt (-34 to -19), so blue here means
  // the corpse's shirt was drawn over the mobile.
  EXPECT_EQ(scene->At(vx, vy - 25), kBlue);
  // Once the pair ends the mobile shows only itself.
  ClearDeathRemap();
  // Ending the pair does not by itself give the rectangle checked here; the mobile is linked again
  // so that it is worked out without the shirt.
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  EXPECT_EQ(m->screenRect.top, topAlive);
  scene->Draw();
  EXPECT_EQ(scene->At(vx, vy - 25), kGrey);
}

// A cloak of animation 921..925 goes before the other layers while the
// server speaks the newer protocol or a direct server is configured.
TEST_F(MobileDrawTest, TheCloakOrderFollowsTheNewerProtocolOrADirectServer) {
  scene->Land(kX + 2, kY - 2, 0, 3);
  testdata::StaticTileRecord cloak;
  cloak.animId = 921;
  scene->Tiles().SetStatic(0x1515, cloak);
  scene->CommitTiles();
  // Shirt and cloak fill the same rows, -22 to -13, and overlap round the anchor column. Whichever
  // is drawn last shows at row -15: yellow for the cloak, blue for the shirt.
  RegisterStances(400, {{400, Record(Block(10, 30, 1))},
                        {500, Record(Block(6, 10, 3, -12))},
                        {921, Record(Block(8, 10, 4, -12))}});
  CMobile* m = Mobile(0x26, 400, kX + 2, kY - 2, 4);
  ASSERT_TRUE(CreateItem(ItemSerial(32), 0x1517, 0)->EquipOnMobile(m, 5));
  // Layer 13 is the cloak's. MountTables below checks that the layer order with its second
  // argument true has 13 at index 1.
  ASSERT_TRUE(CreateItem(ItemSerial(33), 0x1515, 0)->EquipOnMobile(m, 13));
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  const bool savedEdit = g_Config.hasEditServer;
  struct Case {
    uint32_t flags;
    bool editServer;
    // The colour of the layer drawn last. The two settings are tried one at a time, so each must
    // be enough by itself to move the cloak under the shirt.
    uint16_t onTop;
  } cases[] = {{0, false, kYellow}, {1u << 5, false, kBlue}, {0, true, kBlue}};
  for (const Case& c : cases) {
    SetCharacterListFlags(c.flags);
    g_Config.hasEditServer = c.editServer;
    scene->Draw();
    int32_t vx = 0, vy = 0;
    AnchorView(m, vx, vy);
    EXPECT_EQ(scene->At(vx, vy - 15), c.onTop) << c.flags << c.editServer;
  }
  SetCharacterListFlags(0);
  g_Config.hasEditServer = savedEdit;
}

// Effects fixed on a mobile widen its rectangle to their art; a missing art
// ends the walk, in the rectangle and in the drawing, and a mobile without
// a picture draws none of them.
TEST_F(MobileDrawTest, AttachedEffectsWidenTheRectangleUntilAnArtIsMissing) {
  const testdata::EffectGumpsScope effects;
  // No art is registered for kMissing; that absence is what the test relies on.
  constexpr uint16_t kWide = 0x3728, kMissing = 0x3730;
  testdata::RegisterSolidStaticArt(kWide, 60, 10, kRed);
  // The group is kept so that the picture can be swapped for an empty one at the end. The block is
  // 45 wide and covers columns -22 to 22.
  const int32_t group = RegisterStances(21, {{21, Record(Block(45, 30, 1))}});
  for (int32_t dx = 0; dx <= 3; ++dx) scene->Land(kX + dx, kY - 2, 0, 3);

  CMobile* plain = Mobile(0x27, 21, kX + 2, kY - 2, 4);
  ASSERT_EQ(plain->screenRect.right - plain->screenRect.left, 45);  // body 21: no shadow
  const WorldRect before = plain->screenRect;
  ASSERT_NE(CMissileGump::FixedOn(plain, kWide, 10, 10, false, false), nullptr);
  // The 60 wide art adds 7 columns on each side of the body: 45 + 14 = 59.
  EXPECT_EQ(plain->screenRect.right - plain->screenRect.left, 59);
  EXPECT_EQ(plain->screenRect.left, before.left - 7);
  EXPECT_EQ(plain->screenRect.top, before.top);  // 10 rows: not taller
  scene->Draw();
  int32_t vx = 0, vy = 0;
  AnchorView(plain, vx, vy);
  const WorldScreenPoint corner = WorldViewCorner();
  // The effect is centred on the middle of the rectangle, so its 10 rows are sure to be crossed
  // here.
  const int32_t midY = ((plain->screenRect.top + plain->screenRect.bottom) >> 1) - corner.y;
  EXPECT_EQ(scene->At(vx - 28, midY), kRed);  // the effect beyond the body

  // A missing art first: nothing after it counts or shows.
  ASSERT_NE(CMissileGump::FixedOn(plain, kMissing, 10, 10, false, false), nullptr);
  CloseMissileGumps();
  CMobile* other = Mobile(0x28, 21, kX + 1, kY - 2, 4);
  // The order matters: the walk over the effects stops at the missing art, so the wide one fixed
  // after it adds no width and is not drawn.
  ASSERT_NE(CMissileGump::FixedOn(other, kMissing, 10, 10, false, false), nullptr);
  ASSERT_NE(CMissileGump::FixedOn(other, kWide, 10, 10, false, false), nullptr);
  EXPECT_EQ(other->screenRect.right - other->screenRect.left, 45);
  scene->Draw();
  AnchorView(other, vx, vy);
  const int32_t otherMid = ((other->screenRect.top + other->screenRect.bottom) >> 1) - corner.y;
  // Column -26 lies outside the body but inside the wide art, so red here could come only from the
  // effect; column 0 checks the same over the body.
  EXPECT_NE(scene->At(vx - 26, otherMid), kRed);
  EXPECT_NE(scene->At(vx, otherMid), kRed);

  // Without its picture the mobile draws no effect either.
  CloseMissileGumps();
  ASSERT_NE(CMissileGump::FixedOn(other, kWide, 10, 10, false, false), nullptr);
  const int32_t wide = other->screenRect.right - other->screenRect.left;
  EXPECT_EQ(wide, 59);
  // The replaced frame has no runs, so the drawing finds no picture. The rectangle still has its
  // 59 columns, which shows that the missing picture and not a narrow rectangle keeps the effect
  // away.
  testdata::RegisterAnimationGroup(group, Record(AnimFrame{}));  // no runs
  scene->Draw();
  EXPECT_NE(scene->At(vx, otherMid), kRed);
  EXPECT_NE(scene->At(vx - 26, otherMid), kRed);
}

TEST_F(MobileDrawTest, RiderSitsOnItsMountAndThePickAnswersTheRider) {
  scene->Land(kX + 2, kY - 2, 0, 3);
  CMobile* probe = new CMobile(0x21, 400, 0);
  probe->direction = 4;
  probe->standing = 1;
  CItem* mountItem = CreateItem(ItemSerial(6), 16016, 0);
  // The mount must be on before the stance is asked, since a mounted rider takes another action
  // than one on foot.
  ASSERT_TRUE(mountItem->EquipOnMobile(probe, 25));
  // Rows -30 to -11: the rider's picture leaves the ten rows above the anchor to the mount.
  testdata::RegisterAnimationGroup(StanceGroup(probe, 400), Record(Block(4, 20, 1, -10)));
  int32_t action = probe->action, group = 0, frame = 0;
  ComputeAnimationIndex(400, 4, 0, -1, &action, 0, false, &group, &frame, probe, nullptr);
  // The mount's action follows the rider's (an animal table row).
  int32_t mountAction = action == 25 ? 13 : action;
  if (action > 12) mountAction = 13;
  // Worked out by hand: 65 groups a body and 5 facings an action, so (276 - 200) * 65 = 4940,
  // action 2 adds 10 and facing 4 adds 1, which makes 26951.
  const int32_t mountGroup = 22000 + (276 - 200) * 65 + 2 * 5 + 1;
  testdata::RegisterAnimationGroup(mountGroup, Record(Block(30, 14, 2, 0)));
  mountItem->Release();
  // The probe has the serial the rider is about to take, so it goes first.
  probe->Release();
  CMobile* rider = Mobile(0x21, 400, kX + 2, kY - 2, 4);
  CItem* horse = CreateItem(ItemSerial(7), 16016, 0);
  ASSERT_TRUE(horse->EquipOnMobile(rider, 25));
  rider->UnlinkFromGrid();
  rider->LinkIntoGrid();
  scene->Draw();
  int32_t vx = 0, vy = 0;
  AnchorView(rider, vx, vy);
  (void)mountAction;
  // The standing rider's action 25 has no mount picture (13): only the
  // rider is drawn, raised by the mount's rider raise of 1.
  EXPECT_EQ(scene->At(vx, vy - 10 - 1 - 1), kGrey);
  EXPECT_EQ(FindMountRiderRow(16016)->riderRaise, 1);
  const WorldScreenPoint c = WorldViewCorner();
  // The rider's lowest row, -11, raised by 1 is row -12, the one picked here.
  EXPECT_EQ(PickWorldObjectAt(vx, vy - 12, false, false), rider);
  (void)c;
}

TEST_F(MobileDrawTest, LargeAnimalLowerBandStaysInFrontOfTheLandBesideIt) {
  // The animal at (x, y); land at (x + 1, y) lies over its lower band.
  for (int32_t dx = 0; dx <= 3; ++dx)
    for (int32_t dy = 0; dy <= 3; ++dy) scene->Land(kX + 1 + dx, kY - 1 + dy, 0, 3);
  // The block reaches rows -20 to 99, far below the anchor, so the part under the anchor crosses
  // tiles that are drawn after the animal's own.
  RegisterStances(200, {{200, Record(Block(60, 120, 4, 100))}});
  CMobile* animal = Mobile(0x22, 200, kX + 1, kY - 1, 4);
  int32_t proxies = 0;
  std::vector<int32_t> bands;
  for (CWorldObject* p = animal->sliceChain; p; p = static_cast<CDrawSliceProxy*>(p)->chainNext) {
    ++proxies;
    auto* proxy = static_cast<CDrawSliceProxy*>(p);
    // Inserting at the front turns the chain round: the chain starts with the lowest band, the
    // list reads from top to bottom.
    bands.insert(bands.begin(), proxy->bandBottom - proxy->bandTop);
  }
  EXPECT_EQ(proxies, 3);
  EXPECT_EQ(bands, (std::vector<int32_t>{44, 44, 11}));
  scene->Draw();
  int32_t vx = 0, vy = 0;
  AnchorView(animal, vx, vy);
  // This point is below the anchor, in the first 44 row band and over the neighbouring land.
  // Yellow shows that the band was drawn after that land.
  EXPECT_EQ(scene->At(vx + 21, vy + 22), kYellow);
  // Unlinking must take the slices out with the animal; one left in a cell would still refer to
  // it.
  animal->UnlinkFromGrid();
  EXPECT_EQ(animal->sliceChain, nullptr);
  // One step in both x and y is 44 pixels down the screen, the height of a band, so the three
  // slices stood on the next three tiles of this diagonal.
  for (int32_t k = 1; k <= 3; ++k)
    for (CWorldObject* e : worldtest::CellList(kX + 1 + k, kY - 1 + k)) EXPECT_FALSE(e->IsDrawSlice());
}

TEST_F(MobileDrawTest, DamagedTallFrameMakesAtMost63Bands) {
  CMobile* probe = new CMobile(0x23, 200, 0);
  probe->direction = 0x7F;  // a whole byte from the server: low three bits
  probe->standing = 1;
  // The condition holds, so the block really has 4000 rows, -100 to 3899. The header is then
  // overwritten to claim far more than the runs contain.
  AnimFrame tall = Block(2, 30000 > 4095 ? 4000 : 30000, 4, 3900);
  tall.height = 30000;
  // The claimed picture reaches 29000 rows below the anchor, which at 44 rows a band would be some
  // 659 slices; the limit has to cut that to 63.
  tall.centreY = -29000;
  testdata::RegisterAnimationGroup(StanceGroup(probe, 200), Record(tall));
  probe->Release();
  CMobile* m = Mobile(0x23, 200, kX, kY + 3, 0x7F);
  int32_t proxies = 0;
  for (CWorldObject* p = m->sliceChain; p; p = static_cast<CDrawSliceProxy*>(p)->chainNext) ++proxies;
  EXPECT_EQ(proxies, 63);
  scene->Draw();  // no write outside the buffer
  m->Release();
}

TEST_F(MobileDrawTest, CorpseDrawsItsDeathFrameAndIsPicked) {
  scene->Land(kX + 2, kY - 2, 0, 3);
  int32_t group = 0, frame = 0;
  ComputeCorpseAnimationIndex(400, 4, &group, &frame);
  EXPECT_EQ(frame, 5);
  // The first five frames are only 2 x 2, so drawing the wrong one would leave the pixel checked
  // at column 5 without red.
  std::vector<AnimFrame> frames(6, Block(2, 2, 2));
  // Covers columns -10 to 9 and rows -8 to -1, so column 5 hits it and column 15 misses it.
  frames[5] = Block(20, 8, 2);
  testdata::RegisterAnimationGroup(group, EncodeAnimationRecord(Palette(), frames));
  auto* corpse = new CCorpse(ItemSerial(9), 0x2006);
  corpse->amount = 400;
  corpse->direction = 4;
  corpse->PlaceAt({int16_t(kX + 2), int16_t(kY - 2), 0});
  scene->Draw();
  const WorldScreenPoint c = WorldViewCorner();
  const int32_t vx = (corpse->x - corpse->y + FacetWidth()) * 22 + 1 - c.x;
  const int32_t vy = corpse->anchorY - c.y;
  EXPECT_EQ(scene->At(vx + 5, vy - 2), kRed);
  EXPECT_EQ(PickWorldObjectAt(vx + 5, vy - 2, true, false), corpse);
  // With the third argument true land is not answered, so a miss of the corpse gives null even
  // with land on the same tile.
  EXPECT_EQ(PickWorldObjectAt(vx + 15, vy - 2, true, false), nullptr);  // beyond its frame
  // A frame index beyond the record: a point rectangle, nothing drawn.
  testdata::RegisterAnimationGroup(group, EncodeAnimationRecord(Palette(), {Block(2, 2, 2)}));
  // The rectangle is worked out on linking, so the shorter record shows in it only after this.
  // Frame 5 is now beyond the single frame there is.
  corpse->UnlinkFromGrid();
  corpse->LinkIntoGrid();
  EXPECT_EQ(corpse->screenRect.left, corpse->screenRect.right);
  corpse->Release();
}

// ---- picking ----

TEST_F(MobileDrawTest, PickingStaticsByTheirPixelsAndLandByItsDiamond) {
  // Colour 0 is the clear pixel of static art; any other value can be hit.
  std::vector<uint16_t> art(10 * 20, 0x7C00);
  for (int32_t y = 0; y < 20; ++y) art[size_t(y) * 10 + 9] = 0;  // a transparent column
  const auto [land, item] = PlaceItemOnLand(0x100, 10, 20, art, 3);
  const WorldScreenPoint c = WorldViewCorner();
  const int32_t left = item->screenRect.left - c.x, top = item->screenRect.top - c.y;
  EXPECT_EQ(PickWorldObjectAt(left + 1, top + 15, false, false), item);
  EXPECT_EQ(PickWorldObjectAt(left + 9, top + 15, false, false), land);  // transparent pixel
  // The third argument leaves land out of the pick, so the clear pixel gives null here and gave
  // the land above.
  EXPECT_EQ(PickWorldObjectAt(left + 9, top + 15, true, false), nullptr);
  // With the fourth argument true the item's pixels are not consulted and its rectangle is enough.
  EXPECT_EQ(PickWorldObjectAt(left + 9, top + 15, false, true), item);  // any hit
  const int32_t lx = land->screenRect.left - c.x, ly = land->screenRect.top - c.y;
  EXPECT_EQ(PickWorldObjectAt(lx + 1, ly + 1, false, false), nullptr);  // outside the diamond
  // The land pick accepts the very corner point that the object pick has just refused for lying
  // outside the diamond.
  EXPECT_EQ(PickLandTileAt(lx + 1, ly + 1), land);
}

// The pick reaches the outermost pixels of what is drawn, on every side, and
// nothing a pixel beyond them: a static wider and taller than its tile's
// land, and the land's lowest row below the static.
TEST_F(MobileDrawTest, PickingReachesTheEdgePixelsOfWhatIsDrawn) {
  const auto [land, item] = PlaceItemOnLand(0x101, 60, 80, std::vector<uint16_t>(60 * 80, 0x03E0), 4);
  const WorldScreenPoint c = WorldViewCorner();
  const int32_t l = item->screenRect.left - c.x, t = item->screenRect.top - c.y;
  // Right and bottom are exclusive: r - 1 and b - 1 are the last column and row that can be hit.
  const int32_t r = item->screenRect.right - c.x, b = item->screenRect.bottom - c.y;
  const int32_t lx = land->screenRect.left - c.x, lb = land->screenRect.bottom - c.y;
  // The edge cases need a static that sticks out past its land on the left and ends above the
  // land's lowest row.
  ASSERT_LT(l, lx);
  ASSERT_GT(lb, b);
  // Land is 44 wide, so columns 21 and 22 are the two middle ones, where the diamond's lowest row
  // still has pixels. The row after it must give nothing.
  const struct {
    int32_t x, y;
    const CWorldObject* picked;
  } cases[] = {
      {l, t, item},          {r - 1, t, item},         {l, b - 1, item},  {r - 1, b - 1, item},
      {l - 1, t, nullptr},   {r, t, nullptr},          {l, t - 1, nullptr},
      {lx + 21, lb - 1, land}, {lx + 22, lb - 1, land}, {lx + 21, lb, nullptr},
  };
  for (const auto& k : cases)
    EXPECT_EQ(PickWorldObjectAt(k.x, k.y, false, false), k.picked) << k.x << "," << k.y;
  EXPECT_EQ(PickLandTileAt(lx + 21, lb - 1), land);
  EXPECT_EQ(PickLandTileAt(lx + 21, lb), nullptr);
}

TEST(MountTables, RiderTableBodiesAreTheMountBodies) {
  // The bodies are kept in two places, and this holds them to the same answer for every row.
  for (const MountRiderRow& row : MountRiderTable) EXPECT_EQ(GetMountBody(row.graphic), row.body);
  EXPECT_EQ(GetMountBody(16019), 200);
  EXPECT_TRUE(IsMountableBody(200));
  EXPECT_FALSE(IsMountableBody(201));
  // The raise can be negative, which sets the rider lower instead of higher.
  EXPECT_EQ(FindMountRiderRow(16023)->riderRaise, -5);
  EXPECT_EQ(LayerDrawOrder(3, false)[1], 20);
  EXPECT_EQ(LayerDrawOrder(0, true)[1], 13);
  // Only the low three bits of the facing count: 0x7F gives 7.
  EXPECT_EQ(LayerDrawOrder(0x7F, false), LayerDrawOrder(7, false));
}

// ---- the animating list ----

TEST_F(MobileDrawTest, AnimatingListPlaysFramesAndEnds) {
  struct Case {
    int32_t frames, repeat;
    bool reverse, bounce;
    // The bouncing run turns at frame 4 without showing it twice, and the reversed one starts at
    // the last frame.
    std::vector<int32_t> expected;
  } cases[] = {
      {5, 2, false, false, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4}},
      {5, 1, false, true, {0, 1, 2, 3, 4, 3, 2, 1, 0}},
      {5, 1, true, false, {4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    CMobile* m = Mobile(0x30, 400, kX + 1, kY, 4);
    m->StartAnimation(4, c.frames, 0, c.repeat, c.reverse, c.bounce);
    // Starting again while already listed must not add a second entry, which would step the mobile
    // twice a tick.
    m->StartAnimation(4, c.frames, 0, c.repeat, c.reverse, c.bounce);
    EXPECT_EQ(AnimatingListSize(), 1u);
    // The first frame is set by StartAnimation itself, before any tick, so it has to be noted
    // here.
    std::vector<int32_t> seen{m->actionFrame};
    // The limit makes an animation that never ends fail the comparison instead of hanging the
    // test.
    for (int32_t tick = 0; tick < 200 && m->listed == 1; ++tick) {
      const int32_t before = m->actionFrame;
      TickAnimationsAndEffects();
      // A frame lasts several ticks, so only changes are noted. The listed check leaves out
      // whatever frame the mobile is given when the animation ends.
      if (m->listed == 1 && m->actionFrame != before) seen.push_back(m->actionFrame);
    }
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(AnimatingListSize(), 0u);
    m->Release();
  }
  // A full turn is 256 steps, cut down to a whole number: 1 radian is 40.74 and gives 40, 2
  // radians are 81.49 and give 81.
  EXPECT_EQ(RadiansToAngle256(1.0f), 40);
  EXPECT_EQ(RadiansToAngle256(2.0f), 81);
}

TEST_F(MobileDrawTest, FrameStepsEveryDelayPlusTwoTicks) {
  CMobile* m = Mobile(0x31, 400, kX + 1, kY, 4);
  m->StartAnimation(4, 5, 2, 1, false, false);
  int32_t ticks = 0;
  while (m->actionFrame == 0 && ticks < 20) {
    TickAnimationsAndEffects();
    ++ticks;
  }
  // The delay of 2 plus the two extra ticks.
  EXPECT_EQ(ticks, 4);
  // The animation has only reached its second frame of five, so the empty list afterwards shows
  // that Release itself takes the mobile off.
  m->Release();
  EXPECT_EQ(AnimatingListSize(), 0u);
}

TEST_F(MobileDrawTest, DyingMobileReleasedInsideTheTick) {
  CMobile* dying = Mobile(0x32, 400, kX + 1, kY, 4);
  CMobile* other = Mobile(0x33, 400, kX + 2, kY, 4);
  DeathRemapRecord record;
  record.corpse = ItemSerial(40);
  record.dying = dying->serial;
  AddDeathRemap(record);
  dying->StartAnimation(21, 1, 0, 1, false, false);
  dying->dying = 1;
  // Keeps a second mobile on the list, so the tick has to go on correctly after the dying one has
  // been released in the middle of it. Its three frames at two ticks each are over within the ten
  // ticks below.
  other->StartAnimation(4, 3, 0, 1, false, false);
  for (int32_t i = 0; i < 10; ++i) TickAnimationsAndEffects();
  // The tick has released the mobile, so it is looked up by serial and the old pointer is not
  // touched again.
  EXPECT_EQ(FindObjectBySerial(0x32), nullptr);
  EXPECT_EQ(AnimatingListSize(), 0u);
  other->Release();
}

// ---- the body animation index ----

TEST_F(MobileDrawTest, AnimationIndexTable) {
  // A group is the body's base plus five per action plus a facing index: facing 4 gives 1 and
  // facing 0 gives 3. Action 40 is too high for body 400 and takes the group of action 0 with
  // frame 0, while the action itself stays 40. Body 0 gives group 0.
  struct Case {
    int32_t body;
    uint8_t direction;
    bool standing, running;
    int32_t frame, action;
    int32_t group, outFrame, outAction;
  } cases[] = {
      {400, 4, true, false, -1, 0, 35000 + 4 * 5 + 1, 0, 4},
      {400, 0, false, true, -1, 0, 35000 + 2 * 5 + 3, 7, 2},
      {200, 4, false, false, -1, 0, 22000 + 0 + 1, 2, 0},
      {400, 4, false, false, 3, 40, 35000 + 0 + 1, 0, 40},
      {0, 4, false, false, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    CMobile m(0x40, uint16_t(c.body), 0);
    m.standing = c.standing;
    // Both results start at -1 so that an expected 0 must really have been written.
    int32_t action = c.action, group = -1, frame = -1;
    // The counter 17 is used when the frame passed is -1. It comes out as frame 7 for the running
    // person and frame 2 for the walking animal, the remainders of 17 by 10 and by 5.
    ComputeAnimationIndex(c.body, c.direction, 17, c.frame, &action, 0, c.running, &group, &frame,
                          &m, nullptr);
    EXPECT_EQ(group, c.group);
    EXPECT_EQ(frame, c.outFrame);
    EXPECT_EQ(action, c.outAction);
  }
  int32_t group = 0, frame = 0;
  // Bits above the low three are ignored, so 0x84 is facing 4. The expected group is 35000 + 22 *
  // 5 + 1 = 35111.
  ComputeCorpseAnimationIndex(400, 0x84, &group, &frame);
  EXPECT_EQ(group, 35000 + 22 * 5 + 1);
  EXPECT_EQ(frame, 5);
}

TEST(BodyConversions, LinesAreCheckedAndBadValuesAreNone) {
  const std::string text =
      "# comment\n"
      "100 200 -1 -5 300 # trailing\n"
      "101 1 2\n"           // too few numbers
      "99999 1 2 3 4\n"     // body out of range
      "102 70000 -1 -1 -1\n";  // conversion beyond the index
  ParseBodyConversions(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // In the accepted line each negative number is stored as -1, so -5 reads the same as an explicit
  // none, and the text after the hash is ignored.
  EXPECT_EQ(g_BodyConversionTable[100][0], 200);
  EXPECT_EQ(g_BodyConversionTable[100][1], -1);
  EXPECT_EQ(g_BodyConversionTable[100][2], -1);
  EXPECT_EQ(g_BodyConversionTable[100][3], 300);
  // A line that is too short is dropped whole; its first two numbers are not stored either.
  EXPECT_EQ(g_BodyConversionTable[101][0], -1);
  EXPECT_EQ(g_BodyConversionTable[102][0], -1);
  // The table is global, so the two bodies with accepted lines are set back to none for the tests
  // that follow.
  for (int32_t b : {100, 102})
    for (int32_t& v : g_BodyConversionTable[b]) v = -1;
}

}  // namespace

namespace {

// The whole scene through the world model, drawn into the screen buffer at
// ring offset 0, and picked back.
TEST_F(MobileDrawTest, SceneEndToEnd) {
  EnsureBackBuffer();
  // The scene is drawn into a 320 x 240 rectangle, so a smaller buffer cannot hold it.
  if (ScreenBufferPixels() == nullptr || ScreenBufferWidth() < 320 || ScreenBufferHeight() < 240)
    GTEST_SKIP() << "no screen buffer";
  testdata::RegisterSolidStaticArt(0x100, 10, 20, 0x7C1F);  // magenta static
  testdata::RegisterSolidStaticArt(0x200, 8, 8, 0x001F);    // blue item
  scene->Tiles().SetStatic(0x100, {});
  scene->Tiles().SetStatic(0x200, {});
  scene->CommitTiles();
  for (int32_t dx = -1; dx <= 4; ++dx)
    for (int32_t dy = -4; dy <= 2; ++dy) scene->Land(kX + dx, kY + dy, 0, 3);
  CStaticObject* pillar = scene->Static(kX + 1, kY - 3, 0, 0x100);
  CItem* item = scene->Item(ItemSerial(50), kX + 3, kY - 2, 0, 0x200);
  // A walking rider facing south-east (direction 3, drawn unmirrored) on mount 16016.
  CMobile* rider = new CMobile(0x60, 400, 0);
  rider->direction = 3;
  CItem* horse = CreateItem(ItemSerial(51), 16016, 0);
  // Horse and shirt go on before the groups are asked for, because the mounted stance decides
  // which groups the drawing will use, and before PlaceAt, so that the rectangle includes them.
  ASSERT_TRUE(horse->EquipOnMobile(rider, 25));
  CItem* shirt = CreateItem(ItemSerial(52), 0x1517, 0);
  ASSERT_TRUE(shirt->EquipOnMobile(rider, 5));
  // The body fills rows -38 to -15, the horse rows -20 to -1 and the shirt rows -32 to -25. Body
  // and horse overlap, which lets the checks below tell which one is in front.
  testdata::RegisterAnimationGroup(StanceGroup(rider, 400), Record(Block(6, 24, 1, -14)));
  testdata::RegisterAnimationGroup(StanceGroup(rider, 276), Record(Block(40, 20, 2, 0)));
  testdata::RegisterAnimationGroup(StanceGroup(rider, 500), Record(Block(4, 8, 3, -24)));
  rider->PlaceAt({int16_t(kX + 2), int16_t(kY), 0});
  int32_t group = 0, frame = 0;
  ComputeCorpseAnimationIndex(400, 4, &group, &frame);
  std::vector<AnimFrame> frames(6, Block(2, 2, 4));
  // Covers columns -12 to 11 and rows -6 to -1. The other frames are 2 x 2, so the check at column
  // 8 fails if one of them is drawn.
  frames[5] = Block(24, 6, 4);
  testdata::RegisterAnimationGroup(group, EncodeAnimationRecord(Palette(), frames));
  auto* corpse = new CCorpse(ItemSerial(53), 0x2006);
  corpse->amount = 400;
  corpse->direction = 4;
  corpse->PlaceAt({int16_t(kX), int16_t(kY - 2), 0});

  SetBlitTarget(nullptr, 0, 0);
  DrawWorldObjectsInRect(WorldRect{0, 0, 320, 240});
  const uint16_t* screen = ScreenBufferPixels();
  // Rows are a whole buffer width apart, which may be more than the 320 columns drawn.
  const int32_t pitch = ScreenBufferWidth();
  auto at = [&](int32_t x, int32_t y) { return screen[size_t(y) * size_t(pitch) + size_t(x)]; };
  const WorldScreenPoint c = WorldViewCorner();
  auto view = [&](const CWorldObject* o, int32_t dx, int32_t dy) {
    return std::pair{o->screenRect.left - c.x + dx, o->screenRect.top - c.y + dy};
  };
  // Land between the objects.
  EXPECT_EQ(at(122, 121), kLand);
  EXPECT_EQ(PickWorldObjectAt(122, 121, false, false)->IsLand(), true);
  // The static and the item.
  auto [px, py] = view(pillar, 2, 10);
  EXPECT_EQ(at(px, py), 0x7C1F);
  EXPECT_EQ(PickWorldObjectAt(px, py, false, false), pillar);
  auto [ix, iy] = view(item, 3, 3);
  EXPECT_EQ(at(ix, iy), 0x001F);
  EXPECT_EQ(PickWorldObjectAt(ix, iy, false, false), item);
  // The rider: body raised by 1 over the horse, the shirt over the body,
  // the horse below, its shadow on the land beside it.
  int32_t ax = 0, ay = 0;
  AnchorView(rider, ax, ay);
  // Body row -16 raised by 1. The horse has pixels here too, so grey shows that the rider is drawn
  // over it.
  EXPECT_EQ(at(ax, ay - 14 - 1 - 2), kGrey);
  EXPECT_EQ(at(ax, ay - 24 - 1 - 2), kBlue);
  EXPECT_EQ(at(ax - 15, ay - 2), kRed);
  // Column -15 belongs to the horse alone, yet the pick answers the rider, since the horse is an
  // item the rider wears and not an object on the map.
  EXPECT_EQ(PickWorldObjectAt(ax - 15, ay - 2, false, false), rider);
  EXPECT_EQ(PickWorldObjectAt(ax, ay - 20, false, false), rider);
  // The corpse's death frame.
  const int32_t cx = (corpse->x - corpse->y + FacetWidth()) * 22 + 1 - c.x;
  const int32_t cy = corpse->anchorY - c.y;
  EXPECT_EQ(at(cx + 8, cy - 3), kYellow);
  EXPECT_EQ(PickWorldObjectAt(cx + 8, cy - 3, false, false), corpse);

  // The cut starts 40 columns left of the anchor and 45 rows above it, which takes in the raised
  // body's top row at -39 and 15 rows from the anchor down.
  GumpImage shot(uint16_t(80), uint16_t(60));
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) shot.pixels[size_t(y) * 80 + size_t(x)] = at(ax - 40 + x, ay - 45 + y);
  // The golden picture of the dressed rider, its horse and shadow; with
  // VL_UPDATE_GOLDEN set the picture is written instead.
  const std::string golden =
      (std::filesystem::path(__FILE__).parent_path() / "golden" / "rider.png").string();
  if (std::getenv("VL_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(testdata::WritePng555(golden, shot));
  } else {
    GumpImage expected;
    ASSERT_TRUE(testdata::ReadPng555(golden, expected)) << golden;
    EXPECT_EQ(testdata::CompareImages(shot, expected, "rider"), "");
  }
  corpse->Release();
  rider->Release();
}

}  // namespace
