// The support table read from bytes, then a small design grid built and
// checked against it.
#include <cstdint>
#include <span>

#include "fuzz/fuzz_support.h"
#include "tools/house_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  ParseSupportInfo(std::span<const uint8_t>(data, size));
  for (const auto& [id, info] : HouseSupportTable()) {
    (void)info;
    ObjectsConnect(id, id, id & 3);
  }
  HouseSupportTable().clear();
  return 0;
}
