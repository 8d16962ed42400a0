// The shop and bill windows: the shopping list's quantity rules, keeping the
// list in step with the vendor's stock, the row texts, the bill's totals and
// signing, and the two windows living and dying together.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/features.h"
#include "core/hues.h"
#include "core/session.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "handlers/packet_handlers.h"
#include "world/target_request.h"
#include "tests/net/item_fixture.h"
#include "core/cliloc.h"
#include "tests/support/art_writer.h"
#include "tests/support/english_clilocs.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/shown_messages.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/html_gump.h"
#include "ui/unicode_font.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "world/properties.h"
#include "windows/game_windows.h"
#include "windows/item_props.h"
#include "windows/object_windows.h"

namespace {

using namespace itemtest;
using Bytes = std::vector<uint8_t>;

// A name the server gives as a message number, whose English text wraps
// over several lines of a row.
constexpr int32_t kLongMessage = 1041234;
constexpr const char* kLongText = "a bundle of long winding names that wrap";

class ShopTest : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    login_test::ResetLoginState();
    CreateMainConnection();
    std::snprintf(g_CharacterName, sizeof g_CharacterName, "Ann");
    // Font 5 signs 10 pixels a character; font 9 writes the numbers.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(10);
    slots[0] = testdata::MakePixelAsciiFont(0x7FFF);
    slots[5] = testdata::MakeBlockAsciiFont([](int) { return 10; }, 12, 2, 0x7FFF);
    slots[9] = testdata::MakePixelAsciiFont(0x7FFF);
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(slots)), 3);
    // An English session: vendor items are named by the message of their
    // graphic, and the row texts measure in a font of known widths.
    testsupport::LoadEnglishClilocs(dir_.Path(), {{1020000 + kPlainGraphic, "goods"},
                                                  {kLongMessage, kLongText}});
    static const std::vector<uint8_t> unicode =
        testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    ReleaseUnicodeFonts();
    for (int i = 0; i <= 2; ++i) InstallUnicodeFont(i, unicode);
    testsupport::ClearShownMessages();
    vendor = MakeMobile(0x30);
    stock = MakeContainer(ItemSerial(100));
    resale = MakeContainer(ItemSerial(101));
    ASSERT_TRUE(stock->EquipOnMobile(vendor, 26));
    ASSERT_TRUE(resale->EquipOnMobile(vendor, 27));
  }
  void TearDown() override {
    ShutdownAsciiFonts();
    ReleaseUnicodeFonts();
    FreeClilocTable();
    testsupport::UseDataRoot("");
    login_test::ResetLoginState();
    ItemPacketTest::TearDown();
  }
  CItem* Stock(CContainerItem* c, uint32_t n, uint16_t amount, uint32_t price,
               const char* name = "thing") {
    auto* i = new CItem(ItemSerial(n), kPlainGraphic, 0);
    i->AddToContainer(c, 10, 10, 0);
    i->amount = amount;
    i->vendorPrice = price;
    i->vendorName = name;
    return i;
  }
  CShopGump* OpenBuy() {
    auto* shop = new CShopGump(150, 5, vendor);
    shop->Link(nullptr);
    return shop;
  }
  static CBillGump* BillOf(CShopGump* s) { return static_cast<CBillGump*>(s->bill.Get()); }
  static uint16_t Quantity(CShopGump* s, uint32_t serial) {
    for (const ShoppingEntry& e : s->shoppingList)
      if (e.serial == serial) return e.quantity;
    return 0;
  }
  static Bytes Sent() {
    const auto s = GetMainConnection()->PendingSend();
    return Bytes(s.begin(), s.end());
  }
  CMobile* vendor = nullptr;
  CContainerItem* stock = nullptr;
  CContainerItem* resale = nullptr;
  testsupport::TempDir dir_;
};

TEST(ShopSteps, StepsGrowWithTheRepeatCounter) {
  const std::pair<int, int> cases[] = {{0, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 5},
                                       {49, 5}, {50, 10}, {100, 10}};
  for (auto [count, step] : cases) EXPECT_EQ(QuantityStepForCount(count), step) << count;
}

TEST_F(ShopTest, QuantityRulesOfBothLayers) {
  CItem* five = Stock(stock, 1, 5, 10);
  CItem* heap = Stock(stock, 2, 5000, 1);
  CItem* used = Stock(resale, 3, 7, 50);
  CShopGump* shop = OpenBuy();
  struct Case {
    const char* what;
    uint8_t layer;
    CItem* item;
    int32_t delta;
    uint16_t expected;
  };
  const Case cases[] = {
      {"a new entry is capped at the amount", 26, five, 9, 5},
      {"raising stops at the amount", 26, five, 1, 5},
      {"lowering works", 26, five, -2, 3},
      {"a stack takes its whole amount", 26, heap, 5000, 5000},
      {"raising a big stack stops at 999", 26, heap, 1, 999},
      {"layer 27 never above 1", 27, used, 4, 1},
      {"layer 27 raised stays 1", 27, used, 1, 1},
      {"removing the last units removes the entry", 26, five, -3, 0},
      {"nothing below zero for a new entry", 26, five, -1, 0},
  };
  for (const Case& c : cases) {
    shop->ChangeBuyQuantity(c.layer, c.item->serial, c.delta);
    EXPECT_EQ(Quantity(shop, c.item->serial), c.expected) << c.what;
  }
  ASSERT_EQ(shop->shoppingList.size(), 2u);
  EXPECT_EQ(shop->shoppingList[0].serial, heap->serial);
  EXPECT_EQ(shop->shoppingList[1].layer, 27);
}

TEST_F(ShopTest, AVanishedVendorItemHasNothingLeftToBuy) {
  CItem* a = Stock(stock, 1, 10, 10);
  CShopGump* shop = OpenBuy();
  shop->ChangeBuyQuantity(26, a->serial, 4);
  shop->sent = true;  // no change reaches the window while it is set
  delete a;
  const uint32_t serial = ItemSerial(1);
  shop->ChangeBuyQuantity(26, serial, -1);
  EXPECT_EQ(Quantity(shop, serial), 3);
  EXPECT_EQ(BillOf(shop)->total, 0u);
  shop->ChangeBuyQuantity(26, serial, 1);
  EXPECT_TRUE(shop->shoppingList.empty());
  shop->ChangeBuyQuantity(26, serial, 1);
  EXPECT_TRUE(shop->shoppingList.empty());
}

TEST_F(ShopTest, DoubleClicksAddInGrowingStepsAndShiftAddsTheStack) {
  CItem* heap = Stock(stock, 1, 5000, 1);
  CItem* used = Stock(resale, 2, 9, 1);
  CShopGump* shop = OpenBuy();
  shop->pressedSerial = heap->serial;
  shop->pressedLayer = 26;
  // Steps of 1 for clicks 1-9, 2 for 10-19, 5 for 20-49, 10 from 50 on.
  const std::map<int32_t, int32_t> expected = {{1, 1},   {9, 9},    {10, 11}, {19, 29},
                                               {20, 34}, {49, 179}, {50, 189}};
  for (int32_t click = 1; click <= 50; ++click) {
    shop->AddSelectedRow(false);
    if (auto it = expected.find(click); it != expected.end()) {
      EXPECT_EQ(Quantity(shop, heap->serial), it->second) << click;
    }
  }
  shop->shoppingList.clear();
  shop->AddSelectedRow(true);
  EXPECT_EQ(Quantity(shop, heap->serial), 5000);
  shop->pressedSerial = used->serial;
  shop->pressedLayer = 27;
  shop->AddSelectedRow(true);
  EXPECT_EQ(Quantity(shop, used->serial), 1);
}

TEST_F(ShopTest, RemovingAnEntryMovesTheBillsFirstVisibleEntryToANeighbour) {
  CItem* a = Stock(stock, 1, 9, 1);
  CItem* b = Stock(stock, 2, 9, 1);
  CItem* c = Stock(stock, 3, 9, 1);
  CShopGump* shop = OpenBuy();
  for (CItem* i : {a, b, c}) shop->ChangeBuyQuantity(26, i->serial, 1);
  CBillGump* bill = BillOf(shop);
  EXPECT_EQ(bill->firstVisible, 0);
  bill->firstVisible = 1;
  shop->ChangeBuyQuantity(26, b->serial, -1);  // to the next entry, c
  EXPECT_EQ(shop->shoppingList[static_cast<size_t>(bill->firstVisible)].serial, c->serial);
  shop->ChangeBuyQuantity(26, c->serial, -1);  // no next: the previous, a
  EXPECT_EQ(shop->shoppingList[static_cast<size_t>(bill->firstVisible)].serial, a->serial);
  shop->ChangeBuyQuantity(26, a->serial, -1);
  EXPECT_EQ(bill->firstVisible, -1);
}

TEST_F(ShopTest, VendorItemChangesKeepTheListInStep) {
  CItem* a = Stock(stock, 1, 9, 2, "apple");
  CItem* b = Stock(stock, 2, 9, 3);
  CItem* used = Stock(resale, 3, 1, 5);
  CShopGump* shop = OpenBuy();
  shop->ChangeBuyQuantity(26, a->serial, 6);
  shop->ChangeBuyQuantity(26, b->serial, 2);
  shop->ChangeBuyQuantity(27, used->serial, 1);
  testsupport::ClearShownMessages();
  a->amount = 4;
  NotifyShopWindowsOfVendorItem(a);
  EXPECT_EQ(Quantity(shop, a->serial), 4);
  EXPECT_EQ(BillOf(shop)->total, 4u * 2 + 2u * 3 + 5u);
  used->amount = 0;
  NotifyShopWindowsOfVendorItem(used);
  EXPECT_EQ(Quantity(shop, used->serial), 1);
  shop->sent = true;
  a->amount = 1;
  NotifyShopWindowsOfVendorItem(a);
  EXPECT_EQ(Quantity(shop, a->serial), 4);
  shop->sent = false;
  b->RemoveFromWorld();
  stock->contents = stock->contents == b ? b->contentNext : stock->contents;
  b->parent = nullptr;
  NotifyShopWindowsOfVendorItem(b);
  EXPECT_EQ(Quantity(shop, b->serial), 0);
  EXPECT_EQ(testsupport::ShownMessages(), (std::vector<std::string>{"ShowSystemMessage:0:0:apple dropped to quantity (4).",
                                                "ShowSystemMessage:0:0:Item removed from shopping list."}));
}

TEST_F(ShopTest, RowTexts) {
  struct Case {
    const char* name;
    uint32_t price;
    std::u16string expected;
  };
  const Case cases[] = {
      {"a sword", 15, u"a sword at 15gp"},
      {"<b>bold</b>", 2, u"\\<b>bold\\</b> at 2gp"},
      {"back\\slash", 2, u"back\\\\slash at 2gp"},
      {"007", 9, u"007 at 9gp"},
      {"", 4, u" at 4gp"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildShopRowText(ItemSerial(1), c.name, c.price), c.expected) << c.name;
}

TEST_F(ShopTest, TheBillTotalsInSixtyFourBitsAndShowsWideGold) {
  CItem* dear = Stock(stock, 1, 999, 4000000);
  CShopGump* shop = OpenBuy();
  shop->ChangeBuyQuantity(26, dear->serial, 999);
  EXPECT_EQ(BillOf(shop)->total, 3996000000ull);
  shop->ChangeBuyQuantity(26, dear->serial, -998);
  shop->ChangeBuyQuantity(26, dear->serial, 998);
  EXPECT_EQ(BillOf(shop)->total, 3996000000ull);
  SetShopWindowsGold(100000);
  EXPECT_EQ(shop->gold, 100000u);
  EXPECT_EQ(shop->FindEntryBySerial(dear->serial), 999u);
  EXPECT_EQ(BillOf(shop)->FindEntryBySerial(dear->serial), 999u);
  EXPECT_EQ(BillOf(shop)->FindEntryBySerial(ItemSerial(9)), 0u);
}

TEST_F(ShopTest, SigningLastsCeilWidthOverSixFramesThenSendsThePurchase) {
  CItem* a = Stock(stock, 1, 9, 1);
  CItem* b = Stock(resale, 2, 1, 1);
  CShopGump* shop = OpenBuy();
  shop->ChangeBuyQuantity(27, b->serial, 1);
  shop->ChangeBuyQuantity(26, a->serial, 3);
  CBillGump* bill = BillOf(shop);
  const int32_t w = bill->SignatureWidth();
  ASSERT_EQ(w, 32);
  bill->Accept();
  int32_t frames = 0;
  while (bill->signing && frames < 100) {
    bill->Update();
    ++frames;
    if (frames == 1) {
      bill->Accept();  // a second accept does not restart it
      EXPECT_EQ(bill->signProgress, std::min(6, w));
      // While signing, the list cannot change.
      bill->Clear();
      bill->ChangeRow(a->serial, true);
      shop->pressedSerial = a->serial;
      shop->pressedLayer = 26;
      shop->AddSelectedRow(false);
      EXPECT_EQ(shop->shoppingList.size(), 2u);
      EXPECT_EQ(Quantity(shop, a->serial), 3);
    }
  }
  EXPECT_EQ(frames, (w + 5) / 6);
  EXPECT_TRUE(shop->sent);
  const Bytes sent = Sent();
  const Bytes expected = {0x3B, 0, 22, 0, 0, 0, 0x30, 2,
                          27, 0x40, 0, 0, 2, 0, 1,
                          26, 0x40, 0, 0, 1, 0, 3};
  EXPECT_EQ(sent, expected);
}

TEST_F(ShopTest, ALongNameSignsOnlyTo124Pixels) {
  std::snprintf(g_CharacterName, sizeof g_CharacterName, "%s", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  CShopGump* shop = OpenBuy();
  EXPECT_EQ(BillOf(shop)->SignatureWidth(), 124);
  g_CharacterName[0] = 0;
  BillOf(shop)->Accept();
  BillOf(shop)->Update();
  EXPECT_STREQ(g_CharacterName, "NoName");
}

TEST_F(ShopTest, ClearEmptiesTheListAndScrolledOutRowsKeepHiddenButtons) {
  std::vector<CItem*> items;
  for (uint32_t n = 1; n <= 6; ++n) items.push_back(Stock(stock, n, 9, 1));
  CShopGump* shop = OpenBuy();
  for (CItem* i : items) shop->ChangeBuyQuantity(26, i->serial, 2);
  CBillGump* bill = BillOf(shop);
  EXPECT_EQ(bill->rowButtons.size(), 6u);
  bill->ScrollDown();
  bill->ScrollDown();
  EXPECT_EQ(bill->firstVisible, 2);
  const CBillGump::RowButtons& first = bill->rowButtons[0];
  ASSERT_TRUE(first.raise.Get());
  EXPECT_EQ(first.raise.Get()->visible, 0);
  shop->ChangeBuyQuantity(26, items[0]->serial, -2);
  EXPECT_TRUE(bill->rowButtons[0].raise.Get());
  bill->Clear();
  EXPECT_TRUE(shop->shoppingList.empty());
  EXPECT_EQ(bill->total, 0u);
  EXPECT_EQ(bill->rowButtons.size(), 6u);
}

TEST_F(ShopTest, EmptyListsAndZeroRangeThumbsMoveNothing) {
  CShopGump* shop = OpenBuy();
  shop->HandleThumbMove(5, 0, nullptr);
  shop->HandleThumbMove(5, 10, nullptr);
  EXPECT_EQ(shop->firstVisible, 0);
  BillOf(shop)->HandleThumbMove(3, 0, nullptr);
  BillOf(shop)->HandleThumbMove(3, 10, nullptr);
  EXPECT_EQ(BillOf(shop)->firstVisible, -1);
  shop->ScrollDown();
  BillOf(shop)->ScrollDown();
  EXPECT_EQ(shop->firstVisible, 0);
}

TEST_F(ShopTest, ClosingEitherWindowClosesBoth) {
  CShopGump* shop = OpenBuy();
  EXPECT_EQ(vendor->openGump, shop);
  GumpHandle s(shop), b(shop->bill.Get());
  delete b.Get();
  EXPECT_EQ(s.Get(), nullptr);
  EXPECT_EQ(vendor->openGump, nullptr);
  shop = OpenBuy();
  s = shop;
  b = shop->bill.Get();
  delete shop;
  EXPECT_EQ(b.Get(), nullptr);
}

TEST_F(ShopTest, AVendorGoneBeforeItsShopLeavesNoSlotWrite) {
  CShopGump* shop = OpenBuy();
  GumpHandle s(shop);
  delete vendor;  // its containers go with it
  vendor = nullptr;
  // Under the address sanitiser: no write to the freed vendor.
  if (CGump* left = s.Get()) delete left;
  EXPECT_EQ(s.Get(), nullptr);
}

TEST_F(ShopTest, TheSellFormSendsSerialsAndQuantities) {
  const SellEntry offered[2] = {{ItemSerial(7), 1, 0, 3, 10, "cap"},
                                {ItemSerial(8), 1, 0, 1, 20, "hat"}};
  auto* shop = new CShopGump(100, 0, vendor, 2, offered);
  shop->Link(nullptr);
  shop->selected = 0;
  shop->AddSelectedRow(false);
  shop->ChangeSellQuantity(1, 5);
  EXPECT_EQ(Quantity(shop, ItemSerial(8)), 1);
  EXPECT_EQ(shop->FindEntryBySerial(ItemSerial(7)), 3u);
  EXPECT_EQ(BillOf(shop)->total, 10u + 20u);
  shop->SendShoppingList();
  const Bytes expected = {0x9F, 0, 21, 0, 0, 0, 0x30, 0, 2,
                          0x40, 0, 0, 7, 0, 1, 0x40, 0, 0, 8, 0, 1};
  EXPECT_EQ(Sent(), expected);
}

// A name that wraps over several lines makes its row as high as the text,
// the next row starts below it, the last row's text is cut at the list's
// bottom, and a point hits the row drawn there.
TEST_F(ShopTest, ALongNameMakesItsShopRowAsHighAsItsWrappedText) {
  const SellEntry offered[3] = {{ItemSerial(7), kPlainGraphic, 0, 3, 10, "cap"},
                                {ItemSerial(8), kPlainGraphic, 0, 1, 20, std::to_string(kLongMessage)},
                                {ItemSerial(9), kPlainGraphic, 0, 1, 30, "hat"}};
  auto* shop = new CShopGump(100, 0, vendor, 3, offered);
  shop->Link(nullptr);
  // The cap 66..110; the long name, four lines of 18 at a width of 110,
  // 128..200; the hat from 218, its text cut to the 14 pixels left.
  struct Text {
    int32_t y, height;
  };
  const Text texts[] = {{68, 18}, {130, 72}, {220, 14}};
  for (size_t i = 0; i < 3; ++i) {
    const CHtmlGump* t = shop->rowTexts[i];
    EXPECT_EQ(t->visible, 1) << i;
    EXPECT_EQ(t->x, 92) << i;
    EXPECT_EQ(t->y, texts[i].y) << i;
    EXPECT_EQ(t->width, 110) << i;
    EXPECT_EQ(t->height, texts[i].height) << i;
  }
  struct Hit {
    int32_t y, row;
  };
  // Each row's span runs on over the 18-pixel gap below it, so a click
  // between two rows belongs to the upper one.
  const Hit hits[] = {{65, -1}, {66, 0},  {109, 0}, {110, 0}, {127, 0}, {128, 1}, {160, 1},
                      {199, 1}, {200, 1}, {217, 1}, {218, 2}, {235, 2}, {236, -1}};
  for (const Hit& h : hits) EXPECT_EQ(shop->RowAt(100, h.y), h.row) << h.y;
}

// The bill's row of a localised name is as high as that text wrapped 100
// wide; other names keep 35 pixels however long. Rows, texts and row
// buttons follow the same heights.
TEST_F(ShopTest, ABillRowOfALocalisedNameIsAsHighAsItsWrappedText) {
  const SellEntry offered[3] = {
      {ItemSerial(7), kPlainGraphic, 0, 3, 10, std::to_string(kLongMessage)},
      {ItemSerial(8), kPlainGraphic, 0, 1, 20, "a plain name long enough to wrap twice or more"},
      {ItemSerial(9), kPlainGraphic, 0, 1, 30, "hat"}};
  auto* shop = new CShopGump(100, 0, vendor, 3, offered);
  shop->Link(nullptr);
  for (int32_t i = 0; i < 3; ++i) shop->ChangeSellQuantity(i, 1);
  CBillGump* bill = BillOf(shop);
  // The localised name 68..140 (four lines); the plain name 140..175; the
  // hat starts below the list and is not drawn.
  EXPECT_EQ(bill->rowTexts[0]->y, 68);
  EXPECT_EQ(bill->rowTexts[0]->height, 72);
  EXPECT_EQ(bill->rowTexts[1]->y, 140);
  EXPECT_EQ(bill->rowTexts[1]->height, 35);
  EXPECT_EQ(bill->rowTexts[2]->visible, 0);
  struct Hit {
    int32_t y, row;
  };
  const Hit hits[] = {{67, -1}, {68, 0}, {110, 0}, {139, 0}, {140, 1}, {174, 1}, {175, -1}};
  for (const Hit& h : hits) EXPECT_EQ(bill->RowAt(60, h.y), h.row) << h.y;
  EXPECT_EQ(bill->RowAt(19, 80), -1);
  EXPECT_EQ(bill->RowAt(241, 80), -1);
  // Each row's pair of buttons 8 below its top; the hat's hidden.
  ASSERT_EQ(bill->rowButtons.size(), 3u);
  const int32_t buttonY[] = {76, 148};
  for (size_t i = 0; i < 2; ++i) {
    CGump* raise = bill->rowButtons[i].raise.Get();
    ASSERT_TRUE(raise);
    EXPECT_EQ(raise->visible, 1) << i;
    EXPECT_EQ(raise->y, buttonY[i]) << i;
  }
  EXPECT_EQ(bill->rowButtons[1].raise.Get()->height, 154 - 148);
  EXPECT_EQ(bill->rowButtons[2].raise.Get()->visible, 0);
}

// The world model passes stock changes from the server to the vendor's shop:
// a newer copy with a lower amount lowers the entry, a deleted item leaves
// the list, an added item shows as a row, and nothing reaches a list that is
// on its way to the server.
TEST_F(ShopTest, ServerStockChangesReachTheVendorsShop) {
  CItem* a = Stock(stock, 1, 9, 2, "apple");
  CItem* b = Stock(stock, 2, 9, 3, "bread");
  CShopGump* shop = OpenBuy();
  shop->ChangeBuyQuantity(26, a->serial, 6);
  shop->ChangeBuyQuantity(26, b->serial, 2);
  testsupport::ClearShownMessages();

  Body lower;
  ContainerEntry(lower, a->serial, kPlainGraphic, 4, 10, 10, stock->serial, 0);
  HandleContainerAddItemPacket(Packet(0x25, lower));
  EXPECT_EQ(Quantity(shop, ItemSerial(1)), 4);
  // The replaced copy does not count as a removal.
  EXPECT_EQ(testsupport::ShownMessages(),
            (std::vector<std::string>{"ShowSystemMessage:0:0:apple dropped to quantity (4)."}));

  testsupport::ClearShownMessages();
  HandleDeleteObjectPacket(Packet(0x1D, Body{}.u32(ItemSerial(2))));
  EXPECT_EQ(Quantity(shop, ItemSerial(2)), 0);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:0:Item removed from shopping list."));
  // The newer apple kept its price.
  EXPECT_EQ(BillOf(shop)->total, 4u * 2);

  Body added;
  ContainerEntry(added, ItemSerial(3), kPlainGraphic, 5, 10, 10, stock->serial, 0);
  HandleContainerAddItemPacket(Packet(0x25, added));
  EXPECT_EQ(shop->Rows().size(), 2u);

  shop->sent = true;
  testsupport::ClearShownMessages();
  HandleDeleteObjectPacket(Packet(0x1D, Body{}.u32(ItemSerial(1))));
  EXPECT_EQ(Quantity(shop, ItemSerial(1)), 4);
  EXPECT_TRUE(testsupport::ShownMessages().empty());
}

// A stock item the server moves out of the vendor's containers leaves the
// shopping list too.
TEST_F(ShopTest, StockMovedElsewhereLeavesTheList) {
  CItem* a = Stock(stock, 1, 9, 2, "apple");
  CContainerItem* pack = MakeContainer(ItemSerial(50));
  CShopGump* shop = OpenBuy();
  shop->ChangeBuyQuantity(26, a->serial, 3);
  Body moved;
  ContainerEntry(moved, a->serial, kPlainGraphic, 9, 10, 10, pack->serial, 0);
  HandleContainerAddItemPacket(Packet(0x25, moved));
  EXPECT_EQ(Quantity(shop, ItemSerial(1)), 0);
  EXPECT_TRUE(shop->shoppingList.empty());
}

CWorldObject* g_Targeted = nullptr;
void RecordTarget(CWorldObject* o) { g_Targeted = o; }
uint32_t g_Now = 1000;
uint32_t FakeNow() { return g_Now; }

uint32_t g_PopupNow = 5000;
uint32_t FakePopupNow() { return g_PopupNow; }

// Hovering a row shows its item's properties after the hover delay and
// leaving the rows hides them; a single click waits for the double-click
// time and then either answers the target cursor with the item or pins its
// properties.
TEST_F(ShopTest, HoverAndSingleClickOnRows) {
  CItem* a = Stock(stock, 1, 9, 2, "apple");
  CShopGump* shop = OpenBuy();
  const auto savedClock = CShopGump::clock;
  const ClockFn savedNow = g_ClockFn;
  CShopGump::clock = &FakeNow;
  g_ClockFn = &FakePopupNow;
  SetCharacterListFlags(0x20);
  SetItemPropsMode(2, false);
  const uint32_t wait = platform::GetDisplay().DoubleClickTimeMs();
  shop->HandleMouseOver(100, 70);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);
  g_PopupNow += 400;
  TickItemProperties();
  EXPECT_EQ(ItemPropertiesSerial(), a->serial);
  shop->HandleMouseOver(5, 5);
  EXPECT_EQ(shop->RowAt(5, 5), -1);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);

  SetItemPropsMode(3, false);
  g_Now = 1000;
  shop->HandleLeftButtonDown(100, 70);
  shop->HandleLeftButtonUp(100, 70);
  shop->HandleMouseTick();
  EXPECT_EQ(ItemPropertiesSerial(), 0u);
  g_Now += wait;
  shop->HandleMouseTick();
  EXPECT_EQ(ItemPropertiesSerial(), a->serial);
  g_PopupNow += 3000;
  TickItemProperties();
  EXPECT_EQ(ItemPropertiesSerial(), 0u);

  g_Targeted = nullptr;
  SetPendingTargetCallback(&RecordTarget, 1);
  TargetingFlag = true;
  shop->HandleLeftButtonDown(100, 70);
  shop->HandleLeftButtonUp(100, 70);
  g_Now += wait;
  shop->HandleMouseTick();
  EXPECT_EQ(g_Targeted, a);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);
  TargetingFlag = false;
  ClearPendingTargetCallback();

  // The bill's rows pin the properties the same way.
  shop->ChangeBuyQuantity(26, a->serial, 1);
  CBillGump* bill = BillOf(shop);
  bill->HandleLeftButtonDown(60, 70);
  bill->HandleLeftButtonUp(60, 70);
  g_Now += wait;
  bill->HandleMouseTick();
  EXPECT_EQ(ItemPropertiesSerial(), a->serial);
  delete FindItemPropGump();
  SetItemPropsMode(2, false);
  SetCharacterListFlags(0);
  g_ClockFn = savedNow;
  CShopGump::clock = savedClock;
}

uint32_t FakeRequestMs() { return 50000; }

// A property request for a serial that is no world object survives the
// request tick while a shop lists it, and goes once the shop is closed.
TEST_F(ShopTest, ListedSerialsKeepTheirPropertyRequests) {
  g_LoginConfirmed = true;
  SetPropertyClock(&FakeRequestMs);
  g_PropertyRequestProtocol = 1;
  const uint32_t offeredSerial = ItemSerial(77);
  const SellEntry offered[1] = {{offeredSerial, 1, 0, 3, 10, "cap"}};
  auto* shop = new CShopGump(100, 0, vendor, 1, offered);
  shop->Link(nullptr);
  QueuePropertyRequest(offeredSerial);
  TickPropertyRequests();
  EXPECT_EQ(PendingPropertyRequests().count(offeredSerial), 1u);
  delete shop;
  TickPropertyRequests();
  EXPECT_EQ(PendingPropertyRequests().count(offeredSerial), 0u);
  SetPropertyClock(nullptr);
  g_PropertyRequestProtocol = 0;
  ClearPropertyCache();
}

// What the two windows draw: separators between the buy rows, the selected
// row's amount in hue 33 and the others in 543, right-aligned to x 226, a
// hued item tinted through its hue, the bill's totals at y 171 and the
// signature's first columns at (74, 194).
class ShopPixelTest : public ShopTest {
 protected:
  static constexpr uint16_t kBack = 0x0421, kArt = 0x4210;
  void SetUp() override {
    ShopTest::SetUp();
    testdata::RegisterSolidGumpArt(2160, 256, 240, kBack);
    testdata::RegisterSolidGumpArt(2161, 256, 230, kBack);
    testdata::RegisterSolidGumpArt(57, 4, 2, 0x7C00);
    testdata::RegisterSolidGumpArt(58, 4, 2, 0x03E0);
    testdata::RegisterSolidGumpArt(59, 4, 2, 0x001F);
    testdata::RegisterSolidStaticArt(kPlainGraphic, 20, 20, kArt);
    std::memcpy(savedHues, HueTable, sizeof savedHues);
    FillHue(32, 0x1111);   // hue 33
    FillHue(542, 0x2222);  // hue 543
    FillHue(901, 0x3333);  // hue 902
    FillHue(4, 0x4444);    // an item of hue 5
  }
  void TearDown() override {
    std::memcpy(HueTable, savedHues, sizeof savedHues);
    testdata::ClearRegisteredArt();
    ShopTest::TearDown();
  }
  static void FillHue(int32_t index, uint16_t colour) {
    for (uint16_t& c : HueTable[index].colours) c = colour;
  }
  static uint16_t At(const CGump* g, int32_t x, int32_t y) { return g->FrameImage(0)->At(x, y); }
  // The columns of a band of rows holding a colour.
  static std::vector<int32_t> ColumnsOf(const CGump* g, int32_t top, int32_t bottom, uint16_t colour) {
    std::vector<int32_t> columns;
    const GumpImage* image = g->FrameImage(0);
    for (int32_t x = 0; x < image->width; ++x)
      for (int32_t y = top; y < bottom; ++y)
        if (image->At(x, y) == colour) {
          columns.push_back(x);
          break;
        }
    return columns;
  }
  HueEntry savedHues[kHueCount];
};

TEST_F(ShopPixelTest, TheBuyListAndTheBill) {
  CItem* tinted = Stock(stock, 1, 9, 2, "apple");
  tinted->hue = 5;
  Stock(stock, 2, 12, 3, "bread");  // the later arrival is the first row
  CShopGump* shop = OpenBuy();
  // Rows: bread at 66 (selected), the apples at 128, a separator at 110.
  EXPECT_EQ(At(shop, 32, 110), 0x7C00);
  EXPECT_EQ(At(shop, 40, 110), 0x03E0);
  EXPECT_EQ(At(shop, 225, 110), 0x001F);
  EXPECT_EQ(At(shop, 226, 110), kBack);
  // Art centred in 44 pixels: plain for the bread, tinted for the apples.
  EXPECT_EQ(At(shop, 33, 66 + 12), kArt);
  EXPECT_EQ(At(shop, 33, 66 + 11), kBack);
  EXPECT_EQ(At(shop, 33, 128 + 12), HueTable[4].colours[(kArt >> 10) & 31]);
  // Amounts: the selected row in hue 33, the other in 543, both ending
  // before x 226.
  const std::vector<int32_t> selected = ColumnsOf(shop, 66, 110, 0x1111);
  const std::vector<int32_t> other = ColumnsOf(shop, 128, 172, 0x2222);
  ASSERT_FALSE(selected.empty());
  ASSERT_FALSE(other.empty());
  EXPECT_LT(selected.back(), 226);
  EXPECT_GE(selected.back(), 220);
  EXPECT_LT(other.back(), 226);
  EXPECT_GE(other.back(), 220);
  EXPECT_TRUE(ColumnsOf(shop, 128, 172, 0x1111).empty());

  // The bill: the total at x 70 and the gold at x 188, in hue 902 from y 171.
  shop->gold = 70000;
  shop->ChangeBuyQuantity(26, tinted->serial, 2);
  CBillGump* bill = BillOf(shop);
  const std::vector<int32_t> totals = ColumnsOf(bill, 171, 171 + 12, 0x3333);
  ASSERT_FALSE(totals.empty());
  EXPECT_GE(totals.front(), 70);
  EXPECT_LT(totals.front(), 80);
  EXPECT_TRUE(std::any_of(totals.begin(), totals.end(), [](int32_t x) { return x >= 188 && x < 198; }));
  EXPECT_TRUE(ColumnsOf(bill, 160, 171, 0x3333).empty());
  // Signing reveals six columns a frame from (74, 194).
  bill->Accept();
  bill->Update();
  const std::vector<int32_t> signed1 = ColumnsOf(bill, 194, 194 + 12, 0x3333);
  ASSERT_FALSE(signed1.empty());
  EXPECT_GE(signed1.front(), 74);
  EXPECT_LT(signed1.back(), 74 + 6);
  bill->Update();
  EXPECT_LT(ColumnsOf(bill, 194, 194 + 12, 0x3333).back(), 74 + 12);
  EXPECT_GE(ColumnsOf(bill, 194, 194 + 12, 0x3333).back(), 74 + 6);
}

// A vendor item whose amount falls to 0 says so in the words of any lowered
// entry, and its entry, which can hold no quantity below 1, leaves the list.
TEST_F(ShopTest, AVendorItemDownToNoneDropsToQuantityZeroAndLeavesTheList) {
  CItem* a = Stock(stock, 1, 9, 2, "apple");
  CItem* b = Stock(stock, 2, 9, 3, "bread");
  CShopGump* shop = OpenBuy();
  shop->ChangeBuyQuantity(26, a->serial, 6);
  shop->ChangeBuyQuantity(26, b->serial, 2);
  testsupport::ClearShownMessages();

  a->amount = 0;
  NotifyShopWindowsOfVendorItem(a);
  EXPECT_EQ(testsupport::ShownMessages(),
            (std::vector<std::string>{"ShowSystemMessage:0:0:apple dropped to quantity (0)."}));
  ASSERT_EQ(shop->shoppingList.size(), 1u);
  EXPECT_EQ(shop->shoppingList[0].serial, b->serial);
  EXPECT_EQ(BillOf(shop)->total, 2u * 3);

  // The same from the server: a newer copy of the bread with no amount.
  testsupport::ClearShownMessages();
  Body none;
  ContainerEntry(none, b->serial, kPlainGraphic, 0, 10, 10, stock->serial, 0);
  HandleContainerAddItemPacket(Packet(0x25, none));
  EXPECT_EQ(testsupport::ShownMessages(),
            (std::vector<std::string>{"ShowSystemMessage:0:0:bread dropped to quantity (0)."}));
  EXPECT_TRUE(shop->shoppingList.empty());
  EXPECT_EQ(BillOf(shop)->total, 0u);
}

}  // namespace
