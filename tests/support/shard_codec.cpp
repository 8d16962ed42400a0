// Server-side transforms for the test shard.
#include "tests/support/shard_codec.h"

#include <nettle/md5.h>

#include "tests/support/wire_tables.h"

namespace shard {

// ---- Huffman encoding ---------------------------------------------------------

void HuffmanEncoder::Symbol(unsigned symbol) {
  // The shard codes with its own copy of the code, so that the client's
  // decoder is checked against it.
  const wiretables::Code c = wiretables::HuffmanCodes().at(symbol);
  // Codes go out highest bit first and may straddle bytes. With bits_ at 6, a three-bit code puts
  // two bits at the bottom of the current byte and its third at the top of a new one.
  for (int bit = c.bits - 1; bit >= 0; --bit) {
    if (bits_ % 8 == 0) out_.push_back(0);
    if ((c.code >> bit) & 1) out_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
    ++bits_;
  }
}

void HuffmanEncoder::Bytes(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) Symbol(b);
}

void HuffmanEncoder::EndPacket() {
  Symbol(256);
  // Rounds up to a whole byte, 13 bits to 16 for instance, so the next packet starts on a fresh
  // byte. The padding is zero because bytes are pushed as 0.
  bits_ = (bits_ + 7) / 8 * 8;
}

std::vector<uint8_t> HuffmanEncoder::Take() {
  // With the count at zero, the next symbol opens a new byte instead of writing into the buffer
  // given away.
  bits_ = 0;
  return std::move(out_);
}

std::vector<uint8_t> HuffmanEncodePacket(std::span<const uint8_t> packet) {
  HuffmanEncoder encoder;
  encoder.Packet(packet);
  return encoder.Take();
}

uint32_t ReadSeed(std::span<const uint8_t, 4> bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// ---- ciphers ------------------------------------------------------------------

ShardCiphers::ShardCiphers(const CipherSettings& c)
    : d_{c.d1.value_or(0), c.d2.value_or(0), c.d3.value_or(0), c.d4.value_or(0)},
      e_(c.e.value_or(0)),
      f_(c.f.value_or(0)),
      g_(c.g.value_or(0)),
      h_(c.h.value_or(0)) {}

void ShardCiphers::Start(uint32_t seed, bool rawSeed) {
  // Login keys: each half of the seed (or of its complement) masked by its
  // constant.
  const uint32_t seedLow = seed & 0xFFFFu, seedHigh = seed >> 16;
  const uint32_t invLow = (~seed) & 0xFFFFu, invHigh = (~seed) >> 16;
  // With the test constants and seed 0x7F000001, key1_ is 0x1356 (0x0001 ^ 0x1357) below 0xDB96
  // (0xFFFE ^ 0x2468), so 0xDB961356. key2_ takes d_[3] for its low half and d_[2] for its high
  // half, giving 0x8FF06D34.
  key1_ = (seedLow ^ d_[0]) | ((invLow ^ d_[1]) << 16);
  key2_ = (seedHigh ^ d_[3]) | ((invHigh ^ d_[2]) << 16);

  // Keystream key: the seed bytes in wire order are the key's little-endian
  // bytes; the 16-byte Twofish key is those four bytes four times.
  uint8_t wire[4] = {static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                     static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed)};
  if (!rawSeed) {
    for (int i = 0; i < 4; ++i) wire[i] ^= static_cast<uint8_t>(e_ >> (8 * i));
  }
  uint8_t key[16];
  for (int i = 0; i < 16; ++i) key[i] = wire[i % 4];
  twofish_set_key(&twofish_, sizeof key, key);
  // The keystream starts as the bytes 0 to 255 encrypted in place.
  for (int i = 0; i < 256; ++i) block_[i] = static_cast<uint8_t>(i);
  twofish_encrypt(&twofish_, block_.size(), block_.data(), block_.data());
  // Kept apart because block_ is overwritten on refill, while the digest comes from the first
  // block.
  firstBlock_ = block_;
  blockUsed_ = 0;

  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, firstBlock_.size(), firstBlock_.data());
  md5_digest(&md5, digest_.size(), digest_.data());
  sentCount_ = 0;
}

void ShardCiphers::UndoLoginTransform(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) {
    b ^= static_cast<uint8_t>(key1_);
    // Both new keys are built from the old pair, and key2_ shifts twice per byte. The state runs
    // on between calls, so each byte must pass through once and in order.
    const uint32_t k1 = key1_, k2 = key2_;
    key1_ = ((k1 >> 1) | (k2 << 31)) ^ h_;
    uint32_t t = ((k2 >> 1) | (k1 << 31)) ^ f_;
    key2_ = ((t >> 1) | (k1 << 31)) ^ g_;
  }
}

void ShardCiphers::UndoKeystream(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) {
    // After 256 bytes the used block is encrypted again to make the next one.
    if (blockUsed_ == block_.size()) {
      twofish_encrypt(&twofish_, block_.size(), block_.data(), block_.data());
      blockUsed_ = 0;
    }
    b ^= block_[blockUsed_++];
  }
}

void ShardCiphers::ApplyDigest(std::span<uint8_t> bytes) {
  // The count runs on across packets: after a coded packet of 5 bytes, the next begins with
  // digest_[5].
  for (uint8_t& b : bytes) b ^= digest_[sentCount_++ & 15];
}

std::vector<uint8_t> ShardCiphers::EncodeForClient(std::span<const uint8_t> packet) {
  std::vector<uint8_t> coded = HuffmanEncodePacket(packet);
  ApplyDigest(coded);
  return coded;
}

// ---- client stream ------------------------------------------------------------

void ClientPacketSplitter::Feed(std::span<const uint8_t> bytes) {
  // Space is reclaimed only once everything has been consumed; until then start_ skips the packets
  // already handed out.
  if (start_ > 0 && start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<uint8_t>> ClientPacketSplitter::Next() {
  // Once the packet boundaries are lost they can't be found again, so the broken state lasts.
  if (broken_) return std::nullopt;
  const size_t have = pending_.size() - start_;
  if (have == 0) return std::nullopt;
  const uint8_t* p = pending_.data() + start_;
  const int32_t table = wiretables::PacketLength(p[0]);
  if (table < 0) {
    broken_ = true;
    return std::nullopt;
  }
  size_t length = static_cast<size_t>(table);
  if (table == wiretables::kVariable) {
    if (have < 3) return std::nullopt;
    // The length is big-endian and counts the id and itself: 0x00 0x0C means 12 bytes in all.
    // Below 3 it could not cover its own header.
    length = size_t{p[1]} << 8 | p[2];
    if (length < 3) {
      broken_ = true;
      return std::nullopt;
    }
  }
  // start_ hasn't moved, so a later call tries the same packet again with more bytes.
  if (have < length) return std::nullopt;
  std::vector<uint8_t> packet(p, p + length);
  start_ += length;
  return packet;
}

}  // namespace shard
