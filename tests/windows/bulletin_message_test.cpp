// The bulletin message window: the compose editor (typing, word wrap,
// Enter, Backspace joins, the caret keys, clicks, the 80-character cap and
// the ignored keys), the post and reply buttons, growing taller, and the
// caret's pixels.
#include "tests/windows/bulletin_fixture.h"

#include <cstring>

#include "core/session.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/unicode_input.h"
#include "ui/resize.h"

namespace {

using namespace bbtest;

// These are 0xE000 plus the Windows virtual-key code, so VK_END, 0x23, becomes 0xE023. Characters,
// Enter (13) and Backspace (8) go to HandleKey as their plain codes.
constexpr int32_t kEnd = 0xE023, kHome = 0xE024, kPageUp = 0xE021, kPageDown = 0xE022,
                  kDown = 0xE028;

// Compose opens an editor through the board, Type and HandleKey feed it keys directly without
// going through the input queue, and the tests then read the window's public fields, its image or
// the bytes it sent.
class MessageTest : public BoardTest {
 protected:
  // An open board window is reused, otherwise one is opened. The new editor is found through
  // openGump, which names only the newest one, so a test with two editors must keep the pointer
  // from the first call.
  CBBMsgGump* Compose(uint32_t replyTo = 0, std::u16string_view subject = u"") {
    CBulletinBoardGump* b = board.Get() ? static_cast<CBulletinBoardGump*>(board.Get()) : Open();
    b->PostMessage(replyTo, subject);
    auto* w = static_cast<CBBMsgGump*>(boardItem->openGump);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(w && w->compose);
    return w;
  }
  static void Type(CBBMsgGump* w, std::u16string_view text) {
    for (char16_t c : text) w->HandleKey(c);
  }
  // The counted lines leave out the empty spare line that bodyLines keeps at its end.
  static std::vector<std::u16string> Counted(const CBBMsgGump* w) { return w->PostLines(); }
};

// Most significant byte first, as serials stand in the packet: 0x12345678 gives 12 34 56 78.
Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

TEST_F(MessageTest, AComposeWindowIsBuiltWithItsSubjectFocused) {
  // The poster shown in a new message comes from this global name, so it is set before Compose and
  // wiped again at the end of the test.
  std::snprintf(g_CharacterName, sizeof g_CharacterName, "Ann");
  CBBMsgGump* w = Compose(ItemSerial(5), u"RE: Hi");
  EXPECT_EQ(w->owner.Get(), boardItem);
  EXPECT_EQ(w->poster, u"Ann");
  EXPECT_EQ(w->time, u"-/-");
  EXPECT_EQ(w->replyTo, ItemSerial(5));
  EXPECT_EQ(w->width, 280);
  EXPECT_EQ(w->height, 300);
  // The body ends at 240 in a window 300 high. The buttons below are also placed by their distance
  // from the bottom, which the resize test relies on.
  EXPECT_EQ(w->bodyBottom, 300 - 10 - 50);
  ASSERT_NE(w->subjectInput, nullptr);
  EXPECT_EQ(FocusedGump.Get(), w->subjectInput);
  EXPECT_EQ(w->subjectInput->Text(), u"RE: Hi");
  EXPECT_EQ(w->lineCount, 0);
  EXPECT_EQ(w->bodyLines.size(), 1u) << "the spare line";
  EXPECT_EQ(w->button->artId, 2182);
  EXPECT_EQ(w->button->pixelExactHit, 0);
  EXPECT_EQ(w->resizeButton->y, 300 - 10 - 3);
  EXPECT_EQ(w->downArrow->y, 300 - 10 - 52);
  EXPECT_EQ(w->upArrow->y, 106);
  std::memset(g_CharacterName, 0, sizeof g_CharacterName);
}

// A glyph advances 10 pixels, so 21 characters (210) fit both the 213-pixel limit for typing and
// the 215-pixel limit for joining, and 22 do not. U+0100 has no width, so in the last case only
// the count can break the line: 81 of them give 80 and 1.
TEST_F(MessageTest, TheEditorTable) {
  struct Case {
    const char* what;
    std::function<void(CBBMsgGump*)> act;
    // The expected counted lines, without the spare one. The caret's line and column count from 0,
    // and a caretLine equal to the number of lines means the spare line.
    std::vector<std::u16string> lines;
    int32_t caretLine, caretColumn;
  };
  const std::u16string a21(21, u'a'), b20(20, u'b');
  const Case cases[] = {
      {"the first character makes line 1", [](CBBMsgGump* w) { Type(w, u"x"); }, {u"x"}, 0, 1},
      {"a word past 213 pixels moves on with the caret",
       [](CBBMsgGump* w) { Type(w, u"aaaaaaaaaa bbbbbbbbbbc"); },
       {u"aaaaaaaaaa ", u"bbbbbbbbbbc"}, 1, 11},
      {"a broken line's tail cascades on",
       [&](CBBMsgGump* w) {
         // The 42 characters have no space to break at, so they fill two lines of 21: the a's,
         // then one a with the 20 b's. The c typed at the start makes 22, which pushes an a down;
         // that line is then 22 long and pushes a b on to a third.
         Type(w, a21 + u"a" + b20);
         w->HandleKey(kPageUp);
         w->HandleKey(kHome);
         Type(w, u"c");
       },
       {u"c" + std::u16string(20, u'a'), u"aa" + std::u16string(19, u'b'), u"b"}, 0, 1},
      {"Backspace at column 0 of line 3 joins it and removes it when it fits",
       [](CBBMsgGump* w) {
         // Home puts the caret before "six" on line index 2. The join leaves it at column 3, where
         // "two" ended, and the emptied line is removed.
         Type(w, u"one");
         w->HandleKey(13);
         Type(w, u"two");
         w->HandleKey(13);
         Type(w, u"six");
         w->HandleKey(kHome);
         w->HandleKey(8);
       },
       {u"one", u"twosix"}, 1, 3},
      {"a join that does not fit 215 pixels stays two lines",
       [](CBBMsgGump* w) {
         // The joined text would be 25 characters, 250 pixels. Only 21 fit, so 6 of the 10 r's
         // move up and 4 stay, with the caret at the seam, column 15.
         Type(w, u"one");
         w->HandleKey(13);
         Type(w, std::u16string(15, u'q'));
         w->HandleKey(13);
         Type(w, std::u16string(10, u'r'));
         w->HandleKey(kHome);
         w->HandleKey(8);
       },
       {u"one", std::u16string(15, u'q') + std::u16string(6, u'r'), std::u16string(4, u'r')}, 1,
       15},
      {"Backspace of the only character leaves no line",
       [](CBBMsgGump* w) {
         // The emptied line is no longer counted, so the window is back to its state when opened:
         // no lines, the spare one and the caret at 0, 0.
         Type(w, u"z");
         w->HandleKey(8);
       },
       {}, 0, 0},
      {"Page Down stops at the last counted line",
       [](CBBMsgGump* w) {
         Type(w, u"a");
         w->HandleKey(13);
         Type(w, u"b");
         w->HandleKey(kPageUp);
         w->HandleKey(kPageDown);
       },
       {u"a", u"b"}, 1, 1},
      {"Down reaches the spare line and stops there",
       [](CBBMsgGump* w) {
         Type(w, u"a");
         w->HandleKey(13);
         Type(w, u"bb");
         w->HandleKey(kPageUp);
         w->HandleKey(kDown);
         w->HandleKey(kDown);
         w->HandleKey(kDown);
       },
       {u"a", u"bb"}, 2, 0},
      {"Tab, Escape, Insert and Delete are not typed",
       [](CBBMsgGump* w) {
         Type(w, u"k");
         for (int32_t key : {9, 27, 0xE02D, 0xE02E, 0xE0FF, 31}) w->HandleKey(key);
       },
       {u"k"}, 0, 1},
      {"a line never holds more than 80 characters",
       [](CBBMsgGump* w) { Type(w, std::u16string(81, u'\u0100')); },
       {std::u16string(80, u'\u0100'), std::u16string(1, u'\u0100')}, 1, 1},
  };
  for (const Case& c : cases) {
    // The first call opens the board and the later ones reuse it, while each case gets an editor
    // of its own. The focus then moves from the subject field, where a new window puts it, to the
    // window itself.
    CBBMsgGump* w = Compose();
    SetFocusGump(w);
    c.act(w);
    EXPECT_EQ(Counted(w), c.lines) << c.what;
    EXPECT_EQ(w->lineCount, int32_t(c.lines.size())) << c.what;
    // The rule the editor keeps after any edit: one more stored line than counted, and that last
    // one empty.
    EXPECT_EQ(int32_t(w->bodyLines.size()), w->lineCount + 1) << c.what << ": one spare line";
    EXPECT_TRUE(w->bodyLines.back().empty()) << c.what;
    EXPECT_EQ(w->caretLine, c.caretLine) << c.what;
    EXPECT_EQ(w->caretColumn, c.caretColumn) << c.what;
    delete w;
  }
}

// Line indexes 0 to 78 are counted and 79 is the spare one, 80 stored lines in all. The last 21 of
// the 100 Enters change nothing.
TEST_F(MessageTest, EnterStopsAt79LinesAndTypingOnTheSpareLineToo) {
  CBBMsgGump* w = Compose();
  SetFocusGump(w);
  for (int i = 0; i < 100; ++i) w->HandleKey(13);
  EXPECT_EQ(w->lineCount, 79);
  EXPECT_EQ(w->caretLine, 79);
  Type(w, u"x");
  EXPECT_EQ(w->lineCount, 79) << "the spare line cannot become line 80";
  EXPECT_EQ(w->bodyLines.back(), u"");
  // The view scrolled with the caret.
  EXPECT_GT(w->firstVisibleLine, 0);
}

TEST_F(MessageTest, AClickOnAScrolledLinePlacesTheCaret) {
  CBBMsgGump* w = Compose();
  SetFocusGump(w);
  for (const char16_t* t : {u"l0", u"l1", u"l2", u"abcdef", u"l4"}) {
    Type(w, t);
    w->HandleKey(13);
  }
  OnMessageScrollDownClicked(w);
  OnMessageScrollDownClicked(w);
  ASSERT_EQ(w->firstVisibleLine, 2);
  w->HandleLeftButtonDown(30 + 25, 120 + w->lineHeight + 1);
  w->HandleLeftButtonUp(30 + 25, 120 + w->lineHeight + 1);
  EXPECT_EQ(FocusedGump.Get(), w);
  EXPECT_EQ(w->caretLine, 3);
  EXPECT_EQ(w->caretColumn, 2);
  // Below the last line: the spare line at column 0.
  w->HandleLeftButtonDown(100, w->bodyBottom);
  EXPECT_EQ(w->caretLine, w->lineCount);
  EXPECT_EQ(w->caretColumn, 0);
  OnMessageScrollUpClicked(w);
  EXPECT_EQ(w->firstVisibleLine, 1);
}

TEST_F(MessageTest, TheScrollArrowsStopAtTheFirstAndTheLastLine) {
  CBBMsgGump* w = Compose();
  SetFocusGump(w);
  for (const char16_t* t : {u"l0", u"l1", u"l2"}) {
    Type(w, t);
    w->HandleKey(13);
  }
  ASSERT_GT(w->lineCount, 1);
  // Three clicks more than there are lines, to push against the limit. The last line can become
  // the first visible one, so the view never scrolls past the counted text.
  for (int i = 0; i < w->lineCount + 3; ++i) OnMessageScrollDownClicked(w);
  EXPECT_EQ(w->firstVisibleLine, w->lineCount - 1);
  for (int i = 0; i < w->lineCount + 3; ++i) OnMessageScrollUpClicked(w);
  EXPECT_EQ(w->firstVisibleLine, 0);
}

TEST_F(MessageTest, PostsCarryTheExactBytes) {
  CBBMsgGump* reply = Compose(ItemSerial(81), u"RE: Hi");
  SetFocusGump(reply);
  Type(reply, u"ab");
  reply->HandleKey(13);
  Type(reply, u"cd");
  // The post deletes the window, which leaves `reply` dangling; only the handle can be asked
  // afterwards.
  GumpHandle handle = reply;
  // Taken just before the click, so that bytes sent while the window was opened and filled are not
  // compared.
  size_t mark = Sent().size();
  OnMessagePostClicked(reply);
  // 0x1D is the whole length, 29: 4 bytes of header, two serials (8), the subject with its length
  // byte (8), the line count (1) and two lines of 4. The length of a text includes its closing
  // zero, so the six characters of "RE: Hi" give 7.
  Bytes expected = {0x71, 0x00, 0x1D, 0x05};
  for (uint8_t x : Be32(ItemSerial(80))) expected.push_back(x);
  for (uint8_t x : Be32(ItemSerial(81))) expected.push_back(x);
  for (uint8_t x : Bytes{7, 'R', 'E', ':', ' ', 'H', 'i', 0, 2, 3, 'a', 'b', 0, 3, 'c', 'd', 0})
    expected.push_back(x);
  EXPECT_EQ(SentSince(mark), expected);
  EXPECT_EQ(handle.Get(), nullptr) << "the post closes the window";

  CBBMsgGump* thread = Compose();
  SetFocusGump(thread);
  Type(thread, u"x");
  mark = Sent().size();
  OnMessagePostClicked(thread);
  // A new thread has reply serial 0. The empty subject is a single 0 length byte without a closing
  // zero, which gives 4 + 8 + 1 + 1 + 3 = 17, or 0x11.
  expected = {0x71, 0x00, 0x11, 0x05};
  for (uint8_t x : Be32(ItemSerial(80))) expected.push_back(x);
  for (uint8_t x : Bytes{0, 0, 0, 0, 0, 1, 2, 'x', 0}) expected.push_back(x);
  EXPECT_EQ(SentSince(mark), expected);

  // A compose window whose board has gone posts with board serial 0 (the
  // board item names only its newest compose window, which goes with it).
  CBBMsgGump* orphan = Compose();
  CBBMsgGump* newest = Compose();
  GumpHandle newestHandle = newest;
  // Closing the board window and releasing the item takes the newest editor along. The older one
  // survives with an owner handle that now reads null.
  delete board.Get();
  boardItem->Release();
  boardItem = nullptr;
  EXPECT_EQ(newestHandle.Get(), nullptr);
  // Checked before `orphan` is dereferenced, since it too might have been deleted with the board.
  ASSERT_TRUE(IsValidObject(orphan));
  ASSERT_EQ(orphan->owner.Get(), nullptr);
  mark = Sent().size();
  OnMessagePostClicked(orphan);
  const Bytes sent = SentSince(mark);
  ASSERT_GE(sent.size(), 12u);
  // Bytes 4 to 7 hold the board serial, after the packet id, the two length bytes and the 0x05.
  EXPECT_EQ(Bytes(sent.begin() + 4, sent.begin() + 8), (Bytes{0, 0, 0, 0}));
}

TEST_F(MessageTest, RepliesAnswerTheThreadsFirstMessage) {
  Open();
  CItem* first = Post(1, nullptr, u"Hi");
  CItem* answer = Post(2, first, u"RE: Hi");
  // A view of a thread's first message answers it.
  auto* view = new CBBMsgGump(first, 0, u"P", u"Hi", u"T", false);
  view->Link(nullptr);
  EXPECT_EQ(view->button->artId, 2180);
  OnMessageReplyClicked(view);
  auto* compose = static_cast<CBBMsgGump*>(boardItem->openGump);
  ASSERT_TRUE(compose && compose->compose);
  EXPECT_EQ(compose->replyTo, ItemSerial(1));
  EXPECT_EQ(compose->subjectInput->Text(), u"RE: Hi");
  delete compose;
  // A view of a reply answers the thread's first message too.
  auto* replyView = new CBBMsgGump(answer, ItemSerial(1), u"P", u"RE: Hi", u"T", false);
  replyView->Link(nullptr);
  OnMessageReplyClicked(replyView);
  compose = static_cast<CBBMsgGump*>(boardItem->openGump);
  ASSERT_TRUE(compose && compose->compose);
  EXPECT_EQ(compose->replyTo, ItemSerial(1));
  // The prefix is added even where the subject already has one.
  EXPECT_EQ(compose->subject, u"RE: RE: Hi");
  delete compose;
  // A long subject is cut at the 79 characters the window keeps.
  auto* longView = new CBBMsgGump(first, 0, u"P", std::u16string(79, u's'), u"T", false);
  longView->Link(nullptr);
  OnMessageReplyClicked(longView);
  compose = static_cast<CBBMsgGump*>(boardItem->openGump);
  ASSERT_TRUE(compose && compose->compose);
  EXPECT_EQ(compose->subject, u"RE: " + std::u16string(75, u's'));
  delete compose;
  // With the board closed a reply does nothing (the views close with it,
  // so a view of a message outside the board stands for it).
  auto* loose = new CItem(ItemSerial(9), kPlainGraphic, 0);
  auto* outside = new CBBMsgGump(loose, 0, u"P", u"S", u"T", false);
  outside->Link(nullptr);
  // Cleared by hand so that an editor opened by the reply would show up here as a value other than
  // null.
  boardItem->openGump = nullptr;
  OnMessageReplyClicked(outside);
  EXPECT_EQ(boardItem->openGump, nullptr);
  // Closing the board window also releases the messages in it, so the first message can no longer
  // be found by its serial.
  delete board.Get();
  EXPECT_EQ(FindObjectBySerial(ItemSerial(1)), nullptr);
}

TEST_F(MessageTest, GrowingTallerMovesTheBottomAndShowsMoreLines) {
  auto* item = new CItem(ItemSerial(9), kPlainGraphic, 0);
  auto* view = new CBBMsgGump(item, 0, u"P", u"S", u"T", false);
  // Thirty lines are more than either height can show, so the number of rows drawn depends on the
  // window's height alone.
  for (int i = 0; i < 30; ++i) view->AddBodyLine(u"line");
  view->RenderText();
  view->Link(nullptr);
  const int32_t lh = view->lineHeight;
  const int32_t resizeY = view->resizeButton->y, downY = view->downArrow->y;
  const int32_t replyY = view->button->y, thumbMax = view->thumb->maximumY;
  // Tells whether row k is drawn, by a pixel inside its first letter: glyphs are solid and 9 wide
  // from x 30. The image is fetched on each call, so the answer after Resize comes from the
  // current one.
  auto drawn = [&](int32_t k) {
    const GumpImage* image = view->FrameImage(0);
    return image->At(31, 120 + k * lh + 1) == 0x8842;
  };
  // The row that reaches the bottom edge of the body. With a line height of 18, for example, (240
  // - 120) / 18 is 6, and row 7 would start at 246, below the edge at 240.
  const int32_t lastOld = (view->bodyBottom - 120) / lh;
  EXPECT_FALSE(drawn(lastOld + 1));
  view->Resize(view->width, 400, 0);
  EXPECT_EQ(view->height, 400);
  EXPECT_EQ(view->resizeButton->y, resizeY + 100);
  EXPECT_EQ(view->downArrow->y, downY + 100);
  EXPECT_EQ(view->button->y, replyY + 100);
  EXPECT_EQ(view->upArrow->y, 106);
  EXPECT_EQ(view->thumb->maximumY, thumbMax + 100);
  EXPECT_EQ(view->bodyBottom, 400 - 10 - 50);
  EXPECT_TRUE(drawn(lastOld + 1));
  EXPECT_EQ(view->FrameImage(1)->height, 400);
  EXPECT_EQ(view->FrameImage(1)->At(31, 35), 0x1117) << "the header's divider stays";

  // The resize frame never gets a maximum below the minimum 260.
  view->y = 450;
  OnMessageResizeClicked(view);
  CResizeGump* frame = nullptr;
  // The click handler returns nothing, so the frame is looked for in the list of top-level
  // windows, and the debug name is compared before the cast.
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (std::string(g->GetDebugName()) == "resize gump") frame = static_cast<CResizeGump*>(g);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->minimumHeight, 260);
  EXPECT_EQ(frame->maximumHeight, 260);
  // Equal limits fix the width, so the frame can change only the height.
  EXPECT_EQ(frame->minimumWidth, view->width);
  EXPECT_EQ(frame->maximumWidth, view->width);
  delete frame;
}

TEST_F(MessageTest, TheCaretStandsOnTheSpareLineAndGoesWithTheFocus) {
  CBBMsgGump* w = Compose();
  SetFocusGump(w);
  Type(w, u"ab");
  w->HandleKey(13);
  Type(w, u"cd");
  w->HandleKey(kDown);
  ASSERT_EQ(w->caretLine, 2);
  ASSERT_EQ(w->lineCount, 2);
  Redraw();
  const int32_t caretY = 120 + 2 * w->lineHeight + 3;
  const GumpImage* image = w->FrameImage(0);
  EXPECT_EQ(image->At(30, caretY), 0x8842);
  EXPECT_EQ(image->At(38, caretY + 9), 0x8842);
  EXPECT_NE(image->At(30, caretY - 1), 0x8842);
  // The frame and the window's image may differ in the top bit, so both sides are masked: 0x8842
  // is compared as 0x0842.
  EXPECT_EQ(At(w->x + 30, w->y + caretY) & 0x7FFF, 0x8842 & 0x7FFF);
  EXPECT_EQ(At(w->x + 30, w->y + 120 + w->lineHeight) & 0x7FFF, 0x8842 & 0x7FFF) << "line 2";
  // Losing the focus redraws the window's own image, so the test reads it again without a Redraw.
  ReleaseFocus();
  EXPECT_NE(w->FrameImage(0)->At(30, caretY), 0x8842) << "no caret without the focus";
}

}  // namespace
