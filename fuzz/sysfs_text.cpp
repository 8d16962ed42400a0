// The sysfs values of the metrics harvest: hex ids, decimal sizes and
// frequencies, and a device's uevent.
#include <cstddef>
#include <cstdint>
#include <span>

#include "services/metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> text(data, size);
  ParseSysfsNumber(text, true);
  ParseSysfsNumber(text, false);
  ParseUeventDriver(text);
  return 0;
}
