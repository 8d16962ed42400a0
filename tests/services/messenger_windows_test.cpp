// The messenger windows: the GM chat, the window base, the web-page window
// and the inbox with its message list, on writer-made art and fonts.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "frontend/front_end.h"
#include "platform/display.h"
#include "services/messenger_text.h"
#include "services/translation.h"
#include "tests/services/messenger_fixture.h"
#include "tests/support/messenger_server.h"
#include "tests/support/translation_server.h"
#include "tests/ui/text_window_fixture.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/screen.h"

namespace {

using messenger_test::QueuedLines;
using testdata::RegisterSolidGumpArt;

// Sizes of the solid frame pieces and buttons registered in SetUp. The layout expectations below
// are computed from them, so art and numbers must change together.
constexpr int32_t kPieceW = 10, kPieceH = 10, kButtonW = 20, kButtonH = 10;
// Distinct colours, so that one pixel of a rendered image tells which piece of art was drawn
// there.
constexpr uint16_t kFrameCentre = 0x0123, kNewMail = 0x0456, kNoMail = 0x0789;

// Passes the line to the handler without its last two bytes, one 16-bit unit, just as the protocol
// tests do.
void Deliver(std::u16string_view line) {
  const std::vector<uint8_t> bytes = testsupport::MessengerLineBytes(line);
  HandleMessengerLine(std::span(bytes).first(bytes.size() - 2));
}

// Builds expected lines with the composer the windows themselves use. A wrong code letter would
// therefore cancel out, which is why some tests also compare one composed line with a literal.
std::u16string Line(int32_t code, std::u16string_view text) {
  std::u16string out;
  ComposeMessengerLine(&out, code, text);
  return out;
}

class MessengerWindows : public textwin_test::TextWindowTest {
 protected:
  // The base fixture comes first because the art is registered on top of what it prepares. Clock,
  // messenger state, web history and the in-world flag are shared by the whole process and are set
  // to known values here.
  void SetUp() override {
    TextWindowTest::SetUp();
    messenger_test::g_FakeNow = 1000000;
    platform::SetCalendarSource(&messenger_test::FakeCalendar);
    messenger_test::ResetMessengerState();
    // Each frame piece gets a colour from its id: 2603 % 16 is 11, so the left edge is 0x020B, and
    // 2601 gives 0x0209 for the top edge. The end-to-end test looks for these two on the screen.
    for (int32_t id = 2600; id <= 2608; ++id)
      RegisterSolidGumpArt(id, kPieceW, kPieceH, id == 2604 ? kFrameCentre : 0x0200 + id % 16);
    for (int32_t id = 3500; id <= 3508; ++id) RegisterSolidGumpArt(id, 4, 4, 0x0300);
    // 4000 and 4001 are the two pictures of the minimised inbox, with and without unread mail, and
    // need colours of their own; the other buttons can share one.
    for (int32_t id = 4000; id <= 4031; ++id)
      RegisterSolidGumpArt(id, kButtonW, kButtonH, id == 4000 ? kNewMail : id == 4001 ? kNoMail
                                                                                      : 0x0400);
    RegisterSolidGumpArt(2642, 30, 20, 0x0500);
    // The widths 12 and 11 of these pictures return in the layout checks as the room taken by the
    // two title buttons.
    RegisterSolidGumpArt(2708, 12, 12, 0x0303);
    RegisterSolidGumpArt(2709, 12, 12, 0x0303);
    RegisterSolidGumpArt(2710, 11, 12, 0x0404);
    RegisterSolidGumpArt(2711, 11, 12, 0x0404);
    RegisterSolidGumpArt(210, 10, 10, 0x0606);
    RegisterSolidGumpArt(211, 10, 10, 0x0606);
    GetMessengerWebHistory() = MessengerWebHistory{};
    InWorldFlag = false;
  }
  // Windows and socket go first, then the far end of the pair, then the shared settings. The base
  // fixture is torn down last, in reverse order of SetUp.
  void TearDown() override {
    messenger_test::ResetMessengerState();
    if (pairFd_ >= 0) close(pairFd_);
    GetMessengerWebHistory() = MessengerWebHistory{};
    InWorldFlag = false;
    // Releases the key in case a test stopped between pressing and releasing it; otherwise later
    // clicks would extend selections.
    platform::GetHeadlessDisplay()->SetKeyDown(0x10, false);
    platform::SetCalendarSource(nullptr);
    TextWindowTest::TearDown();
  }
  // A messenger socket on one end of a socket pair: lines queue, and the
  // list counts as connected.
  CGMSSock& ConnectedSocket() {
    // Repeated calls return the same socket, so a test can ask for it again without losing the
    // lines queued so far.
    if (g_GMSSock == nullptr) {
      int fds[2];
      EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
      g_GMSSock = new CGMSSock();
      // The messenger socket takes one end of the pair. The other end is kept open by the fixture,
      // since closing it would end the connection.
      g_GMSSock->Attach(fds[0]);
      pairFd_ = fds[1];
    }
    return *g_GMSSock;
  }
  // Reading does not empty the queue, so tests compare sizes or look at the last entry to find
  // what a single step added.
  static std::vector<std::u16string> Sent() {
    return g_GMSSock ? QueuedLines(*g_GMSSock) : std::vector<std::u16string>{};
  }
  // -1 means no pair is open; TearDown and the close loop below test for it before closing.
  int pairFd_ = -1;
};

// ---- the GM chat ----------------------------------------------------------------------

TEST_F(MessengerWindows, GmChatLayoutAndSmallSizes) {
  using namespace textwin_test;
  auto* chat = new CGmChatGump(10, 20, 400, 300, 7, u"GM Ann");
  // The y of the separator above the input field. It is 120 above the lower edge: 300 - 120 = 180,
  // and the limit of 90 is reached at 210 - 120.
  const int32_t I = 180;
  EXPECT_EQ(chat->strips[0]->y, 0);
  EXPECT_EQ(chat->strips[1]->y, 300 - kEdgeH);
  EXPECT_EQ(chat->strips[2]->x, kSideW);
  EXPECT_EQ(chat->strips[2]->y, kEdgeH + kArrowH);
  EXPECT_EQ(chat->strips[3]->y, I);
  EXPECT_EQ(chat->strips[5]->x, 400 - kSideW);
  EXPECT_EQ(chat->closeButton->x, 400 - 12 - kSideW);
  EXPECT_EQ(chat->minimizeButton->x, 400 - 12 - 11 - kSideW);
  EXPECT_EQ(chat->resizeGrip->x, 400 - kGripW - kSideW);
  EXPECT_EQ(chat->resizeGrip->y, 300 - kGripH - kEdgeH);
  EXPECT_EQ(chat->titleList->x, kSideW);
  // The title gets what the two sides and the two title buttons, 12 and 11 wide, leave free.
  EXPECT_EQ(chat->titleList->width, 400 - 2 * kSideW - 12 - 11);
  EXPECT_EQ(chat->titleList->height, kArrowH);
  EXPECT_EQ(chat->scrollBar->y, 2 * kEdgeH + kArrowH);
  EXPECT_EQ(chat->messageList->x, kSideW + kArrowW + 2);
  EXPECT_EQ(chat->messageList->width, 400 - 2 * kSideW - kArrowW - 2);
  // The message list ends at the separator, so its height comes from that position and not from
  // the window height; the input list takes the part below it.
  EXPECT_EQ(chat->messageList->height, I - 2 * kEdgeH - kArrowH);
  EXPECT_EQ(chat->inputList->y, I + kEdgeH);
  EXPECT_EQ(chat->inputList->width, 400 - 2 * kSideW);
  EXPECT_EQ(chat->inputList->height, 300 - 2 * kEdgeH - I);
  EXPECT_EQ(chat->titleList->Lines().front().text, u"VELTRA ONLINE GM CHAT");
  EXPECT_EQ(chat->messageList->Lines().front().text, u"Welcome to Veltra Online GM chat!");

  // Below 210 the input separator stays at 90; at the resize frame's
  // minimum nothing gets a negative size.
  chat->Resize(200, 150, 0);
  EXPECT_EQ(chat->strips[3]->y, 90);
  // At a height of 98 a mere 8 pixels remain below the separator before the edges are taken off,
  // so the heights have to be held at zero.
  chat->Resize(93, 98, 0);
  EXPECT_EQ(chat->strips[3]->y, 90);
  EXPECT_GE(chat->inputList->height, 0);
  EXPECT_GE(chat->messageList->height, 0);
  // Drawing at the smallest size checks that such empty lists can be rendered as well.
  Redraw();
  delete chat;
}

TEST_F(MessengerWindows, GmChatAnnouncesAndEndsOnceForEveryClose) {
  ConnectedSocket();
  // Opening a chat announces it with code 10 and closing it sends code 11, both with the partner's
  // id and name.
  const std::u16string open = Line(10, u"7 GM Ann"), end = Line(11, u"7 GM Ann");
  EXPECT_EQ(open, u"/i 7 GM Ann\r\n");
  // Three ways for a chat to end: the player's close button, the GM's own /e, and the sweep that
  // closes the windows. Each has to lead to the same single closing line.
  const std::vector<std::function<void(CGmChatGump*)>> closers = {
      [](CGmChatGump* chat) { chat->closeButton->callback(chat); },
      [](CGmChatGump*) { Deliver(u"/e"); },
      [](CGmChatGump*) { CloseAllGumpsExceptView(); },
  };
  for (size_t i = 0; i < closers.size(); ++i) {
    SCOPED_TRACE(i);
    messenger_test::ResetMessengerState();
    // The reset does not know the far end of the pair, so it is closed here. Setting it to -1
    // afterwards keeps a descriptor from being closed twice.
    pairFd_ >= 0 ? (void)close(pairFd_) : (void)0;
    pairFd_ = -1;
    ConnectedSocket();
    auto* chat = new CGmChatGump(100, 50, 300, 200, 7, u"GM Ann");
    g_GmChatPartner = {7, u"GM Ann"};
    EXPECT_EQ(g_GmChatGump, chat);
    closers[i](chat);
    EXPECT_EQ(g_GmChatGump, nullptr);
    const auto sent = Sent();
    // Exact counts matter: a missing closing line would leave the partner waiting, and a second
    // could come from the command and the window both reporting the same end.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), open), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), end), 1);
  }
}

TEST_F(MessengerWindows, GmChatSendsTypedLinesAndColoursClasses) {
  ConnectedSocket();
  auto* chat = new CGmChatGump(0, 0, 400, 300, 7, u"GM Ann");
  // Enter on an empty input still sends a line; the blank after the name stays with nothing behind
  // it, as the first expected /m line shows.
  chat->HandleKey(13);
  chat->HandleKey('o');
  chat->HandleKey('k');
  chat->HandleKey(13);
  const auto sent = Sent();
  // Three lines: the announcement from opening the window and one for each Enter. The key presses
  // for the letters send nothing.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], u"/m 7 GM Ann \r\n");
  EXPECT_EQ(sent[2], u"/m 7 GM Ann ok\r\n");

  // Each line class picks two options, one for the text and one for the name. Classes 1 and 3
  // share a pair, class 5 uses one option for both, and 0 takes the general colours.
  const struct {
    int32_t lineClass;
    const char16_t* text;
    const char16_t* name;
  } cases[] = {{1, u"ChatColorOpsText", u"ChatColorOpsName"},
               {3, u"ChatColorOpsText", u"ChatColorOpsName"},
               {2, u"ChatColorMutedText", u"ChatColorMutedName"},
               {4, u"ChatColorSelfText", u"ChatColorSelfName"},
               {5, u"ChatColorSystemMessage", u"ChatColorSystemMessage"},
               {0, u"ChatColorText", u"ChatColorName"}};
  // Counting up gives each option a new value when it is set, so a line coloured from the wrong
  // option cannot match by chance.
  int32_t colour = 0x0100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lineClass);
    SetColourOption(c.text, ++colour);
    // Compares the texts, not the pointers. For class 5 both names are the same option, so it is
    // set once.
    if (std::u16string_view(c.name) != c.text) SetColourOption(c.name, ++colour);
    chat->AddLine(u"line", c.lineClass, -1, -1, nullptr);
    EXPECT_EQ(chat->messageList->Lines().back().colour, GetColourOption(c.text));
    EXPECT_EQ(chat->messageList->Lines().back().secondColour, GetColourOption(c.name));
  }
  delete chat;
}

TEST_F(MessengerWindows, GmChatTranslatesAClickedLineOnlyWhenTranslationIsOn) {
  // The translation client is shared between tests; without this reset an earlier connection could
  // make the first click ask for a translation.
  ResetTranslationClientForTests();
  auto* chat = new CGmChatGump(0, 0, 400, 300, 7, u"GM Ann");
  chat->AddLine(u"Hallo", 0, -1, -1, "deu");
  // The newest line stands at the bottom of the list, so a point five pixels above the lower edge
  // falls on it.
  const int32_t lineY = chat->messageList->y + chat->messageList->height - 5;
  OnMouseMove(chat->messageList->x + 5, lineY);
  // With translation off the click focuses the window and leaves the text as it was.
  chat->HandleLeftButtonDown(chat->messageList->x + 5, lineY);
  chat->HandleLeftButtonUp(chat->messageList->x + 5, lineY);
  EXPECT_EQ(FocusedGump.Get(), chat);
  EXPECT_EQ(chat->messageList->Lines().back().text, u"Hallo");

  testsupport::TranslationServer translator;
  // The client's language is "enu" while the line was added as "deu", so there is something to
  // translate.
  ASSERT_TRUE(translator.ConnectClient("enu"));
  chat->HandleLeftButtonDown(chat->messageList->x + 5, lineY);
  chat->HandleLeftButtonUp(chat->messageList->x + 5, lineY);
  // Requests arrive through a real connection, so the wait is a bounded number of polls; the size
  // check after it reports a request that did not come.
  for (int i = 0; i < 200 && translator.Requests().empty(); ++i) translator.Poll(5);
  ASSERT_EQ(translator.Requests().size(), 1u);
  EXPECT_EQ(translator.Requests()[0].text, u"Hallo");
  // The reply carries the id of the request, which is how the answer finds the line it belongs to.
  translator.SendRaw(testsupport::TranslationReplyBytes(translator.Requests()[0].id, u"Hello"));
  for (int i = 0; i < 200 && chat->messageList->Lines().back().text == u"Hallo"; ++i) {
    // Both ends have to run: the first call moves the server's bytes, the second applies replies
    // on the client side.
    translator.Poll(2);
    PollTranslationReplies();
  }
  // The translation is added behind the original, which stays readable.
  EXPECT_EQ(chat->messageList->Lines().back().text, u"Hallo: Hello");
  delete chat;
  ResetTranslationClientForTests();
}

// ---- the base ------------------------------------------------------------------------

class TestMessengerGump : public CMessengerGump {
 public:
  // Adds nothing to the base, so what the tests see is the behaviour of the base window itself.
  TestMessengerGump() : CMessengerGump(0) {}
};

TEST_F(MessengerWindows, BaseSlotsSizesDraggingAndHeaders) {
  auto* w = new TestMessengerGump();
  // Pairs of button number and slot. The order is the one expectedX follows, which makes slot 0
  // the last entry.
  const int32_t slotOf[10][2] = {{3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5},
                                 {8, 6}, {9, 7}, {10, 8}, {11, 9}, {12, 0}};
  for (const auto& s : slotOf) w->AddStandardButton(s[0], s[1]);
  // Button 3 already sits in slot 1. Had this call moved it to slot 5, its x would be 365 instead
  // of the expected 15.
  w->AddStandardButton(3, 5);  // a second call does nothing
  w->AddStandardButton(0, 0);
  w->AddStandardButton(1, 0);
  w->AddStandardButton(2, 0);
  w->Relayout(400, 300);
  // Slots 1, 3, 4 and 5 form a row of four buttons, and slots 1, 6, 7, 8, 9 and 5 a row of six. At
  // width 400 the gaps are 290 / 3 = 96 and 250 / 5 = 50, so the row of six starts at 15, 85, 155,
  // 225, 295 and 365.
  const int32_t gap4 = (400 - 20 - 80 - 10) / 3, gap6 = (400 - 20 - 120 - 10) / 5;
  const int32_t expectedX[10] = {15,
                                 (400 - 20) / 2,
                                 gap4 + 20 + 15,
                                 400 - 40 - gap4 - 15,
                                 400 - 20 - 15,
                                 gap6 + 20 + 15,
                                 2 * gap6 + 40 + 15,
                                 3 * gap6 + 60 + 15,
                                 4 * gap6 + 80 + 15,
                                 (400 - 20) / 2};
  for (int32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(slotOf[i][1]);
    EXPECT_EQ(w->buttons[slotOf[i][0]]->x, expectedX[i]);
    // Slot 0 lies in the bottom frame edge at 300 - 10 = 290; the numbered slots stand above it at
    // 280.
    EXPECT_EQ(w->buttons[slotOf[i][0]]->y, slotOf[i][1] == 0 ? 300 - kPieceH : 280);
  }
  // Slots 1, 3, 4 and 5 leave gaps that differ by at most a pixel.
  const int32_t g1 = expectedX[2] - expectedX[0] - 20, g2 = expectedX[3] - expectedX[2] - 20,
                g3 = expectedX[4] - expectedX[3] - 20;
  // The gaps are 96, 98 and 96: slot 3 is measured from the left and slot 4 from the right, so the
  // remainder of 290 / 3 collects in the middle.
  EXPECT_LE(std::max({g1, g2, g3}) - std::min({g1, g2, g3}), 2);
  EXPECT_EQ(w->buttons[0]->x, 400 - textwin_test::kGripW);
  // Button 2 is 12 wide and starts at 378. Button 1 is 11 wide and starts at 367, so it ends
  // exactly where button 2 begins.
  EXPECT_EQ(w->buttons[2]->x, 400 - 12 - kPieceW);
  EXPECT_EQ(w->buttons[1]->x, 400 - 11 - kPieceW - 12);
  EXPECT_EQ(w->buttons[1]->y, 12);

  w->minimumWidth = 400;
  w->minimumHeight = 300;
  // A size below the minimum is raised to it on both axes.
  w->Resize(100, 50, 0);
  EXPECT_EQ(w->width, 400);
  EXPECT_EQ(w->height, 300);

  // Headers: labels end before x 120, values start there.
  w->headerVisible[0] = true;
  w->headerValues[0] = u"Ann";
  w->Relayout(0, 0);
  const GumpImage* image = w->FrameImage(0);
  ASSERT_NE(image, nullptr);
  // -1 means no text pixel was found; both checks below would then fail.
  int32_t labelRight = -1, valueLeft = -1;
  for (int32_t y = kPieceH + 5; y < kPieceH + 28; ++y) {
    for (int32_t x = 60; x < 140; ++x) {
      // Pixels of value 1 are the text. Rows are scanned from the top, so valueLeft comes from the
      // highest row with ink right of 120, while labelRight is the maximum over the rows.
      if (image->At(x, y) != 1) continue;
      if (x < 120) labelRight = std::max(labelRight, x);
      if (x >= 120 && valueLeft < 0) valueLeft = x;
    }
  }
  // Ink between 100 and 120 shows that the label is set against the value column and not against
  // the left edge.
  EXPECT_GT(labelRight, 100);
  EXPECT_LT(labelRight, 120);
  EXPECT_EQ(valueLeft, 120);
  delete w;
}

TEST_F(MessengerWindows, BaseDragsOnlyWithTheGripAndDiesOnRightRelease) {
  auto* box = new TestMessengerGump();
  box->Relayout(320, 160);
  box->x = box->y = 50;
  // Without button 0 the window has no resize grip and must ignore the drag, although it receives
  // the same mouse events.
  box->HandleLeftButtonDown(20, 20);
  box->HandleCapturedMouseMove(40, 30);
  EXPECT_EQ(box->x, 50);
  box->HandleLeftButtonUp(40, 30);
  box->AddStandardButton(0, 0);
  // The same movement with the grip present: the pointer travels 20 and 10, so the window goes
  // from 50,50 to 70,60.
  box->HandleLeftButtonDown(20, 20);
  box->HandleCapturedMouseMove(40, 30);
  EXPECT_EQ(box->x, 70);
  EXPECT_EQ(box->y, 60);
  box->HandleLeftButtonUp(40, 30);

  // The handle turns null when the window is destroyed. After the right release the plain pointer
  // must not be used any more, so the check goes through the handle.
  GumpHandle handle(box);
  box->HandleRightButtonUp(5, 5);
  EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(MessengerWindows, MinimisedInboxShowsNewMailWhileAMessageIsUnread) {
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  ParseMessageList(u"5\nTo: <1@x> \"Ann\"\nSubject: hi\nRead: 0\n");
  // Image 0 is the full frame and image 1 the minimised one; the pixel at 2,2 tells which of the
  // two mail pictures was drawn.
  inbox->Minimize();
  Redraw();
  ASSERT_NE(inbox->FrameImage(1), nullptr);
  EXPECT_EQ(inbox->FrameImage(1)->At(2, 2), kNewMail);
  // Emptying the store while the window is minimised must change the picture at the next redraw,
  // without restoring it first.
  ClearMessages();
  Redraw();
  EXPECT_EQ(inbox->FrameImage(1)->At(2, 2), kNoMail);
}

// ---- the web window --------------------------------------------------------------------

TEST_F(MessengerWindows, WebWindowPagesHistoryAndLeaving) {
  ConnectedSocket();
  // Asks for less than the smallest size; the window comes up at 320 by 160 and shows LOADING
  // until a page arrives.
  auto* web = new CMessengerWebGump(0, 0, 100, 100);
  EXPECT_EQ(web->title, u"LOADING");
  EXPECT_EQ(web->width, 320);
  EXPECT_EQ(web->height, 160);
  Deliver(u"/h\r\n<TITLE>News</TITLE><BODY>Hi</BODY>");
  EXPECT_EQ(web->title, u"News");
  // A page can bring a title of any length, so the window keeps at most 255 units of the 300 sent
  // here.
  Deliver(u"/h\r\n<TITLE>" + std::u16string(300, u'x') + u"</TITLE>");
  EXPECT_LE(web->title.size(), 255u);
  // A failed request replaces the page with a built-in error page, whose own title goes to the
  // window like that of any other page.
  Deliver(u"/f");
  ASSERT_FALSE(web->contentView->document->runs.empty());
  EXPECT_EQ(web->contentView->document->runs[0].text.substr(0, 31),
            u"Cannot load the requested page.");
  EXPECT_EQ(web->title, web->contentView->document->title);

  web->UpdateButtonStates();
  EXPECT_EQ(web->buttons[5]->disabled, 0);
  // Button 5 is enabled at first and disabled after two presses, while the start page has been
  // asked for exactly once. A press with nowhere left to go must not send another request.
  web->HandleButtonPressed(5);
  web->HandleButtonPressed(5);
  web->UpdateButtonStates();
  EXPECT_EQ(web->buttons[5]->disabled, 1);
  auto sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), Line(1, kMessengerStartPage)), 1);
  EXPECT_EQ(Line(1, kMessengerStartPage), u"/g http://192.0.2.10/default.htm\r\n");

  // Closing the window reports "leaving" while the player is in the world. Before that the queue
  // must stay as long as it was.
  delete web;  // before the world: nothing
  EXPECT_EQ(Sent().size(), sent.size());
  InWorldFlag = true;
  // Creating and deleting in one statement runs the destructor with the flag set; its line must be
  // the last in the queue.
  delete new CMessengerWebGump(0, 0, 320, 200);
  sent = Sent();
  EXPECT_EQ(sent.back(), u"ECHO: leaving\r\n");
}

// ---- the inbox ------------------------------------------------------------------------

const char16_t* kThreeMessages =
    u"5\nTo: <1@x> \"Ann\"\nFrom: <9@y> \"Bob\"\nSubject: one\nRead: 1\n"
    u"6\nTo: <1@x> \"Ann\"\nFrom: <9@y> \"Bob\"\nSubject: two\nRead: 0\n"
    u"7\nTo: <2@x> \"Cy\"\nFrom: <8@y> \"Dee\"\nSubject: three\nRead: 1\n";

// Picks the group headings out of the mixed rows, in display order. The pointers hold until the
// next rebuild of the list, so tests fetch them again after a click.
std::vector<CMessageGroupRowGump*> Groups(CMessageListGump* list) {
  std::vector<CMessageGroupRowGump*> out;
  for (CGump* r : list->rows)
    if (auto* g = dynamic_cast<CMessageGroupRowGump*>(r)) out.push_back(g);
  return out;
}
// The same for message rows. A collapsed group contributes none, so an empty result means that no
// group is open.
std::vector<CMessageRowGump*> Messages(CMessageListGump* list) {
  std::vector<CMessageRowGump*> out;
  for (CGump* r : list->rows)
    if (auto* m = dynamic_cast<CMessageRowGump*>(r)) out.push_back(m);
  return out;
}
// Joins the runs of the cell, so the comparison does not depend on how the text was split for
// layout.
std::u16string CellText(CHtmlGump* cell) {
  std::u16string text;
  for (const HtmlRun& run : cell->document->runs) text += run.text;
  return text;
}
void Click(CMessageListGump* list, CGump* row) {
  const int32_t px = row->x + 2, py = row->y + 2;  // the press rebuilds the rows
  list->HandleLeftButtonDown(px, py);
  list->HandleLeftButtonUp(px, py);
}

TEST_F(MessengerWindows, InboxStatusTextsAndGroups) {
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  CMessageListGump* list = inbox->messageList;
  // No socket exists yet, and that outranks the list state.
  EXPECT_EQ(list->StatusText(), u"Veltra Messenger not available");
  ConnectedSocket();
  // With a connection the state chooses the text: 1 while waiting, 3 while processing, 2 for a
  // received list, here an empty one.
  MessengerListState = 1;
  inbox->RebuildMessageList();
  EXPECT_EQ(list->StatusText(), u"Waiting for messages...");
  MessengerListState = 3;
  inbox->RebuildMessageList();
  EXPECT_EQ(list->StatusText(), u"Processing...");
  MessengerListState = 2;
  inbox->RebuildMessageList();
  EXPECT_EQ(list->StatusText(), u"You have no messages.");

  // The fourth message has no To line, so it is grouped by its sender and headed "from Eve", where
  // the others are grouped by recipient.
  Deliver(std::u16string(u"/s\r\n") + kThreeMessages + u"8\nFrom: <3@y> \"Eve\"\nSubject: x\nRead: 1\n");
  EXPECT_TRUE(list->StatusText().empty());
  auto groups = Groups(list);
  ASSERT_EQ(groups.size(), 3u);
  std::vector<std::u16string> headings;
  for (auto* g : groups) headings.push_back(CellText(g->cell));
  EXPECT_NE(std::find(headings.begin(), headings.end(), u"2 Messages for Ann"), headings.end());
  EXPECT_NE(std::find(headings.begin(), headings.end(), u"1 Message for Cy"), headings.end());
  EXPECT_NE(std::find(headings.begin(), headings.end(), u"1 Message from Eve"), headings.end());
  for (auto* g : groups) {
    // Ann's group holds the one unread message, and a single unread message marks the whole
    // heading; the other two groups are read.
    const bool ann = CellText(g->cell) == u"2 Messages for Ann";
    EXPECT_EQ(g->cell->flags, ann ? kMessageRowUnreadFlags : kMessageRowReadFlags);
  }
  // Groups start collapsed, so a new list shows headings alone.
  EXPECT_TRUE(Messages(list).empty());
}

TEST_F(MessengerWindows, InboxSelectionOpensAndShiftExtends) {
  ConnectedSocket();
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  CMessageListGump* list = inbox->messageList;
  Deliver(std::u16string(u"/s\r\n") + kThreeMessages);
  auto group = Groups(list);
  ASSERT_FALSE(group.empty());
  // Copied before the click, because the click rebuilds the rows and the old row must not be read
  // afterwards.
  const int32_t first = group[0]->firstIndex;
  Click(list, group[0]);
  // Opening a group also selects its first message.
  EXPECT_EQ(list->selectionAnchor, first);
  auto rows = Messages(list);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0]->selected);

  // A second click on the selected row: the body is not loaded, so code 6.
  Click(list, rows[0]);
  const int32_t id = GetMessageRecord(first)->messageId;
  // The body has to be fetched first. The pending request remembers action 49 and the inbox as the
  // asker, so that the read window can open once the answer arrives.
  EXPECT_EQ(Sent().back(), Line(6, messenger_text::DecimalText(id)));
  EXPECT_EQ(g_PendingMessageRequest.action, 49);
  EXPECT_TRUE(g_PendingMessageRequest.byInbox);
  // With the body already in the store the same click opens the read window at once.
  GetMessageRecord(first)->bodyLoaded = true;
  Click(list, Messages(list)[0]);
  ASSERT_NE(g_MessengerReadGump, nullptr);
  EXPECT_EQ(g_MessengerReadGump->messageIndex, first);
  delete g_MessengerReadGump;

  // With Shift held the anchor stays on the first message and just the end moves, so both rows
  // count as selected.
  platform::GetHeadlessDisplay()->SetKeyDown(0x10, true);
  Click(list, Messages(list)[1]);
  platform::GetHeadlessDisplay()->SetKeyDown(0x10, false);
  EXPECT_EQ(list->selectionAnchor, first);
  EXPECT_EQ(list->selectionEnd, first + 1);
  for (auto* r : Messages(list)) EXPECT_TRUE(r->selected);

  // An expanded header collapses.
  Click(list, Groups(list)[0]);
  // -1 stands for no selection; collapsing a group must not leave a hidden message selected.
  EXPECT_EQ(list->selectionAnchor, -1);
  EXPECT_TRUE(Messages(list).empty());
}

TEST_F(MessengerWindows, InboxButtonStates) {
  ConnectedSocket();
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  Deliver(std::u16string(u"/s\r\n") + kThreeMessages);
  // The states are refreshed before each look, since setting the selection fields by hand updates
  // no button.
  auto disabled = [inbox](int32_t b) {
    inbox->UpdateButtonStates();
    return inbox->buttons[b]->disabled != 0;
  };
  // Writing, replying and forwarding are blocked while a mail is being composed; deleting is not.
  // An anchor of 9 with three stored messages blocks the two delete buttons, which need an
  // existing record.
  const struct {
    const char* name;
    int32_t anchor;
    bool composing;
    bool expect[5];  // 12, 7, 10, 8, 9 disabled
  } cases[] = {{"no selection", -1, false, {false, true, true, true, true}},
               {"selection", 0, false, {false, false, false, false, false}},
               {"selection and compose", 0, true, {true, true, true, false, false}},
               {"selection past the store", 9, false, {false, false, false, true, true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    inbox->messageList->selectionAnchor = inbox->messageList->selectionEnd = c.anchor;
    CMessengerComposeGump* compose = nullptr;
    // The window is put into the global by hand, as that is where the button states look for it.
    // In the other cases compose stays null, and deleting null does nothing.
    if (c.composing) g_MessengerComposeGump = compose =
        new CMessengerComposeGump(nullptr, 0, 0, 10, 10, -1, -1, -1);
    const int32_t ids[5] = {12, 7, 10, 8, 9};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(disabled(ids[i]), c.expect[i]) << ids[i];
    EXPECT_FALSE(disabled(13));
    delete compose;
  }
}

TEST_F(MessengerWindows, InboxDeletesTheConfirmedIdsEvenAfterANewList) {
  ConnectedSocket();
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  Deliver(std::u16string(u"/s\r\n") + kThreeMessages);
  CMessageListGump* list = inbox->messageList;
  // Selects the three messages directly by index, across the borders of their groups.
  list->selectionAnchor = 0;
  list->selectionEnd = 2;
  std::vector<int32_t> ids;
  // The ids are saved now because the records are gone once the deletion is confirmed.
  for (int32_t i = 0; i < 3; ++i) ids.push_back(GetMessageRecord(i)->messageId);
  inbox->HandleButtonPressed(8);
  // The box is centred in the 400 by 300 inbox: (400 - 260) / 2 = 70 and (300 - 190) / 2 = 55.
  // Pressing the button sends nothing until the answer comes.
  EXPECT_EQ(messenger_test::DescribeWindow(inbox->firstChild),
            "confirm:70:55:260:190:47:Are you sure you want to delete these messages?:0");
  inbox->HandleCommand(47, 0, 0);
  auto sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  // One code 8 line per message, in the order of the selection, as the last three lines of the
  // queue.
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(sent[sent.size() - 3 + size_t(i)], Line(8, messenger_text::DecimalText(ids[size_t(i)])));
  EXPECT_EQ(MessageCount(), 0);

  // A new list arrives while the box is open: only the confirmed id goes.
  Deliver(std::u16string(u"/s\r\n") + kThreeMessages);
  list->selectionAnchor = list->selectionEnd = 1;
  const int32_t confirmed = GetMessageRecord(1)->messageId;
  inbox->HandleButtonPressed(8);
  // The new list has one more message, so index 1 may now mean a different one. The deletion must
  // go by the id remembered when the box opened.
  Deliver(u"/s\r\n9\nTo: <0@x> \"Al\"\nSubject: new\n" + std::u16string(kThreeMessages));
  const size_t before = Sent().size();
  inbox->HandleCommand(8, 0, 0);
  sent = Sent();
  ASSERT_EQ(sent.size(), before + 1);
  EXPECT_EQ(sent.back(), Line(8, messenger_text::DecimalText(confirmed)));
  // Four messages arrived and one was deleted.
  EXPECT_EQ(MessageCount(), 3);
  for (int32_t i = 0; i < MessageCount(); ++i) EXPECT_NE(GetMessageRecord(i)->messageId, confirmed);
  // An answer without an open box does nothing.
  inbox->HandleCommand(8, 0, 0);
  EXPECT_EQ(Sent().size(), before + 1);
}

TEST_F(MessengerWindows, InboxGreetingCardDeleteRemovesTheAddress) {
  ConnectedSocket();
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  Deliver(std::u16string(u"/s\r\n") + kThreeMessages);
  ParseAddressLine(u"<8@y> \"Dee\" (pal)");
  ASSERT_EQ(AddressCount(), 1);
  // The store may order messages differently from the list that was sent, so Dee's message is
  // looked up by name.
  int32_t dee = -1;
  for (int32_t i = 0; i < MessageCount(); ++i)
    if (GetMessageRecord(i)->fromName == u"Dee") dee = i;
  ASSERT_GE(dee, 0);
  inbox->messageList->selectionAnchor = inbox->messageList->selectionEnd = dee;
  inbox->HandleButtonPressed(9);
  EXPECT_EQ(messenger_test::DescribeWindow(inbox->firstChild),
            "confirm:70:55:260:190:9:This will permanently delete the greeting card you gave "
            "Dee. Are you sure you want to do this?:0");
  const size_t before = Sent().size();
  inbox->HandleCommand(9, 0, 0);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), before + 2);
  // The address goes out with code 5 in its full form, then code 9 asks for a fresh message list.
  // Locally both the address and Dee's message are already removed.
  EXPECT_EQ(sent[before], Line(5, u"<8@y> \"Dee\" (pal)"));
  EXPECT_EQ(sent[before + 1], Line(9, u""));
  EXPECT_EQ(AddressCount(), 0);
  EXPECT_EQ(MessageCount(), 2);
}

TEST_F(MessengerWindows, InboxRowsArePlainTextAndScrollInRowSteps) {
  ConnectedSocket();
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  std::u16string list = u"/s\r\n";
  for (int32_t i = 1; i <= 30; ++i) {
    list += messenger_text::DecimalText(i) + u"\nTo: <1@x> \"Ann\"\nSubject: ";
    // The first subject looks like a link; the others are plain fillers that make the list long
    // enough to scroll.
    list += i == 1 ? u"<A HREF=\"http://a.invalid\">x</A>" : u"s";
    list += u"\nRead: 1\n";
  }
  Deliver(list);
  CMessageListGump* view = inbox->messageList;
  // Selecting the first message opens its group; without that there would be no message rows to
  // inspect.
  view->selectionAnchor = view->selectionEnd = 0;
  view->Rebuild();
  EXPECT_EQ(view->scrollMaximum % kMessageRowHeight, 0);
  EXPECT_GT(view->scrollMaximum, 0);
  bool found = false;
  // Rows exist for the visible part of the list, so the test walks through one heading and 30
  // messages in steps of one row until the message with id 1 turns up.
  for (int32_t i = 0; i < 31 * kMessageRowHeight; i += kMessageRowHeight) {
    view->scrollPosition = i;
    view->Rebuild();
    for (auto* row : Messages(view)) {
      if (GetMessageRecord(row->messageIndex)->messageId != 1) continue;
      found = true;
      // Cell 1 shows the subject. It must come out as a single run with its angle brackets intact
      // and no link, because the text was written by another player.
      CHtmlGump* subject = row->cells[1];
      EXPECT_EQ(subject->flags, kMessageRowReadFlags);
      EXPECT_NE(subject->flags & kHtmlPlainText, 0u);
      ASSERT_EQ(subject->document->runs.size(), 1u);
      EXPECT_EQ(subject->document->runs[0].text, u"<A HREF=\"http://a.invalid\">x</A>");
      EXPECT_TRUE(subject->document->links.empty());
    }
  }
  EXPECT_TRUE(found);
  view->scrollPosition = 0;
  // A scroll button moves by one whole row, and a free movement of the bar is brought to a
  // multiple of the row height as well.
  view->HandleScrollBarButton(1, view->scrollBar);
  EXPECT_EQ(view->scrollPosition, kMessageRowHeight);
  view->HandleScrollBarMove(1, 3, view->scrollBar);
  EXPECT_EQ(view->scrollPosition % kMessageRowHeight, 0);
}

TEST_F(MessengerWindows, InboxDestroysItsWindowsWithoutReportsAndSaysGoodbye) {
  ConnectedSocket();
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  // Leaves windows opened from the inbox standing, so that deleting the inbox has to deal with
  // them too; the address book from button 13 is the front one.
  inbox->HandleButtonPressed(12);
  inbox->HandleButtonPressed(13);
  EXPECT_EQ(messenger_test::OpenWindows().front(), "book:100:75:400:400");
  delete inbox;
  EXPECT_EQ(g_MessengerInboxGump, nullptr);
  // An action of -1 means no body is awaited. A late answer must not open a window for an inbox
  // that is gone.
  EXPECT_EQ(g_PendingMessageRequest.action, -1);
  EXPECT_EQ(Sent().back(), Line(13, u""));
}

// ---- end to end ------------------------------------------------------------------------

TEST_F(MessengerWindows, EndToEndAgainstTheLoopbackServer) {
  testsupport::MessengerServer server;
  InWorldFlag = true;
  g_GMSSock = new CGMSSock();
  ASSERT_TRUE(testsupport::AttachMessengerSocket(*g_GMSSock, server, 1));
  // Runs client and server in turn until the condition holds, for at most 400 rounds. The socket
  // is checked in each round because handling a line may remove it.
  auto pump = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      if (g_GMSSock) g_GMSSock->Poll();
      server.Poll(2);
    }
    return done();
  };
  // Compares whole lines with their CR LF, so a line with extra text does not count.
  auto has = [&](std::u16string_view line) {
    return std::find(server.Lines().begin(), server.Lines().end(), line) != server.Lines().end();
  };

  // 1. The inbox opens as its opener does it.
  SendMessengerCommand(9, {});
  auto* inbox = new CMessengerInboxGump(10, 10, 400, 300);
  ASSERT_TRUE(pump([&] { return has(u"/s \r\n"); }));
  EXPECT_EQ(inbox->messageList->StatusText(), u"Waiting for messages...");
  Redraw();
  {
    const CMessageListGump* list = inbox->messageList;
    int32_t lx = 0, ly = 0;
    // Translates the list's corner to screen coordinates, so the search covers the status text
    // wherever the window stands.
    list->LocalToScreen(lx, ly);
    bool textShown = false;
    // Looks for a single pixel in the text colour within 150 by 30 pixels; the exact shape of the
    // letters is not part of the test.
    for (int32_t y = ly; y < ly + 30; ++y)
      for (int32_t x = lx; x < lx + 150; ++x) textShown = textShown || Presented(x, y) == 0x3DEF;
    EXPECT_TRUE(textShown);
  }

  // 2. Three messages from two correspondents.
  server.SendLine(std::u16string(u"/s\r\n") + kThreeMessages);
  ASSERT_TRUE(pump([&] { return MessageCount() == 3; }));
  auto groups = Groups(inbox->messageList);
  ASSERT_EQ(groups.size(), 2u);
  // The first group has two messages, and opening it selects the first of them for the next step.
  Click(inbox->messageList, groups[0]);
  ASSERT_EQ(Messages(inbox->messageList).size(), 2u);

  // 3. Delete one message; the box answers 8.
  const int32_t id = GetMessageRecord(inbox->messageList->selectionAnchor)->messageId;
  inbox->HandleButtonPressed(8);
  inbox->HandleCommand(8, 0, 0);
  ASSERT_TRUE(pump([&] { return has(Line(8, messenger_text::DecimalText(id))); }));
  // Checks the code letter against a literal, since the wait above used the same composer as the
  // client.
  EXPECT_EQ(Line(8, u"5").substr(0, 2), u"/o");

  // 4. The web window and its start page.
  auto* web = new CMessengerWebGump(420, 10, 320, 200);
  SendMessengerCommand(1, kMessengerStartPage);
  ASSERT_TRUE(pump([&] { return has(u"/g http://192.0.2.10/default.htm\r\n"); }));
  server.SendLine(u"/h\r\n<TITLE>News</TITLE><BODY>Hi</BODY>");
  ASSERT_TRUE(pump([&] { return web->title == u"News"; }));

  // 5.-7. The GM chat.
  auto* chat = new CGmChatGump(10, 320, 300, 150, 7, u"GM Ann");
  g_GmChatPartner = {7, u"GM Ann"};
  ASSERT_TRUE(pump([&] { return has(u"/i 7 GM Ann\r\n"); }));
  // A blank follows the command here instead of a line break. The name itself contains a blank, so
  // the partner's known name decides where the text starts, leaving "hello".
  server.SendLine(u"/m 7 GM Ann hello");
  ASSERT_TRUE(pump([&] { return chat->messageList->Lines().back().text == u"hello"; }));
  for (char16_t c : std::u16string_view(u"thanks")) chat->HandleKey(c);
  chat->HandleKey(13);
  ASSERT_TRUE(pump([&] { return has(u"/m 7 GM Ann thanks\r\n"); }));

  // 8. The frame, before the GM ends the chat.
  Redraw();
  // A point just inside the inbox at 10,10, on its left edge: the colour of piece 2603. The next
  // check does the same for the top edge of the web window at 420,10.
  EXPECT_EQ(Presented(10 + 2, 10 + 150), 0x0200 + 2603 % 16);  // the inbox's left edge
  EXPECT_EQ(Presented(420 + 160, 10 + 3), 0x0200 + 2601 % 16);  // the web window's top edge
  // The selection is set by hand, so the list has to be rebuilt before its rows show it.
  inbox->messageList->selectionAnchor = inbox->messageList->selectionEnd =
      Groups(inbox->messageList)[0]->firstIndex;
  inbox->messageList->Rebuild();
  Redraw();
  auto rows = Messages(inbox->messageList);
  ASSERT_FALSE(rows.empty());
  ASSERT_TRUE(rows[0]->selected);
  int32_t rx = 0, ry = 0;
  rows[0]->LocalToScreen(rx, ry);
  // A selected row is drawn with its 15 colour bits inverted: background 0x0300 becomes 0x7CFF.
  // The point at the right end of the row keeps clear of the text.
  EXPECT_EQ(Presented(rx + rows[0]->width - 1, ry + 1), 0x7FFF & ~0x0300);  // inverted
  const std::string shot = ::testing::TempDir() + "messenger_windows.png";
  EXPECT_TRUE(WriteLastFrameScreenshot(shot));

  server.SendLine(u"/e");
  ASSERT_TRUE(pump([&] { return g_GmChatGump == nullptr; }));
  // The condition stays false on purpose, so the loop runs its full 400 rounds and a second
  // closing line would have time to reach the server.
  pump([] { return false; });
  EXPECT_EQ(std::count(server.Lines().begin(), server.Lines().end(), u"/e 7 GM Ann\r\n"), 1);
  // The notice about the ended chat remains as the front window after the chat itself is gone.
  EXPECT_EQ(messenger_test::OpenWindows().front().substr(0, 7), "notice:");
}

}  // namespace
