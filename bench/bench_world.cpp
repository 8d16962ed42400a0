// The world model's hot paths beside plain references in the same run:
// lookup by serial (hits and misses) against a hash map and a linear scan of
// the same serials, and an idle world tick (everything in range, 5 % of the
// objects stepping mobiles) against a vector walk doing the same range test.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/world_objects.h"

namespace {

uint32_t FixedNow() { return 1000000; }

constexpr int32_t kCentre = 1000;

struct World {
  std::vector<uint32_t> serials;
  int32_t count = 0;
};

// A world of `n` dynamic objects around the centre, made once per size.
World& MakeWorld(int32_t n) {
  static World world;
  if (world.count == n) return world;
  ReleaseAllWorldObjects();
  while (g_DynamicListHead) g_DynamicListHead->Release();
  g_ClockFn = &FixedNow;
  ClearCellGrid();
  g_WorldCentre = {kCentre, kCentre, 0};
  ScrollCellGrid();
  world.serials.clear();
  for (int32_t i = 0; i < n; ++i) {
    const int16_t x = static_cast<int16_t>(kCentre - 18 + i % 37);
    const int16_t y = static_cast<int16_t>(kCentre - 18 + (i / 37) % 37);
    if (i % 20 == 0) {
      const uint32_t serial = 0x00010000u + uint32_t(i);
      auto* m = new CMobile(serial, 400, 0);
      m->PlaceAt({x, y, 0});
      m->stepFramesLeft = 1 << 30;  // stepping for the whole run
      world.serials.push_back(serial);
    } else {
      const uint32_t serial = 0x40000000u + uint32_t(i);
      CItem* item = CreateItem(serial, 0x100, 0);
      item->PlaceAt({x, y, 0});
      world.serials.push_back(serial);
    }
  }
  world.count = n;
  return world;
}

// Serials the world does not hold, drawn from the same range.
uint32_t MissSerial(uint32_t s) { return s ^ 0x20000000u; }

void BM_FindObjectBySerialHit(benchmark::State& state) {
  World& w = MakeWorld(int32_t(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindObjectBySerial(w.serials[i]));
    i = (i + 7919) % w.serials.size();
  }
}
void BM_FindObjectBySerialMiss(benchmark::State& state) {
  World& w = MakeWorld(int32_t(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindObjectBySerial(MissSerial(w.serials[i])));
    i = (i + 7919) % w.serials.size();
  }
}

void BM_HashMapHit(benchmark::State& state) {
  World& w = MakeWorld(int32_t(state.range(0)));
  std::unordered_map<uint32_t, void*> map;
  for (uint32_t s : w.serials) map.emplace(s, &map);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(w.serials[i]));
    i = (i + 7919) % w.serials.size();
  }
}
void BM_HashMapMiss(benchmark::State& state) {
  World& w = MakeWorld(int32_t(state.range(0)));
  std::unordered_map<uint32_t, void*> map;
  for (uint32_t s : w.serials) map.emplace(s, &map);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(MissSerial(w.serials[i])));
    i = (i + 7919) % w.serials.size();
  }
}

void BM_LinearScanHit(benchmark::State& state) {
  World& w = MakeWorld(int32_t(state.range(0)));
  const std::vector<uint32_t> v = w.serials;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::find(v.begin(), v.end(), v[i]));
    i = (i + 7919) % v.size();
  }
}
void BM_LinearScanMiss(benchmark::State& state) {
  World& w = MakeWorld(int32_t(state.range(0)));
  const std::vector<uint32_t> v = w.serials;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::find(v.begin(), v.end(), MissSerial(v[i])));
    i = (i + 7919) % v.size();
  }
}

void BM_TickWorldObjectsIdle(benchmark::State& state) {
  MakeWorld(int32_t(state.range(0)));
  for (auto _ : state) TickWorldObjects();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reference: the same objects' positions in a vector, the same test.
void BM_VectorRangeWalk(benchmark::State& state) {
  MakeWorld(int32_t(state.range(0)));
  struct Entry {
    int16_t x, y;
    const void* parent;
  };
  std::vector<Entry> v;
  for (CItem* o = g_DynamicListHead; o; o = o->dynNext) v.push_back({o->x, o->y, o->parent});
  for (auto _ : state) {
    int32_t out = 0;
    for (const Entry& e : v) {
      if (e.parent) continue;
      if (std::abs(e.x - g_WorldCentre.x) > 18 || std::abs(e.y - g_WorldCentre.y) > 18) ++out;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define WORLD_SIZES Arg(1000)->Arg(5000)->Arg(20000)
BENCHMARK(BM_FindObjectBySerialHit)->WORLD_SIZES;
BENCHMARK(BM_HashMapHit)->WORLD_SIZES;
BENCHMARK(BM_LinearScanHit)->WORLD_SIZES;
BENCHMARK(BM_FindObjectBySerialMiss)->WORLD_SIZES;
BENCHMARK(BM_HashMapMiss)->WORLD_SIZES;
BENCHMARK(BM_LinearScanMiss)->WORLD_SIZES;
BENCHMARK(BM_TickWorldObjectsIdle)->WORLD_SIZES;
BENCHMARK(BM_VectorRangeWalk)->WORLD_SIZES;

}  // namespace
