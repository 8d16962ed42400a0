/*
 * Turns the text of configuration lines into the optional numbers and bytes of a CipherSettings.
 * ApplyCipherSetting matches the key, hands the value to one of two parsers and stores the result,
 * so a value that does not parse clears what an earlier line had set. UnsetCipherSettings then
 * names the constants still without a value. Both functions rely on the order of
 * kCipherSettingKeys, so their local arrays must change together with it.
 */
#include "core/cipher_settings.h"

CipherSettings g_CipherSettings;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The digit is valued as hexadecimal first and then held against the base, so 'a' gives 10 in base
// 16 but -1 in base 10.
int DigitValue(char c, unsigned base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return (v >= 0 && static_cast<unsigned>(v) < base) ? v : -1;
}

}  // namespace

std::optional<uint32_t> ParseCipherConstant(std::string_view text, uint32_t maxValue) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  unsigned base = 10;
  // A bare "0x" is too short to lose its prefix and then fails at the 'x', which is no decimal
  // digit.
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
    // Testing after each digit keeps the 64-bit value from overflowing, however long the text is.
    if (value > maxValue) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<std::array<uint8_t, 16>> ParseProbeScramble(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.size() != 32) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < 32; ++i) {
    const int d = DigitValue(text[i], 16);
    if (d < 0) return std::nullopt;
    // Two digits make one byte, high half first: "A5" gives 0x0A, then 0xA5.
    bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] << 4 | d);
  }
  return bytes;
}

bool ApplyCipherSetting(CipherSettings& settings, std::string_view key, std::string_view value) {
  if (EqualsIgnoringCase(key, kProbeScrambleKey)) {
    settings.probeScramble = ParseProbeScramble(value);
    return true;
  }
  std::optional<uint16_t>* narrow[4] = {&settings.d1, &settings.d2, &settings.d3, &settings.d4};
  std::optional<uint32_t>* wide[4] = {&settings.e, &settings.f, &settings.g, &settings.h};
  for (size_t i = 0; i < kCipherSettingKeys.size(); ++i) {
    if (!EqualsIgnoringCase(key, kCipherSettingKeys[i])) continue;
    // The first four keys are 16-bit, so 0x10000 leaves D1 unset but is accepted for E.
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
