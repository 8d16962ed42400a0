// The processor description of /proc/cpuinfo.
#include <cstddef>
#include <cstdint>
#include <span>

#include "services/metrics.h"

// Parses the input into processor facts, then converts the family, and the vendor only when one
// was found.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CpuInfoFacts facts = ParseCpuInfo(std::span<const uint8_t>(data, size));
  if (facts.vendor) CpuMakerFromVendor(*facts.vendor);
  PackCpuFamily(facts.family);
  return 0;
}
