// The text-window family: the line list's scrolling, recycling and heights,
// its one-line editor, its drawing (lines, caret, hover inversion,
// backgrounds, fonts), the scroll bar's track and thumb, the framed list box
// and the small-size guards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/language.h"
#include "tests/ui/text_window_fixture.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "ui/popup_help.h"
#include "view/cursor.h"
#include "view/world_view.h"

namespace {

using namespace textwin_test;

// Builds lists, bars and boxes under an owner that records what it is told, drives them by direct
// calls or through the global mouse functions, and then checks three things: their fields, the
// owner's records and the pixels of their frame images. Most of the arithmetic rests on the
// fixture's fixed sizes: a letter advances 5, a text row takes 7 and a list line is at least 18
// high. Drawing in the 565 format, the popup flag and the font options are global state, which the
// fixture sets again for each test.
constexpr uint16_t kBack = 0x0421, kInk = 0x7C00;

class LineListTest : public TextWindowTest {
 protected:
  void SetUp() override {
    TextWindowTest::SetUp();
    owner = new RecordingPanel(0, 0, 300, 300);
  }
  CTextLineListGump* MakeList(int32_t w, int32_t h, int32_t maximum = 100, int32_t wrapped = 0,
                              int32_t selectable = 0, int32_t background = kBack) {
    // The 7 is the list's tag, which comes back in each size report and lets the owner tell which
    // list is speaking.
    auto* list = new CTextLineListGump(owner, wrapped, selectable, maximum, 7, background);
    list->SetRect(0, 0, w, h);
    return list;
  }
  static void Add(CTextLineListGump* list, std::u16string_view text, uint16_t colour = kInk) {
    list->AddLine(text, colour, colour, -1, -1, nullptr);
  }
  RecordingPanel* owner = nullptr;
};

// Five lines of 18 make 90, less the view of 36 gives a range of 54. One step up leaves the view
// at 36, so the next line raises the range to 72 and the position stays. Once the position is set
// to 72, the end, another line carries it along to 90.
TEST_F(LineListTest, AViewAtTheEndFollowsNewLinesAndAScrolledViewStaysPut) {
  CTextLineListGump* list = MakeList(100, 36);
  for (int i = 0; i < 5; ++i) Add(list, u"line");
  EXPECT_EQ(list->scrollRange, 5 * 18 - 36);
  EXPECT_EQ(list->scrollPosition, list->scrollRange);
  struct Step {
    std::function<void()> act;
    int32_t position, range;
  };
  const std::vector<Step> steps = {
      {[&] { list->ScrollStep(0); }, 36, 54},
      {[&] { Add(list, u"more"); }, 36, 72},  // scrolled up: stays put
      {[&] { list->SetScrollPos(72); }, 72, 72},
      {[&] { Add(list, u"last"); }, 90, 90},  // at the end: follows
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].act();
    EXPECT_EQ(list->scrollPosition, steps[i].position) << i;
    EXPECT_EQ(list->scrollRange, steps[i].range) << i;
    // Stops the test here if nothing was reported, because back() on an empty vector is undefined.
    ASSERT_FALSE(owner->sizes.empty());
    EXPECT_EQ(owner->sizes.back().position, steps[i].position) << i;
    EXPECT_EQ(owner->sizes.back().tag, 7) << i;
  }
}

// With a maximum of 1, each new line replaces the one before it, and the range must lose the old
// height as well as gain the new one.
TEST_F(LineListTest, AtItsMaximumTheOldestLineIsReused) {
  CTextLineListGump* one = MakeList(100, 36, 1);
  for (const char16_t* text : {u"first", u"second", u"third"}) {
    Add(one, text);
    EXPECT_EQ(one->lineCount, 1);
    EXPECT_EQ(Texts(*one), std::vector<std::u16string>{text});
    EXPECT_EQ(one->scrollRange, ExpectedRange(*one));
  }
  CPartyChatGump* chat = new CPartyChatGump(1, 1, 200, 100, u"Party Chat");
  // The title takes the first of the chat's 128 places, so the 128th message pushes out exactly
  // that one line. Dropping one line too many would leave "message 2" in front.
  for (int i = 1; i <= 128; ++i) chat->AddLine(u"message " + std::u16string(1, char16_t(u'0' + i % 10)));
  EXPECT_EQ(chat->lineList->lineCount, 128);
  EXPECT_EQ(chat->lineList->Lines().front().text, u"message 1");  // "Party Chat" went
  EXPECT_EQ(chat->lineList->scrollRange, ExpectedRange(*chat->lineList));
  delete chat;
}

TEST_F(LineListTest, ScrollStepAtEitherEndChangesNothingAndTellsNobody) {
  CTextLineListGump* list = MakeList(100, 36);
  for (int i = 0; i < 5; ++i) Add(list, u"line");
  struct Case {
    const char* name;
    int32_t start, down;
    bool moves;
  };
  // The bottom is 54: five lines of 18 less the view of 36.
  const Case cases[] = {{"top, up", 0, 0, false},
                        {"bottom, down", 54, 1, false},
                        {"top, down", 0, 1, true},
                        {"bottom, up", 54, 0, true}};
  for (const Case& c : cases) {
    // Set directly, so each case starts from a known place whatever the one before it did. The
    // reports are cleared next, so that those counted below come from the step alone.
    list->scrollPosition = c.start;
    owner->sizes.clear();
    list->ScrollStep(c.down);
    EXPECT_EQ(list->scrollPosition != c.start, c.moves) << c.name;
    EXPECT_EQ(owner->sizes.size(), c.moves ? 1u : 0u) << c.name;
  }
  // Everything in view: nothing to scroll either way.
  CTextLineListGump* small = MakeList(100, 200);
  Add(small, u"one");
  owner->sizes.clear();
  for (int32_t down : {0, 1}) small->ScrollStep(down);
  // One line of 18 in a view of 200 gives a range of -182. The position rests at that negative
  // end, and neither direction may move it.
  EXPECT_EQ(small->scrollPosition, small->scrollRange);
  EXPECT_TRUE(owner->sizes.empty());
}

TEST_F(LineListTest, RemoveUpdateAndClearKeepTheRangeTheSumOfHeightsLessTheView) {
  // Width 40 leaves 36 pixels for text, which is seven letters a row. The long line of 28 letters
  // therefore takes four rows and is 28 high, so removing it must take off its own height and not
  // a flat 18.
  CTextLineListGump* list = MakeList(40, 36, 100, 1);
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"add", [&] { Add(list, u"a"); }},
      {"add long", [&] { Add(list, u"AAAAAAAAAAAAAAAAAAAAAAAAAAAA"); }},
      {"add", [&] { Add(list, u"b"); }},
      {"remove", [&] { list->RemoveLine(u"a"); }},
      {"remove missing", [&] { list->RemoveLine(u"zzz"); }},
      {"update", [&] { list->UpdateLine(u"b", 0x03E0, 0, 0, 0, "deu"); }},
      {"update missing adds", [&] { list->UpdateLine(u"c", 0x03E0, 0, -1, -1, nullptr); }},
      {"remove long", [&] { list->RemoveLine(u"AAAAAAAAAAAAAAAAAAAAAAAAAAAA"); }},
      {"clear", [&] { list->Clear(); }},
  };
  for (const auto& [name, act] : steps) {
    act();
    EXPECT_EQ(list->scrollRange, ExpectedRange(*list)) << name;
    EXPECT_EQ(list->lineCount, int32_t(list->Lines().size())) << name;
    // Holds after the steps that find no line to remove too, since the range has not changed since
    // the last report.
    EXPECT_EQ(owner->sizes.back().range, list->scrollRange) << name;
  }
  EXPECT_EQ(list->scrollRange, -36);  // may be negative
  EXPECT_EQ(list->scrollPosition, 0);
  // The first call finds no "x" and adds it; the second finds it and rewrites it in place, so the
  // count stays at 1.
  list->UpdateLine(u"x", 1, 2, 3, 4, "enu");
  list->UpdateLine(u"x", 5, 6, -1, -1, "fr");
  ASSERT_EQ(list->lineCount, 1);
  EXPECT_EQ(list->Lines().front().colour, 5);
  // A shorter code written over a longer one: if its terminator were lost, "fr" over "enu" would
  // read "fru".
  EXPECT_STREQ(list->Lines().front().tag, "fr");
}

// A row of text is 7 high, so a single row is raised to 18, while four rows make 28 and keep their
// own height. The text area is 4 pixels narrower than the list, which is why 30 wide gives five
// letters a row and 20 wide gives three.
TEST_F(LineListTest, LineHeightsAreAtLeast18AndWrappedLinesGrow) {
  CTextLineListGump* plain = MakeList(100, 36);
  Add(plain, u"A");  // 7 pixels in the chat font
  EXPECT_EQ(plain->Lines().back().height, 18);
  CTextLineListGump* wrapped = MakeList(30, 36, 100, 1);
  Add(wrapped, u"AAAAAAAAAAAAAAAAAAAA");  // five per 26-pixel row: four rows of 7
  EXPECT_EQ(wrapped->Lines().back().height, 28);
  // A narrower list re-measures every line and goes to the end.
  wrapped->SetRect(0, 0, 20, 36);  // three per row: seven rows
  EXPECT_EQ(wrapped->Lines().back().height, 49);
  EXPECT_EQ(wrapped->scrollPosition, wrapped->scrollRange);
  EXPECT_EQ(wrapped->scrollRange, 49 - 36);
}

TEST_F(LineListTest, ScrollToFractionComputesIn64Bits) {
  CTextLineListGump* list = MakeList(100, 36);
  // Set by hand, as no list of a sensible length reaches such a range. 1,500,000,000 x 3 is
  // 4,500,000,000, more than 32 bits hold, although the result after dividing by 4 fits again.
  list->scrollRange = 1'500'000'000;
  list->ScrollToFraction(3, 4);
  EXPECT_EQ(list->scrollPosition, 1'125'000'000);
  list->ScrollToFraction(5, 0);  // no range: unchanged
  EXPECT_EQ(list->scrollPosition, 1'125'000'000);
}

// ---- the editor ---------------------------------------------------------------------

class EditorTest : public LineListTest {};

// Each case puts one line in a new list, places the caret by hand and sends a single key. The
// caret counts the characters before it, from 0 to the length of the text, and -1 means that
// nothing is being edited.
TEST_F(EditorTest, Keys) {
  // The 0xE000 keeps these keys apart from typed characters: 0x25 alone is '%', while 0xE025 is
  // the left arrow.
  constexpr int32_t kEnd = 0xE023, kHome = 0xE024, kLeft = 0xE025, kUp = 0xE026, kRight = 0xE027,
                    kDown = 0xE028, kDelete = 0xE02E;
  struct Case {
    const char* name;
    std::u16string text;
    int32_t caret, key;
    std::u16string expected;
    int32_t expectedCaret;
  };
  // The two sides of the length limit: a line of 1022 still takes one character, and one of 1023
  // takes no more.
  const std::u16string full1022(1022, u'A'), full1023(1023, u'A');
  // Up and down act as home and end, because the editor works on one line. The character 0x4E00 is
  // refused because the block font covers '!' to '~' and has no glyph for it.
  const Case cases[] = {
      {"backspace at 0", u"abc", 0, 8, u"abc", 0},
      {"backspace", u"abc", 2, 8, u"ac", 1},
      {"delete at the end", u"abc", 3, kDelete, u"abc", 3},
      {"delete", u"abc", 1, kDelete, u"ac", 1},
      {"left at 0", u"abc", 0, kLeft, u"abc", 0},
      {"left", u"abc", 2, kLeft, u"abc", 1},
      {"right at the end", u"abc", 3, kRight, u"abc", 3},
      {"right", u"abc", 1, kRight, u"abc", 2},
      {"home", u"abc", 2, kHome, u"abc", 0},
      {"up", u"abc", 2, kUp, u"abc", 0},
      {"end", u"abc", 0, kEnd, u"abc", 3},
      {"down", u"abc", 1, kDown, u"abc", 3},
      {"tab", u"abc", 1, 9, u"abc", 1},
      {"delete while not editing", u"abc", -1, kDelete, u"abc", -1},
      {"insert", u"abc", 1, 'x', u"axbc", 2},
      {"no glyph", u"abc", 1, 0x4E00, u"abc", 1},
      {"1022 take one more", full1022, 1022, 'B', full1022 + u"B", 1023},
      {"1023 refuse", full1023, 1023, 'B', full1023, 1023},
  };
  for (const Case& c : cases) {
    CTextLineListGump* list = MakeList(100, 36);
    Add(list, c.text);
    list->caret = c.caret;
    list->HandleKey(c.key);
    EXPECT_EQ(list->GetEditText(), c.expected) << c.name;
    EXPECT_EQ(list->caret, c.expectedCaret) << c.name;
    EXPECT_EQ(list->scrollRange, ExpectedRange(*list)) << c.name;
    delete list;
  }
}

// The owner's answer decides what Enter does. If it accepts, an empty line in the same colour is
// added and the caret goes to 0 there; if it refuses, the text stays and the caret keeps its place
// at 5, so the user can go on editing.
TEST_F(EditorTest, EnterOffersTheLineToTheOwner) {
  for (bool accept : {true, false}) {
    owner->accept = accept;
    owner->entered.clear();
    CTextLineListGump* list = MakeList(100, 36);
    // An unusual colour, so that the new line's colour below can only have come from this one.
    Add(list, u"hello", 0x1234);
    list->MoveCaretToEnd();
    list->HandleKey(13);
    EXPECT_EQ(owner->entered, std::vector<std::u16string>{u"hello"});
    if (accept) {
      EXPECT_EQ(Texts(*list), (std::vector<std::u16string>{u"hello", u""}));
      EXPECT_EQ(list->caret, 0);
      EXPECT_EQ(list->Lines().back().colour, 0x1234);
    } else {
      EXPECT_EQ(Texts(*list), std::vector<std::u16string>{u"hello"});
      EXPECT_EQ(list->caret, 5);
    }
    delete list;
  }
}

TEST_F(EditorTest, EscapeAndALostFocusHideTheCaret) {
  CTextLineListGump* list = MakeList(100, 36);
  Add(list, u"abc");
  list->MoveCaretToEnd();
  SetFocusGump(list);
  // Escape gives up the focus as well as hiding the caret.
  list->HandleKey(27);
  EXPECT_EQ(FocusedGump.Get(), nullptr);
  EXPECT_EQ(list->caret, -1);
  // Another gump taking the focus goes through ReleaseFocus too.
  list->MoveCaretToEnd();
  SetFocusGump(list);
  auto* other = new RecordingPanel(0, 0, 10, 10);
  SetFocusGump(other);
  EXPECT_EQ(list->caret, -1);
  EXPECT_EQ(FocusedGump.Get(), other);
}

// A '$' at the end works as Enter: it is cut off and the rest of the line is offered to the owner.
// The accepted line leaves an empty one behind, which the next call edits.
TEST_F(EditorTest, SetEditTextEndingInDollarEntersAtOnce) {
  CTextLineListGump* list = MakeList(100, 36);
  Add(list, u"");
  list->caret = 0;
  list->SetEditText(u"abc$");
  EXPECT_EQ(owner->entered, std::vector<std::u16string>{u"abc"});
  EXPECT_EQ(Texts(*list), (std::vector<std::u16string>{u"abc", u""}));
  list->AppendEditText(u"de");
  // The owner gets the whole line, "def", and not just the piece that brought the '$'.
  list->AppendEditText(u"f$");
  EXPECT_EQ(owner->entered.back(), u"def");
  EXPECT_EQ(list->GetEditText(), u"");
  // An empty line measures 0, without the margin of 4 that is added to the text below.
  EXPECT_EQ(list->MeasureEditText(), 0);
  list->SetEditText(u"A A");
  EXPECT_EQ(list->MeasureEditText(), 5 + 6 + 5 + 4);  // the chat's space width
}

// An owner that closes itself when a line is entered.
class ClosingPanel : public RecordingPanel {
 public:
  using RecordingPanel::RecordingPanel;
  // Destroys the owner, and the list with it, while the list is still inside its own call. When
  // this returns, the list must not touch its members or its owner again, even though the answer
  // is true and would normally add a new line.
  bool HandleLineEntered(std::u16string_view, CGump*) override {
    delete this;
    return true;
  }
};

TEST_F(EditorTest, AnOwnerClosingOnEnterIsSurvived) {
  auto* closing = new ClosingPanel(0, 0, 100, 100);
  auto* list = new CTextLineListGump(closing, 0, 0, 10, 0, 0);
  list->SetRect(0, 0, 50, 36);
  Add(list, u"bye");
  // A raw pointer would dangle after the call below. The handle turns null when the gump is
  // destroyed, so it can still be asked.
  GumpHandle handle(list);
  list->SetEditText(u"bye$");
  EXPECT_EQ(handle.Get(), nullptr);
}

// An owner that closes itself when a child reports, as chat windows may.
class ClosingOnReportPanel : public RecordingPanel {
 public:
  using RecordingPanel::RecordingPanel;
  void HandleChildEvent(std::u16string_view, CGump*) override { delete this; }
  // Counts the reports and closes on the chosen one: 1 is the press itself, 2 the first repeat.
  // Nothing may read a member after the delete, which is why it comes last.
  void HandleScrollBarButton(int32_t, CGump*) override {
    if (++steps == closeAfter) delete this;
  }
  int steps = 0, closeAfter = 1;
};

TEST_F(EditorTest, ReportsThatCloseTheWindowAreSurvived) {
  // A released line.
  auto* window = new ClosingOnReportPanel(0, 0, 100, 100);
  auto* list = new CTextLineListGump(window, 0, 1, 10, 0, 0);
  list->SetRect(0, 0, 60, 40);
  Add(list, u"pick");
  GumpHandle handle(window);
  // The only line is 18 high at the bottom of a view of 40, so it covers y 22 to 39 and the press
  // at 30 lands on it.
  OnLeftButtonDown(10, 30);
  OnLeftButtonUp(10, 30);
  EXPECT_EQ(handle.Get(), nullptr);
  // The arrows, on the press and on a repeat while the track is held.
  for (int closeAfter : {1, 2}) {
    auto* owner2 = new ClosingOnReportPanel(0, 0, 100, 100);
    owner2->closeAfter = closeAfter;
    auto* bar = new CScrollBarGump(owner2);
    bar->Relayout(0, 0, 100);
    GumpHandle alive(owner2);
    // The track runs from the thumb's lower edge at 16 + 12 = 28 to the down arrow at 100 - 16 =
    // 84, so y 60 is below the thumb.
    OnLeftButtonDown(5, 60);
    // Ends as soon as the window is gone. Eight ticks are enough to get past the delay before the
    // first repeat.
    for (int i = 0; i < 8 && alive.Get(); ++i) UpdateMouseHover();
    EXPECT_EQ(alive.Get(), nullptr) << closeAfter;
    // The button comes up after the gump that had captured the mouse was destroyed, so the capture
    // must not still point at it.
    OnLeftButtonUp(5, 60);
    EXPECT_EQ(CapturedGump.Get(), nullptr);
  }
}

// ---- drawing --------------------------------------------------------------------------

TEST_F(LineListTest, LinesAreDrawnBottomUpFromTwoAndClipped) {
  CTextLineListGump* list = MakeList(60, 40);
  Add(list, u"AA");
  Add(list, u"AAAAAAAAAAAA");  // reaches past width - 2
  // This reference is read again after more lines are added and the list is scrolled, so the test
  // also relies on the list redrawing into the same image.
  const GumpImage& image = *list->FrameImage(0);
  // The newest line sits at the bottom (y 22), the older one above it (y 4).
  EXPECT_EQ(image.At(2, 22), kInk);
  EXPECT_EQ(image.At(2, 4), kInk);
  EXPECT_EQ(image.At(1, 22), kBack);
  EXPECT_EQ(image.At(2, 21), kBack);
  // The glyphs are 6 high and fill rows 22 to 27, so row 28 shows the background again.
  EXPECT_EQ(image.At(2, 28), kBack);
  // The twelfth letter starts at 2 + 11 x 5 = 57, so just its first column fits before the clip.
  EXPECT_EQ(image.At(57, 22), kInk);
  EXPECT_EQ(image.At(58, 22), kBack);  // clipped at width - 2
  // Scrolled to the top with more lines than fit: the oldest line at y 0.
  for (int i = 0; i < 4; ++i) Add(list, u"A");
  list->SetScrollPos(0);
  EXPECT_EQ(image.At(2, 0), kInk);
  EXPECT_EQ(image.At(7, 0), kInk);  // "AA" is the first line
  EXPECT_EQ(image.At(2, 18), kInk);
}

TEST_F(LineListTest, TheCaretIsAnUnderscoreAfterItsCharacter) {
  CTextLineListGump* list = MakeList(60, 40);
  Add(list, u"AA");
  list->caret = 1;
  // The caret was set directly, which draws nothing by itself.
  list->Redraw();
  const GumpImage& image = *list->FrameImage(0);
  // The underscore is a solid block in this font like any other glyph, so it covers the second
  // letter, and the colour of this pixel tells whether caret or letter is on top.
  EXPECT_EQ(image.At(2 + kAdvance, 22), 0x7FFF);
  EXPECT_EQ(image.At(2, 22), kInk);
  list->HandleFocusLost();
  EXPECT_EQ(image.At(2 + kAdvance, 22), kInk);
  // Wrapped: the caret's row inside the last line.
  CTextLineListGump* wrapped = MakeList(30, 40, 10, 1);
  Add(wrapped, u"AAAAAAA");  // rows of five: "AAAAA", "AA"
  wrapped->MoveCaretToEnd();
  const int32_t top = 40 - 18;
  // Two rows of 7 make 14, which is raised to 18, so the line starts at 22. The caret follows two
  // letters in the second row, at x 2 + 2 x 5 = 12 and 7 pixels further down.
  EXPECT_EQ(wrapped->FrameImage(0)->At(2 + 2 * kAdvance, top + 7), 0x7FFF);
}

TEST_F(LineListTest, TheLineUnderThePointerIsInvertedInBothFormats) {
  for (bool use565 : {false, true}) {
    SetUse565(use565);
    CTextLineListGump* list = MakeList(60, 40, 100, 0, 1);
    // Moves the list off the origin, so a hover test that forgot to turn screen points into list
    // points would pick the wrong line.
    list->MoveBy(20, 30, 1, nullptr, 0);
    Add(list, u"AA");
    Add(list, u"AA");
    OnMouseMove(20 + 30, 30 + 25);  // over the newest line (rows 22..39)
    list->Redraw();
    const GumpImage& image = *list->FrameImage(0);
    const uint16_t back = use565 ? ConvertTo565(kBack) : kBack;
    // In the 555 format bit 15 stays clear: the inverse of 0x0421 is 0x7BDE. In 565 all 16 bits
    // take part.
    const uint16_t mask = use565 ? 0xFFFF : 0x7FFF;
    EXPECT_EQ(image.At(30, 30), uint16_t(~back & mask)) << use565;
    // The background went through ConvertTo565, but the ink is expected just as it was given to
    // AddLine, in either format.
    EXPECT_EQ(image.At(2, 22), uint16_t(~kInk & mask)) << use565;
    EXPECT_EQ(image.At(30, 10), back) << use565;  // the other line is not
    EXPECT_EQ(image.At(1, 30), back) << use565;   // outside the clip
    OnMouseMove(0, 0);
    list->HandleMouseLeave();
    EXPECT_EQ(image.At(30, 30), back) << use565;
    // The next round puts its list in the same place, so this one must not be left there to take
    // the pointer.
    delete list;
  }
}

TEST_F(LineListTest, ASelectableListReportsTheReleasedLine) {
  CTextLineListGump* list = MakeList(60, 40, 100, 0, 1);
  Add(list, u"older");
  Add(list, u"newer");
  // Two lines of 18 at the bottom of a view of 40 put the older one at rows 4 to 21, so y 10 must
  // pick it and not the newest.
  OnLeftButtonDown(10, 10);
  OnLeftButtonUp(10, 10);
  EXPECT_EQ(owner->childEvents, std::vector<std::u16string>{u"older"});
  EXPECT_EQ(CapturedGump.Get(), nullptr);
}

TEST_F(LineListTest, BackgroundsTileArtFillColourOrFallBackWhenArtIsMissing) {
  testdata::RegisterSolidGumpArt(300, 2, 2, 0x1234);
  // A negative background names an art to tile, here 300, and a value above zero is a colour. The
  // last pixel, at 19, 19, shows that the 2 x 2 art was repeated over the whole list.
  CTextLineListGump* tiled = MakeList(20, 20, 10, 0, 0, -300);
  EXPECT_EQ(tiled->FrameImage(0)->At(19, 19), 0x1234);
  EXPECT_EQ(tiled->background, -300);
  CTextLineListGump* missing = MakeList(20, 20, 10, 0, 0, -301);
  EXPECT_EQ(missing->FrameImage(0)->At(5, 5), 0);
  // When the art is missing the list also forgets the id, so the field reads 0 and not -301.
  EXPECT_EQ(missing->background, 0);
  SetUse565(true);
  CTextLineListGump* red = MakeList(20, 20, 10, 0, 0, 0x7C00);
  // Red has 5 bits in both formats but sits one bit higher in 565, which turns 0x7C00 into 0xF800.
  EXPECT_EQ(red->FrameImage(0)->At(5, 5), 0xF800);
}

TEST_F(LineListTest, TheListFontIsTheChatsOrThePopupsAndIsRestored) {
  // Three settings that differ from the list's own. The list has to switch font, spacing and
  // shadow to measure a line, and must leave these as it found them.
  SelectUnicodeFont(5);
  SetSpaceWidth(3);
  SetTextShadow(true);
  CTextLineListGump* list = MakeList(100, 36);
  Add(list, u"A");
  EXPECT_EQ(list->Lines().back().height, 18);
  EXPECT_EQ(GetUnicodeFontIndex(), 5);
  EXPECT_EQ(GetSpaceWidth(), 3);
  EXPECT_TRUE(GetTextShadow());
  SetFontOption(u"ChatFontNumber", 4);  // 31-pixel lines
  Add(list, u"A");
  EXPECT_EQ(list->Lines().back().height, 31);
  SetFontOption(u"ChatFontNumber", 3);
  SetFontOption(u"PopupHelpTextFont", 4);
  // The chat option is back on font 3, so a height of 31 for the next line can only come from the
  // popup's font 4.
  PopupTextFlag = true;
  Add(list, u"A");
  PopupTextFlag = false;
  EXPECT_EQ(list->Lines().back().height, 31);
  Add(list, u"A");
  EXPECT_EQ(list->Lines().back().height, 18);
  EXPECT_EQ(GetUnicodeFontIndex(), 5);
}

TEST_F(LineListTest, SpeakerLinesCarryTheChatColourAndTheLanguageCode) {
  CTextLineListGump* list = MakeList(100, 36);
  AppendSpeakerLine(list, u"Bob", u"hi");
  AppendSpeakerLine(list, nullptr, u"alone");
  // A null text adds nothing at all, so the three calls leave two lines. A null speaker just drops
  // the name and its ": ".
  AppendSpeakerLine(list, nullptr, nullptr);
  EXPECT_EQ(Texts(*list), (std::vector<std::u16string>{u"Bob: hi", u"alone"}));
  EXPECT_EQ(list->Lines().front().colour, GetColourOption(u"ChatColorText"));
  EXPECT_STREQ(list->Lines().front().tag, GetLanguageCode());
}

// ---- scroll bar -------------------------------------------------------------------------

class ScrollBarTest : public TextWindowTest {};

// The panel is at 100, 100 and the bar at 10, 10 inside it, so screen y 160 is 50 on the bar,
// below the thumb that covers 16 to 27. The owner hears of a press as button 1 for down and 0 for
// up, the same ids the arrows use.
TEST_F(ScrollBarTest, ATrackPressRepeatsItsArrowWhileHeld) {
  auto* panel = new RecordingPanel(100, 100, 200, 200);
  auto* bar = new CScrollBarGump(panel);
  bar->Relayout(10, 10, 100);
  EXPECT_EQ(bar->width, kArrowW);
  EXPECT_EQ(bar->downButton->y, 100 - kArrowH);
  EXPECT_EQ(bar->thumb->y, kArrowH);
  EXPECT_EQ(bar->thumb->maximumY, 100 - kArrowH - kThumbH);
  // Below the thumb: the down arrow, once at once and then after five ticks.
  OnLeftButtonDown(115, 160);
  EXPECT_EQ(panel->buttons, std::vector<int32_t>{1});
  // The press has already reported once. Five of these ticks pass as the delay and the other three
  // repeat, which makes 4 reports.
  for (int i = 0; i < 8; ++i) UpdateMouseHover();
  EXPECT_EQ(panel->buttons.size(), 4u);
  OnLeftButtonUp(115, 160);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  EXPECT_EQ(bar->trackPressed, 0);
  // Further ticks after the release must add no reports, or the list would go on scrolling by
  // itself.
  for (int i = 0; i < 8; ++i) UpdateMouseHover();
  EXPECT_EQ(panel->buttons.size(), 4u);
  // Above the thumb: the up arrow.
  bar->SetThumbFromIndex(50, 100);
  // Screen y 140 is 30 on the bar, so the press below counts as above the thumb only if the thumb
  // has moved past 30.
  ASSERT_GT(bar->thumb->y, 30);
  panel->buttons.clear();
  OnLeftButtonDown(115, 140);
  OnLeftButtonUp(115, 140);
  EXPECT_EQ(panel->buttons, std::vector<int32_t>{0});
  bar->SetThumbFromIndex(0, 0);  // a count of 0 counts as 1
  EXPECT_EQ(bar->thumb->y, kArrowH);
}

std::vector<std::u16string> NumberedLines(int count) {
  std::vector<std::u16string> lines;
  // Keeps just the last digit, so each text has three letters and measures 15 whatever the count.
  // From the eleventh line on the texts repeat.
  for (int i = 0; i < count; ++i) lines.push_back(u"AB" + std::u16string(1, char16_t(u'0' + i % 10)));
  return lines;
}

TEST_F(ScrollBarTest, AThumbDragScrollsTheListByFraction) {
  auto* window = new control_test::RecordingWindow(0, 0, 640, 480);
  window->Link(nullptr);
  const auto lines = NumberedLines(40);
  auto* box = new CTextListBoxGump(window, lines, kBack);
  CTextLineListGump* list = box->lineList;
  // A box opens at its first line, unlike a plain list, which follows its newest.
  ASSERT_EQ(list->scrollPosition, 0);
  const int32_t range = list->scrollRange;
  ASSERT_GT(range, 0);
  CThumbGump* thumb = box->scrollBar->thumb;
  int32_t tx = 0, ty = 0;
  thumb->LocalToScreen(tx, ty);
  // Grabs the thumb 4 pixels in from its corner. The pointer then moves down 50, and the thumb
  // must move 50 too and not jump to put its edge under the pointer.
  OnLeftButtonDown(tx + 4, ty + 4);
  ASSERT_EQ(CapturedGump.Get(), thumb);
  OnMouseMove(tx + 4, ty + 54);
  UpdateMouseHover();
  EXPECT_EQ(thumb->Offset(), 50);
  // The list goes the same part of its range as the thumb has gone of its span, rounded down by
  // the integer division.
  EXPECT_EQ(list->scrollPosition, 50 * range / thumb->Span());
  OnLeftButtonUp(tx + 4, ty + 54);
  // The arrows step by 18 and move the thumb with the list.
  const int32_t before = list->scrollPosition;
  box->HandleScrollBarButton(1, box->scrollBar);
  EXPECT_EQ(list->scrollPosition, before + 18);
}

TEST_F(ScrollBarTest, TheListBoxSizeRule) {
  // "ABn" measures 15: width 15 + 2 x 6 + 15 + 4 = 46.
  struct Case {
    int count, parentW, parentH, width, height;
  };
  // Room for the thumb, both edges and both arrows: 12 + 10 + 32 = 54. One line would need just 18
  // + 10 = 28, so the minimum applies to it.
  const int32_t minimum = kThumbH + 2 * kEdgeH + 2 * kArrowH;
  // The height is 18 a line plus the two edges, so 3 lines give 54 + 10 = 64. In the last case the
  // parent allows 50 - 16 - 5 = 29, and that limit wins even over the minimum of 54.
  const Case cases[] = {
      {3, 640, 480, 46, 2 * (kEdgeH + 27)},
      {11, 640, 480, 46, 2 * (kEdgeH + 99)},
      {20, 640, 480, 46, 2 * (kEdgeH + 99)},  // min(count, 11)
      {1, 640, 480, 46, minimum},
      {0, 640, 480, 31, minimum},
      {3, 30, 50, 30, 50 - kArrowH - kEdgeH},  // the parent's limits
  };
  for (const Case& c : cases) {
    auto* window = new control_test::RecordingWindow(0, 0, c.parentW, c.parentH);
    window->Link(nullptr);
    const auto lines = NumberedLines(c.count);
    auto* box = new CTextListBoxGump(window, lines, kBack);
    EXPECT_EQ(box->width, c.width) << c.count;
    EXPECT_EQ(box->height, c.height) << c.count;
    EXPECT_EQ(box->lineList->lineCount, c.count);
    EXPECT_EQ(box->lineList->x, kSideW + kArrowW);
    // The text area is never narrower than 1. At full width it gets 46 - 12 - 15 = 19, the text's
    // 15 and the margin of 4.
    EXPECT_EQ(box->lineList->width, std::max(c.width - 2 * kSideW - kArrowW, 1));
    EXPECT_EQ(box->scrollBar->height, c.height - 2 * kEdgeH);
    EXPECT_EQ(box->bottomStrip->y, c.height - kEdgeH);
    EXPECT_EQ(box->rightStrip->x, c.width - kSideW);
    EXPECT_EQ(box->lineList->scrollPosition, 0);
    if (c.count > 0) {
      EXPECT_EQ(box->lineList->Lines().front().colour, GetColourOption(u"ChatColorMenuOption"));
    }
    delete window;
  }
  auto* window = new control_test::RecordingWindow(0, 0, 640, 480);
  window->Link(nullptr);
  const auto lines = NumberedLines(11);
  auto* box = new CTextListBoxGump(window, lines, kBack);
  window->width = 35;
  window->height = 100;
  // The parent is now smaller than the box, which shrinks to its width of 35 and to 100 - 16 - 5 =
  // 79 high.
  box->FitToParent();
  EXPECT_EQ(box->width, 35);
  EXPECT_EQ(box->height, 100 - kArrowH - kEdgeH);
  EXPECT_EQ(box->lineList->width, 35 - 2 * kSideW - kArrowW);
  window->width = 640;
  window->height = 480;
  box->FitToParent();  // only shrinks
  EXPECT_EQ(box->width, 35);
  // A right click closes the box.
  GumpHandle handle(box);
  int32_t lx = 0, ly = 0;
  box->lineList->LocalToScreen(lx, ly);
  // The click lands on the list inside the box, so the close has to reach the box from its child.
  OnRightButtonDown(lx + 2, ly + 2);
  OnRightButtonUp(lx + 2, ly + 2);
  EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(ScrollBarTest, SmallSizesDrawLessAndNeverGoNegative) {
  auto* window = new control_test::RecordingWindow(0, 0, 5, 5);
  window->Link(nullptr);
  const auto lines = NumberedLines(3);
  auto* box = new CTextListBoxGump(window, lines, kBack);
  // The parent's 5 less the arrow and the edge is -16, which must be held at 0.
  EXPECT_EQ(box->height, 0);
  EXPECT_EQ(box->width, 5);
  for (CGump* strip : {box->topStrip, box->bottomStrip, box->leftStrip, box->rightStrip}) {
    EXPECT_GE(strip->width, 0);
    EXPECT_GE(strip->height, 0);
  }
  EXPECT_EQ(box->leftStrip->FrameImage(0), nullptr);  // a strip of length 0 has no image
  EXPECT_EQ(box->scrollBar->height, 0);
  EXPECT_GE(box->scrollBar->downButton->y, 0);
  box->FitToParent();
  auto* chat = new CPartyChatGump(10, 10, 200, 100, u"Party Chat");
  // Zero, negative and very thin sizes, each applied to the chat left by the one before. The
  // redraw in the loop runs the drawing code at each size too, as sizes that look valid could
  // still write outside an image.
  const std::pair<int32_t, int32_t> sizes[] = {{3, 3}, {0, 0}, {-5, -5}, {1, 40}, {40, 1}};
  for (auto [w, h] : sizes) {
    chat->Resize(w, h, 0);
    EXPECT_GE(chat->width, 0);
    EXPECT_GE(chat->scrollBar->height, 0);
    EXPECT_GE(chat->lineList->width, 1);
    Redraw();
  }
  auto* bar = new CScrollBarGump(window);
  bar->Relayout(0, 0, -7);
  EXPECT_EQ(bar->height, 0);
  Redraw();
}

TEST_F(ScrollBarTest, FrameStripsTileTheirArt) {
  auto* panel = new RecordingPanel(0, 0, 100, 100);
  auto* strip = new CPanelGump(panel);
  // The first argument picks the direction: 0 lays copies side by side and keeps the art's height,
  // 1 stacks them and keeps its width. A length of 10 takes copies of 4, 4 and 2 pixels, so the
  // pixel at x 9 lies in the cut one.
  strip->BuildFrameStrip(0, 2700, 3, 4, 10);
  EXPECT_EQ(strip->x, 3);
  EXPECT_EQ(strip->y, 4);
  ASSERT_NE(strip->FrameImage(0), nullptr);
  EXPECT_EQ(strip->FrameImage(0)->width, 10);
  EXPECT_EQ(strip->FrameImage(0)->height, kEdgeH);
  EXPECT_EQ(strip->FrameImage(0)->At(9, kEdgeH - 1), kEdgeColour);
  strip->BuildFrameStrip(1, 2701, 0, 0, 9);
  EXPECT_EQ(strip->FrameImage(0)->width, kSideW);
  EXPECT_EQ(strip->FrameImage(0)->height, 9);
  // Length 0 has to drop the image of the previous build, not just leave it unused.
  strip->BuildFrameStrip(1, 2701, 0, 0, 0);
  EXPECT_EQ(strip->FrameImage(0), nullptr);
  EXPECT_EQ(strip->height, 0);
  // Tiling clips the last copy to the length and to the image.
  GumpImage image(12, 6);
  // Copies start at x 1, 5 and 9, and the third is cut to one column, so x 9 is painted and x 10
  // is not.
  TileGumpHorizontally(image, 2700, 1, 0, 9);
  EXPECT_EQ(image.At(0, 0), 0);
  EXPECT_EQ(image.At(9, 4), kEdgeColour);
  EXPECT_EQ(image.At(10, 0), 0);
  // The length of 100 runs far past the image, which is 6 rows high, so just rows 2 to 5 are
  // painted. Row 1 keeps the colour of the strip laid before.
  TileGumpVertically(image, 2701, 8, 2, 100);
  EXPECT_EQ(image.At(8, 5), kSideColour);
  EXPECT_EQ(image.At(8, 1), kEdgeColour);
}

TEST_F(ScrollBarTest, PanelsPassPointerEventsAndTooltipsToTheirOwner) {
  auto* owner = new RecordingPanel(100, 50, 200, 200);
  auto* strip = new CPanelGump(owner);
  strip->BuildFrameStrip(0, 2700, 20, 30, 40);
  // The point is 3, 2 on the strip. The strip adds its own place, 20, 30, before passing it on, so
  // the owner gets 23, 32 in its own coordinates.
  OnLeftButtonDown(100 + 20 + 3, 50 + 30 + 2);
  EXPECT_EQ(CapturedGump.Get(), strip);
  OnMouseMove(100 + 20 + 9, 50 + 30 + 4);
  UpdateMouseHover();
  OnLeftButtonUp(100 + 20 + 9, 50 + 30 + 4);
  // Called directly with a point on the strip, so 1, 1 must reach the owner as 21, 31.
  strip->HandleRightButtonUp(1, 1);
  EXPECT_EQ(owner->pointer, (std::vector<std::string>{"down:23,32", "move:29,34", "tick",
                                                      "up:29,34", "rightup:21,31"}));
  CWideString tip;
  strip->GetToolTipString(tip, 0, 0);
  EXPECT_EQ(std::u16string(tip.CStr(), size_t(tip.Length())), u"from the owner");
  // Without an owner the art id asks, and -1 has no text.
  auto* alone = new CPanelGump(nullptr);
  alone->GetToolTipString(tip, 0, 0);
  EXPECT_EQ(tip.Length(), 0);
}

TEST_F(ScrollBarTest, InvertRectComplementsAndNeverLeavesTransparentPixels) {
  auto* panel = new RecordingPanel(0, 0, 4, 1);
  GumpImage* image = panel->SetFrameImage(0, 4, 1);
  image->pixels = {0x0000, 0x7FFF, 0x1234, 0x0001};
  // The rectangle is 5 high over an image of one row, and 3 wide, so the fourth pixel must keep
  // its value.
  panel->InvertRect(GumpRect{0, 0, 3, 5});  // clipped to the image
  // Pixel value 0 means transparent, so 0x7FFF, whose inverse is 0, becomes 1 instead. A pixel
  // that was 0 also ends as 1 and not as 0x7FFF. 0x1234 simply turns into 0x6DCB.
  EXPECT_EQ(image->pixels, (std::vector<uint16_t>{1, 1, uint16_t(~0x1234 & 0x7FFF), 1}));
  SetUse565(true);
  image->pixels = {0x0000, 0xFFFF, 0x1234, 0x0001};
  panel->InvertRect(GumpRect{0, 0, 4, 1});
  EXPECT_EQ(image->pixels, (std::vector<uint16_t>{1, 1, uint16_t(~0x1234), 0xFFFE}));
}

}  // namespace
