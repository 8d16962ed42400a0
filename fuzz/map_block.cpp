// Fuzz target: map blocks (and map difference blocks) of any length, every
// cell read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "world/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  LandCell cell;
  int32_t sum = 0;
  for (int32_t cy = -1; cy <= 8; ++cy)
    for (int32_t cx = -1; cx <= 8; ++cx)
      if (ReadLandCell(bytes, cx, cy, cell)) sum += cell.z + cell.graphic;
  volatile int32_t sink = sum;
  (void)sink;
  return 0;
}
