// The radar on its large form (400 x 400 frame, a 200 x 200 map) over a
// fixture dense in statics (trees, roofs, walls, small objects) and items:
// a render from scratch and the compose step alone, beside a memcpy of the
// display image's pixels in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/data_files.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/map_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/support/tiledata_writer.h"
#include "world/cell_grid.h"
#include "world/terrain.h"
#include "world/world_objects.h"
#include "windows/radar.h"

namespace {

// Returns the same value on each call, so code that reads the clock through g_ClockFn sees no time
// pass between iterations.
uint32_t FixedNow() { return 1000000; }

constexpr int32_t kFacet = 2, kBlocksHigh = 1600 / 8, kSide = 400;
constexpr int32_t kCentre = 300;

// The constructor's order matters: the files are written before they are mapped, the facet is
// chosen after the terrain module starts, and the radar is built last, over finished map, colours,
// art and items.
struct Fixture {
  testsupport::TempDir dir;
  CRadarGump* radar = nullptr;
  Fixture() {
    g_ClockFn = &FixedNow;
    testdata::TileDataWriter w;
    w.SetStatic(0x80, {0x10, 0, 0, 0, 0, 0, 0, 20, "wall"});
    w.SetStatic(0x81, {0x10000000, 0, 0, 0, 0, 0, 0, 4, "roof"});
    w.SetStatic(0x82, {0x20000, 0, 0, 0, 0, 0, 0, 0, "tree"});
    w.SetStatic(0x83, {0, 0, 0, 0, 0, 0, 0, 5, "crate"});
    ParseTileData(w.Bytes());
    testsupport::MapWriter map(kBlocksHigh);
    std::vector<testsupport::StaticPlacement> statics;
    // The filled square covers 190..409 on both axes, 220 tiles a side, so it reaches past the 200
    // x 200 map around the centre.
    for (int32_t y = kCentre - 110; y < kCentre + 110; ++y)
      for (int32_t x = kCentre - 110; x < kCentre + 110; ++x) {
        map.Set(x, y, uint16_t(3 + (x * 7 + y) % 5), int8_t((x * 3 + y * 5) % 11));
        // 13 and 10 share no factor, so ten tiles in a row give ten different values of k: each of
        // the four statics stands on a tenth of the tiles. Tile (300, 300) gives 6000 % 10 = 0, a
        // tree.
        const int32_t k = (x * 13 + y * 7) % 10;
        if (k == 0) statics.push_back({0x82, x, y, 0, 0});
        if (k == 3) statics.push_back({0x81, x, y, 20, 0});
        if (k == 5) statics.push_back({0x80, x, y, 0, 0});
        if (k == 7) statics.push_back({0x83, x, y, 2, uint16_t(1 + x % 5)});
      }
    map.Write(dir.File("map.mul"));
    testsupport::WriteStatics(dir.File("idx.mul"), dir.File("sta.mul"), kBlocksHigh, statics);
    MapDataFile(GetFacetMapFileId(kFacet), dir.File("map.mul").c_str());
    MapDataFile(GetFacetStaticsIndexFileId(kFacet), dir.File("idx.mul").c_str());
    MapDataFile(GetFacetStaticsFileId(kFacet), dir.File("sta.mul").c_str());
    std::vector<uint16_t> colours(0x10000);
    // The multiplication scatters neighbouring indices over the colour range, and the final | 1
    // keeps each entry from being 0. Index 0 gives 1, index 1 gives 20251.
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = uint16_t((i * 2654435761u) >> 17) | 1;
    testsupport::WriteRadarColours(dir.File("radarcol.mul"), colours);
    testsupport::UseDataRoot(dir.Path());
    testdata::RegisterGumpArt(5011, testdata::EncodeGumpArt(
                                        kSide, kSide, testsupport::RadarFramePixels(kSide, 0x2108)));
    InitTerrainModule();
    SetCurrentFacet(kFacet);
    SetFacet(kFacet);
    g_WorldCentre = {kCentre, kCentre, 0};
    ClearCellGrid();
    ScrollCellGrid();
    // One item to a tile, 40 columns by 10 rows: x runs 280..319 and y 295..304. Item 399 lands on
    // (319, 304).
    for (uint32_t i = 0; i < 400; ++i) {
      CItem* item = CreateItem(0x40000000u | (i + 1), 0x83, 0);
      item->PlaceAt({int16_t(kCentre - 20 + int32_t(i % 40)), int16_t(kCentre - 5 + int32_t(i / 40)), 10});
    }
    radar = new CRadarGump(0, 0, 5011);
  }
};

// The fixture is built on first use and never deleted, so both radar benchmarks work on the same
// radar and no destructor runs for it at exit.
Fixture& Get() {
  static Fixture* f = new Fixture();
  return *f;
}

void BM_RadarRenderFromScratch(benchmark::State& state) {
  CRadarGump& r = *Get().radar;
  for (auto _ : state) {
    // Asked for again before each Render, since the case measured is the full render and not a
    // repeat with nothing new to draw.
    r.RequestRerender();
    r.Render();
    benchmark::DoNotOptimize(r.MapPixels().data());
  }
}
BENCHMARK(BM_RadarRenderFromScratch)->Unit(benchmark::kMicrosecond);

void BM_RadarCompose(benchmark::State& state) {
  CRadarGump& r = *Get().radar;
  for (auto _ : state) {
    // No rerender is requested here, so the map pixels stay as they were and the time is that of
    // Compose alone.
    r.Compose();
    benchmark::DoNotOptimize(r.Display()->pixels.data());
  }
}
BENCHMARK(BM_RadarCompose)->Unit(benchmark::kMicrosecond);

// The reference: copying the display image's pixels once.
void BM_DisplayImageMemcpy(benchmark::State& state) {
  std::vector<uint16_t> a(size_t(kSide) * kSide, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(uint16_t));
    benchmark::DoNotOptimize(b.data());
    // Makes the compiler treat the copied pixels as read, so the memcpy cannot be dropped as a
    // dead store.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DisplayImageMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
