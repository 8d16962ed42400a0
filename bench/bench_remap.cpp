// Remap look-ups while drawing: a 1000-entry table asked for ids it holds
// (each with three alternatives and the seeded draw) and for ids it lacks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/remap.h"

namespace {

CDefRemapTable& Table() {
  static CDefRemapTable* table = [] {
    auto* t = new CDefRemapTable();
    for (uint16_t i = 0; i < 1000; ++i) {
      DefRemapEntry e;
      e.id = static_cast<uint16_t>(i * 7);  // ids spread over 0..6993
      e.alternatives = {static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2),
                        static_cast<uint16_t>(i + 3)};
      t->AddEntry(e);
    }
    return t;
  }();
  return *table;
}

void BM_RemapLookupHit(benchmark::State& state) {
  CDefRemapTable& table = Table();
  int32_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.Lookup(id, 0));
    id = (id + 7) % 7000;
  }
}
BENCHMARK(BM_RemapLookupHit);

void BM_RemapLookupMiss(benchmark::State& state) {
  CDefRemapTable& table = Table();
  int32_t id = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.Lookup(id, 0));
    id += 7;
    if (id >= 7000) id = 1;
  }
}
BENCHMARK(BM_RemapLookupMiss);

void BM_RemapContains(benchmark::State& state) {
  CDefRemapTable& table = Table();
  int32_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.Contains(id));
    id = (id + 3) & 0x3FFF;
  }
}
BENCHMARK(BM_RemapContains);

}  // namespace
