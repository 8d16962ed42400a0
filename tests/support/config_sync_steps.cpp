/*
 * Builds the sync's server packets and reads client uploads back: in a pushed file a zlib stream
 * follows a four-byte header, and an empty file travels as the header alone.
 */
#include "tests/support/config_sync_steps.h"

#include <zlib.h>

#include <algorithm>

#include "net/packets.h"

namespace shard {

Bytes Compressed(std::span<const uint8_t> file) {
  if (file.empty()) return {};
  uLongf length = compressBound(static_cast<uLong>(file.size()));
  Bytes out(length);
  if (compress(out.data(), &length, file.data(), static_cast<uLong>(file.size())) != Z_OK)
    return {};
  // compress has lowered length from the worst-case bound to the bytes it wrote.
  out.resize(length);
  return out;
}

Bytes ConfigFilePacketRaw(uint8_t kind, std::span<const uint8_t> data) {
  Bytes p(4 + data.size());
  p[0] = 0xD0;
  p[3] = kind;
  std::copy(data.begin(), data.end(), p.begin() + 4);
  // The length counts the header too, high byte first: 296 data bytes give 300, stored as 0x01
  // 0x2C.
  p[1] = static_cast<uint8_t>(p.size() >> 8);
  p[2] = static_cast<uint8_t>(p.size());
  return p;
}

Bytes ConfigFilePush(uint8_t kind, std::span<const uint8_t> file) {
  return ConfigFilePacketRaw(kind, Compressed(file));
}

Bytes LogoutOk() { return {0xD1, 0x00}; }

Bytes AsHandledPacket(const Bytes& wire) {
  Bytes p = wire;
  if (p.size() >= 3 && IsVariableLengthPacket(p[0]))
    StoreHostU16(p.data() + 1, static_cast<uint16_t>((wire[1] << 8) | wire[2]));
  return p;
}

std::optional<ConfigFileUpload> ReadConfigFileUpload(const Bytes& packet) {
  if (packet.size() < 4 || packet[0] != 0xD0) return std::nullopt;
  ConfigFileUpload upload;
  upload.kind = packet[3];
  // Without this, uncompress would fail on zero input bytes and the empty upload would read as
  // none.
  if (packet.size() == 4) return upload;
  // A file that inflates past 1 MiB fails in uncompress and gives nullopt.
  Bytes out(1u << 20);
  uLongf length = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &length, packet.data() + 4, static_cast<uLong>(packet.size() - 4)) !=
      Z_OK)
    return std::nullopt;
  out.resize(length);
  upload.file = std::move(out);
  return upload;
}

}  // namespace shard
