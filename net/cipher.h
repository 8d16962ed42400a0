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

// The constants both ends of a connection must agree on. They come from the
// login configuration; a constant that was never given (or was given out of
// range) is unset and counts as 0, so a server with other values sees
// garbage.
struct CipherSettings {
  std::optional<uint16_t> d1, d2, d3, d4;  // login-key derivation
  std::optional<uint32_t> e;               // keystream key personalisation
  std::optional<uint32_t> f, g, h;         // login-key stepping feedback
};

// The constants the client runs with, filled from the login configuration
// (global keys only, so a file a server pushes can never set them).
extern CipherSettings g_CipherSettings;

// The configuration keys, in the order d1, d2, d3, d4, e, f, g, h.
inline constexpr std::array<std::string_view, 8> kCipherSettingKeys = {
    "CipherD1", "CipherD2", "CipherD3", "CipherD4",
    "CipherE",  "CipherF",  "CipherG",  "CipherH"};

// A value: decimal digits, or "0x"/"0X" and hexadecimal digits, with blanks
// around it allowed. Anything else, or a value above `maxValue`, is nullopt.
std::optional<uint32_t> ParseCipherConstant(std::string_view text, uint32_t maxValue);

// Applies one configuration line. Returns false when `key` (matched ignoring
// case) is not one of kCipherSettingKeys; a value that does not parse, or
// that is out of range (D1-D4 16-bit, E-H 32-bit), leaves that key unset.
bool ApplyCipherSetting(CipherSettings& settings, std::string_view key, std::string_view value);

// The keys still unset, comma-separated ("" when every constant is set).
std::string UnsetCipherSettings(const CipherSettings& settings);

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
