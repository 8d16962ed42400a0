// Items, containers and dragging: the handlers against the real world model,
// windows through the factory's test creators and the recording stand-ins.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "tests/support/shown_messages.h"
#include "core/remap.h"
#include "tests/net/item_fixture.h"
#include "tests/support/desktop_writer.h"
#include "tools/desktop.h"
#include "ui/gump_manager.h"
#include "view/world_view_gump.h"
#include "windows/container.h"
#include "world/effects.h"

namespace {

using namespace itemtest;

// Feeds hand-built packets straight to their handlers and checks what they leave in the world
// objects, the windows and the global drag state. A typical test puts the player and some objects
// into the world, calls a handler and reads the result back through serials, layers and
// open-window pointers. MakeWindow in the fixture logs the windows it makes in g_Made; windows
// made any other way show only in the top-level count. Rows of a table share one world unless the
// loop clears it, so what one row leaves behind reaches the next. The rejection tests lift an item
// with PickUpItem first, because the handler rebuilds it from the record that call leaves.
class ItemPackets : public ItemPacketTest {};

// ---- 0x24 -------------------------------------------------------------------------------

TEST_F(ItemPackets, OpenContainerByArtId) {
  constexpr uint32_t kBox = 0x40000010, kPlain = 0x40000011, kMobileSerial = 0x00000020;
  struct Row {
    const char* what;
    uint32_t serial;
    uint16_t art;
    // Entries as MakeWindow writes them, row:serial:art in decimal. Art 0x3C on kBox (0x40000010)
    // goes through factory row 9 and so reads 9:1073741840:60.
    std::vector<std::string> made;
    int windows;  // new top-level windows
  };
  // An empty list with one window means that a window opened without the test creators, as for art
  // 500 or 501. An empty list with none means that the packet was ignored. The overview map is
  // asked for with serial 1 but created without an object, hence the 0 in 5010:0:5010.
  const std::vector<Row> rows = {
      {"no object: plain art window", 0xFFFFFFFFu, 3000, {}, 1},
      {"paperdoll of a mobile", kMobileSerial, 10, {"10:32:10"}, 1},
      {"shop of a mobile", kMobileSerial, 48, {"48:32:48"}, 1},
      {"overview map opens by serial 1", 1, 5010, {"5010:0:5010"}, 1},
      {"overview map is not opened through an object", kBox, 5011, {}, 0},
      {"art 500 as a plain window, not a container", kBox, 500, {}, 1},
      {"art 501 on a plain item", kPlain, 501, {}, 1},
      {"another id on a container", kBox, 0x3C, {"9:1073741840:60"}, 1},
      {"another id on a plain item", kPlain, 0x3C, {}, 0},
      {"an unknown serial", 0x40000099, 0x3C, {}, 0},
      {"an unknown serial with art 10", 0x40000099, 10, {}, 0},
      {"book id on a plain item", kPlain, 0xFFFF, {}, 0},
      {"book id on a mobile", kMobileSerial, 0xFFFF, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakePlayer();
    MakeContainer(kBox);
    auto* plain = CreateItem(kPlain, kPlainGraphic, 0);
    plain->PlaceAt({int16_t(kCentreX), int16_t(kCentreY + 1), 0});
    MakeMobile(kMobileSerial);
    // The creators only append to g_Made, so it is emptied after the setup; the comparison below
    // then sees this packet's windows alone.
    g_Made.clear();
    testsupport::ClearShownMessages();
    const int before = TopLevelCount();
    HandleOpenContainerPacket(Packet(0x24, Body{}.u32(row.serial).u16(row.art)));
    EXPECT_EQ(g_Made, row.made);
    EXPECT_EQ(TopLevelCount(), before + row.windows);
    // The next row creates the same serials again, so windows, objects and player all have to go
    // first. Without this, windows and objects would pile up from row to row, and a container
    // would already have an open window.
    ShutdownGumpSystem();
    InitGumpSystem();
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    while (g_DynamicListHead) g_DynamicListHead->Release();
  }
}

// The serial acts as a switch here and names no object: 1 opens the map and 0 closes it. The count
// at the end shows that the window itself is gone, not just the handle to it.
TEST_F(ItemPackets, OverviewMapClosesBySerialZero) {
  HandleOpenContainerPacket(Packet(0x24, Body{}.u32(1).u16(5011)));
  ASSERT_NE(RadarWindowGump.Get(), nullptr);
  HandleOpenContainerPacket(Packet(0x24, Body{}.u32(0).u16(5011)));
  EXPECT_EQ(RadarWindowGump.Get(), nullptr);
  EXPECT_EQ(TopLevelCount(), 0) << (g_TopLevelHead ? g_TopLevelHead->GetDebugName() : "");
}

TEST_F(ItemPackets, BookIdRedrawsAnOpenWindowOrMakesABookWindow) {
  MakePlayer();
  auto* book = new TestSpellbook(0x40000030);
  book->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
  HandleOpenContainerPacket(Packet(0x24, Body{}.u32(book->serial).u16(0xFFFF)));
  // The fixture registers no creator for spellbooks, so this window is not a KindGump and does not
  // appear in g_Made. It is reached through the book's own pointer.
  CGump* window = book->openContainerGump;
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsSpellbookGump());
  EXPECT_EQ(window->owner.Get(), book);
  EXPECT_EQ(TopLevelHead(), window);
  const int before = TopLevelCount();
  // Again: the open window is drawn anew, no second one is made.
  HandleOpenContainerPacket(Packet(0x24, Body{}.u32(book->serial).u16(0xFFFF)));
  // The same address and an unchanged count together rule out both a replaced window and a second
  // one beside it.
  EXPECT_EQ(book->openContainerGump, window);
  EXPECT_EQ(TopLevelCount(), before);
}

TEST_F(ItemPackets, RestoredContainersArePlacedOnlyWhileTheRestoreRuns) {
  MakePlayer();
  CContainerItem* box = MakeContainer(0x40000010);
  // A layout with one record, which puts the window of this box at 77, 88.
  const std::vector<uint8_t> layout =
      testdata::DesktopWriter(0).Tag(3).Place(77, 88).U32(box->serial).U8(0).Data();
  // Both rounds read the same record. The first drops the pending restores before the box is
  // opened, so the place must be ignored; the second keeps them, so it must be used.
  for (bool restoring : {false, true}) {
    SCOPED_TRACE(restoring);
    ReadDesktopRecords(layout);
    if (!restoring) ClearPendingContainerRestores();
    if (CGump* open = box->openContainerGump) delete open;
    // Cleared by hand because the test's creator set it. A pointer left from the first round would
    // name a deleted window, and the handler could take the box for open.
    box->openContainerGump = nullptr;
    HandleOpenContainerPacket(Packet(0x24, Body{}.u32(box->serial).u16(0x3C)));
    CGump* window = box->openContainerGump;
    ASSERT_NE(window, nullptr);
    // Compares two truth values: the window must be at 77, 88 when restoring, and must not be
    // there otherwise.
    EXPECT_EQ(window->x == 77 && window->y == 88, restoring);
    EXPECT_TRUE(g_DesktopRestoreDone);
  }
  ReadDesktopRecords(testdata::DesktopWriter(0).Data());
}

// ---- 0x25 and 0x3C --------------------------------------------------------------------------

TEST_F(ItemPackets, ContentsReplaceTheWholeContainer) {
  MakePlayer();
  CContainerItem* box = MakeContainer(0x40000010);
  Body one;
  ContainerEntry(one, 0x40000100, kPlainGraphic, 1, 10, 20, box->serial, 0);
  g_BulkContentsFlag = true;  // a single add is never part of a bulk refill
  HandleContainerAddItemPacket(Packet(0x25, one));
  ASSERT_EQ(CountContents(box), 1);
  EXPECT_FALSE(g_BulkContentsFlag);

  // Count 0: nothing released, nothing added.
  HandleContainerContentsPacket(Packet(0x3C, Body{}.u16(0)));
  EXPECT_EQ(CountContents(box), 1);

  // Neither record repeats 0x40000100, the item added before. It must disappear, because a list
  // with records stands for the whole content and is not merged into the old one.
  Body two;
  two.u16(2);
  ContainerEntry(two, 0x40000101, kPlainGraphic, 3, 30, 40, box->serial, 3000);
  ContainerEntry(two, 0x40000102, kPlainGraphic, 4, 50, 60, box->serial, 0);
  HandleContainerContentsPacket(Packet(0x3C, two));
  EXPECT_EQ(CountContents(box), 2);
  EXPECT_EQ(FindObjectBySerial(0x40000100), nullptr);
  CItem* first = FindObjectBySerial(0x40000101);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->parent, box);
  EXPECT_EQ(first->x, 30);
  EXPECT_EQ(first->amount, 3);
  // The record carried hue 3000, which is stored as 1. The equip test below expects the same,
  // while its hue 5 stays 5.
  EXPECT_EQ(first->hue, 1);
  EXPECT_FALSE(g_BulkContentsFlag);
}

TEST_F(ItemPackets, ContentsCloseTheVendorsShopAndRedrawOnlyTheLastContainer) {
  MakePlayer();
  CMobile* vendor = MakeMobile(0x00000050);
  auto* stock = new CContainerItem(0x40000051, kContainerGraphic, 0);
  // The packet below names only the stock container and never the vendor. The handler has to get
  // from the container to the mobile wearing it to find the shop window, so the stock must really
  // be equipped.
  ASSERT_TRUE(stock->EquipOnMobile(vendor, 26));
  auto* shop = new KindGump(KindGump::kShop, vendor);
  shop->Link(nullptr);
  vendor->openGump = shop;
  // The handle reads null once the window is destroyed, so the close can be checked without
  // touching the raw shop pointer, which is dangling by then.
  GumpHandle shopHandle(shop);
  CContainerItem* other = MakeContainer(0x40000052);
  // Windows of an art that draws nothing: a redraw clears their image.
  auto* stockWindow = new CContainerGump(0, 0, nullptr, stock, 1, 8, 8, 9999, false);
  stockWindow->Link(nullptr);
  auto* otherWindow = new CContainerGump(0, 0, nullptr, other, 1, 8, 8, 9999, false);
  otherWindow->Link(nullptr);
  for (CContainerGump* w : {stockWindow, otherWindow})
    std::fill(w->FrameImage(0)->pixels.begin(), w->FrameImage(0)->pixels.end(), uint16_t(0x1234));

  Body b;
  // The order of the two records matters: stock comes first and other last, and only the container
  // of the last record is redrawn. The pixels filled with 0x1234 tell the two apart, since a
  // redraw turns them to 0.
  b.u16(2);
  ContainerEntry(b, 0x40000200, kPlainGraphic, 1, 1, 1, stock->serial, 0);
  ContainerEntry(b, 0x40000201, kPlainGraphic, 1, 1, 1, other->serial, 0);
  HandleContainerContentsPacket(Packet(0x3C, b));
  EXPECT_EQ(shopHandle.Get(), nullptr);
  EXPECT_EQ(stockWindow->FrameImage(0)->At(0, 0), 0x1234) << "not redrawn";
  EXPECT_EQ(otherWindow->FrameImage(0)->At(0, 0), 0) << "redrawn once at the end";
  EXPECT_EQ(CountContents(stock), 1);
  EXPECT_EQ(CountContents(other), 1);
}

// The smallest list redraws its container's open window too.
TEST_F(ItemPackets, AOneRecordListRedrawsTheOpenWindowOfItsContainer) {
  MakePlayer();
  CContainerItem* box = MakeContainer(0x40000060);
  auto* window = new CContainerGump(0, 0, nullptr, box, 1, 8, 8, 9999, false);
  window->Link(nullptr);
  std::fill(window->FrameImage(0)->pixels.begin(), window->FrameImage(0)->pixels.end(),
            uint16_t(0x1234));
  Body b;
  b.u16(1);
  ContainerEntry(b, 0x40000300, kPlainGraphic, 1, 1, 1, box->serial, 0);
  HandleContainerContentsPacket(Packet(0x3C, b));
  EXPECT_EQ(CountContents(box), 1);
  EXPECT_EQ(window->FrameImage(0)->At(0, 0), 0) << "redrawn";
}

TEST_F(ItemPackets, CutOrOverCountedContentsChangeNothing) {
  MakePlayer();
  CContainerItem* box = MakeContainer(0x40000010);
  Body one;
  ContainerEntry(one, 0x40000100, kPlainGraphic, 1, 10, 20, box->serial, 0);
  HandleContainerAddItemPacket(Packet(0x25, one));
  Body over;
  // Three records are announced and two are present. The old item must survive and the first
  // record must not be added, so the count has to be checked against the length before the
  // container is emptied.
  over.u16(3);
  ContainerEntry(over, 0x40000101, kPlainGraphic, 1, 1, 1, box->serial, 0);
  ContainerEntry(over, 0x40000102, kPlainGraphic, 1, 1, 1, box->serial, 0);
  HandleContainerContentsPacket(Packet(0x3C, over));
  Bytes cut = Packet(0x3C, Body{}.u16(1));
  HandleContainerContentsPacket(cut);
  // Four bytes are the id, the two length bytes and one byte more, so the two-byte count is itself
  // cut in half.
  HandleContainerContentsPacket(Bytes{0x3C, 4, 0, 0});
  Bytes shortAdd = Packet(0x25, one);
  // The hue is the last field of the record, so this leaves one of its two bytes.
  shortAdd.pop_back();
  HandleContainerAddItemPacket(shortAdd);
  EXPECT_EQ(CountContents(box), 1);
  EXPECT_NE(FindObjectBySerial(0x40000100), nullptr);
  EXPECT_EQ(FindObjectBySerial(0x40000101), nullptr);
}

// ---- 0x2E --------------------------------------------------------------------------------------

TEST_F(ItemPackets, EquipOnThePlayerAndOnAnotherMobile) {
  CPlayerMobile* player = MakePlayer();
  CMobile* other = MakeMobile(0x00000060);
  // New on the player: a container by its graphic, hue normalised.
  HandleEquipItemPacket(Packet(0x2E, Body{}.u32(0x40000300).u16(kContainerGraphic).u8(0).u8(21)
                                         .u32(player->serial).u16(3000)));
  CItem* pack = player->layers[21];
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->serial, 0x40000300u);
  EXPECT_TRUE(pack->IsContainer());
  EXPECT_EQ(pack->hue, 1);
  EXPECT_EQ(pack->parent, player);

  // Existing, on the player: takes the new graphic.
  HandleEquipItemPacket(Packet(0x2E, Body{}.u32(0x40000300).u16(0x4000 | 0x0E76).u8(0).u8(21)
                                         .u32(player->serial).u16(5)));
  // The same object stays on the layer: a known serial is updated in place and not replaced, so
  // pointers to the item remain valid.
  EXPECT_EQ(player->layers[21], pack);
  // Sent as 0x4E76. The 0x4000 bit is not kept in the stored graphic, which leaves 0x0E76.
  EXPECT_EQ(pack->graphic, 0x0E76);
  EXPECT_EQ(pack->hue, 5);

  // Existing, moved to another mobile: keeps its graphic.
  HandleEquipItemPacket(Packet(0x2E, Body{}.u32(0x40000300).u16(0x1234).u8(0).u8(5)
                                         .u32(other->serial).u16(0)));
  // Moving the item must also empty its old layer, or two mobiles would point at one item.
  EXPECT_EQ(player->layers[21], nullptr);
  EXPECT_EQ(other->layers[5], pack);
  EXPECT_EQ(pack->graphic, 0x0E76);

  // Unknown mobile: nothing.
  HandleEquipItemPacket(Packet(0x2E, Body{}.u32(0x40000301).u16(kPlainGraphic).u8(0).u8(5)
                                         .u32(0x00000777).u16(0)));
  EXPECT_EQ(FindObjectBySerial(0x40000301), nullptr);
}

TEST_F(ItemPackets, EquipRemapsTheDisplayGraphicAndAHueOfZero) {
  CPlayerMobile* player = MakePlayer();
  CDefRemapTable table;
  // The table is keyed by the item graphic plus 0x4000, so this entry catches graphic 0x0F00,
  // shows it as 0x0F01 and offers hue 44.
  table.AddEntry(DefRemapEntry{uint16_t(0x4000 + 0x0F00), {0x0F01}, 44});
  CDefRemapTable* saved = g_ArtDefRemap;
  g_ArtDefRemap = &table;
  struct Row {
    uint16_t hue;
    uint16_t displayHue;
  };
  // The table's hue only fills in for a hue of 0: 0 is shown as 44, while 7 stays 7. The item's
  // own graphic and hue keep the values sent; only the display fields change.
  for (const Row& row : {Row{0, 44}, Row{7, 7}}) {
    SCOPED_TRACE(row.hue);
    // New, then existing: both show the substitute.
    for (int pass = 0; pass < 2; ++pass) {
      // The item is new only in the first pass of the first row. The second row finds it still on
      // layer 3 and has to bring its display hue from 44 to 7.
      HandleEquipItemPacket(Packet(0x2E, Body{}.u32(0x40000310).u16(0x0F00).u8(0).u8(3)
                                             .u32(player->serial).u16(row.hue)));
      CItem* item = player->layers[3];
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->graphic, 0x0F00);
      EXPECT_EQ(item->displayGraphic, 0x0F01);
      EXPECT_EQ(item->hue, row.hue);
      EXPECT_EQ(item->displayHue, row.displayHue);
    }
  }
  // The table is a local variable, so the global must stop pointing at it before the test ends.
  g_ArtDefRemap = saved;
}

TEST_F(ItemPackets, EquipRefusesBadLayersSerialsAndHolders) {
  CPlayerMobile* player = MakePlayer();
  CMobile* mount = MakeMobile(0x00000070);
  CMobile* rider = MakeMobile(0x00000071);
  ASSERT_TRUE(rider->EquipOnMobile(mount, 25));  // the mount holds the rider here
  CItem* worn = CreateItem(0x40000400, kPlainGraphic, 0);
  ASSERT_TRUE(worn->EquipOnMobile(rider, 5));
  CItem* loose = CreateItem(0x40000401, kPlainGraphic, 0);
  loose->PlaceAt({int16_t(kCentreX), int16_t(kCentreY + 2), 0});
  struct Row {
    const char* what;
    uint32_t item;
    uint8_t layer;
    uint32_t mobile;
  };
  // No row may change anything, so all six share one setup and the same checks follow each. The
  // holder row guards against a loop: the mount already holds the rider, and putting it on the
  // rider would make each the parent of the other.
  const Row rows[] = {
      {"layer 30", loose->serial, 30, rider->serial},
      {"layer 255", loose->serial, 255, rider->serial},
      {"the mobile itself", rider->serial, 6, rider->serial},
      {"the player as an item", player->serial, 6, rider->serial},
      {"a holder of the mobile", mount->serial, 6, rider->serial},
      {"an item as holder", 0x40000402, 6, loose->serial},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HandleEquipItemPacket(Packet(0x2E, Body{}.u32(row.item).u16(kPlainGraphic).u8(0)
                                           .u8(row.layer).u32(row.mobile).u16(0)));
    // The rows with a valid layer all aim at layer 6, which starts empty, so anything wrongly
    // equipped on the rider shows up here.
    EXPECT_EQ(rider->layers[6], nullptr);
    EXPECT_EQ(rider->parent, mount);
    EXPECT_EQ(mount->layers[25], rider);
    EXPECT_EQ(worn->parent, rider);
    EXPECT_FALSE(loose->parent);
    EXPECT_EQ(FindObjectBySerial(0x40000402), nullptr);
  }
}

TEST_F(ItemPackets, AnOccupiedLayerLetsItsOldItemGo) {
  MakePlayer();
  CMobile* m = MakeMobile(0x00000080);
  HandleEquipItemPacket(Packet(0x2E, Body{}.u32(0x40000500).u16(kPlainGraphic).u8(0).u8(5)
                                         .u32(m->serial).u16(0)));
  HandleEquipItemPacket(Packet(0x2E, Body{}.u32(0x40000501).u16(kPlainGraphic).u8(0).u8(5)
                                         .u32(m->serial).u16(0)));
  CItem* second = FindObjectBySerial(0x40000501);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(m->layers[5], second);
  // The old item left the layer and the world: nothing holds it.
  CItem* first = FindObjectBySerial(0x40000500);
  // The displaced item can still be found by its serial: it was detached, not freed. That is why
  // the test releases it itself.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->parent, nullptr);
  EXPECT_EQ(second->parent, m);
  // Releasing each frees it once and leaves the other alone (ASan watches).
  first->Release();
  EXPECT_EQ(m->layers[5], second);
  // Releasing the mobile takes along what it wears, so the second item needs no release of its
  // own.
  m->Release();
  EXPECT_EQ(FindObjectBySerial(0x40000501), nullptr);
}

// ---- 0x89 and 0x23 --------------------------------------------------------------------------------

TEST_F(ItemPackets, CorpseEquipmentReadsAtMostFortyEntries) {
  auto* corpse = new CCorpse(0x40000600, 0x2006);
  corpse->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
  Body b;
  b.u32(corpse->serial);
  // Layers run from 1 to 27 and then start over, so entries 27 to 39 overwrite layers 1 to 13.
  // Entry 39, for example, has layer 39 % 27 + 1 = 13.
  for (uint32_t i = 0; i < 40; ++i) b.u8(static_cast<uint8_t>(i % 27 + 1)).u32(0x40001000 + i);
  b.u8(3).u32(0x4000FFFF);  // a 41st entry
  HandleCorpseEquipmentPacket(Packet(0x89, b));
  // Entry 39 (layer 40 % 27 + 1 = 13) was the last one read; layer 27 is not stored.
  EXPECT_EQ(corpse->layerSerials[13], 0x40001000u + 39);
  // Entry 29 was the last to write layer 3 (29 % 27 + 1). The 41st entry names layer 3 as well, so
  // reading one too many would leave 0x4000FFFF here.
  EXPECT_EQ(corpse->layerSerials[3], 0x40001000u + 29);
  EXPECT_EQ(corpse->layerSerials[26], 0x40001000u + 25);

  // A cut entry ends the list; a terminator ends it too.
  Bytes cut = Packet(0x89, Body{}.u32(corpse->serial).u8(1).u32(0x40002000).u8(2).u16(0x4000));
  // The second entry has three of its five bytes. The whole entry before it is still stored, while
  // layer 2 keeps the serial from entry 28 of the first packet.
  HandleCorpseEquipmentPacket(cut);
  EXPECT_EQ(corpse->layerSerials[1], 0x40002000u);
  EXPECT_EQ(corpse->layerSerials[2], 0x40001000u + 28);
  // A layer byte of 0 ends the list and has no serial after it. The entry for layer 4 behind it is
  // not read, so the value from entry 30 stays.
  HandleCorpseEquipmentPacket(Packet(0x89, Body{}.u32(corpse->serial).u8(0).u8(4).u32(1)));
  EXPECT_EQ(corpse->layerSerials[4], 0x40001000u + 30);
}

TEST_F(ItemPackets, DragEffectFormsByWhichEndsAreMobiles) {
  MakePlayer();
  CMobile* a = MakeMobile(0x00000090);
  CMobile* b = MakeMobile(0x00000091);
  CItem* item = CreateItem(0x40000092, kPlainGraphic, 0);
  item->PlaceAt({int16_t(kCentreX), int16_t(kCentreY + 3), 0});
  struct Row {
    uint32_t source, target;
    bool homing;
    int16_t startX, destX;
  };
  // Mobile ends are followed; other ends use the packet's places.
  const std::vector<Row> rows = {
      {a->serial, b->serial, true, a->x, b->x},
      {a->serial, item->serial, false, a->x, 30},
      {0x40000999, b->serial, true, 10, b->x},
      {item->serial, 0x40000999, false, 10, 30},
  };
  // The packet gives x 10 for the start and 30 for the destination. An end that is a mobile uses
  // the mobile's x instead; an item, even one that exists, and an unknown serial both fall back to
  // the packet. Only a mobile target makes the effect homing.
  for (const Row& row : rows) {
    HandleDragEffectPacket(Packet(0x23, Body{}.u16(3820).u8(5).u16(0).u16(0).u32(row.source)
                                            .u16(10).u16(20).u8(3).u32(row.target).u16(30)
                                            .u16(40).u8(0xFE)));
    std::vector<CMissileGump*> made;
    for (CGump* g = TopLevelHead(); g; g = g->next)
      if (g->IsMissileGump()) made.push_back(static_cast<CMissileGump*>(g));
    ASSERT_EQ(made.size(), 1u);
    CMissileGump* e = made[0];
    // The byte after the graphic is added to it: 3820 + 5 = 3825.
    EXPECT_EQ(e->graphic, 3825);
    EXPECT_EQ(e->Target() != nullptr, row.homing);
    EXPECT_EQ(e->angle, 0);  // fixed direction
    EXPECT_FALSE(e->explode);
    EXPECT_EQ(e->pixelSpeed, 16);
    ASSERT_NE(e->worldPart, nullptr);
    EXPECT_EQ(e->worldPart->x, row.startX);
    EXPECT_EQ(e->destX, row.destX);
    // Ends this row's effect, so that the next row again finds exactly one.
    CloseMissileGumps();
  }
}

// ---- 0x27, 0x28, 0x29 -----------------------------------------------------------------------

TEST_F(ItemPackets, RejectionReasonsShowTheirTexts) {
  testsupport::PrepareShownMessages();
  const char* texts[] = {"You can not pick that up.", "That is too far away.",
                         "That is out of sight.",
                         "That item does not belong to you.  You'll have to steal it.",
                         "You are already holding an item."};
  // Reasons 0 to 4 each have a text; 5 and 6 are silent. The wait for the server ends in every
  // case, even though no item was lifted here.
  for (uint8_t reason = 0; reason <= 6; ++reason) {
    SCOPED_TRACE(reason);
    testsupport::ClearShownMessages();
    g_DropPending = true;
    HandlePickUpRejectPacket(Packet(0x27, Body{}.u8(reason)));
    EXPECT_FALSE(g_DropPending);
    if (reason < 5)
      EXPECT_TRUE(testsupport::HasShownMessage(std::string("ShowSystemMessage:0:3:") + texts[reason]));
    else
      EXPECT_FALSE(testsupport::HasShownMessage("ShowSystemMessage"));
  }
  for (uint8_t id : {uint8_t(0x28), uint8_t(0x29)}) {
    g_DropPending = true;
    if (id == 0x28) HandleDragClearPacket(Packet(id, Body{}.u16(0).u16(0)));
    else HandleDropAcceptedPacket(Packet(id, Body{}));
    EXPECT_FALSE(g_DropPending);
  }
}

// The drag-clear and drop-accept answers end only the wait for the server:
// an item the player is holding stays on the pointer.
TEST_F(ItemPackets, DragClearAndDropAcceptLeaveTheHeldItemOnThePointer) {
  for (uint8_t id : {uint8_t(0x28), uint8_t(0x29)}) {
    SCOPED_TRACE(static_cast<int>(id));
    g_PickedUpItem = PickedUpItemState{};
    g_PickedUpItem.serial = 0x40000077;
    g_PickedUpItem.graphic = kPlainGraphic;
    g_PickedUpItem.amount = 1;
    // The new window is reached through DragGump, so its pointer is not kept. It is deleted
    // through the same handle below, which leaves the second id a fresh start.
    new CDragGump();
    ASSERT_NE(DragGump.Get(), nullptr);
    g_DropPending = true;
    if (id == 0x28) HandleDragClearPacket(Packet(id, Body{}.u16(0).u16(0)));
    else HandleDropAcceptedPacket(Packet(id, Body{}));
    EXPECT_FALSE(g_DropPending);
    EXPECT_NE(DragGump.Get(), nullptr) << "the held item is still on the pointer";
    delete DragGump.Get();
  }
  g_PickedUpItem = PickedUpItemState{};
}

TEST_F(ItemPackets, RejectionRebuildsTheItemWhereItWas) {
  CPlayerMobile* player = MakePlayer();
  CContainerItem* box = MakeContainer(0x40000010);
  struct Row {
    const char* what;
    uint16_t graphic;
    int where;  // 0 layer 5 of the player, 1 the box, 2 the world
  };
  const Row rows[] = {
      {"plain item on a layer", kPlainGraphic, 0},
      {"container in a container", kContainerGraphic, 1},
      {"map in the world", kMapGraphic, 2},
      {"corpse in the world", 0x2006, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CItem* item = nullptr;
    if (row.graphic == kMapGraphic) item = new CMapItem(0x40000700, row.graphic, 0);
    else if (row.graphic == 0x2006) item = new CCorpse(0x40000700, row.graphic);
    else if (row.graphic == kContainerGraphic) item = new CContainerItem(0x40000700, row.graphic, 0);
    else item = CreateItem(0x40000700, row.graphic, 0);
    // Hue and display hue differ on purpose: a rebuild that copied one into the other would be
    // noticed.
    item->hue = 33;
    item->displayHue = 34;
    item->amount = 7;
    SetObjectStatusFlags(item, 0x20);
    if (row.where == 0) {
      ASSERT_TRUE(item->EquipOnMobile(player, 5));
    }
    if (row.where == 1) {
      ASSERT_TRUE(item->AddToContainer(box, 44, 55, 0));
    }
    if (row.where == 2) item->PlaceAt({int16_t(kCentreX + 1), int16_t(kCentreY + 1), 0});
    // Lifting takes the object out of the world, as the next check shows, so item is not used
    // after this line. What comes back is a new object with the old serial.
    PickUpItem(item, 0);
    ASSERT_EQ(FindObjectBySerial(0x40000700), nullptr);
    ASSERT_TRUE(g_DropPending);

    HandlePickUpRejectPacket(Packet(0x27, Body{}.u8(1)));
    CItem* back = FindObjectBySerial(0x40000700);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->graphic, row.graphic);
    EXPECT_EQ(back->hue, 33);
    EXPECT_EQ(back->displayHue, 34);
    EXPECT_EQ(back->statusFlags, 0x20);
    EXPECT_EQ(back->amount, 7);
    EXPECT_EQ(back->IsMapItem(), row.graphic == kMapGraphic);
    EXPECT_EQ(back->IsCorpse(), row.graphic == 0x2006);
    // A corpse counts as a container too, so the rows with kContainerGraphic and 0x2006 expect
    // true and the other two false.
    EXPECT_EQ(back->IsContainer(), row.graphic != kPlainGraphic && row.graphic != kMapGraphic);
    if (row.where == 0) {
      EXPECT_EQ(player->layers[5], back);
    }
    if (row.where == 1) {
      EXPECT_EQ(back->parent, box);
      EXPECT_EQ(back->x, 44);
      EXPECT_EQ(back->y, 55);
    }
    if (row.where == 2) {
      EXPECT_EQ(back->parent, nullptr);
      EXPECT_EQ(back->x, kCentreX + 1);
      EXPECT_FALSE(back->notPlaced);
    }
    // A second rejection has no record to rebuild from.
    back->Release();
    // The rebuilt item was released just before, so finding nothing under its serial proves that
    // the first rejection used up the record.
    HandlePickUpRejectPacket(Packet(0x27, Body{}.u8(1)));
    EXPECT_EQ(FindObjectBySerial(0x40000700), nullptr);
  }
}

TEST_F(ItemPackets, RejectionGuards) {
  testsupport::PrepareShownMessages();
  MakePlayer();
  // Reason 5 leaves the item lifted.
  {
    CItem* item = CreateItem(0x40000800, kPlainGraphic, 0);
    item->PlaceAt({int16_t(kCentreX + 1), int16_t(kCentreY), 0});
    PickUpItem(item, 0);
    HandlePickUpRejectPacket(Packet(0x27, Body{}.u8(5)));
    EXPECT_EQ(FindObjectBySerial(0x40000800), nullptr);
    HandlePickUpRejectPacket(Packet(0x27, Body{}.u8(0)));
    EXPECT_EQ(FindObjectBySerial(0x40000800), nullptr);  // the record went with reason 5
  }
  // The holder is gone: nothing is rebuilt, the drag still ends with its message.
  {
    CContainerItem* box = MakeContainer(0x40000801);
    CItem* item = CreateItem(0x40000802, kPlainGraphic, 0);
    ASSERT_TRUE(item->AddToContainer(box, 1, 2, 0));
    PickUpItem(item, 0);
    // The holder disappears while the item is lifted, so the record now refers to a place that no
    // longer exists.
    box->Release();
    testsupport::ClearShownMessages();
    HandlePickUpRejectPacket(Packet(0x27, Body{}.u8(2)));
    EXPECT_EQ(FindObjectBySerial(0x40000802), nullptr);
    EXPECT_FALSE(g_DropPending);
    EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:That is out of sight."));
  }
  // An object with the serial exists again: not made a second time.
  {
    CItem* item = CreateItem(0x40000803, kPlainGraphic, 0);
    item->PlaceAt({int16_t(kCentreX + 1), int16_t(kCentreY), 0});
    PickUpItem(item, 0);
    // Stands for the server having sent the item again before its rejection came. It lies one tile
    // further on than the lifted one, and the rejection must leave it as the only object with this
    // serial.
    CItem* again = CreateItem(0x40000803, kPlainGraphic, 0);
    again->PlaceAt({int16_t(kCentreX + 2), int16_t(kCentreY), 0});
    HandlePickUpRejectPacket(Packet(0x27, Body{}.u8(0)));
    EXPECT_EQ(FindObjectBySerial(0x40000803), again);
    // A lookup by serial returns one object even if there are two, so the whole list is counted.
    int n = 0;
    for (CItem* o : DynamicObjects()) n += o->serial == 0x40000803u;
    EXPECT_EQ(n, 1);
  }
  // Without any pick-up nothing is made.
  HandlePickUpRejectPacket(Packet(0x27, Body{}.u8(0)));
  EXPECT_EQ(FindObjectBySerial(0), nullptr);
}

}  // namespace
