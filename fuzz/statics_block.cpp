// Fuzz target: statics blocks (and statics difference records) of any
// length.
#include <cstddef>
#include <cstdint>
#include <span>

#include "world/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto records = ReadStaticsRecords(std::span<const uint8_t>(data, size));
  int32_t bad = 0;
  for (const StaticsRecord& r : records)
    bad += r.x > 7 || r.y > 7 || r.graphic >= 0x4000;
  volatile int32_t sink = bad;
  (void)sink;
  return 0;
}
