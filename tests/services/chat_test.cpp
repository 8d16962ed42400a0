// Chat: the message formatting, typed commands, the wire bytes of 0xB5 and
// 0xB3, every kind of 0xB2 with the window open and closed, the server's
// coloured lines, the prompt's results and the window's layout.
#include <gtest/gtest.h>

#include <functional>

#include "core/options.h"
#include "net/builders.h"
#include "net/packets.h"
#include "tests/services/chat_fixture.h"
#include "ui/button.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"

namespace {

using namespace chat_test;

// Runs FormatChatPattern on literal patterns, with no window or string table, hence a plain TEST.
// The results are the filled line and the place of the name in it.
TEST(ChatFormat, PatternsFillTheirTexts) {
  struct Case {
    std::u16string pattern;
    std::u16string expected;
    // First and last unit of the name, both inclusive: "<Bob>" gives 1 and 3. Both are -1 when the
    // pattern has no %1. With two names the range covers the first one. A % followed by something
    // other than 1, or by nothing, takes the second text.
    int32_t start, end;
  } cases[] = {
      {u"%1 says %2", u"Bob says hi", 0, 2},
      {u"<%1>", u"<Bob>", 1, 3},
      {u"%2 and %x", u"hi and hi", -1, -1},
      {u"tail %", u"tail hi", -1, -1},
      {u"no name", u"no name", -1, -1},
      {u"%1%1", u"BobBob", 0, 2},
  };
  // start and end begin at 0, so an expected -1 proves that the function wrote them.
  for (const Case& c : cases) {
    std::u16string out;
    int32_t start = 0, end = 0;
    FormatChatPattern(c.pattern, out, u"Bob", u"hi", start, end);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
  // The second text any number of times: cut at 2047 units, and a name
  // that meets the cut keeps only its kept part.
  std::u16string out;
  int32_t start = 0, end = 0;
  const std::u16string big(1000, u'x');
  // Below the cut: 1000 + 1000 + 5 units.
  FormatChatPattern(u"%2%2%1", out, u"Bobby", big, start, end);
  EXPECT_EQ(out.size(), 2000u + 5u);
  // The third text would end at 3000, so the line is full at 2047 before %1 is reached.
  FormatChatPattern(u"%2%2%2%1", out, u"Bob", big, start, end);
  EXPECT_EQ(out.size(), kMaxChatLineUnits);
  EXPECT_EQ(start, -1) << "the name did not fit at all";
  // Two of these fill 2044 units and leave room for three, so "Bobby" is kept as "Bob" at 2044 to
  // 2046.
  const std::u16string nearly(1022, u'x');
  FormatChatPattern(u"%2%2%1", out, u"Bobby", nearly, start, end);
  EXPECT_EQ(out.size(), kMaxChatLineUnits);
  EXPECT_EQ(start, 2044);
  EXPECT_EQ(end, 2046);
}

// The typed words come from the fixture's string table, for instance entry 65 "/join " and entry
// 68 "/msg ", so this needs ChatTest. A matched word is replaced by its command letter; a line
// without a match is sent whole behind the letter a.
TEST_F(ChatTest, TypedLinesBecomeCommands) {
  // Letter case does not matter, and "/JoIn" matches without the entry's final space. One space
  // belongs to the word, so the second one in "/join  two" stays in the argument.
  struct Case {
    std::u16string line, command;
  } cases[] = {
      {u"/join \"Lobby\"", u"b\"Lobby\""},
      {u"/JOIN x", u"bx"},
      {u"/JoIn", u"b"},
      {u"/join ", u"b"},
      {u"/join  two", u"b two"},
      {u"/msg Bob hi", u"eBob hi"},
      {u"/c90 x", u"Ax"},
      {u"/c92 x", u"zx"},
      {u"/c91 x", u"a/c91 x"},  // entry 91 has no row
      {u"hello", u"ahello"},     // the empty entries 72 and 73 match nothing
      {u"", u"a"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChatCommandForLine(c.line), c.command) << "line";
}

TEST_F(ChatTest, GoldenBytes) {
  PacketBuffer empty;
  // An empty name still gives the full 64 bytes, zero after the id.
  ASSERT_TRUE(BuildOpenChatRequest(empty, u""));
  std::vector<uint8_t> expected(64, 0);
  expected[0] = 0xB5;
  EXPECT_EQ(std::vector<uint8_t>(empty.Bytes().begin(), empty.Bytes().end()), expected);

  // One unit more than fits. Thirty big-endian units fill bytes 2 to 61, and bytes 62 and 63 stay
  // zero as the terminator.
  const std::u16string name31(31, u'N');
  PacketBuffer cut;
  ASSERT_TRUE(BuildOpenChatRequest(cut, name31.c_str()));
  for (size_t i = 0; i < 30; ++i) {
    expected[2 + 2 * i] = 0;
    expected[3 + 2 * i] = 'N';
  }
  EXPECT_EQ(std::vector<uint8_t>(cut.Bytes().begin(), cut.Bytes().end()), expected);

  PacketBuffer command;
  ASSERT_TRUE(BuildChatCommand(command, u"a\u00e9"));
  std::vector<uint8_t> wire(64);
  const size_t n = command.CopyForWire(wire);
  wire.resize(n);
  // The length 13 is 1 for the id, 2 for the length itself, 4 for the language, 4 for two units
  // and 2 for the terminator. The é travels as the 16-bit unit 00 E9, not as UTF-8.
  EXPECT_EQ(wire, (std::vector<uint8_t>{0xB3, 0, 13, 'e', 'n', 'u', 0, 0, 'a', 0, 0xE9, 0, 0}));
}

TEST_F(ChatTest, ChatMessagesByKind) {
  const int32_t system = GetColourOption(u"ChatColorSystemMessage");
  const int32_t text = GetColourOption(u"ChatColorText");
  struct Case {
    // A case names its packet by kind and two texts. before, which may be null, prepares the open
    // window, and check looks at the window after the packet.
    const char* what;
    std::function<void()> before;
    uint16_t kind;
    std::u16string text1, text2;
    std::function<void(CChatGump*)> check;
  };
  // Returns a copy of the line, so it stays valid if the list changes.
  auto lastMessage = [](CChatGump* c) { return c->messageList->Lines().back(); };
  const std::vector<Case> cases = {
      {"system line", nullptr, 1, u"Bob", u"x",
       [&](CChatGump* c) {
         // The pattern is entry 21 of the test table. In the line kinds tested here the entry is
         // the kind plus 20: 3 uses 23, 37 uses 57, 38 uses 58.
         EXPECT_EQ(lastMessage(c).text, u"Sys Bob and x");
         EXPECT_EQ(lastMessage(c).colour, system);
       }},
      {"kind 3 also leaves the user list",
       [] { HandleChatPacket(ChatPacket(1006, "enu", u"0Bob", u"")); }, 3, u"Bob", u"",
       [&](CChatGump* c) {
         EXPECT_EQ(lastMessage(c).text, u"Bob left");
         EXPECT_TRUE(Texts(c->userList).empty());
       }},
      {"user line, ops", nullptr, 37, u"1Bob", u"hi",
       [&](CChatGump* c) {
         const TextLine line = lastMessage(c);
         // The digit before the name is a status and is not shown; 1 selects the ops colours. The
         // highlight 0 to 2 covers "Bob", and the tag is the packet's language.
         EXPECT_EQ(line.text, u"Bob: hi");
         EXPECT_EQ(line.colour, GetColourOption(u"ChatColorOpsText"));
         EXPECT_EQ(line.highlightColour, GetColourOption(u"ChatColorOpsName"));
         EXPECT_EQ(line.highlightStart, 0);
         EXPECT_EQ(line.highlightEnd, 2);
         EXPECT_STREQ(line.tag, "deu");
       }},
      {"own name in the self colours", nullptr, 38, u"2Ann", u"psst",
       [&](CChatGump* c) {
         // Open() names the player Ann, and a match with that name decides the colour here, not
         // the leading 2.
         EXPECT_EQ(lastMessage(c).text, u"Ann whispers psst");
         EXPECT_EQ(lastMessage(c).colour, GetColourOption(u"ChatColorSelfText"));
       }},
      {"conference added", nullptr, 1000, u"Lobby", u"0",
       [&](CChatGump* c) {
         // A new window already holds one entry, "New...", so the added conference is at index 1.
         // Its second text "0" ends the stored command with $, while "1" in the next case ends it
         // with a space.
         ASSERT_EQ(c->conferences.size(), 2u);
         EXPECT_EQ(c->conferences[1].second, u"/join \"Lobby\"$");
       }},
      {"conference re-added with a password",
       [] { HandleChatPacket(ChatPacket(1000, "enu", u"Lobby", u"0")); }, 1000, u"Lobby", u"1",
       [&](CChatGump* c) {
         // Still two: the known name is updated in place, not added again.
         ASSERT_EQ(c->conferences.size(), 2u);
         EXPECT_EQ(c->conferences[1].second, u"/join \"Lobby\" ");
       }},
      {"conference removed, the first entry stays",
       [] { HandleChatPacket(ChatPacket(1000, "enu", u"Lobby", u"0")); }, 1001, u"Lobby", u"",
       [&](CChatGump* c) {
         // "New..." is entry 0 of the string table and the text of the first menu entry; a server
         // removal naming it must leave it there.
         HandleChatPacket(ChatPacket(1001, "enu", u"New...", u""));
         EXPECT_EQ(c->conferences.size(), 1u);
       }},
      {"user added then recoloured",
       [] { HandleChatPacket(ChatPacket(1006, "enu", u"0Bob", u"")); }, 1006, u"1Bob", u"",
       [&](CChatGump* c) {
         // One line, not two: a repeated 1006 for a known user changes the colour to match the new
         // digit.
         ASSERT_EQ(Texts(c->userList), std::vector<std::u16string>{u"Bob"});
         EXPECT_EQ(c->userList->Lines().back().colour, GetColourOption(u"ChatColorOpsName"));
       }},
      {"user removed", [] { HandleChatPacket(ChatPacket(1006, "enu", u"2Bob", u"")); }, 1007,
       u"Bob", u"", [&](CChatGump* c) { EXPECT_TRUE(Texts(c->userList).empty()); }},
      {"user list cleared", [] { HandleChatPacket(ChatPacket(1006, "enu", u"2Bob", u"")); },
       1008, u"", u"",
       [&](CChatGump* c) {
         EXPECT_TRUE(Texts(c->userList).empty());
         EXPECT_EQ(Texts(c->conferenceHeader), std::vector<std::u16string>{u"Conferences"});
       }},
      {"conference joined", nullptr, 1009, u"Lobby", u"ignored",
       [&](CChatGump* c) {
         EXPECT_EQ(Texts(c->conferenceHeader), std::vector<std::u16string>{u"Lobby"});
         // Pattern 95 is "Now in %1 %2!". The packet's second text is not passed on, which leaves
         // the space before the exclamation mark.
         EXPECT_EQ(lastMessage(c).text, u"Now in Lobby !");
       }},
      {"unknown kind", nullptr, 1002, u"", u"",
       [&](CChatGump* c) {
         EXPECT_EQ(lastMessage(c).text, u"Error");
         EXPECT_EQ(lastMessage(c).colour, text);
       }},
      {"kind 0", nullptr, 0, u"", u"",
       [&](CChatGump* c) { EXPECT_EQ(lastMessage(c).text, u"Error"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closed: nothing happens and nothing opens.
    HandleChatPacket(ChatPacket(c.kind, "deu", c.text1, c.text2));
    EXPECT_EQ(GetChatGump(), nullptr);
    CChatGump* chat = Open();
    ASSERT_NE(chat, nullptr);
    // Has to follow Open(), because packets are dropped while no window exists.
    if (c.before) c.before();
    HandleChatPacket(ChatPacket(c.kind, "deu", c.text1, c.text2));
    c.check(chat);
    // The next case begins by expecting no window, so this one must be gone by then.
    delete chat;
  }
}

TEST_F(ChatTest, ActivityArtOncePerMinimisedPeriod) {
  CChatGump* chat = Open();
  HandleChatPacket(ChatPacket(39, "enu", u"0Bob", u"waves"));
  EXPECT_EQ(chat->activity, 0) << "not minimised";
  chat->Minimize();
  HandleChatPacket(ChatPacket(39, "enu", u"0Bob", u"waves"));
  EXPECT_EQ(chat->activity, 1);
  // The activity art is 10 x 10 and lies over the 40 x 30 frame art, so it covers (0, 0) but not
  // (20, 20).
  EXPECT_EQ(chat->FrameImage(0)->At(0, 0), kActivityColour);
  EXPECT_EQ(chat->FrameImage(0)->At(20, 20), kFrameColour);
  // A double click restores the window and clears the flag.
  chat->HandleLeftButtonDown(1, 1);
  chat->HandleLeftButtonUp(1, 1);
  chat->HandleLeftButtonDown(1, 1);
  chat->HandleLeftButtonUp(1, 1);
  EXPECT_EQ(chat->minimized, 0);
  EXPECT_EQ(chat->activity, 0);
  EXPECT_EQ(chat->FrameImage(0)->At(0, 0), kFrameColour);
  // The line that came while minimised was stored all the same; only the notice was tied to that
  // state.
  EXPECT_EQ(chat->messageList->Lines().back().text, u"Bob waves");
}

TEST_F(ChatTest, OpenCloseAndPlacement) {
  CChatGump* chat = Open(u"Ann");
  EXPECT_EQ(chat->x, 0);
  EXPECT_EQ(chat->width, 640);
  EXPECT_EQ(chat->height, 480);
  EXPECT_EQ(Texts(chat->messageList), std::vector<std::u16string>{u"Welcome"});
  // A second 1005 keeps the one window and takes the new name.
  HandleChatPacket(ChatPacket(1005, "enu", u"Anna", u""));
  EXPECT_EQ(GetChatGump(), chat);
  EXPECT_EQ(chat->ownName, u"Anna");
  HandleChatPacket(ChatPacket(1004, "enu", u"", u""));
  EXPECT_EQ(GetChatGump(), nullptr);
  // Read when the next window opens. The checks below tie 10 and 30 to the restore position, 400
  // to the width, 150 to the user list and the last 1 to the minimised state.
  ChatWindowPlacement = {10, 30, 400, 300, 150, 100, 1};
  chat = Open();
  // Minimised again: the saved place is where it restores to.
  EXPECT_EQ(chat->normalX, 10);
  EXPECT_EQ(chat->normalY, 30);
  EXPECT_EQ(chat->width, 400);
  EXPECT_EQ(chat->userListWidth, 150);
  EXPECT_EQ(chat->minimized, 1) << "minimised again";
}

TEST_F(ChatTest, TextsAreBoundedAndACutPacketIsSafe) {
  CChatGump* chat = Open();
  const std::u16string huge(3000, u'y');
  HandleChatPacket(ChatPacket(37, "enu", u"0Bob", huge));
  // The five extra units are "Bob: " from the pattern; the limit applies to the packet's text
  // before it is filled in.
  EXPECT_EQ(chat->messageList->Lines().back().text.size(), 5u + kMaxChatTextUnits);
  // The packet ends in half a unit after "Carl", with no terminator and no second text. The odd
  // byte is dropped and the name still counts.
  HandleChatPacket(ChatPacket(1006, "enu", u"0Carl", u"", true));
  EXPECT_EQ(Texts(chat->userList), std::vector<std::u16string>{u"Carl"});
  const auto whole = ChatPacket(37, "enu", u"0Bob", u"hello");
  // Tries each shorter length from 0 to one byte less than the whole, while the length field, once
  // present, still gives the full size. The test asks just that the handler survives.
  for (size_t n = 0; n < whole.size(); ++n) HandleChatPacket(std::span(whole).first(n));
}

TEST_F(ChatTest, ColouredLines) {
  // After the language come a 16-bit colour code, here 2 for the muted colour, and the big-endian
  // text with its terminator.
  std::vector<uint8_t> p = {0xB3, 0, 0, 'e', 'n', 'u', 0, 0, 2, 0, 'h', 0, 'i', 0, 0};
  StoreHostU16(p.data() + 1, uint16_t(p.size()));
  HandleChatColoredLinePacket(p);  // no window: lost
  CChatGump* chat = Open();
  HandleChatColoredLinePacket(p);
  EXPECT_EQ(chat->messageList->Lines().back().text, u"hi");
  EXPECT_EQ(chat->messageList->Lines().back().colour, GetColourOption(u"ChatColorMutedText"));
}

TEST_F(ChatTest, LayoutAt640x480) {
  CChatGump* chat = Open();
  const int32_t bh = textwin_test::kEdgeH, bv = textwin_test::kSideW;
  const int32_t aw = textwin_test::kArrowW, ah = textwin_test::kArrowH;
  // P = 440 is the splitter's x and Q = 360 the height of the upper pane: a new window gives 200
  // to the user list and 120 to the input area.
  const int32_t P = 640 - 200, Q = 480 - 120;
  struct Box {
    const char* what;
    CGump* gump;
    // A negative width or height means that the size is not checked.
    int32_t x, y, w, h;
  } boxes[] = {
      {"conference header", chat->conferenceHeader, bv + aw, bh, P - aw - bv, ah},
      {"command header", chat->commandHeader, P + aw + bv, bh,
       640 - P - 2 * bv - aw - kCloseW - kMinW, ah},
      {"message list", chat->messageList, bv + aw, 2 * bh + ah, P - bv - aw, Q - 2 * bh - ah},
      {"user list", chat->userList, P + bv + aw, 2 * bh + ah, 640 - P - 2 * bv - aw,
       480 - 3 * bh - ah},
      {"input line", chat->inputLine, bv, Q + bh, P - bv, 480 - Q - 2 * bh},
      {"message bar", chat->messageBar, bv, 2 * bh + ah, -1, Q - 2 * bh - ah},
      {"minimise", chat->minimizeButton, 640 - kMinW - kCloseW - bv, bh, -1, -1},
      {"close", chat->closeButton, 640 - kCloseW - bv, bh, -1, -1},
      {"window grip", chat->windowGrip, 640 - textwin_test::kGripW - bv,
       480 - textwin_test::kGripH - bh, -1, -1},
      {"pane grip", chat->paneGrip, P - textwin_test::kGripW, Q - textwin_test::kGripH, -1, -1},
      {"splitter", chat->strips[6], P, bh, -1, 480 - 2 * bh},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(b.gump->x, b.x);
    EXPECT_EQ(b.gump->y, b.y);
    if (b.w >= 0) {
      EXPECT_EQ(b.gump->width, b.w);
    }
    if (b.h >= 0) {
      EXPECT_EQ(b.gump->height, b.h);
    }
  }
  // The pane grip's mode moves the splitter; the pane never goes below 34 x 90.
  chat->Resize(300, 200, 1);
  // Mode 1 sets the upper left pane, here 300 wide, and the user list gets the rest of the window:
  // 640 - 300 = 340.
  EXPECT_EQ(chat->userListWidth, 340);
  EXPECT_EQ(chat->GetSplitPaneWidth(), 300);
  EXPECT_EQ(chat->strips[6]->x, 300);
  chat->Resize(10, 10, 1);
  EXPECT_EQ(chat->GetSplitPaneWidth(), 34);
  EXPECT_EQ(chat->GetSplitPaneHeight(), 90);
  // Mode 0 sizes the whole window.
  chat->Resize(500, 400, 0);
  EXPECT_EQ(chat->width, 500);
}

}  // namespace
