// The status line of a game-room service's answer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/igr_ping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ParseHttpStatusLine(std::span<const uint8_t>(data, size));
  return 0;
}
