// Fuzz target: tiledata.mul images of any length, and group rewrites.
#include <cstddef>
#include <cstdint>
#include <span>

#include "world/world_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  ParseTileData(bytes);
  if (size >= 2) {
    const int32_t group = (data[0] << 8 | data[1]) & 0x7FF;
    if (group < 512) WriteLandTileDataGroup(group, bytes.subspan(2));
    else WriteStaticTileDataGroup(group, bytes.subspan(2));
  }
  return 0;
}
