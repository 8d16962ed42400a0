// The configuration files: every line applied as "vl.cfg" or a login file
// would be, and as a per-character file. Host names are never looked up:
// inputs naming a direct server by name are left out, since resolving it
// would ask the network.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/config.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto names = [&](std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           }) != text.end();
  };
  if (names("editserver")) return 0;
  const uint8_t mode = data[0];
  ResetConfigState();
  ApplyConfigBytes(std::span<const uint8_t>(data + 1, size - 1), mode & 1, mode & 2);
  IsDirectServerMode();
  ResetConfigState();
  fuzz::EndInput();
  return 0;
}
