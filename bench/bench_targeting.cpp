// Target cycling's per-walk pass (every dynamic object through
// UpdateTargetLists, half of them listed) and RebuildTargetLists, each
// beside a plain loop that computes the same distances into a vector and
// stable-sorts it, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/targeting.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace {

uint32_t FixedNow() { return 1000000; }
constexpr int32_t kCentre = 1000;

struct TargetWorld {
  std::vector<CItem*> objects;
  int32_t count = 0;
};

// `n` mobiles around the player; every other one is on screen.
TargetWorld& MakeTargetWorld(int32_t n) {
  static TargetWorld world;
  if (world.count == n) return world;
  ClearTargetingState();
  ReleaseAllWorldObjects();
  while (g_DynamicListHead) g_DynamicListHead->Release();
  g_ClockFn = &FixedNow;
  ClearCellGrid();
  g_WorldCentre = {kCentre, kCentre, 0};
  ScrollCellGrid();
  if (!g_PlayerObject) {
    g_PlayerSerial = 0x1000;
    CreatePlayerObject();
    g_PlayerObject->PlaceAt({kCentre, kCentre, 0});
  }
  SetWorldViewCorner(0, 0);
  world.objects.clear();
  for (int32_t i = 0; i < n; ++i) {
    auto* m = new CMobile(0x00010000u + uint32_t(i), 400, 0);
    m->PlaceAt({int16_t(kCentre - 18 + i % 37), int16_t(kCentre - 18 + (i / 37) % 37), 0});
    const int32_t sx = i % 2 == 0 ? 100 + i % 600 : 2000;
    m->screenRect = WorldRect{sx - 10, 100, sx + 10, 140};
    world.objects.push_back(m);
  }
  world.count = n;
  RebuildTargetLists();
  return world;
}

void BM_UpdateTargetListsPass(benchmark::State& state) {
  MakeTargetWorld(int32_t(state.range(0)));
  for (auto _ : state) {
    for (CItem* o : DynamicObjects()) UpdateTargetLists(o);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateTargetListsPass)->Arg(1000)->Arg(5000);

void BM_RebuildTargetLists(benchmark::State& state) {
  MakeTargetWorld(int32_t(state.range(0)));
  for (auto _ : state) RebuildTargetLists();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildTargetLists)->Arg(1000)->Arg(5000);

// The reference: the same distances into a vector, stable-sorted.
void BM_ReferenceDistanceSort(benchmark::State& state) {
  TargetWorld& world = MakeTargetWorld(int32_t(state.range(0)));
  struct Entry {
    uint32_t serial;
    int32_t distance;
  };
  std::vector<Entry> entries;
  for (auto _ : state) {
    entries.clear();
    for (CItem* o : world.objects) {
      const double dx = o->x - g_PlayerObject->x, dy = o->y - g_PlayerObject->y;
      entries.push_back({o->serial, int32_t(std::sqrt(dx * dx + dy * dy))});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceDistanceSort)->Arg(1000)->Arg(5000);

}  // namespace

