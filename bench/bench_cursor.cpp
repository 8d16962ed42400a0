// The pointer's hot paths, each beside a reference in the same run: the
// cursor drawn into and taken out of the frame across the ring's wrap
// beside a copy of the same rows, and the per-frame hover over a world of
// 5,000 objects beside one plain walk over them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/startup.h"
#include "core/clock.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

namespace {

// Size of the cursor art registered below and of the rows that the reference copies.
constexpr int32_t kCursorW = 40, kCursorH = 40;

// Brings up the display and a software cursor placed across the ring's wrap. The art must be
// registered before BuildCursorImages, which makes the cursor images from it.
struct Screen {
  Screen() {
    // Screen and World can both be built in one process, in either order under a benchmark filter,
    // so whichever comes second must not initialise the display again.
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    RegisterGumpFrameworkHandlers();
    InitGumpSystem();
    EnsureBackBuffer();
    // No pixel is 0, so the cursor has no transparent gaps and all 1600 pixels count.
    std::vector<uint16_t> pixels(size_t(kCursorW) * kCursorH, 0x7C00);
    for (int32_t id = 24659; id <= 24697; ++id)
      testdata::RegisterStaticArt(id, kCursorW, kCursorH, pixels);
    InitCursors();
    BuildCursorImages();
    SetSoftwareCursorEnabled(1);
    InWorldFlag = true;
    SetCursorKind(17);
    // The ring offset below is chosen so that pixel (110, 102) lands on index w * h, which wraps
    // to 0. With the pointer at (100, 100) the seam then falls 10 columns and 2 rows further on.
    const int32_t w = ScreenBufferWidth(), h = ScreenBufferHeight();
    // The wrap runs through the cursor's rows and columns.
    ViewRingOffset = w * h - (102 * w + 110);
    SetSystemCursorPosition(100, 100);
    OnMouseMove(100, 100);
  }
};

void BM_CompositeAndRestoreCursor(benchmark::State& state) {
  static Screen screen;
  for (auto _ : state) {
    // Each composite is paired with a restore, so every iteration starts from the same frame.
    CompositeCursor();
    RestoreUnderCursor();
    benchmark::DoNotOptimize(ScreenBufferPixels());
  }
}
BENCHMARK(BM_CompositeAndRestoreCursor);

// Copies 40 rows of 80 bytes out and back, 6400 bytes in all, in a flat 640-wide buffer without a
// wrap.
void BM_CopyCursorRows(benchmark::State& state) {
  std::vector<uint16_t> screen(640 * 480, 1), save(size_t(kCursorW) * kCursorH);
  for (auto _ : state) {
    // Save and put back: two copies of the same rows.
    for (int32_t y = 0; y < kCursorH; ++y)
      std::memcpy(save.data() + y * kCursorW, screen.data() + (100 + y) * 640 + 100,
                  kCursorW * sizeof(uint16_t));
    for (int32_t y = 0; y < kCursorH; ++y)
      std::memcpy(screen.data() + (100 + y) * 640 + 100, save.data() + y * kCursorW,
                  kCursorW * sizeof(uint16_t));
    benchmark::DoNotOptimize(screen.data());
    benchmark::DoNotOptimize(save.data());
  }
}
BENCHMARK(BM_CopyCursorRows);

struct World {
  World() {
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    RegisterGumpFrameworkHandlers();
    InitGumpSystem();
    InitCursors();
    InitTerrainModule();
    ClearCellGrid();
    // The centre is set before the grid scrolls to it, and the serial before the player object is
    // created.
    g_WorldCentre = {1000, 1000, 0};
    ScrollCellGrid();
    g_PlayerSerial = 0x1000;
    CreatePlayerObject();
    g_PlayerObject->PlaceAt({1000, 1000, 0});
    testdata::RegisterSolidStaticArt(0x0F0E, 20, 20, 0x001F);
    // Covers the 50 x 50 tiles from 975 to 1024 twice: items 0 to 2499 at height 0, the rest at
    // height 1. Item 2500 sits at (975, 975, 1), directly above item 0.
    for (int32_t i = 0; i < 5000; ++i) {
      CItem* item = CreateItem(0x40000000u + uint32_t(i), 0x0F0E, 0);
      item->PlaceAt({int16_t(1000 - 25 + i % 50), int16_t(1000 - 25 + (i / 50) % 50),
                     int16_t(i / 2500)});
    }
    // The 0 and the 2000 are the difference and the sum of the centre's coordinates, 1000 and
    // 1000. Subtracting 300 and 200 keeps the centre away from the view's corner, so the pointer
    // positions used below fall among the items.
    SetWorldViewCorner((0 + FacetWidth()) * 22 - 22 - 300, 2000 * 22 - 200);
    UpdateRoofCutoff();
    InWorldFlag = true;
    CreateWorldView();
    OnMouseMove(320, 240);
  }
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_UpdateMouseHover5000(benchmark::State& state) {
  TheWorld();
  int32_t i = 0;
  for (auto _ : state) {
    // The pointer moves on every frame, cycling x through 300 to 331, so hover is never measured
    // for a pointer at rest.
    OnMouseMove(300 + (i & 31), 240);
    ++i;
    UpdateMouseHover();
  }
}
BENCHMARK(BM_UpdateMouseHover5000);

void BM_PlainWalk5000(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    // The sum gives the walk a result that must be computed, so the compiler cannot drop the loop.
    int64_t sum = 0;
    for (CItem* o : DynamicObjects()) sum += o->screenRect.left + o->screenRect.top;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlainWalk5000);

}  // namespace
