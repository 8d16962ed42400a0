// The bounded readers of framed packets: every read at every position of a
// packet whose length field may say anything.
#include <cstdint>
#include <span>
#include <string_view>

#include "net/packets.h"

// Tries each reader at each start up to the limit, setting the position back before every call
// because a read may move it. The input traps if a returned view leaves the buffer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> packet(data, size);
  const size_t length = GetPacketLength(packet);
  // The limit lets starts run past the end: 10 bytes give starts 0 to 13, and 512 caps the work.
  const size_t limit = size + 4;
  for (size_t start = 0; start < limit && start < 512; ++start) {
    size_t pos = start;
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    ReadUInt8(packet, pos, u8);
    pos = start;
    ReadUInt16BE(packet, pos, u16);
    pos = start;
    ReadUInt32BE(packet, pos, u32);
    pos = start;
    std::span<const uint8_t> bytes;
    // Asks for 0 to 6 bytes, so empty reads are tried too.
    if (ReadBytesInPlace(packet, pos, bytes, start % 7) &&
        (bytes.data() < data || bytes.data() + bytes.size() > data + size))
      __builtin_trap();
    pos = start;
    std::string_view text;
    if (ReadCString(packet, pos, text) &&
        (text.data() < reinterpret_cast<const char*>(data) ||
         text.data() + text.size() > reinterpret_cast<const char*>(data) + size))
      __builtin_trap();
    pos = start;
    ReadCStringSafe(packet, pos, text);
    if (pos > limit + length) __builtin_trap();
  }
  return 0;
}
