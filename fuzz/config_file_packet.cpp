// The server's 0xD0 configuration-file packet: the handler's reading of the
// kind and the data (with the server-files mode off, so nothing is written),
// and the inflation of the data with its doubling buffer and cap.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/features.h"
#include "net/config_sync.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  SetUsesServerFiles(false);

  // As framing hands it over: id 0xD0, the length in host order, the body.
  std::vector<uint8_t> packet = {0xD0, 0, 0};
  const size_t body = size < kMaxPacketSize - 3 ? size : kMaxPacketSize - 3;
  packet.insert(packet.end(), data, data + body);
  StoreHostU16(packet.data() + 1, static_cast<uint16_t>(packet.size()));
  HandleConfigFilePacket(packet);

  // The file data after the kind byte.
  if (!input.empty()) {
    const auto file = InflateConfigFile(input.subspan(1));
    if (file && file->size() > CConfigSync::kMaxInflateBytes) __builtin_trap();
  }
  return 0;
}
