// A full redraw of the screen: 800 x 600, twenty 300 x 300 windows with
// transparent pixels, a ring offset that splits the screen in four pieces,
// save-under, drawing, the presentation's copy and the restore. Beside it,
// the same redraw with the pointer resting on an art window whose tooltip
// text is looked up in string tables that do not exist.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/startup.h"
#include "core/window_state.h"
#include "core/options.h"
#include "platform/display.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/world_view.h"

namespace {

class NoisyWindow : public CGump {
 public:
  NoisyWindow(int32_t x, int32_t y, uint32_t seed) : CGump(x, y, 0, nullptr, 1, 300, 300) {
    rowStride = 300;
    GumpImage* image = SetFrameImage(0, 300, 300);
    uint32_t state = seed;
    for (uint16_t& p : image->pixels) {
      state = state * 1664525u + 1013904223u;
      p = (state >> 24) < 40 ? 0 : uint16_t((state >> 8) & 0x7FFF) | 1;
    }
  }
};

void BM_FullRedraw800x600(benchmark::State& state) {
  platform::InitDisplay(true);
  SetBoolOption(u"DisableMenubar", true);
  SetBoolOption(u"UseToolTips", false);
  SetScreenResolution(800, 600);
  RegisterGumpFrameworkHandlers();
  InitGumpSystem();
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  // The wrap falls at screen (400, 300): four pieces.
  ViewRingOffset = w * h - (300 * w + 400);
  for (int i = 0; i < 20; ++i) {
    CGump* g = new NoisyWindow((i * 97) % (w - 300), (i * 61) % (h - 300), uint32_t(i + 1));
    g->Link(nullptr);
  }
  for (auto _ : state) {
    RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
    benchmark::ClobberMemory();
  }
  ShutdownGumpSystem();
  ViewRingOffset = 0;
}
BENCHMARK(BM_FullRedraw800x600)->Unit(benchmark::kMillisecond);

void BM_FullRedrawHoveringArtWithoutTextTables(benchmark::State& state) {
  platform::InitDisplay(true);
  SetBoolOption(u"DisableMenubar", true);
  SetBoolOption(u"UseToolTips", true);
  SetScreenResolution(800, 600);
  RegisterGumpFrameworkHandlers();
  InitGumpSystem();
  const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
  ViewRingOffset = w * h - (300 * w + 400);
  for (int i = 0; i < 20; ++i) {
    CGump* g = new NoisyWindow((i * 97) % (w - 300), (i * 61) % (h - 300), uint32_t(i + 1));
    g->artId = 5500 + i;  // the tooltip rows from "gt_5400" down are asked
    g->Link(nullptr);
  }
  OnMouseMove(w / 2, h / 2);
  for (auto _ : state) {
    RedrawScreenRect(ScreenRect{0, 0, w, h}, 1);
    benchmark::ClobberMemory();
  }
  ShutdownGumpSystem();
  SetBoolOption(u"UseToolTips", false);
  ViewRingOffset = 0;
}
BENCHMARK(BM_FullRedrawHoveringArtWithoutTextTables)->Unit(benchmark::kMillisecond);

}  // namespace
