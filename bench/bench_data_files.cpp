// Record lookups through the index files: a hit, a miss (absent entry) and
// an animation lookup redirected to another file set.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/file_manager.h"
#include "core/process.h"
#include "platform/registry.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

using testsupport::IndexedRecord;

// Writes a data directory and opens it through the normal start sequence. The art and animation
// pairs are written after the minimal directory and before OpenAllDataFiles, so the lookups see
// these records. The command line is a member, so its pointer stays valid.
struct Fixture {
  testsupport::TempDir dir;
  std::string line;
  Fixture() {
    platform::SetRegistryInMemory(true);
    testsupport::WriteMinimalDataDirectory(dir.Path());
    std::vector<IndexedRecord> art;
    // Even ids hold a 4-byte record and odd ids are absent, which lets the hit and miss benchmarks
    // share one index of 16384 entries.
    for (int i = 0; i < 0x4000; ++i)
      art.push_back(i % 2 ? IndexedRecord{{}, 0, true} : IndexedRecord{{1, 2, 3, 4}, 0, false});
    testsupport::WriteIndexDataPair(dir.File("artidx.mul"), dir.File("art.mul"), art);
    testsupport::WriteIndexDataPair(dir.File("anim2.idx"), dir.File("anim2.mul"),
                                    std::vector<IndexedRecord>(1024, IndexedRecord{{9, 9}, 0, false}));
    line = "-r " + dir.Path();
    SetRawCommandLine(line.c_str());
    FileManager::init();
    InitCacheFilePath();
    OpenAllDataFiles();
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void BM_IndexedRecordHit(benchmark::State& state) {
  Data();
  int32_t id = 0, length = 0;
  uint32_t extra = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetIndexedRecord(kSlotArtIdx, kSlotArt, id, &length, &extra));
    // Steps through the even ids only; the mask takes 16382 back to 0.
    id = (id + 2) & 0x3FFE;
  }
}
BENCHMARK(BM_IndexedRecordHit);

void BM_IndexedRecordMiss(benchmark::State& state) {
  Data();
  int32_t id = 1, length = 0;
  uint32_t extra = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetIndexedRecord(kSlotArtIdx, kSlotArt, id, &length, &extra));
    // Stays on odd ids: 16383 + 2 masks to 0 and the final OR makes it 1.
    id = ((id + 2) & 0x3FFE) | 1;
  }
}
BENCHMARK(BM_IndexedRecordMiss);

void BM_IndexedRecordRedirected(benchmark::State& state) {
  Data();
  int32_t id = 0, length = 0;
  uint32_t extra = 0;
  for (auto _ : state) {
    // The lookup takes no file set, so the selector is passed as shared state. It is set before
    // each call, and its cost is part of the figure.
    SetAnimFileSetSelector(1);
    benchmark::DoNotOptimize(GetIndexedRecord(kSlotAnimIdx, kSlotAnim, id, &length, &extra));
    // The anim2 index has 1024 records, so the id wraps there.
    id = (id + 1) & 1023;
  }
}
BENCHMARK(BM_IndexedRecordRedirected);

}  // namespace
