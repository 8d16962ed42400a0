// The length table, the packet builder and the bounded readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "net/packets.h"
#include "tests/support/wire_tables.h"

namespace {

// A framed fixed-length or variable-length packet as a handler sees it.
std::vector<uint8_t> Framed(std::vector<uint8_t> bytes) {
  if (!bytes.empty() && IsVariableLengthPacket(bytes[0]) && bytes.size() >= 3) {
    StoreHostU16(bytes.data() + 1, static_cast<uint16_t>(bytes.size()));
  }
  return bytes;
}

// Every row against the table as the protocol prints it.
TEST(PacketTable, EveryRowMatchesTheProtocol) {
  for (unsigned id = 0; id < 0x100; ++id) {
    const int32_t expected = wiretables::PacketLength(static_cast<uint8_t>(id));
    const uint16_t got = PacketTableLength(static_cast<uint8_t>(id));
    if (expected < 0) {
      EXPECT_EQ(got, 0u) << std::hex << id;
    } else if (expected == wiretables::kVariable) {
      EXPECT_EQ(got, kVariablePacketLength) << std::hex << id;
    } else {
      EXPECT_EQ(got, expected) << std::hex << id;
    }
  }
}

TEST(PacketTable, LengthsFromTheTable) {
  struct Case {
    uint8_t id;
    uint16_t length;
  };
  const Case cases[] = {
      {0x00, 104}, {0x02, 7}, {0x03, kVariablePacketLength}, {0x1C, kVariablePacketLength},
      {0x29, 1},   {0x33, 2}, {0x35, 653}, {0x73, 2}, {0x8C, 11},
      {0x91, 65},  {0xB9, 3}, {0xD9, 268}, {0xDF, kVariablePacketLength},
      {0xE0, 0},   {0xFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PacketTableLength(c.id), c.length) << std::hex << int(c.id);
  }
  int variable = 0;
  for (unsigned id = 0; id < kPacketTableSize; ++id) {
    variable += IsVariableLengthPacket(static_cast<uint8_t>(id));
    EXPECT_NE(PacketTableLength(static_cast<uint8_t>(id)), 0u);
  }
  EXPECT_EQ(variable, 89);
  EXPECT_EQ(PacketHeaderLength(0x1C), 3u);
  EXPECT_EQ(PacketHeaderLength(0x73), 1u);
  EXPECT_EQ(PacketHeaderLength(0xE5), 0u);
}

// ---- readers ------------------------------------------------------------------

TEST(PacketReaders, IntegerBoundsTable) {
  // 0x1C is variable-length: header 3. The packet below says length 10 and
  // holds 7 payload bytes 0x11..0x17.
  const std::vector<uint8_t> packet =
      Framed({0x1C, 0, 0, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17});
  struct Case {
    size_t position;
    int width;
    bool ok;
    uint32_t value;
  };
  const Case cases[] = {
      {0, 1, true, 0x11},       {6, 1, true, 0x17},       {7, 1, false, 0},
      {0, 2, true, 0x1112},     {5, 2, true, 0x1617},     {6, 2, false, 0},
      {0, 4, true, 0x11121314}, {3, 4, true, 0x14151617}, {4, 4, false, 0},
      {100, 4, false, 0},       {SIZE_MAX, 1, false, 0},  {SIZE_MAX - 2, 4, false, 0},
  };
  for (const Case& c : cases) {
    size_t pos = c.position;
    uint32_t value = 0xDEADBEEF;
    bool ok = false;
    if (c.width == 1) {
      uint8_t v = 0xAA;
      ok = ReadUInt8(packet, pos, v);
      value = v;
    } else if (c.width == 2) {
      uint16_t v = 0xAAAA;
      ok = ReadUInt16BE(packet, pos, v);
      value = v;
    } else {
      ok = ReadUInt32BE(packet, pos, value);
    }
    SCOPED_TRACE(testing::Message() << "pos " << c.position << " width " << c.width);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(pos, c.ok ? c.position + c.width : c.position);
  }
}

TEST(PacketReaders, LengthFieldAndViewBothBound) {
  // A variable packet saying 3 has no payload, even with bytes behind it.
  std::vector<uint8_t> packet = {0x1C, 0, 0, 0x41, 0x42, 0x43, 0x44, 0};
  StoreHostU16(packet.data() + 1, 3);
  size_t pos = 0;
  uint8_t b = 1;
  uint32_t u = 1;
  std::string_view text = "x";
  std::span<const uint8_t> bytes;
  EXPECT_FALSE(ReadUInt8(packet, pos, b));
  EXPECT_FALSE(ReadUInt32BE(packet, pos, u));
  EXPECT_FALSE(ReadCString(packet, pos, text));
  EXPECT_FALSE(ReadCStringSafe(packet, pos, text));
  EXPECT_FALSE(ReadBytesInPlace(packet, pos, bytes, 1));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(u, 0u);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(pos, 0u);

  // A length field larger than the bytes there: the view bounds the reads.
  StoreHostU16(packet.data() + 1, 60000);
  pos = 4;
  EXPECT_TRUE(ReadUInt8(packet, pos, b));
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(ReadUInt8(packet, pos, b));

  // A fixed-length packet cut short: 0x73 is 2 bytes, the view holds 1.
  const std::vector<uint8_t> cut = {0x73};
  pos = 0;
  EXPECT_FALSE(ReadUInt8(cut, pos, b));
  EXPECT_FALSE(ReadUInt8(std::span<const uint8_t>(), pos, b));
}

TEST(PacketReaders, TextsAndBytes) {
  const std::vector<uint8_t> packet = Framed({0x1C, 0, 0, 'a', 'b', 0, 'c', 'd'});
  size_t pos = 0;
  std::string_view text;
  ASSERT_TRUE(ReadCStringSafe(packet, pos, text));
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(pos, 3u);
  // "cd" has no NUL before the packet end.
  size_t safePos = pos;
  EXPECT_FALSE(ReadCStringSafe(packet, safePos, text));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(safePos, 3u);
  // The lenient reader stops at the packet end instead.
  ASSERT_TRUE(ReadCString(packet, pos, text));
  EXPECT_EQ(text, "cd");
  EXPECT_EQ(pos, 5u);
  EXPECT_FALSE(ReadCString(packet, pos, text));

  std::span<const uint8_t> bytes;
  pos = 1;
  ASSERT_TRUE(ReadBytesInPlace(packet, pos, bytes, 4));
  EXPECT_EQ(bytes.data(), packet.data() + 4);
  EXPECT_EQ(pos, 5u);
  EXPECT_TRUE(ReadBytesInPlace(packet, pos, bytes, 0));  // empty at the end
  EXPECT_FALSE(ReadBytesInPlace(packet, pos, bytes, 1));
  pos = 2;
  EXPECT_FALSE(ReadBytesInPlace(packet, pos, bytes, 4));
  EXPECT_EQ(pos, 2u);
  EXPECT_TRUE(bytes.empty());
}

// ---- building -----------------------------------------------------------------

TEST(PacketBuilder, VariableLengthRunsInBytes1And2) {
  PacketBuffer p;
  BeginPacket(p, 0x12);
  EXPECT_EQ(GetPacketLength(p), 3);
  EXPECT_EQ(LoadHostU16(p.Bytes().data() + 1), 3);
  ASSERT_TRUE(WriteUInt8(p, 0x24));
  ASSERT_TRUE(WriteUInt32BE(p, 0x01020304));
  EXPECT_EQ(GetPacketLength(p), 8);
  EXPECT_EQ(GetPacketLength(p.Bytes()), 8);  // the same through the bytes
  const char16_t units[] = {u'A', u'\x263A'};
  ASSERT_TRUE(WriteWideChars(p, units));
  ASSERT_TRUE(WriteUInt16BE(p, 0xBEEF));
  EXPECT_EQ(GetPacketLength(p), 14);

  std::vector<uint8_t> wire(14);
  ASSERT_EQ(p.CopyForWire(wire), 14u);
  char16_t a = 0, smile = 0;
  std::memcpy(&a, &wire[8], 2);
  std::memcpy(&smile, &wire[10], 2);
  EXPECT_EQ(a, u'A');  // as the units lay in memory
  EXPECT_EQ(smile, u'\x263A');
  const std::vector<uint8_t> head(wire.begin(), wire.begin() + 8);
  EXPECT_EQ(head, (std::vector<uint8_t>{0x12, 0x00, 0x0E, 0x24, 1, 2, 3, 4}));
  EXPECT_EQ(wire[12], 0xBE);
  EXPECT_EQ(wire[13], 0xEF);
  std::vector<uint8_t> small(13);
  EXPECT_EQ(p.CopyForWire(small), 0u);
}

TEST(PacketBuilder, FixedLengthIsZeroFilledAndRestartsPerPacket) {
  PacketBuffer p;
  BeginPacket(p, 0x02);  // 7 bytes
  ASSERT_TRUE(WriteUInt8(p, 0x85));
  ASSERT_TRUE(WriteUInt8(p, 9));
  EXPECT_EQ(GetPacketLength(p), 7);
  EXPECT_EQ(p.Offset(), 3u);
  BeginPacket(p, 0x73);  // starts over at offset 1
  EXPECT_EQ(p.Offset(), 1u);
  ASSERT_TRUE(WriteUInt8(p, 0x42));
  EXPECT_FALSE(WriteUInt8(p, 0x43));  // past the table length
  EXPECT_TRUE(p.Failed());
  std::vector<uint8_t> wire(2);
  EXPECT_EQ(p.CopyForWire(wire), 0u);  // a failed packet is not sent

  BeginPacket(p, 0x05);
  ASSERT_TRUE(WriteUInt16BE(p, 0xABCD));  // the serial's upper half only
  EXPECT_FALSE(p.Failed());
  EXPECT_EQ(std::vector<uint8_t>(p.Bytes().begin(), p.Bytes().end()),
            (std::vector<uint8_t>{0x05, 0xAB, 0xCD, 0, 0}));

  // Two buffers are built side by side without disturbing each other.
  PacketBuffer q;
  BeginPacket(q, 0x06);
  ASSERT_TRUE(WriteUInt32BE(q, 0x11223344));
  ASSERT_TRUE(WriteUInt16BE(p, 0x0102));
  EXPECT_EQ(q.Bytes()[1], 0x11);
  EXPECT_EQ(p.Bytes()[3], 0x01);
}

TEST(PacketBuilder, CapacityAndTheLargestPacket) {
  PacketBuffer small(8);
  BeginPacket(small, 0x12);
  ASSERT_TRUE(WriteUInt32BE(small, 1));
  EXPECT_FALSE(WriteUInt16BE(small, 2));  // 7 + 2 > 8: refused whole
  EXPECT_EQ(GetPacketLength(small), 7);
  EXPECT_TRUE(small.Failed());
  BeginPacket(small, 0x00);  // 104-byte fixed packet cannot fit
  EXPECT_TRUE(small.Failed());
  BeginPacket(small, 0xE3);  // no row
  EXPECT_TRUE(small.Failed());

  PacketBuffer big(1 << 20);  // capped at the 16-bit length
  EXPECT_EQ(big.Capacity(), kMaxPacketSize);
  BeginPacket(big, 0xB0);
  const std::vector<uint8_t> chunk(kMaxPacketSize - 3, 0x5A);
  ASSERT_TRUE(WriteBytes(big, chunk));
  EXPECT_EQ(GetPacketLength(big), 65535);
  EXPECT_FALSE(WriteUInt8(big, 0));
  EXPECT_EQ(GetPacketLength(big), 65535);

  std::vector<uint8_t> wire(kMaxPacketSize);
  EXPECT_EQ(big.CopyForWire(wire), 0u);  // failed by the refused byte
  BeginPacket(big, 0xB0);
  ASSERT_TRUE(WriteBytes(big, chunk));
  ASSERT_EQ(big.CopyForWire(wire), kMaxPacketSize);
  EXPECT_EQ(wire[1], 0xFF);
  EXPECT_EQ(wire[2], 0xFF);
}

}  // namespace
