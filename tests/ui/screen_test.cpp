// The screen redraw: ring addressing, save-under, presentation, the tooltip
// state machine and the gump text tables.
#include "ui/screen.h"
#include "core/window_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/options.h"
#include "core/string_table.h"
#include "core/wide_string.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/blit.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/pixel_copy.h"
#include "tests/ui/html_fixture.h"
#include "ui/tooltip_gump.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "view/world_view.h"

namespace {

constexpr uint16_t kWindowColour = 0x7C00;

uint32_t g_FakeNow = 0;
uint32_t FakeClock() { return g_FakeNow; }

class SolidGump : public CGump {
 public:
  SolidGump(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour)
      : CGump(x, y, 0, nullptr, 1, w, h) {
    rowStride = w;
    GumpImage* image = SetFrameImage(0, w, h);
    std::fill(image->pixels.begin(), image->pixels.end(), colour);
    image->At(0, 0) = 0;  // one transparent pixel
  }
  CWideString& GetToolTipString(CWideString& result, int32_t, int32_t) override {
    result = CWideString(tip.c_str());
    return result;
  }
  std::u16string tip = u"Hello";
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    savedClock_ = g_ClockFn;
    g_ClockFn = FakeClock;
    ViewRingOffset = 0;
    ViewportOffset = ViewportOffsetT{};
    InitGumpSystem();
  }
  void TearDown() override {
    ShutdownGumpSystem();
    g_ClockFn = savedClock_;
    ViewRingOffset = 0;
    SetBoolOption(u"UseToolTips", true);
    OnMouseMove(0, 0);
  }
  // The world view: every physical pixel a different non-zero value.
  std::vector<uint16_t> FillWorld() {
    uint16_t* pixels = ScreenBufferPixels();
    const size_t n = size_t(ScreenBufferWidth()) * ScreenBufferHeight();
    for (size_t i = 0; i < n; ++i) pixels[i] = uint16_t(1 + i % 30000);
    return std::vector<uint16_t>(pixels, pixels + n);
  }
  static uint16_t Presented(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    return d->LastFrame()[size_t(y) * d->LastFrameWidth() + x];
  }
  ClockFn savedClock_ = nullptr;
};

TEST_F(ScreenTest, GumpsLandAtTheirScreenPlaceWhateverTheRingOffset) {
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  struct Case {
    const char* name;
    int32_t ringOffset;
  };
  const Case cases[] = {
      {"no offset", 0},
      {"wrap inside the window's columns: four pieces", w * h - (120 * w + 130)},
      {"wrap at a row start: two pieces", w * h - 125 * w},
      {"wrap beyond the window", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewRingOffset = c.ringOffset;
    auto* window = new SolidGump(100, 100, 50, 50, kWindowColour);
    window->Link(nullptr);
    const std::vector<uint16_t> world = FillWorld();
    const uint64_t before = platform::GetHeadlessDisplay()->PresentCount();
    RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
    EXPECT_EQ(platform::GetHeadlessDisplay()->PresentCount(), before + 1);
    EXPECT_EQ(Presented(100, 101), kWindowColour);
    EXPECT_EQ(Presented(149, 149), kWindowColour);
    EXPECT_EQ(Presented(131, 121), kWindowColour);
    // The transparent pixel and the pixels around show the world.
    EXPECT_EQ(Presented(100, 100), world[size_t(ScreenPixelIndex(100, 100))]);
    EXPECT_EQ(Presented(150, 120), world[size_t(ScreenPixelIndex(150, 120))]);
    EXPECT_EQ(Presented(99, 149), world[size_t(ScreenPixelIndex(99, 149))]);
    // Afterwards the buffer holds the world view alone.
    const uint16_t* pixels = ScreenBufferPixels();
    EXPECT_TRUE(std::equal(world.begin(), world.end(), pixels));
    EXPECT_EQ(SaveUnderPieceCount(), 0);
    delete window;
  }
}

// A frame like the one shown last is presented again without being shown
// anew; any change, wherever the ring wraps, and a kept frame the cursor
// drew into since, are shown.
TEST_F(ScreenTest, AnUnchangedFrameIsPresentedWithoutBeingShownAgain) {
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  struct Case {
    const char* name;
    int32_t ringOffset;
    int32_t x, y;  // the screen pixel that changes
    bool viaKeptFrame;  // the kept frame is drawn into and presented instead
  };
  const Case cases[] = {
      {"no offset", 0, 10, 10, false},
      {"a pixel before the wrap", w * 200 + 5, 3, 2, false},
      {"a pixel after the wrap", w * 200 + 5, 600, 470, false},
      // The row that starts 5 pixels before the ring's end.
      {"a pixel of the row the ring splits, before the split", w * 200 + 5, 2, h - 201, false},
      {"a pixel of the row the ring splits, after it", w * 200 + 5, w - 2, h - 201, false},
      {"the kept frame drawn into", 0, 20, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewRingOffset = c.ringOffset;
    FillWorld();
    RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
    const std::vector<uint16_t> shown = d->LastFrame();
    const uint64_t presents = d->PresentCount(), changed = d->ChangedPresentCount();
    RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
    EXPECT_EQ(d->PresentCount(), presents + 1);
    EXPECT_EQ(d->ChangedPresentCount(), changed);
    EXPECT_EQ(d->LastFrame(), shown);

    const uint16_t was = Presented(c.x, c.y);
    if (c.viaKeptFrame) {
      int32_t kw = 0, kh = 0;
      uint16_t* kept = KeptFramePixels(kw, kh);
      ASSERT_NE(kept, nullptr);
      kept[size_t(c.y) * size_t(kw) + size_t(c.x)] = uint16_t(was ^ 0x1F);
      PresentKeptFrame();
      EXPECT_EQ(Presented(c.x, c.y), uint16_t(was ^ 0x1F));
      // The next frame is the buffer's again.
      RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
      EXPECT_EQ(Presented(c.x, c.y), was);
      continue;
    }
    ScreenBufferPixels()[size_t(ScreenPixelIndex(c.x, c.y))] = uint16_t(was ^ 0x1F);
    RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
    EXPECT_EQ(d->ChangedPresentCount(), changed + 1);
    EXPECT_EQ(Presented(c.x, c.y), uint16_t(was ^ 0x1F));
    EXPECT_EQ(d->LastChangedRects(), (std::vector<platform::FrameRect>{{c.x, c.y, 1, 1}}));
  }
}

// The game area stays inside the screen on every side.
TEST_F(ScreenTest, RebuildKeepsTheGameAreaInsideTheScreen) {
  const int32_t savedW = g_ClientWidth, savedH = g_ClientHeight;
  g_ClientWidth = GetScreenWidth() + 100;
  g_ClientHeight = GetScreenHeight() + 60;
  struct Case {
    ViewportOffsetT corner, expected;
  } cases[] = {
      {{500, 500}, {100, 60}}, {{-5, 30}, {0, 30}}, {{40, -1}, {40, 0}}, {{100, 60}, {100, 60}}};
  for (const Case& c : cases) {
    ViewportOffset = c.corner;
    RebuildBackBufferDC();
    EXPECT_EQ(ViewportOffset.x, c.expected.x) << c.corner.x;
    EXPECT_EQ(ViewportOffset.y, c.expected.y) << c.corner.y;
  }
  g_ClientWidth = savedW;
  g_ClientHeight = savedH;
  ViewportOffset = ViewportOffsetT{};
  RebuildBackBufferDC();
}

TEST_F(ScreenTest, AnEmptyRectangleStillPresents) {
  const uint64_t before = platform::GetHeadlessDisplay()->PresentCount();
  RedrawScreenRect(ScreenRect{10, 10, 10, 50}, 1);
  EXPECT_EQ(platform::GetHeadlessDisplay()->PresentCount(), before + 1);
  RedrawScreenRect(ScreenRect{10, 10, 50, 50}, 0);
  EXPECT_EQ(platform::GetHeadlessDisplay()->PresentCount(), before + 1);
}

TEST_F(ScreenTest, AChildOutsideItsWindowLeavesNoTrace) {
  auto* window = new SolidGump(200, 200, 40, 40, kWindowColour);
  window->Link(nullptr);
  auto* child = new SolidGump(30, 30, 40, 40, 0x03E0);
  child->Link(window);
  const std::vector<uint16_t> world = FillWorld();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_EQ(Presented(260, 260), 0x03E0);
  EXPECT_TRUE(std::equal(world.begin(), world.end(), ScreenBufferPixels()));
}

// A window wholly inside one saved before it in the same redraw is put back
// by that one: nothing of either stays on the screen, and the screen-sized
// window behind the rest makes one saved piece, not one per window.
TEST_F(ScreenTest, WindowsInsideOneSavedBeforeThemLeaveNoTrace) {
  auto* back = new SolidGump(0, 0, 640, 480, kWindowColour);
  back->Link(nullptr);
  auto* inner = new SolidGump(100, 100, 50, 50, 0x03E0);
  inner->Link(nullptr);
  auto* across = new SolidGump(600, 440, 80, 80, 0x001F);  // reaches past the screen
  across->Link(nullptr);
  const std::vector<uint16_t> world = FillWorld();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 0);
  EXPECT_EQ(SaveUnderPieceCount(), 1);
  RedrawScreenRect(ScreenRect{0, 0, 0, 0}, 1);
  EXPECT_EQ(Presented(120, 120), 0x03E0);
  EXPECT_EQ(Presented(620, 460), 0x001F);
  EXPECT_EQ(Presented(10, 10), kWindowColour);
  EXPECT_TRUE(std::equal(world.begin(), world.end(), ScreenBufferPixels()));
  EXPECT_EQ(SaveUnderPieceCount(), 0);
}

// Between two redraws the world under a window changes in every way the
// screen can be written: each change shows in the next frame where the
// window lets it through, and the buffer afterwards holds the world as
// written, not the world as it was saved the frame before. A write that
// meets no window leaves the saved pieces alone: the next frame copies
// nothing.
TEST_F(ScreenTest, WhatIsWrittenUnderAWindowBetweenFramesIsSavedAnew) {
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  enum class Writer { Rows, WholeBuffer, TargetLeftOnTheScreen };
  struct Case {
    const char* name;
    int32_t ringOffset;
    Writer writer;
    int32_t x, y;  // the screen pixel written
    bool underWindow;
  };
  // With the ring base at w - 120 the window's rows (x 100..149) run from
  // the end of one storage row into the next: the ring wraps only in the
  // screen's last row, which the redraws leave out, so they are not split
  // where the storage rows end.
  const Case cases[] = {
      {"the world view's rows, under the window", 0, Writer::Rows, 120, 120, true},
      {"the world view's rows, under its see-through pixel", 0, Writer::Rows, 100, 100, true},
      {"the world view's rows, where the window's rows run on", w - 120, Writer::Rows, 140, 130,
       true},
      {"the world view's rows, before they run on", w - 120, Writer::Rows, 110, 130, true},
      {"the world view's rows, beside the window", 0, Writer::Rows, 300, 300, false},
      {"the whole buffer taken", 0, Writer::WholeBuffer, 120, 120, true},
      {"a blit target left on the screen", 0, Writer::TargetLeftOnTheScreen, 130, 140, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewRingOffset = c.ringOffset;
    auto* window = new SolidGump(100, 100, 50, 50, kWindowColour);
    window->Link(nullptr);
    std::vector<uint16_t> world = FillWorld();
    if (c.writer == Writer::TargetLeftOnTheScreen) SetBlitTarget(ScreenBufferPixels(), w, h);
    RedrawScreenRect(ScreenRect{0, 0, w, h - 1}, 1);
    RedrawScreenRect(ScreenRect{0, 0, w, h - 1}, 1);  // the pieces are now put back unchanged
    const int64_t at = ScreenPixelIndex(c.x, c.y);
    const uint16_t value = uint16_t(world[size_t(at)] ^ 0x5555);
    switch (c.writer) {
      case Writer::Rows:
        ScreenBufferPixelsForRows(at, 1, 1)[at] = value;
        break;
      case Writer::WholeBuffer:
        ScreenBufferPixels()[at] = value;
        break;
      case Writer::TargetLeftOnTheScreen:
        GetBlitTarget().base[at] = value;
        break;
    }
    world[size_t(at)] = value;
    const int64_t copied = SaveUnderCopiedPixels();
    RedrawScreenRect(ScreenRect{0, 0, w, h - 1}, 1);
    if (!c.underWindow || (c.x == 100 && c.y == 100)) EXPECT_EQ(Presented(c.x, c.y), value);
    else EXPECT_EQ(Presented(c.x, c.y), kWindowColour);
    EXPECT_TRUE(std::equal(world.begin(), world.end(), ScreenBufferPixels()));
    if (c.underWindow) EXPECT_GT(SaveUnderCopiedPixels(), copied);
    else EXPECT_EQ(SaveUnderCopiedPixels(), copied);
    SetBlitTarget(nullptr, 0, 0);
    delete window;
  }
}

// The frame each presentation composes, in screen order, taken right
// before it is presented (without taking the pixels for writing).
std::vector<uint16_t> g_Composed;
// When set, the world view writes these rows while the frame is drawn.
int64_t g_WriteWhileDrawnAt = -1;
void CaptureComposedFrame() {
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  if (g_WriteWhileDrawnAt >= 0) {
    uint16_t* rows = ScreenBufferPixelsForRows(g_WriteWhileDrawnAt, 200, 30);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 200; ++x) rows[g_WriteWhileDrawnAt + int64_t(y) * w + x] ^= 0x0842;
    g_WriteWhileDrawnAt = -1;
  }
  const uint16_t* pixels = ScreenBufferPixelsPutBack();
  g_Composed.resize(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      g_Composed[size_t(y) * w + x] = pixels[size_t(ScreenPixelIndex(x, y))];
}

// The world view writes a few rows somewhere, as `next` chooses.
template <typename Next>
void WriteSomeWorldRows(Next& next) {
  const int32_t w = ScreenBufferWidth();
  const int64_t n = int64_t(w) * ScreenBufferHeight();
  const int32_t rw = 1 + int32_t(next(uint32_t(w))), rh = 1 + int32_t(next(40));
  const int64_t first = int64_t(next(uint32_t(n - int64_t(rh) * w)));
  uint16_t* pixels = ScreenBufferPixelsForRows(first, rw, rh);
  for (int32_t y = 0; y < rh; ++y)
    for (int32_t x = 0; x < rw; ++x) pixels[first + int64_t(y) * w + x] ^= 0x0421;
}

// Windows move, change, hide and show; the world is written by the world
// view's rows (also while a frame is drawn, which the put-back then partly
// undoes), by whoever takes the whole buffer, and scrolls; the kept frame
// is drawn into; some redraws do not present. After every step the
// display shows exactly the frame that was composed, though most
// presentations compare only a part of it.
TEST_F(ScreenTest, EveryPresentationShowsTheComposedFrameWhateverChanged) {
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  SetBeforePresentHandler(&CaptureComposedFrame);
  ViewRingOffset = 3 * w + 17;
  std::vector<SolidGump*> windows;
  for (int i = 0; i < 4; ++i) {
    windows.push_back(new SolidGump(40 + 120 * i, 30 + 90 * i, 60 + 10 * i, 50, uint16_t(0x1111 * (i + 1))));
    windows.back()->Link(nullptr);
  }
  // A child beyond its window: the window's saved piece holds pixels that
  // neither of them draws.
  auto* child = new SolidGump(110, 70, 30, 30, 0x03E0);
  child->Link(windows[0]);
  FillWorld();
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  const int64_t n = int64_t(w) * h;
  const int64_t comparedBefore = PresentComparedPixels();
  constexpr int kSteps = 120;
  for (int step = 0; step < kSteps; ++step) {
    const uint32_t what = next(10);
    SCOPED_TRACE(::testing::Message() << "step " << step << ", change " << what);
    SolidGump* g = windows[next(uint32_t(windows.size()))];
    switch (what) {
      case 0:  // a window moves
        g->x = int32_t(next(uint32_t(w - 20)));
        g->y = int32_t(next(uint32_t(h - 20)));
        break;
      case 1: {  // a window's picture changes
        GumpImage* image = g->FrameImage(0);
        std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(1 + next(0x7FFE)));
        image->At(0, 0) = 0;
        break;
      }
      case 2:
        g->visible = !g->visible;
        break;
      case 3:  // the world view writes some rows
        WriteSomeWorldRows(next);
        break;
      case 4:  // the whole buffer is taken
        ScreenBufferPixels()[next(uint32_t(n))] ^= 0x7FFF;
        break;
      case 5:  // the view scrolls
        ViewRingOffset += int32_t(next(5000)) - 2500;
        break;
      case 6: {  // the kept frame is drawn into
        int32_t kw = 0, kh = 0;
        if (uint16_t* kept = KeptFramePixels(kw, kh)) kept[next(uint32_t(kw * kh))] ^= 0x1234;
        PresentKeptFrame();
        break;
      }
      case 7:  // a redraw that does not present
        RedrawScreenRect(ScreenRect{0, 0, w, h / 2}, 0);
        break;
      case 8:  // the world view writes rows under a window while it is drawn
        g_WriteWhileDrawnAt = ScreenPixelIndex(windows[0]->x + 20, windows[0]->y + 40) % (n - 31 * w);
        break;
      default:  // nothing
        break;
    }
    RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
    ASSERT_EQ(d->LastFrame(), g_Composed);
  }
  EXPECT_LT(PresentComparedPixels() - comparedBefore, int64_t(kSteps) * n / 2);
  SetBeforePresentHandler(nullptr);
  for (SolidGump* g : windows) delete g;
}

// A window drawn through a chosen span operation and drawing state.
int64_t g_CountedPixels = 0;
void CountingCopy(uint16_t* d, const uint16_t* s, int32_t n) {
  g_CountedPixels += n;
  SpanCopyTransparent(d, s, n);
}
class OpGump : public SolidGump {
 public:
  OpGump(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour, SpanOp op)
      : SolidGump(x, y, w, h, colour), op(op) {}
  void Draw(const GumpRect& rect) override {
    if (!visible) return;
    CurrentHueIndex = hue;
    CurrentEffectBlendTable = EffectBlendTables[blend];
    const GumpRect r = ScreenRectangle();
    const GumpImage* image = FrameImage(0);
    if (artId >= 0) {
      DrawGumpToScreen(op, artId, r.left - overhang, r.top, rect);
    } else {
      BlitToScreen(op, image->pixels.data(), image->width, image->width, image->height,
                   r.left - overhang, r.top, rect);
    }
    CGump::DrawSimple(GumpRect{0, 0, 0, 0});  // its children, clipped away
  }
  SpanOp op;
  int32_t artId = -1;  // drawn from this gump art instead of its image
  int32_t hue = 3;
  int blend = 1;
  int32_t overhang = 0;  // drawn this far left of its place, outside its saved piece
};

// An unchanged frame is shown again without running a span operation, and
// each kind of change draws it anew.
TEST_F(ScreenTest, AWindowOverAnUnchangedWorldIsNotDrawnAgain) {
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  auto* window = new OpGump(100, 100, 50, 40, kWindowColour, &CountingCopy);
  window->Link(nullptr);
  const std::vector<uint16_t> world = FillWorld();
  const auto frame = [&] {
    const int64_t before = g_CountedPixels;
    RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
    return g_CountedPixels - before;
  };
  EXPECT_EQ(frame(), 50 * 40);
  const int64_t reused = ReusedFrameCount();
  const int64_t compared = PresentComparedPixels();
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(ReusedFrameCount(), reused + 2);
  EXPECT_EQ(PresentComparedPixels(), compared);
  EXPECT_EQ(Presented(120, 120), kWindowColour);
  // A write beside the window is shown, the window not drawn again.
  const int64_t beside = ScreenPixelIndex(300, 300);
  ScreenBufferPixelsForRows(beside, 1, 1)[beside] = 0x0789;
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(Presented(300, 300), 0x0789);
  EXPECT_EQ(Presented(120, 120), kWindowColour);
  struct Case {
    const char* name;
    std::function<void()> change;
    uint16_t shownAt120;
  };
  const Case cases[] = {
      {"the picture changes in place",
       [&] { window->FrameImage(0)->At(20, 20) = 0x0123; }, 0x0123},
      {"the world view writes under the window",
       [&] {
         const int64_t at = ScreenPixelIndex(120, 120);
         ScreenBufferPixelsForRows(at, 1, 1)[at] = 0x0456;
         window->FrameImage(0)->At(20, 20) = 0;  // now see-through there
       },
       0x0456},
      {"the drawing state changes",
       [&] { window->hue = 7; }, 0x0456},
      {"a write just inside the window's piece",
       [&] {
         const int64_t at = ScreenPixelIndex(149, 139);
         ScreenBufferPixelsForRows(at, 1, 1)[at] = 0x0321;
       },
       0x0456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(frame(), 50 * 40);
    EXPECT_EQ(Presented(120, 120), c.shownAt120);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(Presented(120, 120), c.shownAt120);
  }
  // A write where the window draws outside its saved piece is drawn over.
  window->overhang = 10;
  EXPECT_EQ(frame(), 50 * 40);
  EXPECT_EQ(frame(), 0);
  const int64_t over = ScreenPixelIndex(95, 110);
  ScreenBufferPixelsForRows(over, 1, 1)[over] = 0x0654;
  EXPECT_EQ(frame(), 50 * 40);
  EXPECT_EQ(Presented(95, 110), kWindowColour);
  window->overhang = 0;
  // Closed, the window leaves the world as it was; taking the pixels gets
  // them put back.
  delete window;
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(Presented(130, 130), world[size_t(ScreenPixelIndex(130, 130))]);
  const uint16_t* pixels = ScreenBufferPixels();
  EXPECT_EQ(pixels[ScreenPixelIndex(121, 121)], world[size_t(ScreenPixelIndex(121, 121))]);
}

// One script of changes played twice, drawing every frame and showing an
// unchanged one again: every presentation is the same. The windows draw
// plainly, hued, blended and stippled; they move, change, open and close,
// the hue and blend tables change, the world is written in every way,
// scrolls, and some redraws do not present.
TEST_F(ScreenTest, AFrameShownAgainIsTheFrameDrawingItWouldMake) {
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  HueEntry savedHue = HueTable[3];
  const bool wasWide = UseWidePixelCopy();
  SetBeforePresentHandler(&CaptureComposedFrame);
  constexpr int kSteps = 160;
  for (const uint32_t script : {777u, 31337u}) {
    SCOPED_TRACE(::testing::Message() << "script " << script);
    // The second script runs with the narrow pixel loops where the machine
    // has the wide ones: both forms of the sources' digest are played.
    ChooseWidePixelCopy(script == 777u && wasWide);
    std::vector<std::vector<uint16_t>> shown;
    int64_t reusedWithout = 0;
    for (const bool reuse : {false, true}) {
      SCOPED_TRACE(reuse ? "frames shown again" : "every frame drawn");
      SetReuseUnchangedFrames(reuse);
      for (int i = 0; i < 32; ++i) HueTable[3].colours[i] = uint16_t(0x0421 * i + 1);
      g_WriteWhileDrawnAt = -1;
      ViewRingOffset = 5 * w + 3;
      StippleParity = 0;
      const SpanOp ops[] = {&SpanCopyTransparent, &SpanHueGump, &SpanBlend, &SpanStipple};
      std::vector<OpGump*> windows;
      for (int i = 0; i < 4; ++i) {
        // The stippled window's odd row count turns its pattern every frame.
        windows.push_back(new OpGump(40 + 120 * i, 30 + 90 * i, 60 + 10 * i, i == 3 ? 51 : 50,
                                     uint16_t(0x1111 * (i + 1)), ops[i]));
        windows.back()->Link(nullptr);
      }
      windows[3]->visible = false;  // the stippled window shows now and then
      // A window drawn from gump art decoded as it is drawn, whose art is
      // painted anew now and then.
      constexpr int32_t kArt = 0x700;
      const auto paintArt = [&](uint32_t pattern) {
        std::vector<uint16_t> pixels(70 * 40);
        for (size_t i = 0; i < pixels.size(); ++i)
          pixels[i] = uint16_t((i * 7 + pattern) % 0x7FFF) & uint16_t(i % 9 ? 0x7FFF : 0);
        testdata::RegisterGumpArt(kArt, testdata::EncodeGumpArt(70, 40, pixels));
      };
      paintArt(1);
      auto* art = new OpGump(300, 200, 70, 40, 0x1234, &SpanCopyTransparent);
      art->artId = kArt;
      art->Link(nullptr);
      windows.push_back(art);
      RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
      ASSERT_EQ(Presented(301, 201), uint16_t(71 * 7 + 1)) << "the art is drawn";
      auto* child = new SolidGump(110, 70, 30, 30, 0x03E0);
      child->Link(windows[0]);
      FillWorld();
      std::vector<SolidGump*> opened;
      uint32_t seed = script;
      const auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
      };
      const int64_t n = int64_t(w) * h;
      const int64_t reusedBefore = ReusedFrameCount();
      for (int step = 0; step < kSteps; ++step) {
        const uint32_t what = next(26);
        SCOPED_TRACE(::testing::Message() << "step " << step << ", change " << what);
        OpGump* g = windows[next(3)];
        switch (what) {
          case 0:
            g->x = int32_t(next(uint32_t(w - 20)));
            g->y = int32_t(next(uint32_t(h - 20)));
            break;
          case 1:
            g->FrameImage(0)->At(int32_t(next(50)), int32_t(next(50))) = uint16_t(next(0x7FFF));
            break;
          case 2:
            g->visible = !g->visible;
            break;
          case 3:
            WriteSomeWorldRows(next);
            break;
          case 4:
            ScreenBufferPixels()[next(uint32_t(n))] ^= 0x7FFF;
            break;
          case 5:
            ViewRingOffset += int32_t(next(5000)) - 2500;
            break;
          case 6: {
            int32_t kw = 0, kh = 0;
            if (uint16_t* kept = KeptFramePixels(kw, kh)) kept[next(uint32_t(kw * kh))] ^= 0x1234;
            PresentKeptFrame();
            break;
          }
          case 7:
            RedrawScreenRect(ScreenRect{0, 0, w, h / 2}, 0);
            break;
          case 8:
            g_WriteWhileDrawnAt = ScreenPixelIndex(windows[0]->x + 20, windows[0]->y + 40) % (n - 31 * w);
            break;
          case 9:
            windows[1]->hue = windows[1]->hue == 3 ? 5 : 3;
            break;
          case 10:
            HueTable[3].colours[next(32)] ^= 0x0210;
            break;
          case 11:
            windows[2]->blend = 1 + int(next(7));
            break;
          case 12: {
            auto* o = new SolidGump(int32_t(next(uint32_t(w - 40))), int32_t(next(uint32_t(h - 40))),
                                    30, 20, uint16_t(1 + next(0x7FFE)));
            o->Link(nullptr);
            opened.push_back(o);
            break;
          }
          case 13:
            if (!opened.empty()) {
              delete opened.back();
              opened.pop_back();
            }
            break;
          case 14:
            windows[3]->visible = !windows[3]->visible;
            break;
          case 15:  // the plain window draws beyond its saved piece, or stops
            windows[0]->overhang = windows[0]->overhang ? 0 : 12;
            break;
          case 16:  // the same art's pixels painted anew
            paintArt(next(0x7FFF));
            break;
          case 17:  // the art window moves
            art->x = int32_t(next(uint32_t(w - 20)));
            art->y = int32_t(next(uint32_t(h - 20)));
            break;
          case 18:  // drawn through another operation, or part of it past its piece
            if (next(2)) {
              art->op = art->op == &SpanCopyTransparent ? &SpanHueGump : &SpanCopyTransparent;
            } else {
              art->overhang = art->overhang ? 0 : 9;
            }
            break;
          default:
            break;
        }
        RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
        ASSERT_EQ(d->LastFrame(), g_Composed);
        if (!reuse) {
          shown.push_back(d->LastFrame());
        } else {
          ASSERT_EQ(d->LastFrame(), shown[size_t(step)]);
        }
      }
      const int64_t reused = ReusedFrameCount() - reusedBefore;
      if (!reuse) reusedWithout = reused;
      else EXPECT_GT(reused, kSteps / 10);
      for (SolidGump* o : opened) delete o;
      for (OpGump* g : windows) delete g;
      testdata::RegisterGumpArt(kArt, {});
    }
    EXPECT_EQ(reusedWithout, 0);
  }
  ChooseWidePixelCopy(wasWide);
  SetReuseUnchangedFrames(true);
  SetBeforePresentHandler(nullptr);
  HueTable[3] = savedHue;
}

TEST_F(ScreenTest, TooManySavedPiecesAskForAFullViewRedraw) {
  for (int i = 0; i < kMaxSaveUnderPieces + 2; ++i) {
    auto* g = new SolidGump(i % 600, (i / 600) % 400, 2, 2, kWindowColour);
    g->Link(nullptr);
  }
  FillWorld();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_TRUE(SaveUnderOverflowed());
  EXPECT_EQ(SaveUnderPieceCount(), 0);
  ShutdownGumpSystem();
  InitGumpSystem();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_FALSE(SaveUnderOverflowed());
}

TEST_F(ScreenTest, TheMenuBarFollowsItsOption) {
  SetBoolOption(u"DisableMenubar", false);
  RedrawScreenRect(ScreenRect{0, 0, 0, 0}, 0);
  CGump* bar = TopLevelHead();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(FindGumpAtPoint(1, 1, nullptr, false), nullptr);  // takes no clicks
  SetBoolOption(u"DisableMenubar", true);
  RedrawScreenRect(ScreenRect{0, 0, 0, 0}, 0);
  EXPECT_EQ(TopLevelHead(), nullptr);
}

class TooltipTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetBoolOption(u"UseToolTips", true);
    SetIntOption(u"ToolTipPreDelay", 1000);
    // Texts of known width: every glyph advances 5 pixels.
    ReleaseUnicodeFonts();
    for (int32_t f = 0; f < 3; ++f) ASSERT_TRUE(InstallUnicodeFont(f, html_test::HtmlBlockFont(4)));
    SetSpaceWidth(html_test::kSpace);
    ToolTipFontSetting = 1;
  }
  void TearDown() override {
    SetIntOption(u"ToolTipPreDelay", 1000);
    ScreenTest::TearDown();
    ReleaseUnicodeFonts();
  }
  bool Redraw() {
    RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
    int32_t x = 0, y = 0;
    return LastTooltipPosition(x, y);
  }
};

TEST_F(TooltipTest, ShownOnlyAfterTheDelayOverTheSameGumpAndText) {
  auto* a = new SolidGump(100, 100, 50, 50, kWindowColour);
  a->Link(nullptr);
  auto* b = new SolidGump(300, 100, 50, 50, kWindowColour);
  b->Link(nullptr);
  OnMouseMove(110, 110);
  g_FakeNow = 5000;
  EXPECT_FALSE(Redraw());  // first seen now
  g_FakeNow = 6000;
  EXPECT_FALSE(Redraw());  // exactly the delay: not yet
  g_FakeNow = 6001;
  EXPECT_TRUE(Redraw());
  EXPECT_EQ(TopLevelHead(), b);  // the tooltip lived only during the redraw
  a->tip = u"HELLO";  // equal ignoring case: still shown
  EXPECT_TRUE(Redraw());
  a->tip = u"Other";  // a new text restarts the delay
  EXPECT_FALSE(Redraw());
  g_FakeNow = 7002;
  EXPECT_TRUE(Redraw());
  OnMouseMove(310, 110);  // another gump restarts it
  EXPECT_FALSE(Redraw());
  OnMouseMove(110, 110);
  EXPECT_FALSE(Redraw());
  g_FakeNow = 8003;
  EXPECT_TRUE(Redraw());
  b->debugName = "tutorial gump";  // never shows one and keeps the state
  OnMouseMove(310, 110);
  EXPECT_FALSE(Redraw());
  OnMouseMove(110, 110);
  EXPECT_TRUE(Redraw());
  a->tip = u"";  // an empty text shows nothing
  Redraw();
  g_FakeNow = 20000;
  EXPECT_FALSE(Redraw());
}

TEST_F(TooltipTest, ADelayBelowTheMinimumActsAsTheMinimum) {
  SetIntOption(u"ToolTipPreDelay", 50);
  auto* a = new SolidGump(100, 100, 50, 50, kWindowColour);
  a->Link(nullptr);
  OnMouseMove(110, 110);
  g_FakeNow = 0;
  Redraw();
  g_FakeNow = 100;
  EXPECT_FALSE(Redraw());
  g_FakeNow = 101;
  EXPECT_TRUE(Redraw());
}

TEST_F(TooltipTest, PlacementDependsOnThePointerAndTheTooltipSize) {
  auto* full = new SolidGump(0, 0, 640, 480, kWindowColour);
  full->Link(nullptr);
  struct Case {
    int32_t px, py;
    const char16_t* text;
    bool shown;
    // Expected position from the tooltip's own size.
    int32_t (*x)(int32_t px, int32_t w);
    int32_t (*y)(int32_t py, int32_t h);
  };
  auto same = [](int32_t p, int32_t) { return p; };
  auto before = [](int32_t p, int32_t size) { return p - size; };
  const std::u16string wide(90, u'W');  // one unbreakable word: a wide box
  const Case cases[] = {
      {10, 10, u"Tip", true, same, same},               // right of and below the pointer
      {400, 300, u"Tip", true, before, before},         // left of and above it
      {320, 240, u"Tip", true, same, same},             // exactly the middle
      {300, 10, wide.c_str(), true,                     // pulled back from the right edge
       [](int32_t, int32_t w) { return 640 - w; }, same},
      {10, 470, u"Tip", true, same, before},            // bottom edge at the pointer
  };
  for (const Case& c : cases) {
    full->tip = c.text;
    int32_t w = 0, h = 0;
    CTooltipGump::ComputeSize(TooltipHtml(c.text), w, h);
    OnMouseMove(c.px, c.py);
    g_FakeNow = 0;
    Redraw();
    g_FakeNow = 2000;
    int32_t x = -1, y = -1;
    RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
    EXPECT_EQ(LastTooltipPosition(x, y), c.shown) << c.px << "," << c.py;
    EXPECT_EQ(x, c.x(c.px, w)) << c.px << "," << c.py;
    EXPECT_EQ(y, c.y(c.py, h)) << c.px << "," << c.py;
    // Fresh state for the next case.
    OnMouseMove(700, 700);
    Redraw();
  }
}

TEST(GumpText, TablesAreTriedInOrderWithinTheirCounts) {
  testsupport::TempDir dir;
  auto write = [&](const std::string& name, std::vector<std::string> texts) {
    testsupport::StringTableContents contents;
    contents.texts = std::move(texts);
    const testsupport::Bytes bytes = testsupport::StringTableIff(contents);
    FILE* f = std::fopen(dir.File(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write("gt_0000.enu", {"zero", "one", "two"});
  write("gt_1010.enu", {"ten-ten", "ten-eleven"});
  write("tooltips.enu", {"tip zero", "tip one"});
  testsupport::UseDataRoot(dir.Path());
  FreeStringTables();
  struct Case {
    int32_t number;
    const char* text;  // null: none
  };
  const Case cases[] = {{1, "one"},           {1011, "ten-eleven"}, {1012, nullptr},
                        {100001, "tip one"}, {100002, nullptr},      {-1, nullptr},
                        {2, "two"},           {5400, nullptr}};
  for (const Case& c : cases) {
    CWideString text;
    const bool found = LookupGumpText(c.number, text);
    EXPECT_EQ(found, c.text != nullptr) << c.number;
    if (c.text) {
      std::string narrow;
      for (int32_t i = 0; i < text.Length(); ++i) narrow += char(*text.CharAt(uint32_t(i)));
      EXPECT_EQ(narrow, c.text) << c.number;
    }
  }
  CGump g;
  g.artId = 1010;
  CWideString tip;
  g.GetToolTipString(tip, 0, 0);
  EXPECT_EQ(tip.Length(), 7);  // "ten-ten" through the art id
  g.toolTipNumber = -1;
  g.GetToolTipString(tip, 0, 0);
  EXPECT_TRUE(tip.IsEmpty());
  FreeStringTables();
}

}  // namespace
