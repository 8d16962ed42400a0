// The scroll thumb, the check box and the container-art tables.
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/font_writer.h"
#include "tests/ui/control_fixture.h"
#include "ui/ascii_font.h"
#include "ui/factory.h"
#include "frontend/front_end.h"

namespace {

using control_test::ControlTest;
using control_test::RecordingWindow;

constexpr uint16_t kThumb = 0x7C1F;

// Places thumbs in a RecordingWindow at (100, 100), which collects the positions they report.
class ThumbTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // The art is 10 by 10. Its size matters to the limits, since the far end of the track is
    // reached by the thumb's far edge.
    testdata::RegisterSolidGumpArt(254, 10, 10, kThumb);
    window_ = new RecordingWindow(100, 100, 200, 200);
    window_->Link(nullptr);
  }
  CThumbGump* MakeThumb(int32_t vertical) {
    // Along y from 10 to 110 (vertical) or along x from 20 to 120.
    auto* t = new CThumbGump(20, 10, vertical, vertical ? 110 : 120, window_, 254);
    t->Link(window_);
    return t;
  }
  RecordingWindow* window_ = nullptr;
};

TEST_F(ThumbTest, LimitsAndSetPosition) {
  CThumbGump* v = MakeThumb(1);
  EXPECT_EQ(v->width, 10);
  EXPECT_EQ(v->minimumY, 10);
  // The track ends at 110 and the thumb is 10 high, so its top can go no lower than 100.
  EXPECT_EQ(v->maximumY, 100);
  EXPECT_EQ(v->minimumX, 20);
  // A vertical thumb has equal x limits, which pins it to its column. A horizontal one is pinned
  // in y in the same way.
  EXPECT_EQ(v->maximumX, 20);
  CThumbGump* h = MakeThumb(0);
  EXPECT_EQ(h->maximumX, 110);
  EXPECT_EQ(h->maximumY, 10);
  struct Case {
    int32_t position, range, expected;
  };
  // minimum + (maximum - minimum + 1) x position / range, clamped.
  const Case cases[] = {
      {0, 10, 10}, {5, 10, 55},  {10, 10, 100}, {9, 10, 91},
      {-3, 10, 10}, {3, 0, 10},  {50, 10, 100}, {1, 91, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.range));
    v->SetPosition(c.position, c.range);
    EXPECT_EQ(v->y, c.expected);
    EXPECT_EQ(v->x, 20);
    h->SetPosition(c.position, c.range);
    // The horizontal track runs from 20 to 110, the same span starting 10 further on, so the
    // expected values shift by 10.
    EXPECT_EQ(h->x, c.expected + 10);
    EXPECT_EQ(h->y, 10);
  }
}

// Mouse points are relative to the thumb, which moves by the difference between the point and the
// place where it was grabbed.
TEST_F(ThumbTest, DragsStopAtBothEndsAndReportTheOffset) {
  CThumbGump* t = MakeThumb(1);
  SetCapturedGump(t);
  t->HandleCapturedMouseMove(5, 5);  // not dragging: nothing
  EXPECT_TRUE(window_->thumbMoves.empty());
  t->HandleLeftButtonDown(3, 4);
  // Grabbed at y 4 and moved to 24, the thumb goes 20 down, from 10 to 30.
  t->HandleCapturedMouseMove(3, 24);
  EXPECT_EQ(t->y, 30);
  t->HandleCapturedMouseMove(3, 500);  // past the end
  EXPECT_EQ(t->y, 100);
  // From 100 this asks for 100 + 14 - 4 = 110, which is clamped. The change in x is ignored.
  t->HandleCapturedMouseMove(9, 14);  // still below the bottom: stays there
  EXPECT_EQ(t->y, 100);
  EXPECT_EQ(t->x, 20);
  t->HandleCapturedMouseMove(3, -900);  // past the start
  EXPECT_EQ(t->y, 10);
  // Positions are reported from the minimum, so y 30 becomes 20, and the range is 100 - 10 = 90. A
  // move that leaves the thumb where it was is still reported, hence {90, 90} twice.
  const std::vector<std::pair<int32_t, int32_t>> moves{{20, 90}, {90, 90}, {90, 90}, {0, 90}};
  EXPECT_EQ(window_->thumbMoves, moves);
  t->HandleLeftButtonUp(3, 4);
  EXPECT_EQ(t->dragging, 0);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  // The release reports the final offset once more, in its own list.
  EXPECT_EQ(window_->thumbReleases, (std::vector<std::pair<int32_t, int32_t>>{{0, 90}}));
}

// The thumb is at screen column 120. Its hit area covers columns 120 to 129, but its image covers
// 121 to 130.
TEST_F(ThumbTest, DrawnOnePixelRightOfItsHitRectangle) {
  CThumbGump* t = MakeThumb(1);
  EXPECT_TRUE(t->HitTest(0, 0));
  EXPECT_TRUE(t->HitTest(9, 9));
  EXPECT_FALSE(t->HitTest(10, 0));
  Redraw();
  EXPECT_EQ(Presented(120, 110), 0x0842);  // the window shows at the thumb's left column
  EXPECT_EQ(Presented(121, 110), kThumb);
  EXPECT_EQ(Presented(130, 110), kThumb);
  EXPECT_EQ(Presented(131, 110), 0x0842);
  testdata::RegisterSolidGumpArt(255, 10, 10, 0x03FF);
  t->hoverArt = 255;
  t->HandleMouseOver(1, 1);
  Redraw();
  EXPECT_EQ(Presented(121, 110), 0x03FF);
  t->HandleMouseLeave();
  Redraw();
  EXPECT_EQ(Presented(121, 110), kThumb);
}

TEST_F(ThumbTest, RightClicksGoToTheWindowKeepingTheCapture) {
  CThumbGump* t = MakeThumb(1);
  SetCapturedGump(t);
  t->HandleRightButtonDown(2, 3);
  t->HandleRightButtonUp(2, 3);
  EXPECT_EQ(window_->events, (std::vector<std::string>{"rightdown:2,3", "rightup:2,3"}));
  EXPECT_EQ(CapturedGump.Get(), t);
  // The check box lets go first.
  testdata::RegisterSolidGumpArt(210, 12, 12, 0x001F);
  // Uses the same art for both states, since this part is just about the capture.
  auto* box = new CToggleControlGump(0, 0, 0, 210, 210, 0, 0, "", 0, 0, 0);
  box->Link(window_);
  SetCapturedGump(box);
  box->HandleRightButtonUp(5, 6);
  EXPECT_EQ(window_->events.back(), "rightup:5,6");
  EXPECT_EQ(CapturedGump.Get(), nullptr);
}

// A journal view of fixed texts.
class TestJournalView : public CGump, public JournalTextView {
 public:
  // Derives from two bases: as a CGump it can be the thumb's parent, and through JournalTextView
  // the thumb can read its entries.
  TestJournalView() : CGump(0, 0, 0, nullptr, 1, 100, 100) {}
  int32_t TextLeft() const override { return 10; }
  int32_t TextRight() const override { return 409; }
  int32_t EntryCount() const override { return int32_t(texts.size()); }
  // The view points into texts, so it is valid until that vector or string changes.
  std::string_view EntryText(int32_t i) const override { return texts[size_t(i)]; }
  int32_t FirstShownEntry() const override { return first; }
  int32_t ScrollOffset() const override { return offset; }
  std::vector<std::string> texts;
  int32_t first = 0;
  int32_t offset = 0;
};

TEST_F(ThumbTest, PositionFromTextLinesOfAJournalView) {
  std::vector<std::optional<testdata::AsciiFontGlyphs>> fonts{
      testdata::MakeBlockAsciiFont([](int) { return 4; }, 10, 0, 0x7FFF)};
  ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(fonts)), 1);
  auto* view = new TestJournalView();
  view->Link(nullptr);
  auto* t = new CThumbGump(0, 10, 1, 110, view, 254);
  t->Link(view);
  // No entries: T = 0 leaves the thumb at its minimum.
  t->y = 50;
  t->PositionFromTextLines();
  EXPECT_EQ(t->y, 10);
  view->texts = {"a", "bb", "cc", "d"};
  int32_t w = 0, lineHeight = 0, baseline = 0;
  // Takes the line height from the installed font, so the expected value below does not rest on a
  // fixed number.
  ASSERT_TRUE(MeasureAsciiText(0, "a", w, lineHeight, baseline));
  view->first = 2;
  view->offset = 5;
  t->PositionFromTextLines();
  // Above the view lie two full entries and 5 pixels of the third, out of four entries of one line
  // each.
  const int32_t above = 2 * lineHeight + 5, total = 4 * lineHeight;
  // The same span of 91 as in SetPosition. If a line were 10 high, 25 of 40 pixels would give 10 +
  // 56 = 66.
  EXPECT_EQ(t->y, 10 + 91 * above / total);
  // A parent that is no journal view leaves the thumb alone.
  CThumbGump* other = MakeThumb(1);
  // The parent here is a RecordingWindow, which has no journal text to read.
  other->y = 40;
  other->PositionFromTextLines();
  EXPECT_EQ(other->y, 40);
  ShutdownAsciiFonts();
}

// ---- check box ------------------------------------------------------------------------

constexpr uint16_t kUnchecked = 0x0010, kChecked = 0x0200, kDisUnchecked = 0x2000,
                   kDisChecked = 0x2010, kHoverUnchecked = 0x4000, kHoverChecked = 0x4010;

// The arts are 11 pixels wide, an odd width, so the rounding up to an even image width shows in
// the tests.
class ToggleTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    const std::pair<int32_t, uint16_t> arts[] = {{210, kUnchecked},    {211, kChecked},
                                                 {212, kDisUnchecked}, {213, kDisChecked},
                                                 {214, kHoverUnchecked}, {215, kHoverChecked}};
    for (const auto& [id, colour] : arts) testdata::RegisterSolidGumpArt(id, 11, 12, colour);
    // The glyphs are 3 wide and 20 high, taller than the 12 pixel art, which is what makes the
    // label clip.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> fonts{
        testdata::MakeBlockAsciiFont([](int) { return 3; }, 20, 0, 0x7FFF)};
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(fonts)), 1);
    window_ = new RecordingWindow(0, 0, 300, 100);
    window_->Link(nullptr);
  }
  void TearDown() override {
    ShutdownAsciiFonts();
    ControlTest::TearDown();
  }
  CToggleControlGump* MakeToggle(std::string_view label = "") {
    // 210 and 211 are the unchecked and checked art, 212 and 213 the same pair for the disabled
    // look. Tests set the hover pair themselves.
    auto* t = new CToggleControlGump(5, 5, 0, 210, 211, 0, 0, label, 0, 212, 213);
    t->Link(window_);
    return t;
  }
  RecordingWindow* window_ = nullptr;
};

TEST_F(ToggleTest, RedrawShowsTheLookOfTheState) {
  struct Case {
    bool withHover, hovered, disabled, checked;
    uint16_t shown;
  };
  // Hover wins when its art is set, even over disabled. Without hover art, or without the mouse,
  // disabled comes next and the ordinary pair last.
  const Case cases[] = {
      {false, false, false, false, kUnchecked},   {false, false, false, true, kChecked},
      {false, true, false, true, kChecked},       {false, false, true, false, kDisUnchecked},
      {false, false, true, true, kDisChecked},    {true, true, false, false, kHoverUnchecked},
      {true, true, false, true, kHoverChecked},   {true, true, true, true, kHoverChecked},
      {true, false, true, true, kDisChecked},
  };
  CToggleControlGump* t = MakeToggle();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.withHover << c.hovered << c.disabled << c.checked);
    t->hoverUncheckedArt = c.withHover ? 214 : 0;
    t->hoverCheckedArt = c.withHover ? 215 : 0;
    t->hovered = c.hovered;
    t->disabled = c.disabled;
    t->checked = c.checked;
    // Renders into the control's own frame image, which is then read directly; the screen is not
    // involved.
    t->Redraw();
    EXPECT_EQ(t->FrameImage(0)->At(0, 0), c.shown);
    EXPECT_EQ(t->FrameImage(0)->At(10, 11), c.shown);
    EXPECT_EQ(t->FrameImage(0)->At(11, 0), 0);  // the even-rounded art area stays clear
  }
}

TEST_F(ToggleTest, ClickFlipsAndTellsTheWindowUnlessDisabled) {
  CToggleControlGump* t = MakeToggle();
  SetCapturedGump(t);
  t->HandleLeftButtonDown(1, 1);
  EXPECT_EQ(t->pressed, 1);
  t->HandleLeftButtonUp(1, 1);
  EXPECT_EQ(t->checked, 1);
  // The click has already rendered the new look, without a separate redraw.
  EXPECT_EQ(t->FrameImage(0)->At(0, 0), kChecked);
  EXPECT_EQ(window_->events, std::vector<std::string>{"changed"});
  EXPECT_EQ(CapturedGump.Get(), nullptr);

  // Disabled with a hover look: the hover shows, the click does nothing.
  // (Cursor kinds other than the ordinary pointer show only in the world.)
  InWorldFlag = true;
  t->disabled = 1;
  t->hoverUncheckedArt = 214;
  t->hoverCheckedArt = 215;
  SetCursorKind(5);
  t->HandleMouseOver(1, 1);
  EXPECT_EQ(t->FrameImage(0)->At(0, 0), kHoverChecked);
  EXPECT_EQ(GetCursorKind(), 5);  // the cursor is left alone while disabled
  // This is a global flag, so it is put back before the test goes on.
  InWorldFlag = false;
  t->HandleLeftButtonDown(1, 1);
  t->HandleLeftButtonUp(1, 1);
  EXPECT_EQ(t->checked, 1);
  EXPECT_EQ(window_->events.size(), 1u);
  // Leaving drops the hover look, and the disabled one shows again with the box still checked.
  t->HandleMouseLeave();
  EXPECT_EQ(t->FrameImage(0)->At(0, 0), kDisChecked);
  // Hit testing covers the image, art and label.
  EXPECT_TRUE(t->HitTest(0, 0));
  EXPECT_FALSE(t->HitTest(t->FrameImage(0)->width, 0));
  t->visible = 0;
  EXPECT_TRUE(t->HitTest(0, 0));  // visibility is not tested here
}

TEST_F(ToggleTest, LabelBesideTheArtIsClippedToItsHeight) {
  CToggleControlGump* t = MakeToggle("abc");
  const GumpImage* image = t->FrameImage(0);
  ASSERT_NE(image, nullptr);
  // 11 + 9 + 4 rounded up to even; as tall as the art although the label is 20 high.
  EXPECT_EQ(image->width, 24);
  EXPECT_EQ(image->height, 12);
  EXPECT_EQ(t->height, 12);
  int labelPixels = 0;
  // The label starts at column 15, after 11 of art and 4 of gap, and ends at 23. That leaves at
  // most 9 x 12 = 108 pixels, which is the upper bound checked below.
  for (int y = 0; y < 12; ++y)
    for (int x = 15; x < 24; ++x) labelPixels += image->At(x, y) != 0;
  EXPECT_GT(labelPixels, 0);
  EXPECT_LT(labelPixels, 9 * 12 + 1);
  EXPECT_EQ(image->At(12, 0), 0);  // the gap between art and label
}

// ---- container tables -------------------------------------------------------------

TEST(ContainerTables, ArtAndItemArea) {
  struct ArtCase {
    int32_t graphic, art;
  };
  // Graphics without an entry get art 9. The number is cut to 16 bits first: 65536 + 3702 gives 61
  // just as 3702 does, while -1 falls back to 9.
  const ArtCase arts[] = {
      {2480, 60},  {3702, 61},  {6871, 62},          {9434, 63},  {12513, 260},
      {12423, 263}, {11530, 268}, {12518, 268},      {4013, 2350}, {9755, 10851},
      {1, 9},      {3713, 9},   {65536 + 3702, 61}, {40000, 9},   {-1, 9},
  };
  for (const ArtCase& c : arts) EXPECT_EQ(GetContainerGumpArt(c.graphic), c.art) << c.graphic;
  struct AreaCase {
    int32_t art;
    GumpRect area;
  };
  // 260, 265 and 270 share one area, while their neighbours 259 and 271 get the default of 0, 0,
  // 200, 200. The cases test both edges of that run.
  const AreaCase areas[] = {
      {7, {30, 30, 270, 170}},     {9, {20, 85, 124, 196}},    {73, {18, 105, 162, 178}},
      {74, {18, 105, 162, 178}},   {75, {16, 51, 184, 124}},   {79, {24, 96, 196, 152}},
      {260, {10, 10, 160, 105}},   {265, {10, 10, 160, 105}},  {270, {10, 10, 160, 105}},
      {271, {0, 0, 200, 200}},     {259, {0, 0, 200, 200}},    {10851, {60, 33, 460, 348}},
      {5, {0, 0, 200, 200}},
  };
  for (const AreaCase& c : areas) {
    GumpRect r;
    GetContainerItemArea(c.art, r);
    EXPECT_EQ(r, c.area) << c.art;
  }
}

}  // namespace
