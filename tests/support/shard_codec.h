// The server's side of the connection transforms, for the scripted test
// shard and the network tests: Huffman encoding of what the server sends,
// the login-phase transform and game keystream as the server undoes them,
// and the digest XOR the server puts over its coded output.
//
// Written on its own from the description of the wire, not from the client's
// code, so that tests of the one check the other.
#pragma once

#include <nettle/twofish.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/cipher.h"

namespace shard {

// Huffman encoder generated from the code table: codes most significant bit
// first, packets ended by the end symbol and zero-padded to a byte boundary.
class HuffmanEncoder {
 public:
  void Symbol(unsigned symbol);  // 0..256
  void Bytes(std::span<const uint8_t> bytes);
  void EndPacket();              // end symbol, then padding to the byte boundary
  void Packet(std::span<const uint8_t> packet) {
    Bytes(packet);
    EndPacket();
  }
  size_t BitCount() const { return bits_; }
  // The bytes so far; a partial last byte is zero-padded.
  const std::vector<uint8_t>& Output() const { return out_; }
  std::vector<uint8_t> Take();

 private:
  std::vector<uint8_t> out_;
  size_t bits_ = 0;
};

std::vector<uint8_t> HuffmanEncodePacket(std::span<const uint8_t> packet);

// The seed the client sends first: four bytes, most significant first.
uint32_t ReadSeed(std::span<const uint8_t, 4> bytes);

// One connection's ciphers as the server runs them.
class ShardCiphers {
 public:
  explicit ShardCiphers(const CipherSettings& constants);

  // Keys everything from the seed the client sent.
  void Start(uint32_t seed, bool rawSeed);

  // Undoes the client's login-phase transform (in place, in arrival order).
  void UndoLoginTransform(std::span<uint8_t> bytes);
  // Undoes the client's game keystream (in place, in arrival order).
  void UndoKeystream(std::span<uint8_t> bytes);
  // XORs the server's coded output with the digest (in place, in send order).
  void ApplyDigest(std::span<uint8_t> bytes);
  // A game-phase packet as the server sends it: coded, then digest-XORed.
  std::vector<uint8_t> EncodeForClient(std::span<const uint8_t> packet);

  const std::array<uint8_t, 256>& FirstBlock() const { return firstBlock_; }
  const std::array<uint8_t, 16>& Digest() const { return digest_; }
  uint32_t LoginKey1() const { return key1_; }
  uint32_t LoginKey2() const { return key2_; }

 private:
  uint32_t d_[4];
  uint32_t e_, f_, g_, h_;
  uint32_t key1_ = 0, key2_ = 0;
  twofish_ctx twofish_{};
  std::array<uint8_t, 256> block_{};
  std::array<uint8_t, 256> firstBlock_{};
  size_t blockUsed_ = 0;
  std::array<uint8_t, 16> digest_{};
  uint64_t sentCount_ = 0;
};

// Splits the client's plain stream (after UndoLoginTransform or
// UndoKeystream) into packets by the length table; variable lengths are
// big-endian as on the wire.
class ClientPacketSplitter {
 public:
  void Feed(std::span<const uint8_t> bytes);
  // The next whole packet, or nullopt when more bytes are needed (or the
  // stream is broken).
  std::optional<std::vector<uint8_t>> Next();
  bool Broken() const { return broken_; }  // unknown id or length below 3

 private:
  std::vector<uint8_t> pending_;
  size_t start_ = 0;
  bool broken_ = false;
};

}  // namespace shard
