// Trading, vendor, book, bulletin-board and map packets: the objects each
// must find, what reaches the windows, and malformed forms that change
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/remap.h"
#include "core/session.h"
#include "net/connection.h"
#include "handlers/packet_handlers.h"
#include "tests/net/item_fixture.h"
#include "tests/support/login_reset.h"
#include "tests/support/shown_messages.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "ui/button.h"
#include "windows/object_windows.h"

namespace {

using namespace itemtest;

// The left side is taken by value, so a chain of pieces builds up a new packet and leaves the
// pieces unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// High byte first, the order the packets use: 0x1234 becomes 0x12, 0x34.
Bytes Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes Be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Pads with zeros up to n and cuts anything longer, so a text of n or more characters fills its
// field without a NUL.
Bytes Field(const std::string& s, size_t n) {
  Bytes b = Text(s);
  b.resize(n, 0);
  return b;
}
// For packets that carry their own length. The length counts the id and the length field too, so a
// body of 13 bytes is sent as 16.
Bytes Var(uint8_t id, const Bytes& body) {
  Bytes p{id, 0, 0};
  StoreHostU16(p.data() + 1, static_cast<uint16_t>(body.size() + 3));
  return p + body;
}
// For packets whose size follows from the id: no length field, the body starts right at byte 1.
Bytes Fixed(uint8_t id, const Bytes& body) { return Bytes{id} + body; }

template <typename T>
std::vector<T*> Windows() {
  // Collects the open top-level windows of one type in list order. The pointers do not own the
  // windows and dangle once a handler closes one, so the tests call this again after each packet
  // that may open or close something.
  std::vector<T*> out;
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (T* t = dynamic_cast<T*>(g)) out.push_back(t);
  return out;
}

// Trading can answer the server, so this fixture adds a fresh main connection whose unsent bytes
// the tests can compare. The login state is reset before the connection is made and again after
// the test, so neither bytes nor ignore entries carry over.
class TradePackets : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    login_test::ResetLoginState();
    CreateMainConnection();
    // Only the count is put back; an entry written by a test stays in the array behind it.
    g_IgnoreCount = 0;
  }
  void TearDown() override {
    g_IgnoreCount = 0;
    login_test::ResetLoginState();
    ItemPacketTest::TearDown();
  }
  static Bytes Sent() {
    // The pending bytes are copied out, so the result stays valid when the connection's buffer
    // changes later.
    const auto s = GetMainConnection()->PendingSend();
    return Bytes(s.begin(), s.end());
  }
  static CItem* MakeItem(uint32_t serial, CItem* container) {
    auto* i = new CItem(serial, kPlainGraphic, 0);
    // The item is put into the container at once, because the price, board and message packets
    // look for items by what a container holds or by serial.
    i->AddToContainer(container, 10, 10, 0);
    return i;
  }
  static CMapItem* MakeMap(uint32_t serial) {
    auto* m = new CMapItem(serial, kMapGraphic, 0);
    m->PlaceAt({int16_t(kCentreX + 1), int16_t(kCentreY), 0});
    return m;
  }
};

// ---- trade ---------------------------------------------------------------------------------

Bytes Trade(uint8_t action, uint32_t a, uint32_t b, uint32_t c, const Bytes& rest = {}) {
  // The meaning of the three numbers depends on the action. Action 0 takes the partner and the two
  // containers; action 1 takes a container to close; action 2 takes a container and the two check
  // marks.
  return Var(0x6F, Bytes{action} + Be32(a) + Be32(b) + Be32(c) + rest);
}

TEST_F(TradePackets, ATradeFromAnIgnoredMobileIsRefusedAtOnce) {
  MakeMobile(0x20);
  g_IgnoreList[0].serial = 0x20;
  g_IgnoreCount = 1;
  HandleSecureTradePacket(Trade(0, 0x20, ItemSerial(1), ItemSerial(2), Bytes{1} + Field("Eve", 30)));
  // The refusal is a close, action 1, that names the first container offered. Its length is 3 + 1
  // + 4 + 4 + 4 + 1 = 17.
  EXPECT_EQ(Sent(), (Bytes{0x6F, 0, 17, 1} + Be32(ItemSerial(1)) + Be32(0) + Be32(0) + Bytes{0}));
  EXPECT_TRUE(Windows<CTradeGump>().empty());
}

TEST_F(TradePackets, ATradeOpensOnlyForAKnownMobile) {
  MakeContainer(ItemSerial(9));
  HandleSecureTradePacket(Trade(0, 0x77, ItemSerial(1), ItemSerial(2)));        // unknown
  // The serial is known but belongs to a container, so finding an object is not enough; it has to
  // be a mobile.
  HandleSecureTradePacket(Trade(0, ItemSerial(9), ItemSerial(1), ItemSerial(2)));  // an item
  EXPECT_TRUE(Windows<CTradeGump>().empty());

  MakeMobile(0x21);
  HandleSecureTradePacket(
      Trade(0, 0x21, ItemSerial(1), ItemSerial(2), Bytes{1} + Field("Eve\x01x", 30)));
  ASSERT_EQ(Windows<CTradeGump>().size(), 1u);
  const CTradeGump* trade = Windows<CTradeGump>()[0];
  EXPECT_EQ(trade->partnerSerial, 0x21u);
  EXPECT_EQ(trade->firstContainer, ItemSerial(1));
  EXPECT_EQ(trade->secondContainer, ItemSerial(2));
  // The name was sent with a control character, 0x01, between "Eve" and "x"; it is dropped and the
  // text after it is kept.
  EXPECT_EQ(trade->partnerName, "Evex");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(TradePackets, UpdatesCheckTheBoxesAndACloseDeletesTheWindow) {
  CMobile* partner = MakeMobile(0x21);
  MakeContainer(ItemSerial(1));
  MakeContainer(ItemSerial(2));
  auto* trade = new CTradeGump(partner, ItemSerial(1), ItemSerial(2), "Eve");
  trade->Link(nullptr);
  struct Case {
    uint32_t first, second;
    uint8_t mine, theirs;
  };
  // Any value but 0 checks a box, as the 5 shows. The last case unchecks both, so the packet sets
  // the boxes and does not only add marks.
  for (const Case c : {Case{1, 0, 1, 0}, Case{0, 5, 0, 1}, Case{0, 0, 0, 0}}) {
    // Updates name the second container here and the close at the end names the first, so the
    // window has to be found by either of the two.
    HandleSecureTradePacket(Trade(2, ItemSerial(2), c.first, c.second));
    EXPECT_EQ(trade->checkBoxes[0]->checked, c.mine);
    EXPECT_EQ(trade->checkBoxes[1]->checked, c.theirs);
  }
  // A close naming something else, or an unknown action, keeps it.
  HandleSecureTradePacket(Trade(1, ItemSerial(7), 0, 0));
  HandleSecureTradePacket(Trade(3, ItemSerial(1), 0, 0));
  // A close with only two bytes of its serial. It must be dropped for its length, not read as a
  // close of some other container.
  HandleSecureTradePacket(Var(0x6F, Bytes{1, 0, 0}));
  EXPECT_EQ(Windows<CTradeGump>().size(), 1u);
  HandleSecureTradePacket(Trade(1, ItemSerial(1), 0, 0));
  EXPECT_TRUE(Windows<CTradeGump>().empty());
}

// ---- vendors -------------------------------------------------------------------------------

TEST_F(TradePackets, PricesAreClearedThenSetInContentOrder) {
  CContainerItem* box = MakeContainer(ItemSerial(50));
  for (uint32_t i = 1; i <= 3; ++i) MakeItem(ItemSerial(50 + i), box);
  std::vector<CItem*> order;
  // The expected order is read from the container's own list, since prices go to the items by
  // position and carry no serials. No assumption is made about how creation order and list order
  // relate.
  for (CItem* i = box->contents; i; i = i->contentNext) order.push_back(i);
  ASSERT_EQ(order.size(), 3u);
  for (CItem* i : order) {
    // Old prices and names are planted so that a price which was cleared can be told from one
    // never touched.
    i->vendorPrice = 99;
    i->vendorName = "old";
  }
  // Four entries for three items: the fourth finds no item. The second name
  // lacks its NUL and loses its last character; the third is empty.
  const Bytes body = Be32(ItemSerial(50)) + Bytes{4} + Be32(10) + Bytes{5} + Text("axe") +
                     Bytes{0, 0} + Be32(20) + Bytes{4} + Text("bowl") + Be32(30) + Bytes{0} +
                     Be32(40) + Bytes{2} + Text("z") + Bytes{0};
  // Each entry is a price, a length byte and a name whose last byte is taken as its NUL. "axe"
  // with two zeros has length 5 and ends at the first zero; "bowl" with length 4 gives up its l.
  HandlePriceListPacket(Var(0x74, body));
  EXPECT_EQ(order[0]->vendorPrice, 10u);
  EXPECT_EQ(order[0]->vendorName, "axe");
  EXPECT_EQ(order[1]->vendorPrice, 20u);
  EXPECT_EQ(order[1]->vendorName, "bow");
  EXPECT_EQ(order[2]->vendorPrice, 30u);
  EXPECT_EQ(order[2]->vendorName, "");

  // Serial 0 and an unknown container change nothing.
  HandlePriceListPacket(Var(0x74, Be32(0) + Bytes{1} + Be32(5) + Bytes{0}));
  HandlePriceListPacket(Var(0x74, Be32(ItemSerial(99)) + Bytes{1} + Be32(5) + Bytes{0}));
  EXPECT_EQ(order[0]->vendorPrice, 10u);
  // A list cut inside an entry keeps what came before it.
  HandlePriceListPacket(Var(0x74, Be32(ItemSerial(50)) + Bytes{2} + Be32(7) + Bytes{0} + Be32(8)));
  EXPECT_EQ(order[0]->vendorPrice, 7u);
  // The 0 shows the two steps of the handler: all prices are cleared first, then set one by one.
  // The second entry has its price of 8 but no length byte, so the 20 from before is gone and
  // nothing replaces it.
  EXPECT_EQ(order[1]->vendorPrice, 0u);
}

Bytes SellEntryBytes(uint32_t serial, uint16_t graphic, uint16_t hue, const std::string& name) {
  // Amount 2 and price 15 are the same for every entry, which is why each summary below has /2/15/
  // in it. The name has a length in front and no NUL.
  return Be32(serial) + Be16(graphic) + Be16(hue) + Be16(2) + Be16(15) +
         Be16(uint16_t(name.size())) + Text(name);
}

std::string SellSummary(const CShopGump& shop) {
  // Puts the whole window into one string, so that a single comparison covers position, vendor and
  // all entries. The form is x:y:vendor:count, then for each entry
  // :serial/graphic/hue/amount/price/name, all in decimal; vendor 0x30 reads as 48.
  std::string out = std::to_string(shop.x) + ":" + std::to_string(shop.y) + ":" +
                    std::to_string(shop.vendorSerial) + ":" + std::to_string(shop.entries.size());
  for (const SellEntry& e : shop.entries) {
    const uint32_t fields[] = {e.serial, e.graphic, e.hue, e.amount, e.price};
    for (size_t i = 0; i < 5; ++i) out += (i == 0 ? ":" : "/") + std::to_string(fields[i]);
    out += "/" + e.name;
  }
  return out;
}

TEST_F(TradePackets, ASellListOpensTheSellFormWithRemappedArt) {
  // The table used here is a local object, so the global pointer has to be put back before the
  // test ends and the object is destroyed.
  CDefRemapTable* saved = g_ArtDefRemap;
  CDefRemapTable remap;
  // Art entries are keyed by the graphic plus 0x4000 on both sides. Graphic 0x100 therefore
  // becomes 0x200, which is the 512 in the summary, while 0x300 has no entry and stays 768.
  remap.AddEntry({uint16_t(0x4000 + 0x100), {uint16_t(0x4000 + 0x200)}, 33});
  g_ArtDefRemap = &remap;
  MakeMobile(0x30);
  MakeContainer(ItemSerial(5));
  const Bytes entries = SellEntryBytes(1, 0x100, 0, "ring") + SellEntryBytes(2, 0x100, 7, "gem") +
                        SellEntryBytes(3, 0x300, 0, "hat");
  HandleSellListPacket(Var(0x9E, Be32(0x30) + Be16(3) + entries));
  ASSERT_EQ(Windows<CShopGump>().size(), 1u);
  // The remap's hue of 33 applies only where the entry has none: the ring was sent with hue 0 and
  // gets 33, the gem keeps its own 7.
  EXPECT_EQ(SellSummary(*Windows<CShopGump>()[0]),
            "100:0:48:3:1/512/33/2/15/ring:2/512/7/2/15/gem:3/768/0/2/15/hat");
  // A second list replaces the open window; an over-count stops at the end.
  HandleSellListPacket(Var(0x9E, Be32(0x30) + Be16(9) + SellEntryBytes(4, 5, 6, "cap") + Bytes{0}));
  ASSERT_EQ(Windows<CShopGump>().size(), 1u);
  EXPECT_EQ(SellSummary(*Windows<CShopGump>()[0]), "100:0:48:1:4/5/6/2/15/cap");
  g_ArtDefRemap = saved;

  // Count 0, serial 0 and a vendor that is not a mobile open nothing.
  HandleSellListPacket(Var(0x9E, Be32(0x30) + Be16(0)));
  HandleSellListPacket(Var(0x9E, Be32(0) + Be16(1) + SellEntryBytes(4, 5, 6, "cap")));
  HandleSellListPacket(Var(0x9E, Be32(ItemSerial(5)) + Be16(1) + SellEntryBytes(4, 5, 6, "cap")));
}

TEST_F(TradePackets, ABuyAnswerEmptiesTheListForANewPurchaseOrClosesTheShop) {
  CMobile* vendor = MakeMobile(0x30);
  const SellEntry some[1] = {{7, 1, 0, 3, 10, "cap"}};
  auto* shop = new CShopGump(100, 0, vendor, 1, some);
  shop->Link(nullptr);
  // A handle and not a pointer, because the last check needs to see that the bill was closed
  // together with the shop.
  GumpHandle bill = shop->bill.Get();
  ASSERT_TRUE(bill.Get());
  // Picks two of the item, so that the bill has a total and the shopping list an entry for the
  // answer to clear.
  shop->ChangeSellQuantity(0, 2);
  EXPECT_GT(static_cast<CBillGump*>(bill.Get())->total, 0u);
  shop->sent = true;
  // Three packets that must not count as an answer: an unknown answer byte, another vendor's
  // serial, and one without the answer byte. `sent` has to stay true after all of them, so the
  // purchase is still waiting.
  HandleBuyFinishedPacket(Var(0x3B, Be32(0x30) + Bytes{2}));
  HandleBuyFinishedPacket(Var(0x3B, Be32(0x31) + Bytes{0}));
  HandleBuyFinishedPacket(Var(0x3B, Be32(0x30)));
  EXPECT_TRUE(shop->sent);
  // Answer 1 ends the purchase but keeps the shop open for another; answer 0 further down closes
  // the shop, and the bill goes with it.
  HandleBuyFinishedPacket(Var(0x3B, Be32(0x30) + Bytes{1}));
  EXPECT_FALSE(shop->sent);
  EXPECT_TRUE(shop->shoppingList.empty()) << "the answered purchase leaves the bill empty";
  ASSERT_TRUE(bill.Get());
  EXPECT_EQ(static_cast<CBillGump*>(bill.Get())->total, 0u) << "and its total with it";
  HandleBuyFinishedPacket(Var(0x3B, Be32(0x30) + Bytes{0}));
  EXPECT_TRUE(Windows<CShopGump>().empty());
  EXPECT_EQ(bill.Get(), nullptr);
}

// ---- books ---------------------------------------------------------------------------------

Bytes ShortHeader(uint32_t book, uint8_t writable, const std::string& title,
                  const std::string& author) {
  // The two texts sit in fields of fixed size, 60 and 30 bytes, so the packet needs no length of
  // its own. The page count is 4 here and 3 in the long header, which tells the two apart.
  return Fixed(0x93, Be32(book) + Bytes{writable, 0} + Be16(4) + Field(title, 60) +
                         Field(author, 30));
}
Bytes LongHeader(uint32_t book, const std::string& title, const std::string& author) {
  // Here the texts carry their length in bytes, not in characters: the two bytes C3 A9 used below
  // count as 2 and come out as one character.
  return Var(0xD4, Be32(book) + Bytes{1, 1} + Be16(3) + Be16(uint16_t(title.size())) +
                       Text(title) + Be16(uint16_t(author.size())) + Text(author));
}

TEST_F(TradePackets, BookHeadersOpenABookOrRefillTheOpenOne) {
  CItem* const item = MakeContainer(ItemSerial(70));
  auto item70 = [item] { return item; };
  HandleBookHeaderPacket(ShortHeader(ItemSerial(99), 1, "Lost", "Nobody"));
  EXPECT_TRUE(Windows<CBookGump>().empty());

  HandleBookHeaderPacket(ShortHeader(ItemSerial(70), 1, "Herbs", "Mara"));
  ASSERT_EQ(Windows<CBookGump>().size(), 1u);
  CBookGump* book = Windows<CBookGump>()[0];
  EXPECT_EQ(book->owner.Get(), item70());
  EXPECT_EQ(book->background, 510);
  EXPECT_EQ(std::u16string(book->title), u"Herbs");
  EXPECT_EQ(std::u16string(book->author), u"Mara");
  EXPECT_EQ(book->pageCount, 4);
  EXPECT_TRUE(book->holdsAllPages);
  EXPECT_EQ(book->secondFlag, 0);
  EXPECT_EQ(book->form, 1);
  // The long header on the open book replaces title and author, cut to
  // their fields, and opens no second window.
  HandleBookHeaderLongPacket(LongHeader(ItemSerial(70), std::string(70, 't'), "\xC3\xA9lan"));
  ASSERT_EQ(Windows<CBookGump>().size(), 1u);
  // The title buffer holds 60 units including its terminator, so 59 of the 70 characters stay.
  EXPECT_EQ(std::u16string(book->title), std::u16string(59, u't'));
  EXPECT_EQ(std::u16string(book->author), u"\u00E9lan");
  EXPECT_EQ(book->form, 1);
  // A long header whose author runs past the packet changes nothing.
  Bytes cut = LongHeader(ItemSerial(70), "New", "Author");
  // The author's length still says 6 while only 4 bytes are left. The title "New" is complete in
  // the packet, so the old title stays only if both texts are measured before either is stored.
  cut.resize(cut.size() - 2);
  StoreHostU16(cut.data() + 1, uint16_t(cut.size()));
  HandleBookHeaderLongPacket(cut);
  EXPECT_EQ(std::u16string(book->title), std::u16string(59, u't'));
}

Bytes Page(uint16_t number, const std::vector<std::string>& lines, uint16_t count = 0xFFFF) {
  // 0xFFFF as the count is a marker of this helper alone and means the real number of lines; it is
  // never sent.
  Bytes b = Be16(number) + Be16(count == 0xFFFF ? uint16_t(lines.size()) : count);
  for (const std::string& l : lines) b = b + Text(l) + Bytes{0};
  return b;
}

TEST_F(TradePackets, PagesFillTheWindowThatHoldsThem) {
  CItem* item = MakeContainer(ItemSerial(70));
  // Without a window nothing is read.
  HandleBookPagesPacket(Var(0x66, Be32(ItemSerial(70)) + Be16(1) + Page(1, {"x"})));

  // A book of three pages that holds all of them, so page 2 is kept whatever is on show, and pages
  // 0 and 9 are out of range.
  auto* writable = new CBookGump(0, 0, 510, item, u"", u"", 3, true, 0, 1);
  writable->Link(nullptr);
  std::vector<std::string> many;
  for (int i = 0; i < 25; ++i) many.push_back("line" + std::to_string(i));
  many[0] = std::string(100, 'w');
  // The refused page 0 comes first on purpose: its lines have to be read past even though they are
  // not stored, or page 2 would be read from the wrong place.
  HandleBookPagesPacket(Var(0x66, Be32(ItemSerial(70)) + Be16(3) + Page(0, {"skipped"}) +
                                      Page(2, many) + Page(9, {"outside"})));
  ASSERT_NE(writable->FindPage(2), nullptr);
  // The reference is used again after the second packet, so the test also relies on the page being
  // refilled in place and not replaced.
  const CBookGump::Page& p = *writable->FindPage(2);
  // 25 lines were sent and a page keeps 20, so line19 is the last one. A line keeps 79 characters
  // and a terminator.
  EXPECT_EQ(p.lineCount, 20);
  EXPECT_EQ(std::u16string(p.lines[0]), std::u16string(79, u'w'));
  EXPECT_EQ(std::u16string(p.lines[19]), u"line19");
  EXPECT_EQ(writable->FindPage(1), nullptr);
  EXPECT_EQ(writable->FindPage(0), nullptr);
  EXPECT_EQ(writable->FindPage(9), nullptr);
  // Fewer lines empty the rest; a line without its NUL ends at the packet end.
  Bytes last = Var(0x66, Be32(ItemSerial(70)) + Be16(1) + Be16(2) + Be16(2) + Text("one") +
                             Bytes{0} + Text("tw"));
  HandleBookPagesPacket(last);
  EXPECT_EQ(p.lineCount, 2);
  EXPECT_EQ(std::u16string(p.lines[1]), u"tw");
  EXPECT_EQ(p.lines[2][0], 0);
  // Closed before the next book opens, since both belong to the same item and pages are given to
  // the window of that item.
  delete writable;

  // A book read page by page holds only the two pages on show.
  auto* readOnly = new CBookGump(0, 0, 510, item, u"", u"", 8, false, 0, 1);
  // The left page is 4, so pages 4 and 5 are on show. Pages 3 and 6 are valid in a book of eight
  // and are dropped only because they are not on show.
  readOnly->leftPage = 4;
  readOnly->Link(nullptr);
  HandleBookPagesPacket(Var(0x66, Be32(ItemSerial(70)) + Be16(4) + Page(3, {"before"}) +
                                      Page(4, {"four"}) + Page(5, {"five"}) + Page(6, {"after"})));
  EXPECT_EQ(readOnly->PageLines(4), std::vector<std::u16string>{u"four"});
  EXPECT_EQ(readOnly->PageLines(5), std::vector<std::u16string>{u"five"});
  EXPECT_EQ(readOnly->FindPage(3), nullptr);
  EXPECT_EQ(readOnly->FindPage(6), nullptr);
  delete readOnly;
}

// ---- bulletin boards -----------------------------------------------------------------------

Bytes Short(const std::string& s) { return Bytes{uint8_t(s.size())} + Text(s); }

TEST_F(TradePackets, BoardsOpenOnceAndTakeSummaryLines) {
  CContainerItem* boardItem = MakeContainer(ItemSerial(80));
  // Summary lines are accepted only for messages that exist, so both are made before the board
  // opens; 89, used below, is never made.
  MakeItem(ItemSerial(81), boardItem);
  MakeItem(ItemSerial(82), boardItem);
  HandleBulletinBoardPacket(Var(0x71, Bytes{0} + Be32(ItemSerial(80)) + Field("Town news", 30)));
  HandleBulletinBoardPacket(Var(0x71, Bytes{0} + Be32(ItemSerial(80)) + Field("Again", 30)));
  HandleBulletinBoardPacket(Var(0x71, Bytes{0} + Be32(ItemSerial(88)) + Field("None", 30)));
  ASSERT_EQ(Windows<CBulletinBoardGump>().size(), 1u);
  CBulletinBoardGump* board = Windows<CBulletinBoardGump>()[0];
  // The second opening packet for the same board neither makes a second window nor renames the
  // first.
  EXPECT_EQ(board->name, u"Town news");
  EXPECT_EQ(boardItem->openContainerGump, board);

  // An empty subject stays empty rather than taking the next field.
  HandleBulletinBoardPacket(Var(0x71, Bytes{1} + Be32(ItemSerial(80)) + Be32(ItemSerial(81)) +
                                          Be32(0) + Short("Kim") + Short("") + Short("noon")));
  // Length 0 bytes give empty texts.
  HandleBulletinBoardPacket(Var(0x71, Bytes{1} + Be32(ItemSerial(80)) + Be32(ItemSerial(82)) +
                                          Be32(0) + Bytes{0, 0, 0}));
  // An unknown message, or a summary cut short, adds nothing.
  HandleBulletinBoardPacket(Var(0x71, Bytes{1} + Be32(ItemSerial(80)) + Be32(ItemSerial(89)) +
                                          Be32(0) + Short("a") + Short("b") + Short("c")));
  // The subject claims 5 bytes and has 1, and the time is missing. The message itself is known, so
  // only the short data can be the reason that no line is added.
  HandleBulletinBoardPacket(Var(0x71, Bytes{1} + Be32(ItemSerial(80)) + Be32(ItemSerial(81)) +
                                          Be32(0) + Short("a") + Bytes{5, 'b'}));
  ASSERT_EQ(board->lines.size(), 2u);
  EXPECT_EQ(board->lineCount, 2);
  // The line is built as poster, " - ", subject, a space and the time in brackets. With an empty
  // subject the two spaces meet, which is why there are two of them before the bracket.
  EXPECT_EQ(board->lines[0]->text, u"Kim -  [noon]");
  EXPECT_EQ(board->lines[1]->text, u" -  []");
  delete board;
}

TEST_F(TradePackets, AMessageBodyKeepsEightyLinesAndTakesEmptyOnes) {
  CContainerItem* board = MakeContainer(ItemSerial(80));
  CItem* message = MakeItem(ItemSerial(81), board);
  // Stands in for a request the player made. The body that arrives ends it, and the parent serial
  // becomes the window's replyTo.
  g_BulletinRequestPending = true;
  g_BulletinRequestParent = ItemSerial(79);
  // After the three texts come two numbers, then a byte of 1 with a single four-byte value behind
  // it, and then 81 as the number of lines.
  Bytes body = Bytes{2} + Be32(ItemSerial(80)) + Be32(ItemSerial(81)) + Short("Kim") +
               Short("Sale") + Short("dusk") + Be16(1) + Be16(2) + Bytes{1} + Be32(0) + Bytes{81};
  body = body + Bytes{0};  // a length byte of 0: an empty line
  // Each line's length includes its NUL, so "L1" is sent as 3 bytes and the NUL has to be left out
  // of the text. With the empty line in front, L1 to L80 make 81 lines, one more than a window
  // keeps, and L80 is lost.
  for (int i = 1; i < 81; ++i) body = body + Short("L" + std::to_string(i) + std::string(1, '\0'));
  HandleBulletinBoardPacket(Var(0x71, body));
  EXPECT_FALSE(g_BulletinRequestPending);
  ASSERT_EQ(Windows<CBBMsgGump>().size(), 1u);
  CBBMsgGump* window = Windows<CBBMsgGump>()[0];
  EXPECT_FALSE(window->compose);
  EXPECT_EQ(window->owner.Get(), message);
  EXPECT_EQ(message->openGump, window);
  EXPECT_EQ(window->replyTo, ItemSerial(79));
  EXPECT_EQ(window->poster, u"Kim");
  EXPECT_EQ(window->subject, u"Sale");
  EXPECT_EQ(window->time, u"dusk");
  EXPECT_EQ(window->lineCount, 80);
  ASSERT_EQ(window->bodyLines.size(), 80u);
  EXPECT_EQ(window->bodyLines[0], u"");
  EXPECT_EQ(window->bodyLines[1], u"L1");
  EXPECT_EQ(window->bodyLines[79], u"L79");
  // A body for a message that is gone still ends the request.
  g_BulletinRequestPending = true;
  // Message 99 does not exist, so no window opens, but the request still has to end; otherwise the
  // flag would stay set with no further answer to clear it.
  HandleBulletinBoardPacket(Var(0x71, Bytes{2} + Be32(ItemSerial(80)) + Be32(ItemSerial(99)) +
                                          Bytes{0, 0, 0}));
  EXPECT_FALSE(g_BulletinRequestPending);
  EXPECT_EQ(Windows<CBBMsgGump>().size(), 1u);
  g_BulletinRequestParent = 0;
  delete window;
}

// ---- maps ----------------------------------------------------------------------------------

Bytes MapGump(uint32_t serial, uint16_t art) {
  Bytes b = Be32(serial) + Be16(art);
  // The last two of the six values, 200 and 100, are the size of the map picture; the window
  // checked below is larger by a fixed border.
  for (uint16_t v : {1, 2, 3, 4, 200, 100}) b = b + Be16(v);
  return Fixed(0x90, b);
}
Bytes Pin(uint32_t serial, uint8_t action, uint8_t pin, uint16_t x, uint16_t y) {
  return Fixed(0x56, Be32(serial) + Bytes{action, pin} + Be16(x) + Be16(y));
}

TEST_F(TradePackets, MapWindowsOpenFromArt5021AndPinsFollowTheServer) {
  CMapItem* map = MakeMap(ItemSerial(60));
  MakeContainer(ItemSerial(61));
  // Each of these two packets has one thing wrong: the first names a real map with art 5020, the
  // second has the right art but names a container.
  HandleMapGumpPacket(MapGump(ItemSerial(60), 5020));
  HandleMapGumpPacket(MapGump(ItemSerial(61), 5021));
  EXPECT_TRUE(Windows<CCourseGump>().empty());
  // Pins need the open window.
  HandleMapPinPacket(Pin(ItemSerial(60), 1, 0, 10, 20));
  EXPECT_EQ(map->PinCount(), 0u);

  HandleMapGumpPacket(MapGump(ItemSerial(60), 5021));
  ASSERT_EQ(Windows<CCourseGump>().size(), 1u);
  CCourseGump* course = Windows<CCourseGump>()[0];
  EXPECT_EQ(course->artId, 5021);
  EXPECT_EQ(course->Map(), map);
  EXPECT_EQ((std::vector<uint16_t>(course->values, course->values + 6)),
            (std::vector<uint16_t>{1, 2, 3, 4, 200, 100}));
  // The window adds 44 to the width sent and 61 to the height: 200 + 44 = 244 and 100 + 61 = 161.
  EXPECT_EQ(course->width, 244);
  EXPECT_EQ(course->height, 161);

  // Traced through: (10,20); then (10,20) (30,40); the insert puts (1,1) in front; the move turns
  // pin 1, now (10,20), into (5,5); the removal takes (30,40) at index 2. What is left is (1,1)
  // and (5,5).
  HandleMapPinPacket(Pin(ItemSerial(60), 1, 0, 10, 20));  // append
  HandleMapPinPacket(Pin(ItemSerial(60), 1, 0, 30, 40));  // append
  HandleMapPinPacket(Pin(ItemSerial(60), 2, 0, 1, 1));    // insert at 0
  HandleMapPinPacket(Pin(ItemSerial(60), 3, 1, 5, 5));    // move pin 1
  HandleMapPinPacket(Pin(ItemSerial(60), 4, 2, 0, 0));    // remove pin 2
  ASSERT_EQ(map->PinCount(), 2u);
  // Pins are stored with an offset of 24 across and 31 down, so (1,1) is kept as (25,32) and (5,5)
  // as (29,36).
  EXPECT_EQ(map->PinAt(0).x, 25);
  EXPECT_EQ(map->PinAt(0).y, 32);
  EXPECT_EQ(map->PinAt(1).x, 29);
  EXPECT_EQ(map->PinAt(1).y, 36);
  HandleMapPinPacket(Pin(ItemSerial(60), 5, 0, 0, 0));  // remove all
  EXPECT_EQ(map->PinCount(), 0u);

  testsupport::PrepareShownMessages();
  // For action 7 the pin byte is no index but the answer to an edit request: 1 turns editing on,
  // and 2 leaves it off. The clear button and the toggle have to follow the mode both times.
  HandleMapPinPacket(Pin(ItemSerial(60), 7, 1, 0, 0));
  EXPECT_TRUE(course->editMode);
  EXPECT_EQ(course->clearButton->visible, 1);
  EXPECT_EQ(course->editToggle->State(), 1);
  HandleMapPinPacket(Pin(ItemSerial(60), 7, 2, 0, 0));
  EXPECT_FALSE(course->editMode);
  EXPECT_EQ(course->clearButton->visible, 0);
  EXPECT_EQ(course->editToggle->State(), 0);
  HandleMapPinPacket(Pin(ItemSerial(60), 8, 0, 0, 0));
  HandleMapPinPacket(Pin(ItemSerial(60), 9, 0, 0, 0));
  HandleMapPinPacket(Fixed(0x56, Be32(ItemSerial(60)) + Bytes{1, 0}));  // short
  // The whole list is compared, so the five packets sent since the log was prepared may show this
  // one message between them and nothing else.
  EXPECT_EQ(testsupport::ShownMessages(),
            (std::vector<std::string>{"ShowSystemMessage:0:3:Request to edit denied."}));
  EXPECT_EQ(map->PinCount(), 0u);
}

}  // namespace
