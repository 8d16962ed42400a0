/*
 * Builds the contents of key-name and macro files as strings, leaving it to the caller to store
 * them.
 */
#include "tests/support/macro_writers.h"

#include "platform/keyboard.h"

namespace testdata {

std::string KeyNamesFile() {
  std::string out;
  for (uint32_t scan = 0; scan < platform::kKeyScanCodes; ++scan) {
    out += platform::DefaultKeyName(scan);
    out += "\r\n";
  }
  return out;
}

std::string MacroHeader(std::string_view key, int ctrl, int alt, int shift) {
  std::string out(key);
  out += ' ';
  // Each flag becomes one character, so it must lie in 0 to 9.
  out += char('0' + ctrl);
  out += ' ';
  out += char('0' + alt);
  out += ' ';
  out += char('0' + shift);
  return out + "\r\n";
}

std::string MacroActionLine(std::u16string_view text) {
  std::string out = "+";
  for (char16_t u : text) {
    // Low byte first: 'A' becomes 0x41 0x00.
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out + "\r\n";
}

std::string MacroActionLine(std::string_view text) {
  std::u16string wide;
  // Without the unsigned step, a signed char 0xE9 would widen to 0xFFE9.
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return MacroActionLine(std::u16string_view(wide));
}

}  // namespace testdata
