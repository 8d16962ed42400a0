// Fuzz target: multi data records in the file and the direct-server forms.
#include <cstddef>
#include <cstdint>
#include <span>

#include "world/multi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  ParseMultiRecords(bytes);
  const auto host = ConvertNetworkMultiRecords(bytes);
  ParseMultiRecords(host);
  return 0;
}
