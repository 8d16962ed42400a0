// A bulletin board against the scripted shard in the game phase: the board
// opens and asks for its messages' summaries, a double click on a line asks
// for the message and its body opens a view, and a reply typed through the
// window procedure reaches the shard as the exact post.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/main_window.h"
#include "core/session.h"
#include "net/cipher.h"
#include "platform/files.h"
#include "tests/app/headless_session.h"
#include "tests/support/game_session.h"
#include "tests/support/image_check.h"
#include "ui/button.h"
#include "ui/unicode_input.h"
#include "tests/support/in_world_shard.h"
#include "tests/windows/bulletin_fixture.h"
#include "tests/support/test_output.h"

namespace {

using namespace bbtest;
using headless::Drain;
using headless::PostChar;

// The request lambda and the expected post below spell out kBoard as the bytes 40 00 01 00, so a
// new value here must be changed there too.
constexpr uint32_t kPlayer = 0x00001234, kBoard = 0x40000100, kFirst = 0x40000101,
                   kSecond = 0x40000102;

shard::Bytes Wire(uint8_t id, const Body& body) { return shard::WirePacket(id, body.b); }

// Appends a text with its length in front, the closing zero counted: "Bob" becomes 4, B, o, b, 0.
// The length byte limits a text to 254 characters. Returning the body lets calls nest, and the
// innermost text is written first.
Body& Text(Body& b, const std::string& s) {
  b.u8(uint8_t(s.size() + 1));
  for (char c : s) b.u8(uint8_t(c));
  return b.u8(0);
}

// Swaps in the test cipher settings for the session and puts the saved ones back afterwards.
class BulletinShardTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    savedSettings_ = g_CipherSettings;
    g_CipherSettings = shard::TestCipherSettings();
  }
  void TearDown() override {
    ShutdownGumpSystem();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    BoardTest::TearDown();
  }
  // Drains the posted messages before returning, so callers can check the result directly. Two
  // calls at one point make a double click.
  static void Click(int32_t x, int32_t y) {
    headless::Post(platform::kMsgLeftButtonDown, x, y);
    headless::Post(platform::kMsgLeftButtonUp, x, y);
    Drain();
  }
  CipherSettings savedSettings_{};
};

// Returns the first top-level window of type T, or null. With two windows of one type open, the
// list order decides which is found, and step 5 depends on that.
template <typename T>
T* TopLevel() {
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (T* t = dynamic_cast<T*>(g)) return t;
  return nullptr;
}

// Each step needs the windows and messages left by the one before, and the 0x71 counts run through
// the whole test: two summary requests, then the message request as the third and the post as the
// fourth.
TEST_F(BulletinShardTest, ABoardSessionAgainstTheShard) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  std::snprintf(g_CharacterName, sizeof g_CharacterName, "Ann");
  shard::GameShardLink* links[] = {&link};
  // Waits for the client's seed before the shard sends its first packet.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Shard().Seed().has_value(); }));
  auto send = [&](const shard::Bytes& packet, const std::function<bool()>& done) {
    link.Shard().Send(packet);
    return shard::PumpAllUntil(links, done);
  };

  // 1. The player, the board item, and the board opened with its name.
  ASSERT_TRUE(send(Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(2000).u16(2100).u16(0)
                                  .u8(4).u8(0).u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0)
                                  .u16(0)),
                   [&] { return g_PlayerObject && g_PlayerObject->placed; }));
  ASSERT_TRUE(send(Wire(0x1A, Body{}.u32(kBoard).u16(kContainerGraphic).u16(2001).u16(2101).u8(0)),
                   [&] { return FindObjectBySerial(kBoard) != nullptr; }));
  Body open;
  open.u8(0).u32(kBoard);
  const std::string name = "Town news";
  // The board name fills a fixed field of 30 bytes: 9 letters of "Town news" and 21 zeros.
  for (size_t i = 0; i < 30; ++i) open.u8(i < name.size() ? uint8_t(name[i]) : 0);
  ASSERT_TRUE(send(Wire(0x71, open), [] { return TopLevel<CBulletinBoardGump>() != nullptr; }));
  CBulletinBoardGump* b = TopLevel<CBulletinBoardGump>();
  EXPECT_EQ(b->name, u"Town news");
  // The board is 400 by 350 and opens centred on the 640 by 480 screen, at 120, 65.
  EXPECT_EQ(b->x, (640 - 400) / 2);
  EXPECT_EQ(b->y, (480 - 350) / 2);

  // 2. Two messages put into the board: a summary request for each.
  for (uint32_t serial : {kFirst, kSecond}) {
    Body add;
    ContainerEntry(add, serial, kPlainGraphic, 1, 20, 20, kBoard, 0);
    // Assembled by hand as the id byte directly followed by the entry, with no length field
    // between them.
    shard::Bytes packet{0x25};
    packet.insert(packet.end(), add.b.begin(), add.b.end());
    link.Shard().Send(packet);
  }
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x71) == 2; }));
  const auto request = [](uint8_t sub, uint32_t message) {
    // Builds the expected 12-byte request (length 0x000C): the subcommand, the board's serial,
    // then the message's serial, high byte first. Subcommand 4 asks for a summary and 3 for the
    // whole message.
    return shard::Bytes{0x71, 0x00, 0x0C, sub, 0x40, 0x00, 0x01, 0x00,
                        uint8_t(message >> 24), uint8_t(message >> 16), uint8_t(message >> 8),
                        uint8_t(message)};
  };
  EXPECT_EQ(link.Received(0x71)[0], request(4, kFirst));
  EXPECT_EQ(link.Received(0x71)[1], request(4, kSecond));

  // 3. Two summaries, the second a reply to the first: two lines, folded.
  Body first;
  // The last serial names the parent message. Zero starts a thread, while the second summary gives
  // kFirst there and so becomes its reply.
  first.u8(1).u32(kBoard).u32(kFirst).u32(0);
  Text(Text(Text(first, "Bob"), "Hello"), "noon");
  Body second;
  second.u8(1).u32(kBoard).u32(kSecond).u32(kFirst);
  Text(Text(Text(second, "Cy"), "RE: Hello"), "dusk");
  link.Shard().Send(Wire(0x71, first));
  // Waiting for two lines covers both summaries, so the first needs no wait of its own.
  ASSERT_TRUE(send(Wire(0x71, second), [&] { return b->lineCount == 2; }));
  CBBLineGump* firstLine = b->lines[0];
  EXPECT_EQ(firstLine->threadState, 0);
  // The reply has its line already but stays hidden while its thread is folded.
  EXPECT_FALSE(b->lines[1]->visible);

  // 4. A double click on the first line asks for it; the body opens a view.
  int32_t lx = 40, ly = 5;
  // Turns the point 40, 5 inside the line into screen coordinates, changing lx and ly in place.
  firstLine->LocalToScreen(lx, ly);
  Click(lx, ly);
  Click(lx, ly);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x71) == 3; }));
  EXPECT_EQ(link.Received(0x71)[2], request(3, kFirst));
  Body body;
  body.u8(2).u32(kBoard).u32(kFirst);
  Text(Text(Text(body, "Bob"), "Hello"), "noon");
  // The 3 is the number of body lines that follow, so it must match the texts appended below.
  body.u16(0).u16(0).u8(0).u8(3);
  Text(Text(Text(body, "Line one"), "Line two"), "Line three");
  ASSERT_TRUE(send(Wire(0x71, body), [] { return TopLevel<CBBMsgGump>() != nullptr; }));
  CBBMsgGump* view = TopLevel<CBBMsgGump>();
  EXPECT_FALSE(view->compose);
  // The arrived body has to clear the pending flag that the double click's request left set.
  EXPECT_FALSE(g_BulletinRequestPending);
  EXPECT_EQ(view->bodyLines, (std::vector<std::u16string>{u"Line one", u"Line two", u"Line three"}));
  Redraw();
  EXPECT_EQ(At(b->x + 109 + 2, b->y + 159 + 2), kFoldedColour);
  EXPECT_EQ(At(view->x + 37 + 2, view->button->y + view->y + 2), kReplyColour);
  // Bit 15 is masked off on both sides, so the comparison is with 0x0842.
  EXPECT_EQ(At(view->x + 31, view->y + 121) & 0x7FFF, 0x8842 & 0x7FFF) << "the first body line";
  const std::string outDir = testsupport::TestOutputDir();
  EXPECT_TRUE(testdata::WritePng555(outDir + "/bulletin_board.png", Frame()));

  // 5. Reply, type a line in the body, post.
  Click(view->x + 37 + 5, view->y + view->button->y + 5);
  CBBMsgGump* compose = TopLevel<CBBMsgGump>();
  // The view is still open and has the same type, so this shows that the search met the new window
  // first.
  ASSERT_NE(compose, view);
  ASSERT_TRUE(compose->compose);
  EXPECT_EQ(compose->subjectInput->Text(), u"RE: Hello");
  Click(compose->x + 40, compose->y + 125);
  EXPECT_EQ(FocusedGump.Get(), compose);
  for (char16_t c : std::u16string(u"Agreed")) PostChar(c);
  Drain();
  EXPECT_EQ(compose->PostLines(), (std::vector<std::u16string>{u"Agreed"}));
  // Posting destroys the window, so its end is checked through the handle and not through the
  // plain pointer.
  GumpHandle composeHandle = compose;
  Click(compose->x + 37 + 5, compose->y + compose->button->y + 5);
  EXPECT_EQ(composeHandle.Get(), nullptr) << "the post closed the window";
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x71) == 4; }));
  // The length 0x20 is 32 bytes: 12 up to the parent serial kFirst, 1 + 10 for the subject with
  // its length byte and closing zero, 1 for the line count, and 1 + 7 for "Agreed".
  shard::Bytes post = {0x71, 0x00, 0x20, 0x05, 0x40, 0x00, 0x01, 0x00, 0x40, 0x00, 0x01, 0x01, 10};
  for (char c : std::string("RE: Hello")) post.push_back(uint8_t(c));
  post.push_back(0);
  post.push_back(1);
  post.push_back(7);
  for (char c : std::string("Agreed")) post.push_back(uint8_t(c));
  post.push_back(0);
  EXPECT_EQ(link.Received(0x71)[3], post);
  EXPECT_FALSE(link.Shard().Broken());
  // The fixture does not reset the character name, so the test clears it here.
  std::memset(g_CharacterName, 0, sizeof g_CharacterName);
}

}  // namespace
