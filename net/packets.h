// The packet-length table, client packet building and bounded reading of
// received packets.
//
// Every packet starts with its one-byte id. Ids 0x00..0xDF have a row in the
// length table: a fixed length, or "variable", in which case bytes 1..2 carry
// the total length (big-endian on the wire). Ids 0xE0 and above are unknown.
//
// A received packet, as framing hands it over, holds its variable length in
// host byte order (framing converts it in place); the readers below take it
// from there and never read past it nor past the end of the view they get.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr uint16_t kVariablePacketLength = 0x8000;
inline constexpr unsigned kPacketTableSize = 0xE0;   // ids with a row
inline constexpr size_t kMaxPacketSize = 65535;      // the 16-bit length field

// The table length of an id: its fixed length, kVariablePacketLength, or 0
// for an id without a row (0xE0 and above).
uint16_t PacketTableLength(uint8_t id);
inline bool IsKnownPacketId(uint8_t id) { return id < kPacketTableSize; }
inline bool IsVariableLengthPacket(uint8_t id) {
  return PacketTableLength(id) == kVariablePacketLength;
}
// Bytes before the first field: 3 for a variable-length id, 1 for a fixed
// one, 0 for an unknown id.
size_t PacketHeaderLength(uint8_t id);

// 16-bit values as they lie in memory (the variable-length field of a framed
// packet or of a packet under construction).
uint16_t LoadHostU16(const uint8_t* p);
void StoreHostU16(uint8_t* p, uint16_t value);

// ---- building -------------------------------------------------------------

// A client packet under construction. It owns its bytes and refuses any write
// that would pass its capacity (at most kMaxPacketSize, so the 16-bit length
// cannot wrap) or, for a fixed-length id, the table length. A refused write
// changes nothing and marks the packet failed; a failed packet must not be
// sent. Fixed-length packets start zero-filled to their table length, so
// fields a builder leaves out go out as zeros.
class PacketBuffer {
 public:
  explicit PacketBuffer(size_t capacity = kMaxPacketSize);

  bool Begun() const { return begun_; }
  uint8_t Id() const { return begun_ ? bytes_[0] : 0; }
  // The packet's length as GetPacketLength gives it: the running write
  // offset for a variable-length id, the table length for a fixed one.
  size_t Size() const { return size_; }
  size_t Offset() const { return offset_; }   // next byte written
  size_t Capacity() const { return capacity_; }
  bool Failed() const { return failed_; }

  // The packet as built, Size() bytes; a variable length is in host order.
  std::span<const uint8_t> Bytes() const { return {bytes_.data(), size_}; }
  // Copies the packet as it goes on the wire (a variable length big-endian)
  // into `dst`. Returns the bytes copied: 0 when the packet was never begun,
  // has failed, or does not fit.
  size_t CopyForWire(std::span<uint8_t> dst) const;

 private:
  friend void BeginPacket(PacketBuffer&, uint8_t);
  friend bool WriteBytes(PacketBuffer&, std::span<const uint8_t>);

  std::vector<uint8_t> bytes_;
  size_t capacity_;
  size_t limit_ = 0;    // writes may not pass this offset
  size_t offset_ = 0;
  size_t size_ = 0;
  bool variable_ = false;
  bool begun_ = false;
  bool failed_ = false;
};

// Starts a packet: byte 0 = id; a variable-length id gets its running length
// 3 in bytes 1..2; a fixed-length id starts writing at offset 1. An id
// without a row, or a fixed length beyond the capacity, fails the packet.
void BeginPacket(PacketBuffer& buffer, uint8_t id);
bool WriteUInt8(PacketBuffer& buffer, uint8_t value);
bool WriteUInt16BE(PacketBuffer& buffer, uint16_t value);
bool WriteUInt32BE(PacketBuffer& buffer, uint32_t value);
bool WriteBytes(PacketBuffer& buffer, std::span<const uint8_t> bytes);
bool WriteBytes(PacketBuffer& buffer, const void* bytes, size_t count);
// 16-bit units as they lie in memory (the caller puts them in the byte order
// the packet needs).
bool WriteWideChars(PacketBuffer& buffer, std::span<const char16_t> units);

// ---- reading --------------------------------------------------------------

// For a variable-length id the u16 in bytes 1..2 as held in memory (0 when
// the view is shorter than 3 bytes), otherwise the table length (0 for an id
// without a row and for an empty view).
uint16_t GetPacketLength(std::span<const uint8_t> packet);
uint16_t GetPacketLength(const PacketBuffer& packet);

// Readers: `position` counts from the first byte after the header. A read of
// n bytes at offset o = header + position succeeds when o < L and o + n <= L,
// where L is GetPacketLength capped by the bytes in the view; it then stores
// the value, advances the position and returns true. Otherwise it stores 0
// (an empty view), leaves the position and returns false.
bool ReadUInt8(std::span<const uint8_t> packet, size_t& position, uint8_t& value);
bool ReadUInt16BE(std::span<const uint8_t> packet, size_t& position, uint16_t& value);
bool ReadUInt32BE(std::span<const uint8_t> packet, size_t& position, uint32_t& value);
// `count` bytes in place (count 0 succeeds anywhere up to the end).
bool ReadBytesInPlace(std::span<const uint8_t> packet, size_t& position,
                      std::span<const uint8_t>& bytes, size_t count);
// The text at the position, up to its NUL or, when the packet ends first, up
// to the packet end; the position moves past the NUL (or to the end). Fails
// only when the position is at or past the end.
bool ReadCString(std::span<const uint8_t> packet, size_t& position, std::string_view& text);
// The same, but fails unless a NUL comes before the packet end.
bool ReadCStringSafe(std::span<const uint8_t> packet, size_t& position, std::string_view& text);
