// Fuzz target: "bodyconv.def" text into the body conversion table.
#include <cstddef>
#include <cstdint>
#include <span>

#include "world/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseBodyConversions(std::span<const uint8_t>(data, size));
  return 0;
}
