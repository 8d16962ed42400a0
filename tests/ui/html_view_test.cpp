// The HTML view (scrolling, editing, links, frame) and the tooltip box,
// with an end-to-end pass through the screen redraw and the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/wide_string.h"
#include "platform/process.h"
#include "tests/ui/html_fixture.h"
#include "ui/gump_list.h"
#include "ui/html_gump.h"
#include "ui/tooltip_gump.h"

using control_test::RecordingWindow;
using html_test::HtmlTest;

namespace {

// Drives HTML views and tooltip boxes through their key, mouse and scroll handlers, then checks
// text, caret, scroll position, frame pixels and opened links. HtmlViewTest supplies a linked
// parent window, and View builds a view inside it. The last two tests go through the global
// pointer functions and Redraw instead, reading the presented screen or the recorded URLs. The cut
// buffer, the headless Shift key, the tooltip font setting and the URL list are global, so tests
// set them first or compare with an earlier count.
uint32_t g_Now = 0;
uint32_t Now() { return g_Now; }

class HtmlViewTest : public HtmlTest {
 protected:
  // The base SetUp comes first because it installs the fonts and art that views need. The cut
  // buffer is global and would otherwise carry text over from an earlier test.
  void SetUp() override {
    HtmlTest::SetUp();
    window = new RecordingWindow(0, 0, 400, 300);
    window->Link(nullptr);
    g_HtmlCutBuffer.clear();
  }
  void TearDown() override {
    // The key state lives in the headless display, not in the view, so a test that ends with Shift
    // held would pass it on to the next one.
    Shift(false);
    HtmlTest::TearDown();
  }
  CHtmlGump* View(uint32_t flags, std::u16string_view text, int32_t w = 200, int32_t h = 100) {
    // The id 7 is what the parent receives in ParentNotificationAndShiftResize, as "pressed:7".
    auto* v = new CHtmlGump(window, 7, flags, 0, true);
    v->SetRect(10, 10, w, h);
    v->SetText(text, 0x7FFF);
    return v;
  }
  static void Shift(bool down) { platform::GetHeadlessDisplay()->SetKeyDown(0x10, down); }
  static std::u16string Text(CHtmlGump* v) { return v->document->EditText(); }
  // Sends characters one by one through HandleKey, so the checks for length and missing glyphs
  // apply to each, unlike SetText.
  static void Type(CHtmlGump* v, std::u16string_view s) {
    for (char16_t c : s) v->HandleKey(c);
  }
  RecordingWindow* window = nullptr;
};

TEST_F(HtmlViewTest, ReadOnlyIgnoresEditsAndEscapeClearsTheCaret) {
  CHtmlGump* v = View(kHtmlReadOnly | kHtmlNoScrollBar, u"abc");
  v->caret = 1;
  v->selectionEnd = 2;
  // Backspace, Tab, Enter, a letter, Left, Right and Delete. Codes from 0xE000 carry a Windows
  // virtual key in the low byte, as in 0xE02E for Delete (0x2E). Even the arrows must leave the
  // caret at 1.
  for (int32_t key : {8, 9, 13, int('x'), 0xE025, 0xE027, 0xE02E}) v->HandleKey(key);
  EXPECT_EQ(Text(v), u"abc");
  EXPECT_EQ(v->caret, 1);
  v->HandleKey(27);
  EXPECT_EQ(v->caret, -1);
  EXPECT_EQ(v->selectionEnd, -1);
}

// The view links itself into its parent only when asked to; otherwise it
// stays out of every list until its owner links it.
TEST_F(HtmlViewTest, LinksIntoItsParentOnlyWhenAsked) {
  auto* linked = new CHtmlGump(window, 1, kHtmlNoScrollBar, 0, true);
  EXPECT_EQ(linked->parent, window);
  EXPECT_EQ(window->firstChild, linked);
  // Taken after the window and the first view exist, so a change could come only from the loose
  // view landing in the top-level list.
  CGump* const topHead = g_TopLevelHead;
  auto* loose = new CHtmlGump(window, 2, kHtmlNoScrollBar, 0, false);
  EXPECT_EQ(loose->parent, nullptr);
  EXPECT_EQ(window->firstChild, linked);
  EXPECT_EQ(window->lastChild, linked);
  EXPECT_EQ(g_TopLevelHead, topHead);
  EXPECT_EQ(loose->next, nullptr);
  EXPECT_EQ(loose->prev, nullptr);
  loose->Link(window);
  EXPECT_EQ(loose->parent, window);
  // Link puts the newcomer at the front, so the older view becomes its next sibling.
  EXPECT_EQ(window->firstChild, loose);
  EXPECT_EQ(loose->next, linked);
}

// Each step starts from the text and caret the previous one left, so the order matters. After the
// cut, " world" has 6 characters; End moves the caret to 6 and the paste of 5 brings it to 11.
TEST_F(HtmlViewTest, EditingKeys) {
  CHtmlGump* v = View(kHtmlNoScrollBar, u"hello world");
  v->caret = 0;
  v->selectionEnd = 5;
  Shift(true);
  v->HandleKey(0xE02E);  // Shift+Delete cuts
  EXPECT_EQ(Text(v), u" world");
  EXPECT_EQ(g_HtmlCutBuffer, u"hello");
  Shift(false);
  v->HandleKey(0xE023);
  Shift(true);
  v->HandleKey(0xE02D);  // Shift+Insert pastes
  EXPECT_EQ(Text(v), u" worldhello");
  EXPECT_EQ(v->caret, 11);
  v->HandleKey(0xE025);  // Shift+Left: the selection end only
  EXPECT_EQ(v->caret, 11);
  EXPECT_EQ(v->selectionEnd, 10);
  Shift(false);
  // The selection runs from 11 back to 10, so Backspace removes just the final 'o', whichever end
  // the caret is on.
  v->HandleKey(8);  // deletes the selection
  EXPECT_EQ(Text(v), u" worldhell");
  v->HandleKey(0xE024);
  v->HandleKey(0xE02E);  // Delete at the caret
  EXPECT_EQ(Text(v), u"worldhell");
  // Tab inserts four spaces at the caret, which Home had put at 0, so the Enter below splits the
  // text at 4 and leaves 4 + 1 + 9 = 14 characters.
  v->HandleKey(9);
  EXPECT_EQ(Text(v), u"    worldhell");
  v->HandleKey(13);
  EXPECT_EQ(Text(v), u"    \nworldhell");
  v->HandleKey(0xE026);  // Up: back to the first line
  EXPECT_LE(v->caret, 4);
  v->HandleKey(0x4E00);  // no glyph in the font: ignored
  EXPECT_EQ(Text(v).size(), 14u);
}

// The length is tested before the insertion, so a text of exactly the limit still takes one more
// character: 100 becomes 101 and the second 'b' is refused. Without the single-line flag the same
// rule holds at 30000.
TEST_F(HtmlViewTest, LengthLimits) {
  CHtmlGump* one = View(kHtmlNoScrollBar | kHtmlSingleLine, std::u16string(100, u'a'));
  one->caret = one->selectionEnd = 100;
  Type(one, u"bb");
  EXPECT_EQ(Text(one).size(), 101u);  // refused once longer than 100
  one->HandleKey(13);
  EXPECT_EQ(Text(one).size(), 101u);
  CHtmlGump* many = View(kHtmlNoScrollBar, std::u16string(30000, u'a'));
  many->caret = many->selectionEnd = 0;
  Type(many, u"bb");
  EXPECT_EQ(Text(many).size(), 30001u);
}

TEST_F(HtmlViewTest, Scrolling) {
  std::u16string lines;
  for (int i = 0; i < 40; ++i) lines += u"line<BR>";
  CHtmlGump* v = View(kHtmlReadOnly, lines);
  // The steps below need room: a short document would clamp at its end before position 50 and hide
  // the wheel's step.
  ASSERT_GT(v->scrollMaximum, 100);
  v->ScrollTo(50);
  // One notch moves 10 pixels, and a positive count scrolls up, so 50 becomes 40. Larger turns
  // stop at 0 and at scrollMaximum.
  v->HandleMouseWheel(0, 0, 1);
  EXPECT_EQ(v->scrollPosition, 40);
  v->HandleMouseWheel(0, 0, 10);
  EXPECT_EQ(v->scrollPosition, 0);
  v->HandleMouseWheel(0, 0, -1000);
  EXPECT_EQ(v->scrollPosition, v->scrollMaximum);
  v->ScrollTo(0);
  // Button 1 moves down by one 18-pixel line and button 0 moves back up.
  v->HandleScrollBarButton(1, v->scrollBar);
  EXPECT_EQ(v->scrollPosition, 18);
  v->HandleScrollBarButton(0, v->scrollBar);
  EXPECT_EQ(v->scrollPosition, 0);
  // The arguments are a thumb position and its range, scaled to scrollMaximum. A range of 0 has no
  // ratio, so the position must stay at 0 rather than divide by it; 1 of 2 gives half the maximum.
  v->HandleScrollBarMove(5, 0, v->scrollBar);  // a zero range
  EXPECT_EQ(v->scrollPosition, 0);
  v->HandleScrollBarMove(1, 2, v->scrollBar);
  EXPECT_EQ(v->scrollPosition, v->scrollMaximum / 2);
}

TEST_F(HtmlViewTest, ParentNotificationAndShiftResize) {
  CHtmlGump* v = View(kHtmlReadOnly | kHtmlNoFrame | kHtmlNotifyParent, u"x");
  v->HandleLeftButtonDown(5, 5);
  EXPECT_EQ(window->pressedButtonId, 7);
  EXPECT_NE(std::find(window->events.begin(), window->events.end(), "pressed:7"),
            window->events.end());
  v->shiftResizes = 1;
  Shift(true);
  v->HandleLeftButtonDown(50, 50);
  // The drag of -550 would take the 200 by 100 view below zero, so both sides stop at 30.
  v->HandleCapturedMouseMove(-500, -500);
  EXPECT_EQ(v->width, 30);
  EXPECT_EQ(v->height, 30);
  // Movement counts from the previous pointer position, not from the press: +20 and +30 from
  // (-500, -500) give 50 by 60. Measured from (50, 50), both sides would still be at the minimum.
  v->HandleCapturedMouseMove(-480, -470);
  EXPECT_EQ(v->width, 50);
  EXPECT_EQ(v->height, 60);
  v->HandleLeftButtonUp(0, 0);
  v->SetRect(0, 0, 100000, 100000);  // sizes from the server are capped
  EXPECT_EQ(v->width, kHtmlMaxViewSide);
}

TEST_F(HtmlViewTest, TheFrameUsesItsArt) {
  struct Case {
    uint32_t flags;
    uint16_t base;
    int32_t edge;
  };
  // The default frame uses the 6-pixel art; either flag 0x2000 or a single-line view selects the
  // 5-pixel art. Empty text keeps ink off the centre piece.
  for (const Case& c : {Case{kHtmlNoScrollBar, 0x0200, 6}, Case{kHtmlNoScrollBar | 0x2000, 0x0100, 5},
                        Case{kHtmlNoScrollBar | kHtmlSingleLine, 0x0100, 5}}) {
    CHtmlGump* v = View(c.flags | kHtmlReadOnly, u"", 40, 40);
    const GumpImage& image = *v->FrameImage(0);
    // The nine pieces: corners, edges and centre, each in its art's colour.
    const int32_t e = c.edge, far = 40 - 1;
    // Points run row by row in piece order. Coordinate e is the first pixel past a corner and far
    // is the last pixel, 39, so a corner drawn one pixel too wide or too narrow shows up.
    const std::pair<int32_t, int32_t> points[9] = {{0, 0},   {e, 0},   {far, 0},
                                                   {0, e},   {e, e},   {far, e},
                                                   {0, far}, {e, far}, {far, far}};
    for (int32_t k = 0; k < 9; ++k)
      EXPECT_EQ(image.At(points[k].first, points[k].second), c.base + k) << c.flags << " " << k;
    // The text area is what the frame leaves, with exclusive right and bottom edges: 6, 6, 34, 34
    // for the 6-pixel art.
    EXPECT_EQ(v->textArea, (GumpRect{e, e, 40 - e, 40 - e}));
    delete v;
  }
}

TEST_F(HtmlViewTest, LinksOpenOnlyWhatIsAllowed) {
  const size_t before = platform::RecordedUrls().size();
  CHtmlGump* v = View(kHtmlReadOnly | kHtmlNoFrame | kHtmlNoScrollBar,
                      u"<A HREF=\"http://example.test/a\">go</A>");
  v->HandleLeftButtonDown(1, 1);
  v->HandleLeftButtonUp(1, 1);
  ASSERT_EQ(platform::RecordedUrls().size(), before + 1);
  EXPECT_EQ(platform::RecordedUrls().back(), "http://example.test/a");
  // One case for each reason to refuse: two schemes other than http, a non-ASCII character, a
  // space, and excessive length.
  const std::u16string refused[] = {u"javascript:x", u"file:///etc/passwd",
                                    u"http://example.test/\u00E9", u"http://example.test/a b",
                                    u"http://example.test/" + std::u16string(3000, u'a')};
  for (const std::u16string& href : refused) {
    // Read anew for each address, because the previous refusal has already put its message box at
    // the head of the list.
    CGump* head = TopLevelHead();
    EXPECT_FALSE(OpenExternalHtmlLink(href));
    EXPECT_NE(TopLevelHead(), head);  // "Web browser not found!"
  }
  EXPECT_EQ(platform::RecordedUrls().size(), before + 1);
  // An internal link may contain a space, which the external check refuses, but not a line break.
  EXPECT_TRUE(SendInternalHtmlLink(u"page 2"));
  EXPECT_FALSE(SendInternalHtmlLink(u"page\r\n/x"));
}

TEST_F(HtmlViewTest, AnchorsScrollAndTypingAfterALinkStaysInside) {
  std::u16string text = u"<A HREF=\"#end\">jump</A>";
  for (int i = 0; i < 20; ++i) text += u"<BR>x";
  text += u"<A NAME=\"end\">e</A>";
  CHtmlGump* v = View(kHtmlReadOnly | kHtmlNoFrame | kHtmlNoScrollBar, text);
  v->HandleLeftButtonUp(1, 1);
  // The anchor is on the line after 20 breaks, so its top is at 20 * 18 = 360. The position cannot
  // pass scrollMaximum, hence the smaller of the two.
  EXPECT_EQ(v->scrollPosition, std::min(20 * 18, v->scrollMaximum));
  EXPECT_GT(v->scrollPosition, 0);
  CHtmlGump* e = View(kHtmlNoFrame | kHtmlNoScrollBar, u"<A HREF=\"http://example.test/\">ab</A>");
  e->clearOnFirstEdit = 0;
  // A release on the link sets no caret, so the key below arrives with the caret at -1. It must
  // still land at a valid place: 'x' goes in at the start and the caret follows it to 1.
  e->HandleLeftButtonUp(1, 1);
  EXPECT_EQ(e->caret, -1);
  e->HandleKey('x');
  EXPECT_EQ(e->caret, 1);
  EXPECT_EQ(e->document->runs[0].text, u"x");
}

TEST_F(HtmlViewTest, AClickIntoEditableTextPlacesTheCaret) {
  CHtmlGump* v = View(kHtmlNoFrame | kHtmlNoScrollBar, u"abcdef");
  v->HandleLeftButtonDown(1, 1);  // the first click empties the text once
  EXPECT_EQ(Text(v), u"");
  EXPECT_EQ(FocusedGump.Get(), v);
  Type(v, u"abcdef");
  // Positions are relative to the view and each letter advances 5 pixels, so x 11 falls just past
  // two letters and x 21 just past four. Dragging moves the selection end and leaves the caret
  // where the press put it.
  v->HandleLeftButtonDown(11, 1);
  EXPECT_EQ(v->caret, 2);
  v->HandleCapturedMouseMove(21, 1);
  EXPECT_EQ(v->selectionEnd, 4);
  EXPECT_EQ(v->caret, 2);
}

// ---- the tooltip box ----------------------------------------------------------

TEST_F(HtmlTest, TooltipTextAndSize) {
  // A text of 1000 characters comes back unchanged; 999 is the longest that still gets the
  // centring and font tags.
  EXPECT_EQ(TooltipHtml(std::u16string(1000, u'a')), std::u16string(1000, u'a'));
  const std::u16string short999(999, u'a');
  const struct {
    int32_t setting;
    const char16_t* prefix;
  } fonts[] = {{0, u"<CENTER><BASEFONT SIZE 7>"},
               {1, u"<CENTER><BASEFONT SIZE 4>"},
               {2, u"<CENTER><BASEFONT SIZE 1>"},
               {-3, u"<CENTER><BASEFONT SIZE 1>"}};
  for (const auto& f : fonts) {
    ToolTipFontSetting = f.setting;
    EXPECT_EQ(TooltipHtml(short999), f.prefix + short999 + u"</CENTER>");
  }
  // The loop left the setting at -3, and the widths below assume the normal font with its 5-pixel
  // advance.
  ToolTipFontSetting = 1;
  int32_t w = 0, h = 0;
  // One word: the first trial width already makes 65 / 18 at least 2.
  CTooltipGump::ComputeSize(TooltipHtml(u"Tip"), w, h);
  // The centred word starts at (65 - 15 - 1) / 2 = 24 and ends at 39; the box adds 6, giving 45.
  // Its height is one 18-pixel line plus 2.
  EXPECT_EQ(w, (65 - 15 - 1) / 2 + 15 + 6);
  EXPECT_EQ(h, 20);
  // 500 forced lines: the search stops past the game area, the box is cut.
  std::u16string lines;
  for (int i = 0; i < 500; ++i) lines += u"ab<BR>";
  CTooltipGump::ComputeSize(lines, w, h);
  EXPECT_LE(w, ScreenBufferWidth());
  EXPECT_EQ(h, ScreenBufferHeight());
}

TEST_F(HtmlTest, TooltipBackgroundIsStippledAndTheBoxGoesAway) {
  auto* tip = new CTooltipGump(10, 10, CWideString(u"Tip"));
  const GumpImage& image = *tip->FrameImage(0);
  int32_t filled = 0;
  for (uint16_t p : image.pixels) filled += p == 0x4210;
  const int32_t all = image.width * image.height;
  // Half the pixels are filled, give or take one per row for odd widths: a box of 45 by 20 has 900
  // pixels and may have 430 to 470 filled.
  EXPECT_GE(filled, all / 2 - image.height);
  EXPECT_LE(filled, all / 2 + image.height);
  // Exactly one of two neighbouring pixels is filled, which tells a checkerboard from a half that
  // is merely solid.
  EXPECT_EQ(image.At(0, 0) == 0x4210, image.At(1, 0) != 0x4210);
  // The next redraw's tooltip of the same text: the same box, pixel for pixel.
  auto* again = new CTooltipGump(10, 10, CWideString(u"Tip"));
  EXPECT_EQ(again->width, tip->width);
  EXPECT_EQ(again->height, tip->height);
  EXPECT_EQ(again->FrameImage(0)->pixels, image.pixels);
  delete again;
  // The box destroys itself inside the handler, so tip must not be used afterwards; the handle
  // turns null when its gump goes away and can still be asked.
  GumpHandle handle(tip);
  tip->HandleMouseLeave();
  EXPECT_EQ(handle.Get(), nullptr);
  tip = new CTooltipGump(10, 10, CWideString(u"Tip"));
  handle = tip;
  tip->HandleRightButtonUp(1, 1);
  EXPECT_EQ(handle.Get(), nullptr);
}

// ---- end to end through the redraw and the pointer -----------------------------

class SolidTipGump : public CGump {
 public:
  SolidTipGump() : CGump(100, 100, 0, nullptr, 1, 100, 100) {
    rowStride = width;
    GumpImage* image = SetFrameImage(0, width, height);
    // This colour differs from the tooltip's 0x4210, so pixels that show through the stipple can
    // be counted apart from its own.
    std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0x0421));
  }
  // The text is the same at every position, so the tooltip does not depend on where in the gump
  // the pointer rests.
  CWideString& GetToolTipString(CWideString& result, int32_t, int32_t) override {
    result = CWideString(u"Tip");
    return result;
  }
};

TEST_F(HtmlTest, EndToEndTooltipAppearsAfterTheDelay) {
  SetBoolOption(u"UseToolTips", true);
  SetIntOption(u"ToolTipPreDelay", 1000);
  ToolTipFontSetting = 1;
  auto* saved = g_ClockFn;
  // The clock now reads g_Now, so the test passes the delay by assigning numbers instead of
  // waiting.
  g_ClockFn = Now;
  (new SolidTipGump)->Link(nullptr);
  OnMouseMove(150, 150);
  g_Now = 1000;
  Redraw();
  // This is 1001 after the first redraw and 2001 after the pointer moved, so the delay of 1000 is
  // over counted from either.
  g_Now = 2001;
  Redraw();
  int32_t tx = 0, ty = 0;
  ASSERT_TRUE(LastTooltipPosition(tx, ty));
  int32_t w = 0, h = 0;
  // Computed from the same text and font setting as the box on screen, so w and h match it without
  // a pointer to the gump.
  CTooltipGump::ComputeSize(TooltipHtml(u"Tip"), w, h);
  // Stippled: the window shows through every other pixel of the box.
  int32_t stipple = 0, window = 0;
  for (int32_t x = tx; x < tx + w; ++x) {
    // The bottom row lies below the text, so just the stipple and the window behind it appear
    // here, each in about half the columns.
    const uint16_t p = Presented(x, ty + h - 1);
    stipple += p == 0x4210;
    window += p == 0x0421;
  }
  EXPECT_GT(stipple, w / 3);
  EXPECT_GT(window, w / 3);
  // The text's 15 pixels are centred in the view (2 px in, 4 px narrower).
  int32_t first = -1, last = -1;
  for (int32_t x = tx; x < tx + w; ++x)
    if (Presented(x, ty + 2) == 0x7FFF) {
      if (first < 0) first = x;
      last = x;
    }
  // With w at 45 the view is 41 wide, so the text starts at 2 + (41 - 15 - 1) / 2 = 14.
  EXPECT_EQ(first - tx, 2 + ((w - 4) - 15 - 1) / 2);
  EXPECT_EQ(last - first, 13);  // "Tip": 3 glyphs of 4 with gaps of 1
  g_ClockFn = saved;
}

TEST_F(HtmlTest, EndToEndAPostedClickOpensTheLinkOnce) {
  auto* window = new RecordingWindow(0, 0, 300, 300);
  window->Link(nullptr);
  auto* v = new CHtmlGump(window, 1, kHtmlReadOnly | kHtmlNoFrame | kHtmlNoScrollBar, 0, true);
  v->SetRect(20, 20, 200, 40);
  v->SetText(u"<A HREF=\"http://example.test/e2e\">open</A>", 0x7FFF);
  Redraw();
  const size_t before = platform::RecordedUrls().size();
  // These are screen positions: the view sits at (20, 20) in a window at (0, 0), so (22, 22) is on
  // the link's first letter.
  OnMouseMove(22, 22);
  OnLeftButtonDown(22, 22);
  OnLeftButtonUp(22, 22);
  // Press and release together must add a single URL; the count starts from before because the
  // list is shared by the whole process.
  ASSERT_EQ(platform::RecordedUrls().size(), before + 1);
  EXPECT_EQ(platform::RecordedUrls().back(), "http://example.test/e2e");
}

}  // namespace
