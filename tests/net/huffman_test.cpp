// Huffman decoding, framing and the hold queue.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "net/huffman.h"
#include "tests/support/wire_tables.h"
#include "net/packets.h"
#include "tests/support/shard_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- the reference decoder: the code tree walked one bit at a time ------------

struct Node {
  int value = -1;
  std::unique_ptr<Node> zero, one;
};

const Node& ReferenceTree() {
  static const std::unique_ptr<Node> root = [] {
    auto r = std::make_unique<Node>();
    for (unsigned symbol = 0; symbol < kHuffmanSymbolCount; ++symbol) {
      Node* n = r.get();
      const wiretables::Code c = wiretables::HuffmanCodes()[symbol];
      for (int bit = c.bits - 1; bit >= 0; --bit) {
        auto& next = ((c.code >> bit) & 1) ? n->one : n->zero;
        if (!next) next = std::make_unique<Node>();
        n = next.get();
      }
      n->value = static_cast<int>(symbol);
    }
    return r;
  }();
  return *root;
}

HuffmanResult ReferenceDecode(const Bytes& in, size_t bitPosition, Bytes& out, size_t room) {
  const Node* n = &ReferenceTree();
  size_t committed = bitPosition;
  for (size_t bit = bitPosition; bit < in.size() * 8; ++bit) {
    const bool one = (in[bit / 8] >> (7 - bit % 8)) & 1;
    n = one ? n->one.get() : n->zero.get();
    if (n->value < 0) continue;
    if (n->value == static_cast<int>(kHuffmanEndSymbol)) {
      return {HuffmanStatus::kPacketEnd, (bit / 8 + 1) * 8, out.size()};
    }
    if (out.size() == room) return {HuffmanStatus::kOutputFull, committed, out.size()};
    out.push_back(static_cast<uint8_t>(n->value));
    committed = bit + 1;
    n = &ReferenceTree();
  }
  return {HuffmanStatus::kNeedInput, committed, out.size()};
}

// ---- wire packets -------------------------------------------------------------

// A packet as the server puts it on the wire: a variable length big-endian.
Bytes Wire(uint8_t id, const Bytes& body = {}) {
  Bytes p = {id};
  if (IsVariableLengthPacket(id)) {
    const size_t length = body.size() + 3;
    p.push_back(static_cast<uint8_t>(length >> 8));
    p.push_back(static_cast<uint8_t>(length));
  }
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

Bytes Hold(bool on) { return Wire(0x33, {static_cast<uint8_t>(on ? 1 : 0)}); }
Bytes Ping(uint8_t n) { return Wire(0x73, {n}); }

Bytes Coded(const std::vector<Bytes>& packets) {
  shard::HuffmanEncoder e;
  for (const Bytes& p : packets) e.Packet(p);
  return e.Take();
}

Bytes Plain(const std::vector<Bytes>& packets) {
  Bytes all;
  for (const Bytes& p : packets) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A stand-in for the packet switch: records every packet it gets and starts
// a hold on 0x33 with a non-zero byte, as the game connection's switch does.
struct Switch {
  CPacketReceiver receiver;
  std::vector<Bytes> got;
  bool gameMode = true;
  FrameResult last = FrameResult::kDone;

  bool operator()(std::span<const uint8_t> p) {
    got.emplace_back(p.begin(), p.end());
    if (p.size() >= 2 && p[0] == 0x33 && p[1] != 0) receiver.BeginHold();
    return true;
  }
  // Delivers `bytes` in reads of at most `step` bytes, framing after each.
  FrameResult Feed(const Bytes& bytes, size_t step = SIZE_MAX) {
    size_t done = 0;
    while (done < bytes.size()) {
      const size_t n = std::min(step, bytes.size() - done);
      const size_t taken = receiver.AppendReceived(std::span(bytes).subspan(done, n));
      done += taken;
      last = receiver.ProcessInput(gameMode, *this);
      if (last != FrameResult::kDone) return last;
      if (taken == 0) return last;  // stuck: the buffer would not take more
    }
    return last;
  }
  void Send(const std::vector<Bytes>& packets, size_t step = SIZE_MAX) {
    Feed(gameMode ? Coded(packets) : Plain(packets), step);
  }
};

// A received packet as the handler sees it: a variable length in host order.
Bytes Framed(Bytes wire) {
  if (IsVariableLengthPacket(wire[0])) {
    StoreHostU16(wire.data() + 1, static_cast<uint16_t>(wire[1] << 8 | wire[2]));
  }
  return wire;
}

// ---- the code -----------------------------------------------------------------

// Every code against the code as the protocol prints it.
TEST(Huffman, EveryCodeMatchesTheProtocol) {
  const auto& expected = wiretables::HuffmanCodes();
  ASSERT_EQ(expected.size(), kHuffmanSymbolCount);
  for (unsigned symbol = 0; symbol < kHuffmanSymbolCount; ++symbol) {
    EXPECT_EQ(kHuffmanCodes[symbol].bits, expected[symbol].bits) << symbol;
    EXPECT_EQ(kHuffmanCodes[symbol].code, expected[symbol].code) << symbol;
  }
}

TEST(Huffman, WorkedByHand) {
  // 0x00 = 00, 0x01 = 11111, end = 1101: 0011 1111 101|0 0000.
  const Bytes coded = {0x3F, 0xA0};
  EXPECT_EQ(shard::HuffmanEncodePacket(Bytes{0x00, 0x01}), coded);
  Bytes out(8);
  HuffmanResult r = HuffmanDecode(coded, 0, out);
  EXPECT_EQ(r.status, HuffmanStatus::kPacketEnd);
  EXPECT_EQ(r.written, 2u);
  EXPECT_EQ(r.bitPosition, 16u);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0x01);
  // 'A' = 1001 0110, end = 1101: 0x96 0xD0.
  EXPECT_EQ(shard::HuffmanEncodePacket(Bytes{0x41}), (Bytes{0x96, 0xD0}));
}

TEST(Huffman, EverySymbolThroughEncodeAndDecode) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(255 - i);
  const Bytes coded = shard::HuffmanEncodePacket(all);
  Bytes out(300);
  const HuffmanResult r = HuffmanDecode(coded, 0, out);
  ASSERT_EQ(r.status, HuffmanStatus::kPacketEnd);
  EXPECT_EQ(r.bitPosition, coded.size() * 8);
  out.resize(r.written);
  EXPECT_EQ(out, all);
  // Each symbol alone, starting at every bit offset inside the first byte.
  for (int symbol = 0; symbol < 256; ++symbol) {
    for (unsigned lead = 0; lead < 8; ++lead) {
      shard::HuffmanEncoder e;
      for (unsigned i = 0; i < lead; ++i) e.Symbol(0);  // 0x00 is 2 bits
      const size_t start = e.BitCount();
      e.Packet(Bytes{static_cast<uint8_t>(symbol)});
      const Bytes c = e.Take();
      uint8_t one = 0;
      const HuffmanResult s = HuffmanDecode(c, start, std::span(&one, 1));
      ASSERT_EQ(s.status, HuffmanStatus::kPacketEnd) << symbol << " " << lead;
      ASSERT_EQ(s.written, 1u);
      ASSERT_EQ(one, symbol);
      ASSERT_EQ(s.bitPosition, c.size() * 8);
    }
  }
}

TEST(Huffman, LookupDecoderAgreesWithTheTreeOnRandomStreams) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 4000; ++round) {
    Bytes in(rng() % 48);
    for (uint8_t& b : in) b = static_cast<uint8_t>(rng());
    // Sometimes a run of real packets, to reach the end symbol often.
    if (round % 3 == 0) {
      shard::HuffmanEncoder e;
      const int n = 1 + rng() % 4;
      for (int i = 0; i < n; ++i) {
        Bytes p(rng() % 12);
        for (uint8_t& b : p) b = static_cast<uint8_t>(rng());
        e.Packet(p);
      }
      in = e.Take();
      in.resize(in.size() - rng() % (in.size() + 1));  // cut anywhere
    }
    const size_t start = in.empty() ? 0 : rng() % 8;
    const size_t room = rng() % 64;
    Bytes expected;
    const HuffmanResult want = ReferenceDecode(in, start, expected, room);
    Bytes out(room);
    const HuffmanResult got = HuffmanDecode(in, start, out);
    ASSERT_EQ(got.status, want.status) << round;
    ASSERT_EQ(got.bitPosition, want.bitPosition) << round;
    ASSERT_EQ(got.written, want.written) << round;
    out.resize(got.written);
    ASSERT_EQ(out, expected) << round;
  }
}

// Zeros, letters and small numbers have short codes, which the decoder takes
// two at a time: every room, down to one byte short of a pair, gives what
// the tree gives.
TEST(Huffman, ShortCodesTakenInPairsAgreeWithTheTree) {
  std::mt19937 rng(77);
  for (int round = 0; round < 3000; ++round) {
    shard::HuffmanEncoder e;
    const int n = 1 + rng() % 3;
    for (int i = 0; i < n; ++i) {
      Bytes p(1 + rng() % 40);
      for (uint8_t& b : p) {
        const unsigned r = rng() % 8;
        b = r < 4 ? 0 : r < 6 ? static_cast<uint8_t>('a' + rng() % 26) : static_cast<uint8_t>(rng() % 16);
      }
      e.Packet(p);
    }
    const Bytes in = e.Take();
    const size_t start = rng() % 3 == 0 ? rng() % 8 : 0;
    const size_t room = rng() % 70;
    Bytes expected;
    const HuffmanResult want = ReferenceDecode(in, start, expected, room);
    Bytes out(room);
    const HuffmanResult got = HuffmanDecode(in, start, out);
    ASSERT_EQ(got.status, want.status) << round;
    ASSERT_EQ(got.bitPosition, want.bitPosition) << round;
    ASSERT_EQ(got.written, want.written) << round;
    out.resize(got.written);
    ASSERT_EQ(out, expected) << round;
  }
}

// ---- framing of the coded stream ------------------------------------------------

TEST(CodedFraming, CodeSplitAcrossTwoReadsIsDecodedOnce) {
  const Bytes packet = Wire(0x1C, Bytes(40, 0xA6));  // 0xA6 has an 11-bit code
  const Bytes coded = shard::HuffmanEncodePacket(packet);
  for (size_t cut = 1; cut < coded.size(); ++cut) {
    Switch s;
    s.Feed(Bytes(coded.begin(), coded.begin() + cut));
    ASSERT_TRUE(s.got.empty());
    ASSERT_EQ(s.Feed(Bytes(coded.begin() + cut, coded.end())), FrameResult::kDone);
    ASSERT_EQ(s.got.size(), 1u) << cut;
    ASSERT_EQ(s.got[0], Framed(packet)) << cut;
    ASSERT_EQ(GetPacketLength(s.got[0]), packet.size());
  }
}

TEST(CodedFraming, PaddingAfterTheEndCodeIsSkipped) {
  // 0x29 (9 bits) and the end code (4 bits) leave 3 padding bits, set to
  // ones here; the next packet starts at the next byte.
  shard::HuffmanEncoder e;
  e.Bytes(Bytes{0x29});
  e.Symbol(kHuffmanEndSymbol);
  const size_t bits = e.BitCount();
  ASSERT_EQ(bits % 8, 5u);
  Bytes first = e.Take();
  first.back() |= static_cast<uint8_t>(0xFF >> (bits % 8));
  Bytes stream = first;
  const Bytes second = shard::HuffmanEncodePacket(Ping(1));
  stream.insert(stream.end(), second.begin(), second.end());
  Switch s;
  EXPECT_EQ(s.Feed(stream), FrameResult::kDone);
  ASSERT_EQ(s.got.size(), 2u);
  EXPECT_EQ(s.got[0], Bytes{0x29});
  EXPECT_EQ(s.got[1], Ping(1));
  EXPECT_EQ(s.receiver.BitPosition(), 0u);
  EXPECT_EQ(s.receiver.RawLength(), 0u);
}

TEST(CodedFraming, MalformedPacketsCloseTheConnection) {
  Bytes lengthTwo = Wire(0x1C, {});
  lengthTwo[2] = 2;
  Bytes saysTen = Wire(0x1C, Bytes(7, 'x'));
  saysTen[2] = 11;
  struct Case {
    const char* name;
    Bytes packet;
    FrameResult result;
  };
  const Case cases[] = {
      {"unknown id", {0xE5, 1, 2}, FrameResult::kUnknownId},
      {"fixed id too long", {0x73, 1, 2}, FrameResult::kLengthMismatch},
      {"fixed id too short", {0x02, 1}, FrameResult::kLengthMismatch},
      {"variable below 3", lengthTwo, FrameResult::kBadLength},
      {"variable without header", {0x1C, 0}, FrameResult::kShortHeader},
      {"variable length disagrees", saysTen, FrameResult::kLengthMismatch},
  };
  for (const Case& c : cases) {
    Switch s;
    EXPECT_EQ(s.Feed(Coded({Ping(7), c.packet, Ping(8)})), c.result) << c.name;
    EXPECT_TRUE(IsFramingError(s.last)) << c.name;
    ASSERT_EQ(s.got.size(), 1u) << c.name;  // only the packet before it
    EXPECT_EQ(s.got[0], Ping(7));
  }
}

TEST(CodedFraming, SeventyKilobytesWithoutAnEndCode) {
  shard::HuffmanEncoder e;
  for (int i = 0; i < 70 * 1024; ++i) e.Symbol(static_cast<uint8_t>(i * 7));
  const Bytes stream = e.Take();
  Switch s;
  // The decoded buffer is an allocation of its own: a write past it would
  // stop the sanitizer run here.
  EXPECT_EQ(s.Feed(stream, 4096), FrameResult::kDecodedOverflow);
  EXPECT_LE(s.receiver.DecodedLength(), CPacketReceiver::kDecodedCapacity);
  EXPECT_TRUE(s.got.empty());
}

TEST(CodedFraming, LargestPacketFitsAndEmptyPacketsAreSkipped) {
  const Bytes big = Wire(0xB0, Bytes(kMaxPacketSize - 3, 0x20));
  Switch s;
  shard::HuffmanEncoder e;
  e.EndPacket();  // an empty packet: just the end code
  e.Packet(big);
  e.Packet(Ping(2));
  EXPECT_EQ(s.Feed(e.Take(), 1024), FrameResult::kDone);
  ASSERT_EQ(s.got.size(), 2u);
  EXPECT_EQ(GetPacketLength(s.got[0]), kMaxPacketSize);
  EXPECT_EQ(s.got[1], Ping(2));
}

// ---- framing of the uncoded stream ----------------------------------------------

TEST(UncodedFraming, PacketsByTheTable) {
  Switch s;
  s.gameMode = false;
  const Bytes text = Wire(0x1C, {'h', 'i', 0});
  Bytes stream = Plain({Ping(1), text, Bytes{0xF0}, Wire(0x29)});
  // The variable packet's length has arrived but not its body.
  s.Feed(Bytes(stream.begin(), stream.begin() + 5));
  ASSERT_EQ(s.got.size(), 1u);
  s.Feed(Bytes(stream.begin() + 5, stream.end()));
  ASSERT_EQ(s.got.size(), 4u);
  EXPECT_EQ(s.got[1], Framed(text));
  EXPECT_EQ(GetPacketLength(s.got[1]), 6);
  EXPECT_EQ(s.got[2], Bytes{0xF0});  // an unknown id goes alone
  EXPECT_EQ(s.got[3], Bytes{0x29});  // a 1-byte packet, last byte received
  EXPECT_EQ(s.receiver.RawLength(), 0u);

  // A variable length below 3 takes 3 bytes; the handler sees the length it
  // was sent.
  s.Feed(Plain({Bytes{0x1C, 0, 1}, Ping(5)}));
  ASSERT_EQ(s.got.size(), 6u);
  EXPECT_EQ(GetPacketLength(s.got[4]), 1);
  EXPECT_EQ(s.got[5], Ping(5));
}

TEST(UncodedFraming, DrainsAFullBufferOfSmallPackets) {
  Switch s;
  s.gameMode = false;
  const Bytes packet = Wire(0x13, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Bytes full;
  while (full.size() + packet.size() <= CPacketReceiver::kRawCapacity) {
    full.insert(full.end(), packet.begin(), packet.end());
  }
  full.insert(full.end(), packet.begin(), packet.begin() + 8);  // 524,288 in all
  ASSERT_EQ(full.size(), CPacketReceiver::kRawCapacity);
  EXPECT_EQ(s.Feed(full), FrameResult::kDone);
  EXPECT_EQ(s.got.size(), CPacketReceiver::kRawCapacity / 10);
  EXPECT_EQ(s.receiver.RawLength(), 8u);
  EXPECT_EQ(s.receiver.ReceiveSpace().size(), CPacketReceiver::kRawCapacity - 8);
  s.Feed(Bytes(packet.begin() + 8, packet.end()));
  EXPECT_EQ(s.got.size(), CPacketReceiver::kRawCapacity / 10 + 1);
  EXPECT_EQ(s.got.back(), packet);
}

// ---- the hold queue, in both phases ---------------------------------------------

class HoldQueue : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { s.gameMode = GetParam(); }
  Switch s;
};

TEST_P(HoldQueue, ReleaseDeliversTheHeldPacketsInOrder) {
  const Bytes a = Wire(0x1C, {'a', 0});
  const Bytes b = Ping(9);
  s.Send({Hold(true), a, b});
  ASSERT_EQ(s.got.size(), 1u);  // the hold request reached the switch
  EXPECT_EQ(s.got[0], Hold(true));
  EXPECT_TRUE(s.receiver.IsHolding());
  EXPECT_EQ(s.receiver.HeldCount(), 2u);
  s.Send({Hold(false), Ping(10)});
  ASSERT_EQ(s.got.size(), 4u);  // the release itself never does
  EXPECT_EQ(s.got[1], Framed(a));
  EXPECT_EQ(s.got[2], b);
  EXPECT_EQ(s.got[3], Ping(10));
  EXPECT_FALSE(s.receiver.IsHolding());
  EXPECT_EQ(s.receiver.HeldBytes(), 0u);
  EXPECT_EQ(s.receiver.DecodedLength(), 0u);
  EXPECT_EQ(s.receiver.RawLength(), 0u);
}

TEST_P(HoldQueue, SecondHoldRequestIsCutOut) {
  s.Send({Hold(true), Ping(1), Hold(true), Wire(0x1C, {'b', 0}), Hold(false), Ping(3)});
  ASSERT_EQ(s.got.size(), 4u);
  EXPECT_EQ(s.got[0], Hold(true));
  EXPECT_EQ(s.got[1], Ping(1));
  EXPECT_EQ(s.got[2], Framed(Wire(0x1C, {'b', 0})));
  EXPECT_EQ(s.got[3], Ping(3));
  EXPECT_EQ(s.receiver.RawLength(), 0u);
}

TEST_P(HoldQueue, ReleaseWithNothingHeld) {
  s.Send({Hold(false), Hold(true), Hold(false), Ping(4)});
  ASSERT_EQ(s.got.size(), 3u);
  EXPECT_EQ(s.got[0], Hold(false));  // not holding: the switch ignores it
  EXPECT_EQ(s.got[1], Hold(true));
  EXPECT_EQ(s.got[2], Ping(4));
}

TEST_P(HoldQueue, LongHoldDoesNotStall) {
  // More than the buffer being framed can hold (64 KB decoded, 512 KB raw):
  // the hold ends early and everything goes out in order.
  const int count = s.gameMode ? 100 : 600;
  std::vector<Bytes> packets = {Hold(true)};
  for (int i = 0; i < count; ++i) {
    packets.push_back(Wire(0x1C, Bytes(997, static_cast<uint8_t>(i))));
  }
  packets.push_back(Hold(false));
  packets.push_back(Ping(6));
  s.Send(packets, 8192);
  EXPECT_EQ(s.last, FrameResult::kDone);
  ASSERT_EQ(s.got.size(), static_cast<size_t>(count) + 3);
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(s.got[i + 1], Framed(packets[i + 1])) << i;
  }
  // The hold ended before its release came; the switch ignores the release.
  EXPECT_EQ(s.got[count + 1], Hold(false));
  EXPECT_EQ(s.got.back(), Ping(6));
  EXPECT_EQ(s.receiver.HeldBytes(), 0u);
}

TEST(UncodedHold, ShortVariableLengthWhileHolding) {
  // Framed as 3 bytes although its field says 1: the held bytes must count
  // what framing took, or the replay would leave two stray bytes behind.
  Switch s;
  s.gameMode = false;
  s.Send({Hold(true), Bytes{0x1C, 0, 1}, Ping(1), Hold(false), Ping(2)});
  ASSERT_EQ(s.got.size(), 4u);
  EXPECT_EQ(s.got[1].size(), 3u);
  EXPECT_EQ(s.got[2], Ping(1));
  EXPECT_EQ(s.got[3], Ping(2));
  EXPECT_EQ(s.receiver.RawLength(), 0u);
}

TEST(UncodedHold, HeldPacketsLeavingNoRoomForALengthField) {
  // Held packets fill all but 2 bytes of the raw buffer; the variable packet
  // behind them could never show its length field.
  Switch s;
  s.gameMode = false;
  std::vector<Bytes> packets = {Hold(true)};
  size_t held = 0;
  while (held + 1000 <= CPacketReceiver::kRawCapacity - 2 - 286) {
    packets.push_back(Wire(0x1C, Bytes(997, 1)));
    held += 1000;
  }
  packets.push_back(Wire(0x1C, Bytes(286 - 3, 2)));
  held += 286;
  ASSERT_EQ(held, CPacketReceiver::kRawCapacity - 2);
  packets.push_back(Wire(0x1C, Bytes(20, 3)));
  packets.push_back(Ping(1));
  s.Send(packets, 8192);
  EXPECT_EQ(s.last, FrameResult::kDone);
  ASSERT_EQ(s.got.size(), packets.size());
  EXPECT_EQ(s.got[packets.size() - 2], Framed(packets[packets.size() - 2]));
  EXPECT_EQ(s.got.back(), Ping(1));
}

TEST(UncodedHold, ManyCutHoldRequestsCostOnePass) {
  // One full read: a hold, 131072 held pings, then 131071 further hold
  // requests, each cut out. The cuts are squeezed out together, so the bytes
  // moved stay within one buffer's worth instead of one per request.
  Switch s;
  s.gameMode = false;
  constexpr size_t kPings = 131072;
  Bytes all = Hold(true);
  for (size_t i = 0; i < kPings; ++i) {
    const Bytes p = Ping(static_cast<uint8_t>(i));
    all.insert(all.end(), p.begin(), p.end());
  }
  for (size_t i = 0; i + 1 < kPings; ++i) {
    const Bytes h = Hold(true);
    all.insert(all.end(), h.begin(), h.end());
  }
  ASSERT_EQ(all.size(), CPacketReceiver::kRawCapacity);
  s.Feed(all);
  EXPECT_EQ(s.last, FrameResult::kDone);
  EXPECT_LE(s.receiver.BytesMoved(), CPacketReceiver::kRawCapacity);
  EXPECT_EQ(s.receiver.HeldBytes(), 2 * kPings);
  EXPECT_EQ(s.receiver.RawLength(), 2 * kPings);  // the cut requests are gone

  s.Send({Hold(false), Ping(7)});
  // The release itself leaves with the packets it releases.
  ASSERT_EQ(s.got.size(), 1 + kPings + 1);
  for (size_t i = 0; i < kPings; ++i)
    ASSERT_EQ(s.got[1 + i], Ping(static_cast<uint8_t>(i))) << i;
  EXPECT_EQ(s.got.back(), Ping(7));
  EXPECT_EQ(s.receiver.RawLength(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothPhases, HoldQueue, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "coded" : "uncoded"; });

// ---- the callback stopping framing ----------------------------------------------

TEST(FramingStop, HandlerClosingOrResettingStops) {
  for (bool gameMode : {true, false}) {
    for (bool reset : {false, true}) {
      CPacketReceiver r;
      int calls = 0;
      auto handler = [&](std::span<const uint8_t>) {
        ++calls;
        if (reset) r.Reset();  // as a close from inside a handler does
        return reset;          // a reset stops framing even when true is returned
      };
      const Bytes stream =
          gameMode ? Coded({Ping(1), Ping(2), Ping(3)}) : Plain({Ping(1), Ping(2), Ping(3)});
      r.AppendReceived(stream);
      EXPECT_EQ(r.ProcessInput(gameMode, handler), FrameResult::kStopped);
      EXPECT_EQ(calls, 1);
    }
  }
}

}  // namespace
