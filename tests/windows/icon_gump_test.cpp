// The icon base: press, drag, double click and close, driven through the
// pointer code on the fake clock with the headless display's double-click
// time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/view/world_input_fixture.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "windows/icon_gump.h"

namespace {

using namespace worldinput;

class ProbeIcon : public CIconGump {
 public:
  ProbeIcon(int32_t x, int32_t y, int* activations) : CIconGump(x, y), activations_(activations) {
    ResetIconImage(40, 30);
    for (uint16_t& p : IconImage()->pixels) p = 0x1234;
  }
  void Activate(int32_t, int32_t) override { ++*activations_; }

 private:
  int* activations_;
};

class IconGumpTest : public WorldInputTest {
 protected:
  uint32_t DoubleClickTime() const { return platform::GetDisplay().DoubleClickTimeMs(); }
  ProbeIcon* Make() {
    auto* icon = new ProbeIcon(kLeft, kTop, &activations);
    icon->Link(nullptr);
    return icon;
  }
  static constexpr int32_t kLeft = 100, kTop = 80;
  int activations = 0;
};

TEST_F(IconGumpTest, ClicksDragsAndCloses) {
  struct Case {
    const char* name;
    // Steps on the icon: 'd' press, 'u' release, 'm' move 7 right and 3
    // down, 't' a tick within the double-click time, 'T' past it, 'r' a
    // right click.
    std::string steps;
    int activations;
    int32_t dx, dy;  // where the window ends up, from where it began
    bool deleted;
  };
  const Case cases[] = {
      {"a single click does nothing", "dutT", 0, 0, 0, false},
      {"a double click activates once", "dudu", 1, 0, 0, false},
      {"a double click with ticks between", "dutdtu", 1, 0, 0, false},
      {"a second press after the time is a new first click", "duTdu", 0, 0, 0, false},
      {"a press held past the time only ends a drag", "dTu", 0, 0, 0, false},
      {"a held press then a click starts over", "dTudu", 0, 0, 0, false},
      {"a press and move moves the window at once", "dm", 0, 7, 3, false},
      {"a drag then a release", "dmu", 0, 7, 3, false},
      {"a right click deletes", "r", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    activations = 0;
    ProbeIcon* icon = Make();
    GumpHandle handle(icon);
    int32_t px = kLeft + 10, py = kTop + 10;
    Move(px, py);
    for (char s : c.steps) {
      switch (s) {
        case 'd': OnLeftButtonDown(px, py); break;
        case 'u': OnLeftButtonUp(px, py); break;
        case 'm':
          px += 7;
          py += 3;
          Move(px, py);
          break;
        case 't': Tick(DoubleClickTime() / 4); break;
        case 'T': Tick(DoubleClickTime() + 1); break;
        case 'r':
          OnRightButtonDown(px, py);
          OnRightButtonUp(px, py);
          break;
      }
    }
    EXPECT_EQ(activations, c.activations);
    if (c.deleted) {
      EXPECT_EQ(handle.Get(), nullptr);
      EXPECT_EQ(CapturedGump.Get(), nullptr);
      continue;
    }
    ASSERT_NE(handle.Get(), nullptr);
    EXPECT_EQ(icon->x - kLeft, c.dx);
    EXPECT_EQ(icon->y - kTop, c.dy);
    // Each case ends with the button up; a release ends the capture.
    if (!c.steps.empty() && c.steps.back() == 'u') {
      EXPECT_EQ(CapturedGump.Get(), nullptr);
      EXPECT_EQ(icon->dragged, 0);
    }
    OnLeftButtonUp(px, py);
    delete icon;
  }
}

TEST_F(IconGumpTest, ActivationHappensOnTheSecondRelease) {
  Make();
  const int32_t px = kLeft + 3, py = kTop + 3;
  Move(px, py);
  OnLeftButtonDown(px, py);
  OnLeftButtonUp(px, py);
  Tick(DoubleClickTime() / 2);
  OnLeftButtonDown(px, py);
  EXPECT_EQ(activations, 0);
  OnLeftButtonUp(px, py);
  EXPECT_EQ(activations, 1);
  // The state is idle again: a third press is a new first click.
  Click(px, py);
  EXPECT_EQ(activations, 1);
}

TEST_F(IconGumpTest, PressBringsToFrontAndHitsOnlyTheImage) {
  ProbeIcon* back = Make();
  auto* front = new ProbeIcon(kLeft + 200, kTop, &activations);
  front->Link(nullptr);
  EXPECT_TRUE(back->HitTest(0, 0));
  EXPECT_TRUE(back->HitTest(39, 29));
  EXPECT_FALSE(back->HitTest(40, 0));
  EXPECT_FALSE(back->HitTest(0, 30));
  EXPECT_FALSE(back->HitTest(-1, 5));
  Move(kLeft + 1, kTop + 1);
  OnLeftButtonDown(kLeft + 1, kTop + 1);
  EXPECT_EQ(g_TopLevelHead, back);
  OnLeftButtonUp(kLeft + 1, kTop + 1);
  // The close-all sweeps leave icons open.
  EXPECT_FALSE(back->IsDisposable());
}

uint16_t FramePixel(int32_t x, int32_t y) {
  int32_t w = 0, h = 0;
  const uint16_t* frame = KeptFramePixels(w, h);
  if (!frame || x < 0 || y < 0 || x >= w || y >= h) return 0xFFFF;
  return frame[size_t(y) * size_t(w) + size_t(x)];
}

TEST_F(IconGumpTest, DrawsItsImageAndAZeroSizedIconIsHarmless) {
  ProbeIcon* icon = Make();
  EnsureBackBuffer();
  ClearBackBuffer();
  RedrawScreenRect(ScreenRect{0, 0, GetScreenWidth(), GetScreenHeight()}, 1);
  EXPECT_EQ(FramePixel(kLeft + 5, kTop + 5), 0x1234);
  EXPECT_NE(FramePixel(kLeft + 45, kTop + 5), 0x1234);
  icon->ResetIconImage(0, 0);
  EXPECT_EQ(icon->width, 0);
  EXPECT_EQ(icon->IconImage(), nullptr);
  EXPECT_FALSE(icon->HitTest(0, 0));
  RedrawScreenRect(ScreenRect{0, 0, GetScreenWidth(), GetScreenHeight()}, 1);
  // Activation still works on a window with no image.
  icon->clickState = 2;
  icon->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(activations, 1);
}

}  // namespace
