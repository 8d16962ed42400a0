// The byte transforms of a server connection: the 4-byte seed, the
// login-phase transform of what the client sends before the game phase, the
// game-phase keystream over what it sends after, and the digest XOR over
// what it receives in the game phase.
//
// These transforms only let the servers recognise the client; they do not
// make the channel confidential.
#pragma once

#include <nettle/twofish.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/cipher_settings.h"

// The process-wide login seed: 0 at start; the first connection stores the
// local IPv4 address in it, the relay packet replaces it with its key.
uint32_t GetLoginSeed();
void SetLoginSeed(uint32_t seed);

// The seed as it goes on the wire, most significant byte first, untransformed.
std::array<uint8_t, 4> SeedWireBytes(uint32_t seed);

// The login-phase transform: each byte is XORed with the low byte of key 1,
// then both keys step.
class CLoginCipher {
 public:
  void Init(uint32_t seed, const CipherSettings& settings);  // derives the keys
  void Reset();                                              // keys and constants 0
  void Transform(std::span<uint8_t> bytes);                  // in place
  uint32_t Key1() const { return key1_; }
  uint32_t Key2() const { return key2_; }

 private:
  uint32_t key1_ = 0, key2_ = 0;
  uint32_t f_ = 0, g_ = 0, h_ = 0;
};

// The key word of the game keystream for a seed: the seed's wire bytes read
// as a little-endian u32, XORed with E unless the connection is keyed with
// the raw seed.
uint32_t StreamCipherKey(uint32_t seed, bool rawSeed, const CipherSettings& settings);

// The game keystream: Twofish (128-bit key = the key word's little-endian
// bytes four times) in ECB mode over a 256-byte block that starts as the
// bytes 0..255 and is encrypted again each time it is used up.
class CStreamCipher {
 public:
  static constexpr size_t kBlockSize = 256;

  CStreamCipher();
  void Init(uint32_t key);
  void Crypt(std::span<uint8_t> bytes);  // XORs in place, one keystream byte each
  void ResetIndex() { index_ = 0; }
  const std::array<uint8_t, kBlockSize>& Keystream() const { return block_; }
  size_t Index() const { return index_; }

 private:
  twofish_ctx context_;
  std::array<uint8_t, kBlockSize> block_{};
  size_t index_ = 0;  // 0..256; 256 = block used up
};

// The XOR over bytes received in the game phase: the MD5 digest of the
// keystream's first block, cycled byte by byte.
class CReceiveDigest {
 public:
  // Call right after CStreamCipher::Init, before any byte is taken.
  void Init(const CStreamCipher& cipher);
  void Reset();
  void Apply(std::span<uint8_t> bytes);  // in arrival order
  const std::array<uint8_t, 16>& Digest() const { return digest_; }
  uint32_t Counter() const { return counter_; }  // bytes so treated

 private:
  std::array<uint8_t, 16> digest_{};
  uint32_t counter_ = 0;
};
