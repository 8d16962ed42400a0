// The mail windows: the address book and recipient picker, the compose and
// greeting-card windows, the read window and the messenger boxes, driven
// through the stores and the queued lines.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "core/config.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "net/login_state.h"
#include "net/shards.h"
#include "services/gm_chat_window.h"
#include "services/messenger_text.h"
#include "tests/services/messenger_fixture.h"
#include "tests/support/messenger_server.h"
#include "tests/ui/text_window_fixture.h"
#include "tools/desktop.h"
#include "ui/button.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/screen.h"

namespace {

using messenger_test::DescribeWindow;
using messenger_test::OpenWindows;
using messenger_test::QueuedLines;
using testdata::RegisterSolidGumpArt;

// Solid colour of the 4 by 4 frame pieces. Tests read it back from the screen, and inverted in a
// selected row: ~0x0321 & 0x7FFF gives 0x7CDE, so the value has to fit in fifteen bits.
constexpr uint16_t kStyle3Frame = 0x0321;

// Hands a server line straight to HandleMessengerLine, with no socket involved, so it also works
// in tests that never connect. The last 16-bit unit of the encoded line is cut off first. The
// bytes stay in a named vector because the span points into it.
void Deliver(std::u16string_view line) {
  const std::vector<uint8_t> bytes = testsupport::MessengerLineBytes(line);
  HandleMessengerLine(std::span(bytes).first(bytes.size() - 2));
}

// Expected lines come from ComposeMessengerLine, so a test states a code and a text instead of the
// wire form. The mail-text test spells the form out once: code 7 with "To: ..." is "/x\r\nTo: ..."
// closed by "\r\n".
std::u16string Line(int32_t code, std::u16string_view text) {
  std::u16string out;
  ComposeMessengerLine(&out, code, text);
  return out;
}

// Joins the runs, so a comparison doesn't depend on where the view split its text. Style and links
// are lost here, and tests that care about markup check those separately.
std::u16string RunsText(const CHtmlGump* view) {
  std::u16string text;
  for (const HtmlRun& run : view->document->runs) text += run.text;
  return text;
}

// The book: a kind-flagged entry first, then the described ones.
const char16_t* kBook = u"/b\r\n<11@m> \"Ann\" (pal)\n<12@m> \"Bob\" ()\n<13@m> \"Cy\" (\x03)\n"
                        u"<9@y> \"Dee\" (friend)\n.\n";
// Message 5 from Dee (in the book), 6 from Eve (not in it).
const char16_t* kList = u"/s\r\n5\nTo: <1@x> \"Me\"\nFrom: <9@y> \"Dee\"\nSubject: one\nRead: 0\n"
                        u"6\nTo: <1@x> \"Me\"\nFrom: <7@y> \"Eve\"\nSubject: two\nRead: 0\n";

// Each test starts with empty stores, no socket, solid-colour art and an assigned account. Tests
// call Connect() themselves; until then g_GMSSock is null, which the refused-send test relies on.
class MailWindows : public textwin_test::TextWindowTest {
 protected:
  // The base is set up first and torn down last. ResetMessengerState() puts the account number
  // back to -1, so 42 has to be assigned after it.
  void SetUp() override {
    TextWindowTest::SetUp();
    messenger_test::g_FakeNow = 1000000;
    platform::SetCalendarSource(&messenger_test::FakeCalendar);
    messenger_test::ResetMessengerState();
    // The nine pieces get nine different colours: 2600 % 16 is 8, giving 0x0208, and 2608 % 16 is
    // 0, giving 0x0200.
    for (int32_t id = 2600; id <= 2608; ++id) RegisterSolidGumpArt(id, 10, 10, 0x0200 + id % 16);
    for (int32_t id = 3500; id <= 3508; ++id) RegisterSolidGumpArt(id, 4, 4, kStyle3Frame);
    for (int32_t id = 3000; id <= 3008; ++id) RegisterSolidGumpArt(id, 2, 2, 0x0301);
    for (int32_t id = 4000; id <= 4031; ++id) RegisterSolidGumpArt(id, 20, 10, 0x0400);
    // These are 12 pixels wide against 20 for the 4000 range, which lets the style 3 test tell by
    // width which art a button took.
    for (int32_t id : {2708, 2709, 2710, 2711, 210, 211, 241, 242, 243, 247, 248, 249})
      RegisterSolidGumpArt(id, 12, 12, 0x0303);
    g_MessengerAccountNumber = 42;
    // Tests expect an empty sender name wherever the account name is used, so a name left from
    // elsewhere must be dropped.
    ForgetAccountName();
    // The character and the shard together make the sender name "Alpha of Test Shard" that the
    // mail tests expect.
    SetChosenCharacter("Alpha", 0);
    SetCurrentShardName("Test Shard");
  }
  // Windows and the socket go first, while the art and the screen of the base fixture are still in
  // place. The far end of the pair was not given to the socket, so it is closed here; -1 means
  // Connect() did not make one.
  void TearDown() override {
    messenger_test::ResetMessengerState();
    if (pairFd_ >= 0) close(pairFd_);
    SetChosenCharacter("", 0);
    SetCurrentShardName("");
    platform::SetCalendarSource(nullptr);
    TextWindowTest::TearDown();
  }
  // A messenger socket on one end of a socket pair: lines queue and the
  // lists count as connected.
  void Connect() {
    // A repeated call keeps the present socket and the lines queued on it. The assertion below
    // leaves just this helper, not the test, so a failed socketpair shows up as a null g_GMSSock
    // in the caller.
    if (g_GMSSock != nullptr) return;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    g_GMSSock = new CGMSSock();
    g_GMSSock->Attach(fds[0]);
    pairFd_ = fds[1];
  }
  // Everything back to the start, the account number assigned.
  void Reset() {
    // Tests that loop over cases inside one body call this between cases, because SetUp() runs
    // once per test. It drops the socket and both stores, so Connect() and the deliveries have to
    // follow it.
    messenger_test::ResetMessengerState();
    g_MessengerAccountNumber = 42;
  }
  // The queue keeps growing during a test, so a count taken before an action marks where its lines
  // begin. Without a socket the answer is an empty list.
  static std::vector<std::u16string> Sent() {
    return g_GMSSock ? QueuedLines(*g_GMSSock) : std::vector<std::u16string>{};
  }
  // What was queued since `from` lines.
  static std::vector<std::u16string> SentSince(size_t from) {
    auto all = Sent();
    return from < all.size() ? std::vector<std::u16string>(all.begin() + long(from), all.end())
                             : std::vector<std::u16string>{};
  }
  // Gives the position in the store of the first exact name match, or -1. Deleting an entry can
  // shift positions, so look the index up again after a change instead of keeping it.
  static int32_t EntryIndex(std::u16string_view name) {
    for (int32_t i = 0; i < AddressCount(); ++i)
      if (GetAddressRecord(i)->name == name) return i;
    return -1;
  }
  // Maps the server's message id to the store position the windows take. In kList, id 5 sits at
  // position 0. The result is -1 once the message is deleted, which the delete tests use as proof.
  static int32_t MessageIndex(int32_t id) {
    for (int32_t i = 0; i < MessageCount(); ++i)
      if (GetMessageRecord(i)->messageId == id) return i;
    return -1;
  }
  // Selects through a real press and release, at a point 3 pixels inside the row. Rows are matched
  // by entryIndex because their order on screen is not the store's order. Rows exist just for
  // entries in view, so one that is scrolled out, or an index of -1, is reported as a failure.
  static void SelectRow(CAddressListGump* list, int32_t entry) {
    for (CAddressRowGump* row : list->rows) {
      if (row->entryIndex != entry) continue;
      const int32_t px = row->x + 3, py = row->y + 3;  // the press rebuilds the rows
      list->HandleLeftButtonDown(px, py);
      list->HandleLeftButtonUp(px, py);
      // The loop must end here: the press replaced the rows, so both the iterator and the row
      // pointer are stale.
      return;
    }
    ADD_FAILURE() << "no row for entry " << entry;
  }
  // Puts text in as if it had been typed. Clearing clearOnFirstEdit marks the field as no longer
  // holding a placeholder; a subject field left with the flag and its placeholder goes out as an
  // empty subject.
  static void SetEditText(CHtmlGump* view, std::u16string_view text) {
    view->clearOnFirstEdit = 0;
    view->document->EditText() = std::u16string(text);
  }
  int pairFd_ = -1;
};

// A window that records the answers of its boxes.
class AnsweringWindow : public CMessengerGump {
 public:
  AnsweringWindow() : CMessengerGump(0) { Relayout(400, 300); }
  // The answer is recorded before the window may delete itself, and no member is touched after the
  // delete. Returning false tells the calling box that its parent, and with it the box, no longer
  // exists.
  bool HandleCommand(int32_t answer, int32_t, int32_t) override {
    answers.push_back(answer);
    if (closeOnAnswer) {
      delete this;
      return false;
    }
    return true;
  }
  // Copies the text, since the view may point into the box that is about to go, then takes the
  // common path. A confirmed description box therefore leaves an entry in both texts and answers.
  bool HandleTextAnswer(int32_t answer, std::u16string_view text) override {
    texts.emplace_back(text);
    return HandleCommand(answer, 0, 0);
  }
  std::vector<int32_t> answers;
  std::vector<std::u16string> texts;
  // Stays false while the case table runs, so one parent can serve all the cases, and is switched
  // on for the last box.
  bool closeOnAnswer = false;
};

// ---- the address book ----------------------------------------------------------------

TEST_F(MailWindows, AddressBookActionsAnswersAndButtons) {
  struct Case {
    int32_t action;
    std::string box;  // the box or window opened for Ann
    std::vector<std::u16string> sent;
  };
  const std::string gave = "This will permanently delete the greeting card you gave Ann (pal). "
                           "Are you sure you want to do this?";
  const std::string received = "This will permanently delete the greeting card you received from "
                               "Ann (pal). Are you sure you want to do this?";
  // The x values centre the boxes in the 400 wide book: (400 - 260) / 2 = 70 and (400 - 250) / 2 =
  // 75. The confirm boxes' y of 105 is the centre for a height of 190, not for their 220. Action 9
  // queues two lines, the second with an empty text.
  const Case cases[] = {
      {6, "compose", {}},
      {8, "confirm:70:105:260:220:8:" + received + ":0", {Line(4, u"<11@m> \"Ann\" (pal)")}},
      {9, "confirm:70:105:260:220:9:" + gave + ":0",
       {Line(5, u"<11@m> \"Ann\" (pal)"), Line(9, u"")}},
      {11, "description:75:125:250:150:Ann:pal",
       {Line(3, u"<42@messenger.invalid> <11@m> \"Ann\" (best pal)")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // The cases delete or change Ann, so each one gets a fresh book. The reset comes first because
    // it throws away the socket and the entries.
    Reset();
    Connect();
    Deliver(kBook);
    ASSERT_EQ(AddressCount(), 4);
    auto* book = new CMessengerAddressBookGump(nullptr, 0, 0, 400, 400);
    CAddressListGump* list = book->addressList;
    // Without a selection nothing opens and nothing is sent.
    const size_t queued = Sent().size();
    // Both places are checked, as a compose window opens at top level while a box becomes the
    // book's first child. DescribeWindow gives an empty string for an ordinary control and for
    // null.
    book->HandleButtonPressed(c.action);
    EXPECT_EQ(OpenWindows().size(), 1u);
    EXPECT_EQ(DescribeWindow(book->firstChild), "");
    EXPECT_EQ(Sent().size(), queued);

    const int32_t ann = EntryIndex(u"Ann");
    SelectRow(list, ann);
    EXPECT_EQ(list->SelectedEntry(), ann);
    book->HandleButtonPressed(c.action);
    // Composing has no box to answer, so it is checked here and the loop moves on. The button
    // state follows g_MessengerComposeGump and is refreshed by UpdateButtonStates(), hence the
    // explicit calls after opening and deleting.
    if (c.action == 6) {
      ASSERT_NE(g_MessengerComposeGump, nullptr);
      EXPECT_EQ(g_MessengerComposeGump->recipient.index, ann);
      EXPECT_EQ(RunsText(g_MessengerComposeGump->toField), u"Ann (pal)");
      book->UpdateButtonStates();
      EXPECT_TRUE(book->buttons[6]->disabled);  // a compose window is open
      delete g_MessengerComposeGump;
      book->UpdateButtonStates();
      EXPECT_FALSE(book->buttons[6]->disabled);
      continue;
    }
    CGump* box = book->firstChild;
    if (c.action == 11) {
      auto* d = dynamic_cast<CMessengerDescriptionGump*>(box);
      ASSERT_NE(d, nullptr);
      // DescribeWindow has no branch for description boxes, so the same kind of string is put
      // together here, ending with the text in the editor.
      EXPECT_EQ("description:" + std::to_string(d->x) + ":" + std::to_string(d->y) + ":" +
                    std::to_string(d->width) + ":" + std::to_string(d->height) + ":" +
                    messenger_test::Narrow(d->bodyText) + ":" +
                    messenger_test::Narrow(d->editor->document->EditText()),
                c.box);
      EXPECT_EQ(d->title, u"Edit Description");
      // The new text is set before the answer, so the queued line must carry "best pal" and not
      // the "pal" that the box opened with.
      SetEditText(d->editor, u"best pal");
    } else {
      EXPECT_EQ(DescribeWindow(box), c.box);
    }
    // Button 3 confirms and deletes the box. The box pointer is dead from here on, so the
    // following checks go through the book.
    static_cast<CMessengerGump*>(box)->HandleButtonPressed(3);
    EXPECT_EQ(SentSince(queued), c.sent);
    EXPECT_EQ(DescribeWindow(book->firstChild), "");  // the box is gone
    // Laid out again at its minimum.
    EXPECT_EQ(book->width, 400);
    EXPECT_EQ(book->height, 400);
    if (c.action == 11) {
      EXPECT_EQ(GetAddressRecord(ann)->comment, u"best pal");
    } else {
      EXPECT_EQ(EntryIndex(u"Ann"), -1);
      EXPECT_EQ(AddressCount(), 3);
    }
  }
}

TEST_F(MailWindows, AddressRowsButtonStatesAndEscapedNames) {
  Connect();
  Deliver(kBook);
  // Name and comment both carry markup. The loop below demands no links and style 0 in each row,
  // which holds only if the tags are shown as text and not interpreted.
  ParseAddressLine(u"<66@m> \"<B>Mal</B>\" (<A HREF=x>c</A>)");
  auto* book = new CMessengerAddressBookGump(nullptr, 0, 0, 400, 400);
  CAddressListGump* list = book->addressList;
  std::vector<std::u16string> texts;
  for (CAddressRowGump* row : list->rows) {
    EXPECT_EQ(row->cell->flags, kAddressRowFlags);
    EXPECT_TRUE(row->cell->document->links.empty());
    for (const HtmlRun& run : row->cell->document->runs) EXPECT_EQ(run.style, 0u);
    texts.push_back(RunsText(row->cell));
  }
  // The kind-flagged entry shows its name alone, at the top.
  ASSERT_EQ(texts.size(), 5u);
  // Cy's comment is a control character, which marks the entry as kind-flagged. Bob's comment is
  // empty, and his row shows no brackets either.
  EXPECT_EQ(texts[0], u"Cy");
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"Ann (pal)"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"Bob"), texts.end());

  // Button 6 depends on a selection and on no compose window being open. Buttons 9 and 11 ignore
  // the compose window but stay disabled for a kind-flagged entry, so Cy can be written to and
  // neither of the other two applies.
  const struct {
    const char16_t* name;
    bool composing;
    bool disabled[3];  // 6, 9, 11
  } cases[] = {{nullptr, false, {true, true, true}},
               {u"Ann", false, {false, false, false}},
               {u"Ann", true, {true, false, false}},
               {u"Cy", false, {false, true, true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? messenger_test::Narrow(c.name) : "none");
    list->selection.Clear();
    if (c.name) SelectRow(list, EntryIndex(c.name));
    // The constructor registers the window in g_MessengerComposeGump, through which it is deleted
    // at the end of the case. In the other cases that pointer is null and the delete does nothing.
    if (c.composing) new CMessengerComposeGump(nullptr, 0, 0, 450, 300, -1, -1, -1);
    book->UpdateButtonStates();
    EXPECT_EQ(book->buttons[6]->disabled != 0, c.disabled[0]);
    EXPECT_EQ(book->buttons[9]->disabled != 0, c.disabled[1]);
    EXPECT_EQ(book->buttons[11]->disabled != 0, c.disabled[2]);
    delete g_MessengerComposeGump;
  }
  // The selected row is inverted.
  SelectRow(list, EntryIndex(u"Ann"));
  for (CAddressRowGump* row : list->rows) {
    EXPECT_EQ(row->selected, row->entryIndex == EntryIndex(u"Ann"));
    if (row->selected) {
      // The frame piece was filled with 0x0321, so inversion within fifteen bits has to give
      // 0x7CDE.
      EXPECT_EQ(row->FrameImage(0)->At(0, 0), uint16_t(~kStyle3Frame & 0x7FFF));
    }
  }
  // A second book replaces the first; Escape releases the focus.
  auto* second = new CMessengerAddressBookGump(nullptr, 0, 0, 400, 400);
  EXPECT_EQ(g_MessengerAddressBookGump, second);
  EXPECT_EQ(OpenWindows().size(), 1u);
  SetFocusGump(second->addressList);
  second->addressList->HandleKey(27);
  EXPECT_EQ(FocusedGump.Get(), nullptr);
}

// Sixty entries are more than the list can show at once. The scroll position must stay a multiple
// of the row height whichever way it is moved, so that no row is cut at the top.
TEST_F(MailWindows, AddressListScrollsInRowStepsAndBuildsOnlyRowsInView) {
  Connect();
  std::u16string book = u"/b\r\n";
  // Names run from N100 to N159. Three digits throughout make text order equal number order, so
  // after one step down the front row is entry 1.
  for (int32_t i = 0; i < 60; ++i)
    book += u"<" + messenger_text::DecimalText(i) + u"@m> \"N" + messenger_text::DecimalText(100 + i) + u"\" ()\n";
  Deliver(book);
  auto* window = new CMessengerAddressBookGump(nullptr, 0, 0, 400, 400);
  CAddressListGump* list = window->addressList;
  const int32_t inView = (list->inner.bottom - list->inner.top) / kMessageRowHeight;
  EXPECT_EQ(int32_t(list->rows.size()), inView);
  EXPECT_EQ(list->scrollMaximum % kMessageRowHeight, 0);
  list->HandleScrollBarButton(1, list->scrollBar);
  EXPECT_EQ(list->scrollPosition, kMessageRowHeight);
  EXPECT_EQ(list->rows.front()->entryIndex, 1);
  // A drag can ask for a position between two rows, and the list has to settle on a whole row.
  list->HandleScrollBarMove(2, 3, list->scrollBar);
  EXPECT_EQ(list->scrollPosition % kMessageRowHeight, 0);
  // Wheel and button are used together near the top, where a step too far would take the position
  // below zero.
  list->HandleMouseWheel(0, 0, 1);
  list->HandleScrollBarButton(0, list->scrollBar);
  EXPECT_GE(list->scrollPosition, 0);
}

// ---- the mail texts ------------------------------------------------------------------

TEST_F(MailWindows, MailTextsOfBothWindowsGolden) {
  const std::u16string from = u"From: <42@messenger.invalid> \"Alpha of Test Shard\"\r\n";
  const std::u16string toDee = u"/x\r\nTo: <9@y> \"Dee\" (friend)\r\n";
  struct Case {
    const char* name;
    std::function<CMessengerComposeGump*()> open;
    std::u16string line;
  };
  // Returns an opener instead of a window, because the stores are refilled for each case and the
  // window may be built only after that. The inner lambda copies the arguments, which are gone by
  // the time it runs.
  auto compose = [](int32_t entry, int32_t replyTo, int32_t forwarded, bool quote,
                    const char16_t* subject) {
    return [=] {
      auto* w = new CMessengerComposeGump(nullptr, 0, 0, 450, 300, entry, replyTo, forwarded);
      if (!quote) w->HandleButtonPressed(14);
      // A forward opens without a recipient, so the pick is delivered as the command a picker
      // would send. A reply finds its recipient from the sender of the message.
      if (forwarded >= 0) w->HandleCommand(kPickRecipientAction, EntryIndex(u"Dee"), 0);
      if (subject) SetEditText(w->subjectField, subject);
      SetEditText(w->contentView, u"Hi Dee");
      return w;
    };
  };
  // The mail names an address in both variants. When the recipient is to be chosen, the picked
  // entry wins and the To line shows Dee; otherwise the given address goes out with "(dummy)" as
  // its comment.
  auto card = [](bool choose) {
    return [=] {
      MessengerMail mail;
      mail.chooseRecipient = choose;
      mail.recipientAddress = u"help";
      mail.recipientName = u"Help Desk";
      mail.subjectEditable = true;
      mail.subject = u"Card";
      mail.bodyEditable = true;
      mail.body = u"Dear friend";
      mail.cardTitle = u"Happy Days";
      SendMessengerMail(mail);
      if (choose) g_MessengerComposeGump->HandleCommand(kPickRecipientAction, EntryIndex(u"Dee"), 0);
      return g_MessengerComposeGump;
    };
  };
  // Every block after the first, each in its own quote, as the view split
  // the earlier body.
  const std::u16string quoted =
      u"<BQ>\nHello \n</BQ><BQ>there\n</BQ><BQ>\n\n\n\n</BQ><BQ>\n</BQ>";
  const Case cases[] = {
      {"a new message", compose(3, -1, -1, true, u"Greetings"),
       toDee + from + u"Subject: Greetings\r\n\r\nHi Dee\r\n"},
      {"the subject placeholder", compose(3, -1, -1, true, nullptr),
       toDee + from + u"Subject: \r\n\r\nHi Dee\r\n"},
      {"a reply with the quote", compose(-1, 0, -1, true, nullptr),
       toDee + from + u"Subject: Re: one\r\n\r\nHi Dee" + quoted + u"\r\n"},
      {"a reply without the quote", compose(-1, 0, -1, false, nullptr),
       toDee + from + u"Subject: Re: one\r\n\r\nHi Dee\r\n"},
      {"a forward", compose(-1, -1, 0, true, nullptr),
       toDee + from + u"Subject: Fwd: one\r\n\r\nHi Dee" + quoted + u"\r\n"},
      {"a card to a chosen entry", card(true),
       toDee + from + u"Subject: Card\r\n\r\nDear friend\r\n"},
      {"a card to the given address", card(false),
       u"/x\r\nTo: <help> \"Help Desk\" (dummy)\r\n" + from + u"Subject: Card\r\n\r\nDear friend\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Connect();
    Deliver(kBook);
    Deliver(kList);
    // The reply and forward cases name the message by position 0, so that position is pinned here.
    // The body has to be stored before the window opens, or there would be nothing to quote.
    ASSERT_EQ(MessageIndex(5), 0);
    ASSERT_EQ(FindMessageBody(u"5\r\n\r\nHello <B>there</B>\n"), 0);
    new CMessengerInboxGump(0, 0, 400, 300);
    // The table passes 3 as a literal for Dee; this catches a changed store order before it shows
    // up as a wrong To line.
    ASSERT_EQ(EntryIndex(u"Dee"), 3);
    CMessengerComposeGump* w = c.open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->CanSend());
    // Counted after the window is open, because opening a reply already queues a read mark. From
    // here the send must add exactly one line; the line breaks inside the mail do not split it,
    // since queued lines end at a zero unit.
    const size_t queued = Sent().size();
    w->HandleButtonPressed(6);
    EXPECT_EQ(g_MessengerComposeGump, nullptr);  // sent and gone
    const auto sent = SentSince(queued);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], c.line);
  }
}

// ---- compose and greeting-card rules -------------------------------------------------------

TEST_F(MailWindows, ComposeRules) {
  Connect();
  Deliver(kBook);
  Deliver(kList);
  new CMessengerInboxGump(0, 0, 400, 300);
  const size_t start = Sent().size();

  // The placeholder body sends nothing.
  auto* w = new CMessengerComposeGump(nullptr, 0, 0, 450, 300, EntryIndex(u"Dee"), -1, -1);
  EXPECT_EQ(w->title, u"Send Message");
  EXPECT_EQ(RunsText(w->subjectField), kSubjectPlaceholder);
  EXPECT_EQ(w->BodyFirstBlock(), std::u16string(kBodyPlaceholder) + u"\n");
  w->UpdateButtonStates();
  EXPECT_TRUE(w->buttons[6]->disabled);
  // Calling the handler directly goes past the disabled button, so this shows that the handler
  // refuses an unsendable mail on its own.
  w->HandleButtonPressed(6);
  EXPECT_EQ(g_MessengerComposeGump, w);
  EXPECT_EQ(Sent().size(), start);

  // A reply to a sender missing from the book cannot be sent; opening it
  // marks the message read and says so.
  const int32_t eve = MessageIndex(6);
  // Eve wrote message 6 but has no book entry, so no recipient can be found. The text set below
  // removes the placeholder body as a reason, leaving the missing recipient as the cause of the
  // refusal.
  auto* reply = new CMessengerComposeGump(nullptr, 0, 0, 450, 300, -1, eve, -1);
  EXPECT_EQ(g_MessengerComposeGump, reply);  // the first one is gone
  EXPECT_EQ(OpenWindows().size(), 1u);
  EXPECT_EQ(reply->title, u"Reply To Message");
  EXPECT_EQ(reply->headerValues[0], kPickRecipientText);
  EXPECT_EQ(reply->toField, nullptr);
  EXPECT_EQ(GetMessageRecord(eve)->readState, 1);
  // The text of code 14 is the message id followed by the new read state, here id 6 and state 1.
  EXPECT_EQ(Sent().back(), Line(14, u"6 1"));
  SetEditText(reply->contentView, u"text");
  EXPECT_FALSE(reply->CanSend());
  const size_t queued = Sent().size();
  reply->HandleButtonPressed(6);
  EXPECT_EQ(Sent().size(), queued);

  // The check box flips the quote flag and the body's first-block flag.
  EXPECT_TRUE(reply->quote);
  EXPECT_EQ(reply->footer, u"Include Original Message");
  reply->HandleButtonPressed(14);
  EXPECT_FALSE(reply->quote);
  EXPECT_NE(reply->contentView->flags & kHtmlFirstRunOnly, 0u);
  reply->HandleButtonPressed(14);
  EXPECT_EQ(reply->contentView->flags & kHtmlFirstRunOnly, 0u);
  // Enter clears the body's selection.
  reply->contentView->caret = 1;
  reply->contentView->selectionEnd = 3;
  reply->HandleEnterKey();
  EXPECT_EQ(reply->contentView->caret, reply->contentView->selectionEnd);

  // A picked recipient fills the TO field, recomputes the sender and closes
  // the picker.
  auto* fresh = new CMessengerComposeGump(nullptr, 10, 20, 450, 300, -1, -1, -1);
  EXPECT_EQ(RunsText(fresh->toField), kPickRecipientText);
  EXPECT_EQ(fresh->senderName, u"Alpha of Test Shard");
  fresh->HandleButtonPressed(kPickRecipientAction);
  CMessengerRecipientGump* picker = g_MessengerRecipientGump;
  ASSERT_NE(picker, nullptr);
  // The compose window stands at 10, 20 with size 450 by 300. The picker's corner equals that
  // corner plus a quarter of the size: 10 + 112 = 122 and 20 + 75 = 95.
  EXPECT_EQ(DescribeWindow(picker), "picker:122:95:400:200");
  SelectRow(picker->addressList, EntryIndex(u"Cy"));
  picker->HandleButtonPressed(3);
  EXPECT_EQ(g_MessengerRecipientGump, nullptr);
  EXPECT_EQ(fresh->recipient.index, EntryIndex(u"Cy"));
  EXPECT_EQ(RunsText(fresh->toField), u"Cy");
  // The sender name follows the recipient: it was "Alpha of Test Shard" before the pick, and
  // choosing Cy switches it. The header row has to change with it.
  EXPECT_EQ(fresh->senderName, u"");  // a kind-flagged entry: the account name
  EXPECT_EQ(fresh->headerValues[1], u"");
  // The TO field's click opens the picker; closing the window takes it along.
  fresh->toField->HandleLeftButtonDown(3, 3);
  ASSERT_NE(g_MessengerRecipientGump, nullptr);

  // A greeting card replaces the open compose window.
  MessengerMail mail;
  mail.subjectEditable = false;
  mail.subject = u"Locked";
  mail.bodyEditable = true;
  SendMessengerMail(mail);
  auto* card = dynamic_cast<CGreetingCardComposeGump*>(g_MessengerComposeGump);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(g_MessengerRecipientGump, nullptr);
  EXPECT_EQ(OpenWindows(), (std::vector<std::string>{"card:0:0:450:300:Send Message"}));
  EXPECT_EQ(card->subjectField->flags, kReadOnlyLineFlags);
  EXPECT_EQ(card->contentView->flags, 0u);
  EXPECT_EQ(RunsText(card->contentView), kBodyPlaceholder);
  EXPECT_FALSE(card->CanSend());

  // Cancel asks; yes discards the window (and the box with it).
  card->HandleButtonPressed(4);
  auto* box = dynamic_cast<CMessengerConfirmGump*>(card->firstChild);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(DescribeWindow(box), "confirm:95:55:260:190:4:You have not sent this message. Are you "
                                 "sure you want to discard it?:0");
  // Deletes the card, and the box as its child, while the box's own handler is still running.
  box->HandleButtonPressed(3);
  EXPECT_EQ(g_MessengerComposeGump, nullptr);
}

// Sends two cards from one mail structure, first with a recipient to be chosen and then with a
// given one, and follows which fields become editable, fixed or defaulted.
TEST_F(MailWindows, GreetingCardFields) {
  Connect();
  new CMessengerInboxGump(0, 0, 400, 300);
  MessengerMail mail;
  mail.chooseRecipient = true;
  mail.subjectEditable = true;
  mail.body = u"<B>Locked</B> body";
  mail.cardTitle = u"Help Email";
  mail.useAccountName = true;
  SendMessengerMail(mail);
  auto* card = dynamic_cast<CGreetingCardComposeGump*>(g_MessengerComposeGump);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->title, u"Help Email");
  EXPECT_EQ(card->subjectField->flags, kEditableLineFlags);
  EXPECT_EQ(RunsText(card->subjectField), kSubjectPlaceholder);
  EXPECT_EQ(card->contentView->flags, kHtmlReadOnly);
  EXPECT_EQ(RunsText(card->toField), kPickRecipientText);
  EXPECT_EQ(card->senderName, u"");  // the account name
  EXPECT_FALSE(card->CanSend());     // the recipient is still to be chosen

  mail.chooseRecipient = false;
  // 300 characters are more than the window keeps: the address is cut to 255.
  const std::u16string longAddress(300, u'a');
  mail.recipientAddress = longAddress;
  mail.recipientName = u"Help Desk";
  mail.useAccountName = false;
  mail.cardTitle = {};
  SendMessengerMail(mail);
  // The second mail replaced the first window, so the pointer has to be fetched again.
  card = dynamic_cast<CGreetingCardComposeGump*>(g_MessengerComposeGump);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->title, u"Send Message");
  EXPECT_EQ(card->givenAddress.size(), 255u);
  EXPECT_EQ(card->headerValues[0], u"Help Desk");
  EXPECT_EQ(card->toField, nullptr);
  EXPECT_EQ(card->senderName, u"Alpha of Test Shard");
  // A given recipient and a body supplied by the mail are enough to send. The subject was not
  // filled in and does not hold the mail back.
  EXPECT_TRUE(card->CanSend());
}

// ---- the read window ------------------------------------------------------------------

TEST_F(MailWindows, ReadWindowOpensReadsAndDeletes) {
  Connect();
  Deliver(kBook);
  Deliver(kList);
  auto* inbox = new CMessengerInboxGump(20, 10, 400, 300);
  const int32_t dee = MessageIndex(5);
  ASSERT_EQ(FindMessageBody(u"5\r\n\r\n<B>Hi</B> <A HREF=\"http://a.invalid\">x</A>"), dee);
  // Seeded as a request made by a read window, so the check below can show that opening a new one
  // drops that mark.
  g_PendingMessageRequest = {7, false, true};
  size_t queued = Sent().size();
  auto* read = new CMessengerReadGump(inbox, 0, 0, 400, 300, dee);
  // Asked for 0, 0 and 400 by 300, the window takes the inbox's corner at 20, 10 and a width of
  // 450.
  EXPECT_EQ(DescribeWindow(read), "read:20:10:450:300:" + std::to_string(dee));
  EXPECT_FALSE(g_PendingMessageRequest.byReadWindow);
  EXPECT_EQ(read->title, u"Read Message");
  EXPECT_EQ(read->headerValues[0], u"Me");
  EXPECT_EQ(read->headerValues[1], u"Dee");
  EXPECT_EQ(read->headerValues[3], u"one");
  EXPECT_EQ(read->contentView->flags, kHtmlReadOnly | kHtmlNoLinks);
  EXPECT_EQ(GetMessageRecord(dee)->readState, 1);
  EXPECT_EQ(SentSince(queued), (std::vector<std::u16string>{Line(14, u"5 1")}));

  // Reply and forward wait while a compose window is open.
  auto* compose = new CMessengerComposeGump(nullptr, 0, 0, 450, 300, -1, -1, -1);
  read->UpdateButtonStates();
  EXPECT_TRUE(read->buttons[7]->disabled);
  EXPECT_TRUE(read->buttons[10]->disabled);
  delete compose;
  read->UpdateButtonStates();
  EXPECT_FALSE(read->buttons[7]->disabled);

  // A reply from the read window for a message without its body asks for it.
  const int32_t eve = MessageIndex(6);
  // Size 0 by 0 is passed on purpose; the delete box below is placed as in a window of 450 by 300.
  auto* second = new CMessengerReadGump(inbox, 0, 0, 0, 0, eve);
  EXPECT_EQ(g_MessengerReadGump, second);  // the first one is gone
  queued = Sent().size();
  // Without a stored body the reply cannot be built yet. The window queues the request and notes
  // action 7 as pending, and the arriving body then completes the reply without another press.
  second->HandleButtonPressed(7);
  EXPECT_EQ(SentSince(queued), (std::vector<std::u16string>{Line(6, u"6")}));
  EXPECT_EQ(g_PendingMessageRequest.action, 7);
  EXPECT_TRUE(g_PendingMessageRequest.byReadWindow);
  Deliver(u"/r\r\n6\r\n\r\nBody of six");
  ASSERT_NE(g_MessengerComposeGump, nullptr);
  EXPECT_TRUE(g_MessengerComposeGump->reply);
  delete g_MessengerComposeGump;

  // Delete: the box, then code 8 and the record goes.
  second->HandleButtonPressed(8);
  auto* box = dynamic_cast<CMessengerConfirmGump*>(second->firstChild);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(DescribeWindow(box),
            "confirm:95:55:260:190:8:Are you sure you want to delete this message?:0");
  queued = Sent().size();
  box->HandleButtonPressed(3);
  EXPECT_EQ(g_MessengerReadGump, nullptr);
  EXPECT_EQ(SentSince(queued), (std::vector<std::u16string>{Line(8, u"6")}));
  EXPECT_EQ(MessageIndex(6), -1);

  // Greeting-card delete with a matching entry: code 5 with its line, then 9.
  auto* third = new CMessengerReadGump(inbox, 0, 0, 400, 300, MessageIndex(5));
  // Message 5 is from Dee, who is in the book, so this action can name her entry. It removes both
  // the entry and the message, which leaves the store empty. The question shows the bare name,
  // while the address book's version adds the comment.
  third->HandleButtonPressed(9);
  box = dynamic_cast<CMessengerConfirmGump*>(third->firstChild);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(messenger_test::Narrow(box->bodyText),
            "This will permanently delete the greeting card you gave Dee. Are you sure you "
            "want to do this?");
  queued = Sent().size();
  box->HandleButtonPressed(3);
  EXPECT_EQ(g_MessengerReadGump, nullptr);
  EXPECT_EQ(SentSince(queued),
            (std::vector<std::u16string>{Line(5, u"<9@y> \"Dee\" (friend)"), Line(9, u"")}));
  EXPECT_EQ(EntryIndex(u"Dee"), -1);
  EXPECT_EQ(MessageCount(), 0);
}

// ---- the boxes ---------------------------------------------------------------------------

TEST_F(MailWindows, BoxesAnswerTheirParents) {
  auto* parent = new AnsweringWindow();
  // The handle turns null when its window is deleted, which lets the test ask about windows whose
  // plain pointers can no longer be used.
  GumpHandle parentHandle(parent);
  struct Case {
    const char* name;
    std::function<CMessengerGump*()> open;
    int32_t button;
    std::vector<int32_t> answers;
  };
  const Case cases[] = {
      {"yes", [parent] { return new CMessengerConfirmGump(parent, 5, 5, 260, 190, 8, u"Q?", 0); },
       3, {8}},
      {"no", [parent] { return new CMessengerConfirmGump(parent, 5, 5, 260, 190, 8, u"Q?", 0); },
       4, {}},
      {"notice", [parent] { return new CMessengerNoticeGump(parent, 5, 5, 150, 100, 12, u"N"); },
       3, {12}},
      {"description",
       [parent] {
         // A width of 0 and a height of -4 are replaced by 150 and 75, so a caller may leave the
         // size to the box.
         auto* d = new CMessengerDescriptionGump(parent, 5, 5, 0, -4, 11, u"Ann", u"pal");
         EXPECT_EQ(d->width, 150);
         EXPECT_EQ(d->height, 75);
         return d;
       },
       3, {11}},
      {"description cancelled",
       [parent] { return new CMessengerDescriptionGump(parent, 5, 5, 250, 150, 11, u"A", u"b"); },
       4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Answers are cleared for each case but texts are not. One entry after the loop therefore
    // proves that the confirmed description box sent its text and the cancelled one sent none.
    parent->answers.clear();
    CMessengerGump* box = c.open();
    EXPECT_EQ(box->parent, parent);
    GumpHandle boxHandle(box);
    box->HandleButtonPressed(c.button);
    EXPECT_EQ(parent->answers, c.answers);
    EXPECT_EQ(boxHandle.Get(), nullptr);
    EXPECT_NE(parentHandle.Get(), nullptr);
  }
  EXPECT_EQ(parent->texts, (std::vector<std::u16string>{u"pal"}));

  // A parent that closes on the answer takes the box with it; the box
  // touches nothing afterwards.
  parent->closeOnAnswer = true;
  // The parent deletes itself inside the answer, so box is already gone when HandleButtonPressed
  // returns and may not be used again.
  auto* box = new CMessengerConfirmGump(parent, 5, 5, 260, 190, 3, u"Close?", 0);
  box->HandleButtonPressed(3);
  EXPECT_EQ(parentHandle.Get(), nullptr);

  // Without a parent, yes on answer 51 opens the GM chat; no only closes.
  Connect();
  auto* request = new CMessengerConfirmGump(nullptr, 10, 10, 150, 100, 51, u"GM?", 0);
  EXPECT_EQ(OpenWindows().front(), "confirm:10:10:150:100:51:GM?:0");
  request->HandleButtonPressed(4);
  EXPECT_EQ(g_GmChatGump, nullptr);
  EXPECT_TRUE(OpenWindows().empty());
  // The first request closed itself on "no", so a new box is needed to try "yes".
  request = new CMessengerConfirmGump(nullptr, 10, 10, 150, 100, 51, u"GM?", 0);
  request->HandleButtonPressed(3);
  EXPECT_NE(g_GmChatGump, nullptr);
  delete g_GmChatGump;
  EXPECT_TRUE(OpenWindows().empty());
}

// Checks a style 3 box by its pixels, since the frame and the white text cannot be told from its
// fields alone.
TEST_F(MailWindows, StyleThreeBoxDrawsItsFrameAndAView) {
  auto* box = new CMessengerConfirmGump(nullptr, 100, 100, 240, 140, 0, u"<B>Leave</B> now?", 3);
  ASSERT_NE(box->contentView, nullptr);
  EXPECT_EQ(box->contentView->flags, kBoxQuestionFlags);
  EXPECT_EQ(box->contentView->document->textColour, 0x7FFF);
  EXPECT_TRUE(box->contentView->document->links.empty());
  for (const HtmlRun& run : box->contentView->document->runs) EXPECT_EQ(run.style, 0u);
  // Style 3's buttons are the small arts.
  EXPECT_EQ(box->buttons[3]->width, 12);
  Redraw();
  EXPECT_EQ(Presented(101, 101), kStyle3Frame);
  // The last pixel of the 240 by 140 box at 100, 100. Seeing the frame colour at both corners
  // shows that the frame covers the full size.
  EXPECT_EQ(Presented(100 + 239, 100 + 139), kStyle3Frame);
  // Text drawn in white inside the view.
  int32_t vx = 0, vy = 0;
  box->contentView->LocalToScreen(vx, vy);
  // One white pixel anywhere in the view is enough, so the test does not depend on glyph shapes or
  // line breaks. The art registered in SetUp() has no 0x7FFF that could be mistaken for text.
  bool white = false;
  for (int32_t y = vy; y < vy + box->contentView->height; ++y)
    for (int32_t x = vx; x < vx + box->contentView->width; ++x) white = white || Presented(x, y) == 0x7FFF;
  EXPECT_TRUE(white);
  // Style 0 shows the question as plain body text, without a view.
  auto* plain = new CMessengerConfirmGump(nullptr, 0, 0, 150, 100, 0, u"Q", 0);
  EXPECT_EQ(plain->contentView, nullptr);
  EXPECT_EQ(plain->bodyText, u"Q");
}

// ---- indexes into emptied stores, and a refused send --------------------------------------

TEST_F(MailWindows, WindowsAfterTheStoresWereEmptied) {
  Connect();
  Deliver(kBook);
  Deliver(kList);
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  auto* book = new CMessengerAddressBookGump(inbox, 0, 0, 400, 400);
  SelectRow(book->addressList, EntryIndex(u"Ann"));
  auto* compose = new CMessengerComposeGump(nullptr, 0, 0, 450, 300, EntryIndex(u"Dee"), -1, -1);
  SetEditText(compose->contentView, u"Hello");
  // Shows that the mail was complete, so the refusal further down can come only from the lost
  // recipient.
  EXPECT_TRUE(compose->CanSend());
  auto* read = new CMessengerReadGump(inbox, 0, 0, 400, 300, MessageIndex(6));
  GumpHandle readHandle(read);

  // What a desktop save does to the stores.
  SaveDesktop();
  ResetMessageStore();
  ResetAddressBook();
  const size_t queued = Sent().size();

  // The address book shows no selection, and its actions do nothing.
  book->RebuildAddressList();
  EXPECT_EQ(book->addressList->SelectedEntry(), -1);
  EXPECT_TRUE(book->addressList->rows.empty());
  book->HandleButtonPressed(8);
  EXPECT_EQ(DescribeWindow(book->firstChild), "");
  // The compose window has no recipient left and cannot send.
  EXPECT_FALSE(compose->CanSend());
  EXPECT_EQ(RunsText(compose->toField), kPickRecipientText);
  compose->HandleButtonPressed(6);
  EXPECT_EQ(g_MessengerComposeGump, compose);
  // The read window closes at its next use.
  read->HandleButtonPressed(8);
  EXPECT_EQ(readHandle.Get(), nullptr);
  EXPECT_EQ(g_MessengerReadGump, nullptr);
  EXPECT_EQ(Sent().size(), queued);

  // Refilled, the same entry is found again; a read window whose message is
  // gone closes when it is drawn.
  Deliver(kBook);
  // No rebuild is called here: delivering the book is enough for the list to find Ann again, so
  // the selection outlives the emptied store.
  EXPECT_EQ(book->addressList->SelectedEntry(), EntryIndex(u"Ann"));
  Deliver(kList);
  read = new CMessengerReadGump(inbox, 0, 0, 400, 300, MessageIndex(6));
  // The handle is pointed at the new window, as the old one has been deleted and its handle is
  // null.
  readHandle = read;
  DeleteMessage(MessageIndex(6));
  Redraw();
  EXPECT_EQ(readHandle.Get(), nullptr);
}

TEST_F(MailWindows, ARefusedSendKeepsTheWindowAndItsText) {
  // Delivery bypasses the socket, so the book can be filled although g_GMSSock is still null.
  Deliver(kBook);
  // No messenger socket: the send is refused.
  auto* compose = new CMessengerComposeGump(nullptr, 0, 0, 450, 300, EntryIndex(u"Dee"), -1, -1);
  SetEditText(compose->contentView, u"Keep me");
  ASSERT_TRUE(compose->CanSend());
  compose->HandleButtonPressed(6);
  ASSERT_EQ(g_MessengerComposeGump, compose);
  EXPECT_EQ(compose->BodyFirstBlock(), u"Keep me");
  auto* notice = dynamic_cast<CMessengerNoticeGump*>(compose->firstChild);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->bodyText, kSendRefusedText);
  notice->HandleButtonPressed(3);
  EXPECT_EQ(g_MessengerComposeGump, compose);
  EXPECT_EQ(DescribeWindow(compose->firstChild), "");

  // With a channel the same window goes out.
  g_GMSSock = new CGMSSock();
  compose->HandleButtonPressed(6);
  EXPECT_EQ(g_MessengerComposeGump, nullptr);
  ASSERT_EQ(QueuedLines(*g_GMSSock).size(), 1u);
}

// ---- the inbox-driven flow and a frame ---------------------------------------------------

TEST_F(MailWindows, InboxReadReplyDeleteAndAFrame) {
  Connect();
  Deliver(kBook);
  auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
  Deliver(kList);
  CMessageListGump* list = inbox->messageList;
  const int32_t dee = MessageIndex(5);
  // Anchor and end on the same row select a single message, without a click.
  list->selectionAnchor = list->selectionEnd = dee;
  size_t queued = Sent().size();

  // Read: the body is asked for, then the read window opens on it.
  inbox->HandleButtonPressed(49);
  // The header lines up to the blank line and the closing dot belong to the delivery and must not
  // appear in the view.
  Deliver(u"/r\r\n5\r\nTo: x\r\n\r\nHello from Dee\r\n.\r\n");
  CMessengerReadGump* read = g_MessengerReadGump;
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(RunsText(read->contentView), u"Hello from Dee");
  // Reply from it, type and send.
  read->HandleButtonPressed(7);
  CMessengerComposeGump* reply = g_MessengerComposeGump;
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->recipient.index, EntryIndex(u"Dee"));
  SetEditText(reply->contentView, u"Thanks");
  reply->HandleButtonPressed(14);  // without the quote
  reply->HandleButtonPressed(6);
  EXPECT_EQ(g_MessengerComposeGump, nullptr);
  // The read mark appears twice: once when the read window opens and once when the reply does. The
  // mail ends after "Thanks" because the quote was switched off.
  EXPECT_EQ(SentSince(queued),
            (std::vector<std::u16string>{
                Line(6, u"5"), Line(14, u"5 1"), Line(14, u"5 1"),
                Line(7, u"To: <9@y> \"Dee\" (friend)\r\nFrom: <42@messenger.invalid> \"Alpha of "
                        u"Test Shard\"\r\nSubject: Re: one\r\n\r\nThanks")}));

  // A frame with the inbox, the read window and a new message open.
  read->x = 10;
  read->y = 10;
  inbox->x = 150;
  inbox->y = 150;
  inbox->HandleButtonPressed(12);
  CMessengerComposeGump* compose = g_MessengerComposeGump;
  ASSERT_NE(compose, nullptr);
  compose->x = 180;
  compose->y = 170;
  Redraw();
  // The read window's title bar: its text in colour 1 in the title row.
  bool title = false;
  // The band starts 16 pixels below and 12 to the right of the window's corner at 10, 10 and is
  // two pixels higher than a glyph. Any pixel of colour 1 in it counts as title text.
  for (int32_t y = 10 + 16; y < 10 + 16 + textwin_test::kGlyphH + 2; ++y)
    for (int32_t x = 10 + 12; x < 10 + 150; ++x) title = title || Presented(x, y) == 1;
  EXPECT_TRUE(title);
  // The compose window's placeholders drawn in their fields.
  for (CHtmlGump* field : {compose->toField, compose->subjectField, compose->contentView}) {
    // Starts at the field's own 0, 0 and turns it into a screen position, since a field's x and y
    // are relative to its parent.
    int32_t fx = 0, fy = 0;
    field->LocalToScreen(fx, fy);
    bool text = false;
    // Clipped to the 640 by 480 screen, so a field that reaches past the edge is not read beyond
    // the frame.
    for (int32_t y = fy; y < std::min(fy + field->height, 480); ++y)
      for (int32_t x = fx; x < std::min(fx + field->width, 640); ++x)
        text = text || Presented(x, y) == 1;
    EXPECT_TRUE(text) << messenger_test::Narrow(RunsText(field));
  }
  EXPECT_TRUE(WriteLastFrameScreenshot(::testing::TempDir() + "mail_windows.png"));
  delete compose;

  // Delete from the read window.
  queued = Sent().size();
  read->HandleButtonPressed(8);
  static_cast<CMessengerGump*>(read->firstChild)->HandleButtonPressed(3);
  EXPECT_EQ(g_MessengerReadGump, nullptr);
  EXPECT_EQ(SentSince(queued), (std::vector<std::u16string>{Line(8, u"5")}));
  EXPECT_EQ(MessageIndex(5), -1);
}

}  // namespace

namespace {

// Builds a nested set of windows, with a box and a compose window opened from the read window and
// a picker on top, then closes it in two ways. A window deleted twice or left behind would show as
// a crash or as a global that is not null.
TEST_F(MailWindows, CloseSweepsTakeEveryMailWindowOnce) {
  Connect();
  Deliver(kBook);
  Deliver(kList);
  // Round 0 sweeps all windows, round 1 deletes just the inbox and relies on ownership. The second
  // round also shows that the sweep left the stores and globals fit for opening the same windows
  // again.
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto* inbox = new CMessengerInboxGump(0, 0, 400, 300);
    new CMessengerAddressBookGump(inbox, 0, 0, 400, 400);
    auto* read = new CMessengerReadGump(inbox, 0, 0, 400, 300, 0);
    new CMessengerConfirmGump(read, 5, 5, 260, 190, 8, u"Q?", 0);
    auto* compose = new CMessengerComposeGump(read, 0, 0, 450, 300, -1, -1, -1);
    compose->HandleButtonPressed(kPickRecipientAction);
    ASSERT_NE(g_MessengerRecipientGump, nullptr);
    if (round == 0) {
      CloseAllGumpsExceptView();
    } else {
      delete inbox;  // it takes the windows it opened with it
    }
    EXPECT_EQ(g_MessengerInboxGump, nullptr);
    EXPECT_EQ(g_MessengerReadGump, nullptr);
    EXPECT_EQ(g_MessengerComposeGump, nullptr);
    EXPECT_EQ(g_MessengerAddressBookGump, nullptr);
    EXPECT_EQ(g_MessengerRecipientGump, nullptr);
    EXPECT_TRUE(OpenWindows().empty());
  }
}

}  // namespace
