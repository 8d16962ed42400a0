// Seed, login-phase transform, game keystream and receive digest.
#include "net/cipher.h"

#include <nettle/md5.h>

#include <cstring>

namespace {

uint32_t g_loginSeed = 0;

// An unset setting counts as 0, which leaves the value it is XORed with unchanged.
uint32_t ValueOr0(const std::optional<uint16_t>& v) { return v.value_or(0); }
uint32_t ValueOr0(const std::optional<uint32_t>& v) { return v.value_or(0); }

}  // namespace

uint32_t GetLoginSeed() { return g_loginSeed; }
void SetLoginSeed(uint32_t seed) { g_loginSeed = seed; }

std::array<uint8_t, 4> SeedWireBytes(uint32_t seed) {
  return {static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
          static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed)};
}

// ---- login phase ------------------------------------------------------------

void CLoginCipher::Init(uint32_t seed, const CipherSettings& settings) {
  const uint32_t low = seed & 0xFFFF;
  const uint32_t high = seed >> 16;
  const uint32_t notLow = ~seed & 0xFFFF;
  const uint32_t notHigh = ~seed >> 16;
  // Each key pairs an inverted half of the seed above a plain half. With no settings, seed
  // 0x01020304 gives key1_ 0xFCFB0304 and key2_ 0xFEFD0102.
  key1_ = ((notLow ^ ValueOr0(settings.d2)) << 16) | (low ^ ValueOr0(settings.d1));
  key2_ = ((notHigh ^ ValueOr0(settings.d3)) << 16) | (high ^ ValueOr0(settings.d4));
  f_ = ValueOr0(settings.f);
  g_ = ValueOr0(settings.g);
  h_ = ValueOr0(settings.h);
}

// With the keys and constants all 0, Transform leaves bytes as they are.
void CLoginCipher::Reset() { key1_ = key2_ = f_ = g_ = h_ = 0; }

void CLoginCipher::Transform(std::span<uint8_t> bytes) {
  uint32_t k1 = key1_;
  uint32_t k2 = key2_;
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(b ^ (k1 & 0xFF));
    // Both new keys come from the old pair, so neither may be assigned before the other is
    // computed. Key 2 shifts twice, taking the low bit of key 1 in at the top each time.
    const uint32_t n1 = ((k1 >> 1) | (k2 << 31)) ^ h_;
    const uint32_t n2 = (((((k2 >> 1) | (k1 << 31)) ^ f_) >> 1) | (k1 << 31)) ^ g_;
    k1 = n1;
    k2 = n2;
  }
  // Kept for the next call: a stream split over several calls transforms as if given in one.
  key1_ = k1;
  key2_ = k2;
}

// ---- game phase -------------------------------------------------------------

uint32_t StreamCipherKey(uint32_t seed, bool rawSeed, const CipherSettings& settings) {
  const auto wire = SeedWireBytes(seed);
  // The result is the seed byte-swapped: 0x01020304 becomes 0x04030201.
  uint32_t key = uint32_t{wire[0]} | uint32_t{wire[1]} << 8 | uint32_t{wire[2]} << 16 |
                 uint32_t{wire[3]} << 24;
  if (!rawSeed) key ^= ValueOr0(settings.e);
  return key;
}

CStreamCipher::CStreamCipher() { std::memset(&context_, 0, sizeof context_); }

void CStreamCipher::Init(uint32_t key) {
  index_ = 0;
  uint8_t keyBytes[16];
  for (size_t i = 0; i < sizeof keyBytes; ++i) {
    // Key 0x04030201 gives 01 02 03 04, four times over.
    keyBytes[i] = static_cast<uint8_t>(key >> (8 * (i % 4)));
  }
  twofish128_set_key(&context_, keyBytes);
  for (size_t i = 0; i < kBlockSize; ++i) block_[i] = static_cast<uint8_t>(i);
  twofish_encrypt(&context_, kBlockSize, block_.data(), block_.data());
}

void CStreamCipher::Crypt(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) {
    // Refilled only when another byte is needed, so Keystream() still shows the first block after
    // exactly 256 bytes.
    if (index_ == kBlockSize) {
      twofish_encrypt(&context_, kBlockSize, block_.data(), block_.data());
      index_ = 0;
    }
    b ^= block_[index_++];
  }
}

void CReceiveDigest::Init(const CStreamCipher& cipher) {
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, cipher.Keystream().size(), cipher.Keystream().data());
  md5_digest(&md5, digest_.size(), digest_.data());
  counter_ = 0;
}

void CReceiveDigest::Reset() {
  digest_.fill(0);
  counter_ = 0;
}

void CReceiveDigest::Apply(std::span<uint8_t> bytes) {
  // The position carries over between calls; byte 17 uses digest byte 0 again. When the counter
  // wraps at 2^32, a multiple of 16, the cycle stays in step.
  for (uint8_t& b : bytes) b ^= digest_[counter_++ % digest_.size()];
}
