// The message box, the sign and the picture gump.
#include <gtest/gtest.h>

#include "frontend/login_screens.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/window_state.h"
#include "frontend/front_end.h"
#include "tests/support/font_writer.h"
#include "tests/ui/control_fixture.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/input_control.h"
#include "ui/simple_gumps.h"
#include "ui/unicode_input.h"
#include "ui/unicode_font.h"

namespace {

using control_test::ControlTest;

// Exercises the modal message box, the sign and the picture gump on synthetic art and block fonts,
// so that places and pixels can be given as exact numbers. A box test usually gets its gump from
// ShowMessageBox, feeds keys or mouse events straight to its handlers and then reads the shared
// handles: ModalGump, FocusedGump, CapturedGump and WaitingBox. Box text is found by comparing
// frame 0, which carries the text, with frame 1, the bare background. Art and fonts are registered
// in SetUp, before a gump is built from them. The three colours differ, so one pixel tells whether
// background, inner frame or text was drawn there.
constexpr uint16_t kBack = 0x2108, kInner = 0x0C63, kText = 0x7FE0;

// The box arts: 2600.. 20 x 20 with one transparent corner pixel, the
// buttons 30 x 12 (1150.. busy, 1153.. plain), the inner frame 3500.. 8 x 8.
class MessageBoxTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Index 0 is the pixel at (0, 0), the only transparent one in this art. The hit test of the
    // small box relies on it: (0, 0) must miss and (1, 0) must hit.
    std::vector<uint16_t> corner(20 * 20, kBack);
    corner[0] = 0;
    testdata::RegisterGumpArt(2600, testdata::EncodeGumpArt(20, 20, corner));
    for (int32_t id = 2601; id <= 2608; ++id) testdata::RegisterSolidGumpArt(id, 20, 20, kBack);
    for (int32_t id = 3500; id <= 3508; ++id) testdata::RegisterSolidGumpArt(id, 8, 8, kInner);
    for (int32_t i = 0; i < 6; ++i)
      testdata::RegisterSolidGumpArt(1150 + i, 30, 12, uint16_t(0x0400 + i));
    // Letters are 6 pixels wide, a space is 4 and a line is 8 high. The wrapping test derives its
    // numbers from these widths, so a change here moves the expected line break and the centred
    // start.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> fonts(
        3, testdata::MakeBlockAsciiFont([](int c) { return c == ' ' ? 4 : 6; }, 8, 0, 0x7FFF));
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(fonts)), 3);
    SetFlatHue(902, kText);
    // Outside the world a box is centred on the 640 x 480 screen, which is where the 320 and 240
    // in the expected places come from. One test switches the flag on, so TearDown clears it
    // again.
    InWorldFlag = false;
  }
  void TearDown() override {
    InWorldFlag = false;
    ShutdownAsciiFonts();
    ControlTest::TearDown();
  }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. A null gump is
  // recorded as two failures and returned as null. The cast itself is unchecked and rests on
  // IsWaitingGump being true.
  static CWaitingGump* Box(CGump* g) {
    EXPECT_NE(g, nullptr);
    EXPECT_TRUE(g && g->IsWaitingGump());
    return static_cast<CWaitingGump*>(g);
  }
  // Pixels in the rectangle of frame 0 that differ from frame 1 (the text).
  static int TextPixels(const CWaitingGump* box, const GumpRect& r) {
    const GumpImage* shown = box->FrameImage(0);
    const GumpImage* back = box->FrameImage(1);
    int n = 0;
    // Right and bottom are exclusive and clipped to the image, so {44, 44, 159, 77} on a small box
    // of 155 x 73 reads columns 44 to 154 and rows 44 to 72. Left and top are used as given and
    // must not be negative.
    for (int y = r.top; y < std::min<int>(r.bottom, shown->height); ++y)
      for (int x = r.left; x < std::min<int>(r.right, shown->width); ++x)
        n += shown->At(x, y) != back->At(x, y);
    return n;
  }
};

// The place passed to the constructor is not kept, because the box centres itself. A small box
// lands at (320 - 77, 240 - 36) = (243, 204) with its button at (62, 49); a large one at (140,
// 120) with its button at (165, 216). The halves are integer divisions, so 155 / 2 counts as 77.
TEST_F(MessageBoxTest, SizePlaceAndButtonByForm) {
  struct Case {
    const char* name;
    int32_t busy, large;
    int32_t width, height, normal, pressed, hover;
  };
  const Case cases[] = {
      {"small", 0, 0, 155, 73, 1153, 1155, 1154},
      {"large", 0, 1, 360, 240, 1153, 1155, 1154},
      {"small busy", 1, 0, 155, 73, 1150, 1152, 1151},
      {"large busy", 1, 1, 360, 240, 1150, 1152, 1151},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* box = new CWaitingGump(5, 5, "Hi", nullptr, c.busy, c.large, 0, 0, 0);
    box->Link(nullptr);
    EXPECT_EQ(box->artId, 2600);
    EXPECT_EQ(box->width, c.width);
    EXPECT_EQ(box->height, c.height);
    EXPECT_EQ(box->x, 320 - c.width / 2);
    EXPECT_EQ(box->y, 240 - c.height / 2);
    CButtonGump* button = box->Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parent, box);
    EXPECT_EQ(button->x, (c.width - 30) / 2);
    EXPECT_EQ(button->y, c.height - 24);
    EXPECT_EQ(button->artId, c.normal);
    EXPECT_EQ(button->pressedArt, c.pressed);
    EXPECT_EQ(button->hoverArt, c.hover);
    EXPECT_EQ(button->callback, &OnMessageBoxConfirm);
    // Only a large busy box runs the busy cursor, until it goes.
    const bool busyCursor = c.busy && c.large;
    EXPECT_EQ(box->busy, busyCursor ? 1 : 0);
    EXPECT_EQ(GetCursorKind(), busyCursor ? 20 : 17);
    EXPECT_TRUE(box->IsViewportRelative());
    EXPECT_FALSE(box->IsDisposable());
    EXPECT_STREQ(box->GetDebugName(), "waiting gump");
    delete box;
    // The cursor kind outlives the box, so each form has to leave it at 17. A busy cursor left
    // behind would also spoil the next case's check.
    EXPECT_EQ(GetCursorKind(), 17);
  }
  // In the world the box is centred on the game area.
  InWorldFlag = true;
  auto* inWorld = new CWaitingGump(-1, -1, "Hi", nullptr, 0, 0, 0, 0, 0);
  EXPECT_EQ(inWorld->x, GetScreenHalfWidth() - 155 / 2);
  EXPECT_EQ(inWorld->y, GetScreenHalfHeight() - 73 / 2);
  delete inWorld;
}

// The window covers the whole screen, so without the modal box a hit at (5, 5) would find it, as
// the last line shows once the box is gone.
TEST_F(MessageBoxTest, ModalWhileItLives) {
  auto* window = new control_test::RecordingWindow(0, 0, 640, 480);
  window->Link(nullptr);
  // The four numbers after the owner select, in order, the large form, logging out on confirm,
  // UTF-16 text and the inner frame. The tests below switch them on one at a time.
  CGump* box = ShowMessageBox("Stop", nullptr, 0, 0, 0, 0);
  EXPECT_EQ(ModalGump.Get(), box);
  EXPECT_EQ(TopLevelHead(), box);
  EXPECT_EQ(FindGumpAtPoint(5, 5, nullptr, false), nullptr);  // the window below cannot be hit
  // The point (40, 10) in the box lies above the button, which starts at (62, 49), so the hit is
  // the box itself and not its child.
  EXPECT_EQ(FindGumpAtPoint(box->x + 40, box->y + 10, nullptr, false), box);
  delete box;
  EXPECT_EQ(ModalGump.Get(), nullptr);
  EXPECT_EQ(FindGumpAtPoint(5, 5, nullptr, false), window);
}

TEST_F(MessageBoxTest, LargeBoxStaysAndCatchesEverythingSmallOneDrags) {
  CGump* large = ShowMessageBox("Large", nullptr, 1, 0, 0, 0);
  // The large box claims points far outside its own 360 x 240 area, which is how a press anywhere
  // on the screen ends up with it.
  EXPECT_TRUE(large->HitTest(-300, 900));
  EXPECT_EQ(FindGumpAtPoint(1, 1, nullptr, false), large);
  const int32_t x = large->x, y = large->y;
  // The handlers are called directly, so the test sets the capture itself. The check after the
  // release then shows that HandleLeftButtonUp gives it up, even for a box that does not move.
  SetCapturedGump(large);
  large->HandleLeftButtonDown(10, 10);
  large->HandleCapturedMouseMove(60, 40);
  EXPECT_EQ(large->x, x);
  EXPECT_EQ(large->y, y);
  large->HandleLeftButtonUp(60, 40);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  delete large;

  CGump* small = ShowMessageBox("Small", nullptr, 0, 0, 0, 0);
  EXPECT_FALSE(small->HitTest(0, 0));  // the art's transparent corner
  EXPECT_TRUE(small->HitTest(1, 0));
  EXPECT_FALSE(small->HitTest(-1, 5));
  const int32_t sx = small->x, sy = small->y;
  SetCapturedGump(small);
  small->HandleLeftButtonDown(10, 10);
  // The drag moves the box by the pointer's distance from the press point: (30, 15) - (10, 10) =
  // (20, 5).
  small->HandleCapturedMouseMove(30, 15);
  EXPECT_EQ(small->x, sx + 20);
  EXPECT_EQ(small->y, sy + 5);
  small->HandleLeftButtonUp(30, 15);
  small->HandleCapturedMouseMove(60, 60);  // no longer dragging
  EXPECT_EQ(small->x, sx + 20);
  delete small;
}

TEST_F(MessageBoxTest, EnterConfirmsShowsTheOwnerAndReturnsTheFocus) {
  auto* field = new CGump(0, 0, 0, nullptr, 1, 10, 10);
  field->Link(nullptr);
  auto* owner = new CGump(0, 0, 0, nullptr, 1, 10, 10);
  owner->Link(nullptr);
  // Hidden by hand, so that visible being 1 after Enter can only come from the confirmation.
  owner->visible = 0;
  SetFocusGump(field);
  CGump* box = ShowMessageBox("Bad password", owner, 0, 0, 0, 0);
  // ShowWaitingGump fills this handle itself; here the test does it, so that the handle has a box
  // to lose when Enter deletes it.
  WaitingBox = box;
  EXPECT_EQ(FocusedGump.Get(), box);
  // The handle turns null when its gump dies. The raw pointer must not be used after key 13, so
  // the handle is what tells whether the box still exists.
  GumpHandle handle(box);
  box->HandleKey('a');  // other keys do nothing
  EXPECT_EQ(handle.Get(), box);
  box->HandleKey(13);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(owner->visible, 1);
  EXPECT_EQ(FocusedGump.Get(), field);
  EXPECT_FALSE(HasModalBox());
  EXPECT_EQ(ModalGump.Get(), nullptr);

  // A previous focus that died meanwhile: the focus is released.
  box = ShowMessageBox("Again", nullptr, 0, 0, 0, 0);
  // The box still remembers the field as the previous focus. Confirming must notice that it is
  // gone and leave no focus at all, not hand the keys to a deleted gump.
  delete field;
  box->HandleKey(13);
  EXPECT_EQ(FocusedGump.Get(), nullptr);

  // Enter runs the button's current callback, not a fixed action.
  static int replaced;
  // The counter is static because a lambda converts to the plain callback pointer only when it
  // captures nothing. It is set here and not in its declaration, so that a repeated run of the
  // test starts from 0 again.
  replaced = 0;
  box = ShowMessageBox("Entering...", nullptr, 0, 0, 0, 0);
  // The replacement takes over the closing as well: it deletes the gump it is given, and the empty
  // handle below shows that the box went with it. A callback that only counted would leave the box
  // modal.
  Box(box)->Button()->callback = [](CGump* b) {
    ++replaced;
    DeleteGump(b);
  };
  handle = box;
  box->HandleKey(13);
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(handle.Get(), nullptr);

  // A hidden button cannot be confirmed.
  box = ShowWaitingGump("Creating character... ", false);
  box->HandleKey(13);
  EXPECT_TRUE(HasModalBox());
  DeleteModalBox();
  EXPECT_FALSE(HasModalBox());
}

// The text field that had the keyboard before the box takes it back with
// its caret: it looks as it did before the box came.
TEST_F(MessageBoxTest, TheFieldThatGetsTheFocusBackShowsItsCaretAgain) {
  // Kept for the whole run: the renderer reads the fonts in place.
  static const std::vector<uint8_t> font =
      testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
  for (int f : {0, 1}) ASSERT_TRUE(InstallUnicodeFont(f, font));
  struct Case {
    const char* form;
    CGump* (*make)();
    void (*redraw)(CGump*);
  };
  const Case cases[] = {
      {"8-bit field",
       [] {
         // The cast gives both lambdas the return type CGump*, which they need to convert to the
         // make pointer of the table.
         return static_cast<CGump*>(
             new CInputControlGump(0, 0, 0, 100, 20, 0, 30, 1, 902, 1, 0, 0));
       },
       [](CGump* g) { static_cast<CInputControlGump*>(g)->Redraw(); }},
      {"UTF-16 field",
       [] {
         return static_cast<CGump*>(
             new CUnicodeInputControlGump(0, 0, 0, 100, 20, 0, 30, 1, 901, 1, 0, 0));
       },
       [](CGump* g) { static_cast<CUnicodeInputControlGump*>(g)->Redraw(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    CGump* field = c.make();
    field->Link(nullptr);
    SetFocusGump(field);
    c.redraw(field);  // as a click into the empty field draws it: the caret alone
    // A copy, because the field draws into its frame again when it loses and regains the focus.
    const std::vector<uint16_t> focused = field->FrameImage(0)->pixels;
    // If every pixel were 0 the snapshot would hold no caret, and finding the same picture again
    // at the end would prove nothing.
    ASSERT_NE(std::count(focused.begin(), focused.end(), uint16_t(0)), std::ptrdiff_t(focused.size()));
    CGump* box = ShowMessageBox("Bad password", nullptr, 0, 0, 0, 0);
    ASSERT_NE(field->FrameImage(0)->pixels, focused) << "the caret goes while the box has the keys";
    box->HandleKey(13);
    ASSERT_EQ(FocusedGump.Get(), field);
    EXPECT_EQ(field->FrameImage(0)->pixels, focused) << "the caret is back";
    delete field;
  }
  ReleaseUnicodeFonts();
}

TEST_F(MessageBoxTest, ALaterBoxKeepsTheFocusWhenAnEarlierOneGoes) {
  CGump* first = ShowMessageBox("One", nullptr, 0, 0, 0, 0);
  CGump* second = ShowMessageBox("Two", nullptr, 0, 0, 0, 0);
  EXPECT_EQ(FocusedGump.Get(), second);
  // The first box dies while the second has the keys. A box without the focus must leave it where
  // it is; handing back its own previous focus here would take the keys from the box on top.
  delete first;
  EXPECT_EQ(FocusedGump.Get(), second);
  delete second;
  EXPECT_EQ(FocusedGump.Get(), nullptr);  // its previous focus, the first box, is gone
}

// Confirms by a click on the button, not by Enter: press and release at (2, 2) both fall inside
// the 30 x 12 button. The logout must also take the box away and leave neither WaitingBox nor
// CapturedGump pointing at it.
TEST_F(MessageBoxTest, LogOutFlagLogsOutInsteadOfClosing) {
  CGump* box = ShowMessageBox("You have been idle", nullptr, 0, 1, 0, 0);
  WaitingBox = box;
  GumpHandle handle(box);
  CButtonGump* button = Box(box)->Button();
  SetCapturedGump(button);
  button->HandleLeftButtonDown(2, 2);
  button->HandleLeftButtonUp(2, 2);
  EXPECT_TRUE((LoginScreen.Get() != nullptr));  // the logout reached the login screen
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(WaitingBox.Get(), nullptr);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
}

// The 8-bit text keeps 1023 bytes and the UTF-16 text 511 units. Longer input is cut without an
// error, and a null text counts as empty.
TEST_F(MessageBoxTest, TextsAreCutToTheField) {
  const std::string longText(2000, 'a');
  auto* narrow = Box(ShowMessageBox(longText.c_str(), nullptr, 0, 0, 0, 0));
  EXPECT_EQ(narrow->narrowText.size(), kWaitingTextBytes);
  EXPECT_EQ(narrow->TextUtf8(), longText.substr(0, 1023));
  delete narrow;

  std::u16string wide(600, u'x');
  auto* cut = Box(ShowMessageBox(wide.c_str(), nullptr, 0, 0, 1, 0));
  EXPECT_EQ(cut->wideText.size(), kWaitingTextUnits);
  delete cut;
  // A surrogate pair across the limit is dropped whole.
  wide[510] = char16_t(0xD83D);
  // The last unit kept is index 510. Here it would be the first half of the pair, with its second
  // half at 511 cut off, so the text ends at 510 units to avoid half a character.
  wide[511] = char16_t(0xDE00);
  auto* pair = Box(ShowMessageBox(wide.c_str(), nullptr, 0, 0, 1, 0));
  EXPECT_EQ(pair->wideText.size(), 510u);
  delete pair;
  // 509 letters and the two units of the pair make 511, exactly the limit, so nothing is dropped.
  wide.resize(509);
  wide += u"\U0001F600";  // the pair fits at 509 and 510
  auto* fits = Box(ShowMessageBox(wide.c_str(), nullptr, 0, 0, 1, 0));
  EXPECT_EQ(fits->wideText.size(), 511u);
  delete fits;
  auto* none = Box(ShowMessageBox(nullptr, nullptr, 0, 0, 0, 0));
  EXPECT_EQ(none->TextUtf8(), "");
  delete none;
}

TEST_F(MessageBoxTest, EightBitTextIsWrappedAndCentredInItsArea) {
  // 6-pixel letters: "aaaa bbbb" does not fit 115 pixels on one line at 15 letters.
  auto* box = Box(ShowMessageBox("aaaaaaaaaaaa bbbbbbbbbbbb", nullptr, 0, 0, 0, 0));
  const GumpImage* shown = box->FrameImage(0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(TextPixels(box, GumpRect{0, 0, 44, 73}), 0);  // nothing left of the area
  EXPECT_GT(TextPixels(box, GumpRect{44, 44, 159, 52}), 0);
  EXPECT_GT(TextPixels(box, GumpRect{44, 52, 159, 60}), 0);  // the second line
  // Centred: the first line's 72 pixels start (115 - 72) / 2 in.
  int left = 1000;
  // Row 47 lies inside the first line, which covers rows 44 to 51. The first column where the two
  // frames differ is the left edge of its first letter.
  for (int x = 44; x < shown->width; ++x)
    if (shown->At(x, 47) != box->FrameImage(1)->At(x, 47)) left = std::min(left, x);
  // The slack of 43 pixels is halved downwards to 21, so the line starts at column 65.
  EXPECT_EQ(left, 44 + (115 - 72) / 2);
  EXPECT_EQ(shown->At(left, 47), kText);
  delete box;
}

// The inner frame starts at (5, 5). With it, (6, 6) and (149, 67) show the inner art while (151,
// 69) is background again; without it, (6, 6) is background. The text is empty and frame 1 is
// read, so no letter can cover these points.
TEST_F(MessageBoxTest, FramedBoxDrawsTheInnerFrame) {
  auto* plain = Box(ShowMessageBox("", nullptr, 0, 0, 0, 0));
  EXPECT_EQ(plain->FrameImage(1)->At(20 - 15 + 1, 20 - 15 + 1), kBack);
  delete plain;
  auto* framed = Box(ShowMessageBox("", nullptr, 0, 0, 0, 1));
  EXPECT_EQ(framed->FrameImage(1)->At(20 - 15 + 1, 20 - 15 + 1), kInner);
  EXPECT_EQ(framed->FrameImage(1)->At(20 - 15 + 144, 20 - 15 + 62), kInner);
  EXPECT_EQ(framed->FrameImage(1)->At(20 - 15 + 146, 20 - 15 + 64), kBack);
  delete framed;
}

TEST_F(MessageBoxTest, WideTextUsesUnicodeFontZeroAndRestoresTheRenderer) {
  const std::vector<uint8_t> font0 = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
  const std::vector<uint8_t> font2 = testdata::EncodeUnicodeFont({});
  ASSERT_TRUE(InstallUnicodeFont(0, font0));
  ASSERT_TRUE(InstallUnicodeFont(2, font2));
  // Font, space width and shadow are set to values the box does not use for itself. Finding all
  // three unchanged afterwards shows that drawing the box put the renderer's state back.
  SelectUnicodeFont(2);
  SetSpaceWidth(3);
  SetTextShadow(true);
  auto* box = Box(ShowMessageBox(u"ABC", nullptr, 0, 0, 1, 0));
  EXPECT_EQ(GetUnicodeFontIndex(), 2);
  EXPECT_EQ(GetSpaceWidth(), 3);
  EXPECT_TRUE(GetTextShadow());
  // Font 2 has no glyphs: the drawn text came from font 0, in colour 1.
  EXPECT_GT(TextPixels(box, GumpRect{44, 44, 159, 77}), 0);
  bool colourOne = false;
  for (int y = 44; y < 60; ++y)
    for (int x = 44; x < 159; ++x) colourOne = colourOne || box->FrameImage(0)->At(x, y) == 1;
  EXPECT_TRUE(colourOne);
  EXPECT_EQ(box->TextUtf8(), "ABC");
  delete box;
  // The shadow is renderer state shared between tests, so it is switched off by hand.
  SetTextShadow(false);
  // The renderer reads the fonts in place, so it has to let go of them before font0 and font2 are
  // destroyed at the end of this test.
  ReleaseUnicodeFonts();
}

TEST_F(MessageBoxTest, WaitingBoxHandleFollowsTheBox) {
  CGump* waiting = ShowWaitingGump("Connecting... ", true);
  EXPECT_EQ(WaitingBox.Get(), waiting);
  EXPECT_EQ(ModalGump.Get(), waiting);
  EXPECT_EQ(GetCursorKind(), 20);
  EXPECT_TRUE(Box(waiting)->Button()->visible);
  EXPECT_TRUE(HasModalBox());
  // Showing another through the login code's steps replaces it.
  DeleteModalBox();
  CGump* next = ShowWaitingGump(std::u16string_view(u"Verifying"), false);
  EXPECT_EQ(Box(next)->TextUtf8(), "Verifying");
  EXPECT_FALSE(Box(next)->Button()->visible);
  delete next;  // its death clears the handle
  EXPECT_FALSE(HasModalBox());
  EXPECT_EQ(GetCursorKind(), 17);
  DeleteModalBox();  // nothing to delete
}

// ---- sign ---------------------------------------------------------------------------------

class SignTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Art 9's item area is (20, 85, 124, 196).
    testdata::RegisterSolidGumpArt(9, 150, 210, kBack);
    // Letters are 10 x 10 and a space is 4 wide. Two words of five letters take 50 + 4 + 50 = 104
    // of the 105 pixels; a third would need 158 and wraps.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> fonts(
        2, testdata::MakeBlockAsciiFont([](int c) { return c == ' ' ? 4 : 10; }, 10, 0, 0x7FFF));
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(fonts)), 2);
    SetFlatHue(902, kText);
  }
  void TearDown() override {
    ShutdownAsciiFonts();
    ControlTest::TearDown();
  }
};

TEST_F(SignTest, TextStartsAtTheItemAreaAndWrapsToItsWidth) {
  // Words of 50 pixels: two fit the area's 105 pixels on a line.
  auto* sign = new CSignGump(100, 100, 9, "not shown", "aaaaa bbbbb ccccc ddddd eeeee", nullptr);
  sign->Link(nullptr);
  EXPECT_EQ(sign->width, 150);
  EXPECT_EQ(sign->height, 210);
  EXPECT_STREQ(sign->GetDebugName(), "sign gump");
  const GumpImage* image = sign->FrameImage(0);
  // The loop narrows these to the box around the text pixels. The start values lie outside the 150
  // x 210 image, so a sign without text fails the checks.
  int left = 1000, right = -1, top = 1000, bottom = -1;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      if (image->At(x, y) == kText) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(left, 20);
  EXPECT_GE(top, 85);
  EXPECT_LE(right, 124);
  EXPECT_EQ(right, 20 + 103);  // "aaaaa bbbbb" is 104 wide
  // Three full lines cover 30 rows, a distance of 29 between first and last; two lines would give
  // only 19.
  EXPECT_GE(bottom - top, 25);  // three lines of 10
  // Only the second text is drawn.
  auto* blank = new CSignGump(0, 0, 9, "not shown", "", nullptr);
  bool any = false;
  for (uint16_t p : blank->FrameImage(0)->pixels) any = any || p == kText;
  EXPECT_FALSE(any);
  delete blank;
  Redraw();
  // Screen (120, 190) is (20, 90) in the sign at (100, 100), in the text's first column and just
  // below the top of the item area.
  EXPECT_EQ(Presented(120, 185 + 5), kText);
  EXPECT_EQ(Presented(100, 100), kBack);
}

// The number 44 is the key under which HasSignGumpFor finds the sign while it is open. A drag from
// (5, 5) to (15, 25) moves it by (10, 20), and releasing the right button deletes it and clears
// the capture.
TEST_F(SignTest, DragsAndARightClickClosesIt) {
  ShowSignGump(44, 9, "first", "second");
  EXPECT_TRUE(HasSignGumpFor(44));
  EXPECT_FALSE(HasSignGumpFor(45));
  CGump* sign = TopLevelHead();
  ASSERT_TRUE(sign->IsSignGump());
  EXPECT_EQ(sign->x, 100);
  EXPECT_EQ(sign->y, 100);
  EXPECT_TRUE(sign->HitTest(0, 0));
  EXPECT_FALSE(sign->HitTest(150, 0));
  SetCapturedGump(sign);
  sign->HandleLeftButtonDown(5, 5);
  sign->HandleCapturedMouseMove(15, 25);
  EXPECT_EQ(sign->x, 110);
  EXPECT_EQ(sign->y, 120);
  sign->HandleLeftButtonUp(15, 25);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  SetCapturedGump(sign);
  sign->HandleRightButtonUp(1, 1);
  EXPECT_FALSE(HasSignGumpFor(44));
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  // Art past the size cap counts as missing: no image, no hit.
  testdata::RegisterSolidGumpArt(3000, 3000, 2, kBack);
  auto* huge = new CSignGump(0, 0, 3000, "", "x", nullptr);
  EXPECT_EQ(huge->FrameImage(0), nullptr);
  EXPECT_FALSE(huge->HitTest(1, 1));
  delete huge;
}

// ---- picture ---------------------------------------------------------------------------------

TEST_F(ControlTest, DumbGumpCopiesItsPixelsAndDrawsArtOver) {
  testdata::RegisterSolidGumpArt(70, 2, 2, 0x0077);
  const std::vector<uint16_t> pixels(4 * 3, 0x0101);
  // The 4 x 3 pixels are laid down first and the 2 x 2 art 70 goes over their top left corner. So
  // (0, 0) shows the art and (3, 2) the passed pixels.
  auto* dumb = new CDumbGump(10, 10, 0, 4, 3, 1234, pixels.data(), 70);
  dumb->Link(nullptr);
  EXPECT_STREQ(dumb->GetDebugName(), "dumb gump");
  EXPECT_EQ(dumb->staticArtId, 1234);
  EXPECT_EQ(dumb->drawStaticArt, 0);
  EXPECT_EQ(dumb->translucent, 0);
  EXPECT_EQ(dumb->FrameImage(0)->At(0, 0), 0x0077);
  EXPECT_EQ(dumb->FrameImage(0)->At(3, 2), 0x0101);
  EXPECT_FALSE(dumb->HitTest(1, 1));
  EXPECT_FALSE(dumb->IsDisposable());
  Redraw();
  // Screen (13, 12) is the picture's last pixel, (3, 2), which the art does not cover.
  EXPECT_EQ(Presented(13, 12), 0x0101);
  // Static art is not loaded yet: the picture then draws nothing.
  dumb->drawStaticArt = 1;
  Redraw();
  EXPECT_EQ(Presented(13, 12), 0);
  // Without pixels the image still gets its 3 x 3 size and is filled with 0; art -1 draws nothing
  // over it.
  auto* empty = new CDumbGump(0, 0, 0, 3, 3, 0, nullptr, -1);
  EXPECT_EQ(empty->FrameImage(0)->At(1, 1), 0);
  delete empty;
}

}  // namespace
