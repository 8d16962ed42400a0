// Land, statics and items drawn through the world model into a buffer, the
// roof cut-off and the stretched land set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/anim_data.h"
#include "core/config.h"
#include "platform/display.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/world_view.h"
#include "tests/support/art_writer.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/land_blit.h"
#include "world/multi_preview.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "world/world_draw.h"

namespace {

using testdata::WorldScene;

constexpr uint16_t kLand = 0x03E0;    // green
constexpr uint16_t kStatic = 0x7C00;  // red
constexpr uint16_t kItem = 0x001F;    // blue
constexpr int32_t kX = 1000, kY = 1000;  // the fixture's centre

// Only the flags are set; the rest of the record keeps its defaults, so a test changes one
// property of a graphic at a time.
testdata::StaticTileRecord Flags(uint32_t flags) {
  testdata::StaticTileRecord r;
  r.flags = flags;
  return r;
}

// Gives each test a world with a player, solid-colour art and a view fixed on the centre tile.
// Objects are added through the scene, drawn into its buffer with Draw, and single pixels are read
// back with At.
class WorldDrawTest : public worldtest::WorldTest {
 protected:
  // The base set-up runs first because the scene and the player are built on its world. LookAt
  // puts the top left of the centre tile's 44 x 44 box at (100, 100) in the buffer, so the box
  // covers 100 to 143 both ways; the pixel positions in the tests below follow from that.
  void SetUp() override {
    WorldTest::SetUp();
    scene = std::make_unique<WorldScene>();
    // Graphic 0 gets a colour unlike the other art, so a tile that falls back to it can be told
    // from one drawn with kLand.
    testdata::RegisterSolidLandArt(0, 0x7FFF);
    testdata::RegisterSolidLandArt(3, kLand);
    testdata::RegisterSolidStaticArt(0x100, 10, 20, kStatic);
    testdata::RegisterSolidStaticArt(0x200, 8, 8, kItem);
    scene->Tiles().SetStatic(0x100, {});
    scene->Tiles().SetStatic(0x200, {});
    scene->CommitTiles();
    player = MakePlayer();
    scene->LookAt(kX, kY, 0, 100, 100);
    UpdateRoofCutoff();
  }
  // The scene goes before the base fixture tears down the world it refers to. The config switches
  // and the roof state are globals that outlive a test, so they are put back here or they would
  // leak into the next one.
  void TearDown() override {
    scene.reset();
    testdata::ClearRegisteredArt();
    g_Config.censorBlood = g_Config.omitBlood = g_Config.censorFlesh = false;
    g_RoofState = RoofState{};
    WorldTest::TearDown();
  }
  std::unique_ptr<WorldScene> scene;
  CPlayerMobile* player = nullptr;
};

TEST_F(WorldDrawTest, LandDiamondRowsFollowTheStoredLayout) {
  scene->Land(kX, kY, 0, 3);
  scene->Draw();
  // Row 0: the two middle columns; row 21: all 44; row 22: one narrower on
  // the left; row 43: nothing.
  EXPECT_EQ(scene->At(100 + 20, 100), WorldScene::kBack);
  EXPECT_EQ(scene->At(100 + 21, 100), kLand);
  EXPECT_EQ(scene->At(100 + 22, 100), kLand);
  EXPECT_EQ(scene->At(100 + 23, 100), WorldScene::kBack);
  EXPECT_EQ(scene->At(100, 121), kLand);
  EXPECT_EQ(scene->At(143, 121), kLand);
  EXPECT_EQ(scene->At(100, 122), WorldScene::kBack);
  EXPECT_EQ(scene->At(101, 122), kLand);
  EXPECT_EQ(scene->At(142, 122), kLand);
  EXPECT_EQ(scene->At(143, 122), WorldScene::kBack);
  for (int32_t c = 0; c < 44; ++c) EXPECT_EQ(scene->At(100 + c, 143), WorldScene::kBack);
  // Rows 0 to 21 hold 2 + 4 + ... + 44 = 506 pixels. Row 22 is read from one pixel further on,
  // which matches its left edge standing at column 101 instead of 100.
  EXPECT_EQ(LandRowOffset[22], 507);
}

// A tile that no clip cuts is copied row by row in sizes fixed when
// compiling; cut into halves by clips it goes row by row through the
// clipped copy. Both draw the same pixels, wherever the tile stands.
TEST_F(WorldDrawTest, AWholeLandTileDrawsWhatItsClippedHalvesDraw) {
  std::vector<uint16_t> stored(kLandArtPixels);
  // Neighbouring pixels differ, so a row copied from the wrong place or shifted by one shows up.
  // The low bit keeps each value from being zero.
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint16_t((i * 41 + 7) & 0x7FFF) | 1;
  testdata::RegisterArt(5, testdata::EncodeLandArtPixels(stored));
  constexpr int32_t kW = 64, kH = 60;
  std::vector<uint16_t> whole(size_t(kW) * kH), halves(size_t(kW) * kH);
  // The places include the tight fits in the 64 x 60 buffer. At (20, 17) the tile touches the
  // right edge and its empty row 43 falls on y = 60, just below the buffer; at (3, 16) all 44 rows
  // fit exactly.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 7}, std::pair{20, 17}, std::pair{3, 16}}) {
    std::fill(whole.begin(), whole.end(), WorldScene::kBack);
    SetBlitTarget(whole.data(), kW, kH);
    BlitLandTile(5, x, y, GumpRect{0, 0, kW, kH});
    // Right and bottom edges are exclusive, so the two clips share the line y + 21 or x + 22
    // without overlapping, and together they cover the whole tile.
    for (const bool across : {false, true}) {
      std::fill(halves.begin(), halves.end(), WorldScene::kBack);
      SetBlitTarget(halves.data(), kW, kH);
      if (across) {
        BlitLandTile(5, x, y, GumpRect{0, 0, kW, y + 21});
        BlitLandTile(5, x, y, GumpRect{0, y + 21, kW, kH});
      } else {
        BlitLandTile(5, x, y, GumpRect{0, 0, x + 22, kH});
        BlitLandTile(5, x, y, GumpRect{x + 22, 0, kW, kH});
      }
      EXPECT_EQ(whole, halves) << "at " << x << "," << y << (across ? " cut across" : " cut down");
    }
    // Two blank buffers would also compare equal, so this makes sure that something was drawn.
    EXPECT_NE(std::count(whole.begin(), whole.end(), WorldScene::kBack), kW * kH);
  }
}

TEST_F(WorldDrawTest, LandIsGreyWhileThePlayerIsDeadAndClippedToTheRectangle) {
  scene->Land(kX, kY, 0, 3);
  player->SetDeadFlag(1);
  // The right edge of 122 is exclusive: column 121 is the last one drawn, and it must hold the
  // grey table's entry for the land colour.
  scene->Draw(WorldRect{0, 0, 122, 240});
  EXPECT_EQ(scene->At(121, 121), GetGreyTable()[kLand]);
  EXPECT_EQ(scene->At(122, 121), WorldScene::kBack);
}

TEST_F(WorldDrawTest, InvisibleLandAndMissingArtFallBack) {
  scene->Land(kX, kY, 0, 2);  // never drawn
  scene->Land(kX + 1, kY - 1, 0, 77);  // no art 77: art 0
  scene->Draw();
  EXPECT_EQ(scene->At(122, 121), WorldScene::kBack);
  // One tile east and one north moves the box (1 + 1) * 22 = 44 pixels right and (1 - 1) * 22 = 0
  // down, so this is the same spot of the neighbouring tile.
  EXPECT_EQ(scene->At(122 + 44, 121), 0x7FFF);
}

TEST_F(WorldDrawTest, StaticStandsOnItsTileOverTheLand) {
  scene->Land(kX, kY, 0, 3);
  CStaticObject* s = scene->Static(kX, kY, 0, 0x100);
  // bottom = depth * 22 + 43, centred on the column.
  EXPECT_EQ(s->screenRect.right - s->screenRect.left, 10);
  EXPECT_EQ(s->screenRect.bottom - s->screenRect.top, 20);
  scene->Draw();
  // The art is 10 x 20: centred on column 122 it starts at 117, and with its bottom edge at 143 it
  // starts at row 123. It covers columns 117 to 126 and rows 123 to 142, which the later tests
  // rely on when they read (120, 130).
  const int32_t left = 100 + 22 - 5, top = 100 + 43 - 20;
  EXPECT_EQ(scene->At(left, top), kStatic);
  EXPECT_EQ(scene->At(left + 9, top + 19), kStatic);
  EXPECT_EQ(scene->At(left + 10, top + 10), kLand);
  EXPECT_EQ(scene->At(left, top - 1), kLand);
}

TEST_F(WorldDrawTest, InvisibleAndNoDrawGraphicsDrawNothing) {
  // All three graphics get real art, so an empty result cannot come from a missing picture.
  // Graphics 1 and 8600 are left out by their number, 0x300 by its tile flag.
  testdata::RegisterSolidStaticArt(1, 10, 20, kStatic);
  testdata::RegisterSolidStaticArt(8600, 10, 20, kStatic);
  testdata::RegisterSolidStaticArt(0x300, 10, 20, kStatic);
  testdata::TileDataWriter& t = scene->Tiles();
  t.SetStatic(0x300, Flags(0x10000));
  scene->CommitTiles();
  scene->Land(kX, kY, 0, 3);
  scene->Static(kX, kY, 0, 1);
  scene->Static(kX, kY, 0, 8600);
  scene->Static(kX, kY, 0, 0x300);
  scene->Draw();
  EXPECT_EQ(scene->At(122, 130), kLand);
}

// The span operation each mode reaches: the static's pixel over the land
// must be the operation's result.
struct ModeCase {
  uint32_t tileFlags;
  // Counted from 1, with 0 for no hue; the span operations take the index from 0.
  uint16_t hue;
  uint32_t extraBits;
  // Null when the land must stay as it was. Otherwise the test runs the operation itself on one
  // land pixel to get the expected colour.
  SpanOp op;
};

// Each case draws one static over the land and compares a pixel with the result of calling the
// expected operation directly, so the test checks which operation is chosen and not the arithmetic
// inside it.
TEST_F(WorldDrawTest, TileFlagsAndHueChooseTheSpanOperation) {
  const ModeCase cases[] = {
      {0, 0, 0, SpanCopy},
      {0, 10, 0, SpanHueByRed},
      {0x8, 0, 0, SpanTranslucent},
      {0x8, 10, 0, SpanHueTranslucent},
      {0x40000, 10, 0, SpanPartialHue},
      {0x40008, 10, 0, SpanPartialHueTranslucent},
      {0x40008, 0, 0, SpanTranslucent},
      {0x20000 | 0x8, 0, 0, SpanTranslucentLight},
      {0x20000, 10, 0, SpanHueByRed},
      {0, 0, 0x10, SpanTintReddish},
      {0, 0, 0x4, nullptr},  // draws nothing
      {0, 0, 0x20, NoOp},
  };
  scene->Land(kX, kY, 0, 3);
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.tileFlags << " hue " << c.hue << " bits "
                                    << c.extraBits);
    scene->Tiles().SetStatic(0x100, Flags(c.tileFlags));
    scene->CommitTiles();
    CStaticObject* s = scene->Static(kX, kY, 0, 0x100);
    s->displayHue = c.hue;
    s->drawModeBits = c.extraBits;
    // Foliage is see-through only after a recomputation; keep it drawn.
    s->seeThrough = 0;
    scene->Draw();
    uint16_t expected = kLand;
    if (c.op != nullptr) {
      // The hued operations take their hue from this global and not from an argument, so it has to
      // be set before the call: hue 10 is index 9.
      CurrentHueIndex = c.hue - 1;
      c.op(&expected, &kStatic, 1);
    }
    EXPECT_EQ(scene->At(120, 130), expected);
    // The static is taken off the tile and released before the next case; left in place, it would
    // be drawn as well and the land would no longer be the background.
    s->UnlinkFromGrid();
    s->RemoveFromWorld();
    s->Release();
  }
}

TEST_F(WorldDrawTest, HiddenItemsAndBloodRules) {
  scene->Land(kX, kY, 0, 3);
  CItem* item = scene->Item(ItemSerial(1), kX, kY, 0, 0x100);
  item->statusFlags = 0x80;  // hidden by the server: hue 995, no tile effects
  scene->Draw();
  uint16_t expected = kLand;
  // Hue 995 counted from 0.
  CurrentHueIndex = 994;
  SpanHueByRed(&expected, &kStatic, 1);
  EXPECT_EQ(scene->At(120, 130), expected);
}

TEST_F(WorldDrawTest, OmittedBloodDrawsNothingUnlessRecoloured) {
  for (const auto& [graphic, visible] : {std::pair{4650, false}, std::pair{4622, true}}) {
    SCOPED_TRACE(graphic);
    // The skip leaves the whole test, not just this graphic, so the second graphic is not tried
    // either.
    if (!IsBloodGraphic(graphic)) GTEST_SKIP() << "graphic is not blood here";
    testdata::RegisterSolidStaticArt(graphic, 10, 20, kStatic);
    scene->Tiles().SetStatic(graphic, {});
    scene->CommitTiles();
    scene->Land(kX, kY, 0, 3);
    g_Config.omitBlood = true;
    CStaticObject* s = scene->Static(kX, kY, 0, graphic);
    scene->Draw();
    uint16_t expected = kLand;
    // With blood omitted, 4650 leaves the land untouched, while 4622 is still drawn, but through
    // the reddish tint.
    if (visible) SpanTintReddish(&expected, &kStatic, 1);
    EXPECT_EQ(scene->At(120, 130), expected);
    s->UnlinkFromGrid();
    s->RemoveFromWorld();
    s->Release();
  }
}

TEST_F(WorldDrawTest, PilesAreWiderAndDrawnTwice) {
  scene->Tiles().SetStatic(0x200, Flags(0x800));
  scene->CommitTiles();
  CItem* pile = scene->Item(ItemSerial(2), kX, kY, 0, 0x200);
  pile->amount = 4;
  // The amount changed after the item was linked, so it is linked again to have its screen
  // rectangle worked out for a pile.
  pile->UnlinkFromGrid();
  pile->LinkIntoGrid();
  // The second copy stands 5 pixels right of and below the first, so 8 x 8 art needs 8 + 5 = 13
  // each way.
  EXPECT_EQ(pile->screenRect.right - pile->screenRect.left, 13);
  EXPECT_EQ(pile->screenRect.bottom - pile->screenRect.top, 13);
  scene->Draw();
  const int32_t left = 122 - 6, top = 143 - 13;
  EXPECT_EQ(scene->At(left, top), kItem);
  EXPECT_EQ(scene->At(left + 12, top + 12), kItem);  // the second copy
  // The first copy covers offsets 0 to 7 and the second 5 to 12, so the top right corner of the
  // box belongs to neither.
  EXPECT_EQ(scene->At(left + 12, top), WorldScene::kBack);
}

TEST_F(WorldDrawTest, HiddenFoliageIsDrawnTranslucentAndItsRecordRestored) {
  scene->Tiles().SetStatic(0x100, Flags(0x20000));
  scene->CommitTiles();
  scene->Land(kX, kY, 0, 3);
  CStaticObject* tree = scene->Static(kX, kY, 0, 0x100);
  tree->seeThrough = 1;
  // Without this the test could pass on a static that was never hidden.
  ASSERT_TRUE(tree->IsHiddenFromView());
  scene->Draw();
  uint16_t expected = kLand;
  SpanTranslucentLight(&expected, &kStatic, 1);
  EXPECT_EQ(scene->At(120, 130), expected);
  // The record belongs to the graphic, not to this one static, so a flag left over from drawing
  // would change the other statics that use it.
  EXPECT_EQ(StaticTileFlags(0x100), 0x20000u);
}

TEST_F(WorldDrawTest, NothingIsDrawnOutsideTheRectangleNorOutsideTheBuffer) {
  scene->Land(kX, kY, 0, 3);
  scene->Static(kX, kY, 0, 0x100);
  // The clip cuts through the static, which covers columns 117 to 126: column 119 is drawn and 121
  // is not.
  scene->Draw(WorldRect{0, 0, 120, 240});
  EXPECT_EQ(scene->At(121, 130), WorldScene::kBack);
  EXPECT_EQ(scene->At(119, 130), kStatic);
  // A view that shows the tile half outside the buffer.
  scene->LookAt(kX, kY, 0, -30, -30);
  scene->Draw();
  // Buffer pixel (0, 0) is now pixel (30, 30) of the tile. Row 30 of the diamond covers columns 9
  // to 34, and the static only 17 to 26, so land shows here.
  EXPECT_EQ(scene->At(0, 0), kLand);
}

// ---- roof ----

TEST_F(WorldDrawTest, RoofCutFollowsWhatIsAboveThePlayer) {
  scene->Tiles().SetStatic(0x400, Flags(0x10000000));
  scene->CommitTiles();
  UpdateRoofCutoff();
  // With nothing overhead the cut is 127, which hides no roof.
  EXPECT_EQ(g_RoofState.roofCutZ, 127);
  CStaticObject* floor = scene->Static(kX, kY, 15, 0x100);
  UpdateRoofCutoff();
  EXPECT_EQ(g_RoofState.roofCutZ, 16);
  // The floor has to go before the roof part, or its cut of 16 would still take part in the
  // result.
  floor->UnlinkFromGrid();
  floor->RemoveFromWorld();
  floor->Release();
  // A roof 20 above, south-east, joined to lower roof tiles within 6 z.
  scene->Static(kX + 1, kY + 1, 30, 0x400);
  scene->Static(kX + 2, kY + 1, 26, 0x400);
  scene->Static(kX + 3, kY + 1, 21, 0x400);
  scene->Static(kX + 4, kY + 1, 10, 0x400);  // too far down: not joined
  UpdateRoofCutoff();
  // The chain goes from 30 to 26 (4 down) and from 26 to 21 (5 down), both within 6. From 21 to 10
  // is 11, so that tile is left out and 21 is the lowest joined roof.
  EXPECT_EQ(g_RoofState.rawRoofZ, 21);
  EXPECT_EQ(g_RoofState.roofCutZ, 21);
}

// The cut is written straight into the global state to test the hiding rule alone. A plain roof at
// 40 is hidden by a cut of 100 although it lies below it. A multi part goes by height: 100 - 3 =
// 97 leaves it visible, 43 - 3 = 40 hides it.
TEST_F(WorldDrawTest, RoofsAreHiddenByTheCut) {
  scene->Tiles().SetStatic(0x400, Flags(0x10000000));
  scene->CommitTiles();
  CStaticObject* roof = scene->Static(kX + 5, kY + 5, 40, 0x400);
  CStaticObject* part = scene->Static(kX + 6, kY + 5, 40, 0x400);
  part->SetMultiComponentFlag();
  g_RoofState.roofCutZ = 127;
  EXPECT_FALSE(roof->IsHiddenFromView());
  g_RoofState.roofCutZ = 100;
  EXPECT_TRUE(roof->IsHiddenFromView());  // any cut hides a plain roof
  EXPECT_FALSE(part->IsHiddenFromView());
  g_RoofState.roofCutZ = 43;
  EXPECT_TRUE(part->IsHiddenFromView());  // from cut - 3
}

TEST_F(WorldDrawTest, UndergroundClearsAndHidesLandAboveTheCut) {
  CLandTile* high = scene->Land(kX, kY, 30, 3);
  SetUndergroundView(true, 0);
  EXPECT_TRUE(high->IsHiddenFromView());
  // A nonzero fill makes the clearing visible: inside the 10 x 10 rectangle pixels turn to 0,
  // outside it they keep the fill.
  std::fill(scene->Pixels().begin(), scene->Pixels().end(), uint16_t(0x1234));
  // The draw function is called directly here, so the test sets the blit target itself.
  SetBlitTarget(scene->Pixels().data(), WorldScene::kViewW, WorldScene::kViewH);
  DrawWorldObjectsInRect(WorldRect{0, 0, 10, 10}, false);
  EXPECT_EQ(scene->At(5, 5), 0);
  EXPECT_EQ(scene->At(15, 5), 0x1234);
}

// ---- stretched land ----

TEST(StretchedLandTile, FlatNeighbourhoodSplitAndBackFacing) {
  // Nine tiles of four corner heights each: the tile's surroundings, here all level.
  int8_t flat[9][4] = {};
  const int8_t corners[4] = {0, 0, 0, 0};
  CStretchedLandTile tile;
  tile.InitFromNeighbourhood(3, 10, 10, 0, corners, flat);
  for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(tile.cornerLight[c], 5);
  EXPECT_EQ(tile.backFacing, 0);
  EXPECT_EQ(tile.triangleA[2], 2);  // split 0-2

  // Raising corner 2 to 11 turns the tile away from the viewer, while 10 does not. The same object
  // is set up again each time, so the third call also shows that the flag is cleared.
  const int8_t steep[4] = {0, 0, 11, 0};
  tile.InitFromNeighbourhood(3, 10, 10, 0, steep, flat);
  EXPECT_EQ(tile.backFacing, 1);
  const int8_t almost[4] = {0, 0, 10, 0};
  tile.InitFromNeighbourhood(3, 10, 10, 0, almost, flat);
  EXPECT_EQ(tile.backFacing, 0);
  // |h0 - h2| = 10 > |h1 - h3| = 0: split along 1-3.
  EXPECT_EQ(tile.triangleA[2], 3);
  EXPECT_EQ(tile.triangleB[0], 1);
  // These hold corner numbers. The split along 1-3 puts corners 0 and 2 in different triangles,
  // and corner 2, at height 10, is the top of the second.
  EXPECT_EQ(tile.highestA, 0);
  EXPECT_EQ(tile.highestB, 2);

  const int8_t ridge[4] = {0, 8, 0, 4};
  tile.InitFromNeighbourhood(3, 10, 10, 0, ridge, flat);
  EXPECT_EQ(tile.triangleA[2], 2);  // |0| <= |4|: split 0-2
  // The split along 0-2 separates corners 1 and 3, so each is the peak of its own triangle, at
  // heights 8 and 4.
  EXPECT_EQ(tile.highestA, 1);
  EXPECT_EQ(tile.highestB, 3);
}

// A level tile gets a corner light of 5 in the test above; this slope must reach 15.
TEST(StretchedLandTile, SlopeFacingTheLightIsBrighter) {
  int8_t n[9][4] = {};
  // Land rising towards the left corner (x, y + 1) everywhere.
  for (auto& t : n) {
    t[0] = 0; t[1] = 0; t[2] = 0; t[3] = 20;
  }
  const int8_t corners[4] = {0, 0, 0, 20};
  CStretchedLandTile tile;
  tile.InitFromNeighbourhood(3, 10, 10, 0, corners, n);
  // N = (88 * 20, 0, 968) normalised: X = 225, Z = 123: (22500 + 2829) / 1000 = 25 -> 15.
  EXPECT_EQ(tile.cornerLight[0], 15);
}

}  // namespace

namespace {
// A placement preview's part shows translucent when its preview is tagged
// and plain otherwise, whatever its tile record says; the record is left as
// it was.
TEST_F(WorldDrawTest, PreviewPartsAreTranslucentOnlyWhenTagged) {
  scene->Land(kX + 1, kY, 0, 3);
  scene->Land(kX + 2, kY, 0, 3);
  struct Case {
    uint32_t tileFlags;
    uint8_t tag;
    bool translucent;
  } cases[] = {{0, 1, true}, {0x8, 0, false}, {0x8, 1, true}, {0, 0, false}, {0x20008, 0, false}};
  for (const Case& c : cases) {
    scene->Tiles().SetStatic(0x100, Flags(c.tileFlags));
    scene->CommitTiles();
    // The part stands on the tile east of the centre and is released at the end of the pass, so
    // the next case does not draw over it.
    auto* part = new CPreviewPart(0x100, int16_t(kX + 1), int16_t(kY), 0, c.tag);
    scene->Draw();
    const WorldScreenPoint corner = WorldViewCorner();
    // The object's rectangle is in world screen coordinates, and taking off the view corner gives
    // the buffer position. Adding (5, 10) reaches the middle of the 10 x 20 art.
    const uint16_t shown =
        scene->At(part->screenRect.left - corner.x + 5, part->screenRect.top - corner.y + 10);
    if (c.translucent) {
      // The exact mix is not checked, only that the pixel is neither the plain static colour nor
      // the empty background.
      EXPECT_NE(shown, kStatic) << c.tileFlags << " " << int(c.tag);
      EXPECT_NE(shown, WorldScene::kBack);
    } else {
      EXPECT_EQ(shown, kStatic) << c.tileFlags << " " << int(c.tag);
    }
    EXPECT_EQ(StaticTileFlags(0x100), c.tileFlags);
    part->Release();
  }
}

TEST_F(WorldDrawTest, RangeChangesRedrawOnlyWhatCrossedTheEdge) {
  if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
  InitGumpSystem();
  EnsureBackBuffer();
  // viewRect below takes off only the view corner, so the ring offset is held at zero for its
  // results to match the listed rectangles.
  ViewRingOffset = 0;
  // Cleans up on whichever way the test ends; the dirty list is emptied before the gump system
  // shuts down.
  struct Back {
    ~Back() {
      ClearDirtyRectangles();
      ShutdownGumpSystem();
    }
  } back;
  scene->Land(kX, kY, 0, 3);
  CStaticObject* inside = scene->Static(kX + 1, kY, 0, 0x100);  // within 2 and 5
  CStaticObject* edge = scene->Static(kX + 3, kY, 0, 0x100);    // within 5 only
  CStaticObject* far = scene->Static(kX + 7, kY, 0, 0x100);     // within neither
  CStaticObject* west = scene->Static(kX - 5, kY, 0, 0x100);    // within 5 of kX only
  CStaticObject* east = scene->Static(kX + 6, kY, 0, 0x100);    // within 5 of kX + 1 only
  (void)inside;
  const WorldScreenPoint corner = WorldViewCorner();
  auto viewRect = [&](const CWorldObject* o) {
    return std::vector<int32_t>{o->screenRect.left - corner.x, o->screenRect.top - corner.y,
                                o->screenRect.right - corner.x, o->screenRect.bottom - corner.y};
  };
  // Each listed rectangle (they never overlap) is one object's.
  auto listed = [] {
    std::vector<std::vector<int32_t>> out;
    for (int32_t i = 0; i < DirtyRectCount(); ++i) {
      const GumpRect r = DirtyRectAt(i);
      out.push_back({r.left, r.top, r.right, r.bottom});
    }
    // Both sides are sorted, so the order in which the rectangles were recorded does not matter.
    std::sort(out.begin(), out.end());
    return out;
  };
  auto sorted = [](std::vector<std::vector<int32_t>> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  ClearDirtyRectangles();
  RedrawRangeChanges(kX, kY, 2, kX, kY, 5, false);
  // A range includes its limit. At distances 3 and 5 these two lie outside 2 but inside 5; the
  // object at distance 1 is in both ranges and needs no redraw.
  EXPECT_EQ(listed(), sorted({viewRect(edge), viewRect(west)}));
  // The first call also redraws what lies beyond the new range.
  ClearDirtyRectangles();
  RedrawRangeChanges(kX, kY, 2, kX, kY, 5, true);
  // The objects at distances 7 and 6 are added, though they are in neither range; the one at
  // distance 1 is still left out.
  EXPECT_EQ(listed(), sorted({viewRect(edge), viewRect(west), viewRect(far), viewRect(east)}));
  // A step east: the west one leaves the range, the east one enters it.
  ClearDirtyRectangles();
  RedrawRangeChanges(kX, kY, 5, kX + 1, kY, 5, false);
  // West goes from distance 5 to 6 and east from 6 to 5. The far one goes from 7 to 6 and stays
  // outside, the edge one from 3 to 2 and stays inside, so neither is listed.
  EXPECT_EQ(listed(), sorted({viewRect(west), viewRect(east)}));
}
}  // namespace
