// Buttons: the press and release of each kind, auto-repeat, the looks,
// hit testing, blinking, captions and callbacks that close their window.
#include "ui/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/font_writer.h"
#include "tests/ui/control_fixture.h"
#include "ui/unicode_font.h"
#include "ui/button_callbacks.h"

namespace {

using control_test::ControlTest;
using control_test::RecordingWindow;

// The five colours differ from one another and from the window's 0x0842, so a single pixel read
// back from the screen tells which art, or no art, was drawn there.
constexpr uint16_t kNormal = 0x001F, kPressed = 0x03E0, kHover = 0x7C00, kBlink = 0x7FFF;
constexpr uint16_t kGrey = 0x4210;

// What the callbacks saw: the owner's pressed-button id at the time of each call.
std::vector<int32_t> g_Calls;
// Keeps the id and not just a count, so a test can check both how often the callback ran and that
// the id was already written when it did. A null owner is recorded as -1.
void Record(CGump* owner) { g_Calls.push_back(owner ? owner->pressedButtonId : -1); }

// Runs each button inside a RecordingWindow. Input handlers are called directly on the button, and
// results are read from three places: g_Calls for the callback, the window's events for what the
// parent was told, and the presented pixels for the look.
class ButtonTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // g_Calls is a global shared by the tests in this file, so calls left by an earlier test would
    // spoil the counts of the next.
    g_Calls.clear();
    testdata::RegisterSolidGumpArt(101, 20, 10, kNormal);
    testdata::RegisterSolidGumpArt(102, 20, 10, kPressed);
    testdata::RegisterSolidGumpArt(103, 20, 10, kHover);
    testdata::RegisterSolidGumpArt(104, 20, 10, kBlink);
    // Maps every grey level of the disabled hue to one colour, so a disabled button reads as kGrey
    // whichever art it is drawn from.
    SetFlatHue(kDisabledButtonHue, kGrey);
    // The window sits at (100, 100), so a button at (10, 20) inside it has its top left corner at
    // screen (110, 120). The pixel checks below add their offsets to that point.
    window_ = new RecordingWindow(100, 100, 200, 100);
    window_->Link(nullptr);
  }
  // Builds a button in state 0 with normal art 101 and pressed art 102. It gets no hover or blink
  // art here; tests that need those set the fields afterwards.
  CButtonGump* MakeButton(int32_t kind, ButtonCallback callback = Record) {
    auto* b = new CButtonGump(10, 20, 0, kind, 0, callback, 101, 102, 0);
    b->Link(window_);
    return b;
  }
  RecordingWindow* window_ = nullptr;
};

// Drives one press and one release through each kind, then checks the capture, the held flag, the
// state, the callback count and the parent's notice. An unknown kind and a disabled button must
// still take and drop the hold, but do nothing else.
TEST_F(ButtonTest, PressAndReleaseByKind) {
  struct Case {
    const char* name;
    int32_t kind;
    bool disabled;
    int32_t stateWhileHeld;
    int32_t callsAtPress;
    int32_t callsAtRelease;
    int32_t stateAfter;
    bool childChanged;
  };
  // The kinds differ in when they act: a push calls back at the release, an auto-repeat at the
  // press, and a toggle at the release, where it also keeps its new state and reports the change.
  // callsAtRelease counts just the calls the release adds.
  const Case cases[] = {
      {"push", CButtonGump::kPush, false, 1, 0, 1, 0, false},
      {"toggle", CButtonGump::kToggle, false, 0, 0, 1, 1, true},
      {"auto-repeat", CButtonGump::kAutoRepeat, false, 1, 1, 0, 0, false},
      {"inert kind", 7, false, 0, 0, 0, 0, false},
      {"disabled push", CButtonGump::kPush, true, 0, 0, 0, 0, false},
      {"disabled toggle", CButtonGump::kToggle, true, 0, 0, 0, 0, false},
      {"disabled auto-repeat", CButtonGump::kAutoRepeat, true, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Calls.clear();
    window_->events.clear();
    CButtonGump* b = MakeButton(c.kind);
    b->disabled = c.disabled;
    b->storeId = 1;
    b->idValue = 42;
    // A value other than 0, so the reset to 0 by the press can be seen. It is set again before the
    // release, which must reset it too.
    window_->repeatCounter = 9;
    window_->pressedButtonId = 0;
    // The handler is called directly, so the test sets the capture itself; otherwise the check
    // that the release drops it would prove nothing.
    SetCapturedGump(b);
    b->HandleLeftButtonDown(1, 1);
    EXPECT_EQ(window_->repeatCounter, 0);
    // held is set even for the disabled and inert cases, where State() stays 0. The two must not
    // be treated as the same thing.
    EXPECT_EQ(b->held, 1);
    EXPECT_EQ(b->State(), c.stateWhileHeld);
    EXPECT_EQ(int32_t(g_Calls.size()), c.callsAtPress);
    window_->repeatCounter = 9;
    // Released far outside the button: a push still fires.
    b->HandleLeftButtonUp(500, -40);
    EXPECT_EQ(window_->repeatCounter, 0);
    EXPECT_EQ(b->held, 0);
    EXPECT_EQ(CapturedGump.Get(), nullptr);  // taken and released even when disabled
    EXPECT_EQ(int32_t(g_Calls.size()), c.callsAtPress + c.callsAtRelease);
    for (int32_t id : g_Calls) EXPECT_EQ(id, 42);  // the id is written before each call
    EXPECT_EQ(b->State(), c.stateAfter);
    const std::vector<std::string> changed{"changed"};
    EXPECT_EQ(window_->events, c.childChanged ? changed : std::vector<std::string>{});
    // Removes the button before the next case puts another at the same place in the same window.
    delete b;
  }
}

TEST_F(ButtonTest, ToggleCallsBackThenTellsTheWindowAndFlipsBack) {
  // Static, so that the lambda can reach the window without capturing anything. It is assigned on
  // a separate line because a static initialiser would run just once, and the window is new for
  // each test run.
  static RecordingWindow* window;
  window = window_;
  CButtonGump* b = MakeButton(CButtonGump::kToggle, [](CGump*) { window->events.push_back("callback"); });
  b->HandleLeftButtonDown(0, 0);
  b->HandleLeftButtonUp(0, 0);
  // The order matters: the callback runs first and the window hears of the change second. The test
  // on closing windows below depends on the same order.
  EXPECT_EQ(window_->events, (std::vector<std::string>{"callback", "changed"}));
  EXPECT_EQ(window_->changedChild, b);
  // The second click takes the state from 1 back to 0, so a toggle needs two full clicks to return
  // to where it began.
  b->HandleLeftButtonDown(0, 0);
  b->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(b->State(), 0);
}

TEST_F(ButtonTest, NullCallbackIsSkippedAndTheSharedCallbackPassesTheId) {
  CButtonGump* quiet = MakeButton(CButtonGump::kPush, nullptr);
  // With a null callback the press and release must run through without a call, and a push sends
  // the window no change notice either.
  quiet->HandleLeftButtonDown(0, 0);
  quiet->HandleLeftButtonUp(0, 0);
  EXPECT_TRUE(window_->events.empty());
  CButtonGump* shared = MakeButton(CButtonGump::kPush, CallOwnerButtonPressed);
  // With storeId set, the button writes idValue to its owner's pressedButtonId before the
  // callback. CallOwnerButtonPressed gets just the owner, so the 7 in "pressed:7" can reach the
  // window by that field.
  shared->storeId = 1;
  shared->idValue = 7;
  shared->HandleLeftButtonDown(0, 0);
  shared->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(window_->events, std::vector<std::string>{"pressed:7"});
}

// Ticks are fed by hand, so the timing is counted in calls to HandleMouseTick and not in real
// time.
TEST_F(ButtonTest, AutoRepeatWaitsFiveTicksThenRepeatsEveryTick) {
  CButtonGump* b = MakeButton(CButtonGump::kAutoRepeat);
  b->HandleMouseTick();  // not held: nothing
  EXPECT_TRUE(g_Calls.empty());
  b->HandleLeftButtonDown(0, 0);
  EXPECT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(b->repeatCountdown, 5);
  // These five ticks run the countdown from 5 down to 0 without a call, so the count stays at the
  // one made by the press.
  for (int i = 0; i < 5; ++i) b->HandleMouseTick();
  EXPECT_EQ(g_Calls.size(), 1u);
  // With the countdown spent, each tick calls back once: 1 from the press plus 3 ticks makes 4.
  for (int i = 0; i < 3; ++i) b->HandleMouseTick();
  EXPECT_EQ(g_Calls.size(), 4u);
  // The release ends the repeat and adds no call of its own, so the count is still 4 after one
  // more tick.
  b->HandleLeftButtonUp(0, 0);
  b->HandleMouseTick();
  EXPECT_EQ(g_Calls.size(), 4u);
}

// In each part the callback deletes the window while a handler of its child button is still
// running. After the callback the handler must not touch the window or itself unless they still
// exist.
TEST_F(ButtonTest, CallbacksThatCloseTheirWindowStopCleanly) {
  // Toggle: the window goes in the callback, so the child-changed call that
  // would follow must not reach it.
  CButtonGump* toggle = MakeButton(CButtonGump::kToggle, DeleteGump);
  // The handle gives null once its gump is gone, whereas the raw window_ pointer would dangle.
  // That makes it the way to ask whether the window was closed.
  GumpHandle windowHandle(window_);
  toggle->HandleLeftButtonDown(0, 0);
  toggle->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(windowHandle.Get(), nullptr);

  // Auto-repeat: the press's callback closes the window before the countdown is set.
  window_ = new RecordingWindow(0, 0, 50, 50);
  window_->Link(nullptr);
  // The old window no longer exists, so the handle is pointed at the new one before the next part
  // starts.
  windowHandle = window_;
  CButtonGump* repeat = MakeButton(CButtonGump::kAutoRepeat, DeleteGump);
  repeat->HandleLeftButtonDown(0, 0);
  EXPECT_EQ(windowHandle.Get(), nullptr);

  // A repeat on a tick closing it.
  static int32_t ticks;
  // A static keeps its value if the test is repeated in the same process, so it is set back to 0
  // here.
  ticks = 0;
  window_ = new RecordingWindow(0, 0, 50, 50);
  window_->Link(nullptr);
  windowHandle = window_;
  // The press makes the first call, which leaves the window open. The second call comes from a
  // tick and closes it, so the deletion happens inside HandleMouseTick.
  repeat = MakeButton(CButtonGump::kAutoRepeat, [](CGump* owner) {
    if (++ticks == 2) DeleteGump(owner);
  });
  GumpHandle buttonHandle(repeat);
  repeat->HandleLeftButtonDown(0, 0);
  // Five ticks use up the countdown and the sixth makes the second call, so six are just enough.
  // The handle is tested before each tick because the button goes with its window and must not be
  // called afterwards.
  for (int i = 0; i < 6 && buttonHandle.Get(); ++i) repeat->HandleMouseTick();
  EXPECT_EQ(windowHandle.Get(), nullptr);
  EXPECT_EQ(ticks, 2);

  // A push whose callback closes the window.
  window_ = new RecordingWindow(0, 0, 50, 50);
  window_->Link(nullptr);
  windowHandle = window_;
  CButtonGump* push = MakeButton(CButtonGump::kPush, DeleteGump);
  push->HandleLeftButtonDown(0, 0);
  push->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(windowHandle.Get(), nullptr);
  DeleteGump(nullptr);  // nothing to close
}

TEST_F(ButtonTest, LooksByStateHoverBlinkAndDisabled) {
  struct Case {
    const char* name;
    int32_t state;
    bool hovered, blinkOn, disabled, withHover, withBlink;
    uint16_t shown;  // 0: nothing drawn
  };
  // Disabled wins over the other looks, and state 1 wins over hover and blink. In state 0, hover
  // or blink shows if its art is set; otherwise the normal art is used.
  const Case cases[] = {
      {"normal", 0, false, false, false, true, true, kNormal},
      {"hover", 0, true, false, false, true, true, kHover},
      {"hover without hover art", 0, true, false, false, false, true, kNormal},
      {"disabled ignores hover", 0, true, false, true, true, true, kGrey},
      {"blink", 0, false, true, false, true, true, kBlink},
      {"blink without blink art", 0, false, true, false, true, false, kNormal},
      {"disabled", 0, false, false, true, true, true, kGrey},
      {"pressed", 1, true, true, false, true, true, kPressed},
      {"disabled pressed", 1, false, false, true, true, true, kGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CButtonGump* b = MakeButton(CButtonGump::kPush);
    b->SetState(c.state);
    b->hovered = c.hovered;
    b->blinkOn = c.blinkOn;
    b->disabled = c.disabled;
    b->hoverArt = c.withHover ? 103 : 0;
    b->blinkArt = c.withBlink ? 104 : 0;
    Redraw();
    // The point is 5 pixels in from the button's top left corner: window 100 + button 10 + 5
    // across, and 100 + 20 + 5 down.
    EXPECT_EQ(Presented(110 + 5, 120 + 5), c.shown);
    // The art is 20 wide and covers columns 0 to 19, so column 20 is the first one beside it.
    EXPECT_EQ(Presented(110 + 20, 120 + 5), 0x0842);  // the window beside it
    delete b;
  }
  // Without a pressed art nothing shows in state 1; without a normal art nothing in state 0.
  auto* bare = new CButtonGump(10, 20, 0, CButtonGump::kPush, 1, Record, 101, 0, 0);
  bare->Link(window_);
  Redraw();
  EXPECT_EQ(Presented(115, 125), 0x0842);
  bare->SetState(0);
  bare->artId = 0;
  // Hover art is set but the button is not hovered, so it does not stand in for the missing normal
  // art.
  bare->hoverArt = 103;
  Redraw();
  EXPECT_EQ(Presented(115, 125), 0x0842);
}

TEST_F(ButtonTest, HitTestingAndTheMinimisedLook) {
  std::vector<uint16_t> ring(20 * 10, kNormal);
  ring[size_t(5) * 20 + 5] = 0;  // a transparent pixel
  testdata::RegisterGumpArt(105, testdata::EncodeGumpArt(20, 10, ring));
  auto* exact = new CButtonGump(10, 20, 0, CButtonGump::kPush, 0, Record, 105, 102, 0);
  exact->Link(window_);
  // This constructor takes no size: the width and row stride come from the registered art, 20 by
  // 10.
  EXPECT_EQ(exact->width, 20);
  EXPECT_EQ(exact->rowStride, 20);
  EXPECT_TRUE(exact->HitTest(4, 5));
  EXPECT_FALSE(exact->HitTest(5, 5));
  // Column 20 lies outside the rectangle, whose columns run from 0 to 19.
  EXPECT_FALSE(exact->HitTest(20, 5));
  // A self-drawn button is hit by its rectangle, so the transparent pixel at (5, 5) now counts.
  // Clearing pixelExactHit below has the same effect for a button drawn from art.
  exact->selfDrawn = 1;
  EXPECT_TRUE(exact->HitTest(5, 5));
  exact->selfDrawn = 0;
  exact->pixelExactHit = 0;
  EXPECT_TRUE(exact->HitTest(5, 5));
  // An invisible button is not hit at all, not even at a point that was solid before.
  exact->visible = 0;
  EXPECT_FALSE(exact->HitTest(4, 5));
  exact->visible = 1;

  // The rectangle form: explicit size, width rounded up to even.
  auto* area = new CButtonGump(CButtonGump::RectangleForm{}, 50, 60, 54, 69, 0,
                               CButtonGump::kPush, 0, Record, 0);
  // The corners are inclusive: 50 to 54 is 5 columns, rounded up to 6, and 60 to 69 is 10 rows.
  // The height is even already, so this case says nothing about rounding it.
  EXPECT_EQ(area->width, 6);
  EXPECT_EQ(area->height, 10);
  EXPECT_EQ(area->x, 50);
  // Without art it is a hot area over its whole rectangle.
  EXPECT_TRUE(area->HitTest(0, 0));
  EXPECT_TRUE(area->HitTest(5, 9));
  EXPECT_FALSE(area->HitTest(6, 9));
  delete area;

  // The last argument ties the button to the minimised window: it is drawn and hit just while the
  // parent is minimised, and the ordinary button just while it is not.
  auto* minimisedOnly = new CButtonGump(60, 20, 0, CButtonGump::kPush, 0, Record, 101, 102, 1);
  minimisedOnly->Link(window_);
  // The same size as the normal window, so the same points can be tested in both states.
  window_->minimizedWidth = 200;
  window_->minimizedHeight = 100;
  // Parent shown normally: the ordinary button is hit and drawn, the other not.
  EXPECT_EQ(window_->ChildAtPoint(14, 25, nullptr), exact);
  // The point is inside the minimised-only button, but that one is out of play, so the window
  // itself is returned.
  EXPECT_EQ(window_->ChildAtPoint(65, 25, nullptr), window_);
  Redraw();
  EXPECT_EQ(Presented(114, 125), kNormal);
  window_->minimized = 1;
  EXPECT_EQ(window_->ChildAtPoint(14, 25, nullptr), window_);
  EXPECT_EQ(window_->ChildAtPoint(65, 25, nullptr), minimisedOnly);
  Redraw();
  EXPECT_EQ(Presented(114, 125), 0x0842);
  EXPECT_EQ(Presented(165, 125), kNormal);
}

// No blink art is set, yet blinkOn still cycles on a plain button. The caption button tested below
// rests in that case.
TEST_F(ButtonTest, BlinkShowsTwoStepsInTwelve) {
  CButtonGump* b = MakeButton(CButtonGump::kPush);
  std::string pattern;
  for (int i = 0; i < 24; ++i) {
    b->Update();
    pattern += b->blinkOn ? '1' : '0';
  }
  // One cycle is 12 updates: ten off, then on for the 11th and 12th. The second dozen repeats it
  // exactly.
  EXPECT_EQ(pattern, "000000000011000000000011");
  // Hover and leave.
  b->HandleMouseOver(1, 1);
  EXPECT_EQ(b->hovered, 1);
  b->HandleMouseLeave();
  EXPECT_EQ(b->hovered, 0);
  // Right clicks go to the window with the same point.
  b->HandleRightButtonDown(3, 4);
  b->HandleRightButtonUp(3, 4);
  EXPECT_EQ(window_->events, (std::vector<std::string>{"rightdown:3,4", "rightup:3,4"}));
}

class CaptionButtonTest : public ButtonTest {
 protected:
  void SetUp() override {
    ButtonTest::SetUp();
    // Kept in a member, so the font bytes outlive SetUp and still exist when TearDown releases the
    // fonts.
    font_ = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    ASSERT_TRUE(InstallUnicodeFont(0, font_));
    // Captions are measured in font 1, so slot 1 has to be filled as well as slot 0.
    ASSERT_TRUE(InstallUnicodeFont(1, font_));
    SelectUnicodeFont(0);
  }
  void TearDown() override {
    ReleaseUnicodeFonts();
    ButtonTest::TearDown();
  }
  CCaptionButtonGump* MakeCaption() {
    auto* b = new CCaptionButtonGump(10, 20, 0, CButtonGump::kPush, 0, Record, 101, 102, 0);
    b->Link(window_);
    return b;
  }
  std::vector<uint8_t> font_;
};

TEST_F(CaptionButtonTest, CaptionIsCentredAndTooWideStartsAtZero) {
  testdata::RegisterSolidGumpArt(106, 60, 30, kNormal);
  auto* wide = new CCaptionButtonGump(0, 0, 0, CButtonGump::kPush, 0, Record, 106, 102, 0);
  wide->Link(window_);
  wide->SetCaption(u"A");
  // Measures in font 1, as the caption does. The lambda leaves that font selected, so font 0 is
  // chosen again right after it.
  const int32_t textWidth = [] {
    SelectUnicodeFont(1);
    return MeasureUnicodeString(u"A");
  }();
  SelectUnicodeFont(0);
  EXPECT_EQ(wide->captionX, (60 - textWidth) / 2);
  // The caption line counts as 16 high and is raised by one pixel: (30 - 16) / 2 - 1 = 6.
  EXPECT_EQ(wide->captionY, (30 - 16) / 2 - 1);
  EXPECT_EQ(GetUnicodeFontIndex(), 0);  // font 1 was only borrowed
  CCaptionButtonGump* narrow = MakeCaption();
  narrow->SetCaption(u"MMMMMMMMMMMMMMMM");
  // Centring a caption wider than the 20 pixel art would give a negative offset. It is held at 0,
  // so the text starts at the left edge.
  EXPECT_EQ(narrow->captionX, 0);
  EXPECT_EQ(narrow->captionY, 0);  // (10 - 16) / 2 - 1 is not positive
}

TEST_F(CaptionButtonTest, LookCacheRendersOnlyWhenTheLookChanges) {
  CCaptionButtonGump* b = MakeCaption();
  b->SetCaption(u"!");
  // A colour that none of the arts uses, so the scan further down can tell caption pixels from
  // art.
  b->SetCaptionColor(0x0001);
  b->hoverArt = 103;
  Redraw();
  EXPECT_EQ(b->renderedLook, CCaptionButtonGump::kNormalLook);
  EXPECT_EQ(b->RenderCount(), 1);
  // The bottom right corner of the art, which the short caption does not reach, so it shows the
  // plain art colour.
  EXPECT_EQ(Presented(110 + 19, 120 + 9), kNormal);
  Redraw();
  // A second redraw with the same look reuses the cached image, so the count stays at 1.
  EXPECT_EQ(b->RenderCount(), 1);
  b->hovered = 1;
  Redraw();
  EXPECT_EQ(b->renderedLook, CCaptionButtonGump::kHoverLook);
  EXPECT_EQ(b->RenderCount(), 2);
  EXPECT_EQ(Presented(110 + 19, 120 + 9), kHover);
  // hovered is still 1 here, so this also shows that the pressed look wins over hover.
  b->SetState(1);
  Redraw();
  EXPECT_EQ(b->renderedLook, CCaptionButtonGump::kPressedLook);
  EXPECT_EQ(Presented(110 + 19, 120 + 9), kPressed);
  // The caption is in the image: some pixel in the normal look differs from the art.
  b->SetState(0);
  b->hovered = 0;
  Redraw();
  bool caption = false;
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 10; ++y) caption = caption || Presented(110 + x, 120 + y) == 0x0001;
  EXPECT_TRUE(caption);
  // A look whose art is missing keeps the previous rendering.
  b->pressedArt = 0;
  b->SetState(1);
  const int32_t renders = b->RenderCount();
  Redraw();
  EXPECT_EQ(b->RenderCount(), renders);
  // Unlike a plain button, which draws nothing without pressed art, this one goes on showing its
  // last image, here the normal look.
  EXPECT_EQ(Presented(110 + 19, 120 + 9), kNormal);
}

TEST_F(CaptionButtonTest, BlinkCycleOffElevenOnSix) {
  CCaptionButtonGump* b = MakeCaption();
  b->Update();
  EXPECT_EQ(b->blinkOn, 0);
  EXPECT_EQ(b->blinkCounter, b->blinkPeriod);  // no blink art: at rest
  // Here the value serves to switch blinking on. The look shown comes from the hover art, as
  // checked at the end.
  b->blinkArt = 1;
  b->blinkCounter = 0;
  std::string pattern;
  for (int i = 0; i < 34; ++i) {
    b->Update();
    pattern += b->blinkOn ? '1' : '0';
  }
  // A cycle is 17 updates, so 34 cover two. The first off run is 10 and not 11 because the counter
  // starts at 0, and the final 0 begins the third run.
  EXPECT_EQ(pattern, "0000000000111111000000000001111110");
  // The blink shows the hover art.
  b->hoverArt = 103;
  // Set by hand without hovering, so it must be the blink that picks the hover art.
  b->blinkOn = 1;
  b->blinkCounter = 0;
  Redraw();
  EXPECT_EQ(Presented(110 + 19, 120 + 9), kHover);
}

}  // namespace
