// The receive path: Huffman decoding of the game stream and framing of both
// streams by the length table, with hold requests, phase switches and reads
// of any size. Byte 0 chooses the read size and the starting phase.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "net/huffman.h"
#include "net/packets.h"

namespace {

struct Switch {
  CPacketReceiver* receiver;
  size_t delivered = 0;
  bool operator()(std::span<const uint8_t> p) {
    if (p.empty()) __builtin_trap();
    ++delivered;
    // What the packet switch does with a hold request.
    if (p.size() >= 2 && p[0] == 0x33 && p[1] != 0) receiver->BeginHold();
    // The framed length never passes what was handed over.
    if (GetPacketLength(p) > p.size() && IsKnownPacketId(p[0])) __builtin_trap();
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t mode = in.U8();
  const size_t step = 1 + (mode >> 2) * 37;
  bool game = mode & 1;
  const bool switchPhases = mode & 2;
  const std::span<const uint8_t> stream = in.Rest();

  // The decoder alone, from every bit position of the first byte.
  std::vector<uint8_t> out(256);
  for (size_t bit = 0; bit < 8; ++bit) {
    const HuffmanResult r = HuffmanDecode(stream, bit, out);
    if (r.written > out.size() || r.bitPosition > stream.size() * 8 + 7) __builtin_trap();
  }

  static CPacketReceiver* receiver = new CPacketReceiver();
  receiver->Reset();
  Switch s{receiver};
  size_t done = 0;
  while (done < stream.size()) {
    const size_t n = std::min(step, stream.size() - done);
    const size_t taken = receiver->AppendReceived(stream.subspan(done, n));
    done += taken;
    const FrameResult r = receiver->ProcessInput(game, s);
    if (IsFramingError(r)) break;
    if (switchPhases && (done / step) % 3 == 0) game = !game;
    if (taken == 0) break;
  }
  return 0;
}
