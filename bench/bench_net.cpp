// Receive-path benchmarks: Huffman decoding and framing beside zlib's
// inflate of the same bytes, draining a full raw buffer of small packets,
// and one large packet arriving in small reads.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "net/huffman.h"
#include "net/packets.h"
#include "tests/support/shard_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one packet whose length comes from the packet table; bodySize counts only for
// variable-length ids. Those carry their total length, header included, high byte first: a body of
// 300 gives 303, stored as 0x01 0x2F. The total must fit in 16 bits.
Bytes WirePacket(uint8_t id, size_t bodySize, std::mt19937& rng) {
  const uint16_t table = PacketTableLength(id);
  const size_t length = table == kVariablePacketLength ? bodySize + 3 : table;
  Bytes p(length, 0);
  p[0] = id;
  size_t first = 1;
  if (table == kVariablePacketLength) {
    p[1] = static_cast<uint8_t>(length >> 8);
    p[2] = static_cast<uint8_t>(length);
    first = 3;
  }
  // Game data is mostly small numbers, zeros and text, not noise.
  for (size_t i = first; i < length; ++i) {
    // Of the 16 outcomes, 6 give zero, 5 a lowercase letter, 3 a value below 16 and 2 any byte
    // value.
    const unsigned r = rng() % 16;
    p[i] = r < 6 ? 0 : r < 11 ? static_cast<uint8_t>('a' + rng() % 26)
                              : static_cast<uint8_t>(rng() % (r < 14 ? 16 : 256));
  }
  return p;
}

// About 1 MB of packets of the kinds a busy game sends: movement, objects,
// speech, status, and now and then a large one.
const Bytes& MixedPlain() {
  // Built once from a fixed seed, so the Huffman and zlib benchmarks work on identical bytes.
  static const Bytes stream = [] {
    std::mt19937 rng(2024);
    const uint8_t fixedIds[] = {0x20, 0x77, 0x11 /* var */, 0x2E, 0x1D, 0x4F, 0x54, 0x6E,
                                0x22, 0xA1, 0xA2, 0xA3, 0xC0, 0xAF, 0x70, 0x88};
    const uint8_t variableIds[] = {0x1A, 0x1C, 0x3C, 0x78, 0xAE, 0xC1, 0xD6, 0xBF};
    Bytes all;
    // Whole packets are appended until the size reaches 1 MB, so the stream ends on a packet
    // boundary and may run over by part of the last packet.
    while (all.size() < (1u << 20)) {
      const bool variable = rng() % 3 == 0;
      const uint8_t id = variable ? variableIds[rng() % 8] : fixedIds[rng() % 16];
      // One draw in 64 gives a large body of 2000 to 7999 bytes, the others 8 to 97. WirePacket
      // ignores the value for fixed-length ids.
      const size_t body = rng() % 64 == 0 ? 2000 + rng() % 6000 : 8 + rng() % 90;
      const Bytes p = WirePacket(id, body, rng);
      all.insert(all.end(), p.begin(), p.end());
    }
    return all;
  }();
  return stream;
}

// Recovers the packet boundaries from the joined stream, because the encoder is fed one packet at
// a time.
std::vector<Bytes> SplitByTable(const Bytes& plain) {
  std::vector<Bytes> packets;
  shard::ClientPacketSplitter splitter;
  splitter.Feed(plain);
  while (auto p = splitter.Next()) packets.push_back(std::move(*p));
  return packets;
}

Bytes Encode(const std::vector<Bytes>& packets) {
  shard::HuffmanEncoder e;
  for (const Bytes& p : packets) e.Packet(p);
  return e.Take();
}

// Packet handler for ProcessInput. Receive returns its totals, so the calls must reach this very
// object and not a copy.
struct Counter {
  size_t packets = 0;
  size_t bytes = 0;
  bool operator()(std::span<const uint8_t> p) {
    ++packets;
    bytes += p.size();
    return true;
  }
};

// Feeds `stream` in reads of `step` bytes, framing after each read.
Counter Receive(CPacketReceiver& r, const Bytes& stream, size_t step, bool coded) {
  Counter c;
  // The receiver is reused across iterations, so it has to start each one empty.
  r.Reset();
  for (size_t done = 0; done < stream.size();) {
    const size_t n = std::min(step, stream.size() - done);
    // Progress follows the count AppendReceived returns, not the count offered. Bytes it did not
    // take are offered again after ProcessInput has run.
    done += r.AppendReceived(std::span(stream).subspan(done, n));
    // kDone is also expected when a read ends in the middle of a packet; any other result ends the
    // program, since timings of a broken stream would mean nothing.
    if (r.ProcessInput(coded, c) != FrameResult::kDone) {
      std::fprintf(stderr, "framing failed\n");
      std::abort();
    }
  }
  return c;
}

void BM_DecodeAndFrame1MB(benchmark::State& state) {
  const Bytes& plain = MixedPlain();
  const Bytes coded = Encode(SplitByTable(plain));
  auto r = std::make_unique<CPacketReceiver>();
  for (auto _ : state) {
    Counter c = Receive(*r, coded, 64 * 1024, true);
    benchmark::DoNotOptimize(c.bytes);
  }
  // Throughput is counted in plain bytes, as in the zlib benchmark, so the two rates compare
  // directly although their compressed sizes differ.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
  state.counters["coded_bytes"] = static_cast<double>(coded.size());
}
BENCHMARK(BM_DecodeAndFrame1MB)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateSame1MB(benchmark::State& state) {
  const Bytes& plain = MixedPlain();
  uLongf packedSize = compressBound(plain.size());
  Bytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION) !=
      Z_OK) {
    state.SkipWithError("compress2 failed");
    return;
  }
  // compress2 replaced the worst-case bound in packedSize with the real length, and only that many
  // bytes may go to uncompress.
  packed.resize(packedSize);
  Bytes out(plain.size());
  for (auto _ : state) {
    // uncompress reads this as the room available and overwrites it with the bytes written, so it
    // is set again each time.
    uLongf outSize = out.size();
    if (uncompress(out.data(), &outSize, packed.data(), packed.size()) != Z_OK) {
      state.SkipWithError("uncompress failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
  state.counters["packed_bytes"] = static_cast<double>(packed.size());
}
BENCHMARK(BM_ZlibInflateSame1MB)->Unit(benchmark::kMillisecond);

// A raw buffer filled to its 512 KB with 10-byte packets, drained by one
// framing call.
void BM_DrainFull512K(benchmark::State& state) {
  const bool coded = state.range(0) != 0;
  std::mt19937 rng(5);
  std::vector<Bytes> packets;
  size_t size = 0;
  for (;;) {
    Bytes p = WirePacket(0x13, 0, rng);  // 10 bytes
    // Each packet counts at the size it has on the wire, and filling stops before the first one
    // that would exceed the capacity. Uncoded, 512 KB holds 52428 packets of 10 bytes, 524280
    // bytes in all.
    const size_t more = coded ? shard::HuffmanEncodePacket(p).size() : p.size();
    if (size + more > CPacketReceiver::kRawCapacity) break;
    size += more;
    packets.push_back(std::move(p));
  }
  Bytes stream;
  if (coded) {
    stream = Encode(packets);
  } else {
    for (const Bytes& p : packets) stream.insert(stream.end(), p.begin(), p.end());
  }
  auto r = std::make_unique<CPacketReceiver>();
  for (auto _ : state) {
    // A step as large as the stream offers everything in a single append.
    Counter c = Receive(*r, stream, stream.size(), coded);
    if (c.packets != packets.size()) state.SkipWithError("lost packets");
    benchmark::DoNotOptimize(c.packets);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * packets.size()));
  state.SetLabel(coded ? "coded" : "uncoded");
}
BENCHMARK(BM_DrainFull512K)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 60 KB packet arriving in 1 KB reads, framed after each read.
void BM_LargePacketIn1KReads(benchmark::State& state) {
  const bool coded = state.range(0) != 0;
  std::mt19937 rng(9);
  // The 3 header bytes bring the total to 61440, so the uncoded packet takes 60 reads and is
  // complete only after the last one.
  const Bytes packet = WirePacket(0xB0, 60 * 1024 - 3, rng);
  const Bytes stream = coded ? shard::HuffmanEncodePacket(packet) : packet;
  auto r = std::make_unique<CPacketReceiver>();
  for (auto _ : state) {
    Counter c = Receive(*r, stream, 1024, coded);
    if (c.packets != 1) state.SkipWithError("packet not framed");
    benchmark::DoNotOptimize(c.packets);
  }
  // The plain packet size is used for both variants, so the coded and uncoded rates share one
  // scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
  state.SetLabel(coded ? "coded" : "uncoded");
}
BENCHMARK(BM_LargePacketIn1KReads)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
