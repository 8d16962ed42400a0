// The radar's colour table read from any bytes: a short or long image fills
// at most the table.
#include <cstdint>
#include <span>
#include <vector>

#include "windows/radar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint16_t> table;
  const bool whole = ParseRadarColours(std::span<const uint8_t>(data, size), table);
  if (table.size() != 65536u || whole != (size >= 131072u)) __builtin_trap();
  return 0;
}
