// The container window: its sounds, the drawing of its items (skips, piles,
// hues, the top margin), the item under a point, the drops, the clamping of
// positions, and what closing it releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hues.h"
#include "handlers/packet_handlers.h"
#include "tests/windows/inventory_fixture.h"
#include "windows/object_windows.h"

namespace {

using namespace invtest;

constexpr uint32_t kPack = 0x40000100;

// The player wears a pack whose window most tests open at (20, 30). They then compare pixels of
// its image, or look through the packets sent so far by their id.
class ContainerTest : public InventoryTest {
 protected:
  void SetUp() override {
    InventoryTest::SetUp();
    pack = static_cast<CContainerItem*>(Wear(kPack, kPackGraphic, 21));
  }
  void TearDown() override {
    // The hue table is global, so what FlatHue painted is cleared here. The loop covers indexes 0
    // to 59; a test that paints a higher one needs a larger bound.
    for (int32_t i = 0; i < 60; ++i)
      for (uint16_t& c : HueTable[i].colours) c = 0;
    g_PickedUpItem = PickedUpItemState{};
    InventoryTest::TearDown();
  }
  // Takes the table index, which is the hue minus 1: hue 3 is index 2. With one colour in the
  // whole entry, a pixel shows which hue was applied whatever the art's own colour is.
  static void FlatHue(int32_t index, uint16_t colour) {
    for (uint16_t& c : HueTable[index].colours) c = colour;
  }
  // The dragged item, with its drag gump, as a pick-up leaves it.
  void Carry(uint32_t serial, uint16_t graphic, uint16_t amount = 1, uint16_t hue = 0) {
    // Starts from an empty state so that nothing from an earlier drag stays in fields not set
    // here.
    g_PickedUpItem = PickedUpItemState{};
    g_PickedUpItem.serial = serial;
    g_PickedUpItem.graphic = graphic;
    g_PickedUpItem.amount = amount;
    g_PickedUpItem.hue = hue;
    g_PickedUpItem.tileFlags = StaticTileFlags(graphic);
    // The new gump is reached as DragGump afterwards, and a test that calls Carry deletes it
    // through that.
    new CDragGump();
  }
  // Returns the drops sent since the test began, oldest first, so callers compare the count before
  // and after and read the last one.
  std::vector<Bytes> Drops() { return Got(0x08); }
  CContainerItem* pack = nullptr;
};

// A plain TEST, since the sounds depend only on the art number. The listed arts are not whole
// ranges: 63 and 65 have sounds while 64 between them gives 0, as do the other arts without
// sounds.
TEST(ContainerSounds, EveryRangeBothWays) {
  struct Case {
    int32_t art, open, close;
  };
  const Case cases[] = {{60, 72, 88},  {61, 72, 88},  {62, 47, 46},  {72, 47, 46},  {77, 47, 46},
                        {81, 47, 46},  {260, 47, 46}, {263, 47, 46}, {268, 47, 46}, {270, 47, 46},
                        {63, 79, 88},  {65, 79, 88},  {258, 79, 88}, {264, 79, 88}, {66, 45, 44},
                        {68, 45, 44},  {73, 45, 44},  {76, 45, 44},  {78, 45, 44},  {79, 45, 44},
                        {265, 45, 44}, {267, 45, 44}, {10851, 391, 457}, {64, 0, 0}, {69, 0, 0},
                        {259, 0, 0},   {271, 0, 0},   {9, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetContainerSound(c.art, true), c.open) << c.art;
    EXPECT_EQ(GetContainerSound(c.art, false), c.close) << c.art;
  }
}

TEST_F(ContainerTest, RedrawSkipsPilesHuesAndHover) {
  // Hair and graphic 1 get visible art on purpose, so bag colour at their places proves they were
  // skipped and not merely missing a picture.
  testdata::RegisterSolidStaticArt(kHairGraphic, 10, 10, 0x7777);
  Put(pack, 0x40000201, kGemGraphic, 50, 70);
  // The amount of 20 gives the pile a second picture 5 pixels right and down. Together they reach
  // from 100 to 112 across, so 113 shows the bag again.
  CItem* pile = Put(pack, 0x40000202, kPileGraphic, 100, 70, 20);
  Put(pack, 0x40000203, kHairGraphic, 50, 100);  // hair is never shown
  CItem* nothing = Put(pack, 0x40000204, 1, 100, 100);
  testdata::RegisterSolidStaticArt(1, 10, 10, 0x7777);
  CItem* hued = Put(pack, 0x40000205, kGemGraphic, 130, 70, 1, 3);
  CItem* bright = Put(pack, 0x40000206, kGemGraphic, 150, 70, 1, 60001);
  FlatHue(2, 0x0303);  // hue 3
  FlatHue(1, 0x0101);  // the hue of a display hue above 60000
  FlatHue(53, 0x5353); // the highlight
  // A display hue above 60000 is drawn with index 1 instead of its own value minus 1, which would
  // be 60000.
  bright->displayHue = 60001;
  // Opened only after the arts and hues are in place, because the pixels below come from the
  // picture drawn with them.
  CContainerGump* window = OpenPack(pack);
  EXPECT_EQ(Pixel(window, 52, 72), kGemColour);
  EXPECT_EQ(Pixel(window, 102, 72), kPileColour);
  EXPECT_EQ(Pixel(window, 106, 76), kPileColour) << "the second image at +5";
  EXPECT_EQ(Pixel(window, 112, 82), kPileColour) << "the pile's last pixel";
  EXPECT_EQ(Pixel(window, 113, 83), kBagColour);
  EXPECT_EQ(Pixel(window, 52, 102), kBagColour) << "hair skipped";
  EXPECT_EQ(Pixel(window, 102, 102), kBagColour) << "graphic 1 skipped";
  EXPECT_EQ(Pixel(window, 132, 72), 0x0303) << "hue - 1";
  EXPECT_EQ(Pixel(window, 152, 72), 0x0101) << "above 60000: index 1";
  // Hovering highlights with index 53 and redraws the old item plain.
  Move(20 + 52, 30 + 72);
  EXPECT_EQ(window->HoveredItem()->serial, 0x40000201u);
  EXPECT_EQ(Pixel(window, 52, 72), 0x5353);
  // Moving to the pile has to do two things: tint the new item and draw the gem again in its own
  // colour.
  Move(20 + 102, 30 + 72);
  EXPECT_EQ(window->HoveredItem(), pile);
  EXPECT_EQ(Pixel(window, 52, 72), kGemColour);
  EXPECT_EQ(Pixel(window, 102, 72), 0x5353);
  (void)nothing;
  (void)hued;
}

TEST_F(ContainerTest, TheGumpArtContainerHasATopMarginAndSkipsForeignIds) {
  testdata::RegisterSolidGumpArt(2330, 100, 80, 0x2330);
  // In this kind of container an item is drawn with the gump art numbered its graphic minus 11369,
  // so graphic 13000 uses gump 1631.
  testdata::RegisterSolidGumpArt(13000 - 11369, 10, 10, 0x1300);
  auto* book = new CContainerItem(0x40000300, 4006, 0);
  book->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  Put(book, 0x40000301, 13000, 20, 20);
  Put(book, 0x40000302, 100, 40, 20);  // 100 - 11369 names no gump: neither drawn nor hit
  auto* window = new CContainerGump(10, 10, nullptr, book, 1, 100, 80, 2330, false);
  window->Link(nullptr);
  // The art is 80 high and the margin adds 20. Items are placed from the top of the window, so one
  // put at y 20 is found at (22, 22), on the first rows of the art.
  EXPECT_EQ(window->height, 100);
  EXPECT_EQ(Pixel(window, 5, 5), 0) << "the margin above the art";
  EXPECT_EQ(Pixel(window, 5, 25), 0x2330);
  EXPECT_EQ(Pixel(window, 22, 22), 0x1300) << "the item's gump art";
  EXPECT_EQ(Pixel(window, 42, 22), 0x2330);
  EXPECT_EQ(window->ItemAt(42, 22), nullptr);
  EXPECT_EQ(window->ItemAt(22, 22)->serial, 0x40000301u);
}

TEST_F(ContainerTest, ItemAtByOpaquePixelsWithThePileOffset) {
  std::vector<uint16_t> ring(10 * 10, 0);
  // Only the pixels where x equals y are opaque; a 0 is transparent. With the gem at (50, 70),
  // point (53, 73) is (3, 3) in the art and hits, while (54, 73) is (4, 3) and misses.
  for (int32_t i = 0; i < 10; ++i) ring[size_t(i) * 10 + i] = 0x1F;  // a diagonal
  testdata::RegisterStaticArt(kGemGraphic, 10, 10, ring);
  CItem* gem = Put(pack, 0x40000201, kGemGraphic, 50, 70);
  CItem* pile = Put(pack, 0x40000202, kPileGraphic, 100, 70, 20);
  CContainerGump* window = OpenPack(pack);
  EXPECT_EQ(window->ItemAt(53, 73), gem);
  EXPECT_EQ(window->ItemAt(54, 73), nullptr) << "a transparent pixel of its rectangle";
  // The first picture of the pile ends at 107 across and the second covers 105 to 112, so this
  // point is hit only if the test for a hit knows the offset.
  EXPECT_EQ(window->ItemAt(112, 82), pile) << "inside the second image only";
  EXPECT_EQ(window->ItemAt(113, 83), nullptr);
  // Points outside the window, to the left and far to the right, give no item.
  EXPECT_EQ(window->ItemAt(-1, 5), nullptr);
  EXPECT_EQ(window->ItemAt(500, 5), nullptr);
}

// A drop lands with the dragged art centred on the point, then clamped to the area. At (199, 179)
// a 10 x 10 gem would go to (194, 174) and is moved back to 186 - 10 = 176 and 159 - 10 = 149.
TEST_F(ContainerTest, DropsIntoInnerContainersOntoPilesAndClamped) {
  // The item area of art 60 is (44, 65)-(186, 159).
  auto* bag = new CContainerItem(0x40000210, 0x0E76, 0);  // art 61's area is 108 x 94
  testdata::RegisterSolidStaticArt(0x0E76, 20, 20, 0x0E76);
  ASSERT_TRUE(bag->AddToContainer(pack, 60, 70, 0));
  auto* box = new CContainerItem(0x40000211, 2711, 0);  // art 77's area is 64 x 56
  testdata::RegisterSolidStaticArt(2711, 20, 20, 0x0A97);
  ASSERT_TRUE(box->AddToContainer(pack, 100, 70, 0));
  CItem* pile = Put(pack, 0x40000212, kPileGraphic, 140, 120, 5);
  CContainerGump* window = OpenPack(pack);
  // 80 pixels wide, more than the 64 of the box's area, so the box must refuse it.
  testdata::RegisterSolidStaticArt(0x0F12, 80, 20, 0x0F12);

  struct Case {
    const char* what;
    uint16_t graphic, hue;
    int32_t x, y;
    bool accepted;
    int32_t dropX, dropY;  // -1: 0xFFFF
    // The serial the drop names as its target: the inner container, the pile it is added to, or
    // the pack itself.
    uint32_t into;
  };
  const Case cases[] = {
      {"into the inner bag", kGemGraphic, 0, 65, 75, true, 0xFFFF, 0xFFFF, bag->serial},
      {"too wide for the box", 0x0F12, 0, 105, 75, false, 0, 0, 0},
      {"onto the pile of the same hue", kPileGraphic, 0, 142, 122, true, 140, 120, pile->serial},
      {"beside a pile of another hue (13 x 13 with its second image)", kPileGraphic, 5, 142,
       122, true, 136, 116, kPack},
      {"clamped left and top", kGemGraphic, 0, 0, 0, true, 44, 65, kPack},
      {"clamped right and bottom", kGemGraphic, 0, 199, 179, true, 176, 149, kPack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The amount of 3 gives a dragged pile its second picture, so it measures 8 + 5 = 13. Half of
    // that, rounded down to 6, turns (142, 122) into (136, 116).
    Carry(0x40000299, c.graphic, 3, c.hue);
    // Packets add up over the cases, so each compares with the count before its own drop.
    const size_t before = Drops().size();
    EXPECT_EQ(window->DropDraggedItem(c.x, c.y), c.accepted);
    const auto drops = Drops();
    // Deleted whether or not the drop was accepted, so the next case carries only its own item.
    delete DragGump.Get();
    if (!c.accepted) {
      EXPECT_EQ(drops.size(), before);
      continue;
    }
    ASSERT_EQ(drops.size(), before + 1);
    // In the drop packet x is at byte 5, y at 7, the height at 9 and the target serial at 10,
    // after the id and the item's serial.
    EXPECT_EQ(U16At(drops.back(), 5), c.dropX);
    EXPECT_EQ(U16At(drops.back(), 7), c.dropY);
    EXPECT_EQ(drops.back()[9], 0);
    EXPECT_EQ(U32At(drops.back(), 10), c.into);
  }
}

TEST_F(ContainerTest, ATradesPartnerSideRefusesDropsAndPickUps) {
  auto* partner = new CMobile(0x00000444, 400, 0);
  partner->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  auto* theirs = new CContainerItem(0x40000401, kPackGraphic, 0);
  theirs->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  CItem* gem = Put(theirs, 0x40000402, kGemGraphic, 60, 80);
  auto* trade = new CTradeGump(partner, kPack, theirs->serial, "Ann");
  trade->Link(nullptr);
  // The trade and the final `true` mark this window as the partner's side; the gump-art container
  // above passes nullptr and false.
  auto* window = new CContainerGump(20, 30, trade, theirs, 1, 200, 180, 60, true);
  window->Link(nullptr);
  Carry(0x40000299, kGemGraphic);
  EXPECT_FALSE(window->DropDraggedItem(100, 100));
  delete DragGump.Get();
  // The carried item is put away first, so that the missing pick-up below cannot be due to
  // something already in hand.
  g_PickedUpItem = PickedUpItemState{};
  // A press and a drag on the partner's item picks nothing up.
  int32_t sx = 62, sy = 82;
  // Changes sx and sy in place from window to screen positions; the point is 2 pixels inside the
  // gem put at (60, 80).
  window->LocalToScreen(sx, sy);
  Move(sx, sy);
  OnLeftButtonDown(sx, sy);
  // Twice the 5 pixels that are enough to start a pick-up from the player's own pack in the last
  // test.
  Move(sx + 10, sy);
  OnLeftButtonUp(sx + 10, sy);
  EXPECT_EQ(Sent(0x07), 0u);
  EXPECT_NE(FindObjectBySerial(gem->serial), nullptr);
}

TEST_F(ContainerTest, ClampItemPositionAtEachEdge) {
  CContainerGump* window = OpenPack(pack);
  struct Case {
    int16_t x, y, wantX, wantY;
  };
  // Area (44, 65)-(186, 159), 10 x 10 art.
  const Case cases[] = {{44, 65, 45, 66}, {0, 0, 45, 66}, {176, 149, 175, 148},
                        {300, 300, 175, 148}, {100, 100, 100, 100}};
  for (const Case& c : cases) {
    CItem* gem = Put(pack, 0x40000500, kGemGraphic, c.x, c.y);  // clamped on the way in
    EXPECT_EQ(gem->x, c.wantX) << c.x;
    EXPECT_EQ(gem->y, c.wantY) << c.y;
    // Released so that the next case can use the same serial again.
    gem->Release();
  }
  (void)window;
}

TEST_F(ContainerTest, ClosingReleasesContentsButACorpsesAndTheBankItself) {
  CItem* gem = Put(pack, 0x40000201, kGemGraphic, 60, 80);
  // The item is destroyed with the window, so the reference is asked instead of the dangling
  // pointer. The pack itself stays.
  LiveRef<CItem> gemRef(gem);
  delete OpenPack(pack);
  EXPECT_FALSE(gemRef) << "the contents are forgotten";
  EXPECT_NE(FindObjectBySerial(kPack), nullptr);

  auto* corpse = new CCorpse(0x40000600, 0x2006);
  corpse->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  LiveRef<CItem> lootRef(Put(corpse, 0x40000601, kGemGraphic, 60, 80));
  delete OpenPack(corpse);
  EXPECT_TRUE(lootRef) << "a corpse keeps its contents";

  auto* bank = static_cast<CContainerItem*>(Wear(0x40000700, kPackGraphic, 29));
  LiveRef<CItem> bankRef(bank);
  CContainerGump* window = OpenPack(bank);
  EXPECT_EQ(BankWindowGump.Get(), window);
  // Closing the bank goes further than closing a pack: the bank item is destroyed too, its layer
  // on the player is emptied and its serial is no longer found.
  delete window;
  EXPECT_EQ(BankWindowGump.Get(), nullptr);
  EXPECT_FALSE(bankRef) << "the bank item goes with its window";
  EXPECT_EQ(player->layers[29], nullptr);
  EXPECT_EQ(FindObjectBySerial(0x40000700), nullptr);
}

TEST_F(ContainerTest, ARemovedHoveredItemIsNone) {
  CItem* gem = Put(pack, 0x40000201, kGemGraphic, 60, 80);
  CContainerGump* window = OpenPack(pack);
  Move(20 + 62, 30 + 82);
  ASSERT_EQ(window->HoveredItem(), gem);
  worldtest::Body b;
  b.u32(0x40000201);
  HandleDeleteObjectPacket(worldtest::Packet(0x1D, b));
  // The window must forget the item as it is deleted; `gem` dangles from here on and is not used
  // again.
  EXPECT_EQ(window->HoveredItem(), nullptr);
  Move(20 + 100, 30 + 100);
  // Redraws the whole window after another mouse move, the point where a hovered item that was
  // kept too long would be drawn or touched.
  window->RedrawItems(GumpRect{0, 0, 200, 180});
  EXPECT_EQ(Pixel(window, 62, 82), kBagColour);
}

TEST_F(ContainerTest, ClicksUseAndPickUp) {
  CItem* gem = Put(pack, 0x40000201, kGemGraphic, 60, 80);
  OpenPack(pack);
  const int32_t sx = 20 + 62, sy = 30 + 82;
  // With the property feature (a direct server) an item answers through
  // the properties popup, so a single click sends no look request.
  Click(sx, sy);
  // A single click is settled only once the time for a second click has run out, so the clock is
  // moved one millisecond past it before the packets are counted.
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  EXPECT_EQ(Sent(0x09), 0u);
  g_Config.hasEditServer = false;
  Click(sx, sy);
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  // Set back before the ASSERT, which leaves the test when it fails and would otherwise keep the
  // option off for later tests.
  g_Config.hasEditServer = true;
  ASSERT_EQ(Sent(0x09), 1u);
  EXPECT_EQ(U32At(Got(0x09)[0], 1), gem->serial);
  DoubleClick(sx, sy);
  ASSERT_EQ(Sent(0x06), 1u);
  Move(sx, sy);
  // A press followed by a 5-pixel move is a drag, which sends the pick-up request before the
  // button is let go.
  OnLeftButtonDown(sx, sy);
  Move(sx + 5, sy);
  EXPECT_EQ(Sent(0x07), 1u);
  OnLeftButtonUp(sx + 5, sy);
}

}  // namespace
