// The world view's hot paths, each beside a reference in the same run: the
// full redraw of an 800 x 600 view over a dense world beside a memcpy of the
// back buffer, a scroll step, the light passes, sloped land beside flat, the
// dirty-rectangle splitting, the see-through circle beside the plain clipped
// blit, and the fade's darkening beside a memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/startup.h"
#include "core/options.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "tests/support/world_scene.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/circle_trans.h"
#include "view/light.h"
#include "view/sitting.h"
#include "ui/sprite.h"
#include "view/world_view.h"
#include "tests/support/light_writer.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "tools/house_design_manager.h"
#include "view/hooks.h"
#include "windows/window_manager.h"
#include "view/object_draw.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

namespace {

struct Setup {
  bool sloped = false;
  int32_t lights = -1;
  testdata::LightFileBytes lightFiles;
};
Setup g_Setup;

// The screen, the light files and the dense world with the given land and
// number of torches (rebuilt only when they change).
void EnsureWorld(bool sloped, int32_t lights) {
  static bool screen = false;
  if (!screen) {
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    SetScreenResolution(800, 600);
    RegisterGumpFrameworkHandlers();
    // The world view registers with the model as at start-up: its redraws
    // and the sitting rectangles.
    RegisterViewHooks();
    // The windows and the house designer answer the model's questions as
    // they do from start-up, so that a redraw pays for asking them.
    InstallWindowManager();
    InstallHouseDesignManager();
    InitGumpSystem();
    EnsureBackBuffer();
    g_Setup.lightFiles = testdata::EncodeLightFiles({{1, testdata::SolidLightShape(120, 100, 20)}});
    screen = true;
  }
  SetLightData(g_Setup.lightFiles.index, g_Setup.lightFiles.shapes);
  if (g_Setup.sloped != sloped || g_Setup.lights != lights) {
    ReleaseAllWorldObjects();
    testdata::BuildDenseWorld({800, 600, sloped, lights});
    g_RoofState.roofCutZ = 127;
    g_Setup.sloped = sloped;
    g_Setup.lights = lights;
  }
  GlobalLightLevel = 12;
  PersonalLightLevel = 0;
  SetBoolOption(u"ColoredLighting", false);
  DeathFadeStep = 0;
}

void FullRedraw() {
  ClearDirtyRectangles();
  RequestFullViewRedraw();
  RenderWorldView();
}

void BM_WorldViewFullRedraw(benchmark::State& state) {
  EnsureWorld(state.range(0) != 0, 4);
  for (auto _ : state) {
    FullRedraw();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WorldViewFullRedraw)->ArgName("sloped")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: a memcpy of the whole back buffer.
void BM_ReferenceBackBufferMemcpy(benchmark::State& state) {
  EnsureWorld(false, 4);
  const size_t n = size_t(ScreenBufferWidth()) * size_t(ScreenBufferHeight());
  std::vector<uint16_t> copy(n);
  for (auto _ : state) {
    std::memcpy(copy.data(), ScreenBufferPixels(), n * sizeof(uint16_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReferenceBackBufferMemcpy)->Unit(benchmark::kMillisecond);

void BM_WorldViewScrollStep(benchmark::State& state) {
  EnsureWorld(false, 4);
  FullRedraw();
  int32_t sign = 1;
  for (auto _ : state) {
    ScrollView(22 * sign, 11 * sign);
    const WorldScreenPoint c = WorldViewCorner();
    SetWorldViewCorner(c.x - 22 * sign, c.y - 11 * sign);
    RenderWorldView();
    sign = -sign;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WorldViewScrollStep)->Unit(benchmark::kMillisecond);

// The light pass alone over the drawn view: mono or coloured, with 0 or 50
// torches in the world.
void BM_LightPass(benchmark::State& state) {
  const bool coloured = state.range(0) != 0;
  EnsureWorld(false, int32_t(state.range(1)));
  FullRedraw();
  const GumpRect view{0, 0, 800, 600};
  std::vector<uint16_t> pixels(800 * 600);
  std::memcpy(pixels.data(), ScreenBufferPixels(), pixels.size() * sizeof(uint16_t));
  for (auto _ : state) {
    if (coloured) RenderLightMapColoured(pixels.data(), 800, view);
    else RenderLightMapMono(pixels.data(), 800, view);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LightPass)
    ->ArgNames({"coloured", "sources"})
    ->Args({0, 0})
    ->Args({0, 50})
    ->Args({1, 0})
    ->Args({1, 50})
    ->Unit(benchmark::kMillisecond);

// 256 overlapping rectangles, each split around the listed ones; beside it
// 256 that overlap nothing.
void BM_InsertDirtyRects(benchmark::State& state) {
  EnsureWorld(false, 4);
  const bool overlapping = state.range(0) != 0;
  for (auto _ : state) {
    ClearDirtyRectangles();
    for (int32_t i = 0; i < 256; ++i) {
      if (overlapping) {
        const int32_t x = (i * 37) % 700, y = (i * 53) % 500;
        AddDirtyRect(x, y, x + 60, y + 45);
      } else {
        const int32_t x = (i % 32) * 25, y = (i / 32) * 75;
        AddDirtyRect(x, y, x + 20, y + 70);
      }
    }
    benchmark::DoNotOptimize(DirtyRectCount());
  }
  state.counters["listed"] = DirtyRectCount();
  ClearDirtyRectangles();
}
BENCHMARK(BM_InsertDirtyRects)->ArgName("overlapping")->Arg(1)->Arg(0);

// A 44 x 80 static drawn through the circle, beside the plain clipped blit.
void BM_StaticThroughCircle(benchmark::State& state) {
  EnsureWorld(false, 4);
  const auto* art = static_cast<const ArtRleImage*>(GetArtImage(0x4000 + 0x102));
  std::vector<uint16_t> pixels(800 * 600, 0x1234);
  SetBlitTarget(pixels.data(), 800, 600);
  SetCircleTransPos(400, 300);
  SetCircleTransRadius(64);
  const GumpRect clip{0, 0, 800, 600};
  const bool circle = state.range(0) != 0;
  for (auto _ : state) {
    if (circle) DrawRleSpriteThroughCircle(SpanCopy, art, clip, 378, 260);
    else BlitRleImageClipped(SpanCopy, art, clip, 378, 260);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StaticThroughCircle)->ArgName("circle")->Arg(1)->Arg(0);

// The fade's darkening of the 800 x 600 view, beside a memcpy of it.
void BM_DarkenPixels(benchmark::State& state) {
  std::vector<uint16_t> pixels(800 * 600), copy(800 * 600);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i * 31) & 0x7FFF;
  const bool darken = state.range(0) != 0;
  for (auto _ : state) {
    if (darken) DarkenPixels(pixels.data(), int64_t(pixels.size()));
    else std::memcpy(copy.data(), pixels.data(), pixels.size() * sizeof(uint16_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DarkenPixels)->ArgName("darken")->Arg(1)->Arg(0);

// One dressed mobile drawn sitting on a chair, beside it standing.
void BM_MobileSittingOrStanding(benchmark::State& state) {
  EnsureWorld(false, 4);
  CMobile* m = g_MobileListHead;
  while (m && m->IsPlayer()) m = m->mobileNext;
  if (m == nullptr) return;
  const bool sitting = state.range(0) != 0;
  CStaticObject* chair = nullptr;
  if (sitting) {
    chair = CreateStaticObject(2894);
    chair->PlaceAt({m->x, m->y, m->z});
  }
  m->direction = 2;
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
  std::vector<uint16_t> pixels(800 * 600, 0x1234);
  SetBlitTarget(pixels.data(), 800, 600);
  const WorldRect all{0, 0, 800, 600};
  const bool newFrames = state.range(1) != 0;
  ClearDirtyRectangles();
  for (auto _ : state) {
    if (newFrames) RenderWorldView();  // nothing listed: only a new frame
    SetBlitTarget(pixels.data(), 800, 600);
    DrawWorldObject(m, all);
    benchmark::ClobberMemory();
  }
  state.counters["sitting"] = IsSittingOnChair(m) ? 1 : 0;
  if (chair) chair->RemoveFromWorld();
}
BENCHMARK(BM_MobileSittingOrStanding)
    ->ArgNames({"sitting", "newFrame"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1});

}  // namespace
