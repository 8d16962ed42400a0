// Seed, login-phase transform, game keystream and receive digest.
#include "net/cipher.h"

#include <nettle/md5.h>

#include <cstring>

CipherSettings g_CipherSettings;

namespace {

uint32_t g_loginSeed = 0;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

int DigitValue(char c, unsigned base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return (v >= 0 && static_cast<unsigned>(v) < base) ? v : -1;
}

uint32_t ValueOr0(const std::optional<uint16_t>& v) { return v.value_or(0); }
uint32_t ValueOr0(const std::optional<uint32_t>& v) { return v.value_or(0); }

}  // namespace

std::optional<uint32_t> ParseCipherConstant(std::string_view text, uint32_t maxValue) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    const int d = DigitValue(c, base);
    if (d < 0) return std::nullopt;
    value = value * base + static_cast<unsigned>(d);
    if (value > maxValue) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

bool ApplyCipherSetting(CipherSettings& settings, std::string_view key, std::string_view value) {
  std::optional<uint16_t>* narrow[4] = {&settings.d1, &settings.d2, &settings.d3, &settings.d4};
  std::optional<uint32_t>* wide[4] = {&settings.e, &settings.f, &settings.g, &settings.h};
  for (size_t i = 0; i < kCipherSettingKeys.size(); ++i) {
    if (!EqualsIgnoringCase(key, kCipherSettingKeys[i])) continue;
    if (i < 4) {
      const auto v = ParseCipherConstant(value, 0xFFFF);
      *narrow[i] = v ? std::optional<uint16_t>(static_cast<uint16_t>(*v)) : std::nullopt;
    } else {
      *wide[i - 4] = ParseCipherConstant(value, 0xFFFFFFFFu);
    }
    return true;
  }
  return false;
}

std::string UnsetCipherSettings(const CipherSettings& settings) {
  const bool set[8] = {settings.d1.has_value(), settings.d2.has_value(), settings.d3.has_value(),
                       settings.d4.has_value(), settings.e.has_value(),  settings.f.has_value(),
                       settings.g.has_value(),  settings.h.has_value()};
  std::string names;
  for (size_t i = 0; i < 8; ++i) {
    if (set[i]) continue;
    if (!names.empty()) names += ", ";
    names += kCipherSettingKeys[i];
  }
  return names;
}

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
  key1_ = ((notLow ^ ValueOr0(settings.d2)) << 16) | (low ^ ValueOr0(settings.d1));
  key2_ = ((notHigh ^ ValueOr0(settings.d3)) << 16) | (high ^ ValueOr0(settings.d4));
  f_ = ValueOr0(settings.f);
  g_ = ValueOr0(settings.g);
  h_ = ValueOr0(settings.h);
}

void CLoginCipher::Reset() { key1_ = key2_ = f_ = g_ = h_ = 0; }

void CLoginCipher::Transform(std::span<uint8_t> bytes) {
  uint32_t k1 = key1_;
  uint32_t k2 = key2_;
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(b ^ (k1 & 0xFF));
    const uint32_t n1 = ((k1 >> 1) | (k2 << 31)) ^ h_;
    const uint32_t n2 = (((((k2 >> 1) | (k1 << 31)) ^ f_) >> 1) | (k1 << 31)) ^ g_;
    k1 = n1;
    k2 = n2;
  }
  key1_ = k1;
  key2_ = k2;
}

// ---- game phase -------------------------------------------------------------

uint32_t StreamCipherKey(uint32_t seed, bool rawSeed, const CipherSettings& settings) {
  const auto wire = SeedWireBytes(seed);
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
    keyBytes[i] = static_cast<uint8_t>(key >> (8 * (i % 4)));
  }
  twofish128_set_key(&context_, keyBytes);
  for (size_t i = 0; i < kBlockSize; ++i) block_[i] = static_cast<uint8_t>(i);
  twofish_encrypt(&context_, kBlockSize, block_.data(), block_.data());
}

void CStreamCipher::Crypt(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) {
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
  for (uint8_t& b : bytes) b ^= digest_[counter_++ % digest_.size()];
}
