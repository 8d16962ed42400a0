// Huffman decoding, framing by the length table, and the hold queue.
#include "net/huffman.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "net/packets.h"

namespace {

// The fixed code of the server stream: symbol i = {bit count, code}.
constexpr std::array<HuffmanCode, kHuffmanSymbolCount> kCodes = {{
    {2, 0x000}, {5, 0x01F}, {6, 0x022}, {7, 0x034}, {7, 0x075}, {6, 0x028}, {6, 0x03B}, {7, 0x032},
    {8, 0x0E0}, {8, 0x062}, {7, 0x056}, {8, 0x079}, {9, 0x19D}, {8, 0x097}, {6, 0x02A}, {7, 0x057},
    {8, 0x071}, {8, 0x05B}, {9, 0x1CC}, {8, 0x0A7}, {7, 0x025}, {7, 0x04F}, {8, 0x066}, {8, 0x07D},
    {9, 0x191}, {9, 0x1CE}, {7, 0x03F}, {9, 0x090}, {8, 0x059}, {8, 0x07B}, {8, 0x091}, {8, 0x0C6},
    {6, 0x02D}, {9, 0x186}, {8, 0x06F}, {9, 0x093}, {10, 0x1CC}, {8, 0x05A}, {10, 0x1AE}, {10, 0x1C0},
    {9, 0x148}, {9, 0x14A}, {9, 0x082}, {10, 0x19F}, {9, 0x171}, {9, 0x120}, {9, 0x0E7}, {10, 0x1F3},
    {9, 0x14B}, {9, 0x100}, {9, 0x190}, {6, 0x013}, {9, 0x161}, {9, 0x125}, {9, 0x133}, {9, 0x195},
    {9, 0x173}, {9, 0x1CA}, {9, 0x086}, {9, 0x1E9}, {9, 0x0DB}, {9, 0x1EC}, {9, 0x08B}, {9, 0x085},
    {5, 0x00A}, {8, 0x096}, {8, 0x09C}, {9, 0x1C3}, {9, 0x19C}, {9, 0x08F}, {9, 0x18F}, {9, 0x091},
    {9, 0x087}, {9, 0x0C6}, {9, 0x177}, {9, 0x089}, {9, 0x0D6}, {9, 0x08C}, {9, 0x1EE}, {9, 0x1EB},
    {9, 0x084}, {9, 0x164}, {9, 0x175}, {9, 0x1CD}, {8, 0x05E}, {9, 0x088}, {9, 0x12B}, {9, 0x172},
    {9, 0x10A}, {9, 0x08D}, {9, 0x13A}, {9, 0x11C}, {10, 0x1E1}, {10, 0x1E0}, {9, 0x187}, {10, 0x1DC},
    {10, 0x1DF}, {7, 0x074}, {9, 0x19F}, {8, 0x08D}, {8, 0x0E4}, {7, 0x079}, {9, 0x0EA}, {9, 0x0E1},
    {8, 0x040}, {7, 0x041}, {9, 0x10B}, {9, 0x0B0}, {8, 0x06A}, {8, 0x0C1}, {7, 0x071}, {7, 0x078},
    {8, 0x0B1}, {9, 0x14C}, {7, 0x043}, {8, 0x076}, {7, 0x066}, {7, 0x04D}, {9, 0x08A}, {6, 0x02F},
    {8, 0x0C9}, {9, 0x0CE}, {9, 0x149}, {9, 0x160}, {10, 0x1BA}, {10, 0x19E}, {10, 0x39F}, {9, 0x0E5},
    {9, 0x194}, {9, 0x184}, {9, 0x126}, {7, 0x030}, {8, 0x06C}, {9, 0x121}, {9, 0x1E8}, {10, 0x1C1},
    {10, 0x11D}, {10, 0x163}, {10, 0x385}, {10, 0x3DB}, {10, 0x17D}, {10, 0x106}, {10, 0x397}, {10, 0x24E},
    {7, 0x02E}, {8, 0x098}, {10, 0x33C}, {10, 0x32E}, {10, 0x1E9}, {9, 0x0BF}, {10, 0x3DF}, {10, 0x1DD},
    {10, 0x32D}, {10, 0x2ED}, {10, 0x30B}, {10, 0x107}, {10, 0x2E8}, {10, 0x3DE}, {10, 0x125}, {10, 0x1E8},
    {9, 0x0E9}, {10, 0x1CD}, {10, 0x1B5}, {9, 0x165}, {10, 0x232}, {10, 0x2E1}, {11, 0x3AE}, {11, 0x3C6},
    {11, 0x3E2}, {10, 0x205}, {10, 0x29A}, {10, 0x248}, {10, 0x2CD}, {10, 0x23B}, {11, 0x3C5}, {10, 0x251},
    {10, 0x2E9}, {10, 0x252}, {9, 0x1EA}, {11, 0x3A0}, {11, 0x391}, {10, 0x23C}, {11, 0x392}, {11, 0x3D5},
    {10, 0x233}, {10, 0x2CC}, {11, 0x390}, {10, 0x1BB}, {11, 0x3A1}, {11, 0x3C4}, {10, 0x211}, {10, 0x203},
    {9, 0x12A}, {10, 0x231}, {11, 0x3E0}, {10, 0x29B}, {11, 0x3D7}, {10, 0x202}, {11, 0x3AD}, {10, 0x213},
    {10, 0x253}, {10, 0x32C}, {10, 0x23D}, {10, 0x23F}, {10, 0x32F}, {10, 0x11C}, {10, 0x384}, {10, 0x31C},
    {10, 0x17C}, {10, 0x30A}, {10, 0x2E0}, {10, 0x276}, {10, 0x250}, {11, 0x3E3}, {10, 0x396}, {10, 0x18F},
    {10, 0x204}, {10, 0x206}, {10, 0x230}, {10, 0x265}, {10, 0x212}, {10, 0x23E}, {11, 0x3AC}, {11, 0x393},
    {11, 0x3E1}, {10, 0x1DE}, {11, 0x3D6}, {10, 0x31D}, {11, 0x3E5}, {11, 0x3E4}, {10, 0x207}, {11, 0x3C7},
    {10, 0x277}, {11, 0x3D4}, {8, 0x0C0}, {10, 0x162}, {10, 0x3DA}, {10, 0x124}, {10, 0x1B4}, {10, 0x264},
    {10, 0x33D}, {10, 0x1D1}, {10, 0x1AF}, {10, 0x39E}, {10, 0x24F}, {11, 0x373}, {10, 0x249}, {11, 0x372},
    {9, 0x167}, {10, 0x210}, {10, 0x23A}, {10, 0x1B8}, {11, 0x3AF}, {10, 0x18E}, {10, 0x2EC}, {7, 0x062},
    {4, 0x00D},
}};

// Decoding looks up the next kHuffmanMaxBits bits: every pattern starts with
// exactly one code, since the code is a complete prefix code.
struct LookupEntry {
  uint16_t symbol;
  uint8_t bits;
};
constexpr size_t kLookupSize = size_t{1} << kHuffmanMaxBits;

struct LookupTable {
  std::array<LookupEntry, kLookupSize> entries{};
  bool complete = true;  // every pattern covered exactly once
};

constexpr LookupTable BuildLookupTable() {
  LookupTable table;
  std::array<bool, kLookupSize> filled{};
  for (unsigned symbol = 0; symbol < kHuffmanSymbolCount; ++symbol) {
    const HuffmanCode c = kCodes[symbol];
    if (c.bits == 0 || c.bits > kHuffmanMaxBits || (c.code >> c.bits) != 0) {
      table.complete = false;
      continue;
    }
    const unsigned spare = kHuffmanMaxBits - c.bits;
    const size_t first = size_t{c.code} << spare;
    for (size_t i = first; i < first + (size_t{1} << spare); ++i) {
      if (filled[i]) table.complete = false;
      filled[i] = true;
      table.entries[i] = {static_cast<uint16_t>(symbol), c.bits};
    }
  }
  for (bool f : filled) table.complete = table.complete && f;
  return table;
}

constexpr LookupTable kLookup = BuildLookupTable();
static_assert(kLookup.complete, "the Huffman code must be a complete prefix code");

// The fast path looks up the next kPairBits bits at once: the first code in
// them and, when it is a byte and the code after it also ends within those
// bits and is a byte too, that second one, so that short codes (the zeros
// and letters of most packets) come out two at a time, without a branch on
// which it is.
constexpr unsigned kPairBits = 12;
struct PairEntry {
  uint8_t first = 0, second = 0;
  uint8_t bits = 0;   // of the codes taken
  uint8_t count = 0;  // bytes taken, 1 or 2; 0 when the first code ends the packet
};

struct PairTable {
  std::array<PairEntry, size_t{1} << kPairBits> entries{};
};

constexpr PairTable BuildPairTable() {
  PairTable table;
  for (size_t i = 0; i < table.entries.size(); ++i) {
    PairEntry& e = table.entries[i];
    const LookupEntry a = kLookup.entries[i >> (kPairBits - kHuffmanMaxBits)];
    e.bits = a.bits;
    if (a.symbol == kHuffmanEndSymbol) continue;
    e.first = static_cast<uint8_t>(a.symbol);
    e.count = 1;
    const unsigned left = kPairBits - a.bits;
    // The bits after the first code, padded with zeros to a full index.
    const size_t rest = (i << a.bits) & ((size_t{1} << kPairBits) - 1);
    const LookupEntry b = kLookup.entries[rest >> (kPairBits - kHuffmanMaxBits)];
    if (b.bits <= left && b.symbol != kHuffmanEndSymbol) {
      e.second = static_cast<uint8_t>(b.symbol);
      e.bits = static_cast<uint8_t>(a.bits + b.bits);
      e.count = 2;
    }
  }
  return table;
}

constexpr PairTable kPairs = BuildPairTable();

inline uint64_t LoadBE64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

}  // namespace

const std::array<HuffmanCode, kHuffmanSymbolCount> kHuffmanCodes = kCodes;

HuffmanResult HuffmanDecode(std::span<const uint8_t> in, size_t bitPosition,
                            std::span<uint8_t> out) {
  const uint8_t* data = in.data();
  const size_t size = in.size();
  const size_t totalBits = size * 8;
  size_t pos = std::min(bitPosition, totalBits);
  size_t written = 0;
  uint8_t* dst = out.data();
  const size_t room = out.size();

  // Fast path: a 64-bit window holds at least 57 valid bits, four lookups
  // or more, as long as eight whole bytes remain.
  while ((pos >> 3) + 8 <= size) {
    uint64_t window = LoadBE64(data + (pos >> 3)) << (pos & 7);
    unsigned valid = 64 - static_cast<unsigned>(pos & 7);
    while (valid >= kPairBits) {
      const PairEntry e = kPairs.entries[window >> (64 - kPairBits)];
      if (e.count == 0) {
        pos = (pos + e.bits + 7) & ~size_t{7};
        return {HuffmanStatus::kPacketEnd, pos, written};
      }
      if (room - written < 2) {
        // One byte of room left (or none): the first code alone.
        if (written == room) return {HuffmanStatus::kOutputFull, pos, written};
        const LookupEntry one = kLookup.entries[window >> (64 - kHuffmanMaxBits)];
        dst[written++] = static_cast<uint8_t>(one.symbol);
        pos += one.bits;
        window <<= one.bits;
        valid -= one.bits;
        continue;
      }
      // Both bytes are stored; a lone code's second byte is overwritten next.
      dst[written] = e.first;
      dst[written + 1] = e.second;
      written += e.count;
      pos += e.bits;
      window <<= e.bits;
      valid -= e.bits;
    }
  }

  // The last bytes: the window is zero-filled beyond the input, and a code
  // longer than the bits left is incomplete.
  while (pos < totalBits) {
    const size_t byte = pos >> 3;
    uint64_t window = 0;
    for (size_t i = 0; i < 8 && byte + i < size; ++i) {
      window |= uint64_t{data[byte + i]} << (56 - 8 * i);
    }
    window <<= (pos & 7);
    const LookupEntry e = kLookup.entries[window >> (64 - kHuffmanMaxBits)];
    if (e.bits > totalBits - pos) break;
    if (e.symbol == kHuffmanEndSymbol) {
      pos = (pos + e.bits + 7) & ~size_t{7};
      return {HuffmanStatus::kPacketEnd, pos, written};
    }
    if (written == room) return {HuffmanStatus::kOutputFull, pos, written};
    dst[written++] = static_cast<uint8_t>(e.symbol);
    pos += e.bits;
  }
  return {HuffmanStatus::kNeedInput, pos, written};
}

// ---- framing ------------------------------------------------------------------

const char* FrameResultName(FrameResult r) {
  switch (r) {
    case FrameResult::kDone: return "done";
    case FrameResult::kStopped: return "stopped";
    case FrameResult::kUnknownId: return "unknown packet id";
    case FrameResult::kShortHeader: return "packet shorter than its header";
    case FrameResult::kBadLength: return "variable length below 3";
    case FrameResult::kLengthMismatch: return "packet length disagrees with the table";
    case FrameResult::kDecodedOverflow: return "64 KB decoded without an end of packet";
  }
  return "?";
}

CPacketReceiver::CPacketReceiver()
    : raw_(std::make_unique<uint8_t[]>(kRawCapacity)),
      decoded_(std::make_unique<uint8_t[]>(kDecodedCapacity)) {}

CPacketReceiver::~CPacketReceiver() = default;

void CPacketReceiver::Reset() {
  rawBegin_ = rawEnd_ = 0;
  bitPosition_ = 0;
  decodedLength_ = 0;
  holding_ = false;
  heldBytes_ = 0;
  cutBytes_ = 0;
  held_ = {};
  ++generation_;
}

std::span<uint8_t> CPacketReceiver::ReceiveSpace() {
  if (rawBegin_ > 0) {
    // Consumed input is dropped here, once per read, not once per packet.
    std::memmove(raw_.get(), raw_.get() + rawBegin_, rawEnd_ - rawBegin_);
    rawEnd_ -= rawBegin_;
    rawBegin_ = 0;
  }
  return {raw_.get() + rawEnd_, kRawCapacity - rawEnd_};
}

void CPacketReceiver::CommitReceived(size_t count) {
  rawEnd_ += std::min(count, kRawCapacity - rawEnd_);
}

size_t CPacketReceiver::AppendReceived(std::span<const uint8_t> bytes) {
  const std::span<uint8_t> space = ReceiveSpace();
  const size_t n = std::min(space.size(), bytes.size());
  if (n > 0) std::memcpy(space.data(), bytes.data(), n);
  CommitReceived(n);
  return n;
}

uint8_t* CPacketReceiver::FrameBase() {
  return coded_ ? decoded_.get() : raw_.get() + rawBegin_;
}

FrameResult CPacketReceiver::ProcessInput(bool gameMode, PacketCallback deliver) {
  if (gameMode != coded_) {
    // Packets held in one phase live in that phase's buffer: let them go
    // before framing switches buffers.
    if (!held_.empty() || heldBytes_ > 0) {
      holding_ = false;
      if (!ReplayHeldPackets(deliver)) return FrameResult::kStopped;
    }
    // A packet half decoded in the other phase cannot be finished in this one.
    decodedLength_ = 0;
    bitPosition_ = 0;
    coded_ = gameMode;
  }
  if (coded_) return ProcessCoded(deliver);
  const FrameResult result = ProcessUncoded(deliver);
  // Cut hold requests are squeezed out once per call, not once per request.
  CompactCuts();
  return result;
}

bool CPacketReceiver::Deliver(PacketCallback deliver, std::span<const uint8_t> packet) {
  const uint64_t generation = generation_;
  return deliver(packet) && generation == generation_;
}

FrameResult CPacketReceiver::ProcessCoded(PacketCallback deliver) {
  for (;;) {
    const std::span<const uint8_t> in(raw_.get() + rawBegin_, rawEnd_ - rawBegin_);
    const HuffmanResult r =
        HuffmanDecode(in, bitPosition_,
                      {decoded_.get() + decodedLength_, kDecodedCapacity - decodedLength_});
    decodedLength_ += r.written;
    rawBegin_ += r.bitPosition >> 3;
    bitPosition_ = static_cast<unsigned>(r.bitPosition & 7);

    if (r.status == HuffmanStatus::kNeedInput) return FrameResult::kDone;
    if (r.status == HuffmanStatus::kOutputFull) {
      // Held packets and the packet after them fill the buffer: the hold
      // ends here and the packets go out so that decoding can go on.
      if (heldBytes_ == 0) return FrameResult::kDecodedOverflow;
      holding_ = false;
      if (!ReplayHeldPackets(deliver)) return FrameResult::kStopped;
      continue;
    }

    const size_t start = heldBytes_;
    const size_t have = decodedLength_ - start;
    if (have == 0) continue;  // an empty packet: nothing to hand over
    uint8_t* packet = decoded_.get() + start;
    const uint8_t id = packet[0];
    if (!IsKnownPacketId(id)) return FrameResult::kUnknownId;
    size_t length = PacketTableLength(id);
    if (length == kVariablePacketLength) {
      if (have < 3) return FrameResult::kShortHeader;
      length = static_cast<size_t>(packet[1] << 8 | packet[2]);
      if (length < 3) return FrameResult::kBadLength;
      StoreHostU16(packet + 1, static_cast<uint16_t>(length));
    }
    if (length != have) return FrameResult::kLengthMismatch;

    const bool wasHolding = holding_;
    if (!DispatchPacket(deliver, start, length)) return FrameResult::kStopped;
    if (!wasHolding) decodedLength_ = 0;
  }
}

FrameResult CPacketReceiver::ProcessUncoded(PacketCallback deliver) {
  for (;;) {
    const size_t start = heldBytes_;
    const size_t available = rawEnd_ - rawBegin_;
    if (available <= start) return FrameResult::kDone;
    uint8_t* packet = raw_.get() + rawBegin_ + start;
    const size_t have = available - start;
    const uint8_t id = packet[0];
    size_t length = PacketTableLength(id);
    uint16_t field = 0;
    if (length == kVariablePacketLength) {
      if (have < 3) {
        if (start + 3 <= kRawCapacity) return FrameResult::kDone;
        if (cutBytes_ > 0) {  // the cut requests give the room back first
          CompactCuts();
          continue;
        }
        // Held packets fill the buffer so that even the length field cannot
        // arrive behind them: end the hold to make room.
        holding_ = false;
        if (!ReplayHeldPackets(deliver)) return FrameResult::kStopped;
        continue;
      }
      field = static_cast<uint16_t>(packet[1] << 8 | packet[2]);
      length = std::max<size_t>(field, 3);
    } else if (length == 0) {
      length = 1;  // an unknown id goes to the switch alone, which ignores it
    }
    if (start + length > kRawCapacity) {
      if (cutBytes_ > 0) {
        CompactCuts();
        continue;
      }
      holding_ = false;
      if (!ReplayHeldPackets(deliver)) return FrameResult::kStopped;
      continue;
    }
    // An incomplete packet keeps its length field as it arrived.
    if (have < length) return FrameResult::kDone;
    if (IsVariableLengthPacket(id)) StoreHostU16(packet + 1, field);

    const bool wasHolding = holding_;
    if (!DispatchPacket(deliver, start, length)) return FrameResult::kStopped;
    if (!wasHolding) rawBegin_ += length;
  }
}

bool CPacketReceiver::DispatchPacket(PacketCallback deliver, size_t offset, size_t length) {
  uint8_t* packet = FrameBase() + offset;
  if (!holding_) return Deliver(deliver, {packet, length});
  if (packet[0] == 0x33 && length >= 2) {
    if (packet[1] == 0) {
      // The release goes out of the buffer with the packets it releases.
      heldBytes_ += length;
      holding_ = false;
      return ReplayHeldPackets(deliver);
    }
    CutHoldRequest(offset, length);
    return true;
  }
  held_.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(length)});
  heldBytes_ += length;
  return true;
}

// A further hold request while holding is cut out of the buffer; the held
// packets before it stay where they are relative to the buffer start. In the
// coded phase the request is the last decoded packet, so dropping it moves
// nothing. In the raw buffer the cut is only noted: framing goes on behind
// it and CompactCuts squeezes all cuts out in one pass.
void CPacketReceiver::CutHoldRequest(size_t offset, size_t length) {
  if (coded_) {
    uint8_t* base = decoded_.get();
    const size_t behind = decodedLength_ - offset - length;
    std::memmove(base + offset, base + offset + length, behind);
    bytesMoved_ += behind;
    decodedLength_ -= length;
    return;
  }
  heldBytes_ += length;
  cutBytes_ += length;
}

// Moves the held packets of the raw buffer up against the first unheld byte,
// over the cut requests between them, and starts the buffer later by the
// cut bytes: held offsets stay relative to the buffer start.
void CPacketReceiver::CompactCuts() {
  if (cutBytes_ == 0) return;
  uint8_t* base = raw_.get() + rawBegin_;
  size_t end = heldBytes_;
  for (size_t i = held_.size(); i-- > 0;) {
    HeldPacket& h = held_[i];
    end -= h.length;
    if (end != h.offset) {
      std::memmove(base + end, base + h.offset, h.length);
      bytesMoved_ += h.length;
    }
    h.offset = static_cast<uint32_t>(end);
  }
  // What lies below `end` now is cut bytes only.
  for (HeldPacket& h : held_) h.offset -= static_cast<uint32_t>(cutBytes_);
  rawBegin_ += cutBytes_;
  heldBytes_ -= cutBytes_;
  cutBytes_ = 0;
}

bool CPacketReceiver::ReplayHeldPackets(PacketCallback deliver) {
  for (size_t i = 0; i < held_.size(); ++i) {
    const HeldPacket h = held_[i];
    if (!Deliver(deliver, {FrameBase() + h.offset, h.length})) return false;
  }
  held_.clear();
  if (coded_) {
    const size_t rest = decodedLength_ - heldBytes_;
    std::memmove(decoded_.get(), decoded_.get() + heldBytes_, rest);
    bytesMoved_ += rest;
    decodedLength_ = rest;
  } else {
    rawBegin_ += heldBytes_;  // the cut requests among them go too
  }
  heldBytes_ = 0;
  cutBytes_ = 0;
  return true;
}
