// The bulletin board window: the threaded list and its scrolling, the two
// kinds of click on a line, dragging, the request for a message, and
// closing with the board's contents; the pixels of the fold icons and the
// line text.
#include "tests/windows/bulletin_fixture.h"

#include "ui/button.h"
#include "ui/controls.h"
#include "view/cursor.h"

namespace {

using namespace bbtest;

Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// Builds the 12-byte request the client is expected to send: a four-byte head, then the board's
// and the message's serials, high byte first. Here sub 4 asks for a summary and 3 for the message
// itself.
Bytes Request(uint8_t sub, uint32_t board, uint32_t message) {
  Bytes b = {0x71, 0x00, 0x0C, sub};
  for (uint8_t x : Be32(board)) b.push_back(x);
  for (uint8_t x : Be32(message)) b.push_back(x);
  return b;
}

// A hidden line is given as minus its y, so one list checks both place and visibility. This works
// as long as the lines lie at positive positions, as they do from 159 down.
std::vector<int32_t> Ys(const CBulletinBoardGump* b) {
  std::vector<int32_t> ys;
  for (const CBBLineGump* l : b->lines) ys.push_back(l->visible ? l->y : -l->y);
  return ys;
}

TEST_F(BoardTest, TheBoardOpensCentredWithItsButtons) {
  CBulletinBoardGump* b = Open();
  EXPECT_EQ(b->x, (640 - 400) / 2);
  EXPECT_EQ(b->y, (480 - 350) / 2);
  EXPECT_EQ(boardItem->openContainerGump, b);
  EXPECT_EQ(b->postButton->x, 21);
  EXPECT_EQ(b->postButton->width, 72);
  EXPECT_EQ(b->postButton->height, 80);
  EXPECT_EQ(b->upButton->kind, CButtonGump::kAutoRepeat);
  EXPECT_EQ(b->downButton->y, 320);
  // A message put into the open board asks for its summary.
  const size_t mark = Sent().size();
  auto* item = new CItem(ItemSerial(81), kPlainGraphic, 0);
  item->AddToContainer(boardItem, 1, 1, 0);
  EXPECT_EQ(SentSince(mark), Request(4, ItemSerial(80), ItemSerial(81)));
}

TEST_F(BoardTest, TheListKeepsThreadsRepliesAndScrolling) {
  CBulletinBoardGump* b = Open();
  // Ten threads: nine shown 18 apart from 159, the tenth (321) hidden.
  std::vector<CItem*> threads;
  for (uint32_t n = 1; n <= 10; ++n) threads.push_back(Post(n));
  std::vector<int32_t> expected;
  for (int32_t k = 0; k < 9; ++k) expected.push_back(159 + 18 * k);
  expected.push_back(-321);
  EXPECT_EQ(Ys(b), expected);
  EXPECT_EQ(b->lineCount, 10);
  EXPECT_EQ(b->firstShown.Get(), LineOf(threads[0]));

  // The cases run in order on the same board, each starting from the state the one before it left.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<int32_t> ys;  // the first four lines (negative: hidden)
  };
  // Filled in only when the cases run, hence captured by reference; the checks after the loop need
  // them too.
  CItem* reply = nullptr;
  CItem* reply2 = nullptr;
  const Case cases[] = {
      {"a reply to a folded thread is hidden and moves nothing",
       [&] { reply = Post(11, threads[0]); }, {159, -177, 177, 195}},
      {"opening the thread moves every later line down 18",
       [&] { LineOf(threads[0])->ToggleThread(1, 1); }, {159, 177, 195, 213}},
      {"a second reply goes after the first, before the next thread",
       [&] { reply2 = Post(12, threads[0]); }, {159, 177, 195, 213}},
      {"folding hides both and moves the rest up",
       [&] { LineOf(threads[0])->ToggleThread(1, 1); }, {159, -177, -177, 177}},
  };
  // A hidden line keeps a place but takes no room. The folded reply and the next thread both stand
  // at 177; opening the thread leaves the reply there and pushes the next thread to 195.
  for (const Case& c : cases) {
    c.act();
    const std::vector<int32_t> ys = Ys(b);
    EXPECT_EQ(std::vector<int32_t>(ys.begin(), ys.begin() + 4), c.ys) << c.what;
  }
  EXPECT_EQ(b->lines[1], LineOf(reply));
  EXPECT_EQ(b->lines[2], LineOf(reply2));
  // A reply is set in by 20 from its thread, whose line starts at x 109.
  EXPECT_EQ(LineOf(reply)->x, 129);
  EXPECT_EQ(LineOf(reply)->width, 226);
  // The state is 0 for a folded thread, 1 for an open one and -1 for one without replies, which
  // has no icon.
  EXPECT_EQ(LineOf(threads[0])->threadState, 0);

  // Removing the replies gives the parent its no-icon state back.
  reply->RemoveFromWorld();
  EXPECT_EQ(LineOf(threads[0])->threadState, 0);
  // Only the loss of the last reply changes the state; with one of the two gone, the thread was
  // still a folded one.
  reply2->RemoveFromWorld();
  EXPECT_EQ(LineOf(threads[0])->threadState, -1);
  EXPECT_EQ(b->lineCount, 10);
  // Removing the first shown line: the next one takes its place.
  threads[0]->RemoveFromWorld();
  EXPECT_EQ(b->firstShown.Get(), LineOf(threads[1]));
  EXPECT_EQ(LineOf(threads[1])->y, 159);
  // It moves from 321, just below the list, to 303, the ninth and last row shown.
  EXPECT_TRUE(LineOf(threads[9])->visible) << "the tenth line moved up into the list";
  EXPECT_EQ(b->lineCount, 9);
}

TEST_F(BoardTest, TheThumbMapsOntoTheListedLines) {
  CBulletinBoardGump* b = Open();
  std::vector<CItem*> t;
  for (uint32_t n = 1; n <= 10; ++n) t.push_back(Post(n));
  // If this reply were counted, the thumb would be spread over eleven lines and the indices below
  // would no longer fit.
  Post(20, t[2]);  // folded: not listed
  const int32_t span = b->thumb->Span();
  struct Case {
    int32_t position;
    size_t first;
  };
  // The thumb's range is shared out among ten lines: halfway gives index 5, and the very end still
  // gives the last line, 9, rather than one past it.
  const Case cases[] = {{0, 0}, {span / 2, 5}, {span - 1, 9}, {span, 9}};
  for (const Case& c : cases) {
    b->HandleThumbMove(c.position, span, b->thumb);
    EXPECT_EQ(b->firstShown.Get(), LineOf(t[c.first])) << c.position;
    EXPECT_EQ(LineOf(t[c.first])->y, 159);
    EXPECT_EQ(LineOf(t[0])->y, 159 - 18 * int32_t(c.first));
  }
  // The arrows move one listed line and place the thumb (index, listed - 1).
  b->HandleThumbMove(0, span, b->thumb);
  OnBoardScrollDownClicked(b);
  EXPECT_EQ(b->firstShown.Get(), LineOf(t[1]));
  // Index 1 of a highest index of 9: 139 * 1 / 9 is 15 in whole numbers, so the thumb stands at
  // 177.
  EXPECT_EQ(b->thumb->y, 162 + (300 - 162 + 1) * 1 / 9);
  OnBoardScrollUpClicked(b);
  // One click more than needed, to check that the list stops at its first line.
  OnBoardScrollUpClicked(b);
  EXPECT_EQ(b->firstShown.Get(), LineOf(t[0]));
  EXPECT_EQ(b->thumb->y, 162);
}

TEST_F(BoardTest, ArrowsOfAnEmptyBoardLeaveTheThumb) {
  CBulletinBoardGump* b = Open();
  // Neither the top of the track, 162, nor a place a handler would choose, so a thumb still at 200
  // was not touched. With no listed line there is no index to place it by.
  b->thumb->y = 200;
  OnBoardScrollDownClicked(b);
  OnBoardScrollUpClicked(b);
  b->HandleThumbMove(10, 100, b->thumb);
  EXPECT_EQ(b->thumb->y, 200);
  EXPECT_EQ(b->firstShown.Get(), nullptr);
}

TEST_F(BoardTest, ThePostButtonOpensAnEmptyComposeWindow) {
  CBulletinBoardGump* b = Open();
  b->postButton->callback(b);
  auto* compose = static_cast<CBBMsgGump*>(boardItem->openGump);
  ASSERT_TRUE(compose && compose->compose);
  // A parent of 0 means the message starts a new thread.
  EXPECT_EQ(compose->replyTo, 0u);
  EXPECT_EQ(compose->subject, u"");
}

TEST_F(BoardTest, SingleClicksToggleOnTheIconAndDoubleClicksAskOnce) {
  CBulletinBoardGump* b = Open();
  CItem* a = Post(1);
  Post(2, a);
  CBBLineGump* line = LineOf(a);
  // Press and release have their own x, because the line judges the two separately: releasing on
  // the icon toggles at once, while a single click carried out later goes by where it was pressed.
  auto click = [&](int32_t downX, int32_t upX, int32_t y) {
    line->HandleLeftButtonDown(downX, y);
    line->HandleLeftButtonUp(upX, y);
  };
  // After 501 the waiting single click is carried out on the next tick. It also keeps two clicks
  // from being paired as a double click, while the 100 used below still pairs them.
  auto later = [&] {
    g_Now += 501;
    line->HandleMouseTick();
  };
  // At x < 22 at once, and the waiting click does not toggle back.
  click(5, 5, 5);
  EXPECT_EQ(line->threadState, 1);
  later();
  EXPECT_EQ(line->threadState, 1);
  // At x 30 nothing, then or later.
  click(30, 30, 5);
  EXPECT_EQ(line->threadState, 1);
  later();
  EXPECT_EQ(line->threadState, 1);
  // Pressed on the icon, released at x 30: the mouse tick toggles.
  click(5, 30, 5);
  EXPECT_EQ(line->threadState, 1);
  later();
  EXPECT_EQ(line->threadState, 0);
  // Pressed off the icon's area (art 5401 is 14 x 14): nothing.
  click(16, 30, 16);
  later();
  EXPECT_EQ(line->threadState, 0);

  // A double click asks once until a body comes.
  const size_t mark = Sent().size();
  click(40, 40, 5);
  g_Now += 100;
  click(40, 40, 5);
  EXPECT_TRUE(g_BulletinRequestPending);
  EXPECT_EQ(SentSince(mark), Request(3, ItemSerial(80), ItemSerial(1)));
  later();
  click(40, 40, 5);
  g_Now += 100;
  click(40, 40, 5);
  // Still the 12 bytes of the first request: the second double click sends nothing while an answer
  // is pending.
  EXPECT_EQ(SentSince(mark).size(), 12u);
  // A reply's double click remembers its parent for the view.
  g_BulletinRequestPending = false;
  CBBLineGump* replyLine = LineOf(static_cast<CItem*>(FindObjectBySerial(ItemSerial(2))));
  // The thread was folded again above, so it must be opened for its reply to be visible.
  line->ToggleThread(1, 1);
  ASSERT_TRUE(replyLine->visible);
  replyLine->HandleLeftButtonDown(40, 5);
  replyLine->HandleLeftButtonUp(40, 5);
  replyLine->HandleLeftButtonDown(40, 5);
  replyLine->HandleLeftButtonUp(40, 5);
  EXPECT_EQ(g_BulletinRequestParent, ItemSerial(1));
  EXPECT_EQ(SentSince(mark).size(), 24u);
  (void)b;
}

TEST_F(BoardTest, ClosingTheBoardEndsTheRequestSoAReopenedBoardCanAsk) {
  Open();
  CItem* a = Post(1);
  CBBLineGump* line = LineOf(a);
  line->HandleLeftButtonDown(40, 5);
  line->HandleLeftButtonUp(40, 5);
  line->HandleLeftButtonDown(40, 5);
  line->HandleLeftButtonUp(40, 5);
  ASSERT_TRUE(g_BulletinRequestPending);
  // The request must end with the board. If the flag stayed set, the double click on the reopened
  // board would send nothing.
  delete board.Get();
  EXPECT_FALSE(g_BulletinRequestPending);
  Open();
  // The message went with the board, so it is posted again under the same serial; the old line
  // pointer is no longer valid.
  line = LineOf(Post(1));
  const size_t mark = Sent().size();
  line->HandleLeftButtonDown(40, 5);
  line->HandleLeftButtonUp(40, 5);
  line->HandleLeftButtonDown(40, 5);
  line->HandleLeftButtonUp(40, 5);
  EXPECT_EQ(SentSince(mark), Request(3, ItemSerial(80), ItemSerial(1)));
}

TEST_F(BoardTest, DraggingALineMovesTheBoardKeptOnTheScreen) {
  CBulletinBoardGump* b = Open();
  CBBLineGump* line = LineOf(Post(1));
  const int32_t x0 = b->x, y0 = b->y;
  line->HandleLeftButtonDown(40, 5);
  // Measured from the press at (40, 5), this is a move of 10 right and 20 down, which the board
  // follows.
  line->HandleCapturedMouseMove(50, 25);
  EXPECT_EQ(b->x, x0 + 10);
  EXPECT_EQ(b->y, y0 + 20);
  EXPECT_EQ(line->x, 109) << "the line stays in its place on the board";
  // However far the drag goes, at least 50 pixels of the board stay on the screen at the right.
  line->HandleCapturedMouseMove(40 + 5000, 5);
  EXPECT_LE(b->x, 640 - 50);
  line->HandleLeftButtonUp(40, 5);
  line->HandleCapturedMouseMove(0, 0);
  EXPECT_LE(b->x, 640 - 50) << "released: no more moves";
}

TEST_F(BoardTest, ARightClickOnALineClosesTheBoardWithItsContents) {
  CBulletinBoardGump* b = Open();
  CItem* a = Post(1);
  CItem* r = Post(2, a);
  auto* view = new CBBMsgGump(r, ItemSerial(1), u"P", u"S", u"T", false);
  view->Link(nullptr);
  // Clear of the board, which spans x 120 to 520, so the right click below lands on the line and
  // not on this view.
  view->x = 600;
  GumpHandle viewHandle = view;
  CBBLineGump* line = LineOf(a);
  int32_t sx = 40, sy = 5;
  // The mouse functions take screen coordinates, so the point goes through the normal search for
  // the window under the pointer.
  line->LocalToScreen(sx, sy);
  OnRightButtonDown(sx, sy);
  OnRightButtonUp(sx, sy);
  // The pointer is only looked up, not followed, as the board has been deleted by now.
  EXPECT_FALSE(IsValidObject(b));
  EXPECT_EQ(viewHandle.Get(), nullptr) << "the view closed with its message";
  EXPECT_EQ(FindObjectBySerial(ItemSerial(1)), nullptr);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(2)), nullptr);
  EXPECT_EQ(boardItem->contents, nullptr);
  EXPECT_EQ(boardItem->openContainerGump, nullptr);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(80)), boardItem);
}

TEST_F(BoardTest, AReplyWhoseParentWentStandsAsAThread) {
  CBulletinBoardGump* b = Open();
  CItem* a = Post(1);
  CItem* r = Post(2, a);
  Post(3);
  EXPECT_FALSE(LineOf(r)->visible);
  a->RemoveFromWorld();
  delete a;
  // The reply was hidden under its folded parent. Without the parent it must be listed by itself,
  // and it takes the first row.
  EXPECT_TRUE(b->IsListed(LineOf(r)));
  EXPECT_TRUE(LineOf(r)->visible);
  EXPECT_EQ(LineOf(r)->y, 159);
  // A summary whose parent has no line is a thread of its own.
  auto* loose = new CItem(ItemSerial(77), kPlainGraphic, 0);
  CItem* orphan = Post(4, loose);
  EXPECT_FALSE(LineOf(orphan)->isReply);
  EXPECT_TRUE(LineOf(orphan)->visible);
}

TEST_F(BoardTest, PixelsOfFoldIconsAndLineText) {
  CBulletinBoardGump* b = Open();
  CItem* folded = Post(1, nullptr, u"Hi");
  Post(2, folded);
  CItem* open = Post(3);
  Post(4, open);
  LineOf(open)->ToggleThread(1, 1);
  Post(5);
  // The screen pixels read below exist only after this draw, so all posting and unfolding has to
  // come before it.
  Redraw();
  const int32_t left = b->x + 109;
  const int32_t row0 = b->y + LineOf(folded)->y, row2 = b->y + LineOf(open)->y;
  EXPECT_EQ(At(left, row0), kFoldedColour);
  EXPECT_EQ(At(left + 11, row0 + 11), kFoldedColour);
  EXPECT_EQ(At(left, row2), kOpenColour);
  const int32_t row4 = b->y + LineOf(static_cast<CItem*>(FindObjectBySerial(ItemSerial(5))))->y;
  EXPECT_EQ(At(left + 1, row4 + 1), kBoardColour) << "no icon without replies";
  // Past the icon's area the line's own art shows.
  EXPECT_EQ(At(left + 18, row0 + 1), kLineArtColour);
  // The text in 0x8842 from x = 6 + 24 (the glyph is 9 wide, 10 high).
  const GumpImage* image = LineOf(folded)->FrameImage(0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->At(30, 0), 0x8842);
  EXPECT_EQ(image->At(38, 9), 0x8842);
  EXPECT_NE(image->At(29, 0), 0x8842);
  // The line's image carries the top bit, 0x8842, so only the low 15 bits are compared on the
  // screen.
  EXPECT_EQ(At(left + 30, row0) & 0x7FFF, 0x8842 & 0x7FFF);
  EXPECT_EQ(LineOf(folded)->text, u"P - Hi [T]");
}

}  // namespace
