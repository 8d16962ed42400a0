// Small UTF-16 helpers shared by the messenger protocol and its stores.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace messenger_text {

inline char16_t FoldAZ(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// True when `text` begins with `prefix`, A-Z folded.
inline bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FoldAZ(text[i]) != FoldAZ(prefix[i])) return false;
  }
  return true;
}

// An optional sign and decimal digits at `pos`, moving `pos` past them. A
// value outside the 32-bit range, or no digit, counts as no number (pos
// unchanged).
inline std::optional<int32_t> ReadDecimal(std::u16string_view text, size_t& pos) {
  size_t p = pos;
  bool negative = false;
  if (p < text.size() && (text[p] == u'-' || text[p] == u'+')) {
    negative = text[p] == u'-';
    ++p;
  }
  const size_t digits = p;
  int64_t value = 0;
  while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
    value = value * 10 + (text[p] - u'0');
    if (value > int64_t{1} << 31) return std::nullopt;
    ++p;
  }
  if (p == digits) return std::nullopt;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  pos = p;
  return static_cast<int32_t>(value);
}

inline std::u16string Widen(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

inline std::u16string DecimalText(int64_t value) { return Widen(std::to_string(value)); }

// At most kMessengerFieldUnits units.
inline std::u16string Field(std::u16string_view text, size_t capacity = 256) {
  return std::u16string(text.substr(0, capacity - 1));
}

}  // namespace messenger_text
