// The edition tags of the "verinfo" file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "services/metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EditionFromVerinfo(std::span<const uint8_t>(data, size));
  return 0;
}
