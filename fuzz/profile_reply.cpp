// Fuzz target: profile replies (0xB8, header included) of any content.
#include <cstddef>
#include <cstdint>
#include <span>

#include "windows/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProfileReply reply;
  ReadProfileReply(std::span<const uint8_t>(data, size), reply);
  return 0;
}
