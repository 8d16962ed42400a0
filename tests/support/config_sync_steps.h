// Script steps for the configuration-file sync: the server's 0xD0 push and
// 0xD1 answer, and reading the client's 0xD0 uploads back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace shard {

using Bytes = std::vector<uint8_t>;

// zlib's compress format, as both sides send files.
Bytes Compressed(std::span<const uint8_t> file);
// Server 0xD0 as it goes on the wire (length big-endian): the kind, then
// `data` exactly as given (already compressed, or deliberately not).
Bytes ConfigFilePacketRaw(uint8_t kind, std::span<const uint8_t> data);
// Server 0xD0 carrying `file` compressed.
Bytes ConfigFilePush(uint8_t kind, std::span<const uint8_t> file);
// Server 0xD1: the logout is acknowledged.
Bytes LogoutOk();
// The same packet as the client's packet switch sees it (the variable
// length in host byte order, as framing leaves it).
Bytes AsHandledPacket(const Bytes& wire);

struct ConfigFileUpload {
  uint8_t kind = 0;
  Bytes file;  // inflated; empty for an empty upload
};
// A client 0xD0 as the shard recorded it; none for another packet or data
// that does not inflate.
std::optional<ConfigFileUpload> ReadConfigFileUpload(const Bytes& packet);

}  // namespace shard
