// The translation-server client against a loopback translation server: the
// target-language rule, refused requests, the request bytes, replies split
// and joined across reads, unknown and repeated ids, an over-long reply,
// and replies for windows that are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shown_messages.h"
#include "core/language.h"
#include "platform/display.h"
#include "services/translation.h"
#include "tests/support/startup_data.h"
#include "tests/support/translation_server.h"
#include "tests/ui/text_window_fixture.h"
#include "ui/text_window.h"

namespace {

using testsupport::TranslationReplyBytes;
using testsupport::TranslationServer;

// One callback call, with the strings copied so that a test can compare them later. A null prefix
// is stored as "(none)", which keeps it apart from an empty one.
struct Reply {
  CGump* user;
  std::u16string prefix, text;
};
std::vector<Reply> g_Replies;
void Record(CGump* user, CWorldObject*, const char16_t* prefix, const char16_t* text) {
  g_Replies.push_back({user, prefix ? prefix : u"(none)", text ? text : u""});
}

// The translation client and g_Replies are global, so both are reset before each test. The server
// is a member and gets destroyed after TearDown, so the client is reset while its server still
// exists.
class TranslationTest : public textwin_test::TextWindowTest {
 protected:
  void SetUp() override {
    TextWindowTest::SetUp();
    ResetTranslationClientForTests();
    g_Replies.clear();
    testsupport::ClearShownMessages();
    testsupport::ClearHeadlessMessageBoxes();
  }
  void TearDown() override {
    ResetTranslationClientForTests();
    TextWindowTest::TearDown();
  }
  // An enabled client connected to the server, source "enu", target "deu".
  void Connect() {
    ASSERT_TRUE(server.ConnectClient("enu"));
    ASSERT_TRUE(GetTranslationSettings().launched);
    ASSERT_TRUE(SetTranslationTargetLanguage("deu"));
  }
  // Runs client and server in turn until the server has seen this many requests in total, not this
  // many more. It gives up after 200 rounds, so a lost request fails the test's later checks and
  // doesn't hang it.
  void Pump(size_t requests) {
    for (int i = 0; i < 200 && server.Requests().size() < requests; ++i) {
      PollTranslationReplies();
      server.Poll(5);
    }
  }
  // Polls for a fixed 20 rounds with no early exit, because several tests expect that nothing
  // comes of the bytes and so have no event to wait for.
  void Answer(std::span<const uint8_t> bytes) {
    server.SendRaw(bytes);
    for (int i = 0; i < 20; ++i) {
      PollTranslationReplies();
      server.Poll(2);
    }
  }
  TranslationServer server;
};

// With source "enu", a target is refused when it is null, empty or starts with the same two
// letters in any case: "eng" and "Enx" fail on "en". A lone "e" is too short to match and is
// accepted.
TEST_F(TranslationTest, TargetLanguageRule) {
  SetTranslationSourceLanguage("enu");
  struct Case {
    const char* code;
    bool accepted;
  } cases[] = {{nullptr, false}, {"", false},     {"enu", false}, {"ENU", false},
               {"eng", false},   {"Enx", false},  {"deu", true},  {"fra", true},
               {"e", true}};
  for (const Case& c : cases)
    EXPECT_EQ(SetTranslationTargetLanguage(c.code), c.accepted) << (c.code ? c.code : "null");
  SetTranslationTargetLanguage("jpnX");
  EXPECT_STREQ(GetTranslationSettings().targetCode, "jpn") << "three letters are kept";
}

TEST_F(TranslationTest, RefusedRequestsAnswerMinusOne) {
  // Not enabled.
  InitTranslationClient();
  SetTranslationSourceLanguage("enu");
  SetTranslationTargetLanguage("deu");
  EXPECT_EQ(RequestTranslation(nullptr, u"hallo", Record, nullptr, nullptr), -1);

  // A server address that is not local: the box, never a connection.
  ResetTranslationClientForTests();
  EnableTranslationClient();
  SetTranslationServerAddress(0x0A000001);
  SetTranslationServerPort(server.Port());
  InitTranslationClient();
  SetTranslationSourceLanguage("enu");
  SetTranslationTargetLanguage("deu");
  EXPECT_EQ(RequestTranslation(nullptr, u"hallo", Record, nullptr, nullptr), -1);
  const auto boxes = testsupport::HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Language Translation Server: Translation server must be on this computer");

  // Nobody listening: one attempt, then -1.
  ResetTranslationClientForTests();
  // Port 0 lets the system pick a free port. The socket closes at the end of the inner block,
  // which leaves a port number that nobody listens on.
  uint16_t closedPort = 0;
  { platform::UniqueSocket gone = platform::ListenLoopback(0, &closedPort); }
  EnableTranslationClient();
  SetTranslationServerAddress(0x7F000001);
  SetTranslationServerPort(closedPort);
  InitTranslationClient();
  SetTranslationSourceLanguage("enu");
  SetTranslationTargetLanguage("deu");
  // A failed connection still counts as initialised; launched is the flag that tells whether the
  // server was reached.
  EXPECT_TRUE(GetTranslationSettings().initialised);
  EXPECT_FALSE(GetTranslationSettings().launched);
  EXPECT_EQ(RequestTranslation(nullptr, u"hallo", Record, nullptr, nullptr), -1);
}

TEST_F(TranslationTest, ReadyClientRefusesNullAndOverLongTexts) {
  Connect();
  EXPECT_EQ(RequestTranslation(u"p", nullptr, Record, nullptr, nullptr), -1);
  const std::u16string longText(kMaxTranslationTextUnits + 1, u'x');
  EXPECT_EQ(RequestTranslation(nullptr, longText.c_str(), Record, nullptr, nullptr), -1);
  const std::u16string maxText(kMaxTranslationTextUnits, u'x');
  EXPECT_NE(RequestTranslation(nullptr, maxText.c_str(), Record, nullptr, nullptr), -1);
  // The order matters: the target is set while it still differs from the source, then the source
  // is changed to match it. RequestTranslation must therefore compare the languages itself.
  SetTranslationTargetLanguage("fra");
  SetTranslationSourceLanguage("FRA");
  EXPECT_EQ(RequestTranslation(nullptr, u"x", Record, nullptr, nullptr), -1) << "same language";
}

// Layout of the 18 bytes: the id in four bytes, low byte first, four bytes for the target
// language, four for the source, then the text as 16-bit units with a zero unit at the end. The
// prefix "Bob: " is not sent; the client keeps it for the callback. Ids count up from 1.
TEST_F(TranslationTest, RequestBytesCarryTheLanguageWords) {
  Connect();
  const int32_t id = RequestTranslation(u"Bob: ", u"Hi", Record, nullptr, nullptr);
  ASSERT_EQ(id, 1);
  Pump(1);
  const uint8_t deu = uint8_t(GetLanguageNumber("deu")), enu = uint8_t(GetLanguageNumber("enu"));
  std::vector<uint8_t> expected = {1, 0, 0, 0, deu, 0, 'u', 0, enu, 0, 'u', 0,
                                   'H', 0, 'i', 0, 0, 0};
  EXPECT_EQ(server.Bytes(), expected);
  EXPECT_EQ(RequestTranslation(nullptr, u"again", Record, nullptr, nullptr), 2);
}

TEST_F(TranslationTest, RepliesAreFramedFromTheStream) {
  testsupport::PrepareShownMessages();
  Connect();
  const int32_t a = RequestTranslation(u"A: ", u"eins", Record, nullptr, nullptr);
  const int32_t b = RequestTranslation(nullptr, u"zwei", Record, nullptr, nullptr);
  Pump(2);
  // One reply in two reads.
  const auto first = TranslationReplyBytes(uint32_t(a), u"one");
  // Seven bytes end before the text starts, so the client has to keep them and wait for the next
  // read.
  Answer(std::span(first).first(7));
  EXPECT_TRUE(g_Replies.empty());
  Answer(std::span(first).subspan(7));
  ASSERT_EQ(g_Replies.size(), 1u);
  EXPECT_EQ(g_Replies[0].prefix, u"A: ");
  EXPECT_EQ(g_Replies[0].text, u"one");
  // Two replies in one read, the second for the same id again.
  auto two = TranslationReplyBytes(uint32_t(b), u"two");
  const auto again = TranslationReplyBytes(uint32_t(a), u"uno");
  two.insert(two.end(), again.begin(), again.end());
  Answer(two);
  ASSERT_EQ(g_Replies.size(), 3u);
  EXPECT_EQ(g_Replies[1].prefix, u"(none)");
  EXPECT_EQ(g_Replies[1].text, u"two");
  EXPECT_EQ(g_Replies[2].text, u"uno") << "a second reply calls the callback again";
  // An unknown id becomes a system message.
  Answer(TranslationReplyBytes(99, u"stray"));
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessageWide:946:3:stray"));
  EXPECT_EQ(g_Replies.size(), 3u);
}

TEST_F(TranslationTest, AnOverLongReplyClosesTheConnection) {
  Connect();
  RequestTranslation(nullptr, u"x", Record, nullptr, nullptr);
  Pump(1);
  // These bytes hold no zero pair, so no reply ever ends, and the client must give up instead of
  // buffering on.
  std::vector<uint8_t> flood(1100, 'a');
  Answer(flood);
  EXPECT_TRUE(g_Replies.empty());
  EXPECT_FALSE(GetTranslationSettings().launched);
  EXPECT_EQ(RequestTranslation(nullptr, u"x", Record, nullptr, nullptr), -1);
}

// Deleting the owner takes the list with it while a request is still open. Its id is known, so the
// late reply must vanish quietly, unlike a reply with an unknown id, which becomes a system
// message.
TEST_F(TranslationTest, AReplyForAClosedWindowIsDropped) {
  testsupport::PrepareShownMessages();
  Connect();
  auto* owner = new textwin_test::RecordingPanel(0, 0, 200, 200);
  auto* list = new CTextLineListGump(owner, 0, 0, 10, 2, 0);
  list->SetRect(0, 0, 100, 100);
  const int32_t kept = RequestTranslation(u"Bob: ", u"hallo", AppendTranslatedLine, list, nullptr);
  Pump(1);
  Answer(TranslationReplyBytes(uint32_t(kept), u"hello"));
  ASSERT_EQ(list->Lines().size(), 1u);
  EXPECT_EQ(list->Lines().front().text, u"Bob: hello");

  const int32_t late = RequestTranslation(nullptr, u"tschuess", AppendTranslatedLine, list, nullptr);
  Pump(2);
  delete owner;
  testsupport::ClearShownMessages();
  Answer(TranslationReplyBytes(uint32_t(late), u"bye"));
  EXPECT_FALSE(testsupport::HasShownMessage("ShowSystemMessageWide")) << "dropped, not shown";
}

// Feeds the framer directly, without a socket. The id is in the first four bytes and the text
// starts at offset 12. Its units are 0x0041, 0x4200 and the zero unit at offset 16, so a search
// byte by byte would stop too early, at offset 13.
TEST(TranslationFramer, FindsTerminatorsAtEvenOffsetsOnly) {
  TranslationReplyFramer framer;
  // A zero byte pair straddling units (odd offset 13) is no terminator.
  std::vector<uint8_t> bytes = {5, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x41, 0, 0, 0x42, 0, 0};
  framer.Feed(bytes);
  int32_t id = 0;
  std::u16string text;
  ASSERT_TRUE(framer.Next(id, text));
  EXPECT_EQ(id, 5);
  EXPECT_EQ(text, std::u16string(u"A") + char16_t(0x4200));
  EXPECT_FALSE(framer.Next(id, text));
  EXPECT_FALSE(framer.Broken());
}

}  // namespace
