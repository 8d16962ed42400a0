// The small /proc texts of the metrics harvest: the kernel release, the
// memory total and the optical drive table.
#include <cstddef>
#include <cstdint>
#include <span>

#include "services/metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> text(data, size);
  ParseOsRelease(text);
  if (auto bytes = ParseMemTotalBytes(text)) RoundVideoMemoryMb(*bytes);
  ParseCdromInfoHasDvd(text);
  return 0;
}
