// Target requests and the client's answers, the multi placement forms, list
// menus, hue pickers and the server-described gumps, plain and compressed.
#include <zlib.h>

#include <gtest/gtest.h>

#include "world/targeting.h"

#include <string>
#include <vector>

#include "core/data_files.h"
#include "net/connection.h"
#include "net/server_gumps.h"
#include "world/target_request.h"
#include "tests/net/item_fixture.h"
#include "tests/support/login_reset.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "ui/input_control.h"
#include "ui/server_gumps.h"
#include "windows/server_menus.h"
#include "view/cursor.h"
#include "windows/hue_picker.h"
#include "world/multi_preview.h"
#include "world/targeting.h"

namespace {

using namespace itemtest;

// Raw packets go to the target, menu, hue and gump handlers, and the tests then inspect the
// windows in the top-level list, the pending target request and the bytes waiting on the main
// connection. A target request raises the cursor and installs a callback; calling that callback
// with a picked object, or cancelling, queues the 0x6C answer and ends the request. The menu and
// gump tests look for the window a packet made, or check that a cut or corrupt packet made none.
// Targeting state, the modal window and the send buffer are global, so the fixture clears them
// around each test.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes U16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes U32(uint32_t v) { return U16(uint16_t(v >> 16)) + U16(uint16_t(v)); }

// One 0x6C answer as it goes out.
Bytes Answer(uint8_t type, uint32_t cursor, uint8_t flag, uint32_t serial, uint16_t x, uint16_t y,
             uint16_t z, uint16_t graphic) {
  // Nineteen bytes, with the cursor id and flag taken from the request. The z is sent as 16 bits
  // in two's complement, so -5 goes out as 0xFFFB.
  return Bytes{0x6C, type} + U32(cursor) + Bytes{flag} + U32(serial) + U16(x) + U16(y) + U16(z) +
         U16(graphic);
}

// A zlib block as 0xDD carries it: the inflated length, then the data.
Bytes Block(const Bytes& plain, uint32_t stated) {
  // The worst-case size is needed up front. The call below then overwrites it with the real one,
  // to which the buffer is cut.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9),
            Z_OK);
  packed.resize(size);
  // The stated length is a parameter of its own, so that a test can make it disagree with the
  // data.
  return U32(stated) + packed;
}
Bytes Block(const Bytes& plain) { return Block(plain, static_cast<uint32_t>(plain.size())); }
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
// Text lines as both gump forms carry them: u16 length, UTF-16 big-endian.
Bytes Lines(std::initializer_list<std::u16string_view> lines) {
  Bytes out;
  for (std::u16string_view l : lines) {
    // The length counts UTF-16 units, not bytes, and no terminator follows: "one" is a length of 3
    // and then 6 bytes.
    out = out + U16(static_cast<uint16_t>(l.size()));
    for (char16_t c : l) out = out + U16(c);
  }
  return out;
}
// Lets bytes assembled by hand pass through Packet like a body built field by field.
Body Raw(const Bytes& bytes) {
  Body b;
  b.b = bytes;
  return b;
}

class ServerGumpPackets : public ItemPacketTest {
 protected:
  // Clears what an earlier request or menu may have left: the last target, the cursor, the
  // callback, the request's id and type, and the modal window.
  void SetUp() override {
    ItemPacketTest::SetUp();
    login_test::ResetLoginState();
    CreateMainConnection();
    g_LastTarget = {};
    SetTargetCursorOff();
    ClearPendingTargetCallback();
    SetPendingTargetRequest(0, 0);
    ModalGump.Reset();
  }
  void TearDown() override {
    ModalGump.Reset();
    SetTargetCursorOff();
    ClearPendingTargetCallback();
    g_LastTarget = {};
    login_test::ResetLoginState();
    ItemPacketTest::TearDown();
  }
  static Bytes Sent() {
    const auto s = GetMainConnection()->PendingSend();
    return Bytes(s.begin(), s.end());
  }
  // A fresh send buffer.
  static void ResetSent() {
    // Creating the connection anew gives an empty buffer; the targeting state is set up
    // separately.
    login_test::ResetLoginState();
    CreateMainConnection();
  }
  // The flag becomes the pending kind, and a flag of 3 withdraws the pending request instead of
  // raising a new one. The last twelve bytes are zero in these tests.
  static void Request(uint8_t type, uint32_t cursor, uint8_t flag) {
    HandleTargetCursorPacket(Packet(0x6C, Body{}.u8(type).u32(cursor).u8(flag).u32(0).u32(0).u32(0)));
  }
  // Collects the open windows of one type from the head of the list on, so the one in front comes
  // first.
  template <class T>
  static std::vector<T*> TopLevel() {
    std::vector<T*> out;
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (auto* t = dynamic_cast<T*>(g)) out.push_back(t);
    return out;
  }
};

TEST_F(ServerGumpPackets, ARequestRaisesTheCursorAndInstallsTheAnswer) {
  Request(1, 0x01020304, 2);
  EXPECT_TRUE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetCallback(), &SendTargetResponse);
  EXPECT_EQ(GetPendingTargetKind(), 2);
  EXPECT_EQ(GetPendingTargetCursorId(), 0x01020304u);
  EXPECT_EQ(GetPendingTargetType(), 1);
  EXPECT_TRUE(Sent().empty());
  // Short: nothing changes.
  SetTargetCursorOff();
  // Seven bytes that would name cursor id 9. The cursor stays off and the earlier id stays in
  // place.
  HandleTargetCursorPacket(Bytes{0x6C, 1, 0, 0, 0, 9, 1});
  EXPECT_FALSE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetCursorId(), 0x01020304u);
}

TEST_F(ServerGumpPackets, AnswersCarryTheExactBytesAndKeepTheLastTarget) {
  MakePlayer(0x1000);
  CMobile* mobile = MakeMobile(0x77);
  auto* item = new CItem(ItemSerial(5), kPlainGraphic, 0);
  item->PlaceAt({1001, 1000, 0});
  CLandTile* land = CreateLandTile();
  land->landGraphic = 3;
  land->x = 1001;
  land->y = 1002;
  land->z = 5;
  land->LinkIntoGrid();
  CStaticObject* rock = CreateStaticObject(0x81);
  // The negative height checks the sign on both sides: in the bytes sent and in the stored last
  // target.
  rock->PlaceAt({1003, 1000, -5});

  // Each row gives the last target before the pick, the answer expected for the pick, the last
  // target after it, and whether a last-target gump opens for the mobile.
  struct Case {
    const char* what;
    CWorldObject* picked;
    LastTargetRecord before;
    Bytes sent;
    LastTargetRecord after;
    bool gump;
  };
  const LastTargetRecord none{};
  // Kind 1 stands for an item or a mobile, 2 for land and 3 for a static. This is the record left
  // by picking the mobile.
  const LastTargetRecord lastMobile{1, 0x77, 1002, 1000, 0, 400};
  // Land is answered with graphic 0, although its tile has graphic 3. Picking the player sends an
  // answer but leaves the former last target alone, and a mobile that is already the last target
  // opens no new gump.
  const Case cases[] = {
      {"land", land, none, Answer(1, 0x01020304, 1, 0, 1001, 1002, 5, 0), {2, 0, 1001, 1002, 5, 0},
       false},
      {"item", item, none, Answer(0, 0x01020304, 1, ItemSerial(5), 1001, 1000, 0, kPlainGraphic),
       {1, ItemSerial(5), 1001, 1000, 0, kPlainGraphic}, false},
      {"new mobile", mobile, none, Answer(0, 0x01020304, 1, 0x77, 1002, 1000, 0, 400), lastMobile,
       true},
      {"mobile already last", mobile, lastMobile,
       Answer(0, 0x01020304, 1, 0x77, 1002, 1000, 0, 400), lastMobile, false},
      {"player", g_PlayerObject, lastMobile, Answer(0, 0x01020304, 1, 0x1000, 1000, 1000, 0, 0),
       lastMobile, false},
      {"static", rock, none, Answer(1, 0x01020304, 1, 0, 1003, 1000, 0xFFFB, 0x81),
       {3, 0, 1003, 1000, -5, 0x81}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closes the gump of the row before, so that the search for it below tells about this pick
    // alone.
    CloseAllTargetGumps();
    ResetSent();
    g_LastTarget = c.before;
    Request(1, 0x01020304, 1);
    // Goes through the installed callback, as a pick in the world would, rather than calling the
    // answer function by name.
    GetPendingTargetCallback()(c.picked);
    // A new last-target gump asks for its mobile's status.
    auto expected = c.sent;
    if (c.gump) {
      const uint8_t status[] = {0x34, 0xED, 0xED, 0xED, 0xED, 4, 0, 0, 0, 0x77};
      // The gump opens before the answer is queued, so its ten bytes stand in front.
      expected.insert(expected.begin(), std::begin(status), std::end(status));
    }
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(g_LastTarget.kind, c.after.kind);
    EXPECT_EQ(g_LastTarget.serial, c.after.serial);
    // For items and mobiles the serial is what identifies the target, so place and graphic are
    // compared for land and statics alone.
    if (c.after.kind != 1) {
      EXPECT_EQ(g_LastTarget.x, c.after.x);
      EXPECT_EQ(g_LastTarget.y, c.after.y);
      EXPECT_EQ(g_LastTarget.z, c.after.z);
      EXPECT_EQ(g_LastTarget.graphic, c.after.graphic);
    }
    EXPECT_EQ(FindTargetGumpForMobile(0x77) != nullptr, c.gump);
    EXPECT_FALSE(TargetingFlag);
    EXPECT_EQ(GetPendingTargetKind(), 0);
    EXPECT_EQ(GetPendingTargetCallback(), nullptr);
  }
  // No object: nothing is sent and the cursor stays.
  ResetSent();
  Request(1, 5, 0);
  // Without an object the request stays pending, so the player can pick again.
  SendTargetResponse(nullptr);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(TargetingFlag);
  // The test made the land tile and the static itself, so it gives them back; the tile leaves the
  // grid before it is released.
  land->UnlinkFromGrid();
  land->Release();
  rock->Release();
}

TEST_F(ServerGumpPackets, CancelsAnswerThePendingRequest) {
  // The player's Escape.
  Request(0, 0x0A0B0C0D, 2);
  // A cancel has no serial or graphic and puts 0xFFFF in both x and y. It still echoes the id and
  // flag of the pending request.
  SendTargetCancel();
  EXPECT_EQ(Sent(), Answer(0, 0x0A0B0C0D, 2, 0, 0xFFFF, 0xFFFF, 0, 0));
  EXPECT_FALSE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetKind(), 0);
  // The server's withdrawal names another id; the pending one is answered.
  ResetSent();
  Request(1, 7, 1);
  Request(0, 9, 3);
  // The request had type 1, but the cancel answers with type 0. It carries id 7 and flag 1 from
  // the pending request, not 9 and 3 from the withdrawal.
  EXPECT_EQ(Sent(), Answer(0, 7, 1, 0, 0xFFFF, 0xFFFF, 0, 0));
  EXPECT_FALSE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetCallback(), nullptr);
}

TEST_F(ServerGumpPackets, TheServersCancelForgetsTheFieldWaitingForAName) {
  auto* window = new CGump(0, 0, 0, nullptr, 1, 300, 100);
  window->Link(nullptr);
  auto* field = new CInputControlGump(0, 0, 0, 136, 17, 0, 10, 1, 902, 0, 0, 0);
  // This mode makes the field take its text from a mobile that the player targets.
  field->targetMobileMode = 1;
  field->Link(window);
  // The field starts waiting for a target after two full clicks, each a press and a release.
  for (int i = 0; i < 2; ++i) {
    field->HandleLeftButtonDown(5, 5);
    field->HandleLeftButtonUp(5, 5);
  }
  // The rest of the test means nothing unless the field is really waiting, so it stops here
  // otherwise.
  ASSERT_EQ(PendingTargetNameControl(), field);
  Request(0, 4, 3);
  EXPECT_EQ(PendingTargetNameControl(), nullptr);
  EXPECT_FALSE(TargetingFlag);
  // The field's own request (kind 2) is what the answer echoes.
  EXPECT_EQ(Sent(), Answer(0, 0, 2, 0, 0xFFFF, 0xFFFF, 0, 0));
}

class MultiTargets : public ServerGumpPackets {
 protected:
  // The handlers fill the global preview, so it has to exist first. The two mapped files hold
  // multi 0 with graphic 500 and multi 1 with graphic 600, so the graphic shows which one was
  // loaded.
  void SetUp() override {
    ServerGumpPackets::SetUp();
    g_MultiPreview = new CMultiPreview();
    ASSERT_TRUE(testsupport::WriteMultiFiles(dir_.File("multi.idx"), dir_.File("multi.mul"),
                                             {{{500, 0, 0, 0, 0}}, {{600, 4, 5, 6, 0}}}));
    ASSERT_TRUE(MapDataFile(kSlotMultiIdx, dir_.File("multi.idx").c_str()));
    ASSERT_TRUE(MapDataFile(kSlotMulti, dir_.File("multi.mul").c_str()));
  }
  void TearDown() override {
    delete g_MultiPreview;
    g_MultiPreview = nullptr;
    // Unmapped here, while the temporary directory still exists.
    MapDataFile(kSlotMultiIdx, nullptr);
    MapDataFile(kSlotMulti, nullptr);
    ServerGumpPackets::TearDown();
  }
  // As a member it is destroyed after TearDown, so the files outlive their mapping.
  testsupport::TempDir dir_;
};

TEST_F(MultiTargets, BothFormsSetTheRequestUpAndLoadThePreview) {
  // The last four fields are the multi's index, 1, and the offset 1, 2, 3. The offset is taken
  // from the component's 4, 5, 6, which leaves 3 on each axis.
  HandleMultiTargetPacket(Packet(
      0x99, Body{}.u8(1).u32(0x55).u32(0).u16(0).u16(0).u16(0).u16(0).u16(1).u16(1).u16(2).u16(3)));
  EXPECT_TRUE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetCursorId(), 0x55u);
  EXPECT_EQ(GetPendingTargetCallback(), &SendTargetResponse);
  const MultiPreviewList* multi = g_MultiPreview->List();
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->name, "multi");
  ASSERT_EQ(multi->components.size(), 1u);
  EXPECT_EQ(multi->components[0].graphic, 600);
  EXPECT_EQ(multi->components[0].dx, 4 - 1);
  EXPECT_EQ(multi->components[0].dy, 5 - 2);
  EXPECT_EQ(multi->components[0].dz, 6 - 3);

  SetTargetCursorOff();
  // After the id come the offset 1, 2, 3 and the count 2, then five words for each entry: graphic,
  // hue, x, y and z. The offset is subtracted here too: 10 becomes 9, and 31 becomes 28.
  HandleTargetMultiListPacket(Packet(0xB4, Body{}.u8(0).u32(0x66).u16(1).u16(2).u16(3).u16(2)
                                               .u16(0x100).u16(0x21).u16(10).u16(20).u16(30)
                                               .u16(0x101).u16(0).u16(11).u16(21).u16(31)));
  EXPECT_TRUE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetCursorId(), 0x66u);
  const MultiPreviewList* list = g_MultiPreview->List();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->name, "objlist");
  ASSERT_EQ(list->components.size(), 2u);
  EXPECT_EQ(list->components[0].graphic, 0x100);
  EXPECT_EQ(list->components[0].hue, 0x21);
  EXPECT_EQ(list->components[0].dx, 10 - 1);
  EXPECT_EQ(list->components[1].graphic, 0x101);
  EXPECT_EQ(list->components[1].dz, 31 - 3);

  // A count beyond the entries: dropped before the cursor changes. (Switching
  // the cursor off ends the placement preview.)
  SetTargetCursorOff();
  // Read after the cursor went off, because that already changes the preview. What is checked
  // below is that the packet itself leaves it alone.
  list = g_MultiPreview->List();
  HandleTargetMultiListPacket(
      Packet(0xB4, Body{}.u8(0).u32(0x77).u16(1).u16(2).u16(3).u16(3).u16(0x100).u16(0).u16(0)
                       .u16(0).u16(0)));
  EXPECT_FALSE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetCursorId(), 0x66u);
  EXPECT_EQ(g_MultiPreview->List(), list);
}

// 0x7C from its parts.
Bytes Menu(uint32_t serial, uint16_t id, std::string_view title,
           std::vector<std::tuple<uint16_t, uint16_t, std::string_view>> items) {
  // The title, the item count and each name use a single length byte, so none of them may exceed
  // 255 here.
  Bytes b = U32(serial) + U16(id) + Bytes{uint8_t(title.size())} + Text(title) +
            Bytes{uint8_t(items.size())};
  for (auto& [graphic, hue, name] : items)
    b = b + U16(graphic) + U16(hue) + Bytes{uint8_t(name.size())} + Text(name);
  return b;
}

TEST_F(ServerGumpPackets, ListMenusPickTheirKindFromTheFirstGraphic) {
  struct Case {
    const char* what;
    Bytes body;
    bool pictures;
    size_t items;
  };
  // The first entry alone decides: the first menu also holds a graphic of 0 and the second also
  // holds a real one, yet neither changes the kind. A menu without items becomes a text menu.
  const Case cases[] = {
      {"pictures", Menu(0x40000001, 7, "Pick", {{0x0EED, 0x21, "coins"}, {0, 0, "none"}}), true, 2},
      {"first graphic 0", Menu(0x40000001, 8, "Say", {{0, 0, "yes"}, {0x0EED, 0, "no"}}), false, 2},
      {"no items", Menu(5, 9, "Empty", {}), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = TopLevelCount();
    HandleListMenuPacket(Packet(0x7C, Raw(c.body)));
    EXPECT_EQ(TopLevelCount(), before + 1);
    if (c.pictures) {
      // A new menu is linked at the head of the list, so it is found there without a search.
      auto* m = dynamic_cast<CObjPickerGump*>(g_TopLevelHead);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->items.size(), c.items);
      EXPECT_EQ(m->items[0].hue, 0x21);
      EXPECT_NE(ModalGump.Get(), m) << "the item menu leaves the other windows usable";
    } else {
      auto* m = dynamic_cast<CStringPickerGump*>(g_TopLevelHead);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->items.size(), c.items);
      EXPECT_EQ(m->rows.size(), c.items);
      EXPECT_EQ(ModalGump.Get(), m) << "the text menu takes every click until it is answered";
    }
    // The text menu is still open and modal at this point; without this it would carry over into
    // the next row.
    ModalGump.Reset();
  }
  // Texts end at their length, and a NUL inside ends them early.
  HandleListMenuPacket(Packet(0x7C, Raw(Menu(1, 1, std::string_view("Ti\0tle", 6), {{1, 0, "ab"}}))));
  // The title is passed with its length of 6, because a plain literal would end at the NUL. The
  // menus of the earlier rows are still open, so the newest is taken from the front.
  const auto pickers = TopLevel<CObjPickerGump>();
  ASSERT_FALSE(pickers.empty());
  EXPECT_EQ(pickers.front()->title, "Ti");
  EXPECT_EQ(pickers.front()->items[0].name, "ab");
}

TEST_F(ServerGumpPackets, CutMenusMakeNothing) {
  const Bytes whole = Menu(1, 2, "Title", {{1, 0, "first"}, {2, 0, "second"}});
  // Cut inside the title, the count, an item and the last name; and an
  // item count beyond the items.
  Bytes overCount = whole;
  // The serial takes 4 bytes, the id 2, the length 1 and "Title" 5, so the item count is byte 12.
  // It claims three items where two follow.
  overCount[4 + 2 + 1 + 5] = 3;
  // The title starts at byte 7, so 9 bytes leave two of its letters. A cut at 12 ends right before
  // the count, 16 ends inside the first item's hue, and the last cut takes two letters from
  // "second".
  for (const Bytes& body : {Bytes(whole.begin(), whole.begin() + 9),
                            Bytes(whole.begin(), whole.begin() + 12),
                            Bytes(whole.begin(), whole.begin() + 16),
                            Bytes(whole.begin(), whole.end() - 2),
                            overCount}) {
    const int before = TopLevelCount();
    HandleListMenuPacket(Packet(0x7C, Raw(body)));
    EXPECT_EQ(TopLevelCount(), before);
  }
}

TEST_F(ServerGumpPackets, AHueWindowPerItem) {
  const Bytes picker = Packet(0x95, Body{}.u32(ItemSerial(9)).u16(0x33).u16(0x0FAB));
  HandleHuePickerPacket(picker);
  auto hues = TopLevel<CHueGump>();
  ASSERT_EQ(hues.size(), 1u);
  EXPECT_EQ(hues[0]->itemSerial, ItemSerial(9));
  EXPECT_EQ(hues[0]->pickerId, 0x33);
  EXPECT_EQ(hues[0]->graphic, 0x0FAB);
  // The same packet again must reuse this window, bring it back onto the screen and put it in
  // front.
  hues[0]->x = 5000;  // pushed off the screen
  HandleHuePickerPacket(picker);
  hues = TopLevel<CHueGump>();
  ASSERT_EQ(hues.size(), 1u);
  EXPECT_LT(hues[0]->x, 5000);
  EXPECT_EQ(g_TopLevelHead, hues[0]);
  // Another item gets its own.
  HandleHuePickerPacket(Packet(0x95, Body{}.u32(ItemSerial(10)).u16(1).u16(2)));
  // Windows are matched by item serial, so the first one stays open beside the new one.
  EXPECT_EQ(TopLevel<CHueGump>().size(), 2u);
}

TEST_F(ServerGumpPackets, PlainGumpsReadTheLayoutAndTheirLines) {
  // Serial, gump id, x and y; the plain and the compressed form both start with these 16 bytes.
  const Bytes head = U32(0x40000002) + U32(0x1234) + U32(30) + U32(40);
  const Bytes layout = Text("{ page 0 }");
  // The layout ends at its length.
  HandleGenericGumpPacket(Packet(0xB0, Raw(head + U16(uint16_t(layout.size())) + layout + U16(2) +
                                           Lines({u"Hi", u"\u00e9t\u00e9"}))));
  auto gumps = TopLevel<CGenericGump>();
  ASSERT_EQ(gumps.size(), 1u);
  EXPECT_EQ(gumps[0]->x, 30);
  EXPECT_EQ(gumps[0]->y, 40);
  EXPECT_EQ(gumps[0]->serial, 0x40000002u);
  EXPECT_EQ(gumps[0]->gumpId, 0x1234u);
  EXPECT_EQ(gumps[0]->layout, "{ page 0 }");
  EXPECT_EQ(gumps[0]->lines, (std::vector<std::u16string>{u"Hi", u"\u00e9t\u00e9"}));
  // Removed before the next packet, since the checks below count the open gumps of this type.
  delete gumps[0];

  // At its NUL; lines that do not fit are not read.
  const Bytes cut = Lines({u"one", u"two"});
  // The layout states 5 bytes but ends at the NUL after "ab". The lines are still found behind all
  // 5 bytes, as "one" shows. Of the three lines stated, "two" lacks its last byte and the third is
  // not there.
  HandleGenericGumpPacket(Packet(0xB0, Raw(head + U16(5) + Text("ab") + Bytes{0, 'c', 'd'} + U16(3) +
                                           Bytes(cut.begin(), cut.end() - 1))));
  gumps = TopLevel<CGenericGump>();
  ASSERT_EQ(gumps.size(), 1u);
  EXPECT_EQ(gumps[0]->layout, "ab");
  EXPECT_EQ(gumps[0]->lines, std::vector<std::u16string>{u"one"});
  delete gumps[0];

  // A layout running past the packet: no gump.
  HandleGenericGumpPacket(Packet(0xB0, Raw(head + U16(200) + layout)));
  // The length claims 200 bytes, far more than the packet holds.
  EXPECT_TRUE(TopLevel<CGenericGump>().empty());
}

TEST_F(ServerGumpPackets, CompressedGumpsInflateBothBlocks) {
  const Bytes head = U32(0x40000003) + U32(0x99) + U32(10) + U32(20);
  // Each block is preceded by its size in the packet, which includes the four bytes of the
  // inflated length at its start.
  auto send = [&](const Bytes& layoutBlock, uint32_t lineCount, const Bytes& textBlock) {
    HandleCompressedGumpPacket(Packet(0xDD, Raw(head + U32(uint32_t(layoutBlock.size())) +
                                                layoutBlock + U32(lineCount) +
                                                U32(uint32_t(textBlock.size())) + textBlock)));
  };
  // The NUL is inflated with the text, but the gump's layout ends before it.
  const Bytes layout = Block(Text("{ gumppic 0 0 100 }") + Bytes{0});
  send(layout, 2, Block(Lines({u"alpha", u"beta"})));
  auto gumps = TopLevel<CGenericGump>();
  ASSERT_EQ(gumps.size(), 1u);
  EXPECT_EQ(gumps[0]->layout, "{ gumppic 0 0 100 }");
  EXPECT_EQ(gumps[0]->lines, (std::vector<std::u16string>{u"alpha", u"beta"}));
  EXPECT_EQ(gumps[0]->serial, 0x40000003u);
  EXPECT_EQ(gumps[0]->gumpId, 0x99u);
  EXPECT_EQ(gumps[0]->x, 10);
  delete gumps[0];

  // An empty text block gives no lines; lines cut at the block's end stop.
  send(layout, 5, Bytes{});
  gumps = TopLevel<CGenericGump>();
  ASSERT_EQ(gumps.size(), 1u);
  EXPECT_TRUE(gumps[0]->lines.empty());
  delete gumps[0];
  // Without its last byte "cut" is incomplete, so just the line before it is kept.
  const Bytes lines = Lines({u"whole", u"cut"});
  send(layout, 2, Block(Bytes(lines.begin(), lines.end() - 1)));
  gumps = TopLevel<CGenericGump>();
  ASSERT_EQ(gumps.size(), 1u);
  EXPECT_EQ(gumps[0]->lines, std::vector<std::u16string>{u"whole"});
  delete gumps[0];

  // Data inflating to less than stated: the real length counts.
  send(Block(Text("{ a }"), 4000), 0, Bytes{});
  gumps = TopLevel<CGenericGump>();
  ASSERT_EQ(gumps.size(), 1u);
  // The block states 4000 bytes but inflates to 5. The layout must not be padded to the stated
  // size.
  EXPECT_EQ(gumps[0]->layout, "{ a }");
  delete gumps[0];

  Bytes corrupt = layout;
  // Bytes 0 to 3 hold the stated length, and 4 and 5 the zlib header. Flipping 6 and 7 damages the
  // compressed data while leaving both intact.
  corrupt[6] ^= 0xFF;
  corrupt[7] ^= 0xFF;
  struct Bad {
    const char* what;
    Bytes layout;
    Bytes text;
  };
  // In the first row the text block is valid, so the refusal comes from the layout. Three bytes
  // cannot even hold the stated length. In the last row 17 bytes of text would have to fit into 3.
  const Bad bad[] = {
      {"a 4-byte layout block", U32(20), Block(Lines({u"x"}))},
      {"a 3-byte layout block", Bytes{0, 0, 1}, Bytes{}},
      {"an empty layout block", Bytes{}, Bytes{}},
      {"corrupt layout", corrupt, Bytes{}},
      {"corrupt text", layout, Bytes{0, 0, 0, 9, 1, 2, 3, 4, 5}},
      {"stated length 0xFFFFFFFF", Block(Text("{ a }"), 0xFFFFFFFFu), Bytes{}},
      {"stated length above the cap", Block(Text("{ a }"), kMaxGumpPartBytes + 1), Bytes{}},
      {"more stated than room", Block(Text("{ a long layout }"), 3), Bytes{}},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.what);
    send(c.layout, 1, c.text);
    EXPECT_TRUE(TopLevel<CGenericGump>().empty());
  }
  // Block lengths running past the packet.
  HandleCompressedGumpPacket(Packet(0xDD, Raw(head + U32(5000) + layout)));
  // The text block claims 100 bytes, but four follow.
  HandleCompressedGumpPacket(
      Packet(0xDD, Raw(head + U32(uint32_t(layout.size())) + layout + U32(1) + U32(100) + U32(0))));
  EXPECT_TRUE(TopLevel<CGenericGump>().empty());
}

TEST(GumpParts, BlocksAndLines) {
  // Filled beforehand, so that the checks show the output is emptied even when there is nothing to
  // inflate.
  std::vector<uint8_t> out{1, 2, 3};
  EXPECT_TRUE(UncompressGumpPart(out, Bytes{}));
  EXPECT_TRUE(out.empty());
  // A stated length with no data behind it counts as an empty part, not as an error. The gump
  // handler still makes no window from such a layout.
  EXPECT_TRUE(UncompressGumpPart(out, Bytes{0, 0, 0, 8}));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(UncompressGumpPart(out, Block(Text("abc"))));
  EXPECT_EQ(out, Text("abc"));
  EXPECT_FALSE(UncompressGumpPart(out, Block(Text("abc"), 0xFFFFFFFFu)));
  // A refused block leaves nothing of the "abc" from the call before.
  EXPECT_TRUE(out.empty());

  const Bytes two = Lines({u"ab", u""}) + Bytes{0};
  size_t used = 0;
  EXPECT_EQ(ReadGumpTextLines(9, two, &used), (std::vector<std::u16string>{u"ab", u""}));
  EXPECT_EQ(used, two.size() - 1);
  // Here the requested count ends the reading, with a whole line still to come.
  EXPECT_EQ(ReadGumpTextLines(1, two), std::vector<std::u16string>{u"ab"});
  // A length of 65535 units with one byte behind it: the line is dropped, and the huge count does
  // not matter.
  EXPECT_TRUE(ReadGumpTextLines(0xFFFFFFFFu, Bytes{0xFF, 0xFF, 0}).empty());
}

}  // namespace
