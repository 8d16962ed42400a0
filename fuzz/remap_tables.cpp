// The .def remap tables: every variant's reading of a file, then lookups of
// the ids it names and of a few it does not.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/remap.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  const std::span<const uint8_t> bytes(data, size);
  std::unique_ptr<CDefRemapTable> tables[] = {
      std::make_unique<CDefRemapTable>(), std::make_unique<CSoundDefRemapTable>(),
      std::make_unique<CArtDefRemapTable>(), std::make_unique<CBodyDefRemapTable>()};
  for (auto& table : tables) {
    table->LoadBytes(bytes);
    if (table->Size() > size) __builtin_trap();
    for (int32_t id : {0, 1, 2, 400, 0x3FFF, 0x4000, 0xFFFF, 0x10000, -1})
      table->Lookup(id, static_cast<uint32_t>(id) * 7u);
  }
  // Every line on its own as well.
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      CDefRemapTable::ParseLine(
          std::string_view(reinterpret_cast<const char*>(data) + start, i - start));
      start = i + 1;
    }
  }
  return 0;
}
