// The design grid's rebuild on a full 32 x 32 x 4 grid of about 4,000
// tiles laid in a staircase pattern of gaps (many span walks), beside one
// plain walk of the 4,096 cells as the reference. The rebuild runs after
// every edit of the design.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "tests/support/tiledata_writer.h"
#include "tools/house_grid.h"
#include "world/world_objects.h"

namespace {

constexpr int32_t kFloor = 1200, kWall = 1300;

void Setup() {
  testdata::TileDataWriter tiles;
  testdata::StaticTileRecord flat, tall;
  tall.height = 20;
  tiles.SetStatic(kFloor, flat);
  tiles.SetStatic(kWall, tall);
  ParseTileData(tiles.Bytes());
  const std::string text = "h\nh\nwall 1300 0 1 1 0 1 0 1 0 1 0 1 0 0 0\n";
  ParseSupportInfo(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()),
                                            text.size()));
}

void Fill(CHouseDesignGrid& g) {
  g.Clear();
  for (int32_t f = 0; f < 4; ++f)
    for (int32_t cx = 1; cx < 32; ++cx)
      for (int32_t cy = 1; cy < 32; ++cy) {
        // A staircase of holes: every row misses one tile, shifted each row.
        if ((cx + cy + f) % 31 == 0) continue;
        g.AddTile(cx, cy, 7 + 20 * f, kFloor);
        if ((cx * 7 + cy * 3 + f) % 9 == 0) g.AddTile(cx, cy, 7 + 20 * f, kWall);
      }
}

void BM_RebuildFullGrid(benchmark::State& state) {
  Setup();
  static CHouseDesignGrid grid(0, 0, 0, 0, 31, 0, 31, 4);
  LoadSupportInfo();
  Setup();
  Fill(grid);
  for (auto _ : state) {
    grid.RebuildAll();
    benchmark::DoNotOptimize(grid.Cell(5, 5, 3));
  }
  state.counters["span_scans"] = static_cast<double>(grid.spanScans);
}
BENCHMARK(BM_RebuildFullGrid);

void BM_ReferencePlainCellWalk(benchmark::State& state) {
  Setup();
  static CHouseDesignGrid grid(0, 0, 0, 0, 31, 0, 31, 4);
  Setup();
  Fill(grid);
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t cx = 0; cx < 32; ++cx)
      for (int32_t cy = 0; cy < 32; ++cy)
        for (int32_t f = 0; f < 4; ++f) n += grid.Cell(cx, cy, f).floorTile != 0;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReferencePlainCellWalk);

}  // namespace
