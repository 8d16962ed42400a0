// Mobiles sitting on chairs: the facing a chair allows, the sitting group,
// the remap tables, and the picture drawn, measured and hit-tested.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/hues.h"
#include "net/shards.h"
#include "services/page_queue.h"
#include "tests/support/anim_writers.h"
#include "tests/support/art_writer.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "world/effects.h"
#include "view/sitting.h"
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

// Checks how a mobile on a chair is recognised, turned, drawn, measured and hit-tested. The first
// tests call the plain functions: a chair's mask picks a facing, the facing picks an animation
// record, and remap tables move that record's pixels into the bent picture. SittingDraw then runs
// the whole path on a small scene with one animation block of a known colour, so that single
// pixels show which column, row and hue entry was used. The fixture replaces global tables and has
// to put them back.
constexpr int32_t kX = 1000, kY = 1000;
constexpr int32_t kChair = 2894;  // facing 2 only, no offsets
constexpr uint16_t kHue = 10;

// Bit n of the mask allows facing 2n, so 5 allows 0 and 4, and facing 3 turns to 4. Facing 5 with
// mask 31 is equally far from 4 and 6 and takes 6; an empty mask also gives 6.
TEST(Sitting, TheNearestAllowedFacingIsTaken) {
  struct Case {
    int32_t facing, mask, expected;
  } cases[] = {{7, 2, 2}, {0, 4, 4}, {0, 1, 0}, {3, 5, 4}, {1, 8, 6}, {5, 31, 6}, {2, 0, 6}};
  for (const Case& c : cases)
    EXPECT_EQ(FaceAllowedChairDirection(c.facing, c.mask), c.expected) << c.facing << "/" << c.mask;
}

TEST(Sitting, ChairRowsAndTheSittingGroup) {
  ASSERT_NE(FindChairRow(2864), nullptr);
  EXPECT_EQ(FindChairRow(2864)->mask, 8);
  EXPECT_EQ(FindChairRow(2864)->yFacing24, -8);
  EXPECT_EQ(FindChairRow(4635)->overdraw, 3);
  EXPECT_EQ(FindChairRow(2920)->mask, 5);
  EXPECT_EQ(FindChairRow(3318)->mask, 21);
  EXPECT_EQ(FindChairRow(15872)->mask, 10);
  EXPECT_EQ(FindChairRow(1), nullptr);
  int32_t index = 0, frame = -1, ghost = 0;
  bool mirrored = false;
  ComputeSittingAnimationIndex(400, 0, index, frame, mirrored);
  // 400 * 175 - 35000 is 35000, where the body's records start. Facing 0 uses group 25 with stored
  // direction 3, mirrored: 35128. Facing 4 uses group 4 with direction 1, not mirrored: 35021.
  EXPECT_EQ(index, 400 * 175 - 35000 + 25 * 5 + 3);
  EXPECT_EQ(frame, 0);
  EXPECT_TRUE(mirrored);
  ComputeSittingAnimationIndex(402, 0, ghost, frame, mirrored);
  EXPECT_EQ(ghost, index) << "a ghost sits with the living body's frames";
  ComputeSittingAnimationIndex(400, 4, index, frame, mirrored);
  EXPECT_EQ(index, 400 * 175 - 35000 + 4 * 5 + 1);
  EXPECT_FALSE(mirrored);
}

TEST(Sitting, RemapTablesBendTheWorkImage) {
  EXPECT_EQ(SittingRemapEntry(0, 25, 10), 0);
  // An entry is work row * 64 + work column for the given table, picture row and picture column.
  // Here row 30, column 10 reads work row 4, column 7, three columns to the left.
  EXPECT_EQ(SittingRemapEntry(0, 30, 10), 4 * 64 + 7);
  // Three to the left of column 1 would leave the row, so the column is held at 0; table 3 holds
  // 62 at 63 on the other side. Without the limit an entry would point into a neighbouring row.
  EXPECT_EQ(SittingRemapEntry(0, 30, 1), 4 * 64 + 0);
  EXPECT_EQ(SittingRemapEntry(3, 30, 62), 4 * 64 + 63);
  EXPECT_EQ(SittingRemapEntry(1, 11, 5), 0);
  EXPECT_EQ(SittingRemapEntry(1, 20, 5), 8 * 64 + 5);
  EXPECT_EQ(SittingRemapEntry(1, 60, 20), 49 * 64 + 18);
  EXPECT_EQ(SittingRemapEntry(2, 60, 20), 49 * 64 + 22);
  EXPECT_EQ(SittingRemapEntry(1, 100, 5), 92 * 64 + 0);
  EXPECT_EQ(SittingRemapEntry(2, 100, 60), 92 * 64 + 63);
  EXPECT_EQ(SittingRemapEntry(4, 0, 0), 0);
}

class SittingDraw : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    saved_ = g_MobTypeTable;
    const std::string text = "400 HUMAN 0\n";
    types_.Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    g_MobTypeTable = &types_;
    savedHue_ = HueTable[kHue];
    // Each shade gets its own colour, and the low bit keeps shade 0 from being 0, so a pixel tells
    // which shade was taken: shade 16 is 0x0201.
    for (int32_t i = 0; i < 32; ++i) HueTable[kHue].colours[i] = uint16_t(i << 5 | 1);
    scene = std::make_unique<WorldScene>();
    testdata::RegisterSolidLandArt(3, 0x03E0);
    testdata::RegisterSolidStaticArt(kChair, 2, 2, 0x7C00);
    scene->Tiles().SetStatic(kChair, {});
    scene->CommitTiles();
    MakePlayer();
    scene->LookAt(kX, kY, 0, 140, 120);
    UpdateRoofCutoff();
    SetAnimFileSetSelector(0);
  }
  void TearDown() override {
    scene.reset();
    testdata::ClearRegisteredArt();
    HueTable[kHue] = savedHue_;
    g_MobTypeTable = saved_;
    g_RoofState = RoofState{};
    WorldTest::TearDown();
  }
  // An 8 x 24 block of palette 1 (grey 16) standing on the anchor.
  static std::vector<uint8_t> Block() {
    AnimFrame f;
    f.centreX = 4;
    f.centreY = 0;
    f.width = 8;
    f.height = 24;
    for (int32_t row = -24; row < 0; ++row) f.runs.push_back(AnimRun{-4, row, std::vector<uint8_t>(8, 1)});
    std::vector<uint16_t> palette(256, 0);
    // All three 5-bit channels are 16, which makes the hue lookup take shade 16, the one the tests
    // compare with.
    palette[1] = 0x4210;
    return testsupport::EncodeAnimationRecord(palette, {f});
  }
  CMobile* Sitter() {
    int32_t index = 0, frame = 0;
    bool mirrored = false;
    ComputeSittingAnimationIndex(400, 2, index, frame, mirrored);
    SetAnimFileSetSelector(0);
    // The block is registered under the sitting record alone, so a block on the screen also shows
    // that the sitting record was looked up.
    testdata::RegisterAnimationGroup(index, Block());
    auto* m = new CMobile(0x60, 400, 0);
    m->hue = kHue;
    m->direction = 7;  // turned to the chair's facing 2
    m->standing = 1;
    m->PlaceAt({int16_t(kX), int16_t(kY), 0});
    return m;
  }
  // The mobile's world-screen point.
  static void Point(const CMobile* m, int32_t& x, int32_t& y) {
    x = (m->x - m->y + FacetWidth()) * 22 + 1;
    y = (m->x + m->y) * 22 + 20;
  }
  std::unique_ptr<WorldScene> scene;
  CMobTypeTable types_;
  CMobTypeTable* saved_ = nullptr;
  HueEntry savedHue_;
};

TEST_F(SittingDraw, AMobileOnAChairIsDrawnBentWithItsHue) {
  CMobile* m = Sitter();
  EXPECT_FALSE(IsSittingOnChair(m));
  scene->Static(kX, kY, 0, kChair);
  EXPECT_TRUE(IsSittingOnChair(m));
  // The mobile entered the grid before the chair was there; linking it again has it measured as a
  // sitter.
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  scene->Draw();
  int32_t px = 0, py = 0;
  Point(m, px, py);
  const WorldScreenPoint c = WorldViewCorner();
  // Work rows 64..79 show at picture rows 72..87, columns moved 8 right:
  // picture (40, 80) shows work (32, 72), inside the block.
  const int32_t vx = px - 32 - c.x, vy = py - 80 - c.y;
  const uint16_t hued = HueTable[kHue].colours[16];
  EXPECT_EQ(scene->At(vx + 40, vy + 80), hued);
  // The block's first work column is 32 - 4 = 28, shown at picture column 28 + 8 = 36, so 36 is
  // hued and 35 is already outside.
  EXPECT_EQ(scene->At(vx + 36, vy + 80), hued);
  EXPECT_NE(scene->At(vx + 35, vy + 80), hued);
  EXPECT_NE(scene->At(vx + 40, vy + 88), hued);
  // The hit test follows the picture.
  EXPECT_TRUE(MobileHitTest(m, px - 32 + 40, py - 80 + 80));
  EXPECT_FALSE(MobileHitTest(m, px - 32 + 20, py - 80 + 80));
  // The rectangle: the frame's box widened by 16, 16 up and 32 down.
  EXPECT_EQ(m->screenRect.left, px - 4 - 16);
  EXPECT_EQ(m->screenRect.right, px + 4 + 16);
  EXPECT_EQ(m->screenRect.top, py - 24 - 16);
  EXPECT_EQ(m->screenRect.bottom, py + 32);
  // Standing, the same hue entry colours the body.
  int32_t action = 0, group = 0, frame = 0;
  ComputeAnimationIndex(400, m->direction, 0, -1, &action, 0, false, &group, &frame, m, nullptr);
  SetAnimFileSetSelector(0);
  testdata::RegisterAnimationGroup(group, Block());
  m->queuedSteps = 1;  // moving: no longer sitting
  EXPECT_FALSE(IsSittingOnChair(m));
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  scene->Draw();
  EXPECT_EQ(scene->At(px - c.x, py - c.y - 5), hued);
  m->queuedSteps = 0;
}

// The shard's hues reach a sitting mobile as they reach a standing one: 8
// for the flagged, 53 for the page-queue caller, 368 for both; every part
// takes entry h of the hue table.
TEST_F(SittingDraw, TheShardsForcedHuesColourTheSitter) {
  CMobile* m = Sitter();
  scene->Static(kX, kY, 0, kChair);
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  ASSERT_TRUE(IsSittingOnChair(m));
  // Each hue and the entry before it (a wrong choice would show that one).
  const uint16_t hues[] = {8, 53, 368};
  struct Restore {
    HueEntry saved[3][2];
    const uint16_t* hues;
    // Runs on every normal way out of the test, a failed assertion included. It also clears the
    // shard pointer, which refers to a local object, and the caller serial, so that later tests
    // see neither.
    ~Restore() {
      for (int32_t i = 0; i < 3; ++i) {
        HueTable[hues[i]] = saved[i][0];
        HueTable[hues[i] - 1] = saved[i][1];
      }
      PageQueueCallerSerial = kNoPageQueueCaller;
      g_CurrentShardEntry = nullptr;
    }
  } restore{{}, hues};
  for (int32_t i = 0; i < 3; ++i) {
    restore.saved[i][0] = HueTable[hues[i]];
    restore.saved[i][1] = HueTable[hues[i] - 1];
    // Shade 16 becomes 0x0410, 0x0810 and 0x0C10 for the three hues, all distinct, and the entries
    // before them are plain 0x7FFF, so taking entry h - 1 cannot pass unnoticed.
    for (int32_t c = 0; c < 32; ++c) HueTable[hues[i]].colours[c] = uint16_t(0x0400 * (i + 1) + c);
    for (int32_t c = 0; c < 32; ++c) HueTable[hues[i] - 1].colours[c] = 0x7FFF;
  }
  ShardEntry entry;
  g_CurrentShardEntry = &entry;
  int32_t px = 0, py = 0;
  Point(m, px, py);
  const WorldScreenPoint c = WorldViewCorner();
  const int32_t vx = px - 32 - c.x, vy = py - 80 - c.y;
  struct Case {
    bool flagged, caller;
    uint16_t shown;
  } cases[] = {{false, false, HueTable[kHue].colours[16]},
               {true, false, HueTable[8].colours[16]},
               {false, true, HueTable[53].colours[16]},
               {true, true, HueTable[368].colours[16]}};
  for (const Case& k : cases) {
    entry.objectFlags.clear();
    if (k.flagged) entry.objectFlags.insert(m->serial);
    PageQueueCallerSerial = k.caller ? m->serial : kNoPageQueueCaller;
    // The mobile is not linked again between rounds, so the flag and the caller have to take
    // effect at the draw itself.
    scene->Draw();
    EXPECT_EQ(scene->At(vx + 40, vy + 80), k.shown) << k.flagged << k.caller;
  }
}

// Effects fixed on a sitting mobile widen its rectangle to their art.
TEST_F(SittingDraw, AttachedEffectsWidenTheSittersRectangle) {
  const testdata::EffectGumpsScope effects;
  testdata::RegisterSolidStaticArt(0x3728, 60, 100, 0x7C00);
  CMobile* m = Sitter();
  scene->Static(kX, kY, 0, kChair);
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  ASSERT_TRUE(IsSittingOnChair(m));
  const WorldRect sitting = m->screenRect;  // 40 x 72
  ASSERT_EQ(sitting.right - sitting.left, 40);
  ASSERT_EQ(sitting.bottom - sitting.top, 72);
  ASSERT_NE(CMissileGump::FixedOn(m, 0x3728, 10, 10, false, false), nullptr);
  // The 60 x 100 art is centred on the 40 x 72 rectangle: (60 - 40) / 2 = 10 on each side, (100 -
  // 72) / 2 = 14 above and below.
  EXPECT_EQ(m->screenRect.left, sitting.left - 10);
  EXPECT_EQ(m->screenRect.right, sitting.right + 10);
  EXPECT_EQ(m->screenRect.top, sitting.top - 14);
  EXPECT_EQ(m->screenRect.bottom, sitting.bottom + 14);
}

TEST_F(SittingDraw, OnlyLivingHumansAtRestSit) {
  CMobile* m = Sitter();
  scene->Static(kX, kY, 0, kChair);
  ASSERT_TRUE(IsSittingOnChair(m));
  // Each condition is put back before the next is tried, so that a refusal has just one cause.
  m->animating = 1;
  EXPECT_FALSE(IsSittingOnChair(m));
  m->animating = 0;
  m->graphic = 200;  // not human
  EXPECT_FALSE(IsSittingOnChair(m));
  m->graphic = 400;
  m->SetDeadFlag(1);
  EXPECT_FALSE(IsSittingOnChair(m));
  m->SetDeadFlag(0);
  // A chair 2 z away does not count.
  CMobile* other = new CMobile(0x61, 400, 0);
  // This mobile is human, at rest and alive on the chair's tile, so the height difference of 2
  // alone keeps it from sitting.
  other->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  scene->Static(kX + 1, kY, 2, kChair);
  EXPECT_FALSE(IsSittingOnChair(other));
}

}  // namespace
