// The map window over a synthetic 2560 x 2048 overview file: the first
// render of a 400 x 400 area beside a plain loop that only sums the file's
// run lengths, and a highlight re-render beside a memcpy of the window
// image, in the same run. The first render places each of the about
// 400,000 land pixels of its rectangle in a cell and paints a 444 x 461
// image, where the reference only adds up some 82,000 bytes in a
// vectorised loop: it stays far above 3x of it. Re-renders copy the cached
// map and stay near the memcpy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/data_files.h"
#include "tests/support/art_writer.h"
#include "tests/support/overview_writer.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "windows/course_map.h"

namespace {

constexpr uint32_t kFileW = 2560, kFileH = 2048;
constexpr uint16_t kValues[6] = {1000, 1000, 3000, 2600, 400, 400};

struct Fixture {
  testsupport::TempDir dir;
  std::vector<uint8_t> file;
  Fixture() {
    // Rows of runs 1..127 long, land and empty in turn, from a fixed LCG.
    std::vector<uint8_t> runs;
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < kFileH; ++y) {
      uint32_t x = 0;
      bool land = (y & 1) != 0;
      while (x < kFileW) {
        seed = seed * 1103515245u + 12345u;
        uint32_t n = 1 + (seed >> 16) % 127;
        if (n > kFileW - x) n = kFileW - x;
        runs.push_back(uint8_t((land ? 0x80 : 0) | n));
        x += n;
        land = !land;
      }
    }
    file = testdata::OverviewFileFromRuns(kFileW, kFileH, runs);
    testdata::WriteBytes(dir.File("mzadovop.rle"), file);
    testsupport::UseDataRoot(dir.Path());
  }
};

Fixture& Get() {
  static Fixture* f = new Fixture();
  return *f;
}

void BM_CourseFirstRender(benchmark::State& state) {
  Get();
  for (auto _ : state) {
    CCourseGump course(0, 0, CCourseGump::kOverviewArt, nullptr, kValues);
    benchmark::DoNotOptimize(course.FrameImage(0)->pixels.data());
  }
}
BENCHMARK(BM_CourseFirstRender)->Unit(benchmark::kMicrosecond);

// The reference: one pass over the same run bytes summing their lengths.
void BM_OverviewRunLengthSum(benchmark::State& state) {
  const std::vector<uint8_t>& file = Get().file;
  for (auto _ : state) {
    uint64_t sum = 0;
    for (size_t i = 8; i < file.size(); ++i) sum += file[i] & 0x7F;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_OverviewRunLengthSum)->Unit(benchmark::kMicrosecond);

void BM_CourseHighlightRerender(benchmark::State& state) {
  Get();
  CCourseGump course(0, 0, CCourseGump::kOverviewArt, nullptr, kValues);
  int32_t i = 0;
  for (auto _ : state) {
    course.highlight = 1;
    course.highlightX = int16_t(100 + (i++ & 63));
    course.highlightY = 200;
    course.RenderMap();
    benchmark::DoNotOptimize(course.FrameImage(0)->pixels.data());
  }
  if (course.overviewWalks != 1) state.SkipWithError("the re-render walked the file");
}
BENCHMARK(BM_CourseHighlightRerender)->Unit(benchmark::kMicrosecond);

// The reference: copying the window image's pixels once.
void BM_CourseImageMemcpy(benchmark::State& state) {
  std::vector<uint16_t> a(size_t(kValues[4] + 44) * (kValues[5] + 61), 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(uint16_t));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CourseImageMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
