// World drawing hot paths, each beside a reference in the same run: the
// frame blitter beside a pre-decoded transparent copy, the draw walk and the
// pick beside a plain loop over the same objects, the roof recomputation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/anim_data.h"
#include "core/hues.h"
#include "tests/support/anim_writers.h"
#include "view/anim_blit.h"
#include "ui/blit.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "tools/house_design_manager.h"
#include "view/hooks.h"
#include "windows/window_manager.h"
#include "view/object_draw.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

namespace {

constexpr int32_t kW = 640, kH = 480;

// A 60 x 80 figure: one run per row, a little narrower at the top.
struct Figure {
  std::vector<uint8_t> record;
  AnimFrameView view;
  std::vector<uint16_t> decoded;  // the same picture, 0 transparent
  Figure() {
    testsupport::AnimFrame f;
    f.centreX = 30;
    f.centreY = 0;
    f.width = 60;
    f.height = 80;
    std::vector<uint16_t> palette(256);
    // Every eighth entry has three equal 5-bit channels: entry 16 is 2 * 0x421 = 0x842. No entry
    // reaches bit 15.
    for (int i = 0; i < 256; ++i) palette[i] = uint16_t((i & 7) == 0 ? (i >> 3) * 0x421 : i * 97 + 1);
    decoded.assign(60 * 80, 0);
    for (int row = 0; row < 80; ++row) {
      // Row 0 is inset by 10 on both sides, leaving 40 pixels; the inset shrinks to 1 at rows 18
      // and 19 and is 0 from row 20 on.
      const int inset = row < 20 ? 10 - row / 2 : 0;
      // The run's position is relative to the draw point, so the rows go from -80 to -1 and the
      // full-width ones start at -30.
      testsupport::AnimRun run{-30 + inset, row - 80, {}};
      for (int x = inset; x < 60 - inset; ++x) {
        // Indices run from 1 to 255. Their colours are all nonzero, so a 0 in the decoded copy can
        // only mean a pixel outside the figure.
        const uint8_t index = uint8_t(1 + (x * 7 + row * 3) % 255);
        run.indices.push_back(index);
        decoded[size_t(row) * 60 + size_t(x)] = palette[index] & 0x7FFF;
      }
      f.runs.push_back(run);
    }
    record = testsupport::EncodeAnimationRecord(palette, {f});
    int32_t count = 0;
    // The view's pixel pointer leads into the record, so the record must not be changed or freed
    // while the view is in use, and a copied Figure would still point at the first one's bytes.
    ReadAnimationFrame(record.data(), int32_t(record.size()), 0, view, &count);
  }
};

Figure& TheFigure() {
  static Figure figure;
  return figure;
}

// Points the blitter at its own pixels, so it must stay alive for as long as the benchmark draws.
// Each drawing benchmark makes one before its timed loop.
struct Target {
  std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(kW) * kH, 0x1234);
  Target() {
    SetBlitTarget(pixels.data(), kW, kH);
    SetWorldViewCorner(0, 0);
    // A plain ramp: step i puts i into all three 5-bit channels, from 0 up to 0x7FFF.
    for (int i = 0; i < 32; ++i) HueTable[7].colours[i] = uint16_t(i * 0x421);
  }
};

void BM_FrameHued(benchmark::State& state) {
  Target target;
  Figure& f = TheFigure();
  const bool mirrored = state.range(0) == 1;
  const uint16_t hue = uint16_t(state.range(1));
  const GumpRect clip{0, 0, kW, kH};
  for (auto _ : state) {
    DrawAnimFrameHued(mirrored, hue, 300, 300, clip, f.view);
    // Makes the compiler treat the written pixels as read, so the drawing can't be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameHued)
    ->ArgNames({"mirrored", "hue"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 8})
    ->Args({0, 0x8008})
    ->Args({0, 0x4008});

void BM_FrameBand44(benchmark::State& state) {
  Target target;
  Figure& f = TheFigure();
  // Drawn at y = 300, the figure covers rows 220 to 299, so a bottom edge of 264 clips away the
  // other 36.
  const GumpRect band{0, 220, kW, 264};  // the frame's top 44 rows
  for (auto _ : state) {
    DrawAnimFrameHued(false, 0, 300, 300, band, f.view);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameBand44);

void BM_FrameShadow(benchmark::State& state) {
  Target target;
  Figure& f = TheFigure();
  const GumpRect clip{0, 0, kW, kH};
  for (auto _ : state) {
    DrawAnimFrameShadow(false, 300, 300, clip, f.view);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameShadow);

// Reference: the same picture pre-decoded, copied row by row with the
// transparent copy.
void BM_ReferenceDecodedCopy(benchmark::State& state) {
  Target target;
  Figure& f = TheFigure();
  for (auto _ : state) {
    // Lands on the same pixels as the frame drawn at (300, 300): 300 - 80 = 220 for the top row
    // and 300 - 30 = 270 for the left column.
    for (int row = 0; row < 80; ++row)
      SpanCopyTransparent(target.pixels.data() + size_t(220 + row) * kW + 270,
                          f.decoded.data() + size_t(row) * 60, 60);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReferenceDecodedCopy);

// ---- the walk and the pick ----

// The world view registers with the model as at start-up: its redraws and
// the sitting rectangles.
void EnsureViewHooks() {
  // The static's initialiser runs once, however many benchmarks ask for the hooks.
  static const bool registered = [] {
    RegisterViewHooks();
    // The windows and the house designer answer the model's questions as
    // they do from start-up, so that a redraw pays for asking them.
    InstallWindowManager();
    InstallHouseDesignManager();
    return true;
  }();
  (void)registered;
}

// A square of 64 x 64 tiles, each with one land tile, three statics and one item, plus 30 mobiles:
// 4096 * 5 + 30 = 20510 entries in the vector. The player is placed too but not listed. The grid
// is cleared and scrolled to the centre before anything is placed in it.
struct DenseWorld {
  std::vector<CWorldObject*> objects;
  DenseWorld() {
    EnsureViewHooks();
    ClearCellGrid();
    g_WorldCentre = {1000, 1000, 0};
    ScrollCellGrid();
    g_PlayerSerial = 1;
    CreatePlayerObject();
    g_PlayerObject->PlaceAt({1000, 1000, 0});
    for (int32_t y = 968; y < 1032; ++y)
      for (int32_t x = 968; x < 1032; ++x) {
        CLandTile* land = CreateLandTile();
        land->Init(3, int16_t(x), int16_t(y), 0);
        land->LinkIntoGrid();
        objects.push_back(land);
        for (int32_t k = 0; k < 3; ++k) {
          CStaticObject* s = CreateStaticObject(0x100 + k);
          s->PlaceAt({int16_t(x), int16_t(y), int16_t(k * 5)});
          objects.push_back(s);
        }
        // x spans only 64 values, fewer than the factor 100, so no two tiles give the same serial.
        CItem* item = CreateItem(0x40000000u | uint32_t(y * 100 + x), 0x200, 0);
        item->PlaceAt({int16_t(x), int16_t(y), 0});
        objects.push_back(item);
      }
    for (int32_t i = 0; i < 30; ++i) {
      auto* m = new CMobile(0x100u + uint32_t(i), 400, 0);
      // Three rows of ten, at y = 990, 993 and 996.
      m->PlaceAt({int16_t(990 + i % 10), int16_t(990 + i / 10 * 3), 0});
      objects.push_back(m);
    }
    g_RoofState.roofCutZ = 127;
    // The view looks at the player's tile.
    const int32_t ck = 0 + FacetWidth();
    // The player's tile has x - y = 0, shifted by the facet width, and x + y = 2000. Times 22
    // these give its point, and taking off half the view's size puts that point in the middle.
    SetWorldViewCorner(ck * 22 - kW / 2, 2000 * 22 - kH / 2);
  }
};

DenseWorld& TheWorld() {
  // Never deleted, so the world and its list last until the program exits and later benchmarks
  // reuse them.
  static DenseWorld* world = new DenseWorld();
  return *world;
}

// 20 small rectangles away from every object's picture: nothing is drawn.
std::vector<WorldRect> EmptyRects() {
  std::vector<WorldRect> rects;
  // Each is 2 wide and 4 left of the one before; the last spans -116 to -114.
  for (int32_t i = 0; i < 20; ++i) rects.push_back({-40 - i * 4, -40, -38 - i * 4, -38});
  return rects;
}

void BM_DrawWalkNothingDrawn(benchmark::State& state) {
  DenseWorld& world = TheWorld();
  Target target;
  (void)world;
  const auto rects = EmptyRects();
  for (auto _ : state) {
    for (const WorldRect& r : rects) DrawWorldObjectsInRect(r, false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawWalkNothingDrawn);

void BM_ReferenceVectorWalk(benchmark::State& state) {
  DenseWorld& world = TheWorld();
  const auto rects = EmptyRects();
  // The object rectangles are in world pixels and the small ones relative to the view, so the
  // corner is added before comparing.
  const WorldScreenPoint c = WorldViewCorner();
  for (auto _ : state) {
    int32_t hits = 0;
    for (const WorldRect& r : rects)
      for (CWorldObject* o : world.objects) {
        const WorldRect& s = o->screenRect;
        hits += !(s.top > r.bottom + c.y || s.bottom < r.top + c.y || s.left > r.right + c.x ||
                  s.right < r.left + c.x);
      }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ReferenceVectorWalk);

void BM_PickBareLand(benchmark::State& state) {
  DenseWorld& world = TheWorld();
  (void)world;
  for (auto _ : state) benchmark::DoNotOptimize(PickWorldObjectAt(-30, -30, true, false));
}
BENCHMARK(BM_PickBareLand);

void BM_ReferencePickLoop(benchmark::State& state) {
  DenseWorld& world = TheWorld();
  const WorldScreenPoint c = WorldViewCorner();
  const int32_t x = -30 + c.x, y = -30 + c.y;
  for (auto _ : state) {
    CWorldObject* found = nullptr;
    // Goes from the newest object back and stops at the first whose rectangle holds the point,
    // without looking at its pixels.
    for (auto it = world.objects.rbegin(); it != world.objects.rend(); ++it) {
      const WorldRect& s = (*it)->screenRect;
      if (x >= s.left && x < s.right && y >= s.top && y < s.bottom) {
        found = *it;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ReferencePickLoop);

// ---- the roof ----

void BM_RoofCutoffFoliage(benchmark::State& state) {
  // The library may enter this function several times, so the scene is built only once. It clears
  // the grid and moves the centre and the player, so benchmarks that need the dense world must run
  // first, as the registration order has it.
  static bool made = false;
  if (!made) {
    made = true;
    EnsureViewHooks();
    // All-zero tile data first, so that just the two entries changed below have flags.
    std::vector<uint8_t> tiles(kTileDataFileBytes, 0);
    ParseTileData(tiles);
    StaticTileEntry* tree = GetStaticTileEntry(3400);
    if (tree) tree->flags = 0x20000;
    StaticTileEntry* roof = GetStaticTileEntry(0x500);
    if (roof) roof->flags = 0x10000000;
    ClearCellGrid();
    g_WorldCentre = {2000, 2000, 0};
    ScrollCellGrid();
    if (!g_PlayerObject) {
      g_PlayerSerial = 1;
      CreatePlayerObject();
    }
    g_PlayerObject->PlaceAt({2000, 2000, 0});
    for (int32_t i = 0; i < 500; ++i) {
      // The ids cycle through 3397 to 3404, so one static in eight is the flagged 3400. The 500
      // positions wrap after 400, which gives the first five rows a second static.
      CStaticObject* s = CreateStaticObject(3397 + i % 8);
      s->PlaceAt({int16_t(1990 + i % 20), int16_t(1990 + (i / 20) % 20), 0});
    }
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x) {
        CStaticObject* s = CreateStaticObject(0x500);
        // A layer of 400 at z = 20 from (1991, 1991) to (2010, 2010), so it also lies above the
        // player at (2000, 2000, 0).
        s->PlaceAt({int16_t(1991 + x), int16_t(1991 + y), 20});
      }
  }
  for (auto _ : state) UpdateRoofCutoff();
}
BENCHMARK(BM_RoofCutoffFoliage)->Unit(benchmark::kMicrosecond);

}  // namespace


