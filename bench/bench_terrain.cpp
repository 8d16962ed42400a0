// Terrain, step and path costs beside plain references in the same run,
// over a 64 x 64 fixture region:
// - GetLandZ for every tile (digest check off, and on with every block
//   digested) beside heights read straight from the mapped map file;
// - FindStepZ for the eight neighbours of a bare and of a cluttered tile
//   beside the same rule over prebuilt ZRange arrays;
// - FindPath past a wall with one gap and into a closed room at limits 100,
//   500 and 5000 beside a plain A* (binary heap, hash map of best g) with the
//   same step tests, heuristic and unit costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "core/data_files.h"
#include "tests/support/map_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/tiledata_writer.h"
#include "world/cell_grid.h"
#include "world/pathfind.h"
#include "world/player.h"
#include "world/shard_state.h"
#include "world/terrain.h"
#include "world/walk.h"
#include "world/world_objects.h"

namespace {

// Holds the clock still, so elapsed time cannot change what the terrain and path code does from
// one iteration to the next.
uint32_t FixedNow() { return 1000000; }

constexpr int32_t kFacet = 2, kBlocksHigh = 1600 / 8;
constexpr int32_t kCentre = 40;  // the region is 8..71 in x and y
// The region starts at 8 and is 64 wide, so it lines up with the 8 x 8 map blocks and covers
// exactly 64 of them. Moving kCentre by anything but a multiple of 8 would make it straddle more.
constexpr int32_t kRegion0 = kCentre - 32;
constexpr int32_t kWallX = kCentre + 4, kGapY = kCentre + 10;
constexpr int32_t kRoomX = kCentre - 10, kRoomY = kCentre - 10;
constexpr int32_t kClutterX = kCentre - 3, kClutterY = kCentre + 3;
// Steps by direction, clockwise from y - 1. Even directions are straight and odd ones diagonal,
// which PlainAStar relies on when it tests d & 1.
constexpr int32_t kUnit[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                 {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};

// Files are written, then mapped, then the terrain module is started and the facet chosen. The
// player and items come last, because they are placed on the finished ground.
struct Fixture {
  testsupport::TempDir dir;
  Fixture() {
    g_ClockFn = &FixedNow;
    testdata::TileDataWriter w;
    w.SetLand(3, {0, 0, "grass"});
    w.SetStatic(0x80, {0x40, 0, 0, 0, 0, 0, 0, 20, "wall"});
    w.SetStatic(0x83, {0x200, 0, 0, 0, 0, 0, 0, 0, "floor"});
    w.SetStatic(0x84, {0, 0, 0, 0, 0, 0, 0, 1, "pebble"});
    ParseTileData(w.Bytes());
    testsupport::MapWriter map(kBlocksHigh);
    // Land covers 0..79, a margin of 8 tiles around the region. Heights are 0..2, so the ground is
    // uneven but no step between neighbours differs by more than 2.
    for (int32_t y = 0; y < 80; ++y)
      for (int32_t x = 0; x < 80; ++x) map.Set(x, y, 3, static_cast<int8_t>((x + y) % 3));
    std::vector<testsupport::StaticPlacement> statics;
    // The wall stands at x = 44 from y = 26 to 54, open only at y = 50. From (40, 40) the gap is
    // ten rows away and either end of the wall is fifteen, so the gap is the shorter way round.
    for (int32_t y = kCentre - 14; y <= kCentre + 14; ++y)
      if (y != kGapY) statics.push_back({0x80, kWallX, y, 0, 0});
    // Four sides of five tiles enclose a 3 x 3 inside around (30, 30). The corners belong to two
    // sides and get two statics each; they must stay filled for the ring to be closed.
    for (int32_t i = -2; i <= 2; ++i) {
      statics.push_back({0x80, kRoomX + i, kRoomY - 2, 0, 0});
      statics.push_back({0x80, kRoomX + i, kRoomY + 2, 0, 0});
      statics.push_back({0x80, kRoomX - 2, kRoomY + i, 0, 0});
      statics.push_back({0x80, kRoomX + 2, kRoomY + i, 0, 0});
    }
    // Statics at heights 0, 3, up to 27 alternate between the two kinds. The items added below sit
    // one higher, at 1, 4, up to 28, so the tile holds twenty objects at different heights.
    for (int32_t i = 0; i < 10; ++i)
      statics.push_back({uint16_t(i % 2 ? 0x83 : 0x84), kClutterX, kClutterY, int8_t(i * 3), 0});
    map.Write(dir.File("map.mul"));
    testsupport::WriteStatics(dir.File("idx.mul"), dir.File("sta.mul"), kBlocksHigh, statics);
    MapDataFile(GetFacetMapFileId(kFacet), dir.File("map.mul").c_str());
    MapDataFile(GetFacetStaticsIndexFileId(kFacet), dir.File("idx.mul").c_str());
    MapDataFile(GetFacetStaticsFileId(kFacet), dir.File("sta.mul").c_str());
    InitTerrainModule();
    SetCurrentFacet(kFacet);
    SetFacet(kFacet);
    ClearCellGrid();
    CreatePlayerObject();
    g_PlayerObject->stamina = g_PlayerObject->staminaMax = 50;
    g_PlayerObject->PlaceAt({int16_t(kCentre), int16_t(kCentre), 0});
    SetPlayerPosition(kCentre, kCentre, 0, 0);
    // Ten items on the cluttered tile besides its ten statics.
    for (int32_t i = 0; i < 10; ++i)
      CreateItem(0x40000000u + uint32_t(i), i % 2 ? 0x83 : 0x84, 0)
          ->PlaceAt({int16_t(kClutterX), int16_t(kClutterY), int16_t(i * 3 + 1)});
  }
};

// Built on the first call and shared by all benchmarks in this file, so each calls it before
// touching terrain, and must undo any global setting it changes.
Fixture& Get() {
  static Fixture f;
  return f;
}

// ---- GetLandZ ---------------------------------------------------------------------------

void LandZOverRegion(benchmark::State& state) {
  // The sum is handed to DoNotOptimize so the calls cannot be removed. A pass adds at most 4096 *
  // 2, far from overflowing 64 bits.
  int64_t sum = 0;
  for (auto _ : state) {
    for (int32_t y = kRegion0; y < kRegion0 + 64; ++y)
      for (int32_t x = kRegion0; x < kRegion0 + 64; ++x) sum += GetLandZ(x, y);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 64 * 64);
}

void BM_GetLandZ_CheckOff(benchmark::State& state) {
  Get();
  // Turns the check off explicitly, so the result does not depend on which benchmark ran before.
  ResetMapBlockCheck();
  LandZOverRegion(state);
}
BENCHMARK(BM_GetLandZ_CheckOff);

void BM_GetLandZ_CheckOnAllDigested(benchmark::State& state) {
  Get();
  const std::vector<uint8_t> table(196608, 0);
  SetBlockDigestTable(table);
  EnableMapBlockCheck();
  // An untimed pass over the same tiles has each block digested first; otherwise the first timed
  // pass would include that one-off work.
  for (int32_t y = kRegion0; y < kRegion0 + 64; ++y)
    for (int32_t x = kRegion0; x < kRegion0 + 64; ++x) GetLandZ(x, y);
  LandZOverRegion(state);
  ResetMapBlockCheck();
}
BENCHMARK(BM_GetLandZ_CheckOnAllDigested);

void BM_Reference_LandZFromMappedFile(benchmark::State& state) {
  Get();
  const uint8_t* view = GetDataFileView(GetFacetMapFileId(kFacet));
  int64_t sum = 0;
  for (auto _ : state) {
    for (int32_t y = kRegion0; y < kRegion0 + 64; ++y)
      for (int32_t x = kRegion0; x < kRegion0 + 64; ++x) {
        // Blocks are stored column by column, 196 bytes each: a 4-byte header and 64 cells of 3
        // bytes with the height last. Tile (10, 17) is in block 1 * 200 + 2 = 202, cell 1 * 8 + 2
        // = 10, so its height is byte 4 + 30 + 2 = 36 of that block. The height is signed, hence
        // the int8_t cast.
        const uint8_t* block = view + static_cast<size_t>((x >> 3) * kBlocksHigh + (y >> 3)) * 196;
        sum += static_cast<int8_t>(block[4 + ((y & 7) * 8 + (x & 7)) * 3 + 2]);
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_Reference_LandZFromMappedFile);

// ---- FindStepZ ----------------------------------------------------------------------------

void StepsAround(benchmark::State& state, int32_t cx, int32_t cy) {
  Get();
  int32_t sum = 0;
  for (auto _ : state) {
    for (int32_t d = 0; d < 8; ++d) {
      int32_t z = 0;
      // The target tile stays fixed and only the direction varies. A refused step adds nothing to
      // the sum.
      if (FindStepZ(cx, cy, 0, d, z)) sum += z;
    }
    benchmark::DoNotOptimize(sum);
  }
}
// The eight neighbours step onto (cx, cy) from each side.
void BM_FindStepZ_Bare(benchmark::State& state) { StepsAround(state, kCentre + 1, kCentre - 5); }
BENCHMARK(BM_FindStepZ_Bare);
void BM_FindStepZ_Cluttered(benchmark::State& state) { StepsAround(state, kClutterX, kClutterY); }
BENCHMARK(BM_FindStepZ_Cluttered);

void PrebuiltAround(benchmark::State& state, int32_t cx, int32_t cy) {
  Get();
  const int32_t mode = PlayerMovementMode();
  struct Prebuilt {
    ZRange records[kMaxZRanges + 1];
    int32_t count, low, high;
  };
  std::vector<Prebuilt> pre(8);
  // Reach and ranges are worked out here, outside the timing, so the loop below measures little
  // more than ResolveStepZ. Comparing it with FindStepZ shows what gathering the ranges costs.
  for (int32_t d = 0; d < 8; ++d) {
    FindReachableZ(pre[d].low, pre[d].high, cx, cy, 0, d, mode);
    pre[d].count = CollectZRanges(pre[d].records, cx, cy, mode);
  }
  ZRange work[kMaxZRanges + 1];
  int32_t sum = 0;
  for (auto _ : state) {
    for (int32_t d = 0; d < 8; ++d) {
      const Prebuilt& p = pre[d];
      // ResolveStepZ gets a scratch copy, so the prebuilt records are the same for each pass
      // whatever it does to its array. The copy is part of the measured time.
      std::copy(p.records, p.records + p.count, work);
      int32_t z = 0;
      if (ResolveStepZ(work, p.count, p.low, p.high, 0, z)) sum += z;
    }
    benchmark::DoNotOptimize(sum);
  }
}
void BM_Reference_ZRangeArray_Bare(benchmark::State& state) {
  PrebuiltAround(state, kCentre + 1, kCentre - 5);
}
BENCHMARK(BM_Reference_ZRangeArray_Bare);
void BM_Reference_ZRangeArray_Cluttered(benchmark::State& state) {
  PrebuiltAround(state, kClutterX, kClutterY);
}
BENCHMARK(BM_Reference_ZRangeArray_Cluttered);

// ---- FindPath -----------------------------------------------------------------------------

// A plain A*: a binary heap of open entries and a hash map of best g by
// position, with the same step tests, heuristic and unit costs.
int32_t PlainAStar(int32_t x, int32_t y, int32_t z, int32_t tx, int32_t ty, int32_t tz,
                   int32_t limit, int32_t tolerance) {
  struct Entry {
    float f;
    int32_t g, x, y, z;
    // Reversed on purpose: std::priority_queue puts the largest entry on top, and this makes the
    // one with the smallest f count as largest.
    bool operator<(const Entry& o) const { return f > o.f; }
  };
  const auto key = [](int32_t a, int32_t b, int32_t c) {
    // Packs x from bit 40, y from bit 16 and z into the low 16 bits. Without the mask a negative z
    // would sign-extend over x and y; -1 becomes 0xFFFF.
    return (int64_t(a) << 40) ^ (int64_t(b) << 16) ^ int64_t(c & 0xFFFF);
  };
  const auto h = [&](int32_t a, int32_t b, int32_t c) {
    const double dx = a - tx, dy = b - ty, dz = c - tz;
    // Straight-line distance, though a diagonal step costs 1 like any other. Ten diagonal steps
    // give h = 14.1, so h can exceed the real cost and the route returned need not be the
    // shortest.
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
  };
  std::unordered_map<int64_t, int32_t> best;
  std::unordered_map<int64_t, bool> closed;
  std::priority_queue<Entry> open;
  open.push({h(x, y, z), 0, x, y, z});
  best[key(x, y, z)] = 0;
  int32_t expanded = 0;
  while (!open.empty()) {
    const Entry e = open.top();
    open.pop();
    const int64_t k = key(e.x, e.y, e.z);
    // A better g pushes a second entry and leaves the old one in the heap, so outdated entries are
    // recognised here by their g. A position already closed is not expanded again.
    if (closed[k] || e.g != best[k]) continue;
    closed[k] = true;
    // The count is tested before the goal: with limit 100 the 101st position ends the search with
    // -1 even if it is the goal. 5000 caps the search whatever the limit.
    if (++expanded > limit || expanded > 5000) return -1;
    if (std::abs(e.x - tx) <= tolerance && std::abs(e.y - ty) <= tolerance &&
        std::abs(e.z - tz) <= 8)
      return e.g;
    for (int32_t d = 0; d < 8; ++d) {
      int32_t nz = 0, z1 = 0, z2 = 0;
      bool ok = FindStepZ(e.x + kUnit[d][0], e.y + kUnit[d][1], e.z, d, nz);
      // A diagonal also needs both straight neighbours to be steppable, so corners cannot be cut.
      // Direction 7 checks 6 and, through the & 7 wrap, 0.
      if (ok && (d & 1)) {
        const int32_t l = (d + 7) & 7, r = (d + 1) & 7;
        ok = FindStepZ(e.x + kUnit[l][0], e.y + kUnit[l][1], e.z, l, z1) &&
             FindStepZ(e.x + kUnit[r][0], e.y + kUnit[r][1], e.z, r, z2);
      }
      if (!ok) continue;
      const int32_t nx = e.x + kUnit[d][0], ny = e.y + kUnit[d][1];
      const int64_t nk = key(nx, ny, nz);
      const auto it = best.find(nk);
      // Only a strictly cheaper way to a known position is queued, which keeps equal-cost routes
      // from filling the heap.
      if (it != best.end() && it->second <= e.g + 1) continue;
      best[nk] = e.g + 1;
      open.push({float(e.g + 1) + h(nx, ny, nz), e.g + 1, nx, ny, nz});
    }
  }
  return -1;
}

void PathBench(benchmark::State& state, bool room, bool reference) {
  Get();
  const int32_t limit = static_cast<int32_t>(state.range(0));
  // The goal is (50, 40) behind the wall or (30, 30) inside the room. Nothing leads into the room,
  // so PlainAStar stops there only when the limit is passed or no open entry is left.
  const int32_t gx = room ? kRoomX : kWallX + 6, gy = room ? kRoomY : kCentre;
  for (auto _ : state) {
    if (reference) {
      benchmark::DoNotOptimize(PlainAStar(kCentre, kCentre, 0, gx, gy, 0, limit, 0));
    } else {
      // Both searches get the same start, goal, limit and zero tolerance, so their times can be
      // compared directly.
      benchmark::DoNotOptimize(FindPath(kCentre, kCentre, 0, gx, gy, 0, limit, 0));
    }
  }
}
void BM_FindPath_PastWallGap(benchmark::State& s) { PathBench(s, false, false); }
void BM_Reference_PlainAStar_PastWallGap(benchmark::State& s) { PathBench(s, false, true); }
void BM_FindPath_ClosedRoom(benchmark::State& s) { PathBench(s, true, false); }
void BM_Reference_PlainAStar_ClosedRoom(benchmark::State& s) { PathBench(s, true, true); }
BENCHMARK(BM_FindPath_PastWallGap)->Arg(100)->Arg(500)->Arg(5000);
BENCHMARK(BM_Reference_PlainAStar_PastWallGap)->Arg(100)->Arg(500)->Arg(5000);
BENCHMARK(BM_FindPath_ClosedRoom)->Arg(100)->Arg(500)->Arg(5000);
BENCHMARK(BM_Reference_PlainAStar_ClosedRoom)->Arg(100)->Arg(500)->Arg(5000);

}  // namespace
