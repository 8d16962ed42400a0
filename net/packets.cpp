// The packet-length table, the packet builder and the bounded readers.
#include "net/packets.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Serves both directions of traffic from one length table. BeginPacket sets a buffer's limits from
// the table, each typed write funnels into the span form of WriteBytes, and CopyForWire emits the
// result. On the receiving side FieldOffset turns a header-relative position into a bounded
// offset, and the readers advance the caller's position only on success, so they can be chained.
// The length field of a variable packet stays in host order in memory and becomes big-endian only
// in CopyForWire.
constexpr uint16_t kVar = kVariablePacketLength;

// Length of every id 0x00..0xDF; kVar = the packet carries its own length.
constexpr std::array<uint16_t, kPacketTableSize> kPacketLengths = {
    104, 5, 7, kVar, 2, 5, 5, 7, 14, 5, 11, 7, kVar, 3, kVar, 61,  // 0x00
    215, kVar, kVar, 10, 6, 9, kVar, kVar, kVar, kVar, kVar, 37, kVar, 5, 4, 8,  // 0x10
    19, 8, 3, 26, 7, 20, 5, 2, 5, 1, 5, 2, 2, 17, 15, 10,  // 0x20
    5, kVar, 2, 2, 10, 653, kVar, 8, 7, 9, kVar, kVar, kVar, 2, 37, kVar,  // 0x30
    201, kVar, kVar, 553, 713, 5, kVar, 11, 73, 93, 5, 9, kVar, kVar, 6, 2,  // 0x40
    kVar, kVar, kVar, 2, 12, 1, 11, 110, 106, kVar, kVar, 4, 2, 73, kVar, 49,  // 0x50
    5, 9, 15, 13, 1, 4, kVar, 21, kVar, kVar, 3, 9, 19, 3, 14, kVar,  // 0x60
    28, kVar, 5, 2, kVar, 35, 16, 17, kVar, 9, kVar, 2, kVar, 13, 2, kVar,  // 0x70
    62, kVar, 2, 39, 69, 2, kVar, kVar, 66, kVar, kVar, kVar, 11, kVar, kVar, kVar,  // 0x80
    19, 65, kVar, 99, kVar, 9, kVar, 2, kVar, 26, kVar, 258, 309, 51, kVar, kVar,  // 0x90
    3, 9, 9, 9, 149, kVar, kVar, 4, kVar, kVar, 5, kVar, kVar, kVar, kVar, 13,  // 0xA0
    kVar, kVar, kVar, kVar, kVar, 64, 9, kVar, kVar, 3, 6, 9, 3, kVar, kVar, kVar,  // 0xB0
    36, kVar, kVar, kVar, 6, 203, 1, 49, 2, 6, 6, 7, kVar, 1, kVar, 78,  // 0xC0
    kVar, 2, 25, kVar, kVar, kVar, kVar, kVar, kVar, 268, kVar, kVar, 9, kVar, kVar, kVar,  // 0xD0
};

// The bytes of a received packet that its readers may touch: the packet's
// own length, never more than the view holds.
size_t ReadableLength(std::span<const uint8_t> packet) {
  // Takes the smaller of two lengths: a stated length of 100 in a 40-byte view gives 40, and a
  // stated 20 in that view gives 20.
  return std::min<size_t>(GetPacketLength(packet), packet.size());
}

// The offset of the field at `position` and the readable end; false when the
// position lies beyond the packet.
bool FieldOffset(std::span<const uint8_t> packet, size_t position, size_t& offset,
                 size_t& end) {
  // Must come first, because packet[0] is read below to find the header size.
  if (packet.empty()) return false;
  end = ReadableLength(packet);
  const size_t header = PacketHeaderLength(packet[0]);
  // Compares by subtraction so that a huge position cannot wrap header + position. A variable
  // packet stating length 2 fails here even at position 0, since its 3-byte header exceeds 2.
  // Position exactly at the end passes; callers that need a byte there check for it themselves.
  if (position > end || header > end - position) return false;
  offset = header + position;
  return true;
}

// The integer readers' rule: o < L and o + n <= L.
const uint8_t* CheckedField(std::span<const uint8_t> packet, size_t position, size_t n) {
  size_t offset = 0;
  size_t end = 0;
  if (!FieldOffset(packet, position, offset, end)) return nullptr;
  // Id 0x01 has length 5 and header 1: four bytes at position 0 fit (4 <= 5 - 1), while at
  // position 1 they do not (4 > 5 - 2).
  if (offset >= end || n > end - offset) return nullptr;
  return packet.data() + offset;
}

}  // namespace

uint16_t PacketTableLength(uint8_t id) {
  return id < kPacketTableSize ? kPacketLengths[id] : 0;
}

size_t PacketHeaderLength(uint8_t id) {
  if (!IsKnownPacketId(id)) return 0;
  return IsVariableLengthPacket(id) ? 3 : 1;
}

uint16_t LoadHostU16(const uint8_t* p) {
  uint16_t v;
  // Copies instead of casting, because the length field sits at odd offset 1 and a uint16_t access
  // there could be misaligned.
  std::memcpy(&v, p, sizeof v);
  return v;
}

void StoreHostU16(uint8_t* p, uint16_t value) { std::memcpy(p, &value, sizeof value); }

// ---- building -------------------------------------------------------------

PacketBuffer::PacketBuffer(size_t capacity)
    : capacity_(std::min(capacity, kMaxPacketSize)) {}

size_t PacketBuffer::CopyForWire(std::span<uint8_t> dst) const {
  if (!begun_ || failed_ || size_ > dst.size()) return 0;
  std::memcpy(dst.data(), bytes_.data(), size_);
  // Overwrites the host-order length just copied. A size of 300 (0x012C) goes out as 0x01, 0x2C. A
  // variable packet is at least 3 bytes long, so both indexes lie inside dst once the size check
  // has passed.
  if (variable_) {
    dst[1] = static_cast<uint8_t>(size_ >> 8);
    dst[2] = static_cast<uint8_t>(size_);
  }
  return size_;
}

void BeginPacket(PacketBuffer& buffer, uint8_t id) {
  // Resets the state left by an earlier packet, so one buffer can be begun again, even after a
  // failure.
  buffer.begun_ = true;
  buffer.failed_ = false;
  buffer.bytes_.clear();
  const uint16_t length = PacketTableLength(id);
  buffer.variable_ = length == kVariablePacketLength;
  if (length == 0 || buffer.capacity_ < (buffer.variable_ ? 3 : length)) {
    // Nothing that could be sent: an id without a row, or a buffer too small.
    buffer.failed_ = true;
    buffer.bytes_.assign(1, id);
    // Offset equals limit, so no later byte fits, while the single id byte keeps Id() and Bytes()
    // valid.
    buffer.offset_ = buffer.size_ = buffer.limit_ = 1;
    return;
  }
  if (buffer.variable_) {
    buffer.bytes_.reserve(64);
    buffer.bytes_.assign(3, 0);
    buffer.bytes_[0] = id;
    buffer.offset_ = buffer.size_ = 3;
    StoreHostU16(&buffer.bytes_[1], 3);
    // Only the capacity bounds a variable packet; its size grows with each write.
    buffer.limit_ = buffer.capacity_;
  } else {
    buffer.bytes_.assign(length, 0);
    buffer.bytes_[0] = id;
    buffer.offset_ = 1;
    // The size is final from the start, and writes only move the offset through the zero-filled
    // bytes.
    buffer.size_ = buffer.limit_ = length;
  }
}

bool WriteBytes(PacketBuffer& buffer, std::span<const uint8_t> bytes) {
  // The offset never passes the limit, so the subtraction cannot wrap.
  if (!buffer.begun_ || buffer.failed_ || bytes.size() > buffer.limit_ - buffer.offset_) {
    // A buffer never begun stays unfailed, though the write is still refused; a begun one stays
    // failed until the next BeginPacket.
    buffer.failed_ = buffer.begun_;
    return false;
  }
  // Leaves before bytes_[offset_] is formed, which would index past the end once a fixed packet is
  // full.
  if (bytes.empty()) return true;
  if (buffer.variable_) {
    buffer.bytes_.insert(buffer.bytes_.end(), bytes.begin(), bytes.end());
    buffer.offset_ += bytes.size();
    buffer.size_ = buffer.offset_;
    // Keeps the stored length current after each append, so the bytes form a consistent packet at
    // any moment. The capacity cap of 65535 keeps the cast lossless.
    StoreHostU16(&buffer.bytes_[1], static_cast<uint16_t>(buffer.size_));
  } else {
    std::memcpy(&buffer.bytes_[buffer.offset_], bytes.data(), bytes.size());
    buffer.offset_ += bytes.size();
  }
  return true;
}

bool WriteBytes(PacketBuffer& buffer, const void* bytes, size_t count) {
  // Never looks at the pointer when count is 0, so it may be null; a failed or unbegun buffer
  // still returns false.
  if (count == 0) return WriteBytes(buffer, std::span<const uint8_t>{});
  return WriteBytes(buffer, std::span<const uint8_t>(static_cast<const uint8_t*>(bytes), count));
}

bool WriteUInt8(PacketBuffer& buffer, uint8_t value) {
  return WriteBytes(buffer, std::span<const uint8_t>(&value, 1));
}

bool WriteUInt16BE(PacketBuffer& buffer, uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return WriteBytes(buffer, b);
}

bool WriteUInt32BE(PacketBuffer& buffer, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return WriteBytes(buffer, b);
}

bool WriteWideChars(PacketBuffer& buffer, std::span<const char16_t> units) {
  return WriteBytes(buffer, units.data(), units.size_bytes());
}

// ---- reading --------------------------------------------------------------

uint16_t GetPacketLength(std::span<const uint8_t> packet) {
  if (packet.empty()) return 0;
  const uint16_t length = PacketTableLength(packet[0]);
  if (length != kVariablePacketLength) return length;
  // Bytes 1 and 2 exist only from 3 bytes on; a shorter view reports 0, which leaves the readers
  // nothing to read.
  return packet.size() >= 3 ? LoadHostU16(packet.data() + 1) : 0;
}

uint16_t GetPacketLength(const PacketBuffer& packet) {
  return static_cast<uint16_t>(packet.Size());
}

bool ReadUInt8(std::span<const uint8_t> packet, size_t& position, uint8_t& value) {
  const uint8_t* p = CheckedField(packet, position, 1);
  value = p ? p[0] : 0;
  if (p) position += 1;
  return p != nullptr;
}

bool ReadUInt16BE(std::span<const uint8_t> packet, size_t& position, uint16_t& value) {
  const uint8_t* p = CheckedField(packet, position, 2);
  value = p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
  if (p) position += 2;
  return p != nullptr;
}

bool ReadUInt32BE(std::span<const uint8_t> packet, size_t& position, uint32_t& value) {
  const uint8_t* p = CheckedField(packet, position, 4);
  // Each byte is widened before shifting; as a plain int, a first byte of 0x80 or more would shift
  // into the sign bit.
  value = p ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]) : 0;
  if (p) position += 4;
  return p != nullptr;
}

bool ReadBytesInPlace(std::span<const uint8_t> packet, size_t& position,
                      std::span<const uint8_t>& bytes, size_t count) {
  size_t offset = 0;
  size_t end = 0;
  bytes = {};
  // Uses FieldOffset directly, not CheckedField, so that a zero count still succeeds exactly at
  // the end.
  if (!FieldOffset(packet, position, offset, end) || count > end - offset) return false;
  bytes = packet.subspan(offset, count);
  position += count;
  return true;
}

namespace {

bool ReadText(std::span<const uint8_t> packet, size_t& position, std::string_view& text,
              bool needTerminator) {
  size_t offset = 0;
  size_t end = 0;
  text = {};
  if (!FieldOffset(packet, position, offset, end) || offset >= end) return false;
  const uint8_t* start = packet.data() + offset;
  // The search stops at the readable end, so text without a NUL cannot run into bytes beyond the
  // packet.
  const void* nul = std::memchr(start, 0, end - offset);
  if (!nul && needTerminator) return false;
  const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start)
                            : end - offset;
  // Character data viewed as text; no structure is cast here.
  text = std::string_view(reinterpret_cast<const char*>(start), length);
  // "AB" plus NUL gives length 2 and moves the position by 3; "AB" cut off by the packet end moves
  // it by 2. A NUL at once yields empty text, success and a step of 1.
  position += nul ? length + 1 : length;
  return true;
}

}  // namespace

bool ReadCString(std::span<const uint8_t> packet, size_t& position, std::string_view& text) {
  return ReadText(packet, position, text, false);
}

bool ReadCStringSafe(std::span<const uint8_t> packet, size_t& position,
                     std::string_view& text) {
  return ReadText(packet, position, text, true);
}
