// The macro file: the key names and the macro list read from bytes, saved
// and read back, which must give the same file.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/keyboard.h"
#include "tools/macros.h"
#include "world/spells.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  static const bool once = (BuildSpellTable(), true);
  (void)once;
  fuzz::Input in(data, size);
  const uint8_t mode = in.U8();
  const std::span<const uint8_t> rest = in.Rest();
  if (mode & 1) {
    // The built-in names as the key-name file.
    std::string names;
    for (uint32_t scan = 0; scan < platform::kKeyScanCodes; ++scan)
      names += std::string(platform::DefaultKeyName(scan)) + "\r\n";
    ReadKeyNames(std::span(reinterpret_cast<const uint8_t*>(names.data()), names.size()));
  } else {
    // The key names from the input itself.
    ReadKeyNames(rest);
  }
  ReadMacroFile(rest);
  const std::string saved = FormatMacroFile();
  ReadMacroFile(std::span(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()));
  if (FormatMacroFile() != saved) std::abort();
  FreeMacros();
  return 0;
}
