// Receiving packets: Huffman decoding of the game-phase stream, framing by
// the packet-length table, and the hold queue.
//
// A connection owns one CPacketReceiver. It receives into ReceiveSpace(),
// applies the receive digest to the new bytes in place when the game phase
// asks for it, commits them with CommitReceived, and calls ProcessInput,
// which hands every whole packet to the connection's callback. A framing
// error comes back as a result the connection turns into its "connection
// lost" path; the connection's reset calls Reset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

// ---- the code -----------------------------------------------------------------

struct HuffmanCode {
  uint8_t bits;   // 2..11
  uint16_t code;  // sent most significant bit first
};
inline constexpr unsigned kHuffmanSymbolCount = 257;
inline constexpr unsigned kHuffmanEndSymbol = 256;  // end of packet
inline constexpr unsigned kHuffmanMaxBits = 11;

// Entry i is the code of symbol i (bytes 0..255, then the end symbol).
extern const std::array<HuffmanCode, kHuffmanSymbolCount> kHuffmanCodes;

enum class HuffmanStatus {
  kNeedInput,   // the input ended inside a code (or at its end)
  kPacketEnd,   // the end symbol was decoded
  kOutputFull,  // a byte was decoded but `out` had no room for it
};

struct HuffmanResult {
  HuffmanStatus status;
  // Bits of the input consumed, counted from bit 7 of in[0]. An incomplete
  // code at the end and a byte that did not fit are not consumed; after the
  // end symbol the rest of its byte is padding and is consumed with it.
  size_t bitPosition;
  size_t written;  // bytes stored in `out`
};

// Decodes one packet's worth from `in`, starting at `bitPosition`, into
// `out`, stopping at the end symbol, at the end of the input or when `out`
// is full.
HuffmanResult HuffmanDecode(std::span<const uint8_t> in, size_t bitPosition,
                            std::span<uint8_t> out);

// ---- framing ------------------------------------------------------------------

// A non-owning reference to the callable that takes each framed packet. It
// returns false when the connection can no longer take packets (its socket
// was closed). The referenced callable must outlive the call it is passed to.
class PacketCallback {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, PacketCallback> &&
             std::is_invocable_r_v<bool, F&, std::span<const uint8_t>>)
  PacketCallback(F&& f) noexcept
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, std::span<const uint8_t> p) -> bool {
          return (*static_cast<std::remove_reference_t<F>*>(o))(p);
        }) {}

  bool operator()(std::span<const uint8_t> packet) const { return call_(object_, packet); }

 private:
  void* object_;
  bool (*call_)(void*, std::span<const uint8_t>);
};

enum class FrameResult {
  kDone,             // all whole packets were handed over; waiting for more input
  kStopped,          // the callback returned false, or the receiver was reset by it
  kUnknownId,        // coded stream: a packet id of 0xE0 or above
  kShortHeader,      // coded stream: a variable-length packet shorter than its header
  kBadLength,        // coded stream: a variable length below 3
  kLengthMismatch,   // coded stream: the decoded packet disagrees with its length
  kDecodedOverflow,  // coded stream: 65,536 decoded bytes without an end code
};
inline bool IsFramingError(FrameResult r) { return r > FrameResult::kStopped; }
const char* FrameResultName(FrameResult r);

class CPacketReceiver {
 public:
  static constexpr size_t kRawCapacity = 524288;     // bytes as received
  static constexpr size_t kDecodedCapacity = 65536;  // decoded packets

  CPacketReceiver();
  ~CPacketReceiver();
  CPacketReceiver(const CPacketReceiver&) = delete;
  CPacketReceiver& operator=(const CPacketReceiver&) = delete;

  // Back to the state of a new connection: no input, no hold. Safe to call
  // from inside the callback (ProcessInput then stops at once).
  void Reset();

  // The free tail of the raw buffer (empty when it is full). Consumed input
  // is moved out first, so the space is always the capacity minus RawLength().
  std::span<uint8_t> ReceiveSpace();
  // Adds `count` bytes the caller wrote at the start of ReceiveSpace(); the
  // count is capped by that space.
  void CommitReceived(size_t count);
  // Copies as much of `bytes` as fits and commits it; returns the count taken.
  size_t AppendReceived(std::span<const uint8_t> bytes);
  size_t RawLength() const { return rawEnd_ - rawBegin_; }

  // Frames and hands over every whole packet now available. `gameMode`
  // selects the Huffman-coded stream; otherwise packets are read uncoded.
  // A variable length reaches the callback in host byte order.
  FrameResult ProcessInput(bool gameMode, PacketCallback deliver);

  // The packet switch saw 0x33 with a non-zero byte: hold the packets that
  // follow until a 0x33 with 0 (or until the buffer is needed for room).
  void BeginHold() { holding_ = true; }
  bool IsHolding() const { return holding_; }
  size_t HeldCount() const { return held_.size(); }
  // Bytes of the held packets (cut hold requests not counted).
  size_t HeldBytes() const { return heldBytes_ - cutBytes_; }
  size_t DecodedLength() const { return decodedLength_; }
  unsigned BitPosition() const { return bitPosition_; }
  // Bytes moved inside the buffers by hold handling since construction:
  // the work a hold costs, for tests.
  uint64_t BytesMoved() const { return bytesMoved_; }

 private:
  struct HeldPacket {
    uint32_t offset;  // from the start of the buffer being framed
    uint32_t length;
  };

  FrameResult ProcessCoded(PacketCallback deliver);
  FrameResult ProcessUncoded(PacketCallback deliver);
  // The current framing buffer (decoded in the coded phase, raw otherwise).
  uint8_t* FrameBase();
  bool Deliver(PacketCallback deliver, std::span<const uint8_t> packet);
  bool DispatchPacket(PacketCallback deliver, size_t offset, size_t length);
  bool ReplayHeldPackets(PacketCallback deliver);
  void CutHoldRequest(size_t offset, size_t length);
  void CompactCuts();

  std::unique_ptr<uint8_t[]> raw_;      // kRawCapacity
  std::unique_ptr<uint8_t[]> decoded_;  // kDecodedCapacity
  size_t rawBegin_ = 0;                 // first unconsumed raw byte
  size_t rawEnd_ = 0;
  unsigned bitPosition_ = 0;            // next undecoded bit of raw_[rawBegin_]
  size_t decodedLength_ = 0;
  bool coded_ = false;                  // phase of the last call; held packets live in its buffer
  bool holding_ = false;
  size_t heldBytes_ = 0;                // framing offset past the held packets and cuts
  size_t cutBytes_ = 0;                 // raw phase: cut hold requests not yet squeezed out
  std::vector<HeldPacket> held_;
  uint64_t bytesMoved_ = 0;
  uint64_t generation_ = 0;             // bumped by Reset
};
