// A datagram that reached the pinger's socket: the reply's index and tick.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/pinger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = ParsePingReply(std::span<const uint8_t>(data, size));
  if (reply && (size < kPingReplyMinSize || reply->index < -128 || reply->index > 127))
    __builtin_trap();
  return 0;
}
