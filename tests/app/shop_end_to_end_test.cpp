// End to end against a scripted shard in direct mode: the shard dresses a
// vendor with its two shop containers, fills and prices them, tells the
// player's gold and opens the shop; mouse messages posted to the headless
// queue buy two rows, the bill is signed over frames, and the shard reads
// the exact purchase. Then a sell list is answered the same way.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "net/connection.h"
#include "platform/display.h"
#include "tests/app/headless_session.h"
#include "core/cliloc.h"
#include "core/data_files.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/direct_shard.h"
#include "tests/support/english_clilocs.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "ui/ascii_font.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "windows/object_windows.h"
#include "world/player.h"

namespace {

using worldtest::Body;
using Bytes = std::vector<uint8_t>;
using headless::Wire;

constexpr int32_t kX = 1000, kY = 1000;
constexpr uint32_t kPlayer = 0x00001234, kVendor = 0x00000500;
constexpr uint32_t kStock = 0x40000010, kResale = 0x40000011;
constexpr uint32_t kBread = 0x40000020, kApples = 0x40000021, kUsedSword = 0x40000022;
constexpr uint16_t kContainer = 0x0E75, kGoods = 0x0EED;
// Buy form at (150, 5) with its bill at +(170, 214); sell form at (100, 0).
constexpr int32_t kShopX = 150, kShopY = 5, kBillX = 320, kBillY = 219;

Body& Entry(Body& b, uint32_t serial, uint16_t amount, uint32_t container) {
  return b.u32(serial).u16(kGoods).u8(0).u16(amount).u16(10).u16(10).u32(container).u16(0);
}
Body& Price(Body& b, uint32_t price, const std::string& name) {
  b.u32(price).u8(static_cast<uint8_t>(name.size() + 1));
  for (char c : name) b.u8(static_cast<uint8_t>(c));
  return b.u8(0);
}

CShopGump* OpenShop() {
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (g->IsShopGump()) return static_cast<CShopGump*>(g);
  return nullptr;
}
int OpenVendorWindows() {
  int n = 0;
  for (CGump* g = g_TopLevelHead; g; g = g->next) n += g->IsShopGump() || g->IsBillGump();
  return n;
}

class ShopEndToEnd : public headless::SessionTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSession());
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(10);
    slots[0] = testdata::MakePixelAsciiFont(0x7FFF);
    slots[5] = testdata::MakeBlockAsciiFont([](int) { return 10; }, 12, 2, 0x7FFF);
    slots[9] = testdata::MakePixelAsciiFont(0x7FFF);
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(slots)), 3);
    scene = std::make_unique<testdata::WorldScene>();
    testdata::StaticTileRecord container;
    container.flags = 0x200000u;
    scene->Tiles().SetStatic(kContainer, container);
    scene->Tiles().SetStatic(kGoods, {});
    scene->CommitTiles();
    testdata::RegisterSolidStaticArt(kGoods, 20, 20, 0x001F);
    // Opaque backgrounds, so that the windows take the clicks.
    testdata::RegisterSolidGumpArt(2160, 256, 240, 0x4210);
    testdata::RegisterSolidGumpArt(2161, 256, 230, 0x4210);
    testdata::RegisterSolidGumpArt(2162, 256, 240, 0x4210);
    testdata::RegisterSolidGumpArt(2163, 256, 230, 0x4210);
    std::snprintf(g_CharacterName, sizeof g_CharacterName, "Ann");
    // An English session that names the goods by their graphic's message.
    testsupport::LoadEnglishClilocs(messages_.Path(), {{1020000 + kGoods, "goods"}});
    link = std::make_unique<shard::DirectShardLink>();
    ASSERT_TRUE(link->Connected());
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ResetPointerState();
    link.reset();
    ShutdownAsciiFonts();
    InWorldFlag = false;
    PopupHelpSettings = PopupHelpSettingsT{};
    WorldTest::TearDown();
    scene.reset();
    testdata::ClearRegisteredArt();
    FreeClilocTable();
    testsupport::UseDataRoot("");
    EndSession();
  }
  static void Click(int32_t x, int32_t y, int times) {
    Post(platform::kMsgMouseMove, x, y);
    for (int i = 0; i < times; ++i) {
      Post(platform::kMsgLeftButtonDown, x, y);
      Post(platform::kMsgLeftButtonUp, x, y);
    }
    Drain();
    // Past the double-click time, so the next press starts a new click.
    Advance(platform::GetDisplay().DoubleClickTimeMs() + 1);
    UpdateMouseHover();
  }
  // Frames until the bill's signature is done and the list went out.
  static bool SignBill(CShopGump* shop) {
    GumpHandle s(shop);
    for (int frame = 0; frame < 60; ++frame) {
      UpdateGumpsPerFrame();
      if (!s.Get() || shop->sent) return s.Get() != nullptr;
    }
    return false;
  }
  bool Send(uint8_t id, const Body& body, const std::function<bool()>& done = {}) {
    return link->Deliver(Wire(id, body), done);
  }
  std::vector<Bytes> Sent(uint8_t id) {
    link->Flush();
    return link->Received(id);
  }
  // The login confirmation places the player; the world is entered.
  bool EnterWorld() {
    const bool placed =
        Send(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(kX).u16(kY).u16(0).u8(4).u8(0).u32(0)
                       .u16(0).u16(0).u16(6144).u16(4096).u32(0).u16(0),
             [] { return g_PlayerObject != nullptr; });
    InWorldFlag = true;
    return placed;
  }
  std::unique_ptr<testdata::WorldScene> scene;
  std::unique_ptr<shard::DirectShardLink> link;
  testsupport::TempDir messages_;
};

TEST_F(ShopEndToEnd, BuyingAndSellingReachTheShardAsExactPackets) {
  // 1. The player, a vendor wearing its two shop containers, their stock,
  //    its prices, the player's gold and the shop itself.
  ASSERT_TRUE(EnterWorld());
  Body vendor = Body{}.u32(kVendor).u16(400).u16(kX + 1).u16(kY).u8(0).u8(2).u16(0).u8(0).u8(1);
  vendor.u32(kStock).u16(kContainer).u8(26).u32(kResale).u16(kContainer).u8(27).u32(0);
  ASSERT_TRUE(Send(0x78, vendor, [] { return FindObjectBySerial(kResale) != nullptr; }));
  Body stock = Body{}.u16(2);
  Entry(stock, kBread, 20, kStock);
  Entry(stock, kApples, 30, kStock);
  ASSERT_TRUE(Send(0x3C, stock, [] { return FindObjectBySerial(kApples) != nullptr; }));
  Body resale = Body{}.u16(1);
  Entry(resale, kUsedSword, 1, kResale);
  ASSERT_TRUE(Send(0x3C, resale, [] { return FindObjectBySerial(kUsedSword) != nullptr; }));
  // The price list follows the container's order: the last arrival first.
  Body prices = Body{}.u32(kStock).u8(2);
  Price(prices, 7, "apple");
  Price(prices, 3, "bread");
  ASSERT_TRUE(Send(0x74, prices, [] { return FindObjectBySerial(kBread)->vendorPrice == 3; }));
  Body swordPrice = Body{}.u32(kResale).u8(1);
  Price(swordPrice, 90, "sword");
  ASSERT_TRUE(Send(0x74, swordPrice, [] { return FindObjectBySerial(kUsedSword)->vendorPrice == 90; }));
  Body status = Body{}.u32(kPlayer);
  const std::string name = std::string("Ann") + std::string(27, '\0');
  for (char c : name) status.u8(static_cast<uint8_t>(c));
  status.u16(40).u16(50).u8(0).u8(1).u8(0).u16(10).u16(10).u16(10).u16(10).u16(10).u16(10).u16(10)
      .u32(70000).u16(0).u16(0);
  ASSERT_TRUE(Send(0x11, status));
  ASSERT_TRUE(Send(0x24, Body{}.u32(kVendor).u16(48), [] { return OpenShop() != nullptr; }));

  // 2. The shop at (150, 5) with its bill at (320, 219), holding the gold.
  CShopGump* shop = OpenShop();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->x, kShopX);
  EXPECT_EQ(shop->y, kShopY);
  auto* bill = static_cast<CBillGump*>(shop->bill.Get());
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(bill->x, kBillX);
  EXPECT_EQ(bill->y, kBillY);
  EXPECT_EQ(shop->gold, 70000u);
  // Rows: apples (66..110), bread (128..172), then the used sword.
  ASSERT_EQ(shop->Rows().size(), 3u);
  ASSERT_EQ(shop->RowAt(100, 80), 0);
  ASSERT_EQ(shop->RowAt(100, 140), 1);

  // A double click on the apples adds one; with Shift, the bread's whole stack.
  Click(kShopX + 100, kShopY + 80, 2);
  platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kShift, true);
  Click(kShopX + 100, kShopY + 140, 2);
  platform::GetHeadlessDisplay()->SetKeyDown(platform::vk::kShift, false);
  ASSERT_EQ(shop->shoppingList.size(), 2u);
  EXPECT_EQ(bill->total, 1u * 7 + 20u * 3);

  // 3. Accept signs the bill over frames, then the purchase goes out.
  Click(kBillX + 44, kBillY + 207, 1);
  EXPECT_TRUE(bill->signing);
  ASSERT_TRUE(SignBill(shop));
  const auto buys = Sent(0x3B);
  ASSERT_EQ(buys.size(), 1u);
  const Bytes expected = {0x3B, 0, 22, 0, 0, 0x05, 0x00, 2,
                          26, 0x40, 0, 0, 0x21, 0, 1,
                          26, 0x40, 0, 0, 0x20, 0, 20};
  EXPECT_EQ(buys[0], expected);

  // 4. The server's close takes both windows.
  ASSERT_TRUE(Send(0x3B, Body{}.u32(kVendor).u8(0), [] { return OpenVendorWindows() == 0; }));

  // 5. A sell list: one double click and accept send the sale.
  link->ClearReceived();
  Body offer = Body{}.u32(kVendor).u16(2);
  offer.u32(0x40000030).u16(kGoods).u16(0).u16(4).u16(12).u16(3);
  for (char c : std::string("cap")) offer.u8(static_cast<uint8_t>(c));
  offer.u32(0x40000031).u16(kGoods).u16(0).u16(1).u16(50).u16(3);
  for (char c : std::string("hat")) offer.u8(static_cast<uint8_t>(c));
  ASSERT_TRUE(Send(0x9E, offer, [] { return OpenShop() != nullptr; }));
  CShopGump* sell = OpenShop();
  ASSERT_TRUE(sell->sellForm);
  ASSERT_EQ(sell->x, 100);
  Click(100 + 100, 0 + 140, 2);
  ASSERT_EQ(sell->shoppingList.size(), 1u);
  auto* sellBill = static_cast<CBillGump*>(sell->bill.Get());
  Click(sellBill->x + 44, sellBill->y + 207, 1);
  ASSERT_TRUE(SignBill(sell));
  const auto sales = Sent(0x9F);
  ASSERT_EQ(sales.size(), 1u);
  const Bytes sale = {0x9F, 0, 15, 0, 0, 0x05, 0x00, 0, 1, 0x40, 0, 0, 0x31, 0, 1};
  EXPECT_EQ(sales[0], sale);
  EXPECT_FALSE(link->Shard().Broken());
}

// On the sample data set, in English: a sell list whose first name is a
// message number. Its text wraps over several lines, so its shop row and
// its bill row grow to hold it: a double click on the row's lower lines
// adds it, and the bill shows the text's last line.
class ShopOnSampleData : public ShopEndToEnd {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShopEndToEnd::SetUp());
    // The sample's own vendor windows and fonts, not the plain ones of the base.
    testdata::ClearRegisteredArt();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(data_.Path()));
    testsupport::UseDataRoot(data_.Path());
    ShutdownDataFiles();
    InitCacheFilePath();
    OpenAllDataFiles();
    FreeClilocTable();
    LoadClilocAndStringTables();
    ReleaseUnicodeFonts();
  }
  void TearDown() override {
    ShopEndToEnd::TearDown();
    ReleaseUnicodeFonts();
    FreeClilocTable();
    ShutdownDataFiles();
    testsupport::UseDataRoot("");
  }
  testsupport::TempDir data_;
};

TEST_F(ShopOnSampleData, ALongLocalisedNameGetsRowsAsHighAsItsText) {
  ASSERT_TRUE(EnterWorld());
  Body vendor = Body{}.u32(kVendor).u16(400).u16(kX + 1).u16(kY).u8(0).u8(2).u16(0).u8(0).u8(1).u32(0);
  ASSERT_TRUE(Send(0x78, vendor, [] { return FindObjectBySerial(kVendor) != nullptr; }));
  // "This client is too old.  Please update it." at 50 gp, then a cap.
  Body offer = Body{}.u32(kVendor).u16(2);
  offer.u32(0x40000030).u16(kGoods).u16(0).u16(4).u16(50).u16(7);
  for (char c : std::string("1062849")) offer.u8(static_cast<uint8_t>(c));
  offer.u32(0x40000031).u16(kGoods).u16(0).u16(1).u16(12).u16(3);
  for (char c : std::string("cap")) offer.u8(static_cast<uint8_t>(c));
  ASSERT_TRUE(Send(0x9E, offer, [] { return OpenShop() != nullptr; }));
  CShopGump* shop = OpenShop();
  ASSERT_TRUE(shop->sellForm);
  // The message wraps to four lines at the shop's 110 pixels: the row
  // runs from 66 to 138, the cap's from 156.
  ASSERT_EQ(shop->rowTexts[0]->height, 72);
  EXPECT_EQ(shop->rowTexts[1]->y, 158);
  Click(100 + 100, 0 + 66 + 60, 2);
  ASSERT_EQ(shop->shoppingList.size(), 1u);
  EXPECT_EQ(shop->shoppingList[0].serial, 0x40000030u);

  // The bill's row is as high as the four lines the text takes 100 wide,
  // so the text, drawn 130 wide, shows its third line.
  auto* bill = static_cast<CBillGump*>(shop->bill.Get());
  ASSERT_NE(bill, nullptr);
  ASSERT_EQ(bill->rowTexts[0]->height, 72);
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  const auto& frame = d->LastFrame();
  const auto shown = [&](int32_t x, int32_t y) {
    return frame[size_t(bill->y + y) * size_t(d->LastFrameWidth()) + size_t(bill->x + x)];
  };
  const uint16_t paper = shown(60, 68 + 70);
  int32_t inked = 0;
  for (int32_t y = 68 + 36; y < 68 + 54; ++y)
    for (int32_t x = 54; x < 184; ++x) inked += shown(x, y) != paper;
  EXPECT_GT(inked, 0);
}

}  // namespace
