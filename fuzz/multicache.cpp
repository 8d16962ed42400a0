// Fuzz target: "Multicache.dat" texts of any content, read and written back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "world/multicache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadMulticacheFromBytes(std::span<const uint8_t>(data, size));
  BuildMulticacheText();
  CMulticache::Clear();
  return 0;
}
