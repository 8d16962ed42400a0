// Field readers shared by the packet handlers of this folder: positions
// count from the first byte after the header, and a read past the end
// yields 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/packets.h"

namespace handler_reading {

using Packet = std::span<const uint8_t>;

inline size_t HeaderSize(Packet p) {
  return !p.empty() && IsVariableLengthPacket(p[0]) ? 3 : 1;
}
// The bytes after the header that the packet holds (its length field or
// table length, capped by the bytes in the view).
inline size_t BodySize(Packet p) {
  const size_t total = std::min<size_t>(GetPacketLength(p), p.size());
  const size_t header = HeaderSize(p);
  return total > header ? total - header : 0;
}
inline const uint8_t* BodyData(Packet p) { return p.data() + HeaderSize(p); }

inline uint8_t U8(Packet p, size_t& pos) {
  uint8_t v = 0;
  ReadUInt8(p, pos, v);
  return v;
}
inline uint16_t U16(Packet p, size_t& pos) {
  uint16_t v = 0;
  ReadUInt16BE(p, pos, v);
  return v;
}
inline uint32_t U32(Packet p, size_t& pos) {
  uint32_t v = 0;
  ReadUInt32BE(p, pos, v);
  return v;
}

}  // namespace handler_reading
