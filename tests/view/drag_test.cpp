// The dragged item: its picture, the paperdoll slot it would fill, and
// where the release drops it, seen as the packets the shard receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/features.h"
#include "core/hues.h"
#include "tests/view/world_input_fixture.h"
#include "windows/container.h"
#include "windows/paperdoll.h"
#include "world/view_projection.h"

namespace {

using namespace worldinput;

// Serial of the item that Lift puts in the world and picks up. The drop tests look for it in bytes
// 1 to 4 of the packet, so it has to differ from the serials given to the stacks, the book and the
// bag.
constexpr uint32_t kDragged = 0x40000100;
constexpr int32_t kShirt = 0x1517;   // wearable on layer 5
constexpr int32_t kOdd = 0x1518;     // wearable with a layer byte of 40
constexpr int32_t kScroll = 3827;

// Gives a real window class a fixed rectangle and a plain hit test, so a release can be aimed at
// it without window art. HitTest takes points local to the window: a 100 x 100 window at (20, 20)
// is hit at screen (50, 50) as (30, 30), and local 100 is already outside.
template <class Base>
class DropTarget : public Base {
 public:
  DropTarget(int32_t x_, int32_t y_, int32_t w, int32_t h) {
    // The base is a template parameter, so its members are found only through this->.
    this->x = x_;
    this->y = y_;
    this->width = w;
    this->height = h;
  }
  bool HitTest(int32_t px, int32_t py) override {
    return px >= 0 && py >= 0 && px < this->width && py < this->height;
  }
  bool IsDropTarget() const override { return true; }
};

// Answers yes to IsSpellbookGump, which is how the drop code can tell it from an ordinary drop
// target.
class Spellbook : public DropTarget<CGump> {
 public:
  using DropTarget::DropTarget;
  bool IsSpellbookGump() const override { return true; }
};

class DragTest : public WorldInputTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first, since the tile edits below go through its scene.
    WorldInputTest::SetUp();
    testdata::StaticTileRecord shirt;
    shirt.flags = 0x400000;
    // The quality field holds the layer. Both graphics share the same flags and differ only here,
    // 5 against 40, so a different outcome between them comes from the layer byte alone.
    shirt.quality = 5;
    scene->Tiles().SetStatic(kShirt, shirt);
    shirt.quality = 40;
    scene->Tiles().SetStatic(kOdd, shirt);
    scene->CommitTiles();
    testdata::RegisterSolidStaticArt(kShirt, 12, 14, 0x1234);
    testdata::RegisterSolidStaticArt(kOdd, 12, 14, 0x1234);
    testdata::RegisterSolidStaticArt(kScroll, 12, 14, 0x1234);
  }
  // Lifts an item from the tile east of the player by a press and a move.
  void Lift(int32_t graphic = kItemGraphic, uint16_t amount = 1, uint16_t hue = 0) {
    // The press alone does not lift; the move of 6 pixels with the button held does. A failed
    // ASSERT in this helper leaves only the helper, and the calling test runs on.
    CItem* item = Item(kDragged, kX + 1, kY, 0, graphic, amount);
    item->hue = hue;
    int32_t sx = 0, sy = 0;
    ItemPoint(kX + 1, kY, sx, sy);
    Move(sx, sy);
    OnLeftButtonDown(sx, sy);
    Move(sx + 6, sy);
    ASSERT_NE(DragGump.Get(), nullptr);
    ASSERT_EQ(Sent(0x07), 1u);
    // Drops the pick-up packet and anything before it, so a test that counts packets after Lift
    // starts from zero.
    link->ClearReceived();
  }
  void ReleaseAt(int32_t x, int32_t y) {
    // The move comes first so that hover, highlight and picture position belong to the release
    // point when the button goes up.
    Move(x, y);
    OnLeftButtonUp(x, y);
  }
  // Releases with the point the ground drop takes (half the picture right
  // and down of the pointer, less half a tile) at (x, y).
  void ReleaseWithFootAt(int32_t x, int32_t y) {
    ASSERT_NE(DragGump.Get(), nullptr);
    // Inverts the drop rule. The foot is pointer + width / 2 - 22, so the pointer must be at x +
    // 22 - width / 2: for a 20 pixel picture that is x + 12, and 12 + 10 - 22 brings the foot back
    // to x. Height works the same way.
    ReleaseAt(x + 22 - DragGump->width / 2, y + 22 - DragGump->height / 2);
  }
  std::vector<Bytes> Drops() { return SentPackets(0x08); }
};

TEST_F(DragTest, ThePictureByKindAmountAndPile) {
  testdata::RegisterSolidStaticArt(3821, 10, 10, 0x1111);
  testdata::RegisterSolidStaticArt(3822, 12, 12, 0x1111);
  testdata::RegisterSolidStaticArt(3823, 14, 14, 0x1111);
  testdata::RegisterSolidStaticArt(0, 4, 4, 0x2222);  // the fallback art
  testdata::RegisterSolidStaticArt(8487, 6, 6, 0x3333);  // censored flesh
  testdata::RegisterSolidGumpArt(13705 - 11369, 30, 40, 0x4444);
  testdata::StaticTileRecord stack;
  stack.flags = 0x800;
  scene->Tiles().SetStatic(0x0F0E, stack);
  scene->CommitTiles();
  testdata::RegisterSolidStaticArt(0x0F0E, 8, 9, 0x5555);
  // The coin graphic moves on with the amount: 1, 3 and 6 coins take the art of 3821, 3822 and
  // 3823. A pile of a stackable item is 5 pixels larger each way than its 8 x 9 art. Graphic 13705
  // is drawn from gump art 2336, and 0x0F0F has no art registered, so it gets art 0.
  struct Case {
    const char* name;
    int32_t graphic;
    uint16_t amount;
    bool censor;
    int32_t width, height;
  } cases[] = {
      {"one coin", 3821, 1, false, 10, 10},
      {"three coins", 3821, 3, false, 12, 12},
      {"six coins", 3821, 6, false, 14, 14},
      {"a pile of a stackable item", 0x0F0E, 2, false, 13, 14},
      {"one of it", 0x0F0E, 1, false, 8, 9},
      {"gump-drawn", 13705, 1, false, 30, 40},
      {"missing art falls back", 0x0F0F, 1, false, 4, 4},
      {"censored flesh", 6941, 1, true, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Config.censorFlesh = c.censor;
    // Starts each case from an empty state, so no hue or amount carries over from the one before.
    g_PickedUpItem = PickedUpItemState{};
    g_PickedUpItem.serial = kDragged;
    g_PickedUpItem.graphic = g_PickedUpItem.displayGraphic = uint16_t(c.graphic);
    g_PickedUpItem.amount = c.amount;
    // The picture is placed around the pointer when it is created, so the pointer has to be set
    // first. Halves round down: a width of 13 puts the left edge at 200 - 6 = 194.
    OnMouseMove(200, 200);
    CreateDragGump();
    CGump* drag = DragGump.Get();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->width, c.width);
    EXPECT_EQ(drag->height, c.height);
    // Centred on the pointer.
    EXPECT_EQ(drag->x, 200 - c.width / 2);
    EXPECT_EQ(drag->y, 200 - c.height / 2);
    EXPECT_EQ(CapturedGump.Get(), drag);
    DeleteDraggedItemGump();
    EXPECT_EQ(CapturedGump.Get(), nullptr);
  }
  g_Config.censorFlesh = false;
}

TEST_F(DragTest, AHueRecoloursThePicture) {
  testdata::RegisterSolidStaticArt(0x0F0E, 8, 8, 0x4000);
  for (int32_t i = 0; i < 32; ++i) HueTable[9].colours[i] = uint16_t(0x0100 + i);
  g_PickedUpItem = PickedUpItemState{};
  g_PickedUpItem.serial = kDragged;
  g_PickedUpItem.graphic = g_PickedUpItem.displayGraphic = 0x0F0E;
  g_PickedUpItem.amount = 1;
  CreateDragGump();
  EXPECT_EQ(DragGump->FrameImage(0)->At(2, 2), 0x4000);
  // Hues count from 1 and the table from 0. The art's 0x4000 has a red channel of 16, which picks
  // colour 16 of the entry, 0x0110. Hue 0 above left the pixel as it was.
  g_PickedUpItem.hue = 10;  // entry 9
  CreateDragGump();
  EXPECT_EQ(DragGump->FrameImage(0)->At(2, 2), 0x0100 + 16) << "by the red channel";
  DeleteDraggedItemGump();
}

TEST_F(DragTest, ADropOnTheGroundWithinThreeTilesAndNotBeyond) {
  Lift();
  // Tests compare the counter with a reading taken just before the release, so refusals from
  // earlier steps don't matter.
  const uint32_t refusals = DropRefusalCount();
  int32_t sx = 0, sy = 0;
  LandPoint(kX + 4, kY, sx, sy);
  ReleaseWithFootAt(sx, sy);
  EXPECT_TRUE(Drops().empty());
  EXPECT_EQ(DropRefusalCount(), refusals + 1);
  ASSERT_NE(DragGump.Get(), nullptr) << "the item stays under the pointer";
  // Two tiles along x and three along y still counts as within three, so the longer axis decides,
  // not the sum. The refused item is still held and needs no second Lift.
  LandPoint(kX + 2, kY - 3, sx, sy);
  ReleaseWithFootAt(sx, sy);
  const auto drops = Drops();
  ASSERT_EQ(drops.size(), 1u);
  // Layout of the drop packet as read here: serial at 1, x at 5, y at 7, height at 9 and the
  // target's serial at 10. All ones as the target means the ground.
  EXPECT_EQ(U32At(drops[0], 1), kDragged);
  EXPECT_EQ(U16At(drops[0], 5), kX + 2);
  EXPECT_EQ(U16At(drops[0], 7), kY - 3);
  EXPECT_EQ(drops[0][9], 0);
  EXPECT_EQ(U32At(drops[0], 10), 0xFFFFFFFFu);
  EXPECT_EQ(DragGump.Get(), nullptr);
}

// The pointer holds the picture by its centre; the tile the item goes to is
// the one under the point half the picture right and down of the pointer,
// 22 pixels back up and left: where the picture's foot hangs.
TEST_F(DragTest, AGroundDropLandsOnTheTileUnderThePicturesFoot) {
  struct Case {
    // Only x is expected to change, because a step of (22, 22) on the screen is one tile along x
    // with y unchanged. From the middle of a tile, (-12, -12) is enough to leave it: 12 + 12 is
    // more than the 22 from the middle to a corner.
    int32_t graphic, width, height, expectedX;
  };
  const Case cases[] = {
      {0x0F10, 20, 20, kX + 1},  // 12 pixels up and left of the pointer: the tile north-west
      {0x0F11, 44, 44, kX + 2},  // a tile-wide picture drops where the pointer is
      {0x0F12, 88, 88, kX + 3},  // 22 down and right: the tile south-east
  };
  for (const Case& c : cases) {
    // The art must be registered before Lift, as the picture takes its size from it.
    testdata::RegisterSolidStaticArt(c.graphic, c.width, c.height, 0x1234);
    Lift(c.graphic);
    ASSERT_EQ(DragGump->width, c.width);
    int32_t sx = 0, sy = 0;
    testdata::TileTopInView(kX + 2, kY, 0, sx, sy);
    ReleaseAt(sx, sy + 22);  // the middle of tile (kX + 2, kY)
    const auto drops = Drops();
    ASSERT_EQ(drops.size(), 1u) << c.width;
    EXPECT_EQ(U16At(drops[0], 5), c.expectedX) << c.width;
    EXPECT_EQ(U16At(drops[0], 7), kY) << c.width;
    EXPECT_EQ(U32At(drops[0], 10), 0xFFFFFFFFu);
    EXPECT_EQ(DragGump.Get(), nullptr);
    link->ClearReceived();
  }
}

TEST_F(DragTest, OnASurfaceItsTopAndAnImpassableOneRefuses) {
  scene->Static(kX + 2, kY, 0, kTableGraphic);
  testdata::StaticTileRecord counter;
  counter.flags = 0x240;
  counter.height = 4;
  scene->Tiles().SetStatic(0x0B40, counter);
  scene->CommitTiles();
  testdata::RegisterSolidStaticArt(0x0B40, 20, 20, 0x7C00);
  // Two tiles from the player, the same distance as the table, so reach cannot be what refuses the
  // drop here.
  scene->Static(kX, kY + 2, 0, 0x0B40);
  Lift();
  int32_t sx = 0, sy = 0;
  ItemPoint(kX, kY + 2, sx, sy);
  const uint32_t refusals = DropRefusalCount();
  ReleaseWithFootAt(sx, sy);
  EXPECT_EQ(DropRefusalCount(), refusals + 1);
  EXPECT_TRUE(Drops().empty());
  ItemPoint(kX + 2, kY, sx, sy);
  ReleaseWithFootAt(sx, sy);
  const auto drops = Drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(U16At(drops[0], 5), kX + 2);
  EXPECT_EQ(drops[0][9], 6) << "the table's top";
}

TEST_F(DragTest, StacksMergeOnlyWithTheSameGraphicAndHue) {
  CItem* stack = Item(0x40000200, kX + 1, kY + 1, 0, kItemGraphic, 5);
  CItem* other = Item(0x40000201, kX - 1, kY + 1, 0, kItemGraphic, 5);
  other->hue = 33;
  Lift();
  int32_t sx = 0, sy = 0;
  ItemPoint(kX - 1, kY + 1, sx, sy);
  // Makes sure the other stack really is under the pointer; otherwise the refusal would say
  // nothing about the hue.
  ASSERT_EQ(PickGameObjectAt(sx, sy, false), other) << sx << "," << sy;
  const uint32_t refusals = DropRefusalCount();
  ReleaseAt(sx, sy);
  EXPECT_EQ(DropRefusalCount(), refusals + 1) << "another hue, not a surface";
  ItemPoint(kX + 1, kY + 1, sx, sy);
  // A merge goes by the object under the pointer, not by the picture's foot, so this uses
  // ReleaseAt. The packet then carries the stack's tile and its serial as the target.
  ReleaseAt(sx, sy);
  const auto drops = Drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(U16At(drops[0], 5), kX + 1);
  EXPECT_EQ(U16At(drops[0], 7), kY + 1);
  EXPECT_EQ(U32At(drops[0], 10), stack->serial);
}

TEST_F(DragTest, OntoAMobileIntoASpellbookAndAContainerWindow) {
  Lift();
  auto* mobile = new CMobile(0x00000300, 400, 0);
  mobile->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  auto* drag = static_cast<CDragGump*>(DragGump.Get());
  // Called directly, so the test needs no art or screen point for the mobile. A drop onto a mobile
  // has no position, and x is sent as 0xFFFF.
  EXPECT_TRUE(drag->DropOnObject(mobile));
  auto drops = Drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(U16At(drops[0], 5), 0xFFFF);
  EXPECT_EQ(U32At(drops[0], 10), 0x300u);
  EXPECT_EQ(DragGump.Get(), nullptr);

  // A scroll into a spellbook; anything else is refused.
  CItem* book = Item(0x40000400, kX, kY + 1, 0, 0x0EFA);
  auto* window = new Spellbook(20, 20, 100, 100);
  window->owner = LiveRef<CWorldObject>(book);
  window->Link(nullptr);
  link->ClearReceived();
  Lift(kScroll);
  const uint32_t refusals = DropRefusalCount();
  ReleaseAt(50, 50);
  drops = Drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(U32At(drops[0], 10), book->serial);
  Lift(kShirt);
  ReleaseAt(50, 50);
  EXPECT_EQ(DropRefusalCount(), refusals + 1);
  ASSERT_NE(DragGump.Get(), nullptr);
  // The bag window takes the same rectangle, so the spellbook goes first and only the bag lies
  // under the next release. The refused shirt is still held and is what goes into the bag.
  delete window;

  // A container window within reach takes it where it lands.
  CItem* bag = Item(0x40000500, kX, kY - 1, 0, 0x0E75);
  auto* bagWindow = new DropTarget<CContainerGump>(20, 20, 100, 100);
  bagWindow->owner = LiveRef<CWorldObject>(bag);
  bagWindow->Link(nullptr);
  const size_t before = Drops().size();
  ReleaseAt(60, 70);
  // The 12 x 14 shirt centred on the pointer (local 40, 50) in the item area.
  const auto into = Drops();
  ASSERT_EQ(into.size(), before + 1);
  // Release (60, 70) less the window's (20, 20) is local (40, 50); less half the picture, 6 and 7,
  // that gives 34 and 43, the picture's top-left corner.
  EXPECT_EQ(U16At(into.back(), 5), 34);
  EXPECT_EQ(U16At(into.back(), 7), 43);
  EXPECT_EQ(U32At(into.back(), 10), bag->serial);
  EXPECT_EQ(DragGump.Get(), nullptr);
}

TEST_F(DragTest, APaperdollHighlightsAFreeSlotAndTheReleaseWearsIt) {
  auto* doll = new DropTarget<CPaperdollGump>(20, 20, 100, 100);
  doll->owner = LiveRef<CWorldObject>(player);
  doll->Link(nullptr);
  Lift(kShirt);
  Move(50, 50);
  EXPECT_EQ(doll->highlightedLayer, 5);
  // Leaving the window has to clear the highlight. The release below moves back over the doll
  // first, which sets it again before the button goes up.
  Move(400, 400);
  EXPECT_EQ(doll->highlightedLayer, -1);
  ReleaseAt(50, 50);
  const auto equips = SentPackets(0x13);
  ASSERT_EQ(equips.size(), 1u);
  // The equip packet has the item's serial at 1, the layer at 5 and the wearer's serial at 6.
  EXPECT_EQ(U32At(equips[0], 1), kDragged);
  EXPECT_EQ(equips[0][5], 5);
  EXPECT_EQ(U32At(equips[0], 6), kPlayer);
  EXPECT_EQ(DragGump.Get(), nullptr);
  EXPECT_EQ(doll->highlightedLayer, -1);

  // A layer byte of 30 or more is not wearable: no highlight, refused.
  link->ClearReceived();
  Lift(kOdd);
  Move(50, 50);
  EXPECT_EQ(doll->highlightedLayer, -1);
  const uint32_t refusals = DropRefusalCount();
  ReleaseAt(50, 50);
  EXPECT_EQ(Sent(0x13), 0u);
  EXPECT_EQ(DropRefusalCount(), refusals + 1);
  delete doll;
}

TEST_F(DragTest, TheLayerExceptionsHoldUnlessTheNewerFeaturesAreOn) {
  // Either switch turns the exceptions off: the character list flag 0x20 or hasEditServer. Both
  // must be off for the fixed layers of 529, 921, 925 and 926 to apply. kShirt gets its 5 from the
  // tile record set up by the fixture.
  g_Config.hasEditServer = false;
  EXPECT_EQ(DraggedItemLayer(529), 24);
  EXPECT_EQ(DraggedItemLayer(921), 5);
  EXPECT_EQ(DraggedItemLayer(925), 5);
  EXPECT_EQ(DraggedItemLayer(926), 23);
  EXPECT_EQ(DraggedItemLayer(kShirt), 5);
  SetCharacterListFlags(0x20);
  EXPECT_EQ(DraggedItemLayer(529), 0) << "the tile data's own layer";
  SetCharacterListFlags(0);
  g_Config.hasEditServer = true;
  EXPECT_EQ(DraggedItemLayer(926), 0);
}

TEST_F(DragTest, TheRightButtonWhileDraggingWalksThroughTheWorldView) {
  Lift();
  const int32_t x = GetScreenWidth() / 2 + 60, y = GetScreenHeight() / 2;
  Move(x, y);
  OnRightButtonDown(x, y);
  // The drag keeps the capture through both the press and the release of the right button, so
  // walking neither drops the item nor lets go of it.
  EXPECT_EQ(CapturedGump.Get(), DragGump.Get());
  Tick(33);
  EXPECT_EQ(Sent(0x02), 1u);
  OnRightButtonUp(x, y);
  EXPECT_EQ(CapturedGump.Get(), DragGump.Get());
}

}  // namespace

namespace {

using namespace worldinput;

class DropSightTest : public WorldInputTest {};

TEST_F(DropSightTest, ADropWithoutLineOfSightIsRefused) {
  // The walls stand on the diagonal between the player and the target tile (kX + 3, kY - 3). That
  // tile is within three tiles, so only the blocked sight can refuse the drop.
  scene->Static(kX + 1, kY - 1, 0, kWallGraphic);
  scene->Static(kX + 2, kY - 2, 0, kWallGraphic);
  CItem* item = Item(kDragged + 7, kX - 1, kY, 0);
  int32_t sx = 0, sy = 0;
  ItemPoint(kX - 1, kY, sx, sy);
  Move(sx, sy);
  OnLeftButtonDown(sx, sy);
  Move(sx + 6, sy);
  ASSERT_NE(DragGump.Get(), nullptr);
  (void)item;
  const uint32_t refusals = DropRefusalCount();
  LandPoint(kX + 3, kY - 3, sx, sy);
  // The drop takes the tile under the picture's foot, half the picture
  // right and down of the pointer, less half a tile.
  sx += 22 - DragGump->width / 2;
  sy += 22 - DragGump->height / 2;
  Move(sx, sy);
  OnLeftButtonUp(sx, sy);
  EXPECT_EQ(DropRefusalCount(), refusals + 1);
  EXPECT_EQ(Sent(0x08), 0u);
  EXPECT_NE(DragGump.Get(), nullptr);
}

TEST_F(DropSightTest, TheWorldViewIsHitAndAVanishedHoverIsForgotten) {
  EXPECT_EQ(view->visible, 1) << "kept visible so that clicks reach it";
  EXPECT_EQ(FindGumpAtPoint(10, 10, nullptr, true), view);
  // The screen's width is one past its last column, so no gump is found there.
  EXPECT_EQ(FindGumpAtPoint(GetScreenWidth(), 10, nullptr, true), nullptr);
  CItem* item = Item(kDragged + 8, kX + 1, kY);
  int32_t sx = 0, sy = 0;
  ItemPoint(kX + 1, kY, sx, sy);
  Move(sx, sy);
  EXPECT_EQ(GetHighlightedObject(), item);
  item->Release();
  // The hover has to be forgotten as soon as the item is released, before another mouse move. The
  // move after it checks that the vanished item is not picked again.
  EXPECT_EQ(GetHighlightedObject(), nullptr);
  Move(sx + 1, sy);
  EXPECT_EQ(GetHighlightedObject(), nullptr);
}

}  // namespace
