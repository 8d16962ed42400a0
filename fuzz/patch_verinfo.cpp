// The pending-patch command file and "verinfo": commands parsed (never
// carried out here: they move files), their names confined to a sandbox,
// and version entries parsed, formatted and parsed again.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/patch.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& base = fuzz::Sandbox();
  const std::span<const uint8_t> bytes(data, size);
  for (const PatchCommand& c : ParsePatchCommands(bytes)) {
    for (const std::string& name : {c.first, c.second}) {
      const std::string path = ConfinePatchPath(name, base);
      if (!path.empty() && path.compare(0, base.size(), base) != 0) __builtin_trap();
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<VerInfoEntry> entries;
  if (ParseVerInfo(text, entries, 64)) {
    if (entries.size() > 64) __builtin_trap();
    const std::string again = FormatVerInfo(entries);
    std::vector<VerInfoEntry> reread;
    ParseVerInfo(again, reread, 64);
  }
  return 0;
}
