// The property cache's hot paths beside plain references in the same run:
// a new list into a full map (which purges 2,000 lists) against erasing
// 2,000 entries from a std::map of the same size, and the per-tick request
// walk over 1,000 pending serials against a map walk with one hash lookup
// per entry.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <unordered_map>

#include "net/connection.h"
#include "handlers/game_connection.h"
#include "world/properties.h"
#include "world/world_objects.h"

namespace {

constexpr uint32_t kItemBase = 0x40000000u;
constexpr int32_t kLists = 20001;
constexpr int32_t kObjects = 5000;

uint32_t FixedMs() { return 100000; }

void MakeObjects() {
  static bool made = false;
  if (made) return;
  made = true;
  for (int32_t i = 0; i < kObjects; ++i) CreateItem(kItemBase + static_cast<uint32_t>(i), 0x0EED, 0);
}

void FillLists() {
  for (int32_t i = 0; PropertyLists().size() < static_cast<size_t>(kLists); ++i)
    InsertPropertyList(kItemBase + static_cast<uint32_t>(i), 1, 1000, nullptr);
}

void BM_InsertIntoFullMap(benchmark::State& state) {
  MakeObjects();
  uint32_t next = kItemBase + 0x100000;
  for (auto _ : state) {
    state.PauseTiming();
    FillLists();
    state.ResumeTiming();
    InsertPropertyList(next++, 1, 1000, nullptr);
  }
}
BENCHMARK(BM_InsertIntoFullMap);

void BM_ReferenceMapErase2000(benchmark::State& state) {
  std::map<int32_t, int32_t> m;
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t i = 0; m.size() < static_cast<size_t>(kLists); ++i) m.emplace(i, i);
    state.ResumeTiming();
    auto it = m.begin();
    for (int32_t n = 0; n < 2000; ++n) it = m.erase(it);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_ReferenceMapErase2000);

void BM_TickWith1000Pending(benchmark::State& state) {
  MakeObjects();
  CreateMainConnection();
  g_LoginConfirmed = true;
  SetPropertyClock(&FixedMs);
  g_PropertyRequestProtocol = 1;
  for (uint32_t i = 0; i < 1000; ++i) QueuePropertyRequest(kItemBase + i);
  TickPropertyRequests();  // 15 go out and stay in flight
  for (auto _ : state) TickPropertyRequests();
  SetPropertyClock(nullptr);
}
BENCHMARK(BM_TickWith1000Pending);

void BM_ReferenceMapWalkWithLookup(benchmark::State& state) {
  std::map<uint32_t, uint32_t> pending;
  std::unordered_map<uint32_t, void*> objects;
  for (uint32_t i = 0; i < 1000; ++i) {
    pending.emplace(kItemBase + i, i < 15 ? 1 : 0);
    objects.emplace(kItemBase + i, &objects);
  }
  for (auto _ : state) {
    int32_t kept = 0;
    for (const auto& [serial, sent] : pending) kept += objects.count(serial) != 0 && sent != 0;
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(BM_ReferenceMapWalkWithLookup);

}  // namespace
