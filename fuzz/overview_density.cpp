// The map window's overview file: the walk over its runs for any sizes and
// any world rectangle, into a small count buffer.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "windows/course_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  int32_t v[6] = {};
  for (int32_t& value : v) value = in.U16();
  const int32_t x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3], w = v[4] % 64, h = v[5] % 64;
  std::vector<uint8_t> counts;
  const int32_t greatest = CountOverviewDensity(in.Rest(), x1, y1, x2, y2, w, h, counts);
  if (greatest < 1 || greatest > 255 || counts.size() != size_t(w) * size_t(h)) __builtin_trap();
  for (uint8_t c : counts)
    if (c > greatest) __builtin_trap();
  return 0;
}
