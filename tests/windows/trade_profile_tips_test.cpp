// The trade window, the profile window and its 0xB8 reply, and the tips
// window: what each sends, what the server's packets change, and what the
// images show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "tests/support/game_session.h"
#include "tests/windows/trade_profile_tips_fixture.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "windows/game_windows.h"

namespace {

using namespace tpttest;

// These serials reappear byte by byte in the expected packets: kMine is 0x40, 0, 4, 1. Changing
// one means changing those lists too.
constexpr uint32_t kPartner = 0x00000444;
constexpr uint32_t kMine = 0x40000401, kTheirs = 0x40000402;

// Builds what a packet handler is given from an id and the fields that follow. Truncated packets
// are made by leaving fields out of the body, or by writing the raw bytes by hand.
Bytes Wire(uint8_t id, const worldtest::Body& body) { return shard::WirePacket(id, body.b); }

// ---- trade ---------------------------------------------------------------------------------

class TradeTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // The trade image draws this global name, and the image test looks for its ink at a fixed
    // column. TearDown empties it again so that it does not leak into later tests.
    std::snprintf(g_CharacterName, sizeof g_CharacterName, "Ann");
    partner = new CMobile(kPartner, 400, 0);
    partner->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
    mine = new CContainerItem(kMine, kPackGraphic, 0);
    mine->PlaceAt({int16_t(kX), int16_t(kY + 1), 0});
    theirs = new CContainerItem(kTheirs, kPackGraphic, 0);
    theirs->PlaceAt({int16_t(kX + 1), int16_t(kY + 1), 0});
  }
  void TearDown() override {
    g_CharacterName[0] = 0;
    WindowsTest::TearDown();
  }
  // Linking puts the window among the top-level gumps, and the move fixes its corner at (50, 50).
  // The image test adds that same 50 to its coordinates, so the two must change together.
  CTradeGump* Open() {
    auto* trade = new CTradeGump(partner, kMine, kTheirs, "Bob");
    trade->Link(nullptr);
    trade->MoveTo(50, 50, 1, nullptr, 0);
    return trade;
  }
  // A click on the player's box through the pointer code.
  static void ClickBox(CTradeGump* trade) {
    // The player's box has its corner at (52, 29) in the window and is 12 pixels square, so 4
    // pixels in is well inside. LocalToScreen rewrites both variables in place, giving (106, 83)
    // for a window at (50, 50).
    int32_t sx = 52 + 4, sy = 29 + 4;
    trade->LocalToScreen(sx, sy);
    Click(sx, sy);
  }
  CMobile* partner = nullptr;
  CContainerItem* mine = nullptr;
  CContainerItem* theirs = nullptr;
};

TEST_F(TradeTest, AcceptAsksTheServerAndOnlyItsUpdateSetsTheBoxes) {
  CTradeGump* trade = Open();
  EXPECT_EQ(partner->tradeWindow.Get(), trade);
  ASSERT_NE(trade->containerWindows[0].Get(), nullptr);
  EXPECT_EQ(trade->containerWindows[0]->x, 46);
  EXPECT_EQ(trade->containerWindows[1]->x, 192);
  ClickBox(trade);
  // Two quick clicks send the same value: each asks for the state the
  // box would take, and the box goes back until the server answers.
  ClickBox(trade);
  const auto asks = Got(0x6F);
  ASSERT_EQ(asks.size(), 2u);
  for (const Bytes& p : asks) {
    // The 17 bytes are the id, a two-byte length, action 2, the serial of the player's container,
    // two four-byte values and a closing zero byte: 1 + 2 + 1 + 4 + 4 + 4 + 1. The first value is
    // the state asked for. Were the box to keep its tick after the first click, the second packet
    // would carry 0 here.
    EXPECT_EQ(p, (Bytes{0x6F, 0, 17, 2, 0x40, 0, 4, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
  }
  EXPECT_EQ(trade->checkBoxes[0]->checked, 0);
  struct Case {
    uint32_t mine, theirs;
    uint8_t wantMine, wantTheirs;
  };
  // The cases run in order on one window, so each also tests a change from the last: the second
  // adds the partner's tick while the player's stays, and the third clears both. The first value
  // drives box 0, the second box 1.
  for (const Case c : {Case{1, 0, 1, 0}, Case{1, 1, 1, 1}, Case{0, 0, 0, 0}}) {
    HandleSecureTradePacket(Wire(0x6F, worldtest::Body{}.u8(2).u32(kMine).u32(c.mine).u32(c.theirs)));
    EXPECT_EQ(trade->checkBoxes[0]->checked, c.wantMine);
    EXPECT_EQ(trade->checkBoxes[1]->checked, c.wantTheirs);
  }
}

TEST_F(TradeTest, TheRightButtonCancelsThroughTheServerOrClosesWithoutAContainer) {
  CTradeGump* trade = Open();
  GumpHandle handle(trade);
  // A point away from both boxes and both container slots, so that the press reaches the trade
  // window itself.
  int32_t sx = 150, sy = 20;
  trade->LocalToScreen(sx, sy);
  Move(sx, sy);
  OnRightButtonDown(sx, sy);
  OnRightButtonUp(sx, sy);
  const auto cancels = Got(0x6F);
  ASSERT_EQ(cancels.size(), 1u);
  // Cancelling uses the same 17-byte layout as accepting, but with action 1 and both values zero.
  EXPECT_EQ(cancels[0], (Bytes{0x6F, 0, 17, 1, 0x40, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(handle.Get(), trade) << "the server closes it";
  // Without the player's container the window simply closes.
  mine->Release();
  OnRightButtonDown(sx, sy);
  OnRightButtonUp(sx, sy);
  EXPECT_EQ(handle.Get(), nullptr);
  // The count still includes the cancel from the first half, so 1 means that the second right
  // click sent nothing.
  EXPECT_EQ(Sent(0x6F), 1u);
  EXPECT_EQ(partner->tradeWindow.Get(), nullptr);
}

TEST_F(TradeTest, APartnerDeletedFirstLeavesASafeClose) {
  CTradeGump* trade = Open();
  GumpHandle handle(trade);
  // The gem gives the partner's container something inside it, so releasing the container has
  // contents to clear while the window is showing them. The weak reference tells afterwards
  // whether the gem went too, without touching freed memory.
  CItem* gem = Put(theirs, 0x40000403, kGemGraphic, 20, 20);
  LiveRef<CItem> gemRef(gem);
  EXPECT_FALSE(trade->IsDisposable());
  // The partner's container, then the partner leave the world: the window
  // goes with its owner and touches neither (AddressSanitizer watches).
  theirs->Release();
  theirs = nullptr;
  EXPECT_EQ(handle.Get(), trade);
  // The partner owns the window's lifetime: losing the container left it open, losing the partner
  // closes it. The player's own container must survive both, since it belongs to neither.
  partner->Release();
  partner = nullptr;
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_FALSE(gemRef);
  EXPECT_NE(FindObjectBySerial(kMine), nullptr);
  // A window whose partner is already gone closes as safely.
  auto* late = new CTradeGump(nullptr, kMine, 0, "Gone");
  // A null partner and a zero second serial are valid arguments here. The destructor must cope
  // with having no partner whose tradeWindow it could clear.
  late->Link(nullptr);
  delete late;
  EXPECT_NE(FindObjectBySerial(kMine), nullptr);
}

TEST_F(TradeTest, TheImageShowsBothNamesAndBothBoxes) {
  CTradeGump* trade = Open();
  RedrawScreenRect(ScreenRect{0, 0, GetScreenWidth(), GetScreenHeight()}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  auto at = [&](int32_t x, int32_t y) {
    return d->LastFrame()[size_t(50 + y) * size_t(d->LastFrameWidth()) + size_t(50 + x)];
  };
  int32_t w = 0, h = 0, ascent = 0;
  MeasureAsciiText(1, "Aq", w, h, ascent);
  // Searches columns from up to but not including to, in the 12 rows from top down. Neighbouring
  // ranges can thus share a bound without overlapping, as 78 to 84 and 84 to 86 do.
  auto inkInRow = [&](int32_t from, int32_t to, int32_t top) {
    for (int32_t y = top; y < top + 12; ++y)
      for (int32_t x = from; x < to; ++x)
        if (at(x, y) == kInk) return true;
    return false;
  };
  // "Ann" from x 84; "Bob" (18 pixels) ends at x 260.
  EXPECT_TRUE(inkInRow(84, 86, 40));
  EXPECT_FALSE(inkInRow(78, 84, 40));
  // The partner's name is aligned to its right edge: 260 - 3 * 6 = 242 is its first column. The
  // two checks that follow find no ink on either side, which a left-aligned or wider text would
  // fail.
  EXPECT_TRUE(inkInRow(242, 260, 170));
  EXPECT_FALSE(inkInRow(260, 270, 170));
  EXPECT_FALSE(inkInRow(230, 241, 170));
  EXPECT_EQ(at(52 + 2, 29 + 2), kBoxOff);
  EXPECT_EQ(at(266 + 2, 160 + 2), kBoxReadOnlyOff);
  // The slot art is 90 by 70 with its corner at (46, 88), so this point lies near its lower right
  // corner and shows that the art is drawn there at full size.
  EXPECT_EQ(at(46 + 80, 88 + 60), kSlot);
  (void)trade;
}

// ---- profile -------------------------------------------------------------------------------

class ProfileTest : public WindowsTest {
 protected:
  // The order on the wire is serial, title in single bytes, fixed text and then biography in
  // 16-bit units, each text closed by a zero. With terminateLast false the biography runs to the
  // end of the packet. A zero inside an argument would end that text early.
  static Bytes Reply(uint32_t serial, std::string_view title, std::u16string_view fixed,
                     std::u16string_view bio, bool terminateLast = true) {
    worldtest::Body b;
    b.u32(serial);
    for (char c : title) b.u8(uint8_t(c));
    b.u8(0);
    for (char16_t u : fixed) b.u16(u);
    b.u16(0);
    for (char16_t u : bio) b.u16(u);
    if (terminateLast) b.u16(0);
    return Wire(0xB8, b);
  }
  // Opens the window the way the server does, through the reply handler. If a profile with this
  // serial is already open, that window comes back with its old texts, so a test that wants new
  // ones must delete the first.
  CProfileGump* Open(uint32_t serial, std::u16string_view bio = u"Hello",
                     std::u16string_view fixed = u"Fixed") {
    HandleProfileReply(Reply(serial, "Title", fixed, bio));
    auto open = Windows<CProfileGump>();
    return open.empty() ? nullptr : open.front();
  }
  static void Type(CGump* g, std::u16string_view keys) {
    for (char16_t k : keys) g->HandleKey(k);
  }
};

TEST_F(ProfileTest, EditKeys) {
  struct Case {
    const char* what;
    std::u16string start;
    std::vector<int32_t> keys;
    std::u16string text;
    int32_t caret;
  };
  // 511 units is the most a biography takes by typing. This start text is exactly full, so one
  // more letter or a line break must be refused while Backspace still works.
  const std::u16string full(511, u'a');
  const std::vector<Case> cases = {
      {"letters go in at the caret", u"", {'H', 'i'}, u"Hi", 2},
      {"Enter is a line break", u"", {'a', 13, 'b'}, u"a\rb", 3},
      {"Backspace at the start does nothing", u"", {8}, u"", 0},
      {"Backspace deletes left", u"", {'a', 'b', 8}, u"a", 1},
      {"Tab does nothing", u"", {9}, u"", 0},
      {"Home, then insert", u"", {'b', 0xE024, 'a'}, u"ab", 1},
      {"Up is Home, Down is End", u"", {'b', 0xE026, 0xE028, 'c'}, u"bc", 2},
      {"End after Left", u"", {'a', 'b', 0xE025, 0xE023, 'c'}, u"abc", 3},
      {"Left then Delete", u"", {'a', 'b', 0xE025, 0xE02E}, u"a", 1},
      {"Right stops at the end", u"", {'a', 0xE027, 0xE027}, u"a", 1},
      {"Delete at the end does nothing", u"", {'a', 0xE02E}, u"a", 1},
      {"a character the font lacks stays out", u"", {0x4E01}, u"", 0},
      {"511 units take nothing more", full, {'b', 13}, full, 511},
      {"511 units still delete", full, {8}, std::u16string(510, u'a'), 510},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CProfileGump* profile = Open(kPlayer, c.start);
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->editable);
    // A press and release on the window starts editing with the caret behind the last unit. That
    // is why Backspace on the full text removes its last letter and leaves the caret at 510.
    profile->HandleLeftButtonDown(10, 10);
    profile->HandleLeftButtonUp(10, 10);
    ASSERT_TRUE(profile->editing);
    for (int32_t k : c.keys) profile->HandleKey(k);
    EXPECT_EQ(profile->biography, c.text);
    EXPECT_EQ(profile->caret, c.caret);
    profile->originalBiography = profile->biography;  // nothing to send
    // Without this the next case would get this same window back, since a second reply for an open
    // profile does not replace its texts.
    delete profile;
  }
}

TEST_F(ProfileTest, EscapeEndsEditingAndAChangedBiographyGoesBackOnClose) {
  CProfileGump* profile = Open(kPlayer, u"Yo");
  profile->HandleLeftButtonDown(10, 10);
  profile->HandleLeftButtonUp(10, 10);
  EXPECT_EQ(FocusedGump.Get(), profile);
  Type(profile, u"!");
  profile->HandleKey(27);
  EXPECT_FALSE(profile->editing);
  EXPECT_EQ(FocusedGump.Get(), nullptr);
  delete profile;
  const auto updates = Got(0xB8);
  ASSERT_EQ(updates.size(), 1u);
  // Length 18 is 1 + 2 for id and length, 1 for mode 1, 4 for the player's serial, 2 for a word
  // holding 1, 2 for the count of units, and 3 * 2 for the text. The text is sent high byte first
  // and has no closing zero.
  EXPECT_EQ(updates[0], (Bytes{0xB8, 0, 18, 1, 0, 0, 0x12, 0x34, 0, 1, 0, 3, 0, 'Y', 0, 'o', 0, '!'}));
}

TEST_F(ProfileTest, NothingGoesBackUnchangedForOthersOrWhenDisconnected) {
  delete Open(kPlayer);  // unchanged
  CProfileGump* other = Open(kPartner);
  EXPECT_FALSE(other->editable);
  other->HandleLeftButtonDown(10, 10);
  other->HandleLeftButtonUp(10, 10);
  EXPECT_FALSE(other->editing);
  // Writing the member directly gets round the editing that a click would not start, so what is
  // tested is the check made on closing.
  other->biography = u"changed";  // even so, never sent
  delete other;
  EXPECT_EQ(Sent(0xB8), 0u);
  CProfileGump* own = Open(kPlayer);
  own->biography = u"changed";
  // The connection has to go before the window does, because it is the window's destruction that
  // would send the changed text.
  CloseMainConnection();
  delete own;
  EXPECT_EQ(link->Count(0xB8), 0u);
}

TEST_F(ProfileTest, ASecondReplyKeepsTheOpenWindowsTexts) {
  CProfileGump* profile = Open(kPlayer, u"First");
  HandleProfileReply(Reply(kPlayer, "Other", u"Other", u"Second"));
  ASSERT_EQ(Windows<CProfileGump>().size(), 1u);
  EXPECT_EQ(profile->biography, u"First");
  EXPECT_EQ(profile->title, u"Title");
}

TEST_F(ProfileTest, LongAndUnterminatedRepliesAreCut) {
  // 5000 characters with a control character in second place. The title must be cut to 1023 and
  // begin with "Ab", so the control character is dropped and not replaced. In the biography \r
  // stays, since it is the line break, while \x01 goes.
  const std::string title = "A\x01" + std::string(4998, 'b');
  HandleProfileReply(Reply(kPartner, title, std::u16string(1500, u'c'), u"x\ry\x01z", false));
  CProfileGump* profile = Windows<CProfileGump>().front();
  EXPECT_EQ(profile->title.size(), 1023u);
  EXPECT_EQ(profile->title.substr(0, 2), u"Ab");
  EXPECT_EQ(profile->staticText.size(), 1023u);
  EXPECT_EQ(profile->biography, u"x\ryz");
  delete profile;
  // A reply cut inside its serial opens nothing; one cut inside a text
  // keeps what is there.
  HandleProfileReply(Bytes{0xB8, 0, 5, 0, 0});
  EXPECT_TRUE(Windows<CProfileGump>().empty());
  // The title has a letter but no closing zero, and both later texts are missing altogether. The
  // window opens with "T" and an empty biography, because only the serial is indispensable.
  HandleProfileReply(Wire(0xB8, worldtest::Body{}.u32(kPartner).u8('T')));
  ASSERT_EQ(Windows<CProfileGump>().size(), 1u);
  EXPECT_EQ(Windows<CProfileGump>().front()->title, u"T");
  EXPECT_TRUE(Windows<CProfileGump>().front()->biography.empty());
}

TEST_F(ProfileTest, TheWheelAndTheThumbScrollWithinTheLargestOffset) {
  std::u16string longBio;
  for (int i = 0; i < 40; ++i) longBio += u"line\r";
  CProfileGump* profile = Open(kPartner, longBio);
  ASSERT_GT(profile->maxScroll, 30);
  // One wheel step is 10 pixels and a negative delta scrolls down: -2 gives 20, then +1 gives 10.
  // The check that maxScroll exceeds 30 ensures that these first values come from the step and not
  // from the limit.
  profile->HandleMouseWheel(0, 0, -2);
  EXPECT_EQ(profile->scroll, 20);
  profile->HandleMouseWheel(0, 0, 1);
  EXPECT_EQ(profile->scroll, 10);
  profile->HandleMouseWheel(0, 0, 5);
  EXPECT_EQ(profile->scroll, 0);
  profile->HandleMouseWheel(0, 0, -1000);
  EXPECT_EQ(profile->scroll, profile->maxScroll);
  // The thumb's position is scaled by its range: 1 of 2 gives half of maxScroll in integer
  // division, and 2 of 2 the whole of it.
  profile->HandleThumbMove(1, 2, profile->thumb);
  EXPECT_EQ(profile->scroll, profile->maxScroll / 2);
  profile->HandleThumbMove(5, 0, profile->thumb);  // an empty range changes nothing
  EXPECT_EQ(profile->scroll, profile->maxScroll / 2);
  profile->HandleThumbMove(2, 2, profile->thumb);
  EXPECT_EQ(profile->scroll, profile->maxScroll);
}

TEST_F(ProfileTest, TheImageShowsFrameBarsTextAndCaret) {
  CProfileGump* profile = Open(kPlayer, u"Hi", u"Fixed");
  EXPECT_EQ(profile->x, 170);
  EXPECT_EQ(profile->y, 90);
  EXPECT_EQ(profile->width, 280);
  EXPECT_EQ(profile->height, 300);
  EXPECT_EQ(profile->FrameImage(0)->At(5, 20), kFrameTop);
  EXPECT_EQ(profile->FrameImage(0)->At(5, 300 - 10 - 5), kFrameBottom);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Has(profile, kBar[i], 40, 60, 230, 230)) << 92 + i;
  // A title of three lines shows below the first bar, which lies over its top.
  HandleProfileReply(Reply(0x999, "aaaa bbbb cccc dddd eeee ffff gggg hhhh", u"", u""));
  CProfileGump* titled = Windows<CProfileGump>().front();
  // The new window must be at the front of the list although the player's profile is still open.
  // Its other texts are empty, so text colour found in it can come from the title alone.
  ASSERT_EQ(titled->serial, 0x999u);
  EXPECT_TRUE(Has(titled, CProfileGump::kTextColour, 90, 60, 210, 230)) << "the title";
  EXPECT_FALSE(Has(titled, CProfileGump::kTextColour, 0, 0, 89, 300));
  delete titled;
  // The caret only while editing: the text's right lies left of it.
  int32_t w = 0;
  {
    // Measuring uses the currently selected font, so font 1 is chosen first. The caret is then
    // expected in column 40 + w + 1, just behind "Hi".
    SelectUnicodeFont(1);
    w = MeasureUnicodeString(u"Hi");
  }
  const GumpImage* image = profile->FrameImage(0);
  auto caretColumn = [&] {
    // The biography's line: 44 below the first bar.
    for (int32_t y = 92; y < 108; ++y)
      if (image->At(40 + w + 1, y) == CProfileGump::kTextColour) return true;
    return false;
  };
  EXPECT_FALSE(caretColumn());
  profile->HandleLeftButtonDown(10, 10);
  profile->HandleLeftButtonUp(10, 10);
  // Editing changes what is drawn, so the image is fetched again. The lambda captures image by
  // reference and therefore searches the new one.
  image = profile->FrameImage(0);
  EXPECT_TRUE(caretColumn());
  // The frame shows the image at the window's place: frame, bar, caret.
  RedrawAll();
  EXPECT_EQ(Shown(170 + 5, 90 + 20), kFrameTop);
  EXPECT_EQ(Shown(170 + 5, 90 + 300 - 15), kFrameBottom);
  for (int32_t y = 92; y < 108; ++y) EXPECT_TRUE(ShownAsImage(profile, 40 + w + 1, y)) << y;
  bool bar = false;
  for (int32_t y = 60; y < 80; ++y) bar = bar || Shown(170 + 60, 90 + y) == kBar[1];
  EXPECT_TRUE(bar);
  // An empty static text has no second bar.
  CProfileGump* other = Open(kPartner, u"Hi", u"");
  // Arts 95 to 97 form the second bar, which sets off the fixed text, and 92 to 94 the first,
  // which is there regardless.
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(Has(other, kBar[i], 0, 0, 280, 300)) << 92 + i;
  EXPECT_TRUE(Has(other, kBar[0], 0, 0, 280, 300));
}

TEST_F(ProfileTest, ThePaperdollsRequestIsModeZero) {
  PacketBuffer p;
  RequestProfile(p, 0x01020304);
  ASSERT_TRUE(SendToMainConnection(p));
  const auto sent = Got(0xB8);
  ASSERT_EQ(sent.size(), 1u);
  // Eight bytes: id, two-byte length, mode 0 and the serial, high byte first. Mode 1 is the form
  // that carries a biography back.
  EXPECT_EQ(sent[0], (Bytes{0xB8, 0, 8, 0, 1, 2, 3, 4}));
}

// ---- tips ----------------------------------------------------------------------------------

class TipsTest : public WindowsTest {
 protected:
  static std::vector<std::string> Lines(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("line " + std::to_string(i));
    return out;
  }
  CTipsGump* Show(int lines, bool tip) {
    const auto text = Lines(lines);
    OpenTipsWindow(text, tip);
    // A new window is expected at the head of the list, so this returns the right one even when an
    // earlier tips window is still open.
    return Windows<CTipsGump>().front();
  }
  // Moves the pointer onto the button and presses without releasing. The tip buttons act on the
  // press, so the button and its window may be gone when this returns.
  static void Press(CButtonGump* b) {
    int32_t sx = 2, sy = 2;
    b->LocalToScreen(sx, sy);
    Move(sx, sy);
    OnLeftButtonDown(sx, sy);
  }
};

TEST_F(TipsTest, ANoticeHasNoTipPartsAndClosingItWritesNothing) {
  CTipsGump* notice = Show(3, false);
  EXPECT_EQ(notice->x, 20);
  EXPECT_EQ(notice->y, 20);
  EXPECT_EQ(notice->nextTip, nullptr);
  EXPECT_EQ(notice->previousTip, nullptr);
  EXPECT_EQ(notice->dontShow, nullptr);
  delete notice;
  EXPECT_EQ(sandbox_->ConfigFileText().find("ShowTips"), std::string::npos);
}

TEST_F(TipsTest, EachTipButtonAsksOnceAndCloses) {
  struct Case {
    bool next;
    uint8_t direction;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    // The fields are a zero byte for a tip, the tip's number 7, the text length 3 and the three
    // letters. The number matters later, as the request has to repeat it.
    HandleTipWindowPacket(Wire(0xA6, worldtest::Body{}.u8(0).u32(7).u16(3).u8('a').u8('b').u8('c')));
    CTipsGump* tip = Windows<CTipsGump>().front();
    EXPECT_EQ(tip->x, 200);
    EXPECT_EQ(tip->y, 100);
    GumpHandle handle(tip);
    Press(c.next ? tip->nextTip : tip->previousTip);
    EXPECT_EQ(handle.Get(), nullptr);
    // The held button is gone: the mouse ticks fire nothing more.
    for (int i = 0; i < 20; ++i) Tick(50);
    // The release is still delivered although its button no longer exists, at wherever the pointer
    // now is. It must not send a second request.
    int32_t mx = 0, my = 0;
    GetMousePosition(mx, my);
    OnLeftButtonUp(mx, my);
    const auto asks = Got(0xA7);
    ASSERT_EQ(asks.size(), 1u);
    // The bytes 0, 7 are the tip's number from the packet above, not a length; the last byte is 1
    // for next and 0 for previous.
    EXPECT_EQ(asks[0], (Bytes{0xA7, 0, 7, c.direction}));
    // Both cases share one link, so the first request has to be cleared or the second case would
    // count two.
    link->ClearReceived();
  }
}

TEST_F(TipsTest, TheBoxWritesShowTips) {
  struct Case {
    bool check;
    const char* line;
    bool showTips;
  };
  for (const Case c : {Case{true, "ShowTips=no", false}, Case{false, "ShowTips=yes", true}}) {
    // The box means the opposite of the setting: showTips true starts it at 0, the click makes it
    // 1, and after closing the file says "ShowTips=no". The second case runs the other way.
    g_Config.showTips = c.check;  // the box starts set when tips are off
    CTipsGump* tip = Show(2, true);
    EXPECT_EQ(tip->dontShow->checked, c.check ? 0 : 1);
    tip->dontShow->HandleLeftButtonDown(1, 1);
    tip->dontShow->HandleLeftButtonUp(1, 1);
    tip->HandleRightButtonUp(0, 0);
    EXPECT_TRUE(sandbox_->ConfigFileHasLine(c.line)) << sandbox_->ConfigFileText();
    EXPECT_EQ(g_Config.showTips, c.showTips);
  }
}

TEST_F(TipsTest, ArrowsDoNothingThumbAndTrackMoveTheFirstLine) {
  CTipsGump* tip = Show(40, true);
  tip->MoveTo(0, 0, 1, nullptr, 0);
  for (CGump* c = tip->firstChild; c; c = c->next) {
    auto* b = dynamic_cast<CButtonGump*>(c);
    if (!b || (b->artId != 2084 && b->artId != 2085)) continue;
    b->HandleLeftButtonDown(1, 1);
    b->HandleMouseTick();
    b->HandleLeftButtonUp(1, 1);
  }
  EXPECT_EQ(tip->firstLine, 0);
  struct ThumbCase {
    int32_t position, range, first;
  };
  // With 40 lines the first line can be 0 to 39, so the full range stops at 39 while half gives 20
  // and a quarter 10. The case with an empty range expects 39 because the case before it left that
  // value, so their order matters.
  for (const ThumbCase c : {ThumbCase{1, 100, 0}, ThumbCase{50, 100, 20}, ThumbCase{100, 100, 39},
                            ThumbCase{0, 0, 39}, ThumbCase{25, 100, 10}})
  {
    tip->HandleThumbMove(c.position, c.range, tip->thumb);
    EXPECT_EQ(tip->firstLine, c.first) << c.position << "/" << c.range;
  }
  // Setting the member alone does not move the thumb, and PageAt decides its direction by where
  // the thumb is. PlaceThumb brings the two back in step.
  tip->firstLine = 0;
  tip->PlaceThumb();
  // The track below the thumb pages 10 lines down, above it 10 lines up.
  const int32_t trackX = tip->width - 30;
  tip->PageAt(trackX, tip->textBottom);
  EXPECT_EQ(tip->firstLine, 10);
  tip->PageAt(trackX, tip->textTop);
  EXPECT_EQ(tip->firstLine, 0);
  tip->PageAt(10, tip->textBottom);  // outside the track
  EXPECT_EQ(tip->firstLine, 0);
}

TEST_F(TipsTest, AResizeKeepsTheWidth) {
  CTipsGump* tip = Show(5, true);
  const int32_t w = tip->width;
  const int32_t buttonY = tip->nextTip->y;
  tip->Resize(w + 100, 400, 0);
  EXPECT_EQ(tip->width, w);
  EXPECT_EQ(tip->height, 400);
  EXPECT_EQ(tip->nextTip->y, buttonY + 100);
  EXPECT_EQ(tip->textBottom, 400 - 78);
  // Heights under 300 are raised to 300, so asking for 100 returns the window to the height it
  // opened with.
  tip->Resize(w, 100, 0);
  EXPECT_EQ(tip->height, 300);
  // The handle opens the shared frame; its release resizes, width held.
  tip->MoveTo(10, 10, 1, nullptr, 0);
  CButtonGump* handle = nullptr;
  for (CGump* c = tip->firstChild; c; c = c->next)
    if (auto* b = dynamic_cast<CButtonGump*>(c); b && b->artId == 2094) handle = b;
  ASSERT_NE(handle, nullptr);
  int32_t hx = 2, hy = 2;
  handle->LocalToScreen(hx, hy);
  // The frame's height is the pointer's place below the window's top.
  const int32_t wanted = handle->y + 2 + 60;
  // The expected height is worked out before the drag, since the handle moves with the lower edge.
  // The drag also goes 50 pixels to the right, which must leave the width alone.
  Click(hx, hy);
  Move(hx + 50, hy + 60);
  OnLeftButtonUp(hx + 50, hy + 60);
  EXPECT_EQ(tip->width, w);
  EXPECT_EQ(tip->height, wanted);
}

TEST_F(TipsTest, TheHeadingsAndLinesFourteenApart) {
  CTipsGump* tip = Show(3, true);
  CTipsGump* notice = Show(3, false);
  EXPECT_EQ(tip->FrameImage(0)->At(127 + 1, 12 + 9 + 1), kTipHeading);
  EXPECT_EQ(notice->FrameImage(0)->At(112 + 1, 12 + 11 + 1), kNoticeHeading);
  EXPECT_FALSE(Has(notice, kTipHeading, 0, 0, 280, 300));
  // In the frame: the notice at (20, 20) over the tip at (200, 100).
  RedrawAll();
  EXPECT_EQ(Shown(20 + 112 + 1, 20 + 12 + 11 + 1), kNoticeHeading);
  EXPECT_EQ(Shown(200 + 127 + 30, 100 + 12 + 9 + 1), kTipHeading);
  // The first ink row of each line.
  std::vector<int32_t> tops;
  const GumpImage* image = tip->FrameImage(0);
  bool inLine = false;
  // Records a row with ink only when the row above had none, so each line of text counts once.
  // This relies on a blank row between lines; touching lines would merge into one entry.
  for (int32_t y = 60; y < 120; ++y) {
    bool ink = false;
    for (int32_t x = 38; x < 100; ++x) ink = ink || image->At(x, y) == kInk;
    if (ink && !inLine) tops.push_back(y);
    inLine = ink;
  }
  ASSERT_GE(tops.size(), 3u);
  EXPECT_EQ(tops[1] - tops[0], 14);
  EXPECT_EQ(tops[2] - tops[1], 14);
}

}  // namespace
