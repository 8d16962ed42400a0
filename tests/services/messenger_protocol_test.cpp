// The line protocol: every outgoing code, every incoming command, and the
// mail texts.
#include <algorithm>
#include <functional>

#include "tests/support/shown_messages.h"
#include "core/window_state.h"
#include "tests/services/messenger_fixture.h"
#include "tests/support/messenger_server.h"
#include "ui/html_gump.h"

namespace {

using messenger_test::MessengerTest;
using messenger_test::Narrow;
using messenger_test::QueuedLines;

// Delivers the line as the handler gets it: the last two bytes, one 16-bit unit, are cut off, so
// u"/h" arrives as exactly two units and the "of 2 units" cases below really test the shortest
// command.
void Deliver(std::u16string_view line) {
  const std::vector<uint8_t> bytes = testsupport::MessengerLineBytes(line);
  HandleMessengerLine(std::span(bytes).first(bytes.size() - 2));
}

// Pins the text of each outgoing code. Codes 2, 9 and 13 drop the given text but keep the blank
// after the letter, code 7 puts the text on a line of its own, and codes outside the table's 1 to
// 15 fall back to the ECHO form.
TEST_F(MessengerTest, OutgoingCodesGolden) {
  struct Case {
    int32_t code;
    std::u16string line;
  };
  const Case cases[] = {
      {0, u"ECHO: T\r\n"},  {1, u"/g T\r\n"},  {2, u"/b \r\n"},   {3, u"/a T\r\n"},
      {4, u"/d T\r\n"},     {5, u"/v T\r\n"},  {6, u"/r T\r\n"},  {7, u"/x\r\nT\r\n"},
      {8, u"/o T\r\n"},     {9, u"/s \r\n"},   {10, u"/i T\r\n"}, {11, u"/e T\r\n"},
      {12, u"/m T\r\n"},    {13, u"/y \r\n"},  {14, u"/j T\r\n"}, {15, u"/q T\r\n"},
      {16, u"ECHO: T\r\n"}, {-1, u"ECHO: T\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The reset drops the socket and the list state of the previous code, so exactly one queued
    // line and a state of 0 or 1 can be expected for each case.
    messenger_test::ResetMessengerState();
    CGMSSock& socket = UnconnectedSocket();
    // The result counts bytes with a 16-bit terminator. For code 0 the line "ECHO: T" with CR LF
    // has 9 units, so 2 * (9 + 1) = 20 is returned.
    EXPECT_EQ(SendMessengerCommand(c.code, u"T"), static_cast<int32_t>(2 * (c.line.size() + 1)));
    ASSERT_EQ(QueuedLines(socket).size(), 1u);
    EXPECT_EQ(QueuedLines(socket)[0], c.line);
    // Code 9 asks for the message list, so it alone moves the state from 0 to 1.
    EXPECT_EQ(MessengerListState, c.code == 9 ? 1 : 0);
  }
}

TEST_F(MessengerTest, OutgoingLineEdges) {
  // Code 9 sets the list state even when nothing can be sent.
  EXPECT_EQ(SendMessengerCommand(9, {}), 0);
  EXPECT_EQ(MessengerListState, 1);
  std::u16string composed;
  ComposeMessengerLine(&composed, 9, u"ignored");
  EXPECT_EQ(composed, u"/s \r\n");
  ComposeMessengerLine(nullptr, 1, u"x");  // nothing happens

  CGMSSock& socket = UnconnectedSocket();
  // 32,000 units with the terminator fit; one more does not.
  EXPECT_GT(SendMessengerCommand(1, std::u16string(31994, u'a')), 0);
  EXPECT_EQ(SendMessengerCommand(1, std::u16string(31995, u'a')), 0);
  // A 0x0000 unit would end the line early: nothing is queued.
  EXPECT_EQ(SendMessengerCommand(1, std::u16string(u"a\0b", 3)), 0);
  // The one queued line is the 31,994-unit text; the two refused calls left nothing behind, not
  // even a shortened line.
  EXPECT_EQ(QueuedLines(socket).size(), 1u);

  // 8-bit text is widened byte by byte.
  messenger_test::ResetMessengerState();
  CGMSSock& fresh = UnconnectedSocket();
  SendMessengerCommandNarrow(0, "leaving\xE9");
  // Byte 0xE9 becomes unit 0x00E9 with the same value; no code page or UTF-8 decoding takes part.
  EXPECT_EQ(QueuedLines(fresh)[0], u"ECHO: leaving\u00E9\r\n");

  // The address line of codes 3, 4 and 5.
  AddressRecord r;
  r.address = u"7@messenger.invalid";
  r.name = u"Ann";
  r.comment = u"my friend";
  EXPECT_EQ(FormatAddressLine(r), u"<7@messenger.invalid> \"Ann\" (my friend)");
}

// One row of the incoming table. The setup runs before the line is delivered; calls holds the
// expected shown messages followed by the descriptions of newly opened windows, and sent holds the
// lines the command queued in reply.
struct IncomingCase {
  const char* name;
  std::u16string line;
  std::function<void()> setup;
  std::vector<std::string> calls;
  std::vector<std::u16string> sent;
};

class IncomingCommands : public MessengerTest {
 protected:
  void OpenWeb() { new CMessengerWebGump(0, 0, 320, 200); }
  // The partner is copied into the window first and moved into the global last; the other order
  // would build the window with a moved-from name.
  void OpenChat(std::u16string partner) {
    new CGmChatGump(100, 50, 300, 200, 7, partner);
    g_GmChatPartner.id = 7;
    g_GmChatPartner.name = std::move(partner);
  }
  // Stores one message with id 5, which becomes index 0. The /r lines below refer to it by that
  // id, so "/r 6" stands for a message the store does not know.
  void OpenInboxWithMessage() {
    new CMessengerInboxGump(0, 0, 400, 300);
    ParseMessageList(u"5\nTo: <1@x> \"Ann\"\nSubject: hi\n");
  }
};

TEST_F(IncomingCommands, EveryPrefixInBothCases) {
  testsupport::PrepareShownMessages();
  // The confirm box is 150 by 100, so half the screen less 75 and 50 centres it. The notice for /e
  // is centred on the chat window instead: 100 + (300 - 150) / 2 = 175 and 50 + (200 - 100) / 2 =
  // 100.
  const std::string confirmAt = std::to_string(GetScreenHalfWidth() - 75) + ":" +
                                std::to_string(GetScreenHalfHeight() - 50);
  auto web = [this] { OpenWeb(); };
  auto socket = [this] { UnconnectedSocket(); };
  // Builds a setup for a body that was asked for earlier. The inner lambda copies the three
  // arguments because it runs in the loop, long after this call has returned.
  auto request = [this](int32_t action, bool byInbox, bool byRead) {
    return [=, this] {
      OpenInboxWithMessage();
      if (byRead) {
        // The read window stands at 5,5 and the inbox at 0,0, so the corner in the expected window
        // text shows which of the two the new window was placed by.
        auto* read = new CMessengerReadGump(nullptr, 5, 5, 350, 250, 0);
        g_MessengerReadGump = read;
      }
      // The action decides what an arriving body opens: 49 the read window, 7 a reply, 10 a
      // forward. The two flags say which window asked.
      g_PendingMessageRequest = {action, byInbox, byRead};
    };
  };
  // Empty braces are expectations too: nothing may be shown or sent. In an /r line the id follows
  // the command, then come headers, a blank line and the body. An id that is missing or does not
  // fit 32 bits drops an /i request, so 99999999999 opens no confirm box. Both letter cases of a
  // prefix must act alike, and unknown prefixes are ignored without a reply.
  const std::vector<IncomingCase> cases = {
      {"/h with the web window", u"/h\r\n<b>page</b>", web, {}, {}},
      {"/H", u"/H\r\npage", web, {}, {}},
      {"/h without the web window", u"/h\r\npage", [] {}, {}, {}},
      {"/h of 2 units", u"/h", web, {}, {}},
      {"/f", u"/f", web, {}, {}},
      {"/F", u"/F xx", web, {}, {}},
      {"/e with the chat open", u"/e", [this] { OpenChat(u"Bob"); },
       {"notice:175:100:150:100:The GM has ended this chat session."}, {}},
      {"/E without the chat", u"/E", [] {}, {}, {}},
      {"/i without the chat", u"/i\r\n7 Game Master Bob", [] {},
       {"confirm:" + confirmAt + ":150:100:51:A GM is requesting a chat session.:0"}, {}},
      {"/I with the chat recorded", u"/I\r\n8 Other", [this] { OpenChat(u"Bob"); }, {}, {}},
      {"/i without an id", u"/i\r\nx Bob", [] {}, {}, {}},
      {"/i with an id past 32 bits", u"/i\r\n99999999999 Bob", [] {}, {}, {}},
      {"/m with the partner's name", u"/m\r\n7 Game Master Bob hello there",
       [this] { OpenChat(u"Game Master Bob"); }, {}, {}},
      {"/M after the second blank", u"/M\r\n7 Bob hi you", [this] { OpenChat(u"Someone"); },
       {}, {}},
      {"/m without the chat", u"/m\r\n7 Bob hi", [] {}, {}, {}},
      {"/p with a socket", u"/p", socket, {}, {u"/s \r\n"}},
      {"/P without a socket", u"/P", [] {}, {}, {}},
      {"/K cut at CR", u"/K Hello\r\nX", [] {}, {"ShowSystemMessageWide:43:3:Hello"}, {}},
      {"/k cut at LF", u"/k Hi\nthere", [] {}, {"ShowSystemMessageWide:43:3:Hi"}, {}},
      {"/K of 2 units", u"/K", [] {}, {"ShowSystemMessageWide:43:3:"}, {}},
      {"an unknown prefix", u"/z 1 2 3", socket, {}, {}},
      {"no slash", u"hello", socket, {}, {}},
      {"one unit", u"/", socket, {}, {}},
      {"/r DEAD asks for the list", u"/r\r\n5\r\nDEAD\r\n",
       [this] { OpenInboxWithMessage(); UnconnectedSocket(); }, {}, {u"/s \r\n"}},
      {"/r read by the inbox", u"/r\r\n5\r\nTo: x\r\n\r\nBody", request(49, true, false),
       {"read:0:0:450:300:0"}, {}},
      {"/R reply by the inbox", u"/R\r\n5\r\n\r\nBody", request(7, true, false),
       {"reply:0:0:450:300"}, {}},
      {"/r forward by the inbox", u"/r\r\n5\r\n\r\nBody", request(10, true, false),
       {"forward:0:0:450:300"}, {}},
      {"/r reply by the read window", u"/r\r\n5\r\n\r\nBody", request(7, false, true),
       {"reply:5:5:450:300"}, {}},
      {"/r forward by the read window", u"/r\r\n5\r\n\r\nBody", request(10, false, true),
       {"forward:5:5:450:300"}, {}},
      {"/r read by the read window opens nothing", u"/r\r\n5\r\n\r\nBody", request(49, false, true), {}, {}},
      {"/r of an unknown message", u"/r\r\n6\r\n\r\nBody", request(49, true, false), {}, {}},
      {"/r while the inbox is closed", u"/r\r\n5\r\n\r\nBody", [] {}, {}, {}},
  };
  for (const IncomingCase& c : cases) {
    SCOPED_TRACE(c.name);
    messenger_test::ResetMessengerState();
    c.setup();
    // Cleared after the setup, since opening the windows may itself record messages that do not
    // belong to the delivered line.
    testsupport::ClearShownMessages();
    // Windows opened by the setup are noted here so that they can be left out of the result later.
    const std::vector<std::string> before = messenger_test::OpenWindows();
    // A new socket starts with an empty queue. A null socket is left null, which keeps the
    // "without a socket" case what it says.
    if (g_GMSSock != nullptr) {  // only what the line itself sends
      delete g_GMSSock;
      g_GMSSock = new CGMSSock();
    }
    Deliver(c.line);
    std::vector<std::string> calls;
    for (const std::string& call : testsupport::ShownMessages()) {
      // A rebuild of the inbox list is recorded like a shown message. The table does not list it,
      // so it is filtered out here.
      if (call != "CMessengerInboxGump::RebuildMessageList") calls.push_back(call);
    }
    // The windows the line opened.
    for (const std::string& w : messenger_test::OpenWindows())
      if (std::find(before.begin(), before.end(), w) == before.end()) calls.push_back(w);
    // Order counts: recorded messages come first, then new windows. Windows are told apart by
    // their description, so a second window with an identical description would not be noticed.
    EXPECT_EQ(calls, c.calls);
    std::vector<std::u16string> sent;
    // Without a socket the list stays empty, which equals the empty sent column.
    if (g_GMSSock != nullptr) sent = QueuedLines(*g_GMSSock);
    EXPECT_EQ(sent, c.sent);
  }
}

TEST_F(IncomingCommands, ChatRequestRemembersThePartnerAndEndingClosesTheWindow) {
  // The id ends at the first blank and the rest of the line is the name, so a name containing
  // blanks is kept whole. The partner is recorded while no chat window exists yet.
  Deliver(u"/i\r\n7 Game Master Bob");
  EXPECT_EQ(g_GmChatPartner.id, 7);
  EXPECT_EQ(g_GmChatPartner.name, u"Game Master Bob");
  OpenChat(u"Bob");
  Deliver(u"/e");
  EXPECT_EQ(g_GmChatGump, nullptr);
}

// The list state goes from 1, asked for, to 2, received. The request in the first step counts even
// though this test makes no socket to send it through.
TEST_F(IncomingCommands, MessageListSetsTheStateAndAnnouncesUnreadMail) {
  testsupport::PrepareShownMessages();
  Deliver(u"/p");
  EXPECT_EQ(MessengerListState, 1);
  Deliver(u"/s\r\n3\nTo: <1@x> \"Ann\"\nRead: 0\n");
  EXPECT_EQ(MessengerListState, 2);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:You have a new message."));
  testsupport::ClearShownMessages();
  // The same message arrives again, now read. It must raise no announcement, and the count of 1
  // shows that a new list replaces the stored one instead of adding to it.
  Deliver(u"/S\r\n3\nTo: <1@x> \"Ann\"\nRead: 1\n");
  EXPECT_EQ(MessengerListState, 2);
  EXPECT_FALSE(testsupport::HasShownMessage("ShowSystemMessage"));
  EXPECT_EQ(MessageCount(), 1);
}

TEST_F(IncomingCommands, BodyFillsTheStoreAndTheAddressListTheBook) {
  OpenInboxWithMessage();
  g_PendingMessageRequest = {49, true, false};
  // The header ends at the blank line and a line holding a single dot ends the body, so just
  // "Hello" is stored, without the line break before the dot.
  Deliver(u"/r\r\n5\r\nTo: x\r\n\r\nHello\r\n.\r\n");
  ASSERT_NE(g_MessengerReadGump, nullptr);
  EXPECT_EQ(g_MessengerReadGump->messageIndex, 0);
  EXPECT_FALSE(g_PendingMessageRequest.byInbox);  // the body answered the request
  ASSERT_NE(GetMessageRecord(0), nullptr);
  EXPECT_TRUE(GetMessageRecord(0)->bodyLoaded);
  EXPECT_EQ(GetMessageRecord(0)->body, u"Hello");
  // This list breaks its lines with a bare LF and closes with a dot; the next one has no dot. Both
  // forms must be accepted.
  Deliver(u"/b\r\n<a@x> \"A\" (one)\n<b@x> \"B\" (two)\n.\n");
  EXPECT_EQ(AddressCount(), 2);
  Deliver(u"/B\r\n<c@x> \"C\" (three)\n");
  EXPECT_EQ(AddressCount(), 1);  // each list replaces the book
}

// ---- mail texts ----------------------------------------------------------------

MessengerMail HelpMail() {
  // The base mail, of which each case below changes a little. It names no sender number, so the
  // From line falls back to the number passed to the builder.
  MessengerMail m;
  m.recipientAddress = u"help";
  m.recipientName = u"Help Desk";
  m.subject = u"Stuck";
  m.body = u"Line one\r\nLine two";
  m.cardTitle = u"Help Email";
  return m;
}

TEST_F(MessengerTest, MailTextsGolden) {
  const MailSenderNames full{"tester", "Alpha", "Beta", "Test Shard"};
  struct Case {
    const char* name;
    std::function<void(MessengerMail&)> change;
    MailSenderNames names;
    std::u16string fromLine;
    std::u16string subjectLine;
  };
  const std::u16string plainSubject = u"Subject: Stuck\r\n";
  // The From name is the account name if asked for, else the slot's name, else the remembered one,
  // with "Nowhere" for an empty shard. A sender number is used if it has one to ten digits; "12a",
  // eleven digits and an empty text fall back to 42. CR and LF are removed from names and subject,
  // because a break there would start a further header line.
  const Case cases[] = {
      {"the account name", [](MessengerMail& m) { m.useAccountName = true; }, full,
       u"From: <42@messenger.invalid> \"tester\"\r\n", plainSubject},
      {"the slot's name", [](MessengerMail&) {}, full,
       u"From: <42@messenger.invalid> \"Alpha of Test Shard\"\r\n", plainSubject},
      {"the remembered name when the slot is empty", [](MessengerMail&) {},
       {"tester", "", "Beta", "Test Shard"},
       u"From: <42@messenger.invalid> \"Beta of Test Shard\"\r\n", plainSubject},
      {"no shard", [](MessengerMail&) {}, {"tester", "Alpha", "", ""},
       u"From: <42@messenger.invalid> \"Alpha of Nowhere\"\r\n", plainSubject},
      {"CR LF stripped from the subject",
       [](MessengerMail& m) { m.subject = u"Hi\r\nFrom: <0@evil>"; }, full,
       u"From: <42@messenger.invalid> \"Alpha of Test Shard\"\r\n",
       u"Subject: HiFrom: <0@evil>\r\n"},
      {"a digit sender number", [](MessengerMail& m) { m.senderNumber = u"1234567890"; }, full,
       u"From: <1234567890@messenger.invalid> \"Alpha of Test Shard\"\r\n", plainSubject},
      {"a non-digit sender number", [](MessengerMail& m) { m.senderNumber = u"12a"; }, full,
       u"From: <42@messenger.invalid> \"Alpha of Test Shard\"\r\n", plainSubject},
      {"an 11-digit sender number", [](MessengerMail& m) { m.senderNumber = u"12345678901"; },
       full, u"From: <42@messenger.invalid> \"Alpha of Test Shard\"\r\n", plainSubject},
      {"an empty sender number", [](MessengerMail& m) { m.senderNumber = u""; }, full,
       u"From: <42@messenger.invalid> \"Alpha of Test Shard\"\r\n", plainSubject},
      {"line breaks in the names", [](MessengerMail& m) { m.recipientName = u"Help Desk\r\n"; },
       {"tester", "Al\npha", "", "Test\rShard"},
       u"From: <42@messenger.invalid> \"Alpha of TestShard\"\r\n", plainSubject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessengerMail mail = HelpMail();
    c.change(mail);
    // A blank line parts the headers from the body, and the body keeps its own line break. The To
    // line is the same in each case, even where the recipient's name ended in CR LF.
    const std::u16string expected = u"To: <help> \"Help Desk\" (dummy)\r\n" + c.fromLine +
                                    c.subjectLine + u"\r\nLine one\r\nLine two";
    EXPECT_EQ(BuildMessengerMailText(mail, c.names, 42), expected);
  }
}

// A result of 0 does not tell failure from success with a window: it comes back without a socket,
// without an inbox and also when the card opens, so the window globals are checked as well.
TEST_F(MessengerTest, MailGoesOutAsCodeSevenOrOpensTheGreetingCard) {
  g_MessengerAccountNumber = 42;
  EXPECT_EQ(SendMessengerMail(HelpMail()), 0);  // no socket
  CGMSSock& socket = UnconnectedSocket();
  EXPECT_GT(SendMessengerMail(HelpMail()), 0);
  ASSERT_EQ(QueuedLines(socket).size(), 1u);
  EXPECT_EQ(QueuedLines(socket)[0].substr(0, 9), u"/x\r\nTo: <");

  // Anything for the player to choose needs the inbox window.
  MessengerMail card = HelpMail();
  // An editable subject means the player must see the mail first, so it is not queued directly
  // even though a socket is there.
  card.subjectEditable = true;
  EXPECT_EQ(SendMessengerMail(card), 0);
  EXPECT_EQ(g_MessengerComposeGump, nullptr);
  new CMessengerInboxGump(0, 0, 400, 300);
  EXPECT_EQ(SendMessengerMail(card), 0);
  EXPECT_EQ(messenger_test::OpenWindows().front(), "card:0:0:450:300:Help Email");
  ASSERT_NE(g_MessengerComposeGump, nullptr);
  EXPECT_EQ(g_MessengerComposeGump->subjectField->document->EditText(), u"Stuck");
  // Still the one line of the plain mail: opening the card sends nothing by itself.
  EXPECT_EQ(QueuedLines(socket).size(), 1u);
}

}  // namespace
