// The resize handles of the fixed-width windows: the frame they open has
// the window's place and size, a held width, the minimum height of its
// window, and a maximum that leaves room below the window but never falls
// under the minimum. The journal's, the message window's and the call
// escalation's handles all lead there.
#include <gtest/gtest.h>

#include <string>

#include "services/page_queue.h"
#include "tests/windows/bulletin_fixture.h"
#include "ui/button.h"
#include "windows/journal_gump.h"
#include "ui/resize.h"

namespace {

using namespace bbtest;

// Drives the resize handlers by calling them directly on windows built in the test, then inspects
// the frame that appears in the top-level gump list. No frame is returned to the caller, so this
// search is how each test gets hold of it. It yields the first resize frame in the list, so a test
// must delete one frame before opening the next or it would examine a stale one.
CResizeGump* OpenFrame() {
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (auto* f = dynamic_cast<CResizeGump*>(g)) return f;
  return nullptr;
}

// Looks at direct children only and returns the first button with that art; a button nested deeper
// gives null.
CButtonGump* ButtonWithArt(CGump* window, int32_t art) {
  for (CGump* c = window->firstChild; c; c = c->next)
    if (auto* b = dynamic_cast<CButtonGump*>(c); b && b->artId == art) return b;
  return nullptr;
}

using ResizeHandleTest = BoardTest;

TEST_F(ResizeHandleTest, TheFrameHoldsTheWidthAndKeepsItsRangeWhenTheWindowSitsLow) {
  // The maxima in the table below are worked out from a screen 480 high, so any other height would
  // make them wrong.
  ASSERT_EQ(GetScreenHeight(), 480);
  struct Case {
    const char* what;
    int32_t y, height;
    bool message;
    int32_t minimum, maximum;
  };
  // The maximum is 480 - y - 20, raised to the minimum when smaller: y 330 leaves 130, which
  // becomes 220, and a message window at y 300 leaves 160, which becomes 260.
  const Case cases[] = {
      {"high", 60, 300, false, 220, 480 - 60 - 20},
      {"just room", 240, 220, false, 220, 220},
      {"low: the minimum is the maximum", 330, 240, false, 220, 220},
      {"message window, high", 40, 300, true, 260, 480 - 40 - 20},
      {"message window, low", 300, 260, true, 260, 260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGump* window = nullptr;
    if (c.message) {
      auto* item = new CItem(ItemSerial(9), kPlainGraphic, 0);
      window = new CBBMsgGump(item, 0, u"P", u"S", u"T", false);
    } else {
      window = new CGump(0, 0, 0, nullptr, 1, 0, 0);
      window->width = 250;
    }
    window->Link(nullptr);
    window->x = 30;
    window->y = c.y;
    window->height = c.height;
    // No mouse event runs here, so the press point is set by hand, at the window's bottom right
    // corner.
    window->pressX = window->width;
    window->pressY = window->height;
    if (c.message) OnMessageResizeClicked(window);
    else OnResizeHandlePressed(window);
    CResizeGump* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->x, 30);
    EXPECT_EQ(frame->y, c.y);
    EXPECT_EQ(frame->minimumWidth, window->width);
    EXPECT_EQ(frame->maximumWidth, window->width);
    EXPECT_EQ(frame->currentWidth, window->width);
    EXPECT_EQ(frame->minimumHeight, c.minimum);
    EXPECT_EQ(frame->maximumHeight, c.maximum);
    EXPECT_LE(frame->minimumHeight, frame->maximumHeight);
    // The starting height is limited to the range: in the low case a window 240 high starts at
    // 220.
    EXPECT_EQ(frame->currentHeight, std::clamp(c.height, c.minimum, c.maximum));
    ASSERT_NE(frame->FrameImage(0), nullptr);
    EXPECT_EQ(frame->FrameImage(0)->width, window->width);
    // The image keeps the window's own height even where the current height was limited, so the
    // low case expects 240 here.
    EXPECT_EQ(frame->FrameImage(0)->height, window->height);
    EXPECT_EQ(frame->ownerWindow.Get(), window);
    EXPECT_EQ(frame->parent, nullptr) << "linked at top level";
    // Removes the frame from the search before the next case opens its own.
    delete frame;
    delete window;
  }
}

TEST_F(ResizeHandleTest, ADeadWindowOpensNoFrame) {
  auto* window = new CGump(0, 0, 0, nullptr, 1, 0, 0);
  delete window;
  // The gump is already freed, so the handler has to reject the pointer without reading through
  // it.
  OnResizeHandlePressed(window);
  OnResizeHandlePressed(nullptr);
  EXPECT_EQ(OpenFrame(), nullptr);
}

TEST_F(ResizeHandleTest, TheJournalAndTheCallEscalationUseTheSharedHandle) {
  auto* journal = new CJournalGump(20, 40);
  journal->Link(nullptr);
  CButtonGump* handle = ButtonWithArt(journal, 2094);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->callback, &OnResizeHandlePressed);
  journal->pressX = journal->width;
  journal->pressY = journal->height;
  // The callback receives the window to resize, not the button that was pressed.
  handle->callback(journal);
  CResizeGump* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->minimumHeight, 220);
  EXPECT_EQ(frame->maximumHeight, 480 - 40 - 20);
  EXPECT_EQ(frame->maximumWidth, journal->width);
  delete frame;
  delete journal;

  auto* escalation = new CEscalateGump(7, nullptr);
  escalation->Link(nullptr);
  CButtonGump* grip = ButtonWithArt(escalation, 2094);
  ASSERT_NE(grip, nullptr);
  // Comparing the callback is enough here, since the journal part above already ran the same
  // function.
  EXPECT_EQ(grip->callback, &OnResizeHandlePressed);
  delete escalation;
}

}  // namespace
