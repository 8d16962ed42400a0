// The IFF reader and what is read through it: the localised string tables
// and the language list.
#include <cstdint>
#include <span>

#include "core/iff_reader.h"
#include "core/language.h"
#include "core/string_table.h"
#include "fuzz/fuzz_support.h"

namespace {

// Walks every block the reader will enter, depth first.
void Walk(CIffReader& reader, int depth) {
  int steps = 0;
  while (!reader.AtEndOfBlock() && steps++ < 256) {
    if (reader.IsForm(0) && depth < 80) {
      if (!reader.EnterForm(0)) return;
      Walk(reader, depth + 1);
      reader.ExitForm(0);
      continue;
    }
    const uint32_t tag = reader.PeekTag();
    if (tag == 0 || !reader.EnterChunk(tag)) return;
    char text[16];
    reader.ReadString(text, sizeof text);
    reader.ReadU32(steps & 1);
    reader.Skip(reader.BytesLeft() / 2);
    reader.ExitChunk(tag, steps & 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  const std::span<const uint8_t> bytes(data, size);
  {
    CIffReader reader(bytes);
    reader.SetFileName("fuzz.iff");
    Walk(reader, 0);
  }
  CStringTable table;
  table.Parse("fuzz", bytes);
  const int32_t count = table.GetCount();
  if (static_cast<size_t>(count) > size) __builtin_trap();
  for (uint32_t key = 0; key < 8; ++key) table.FindEntry(key);
  table.FindEntry(0xFFFFFFFFu);
  int32_t index = 0;
  table.FindByTime(0, index);
  table.FindByTime(-1, index);
  ParseLanguageList(bytes);
  fuzz::EndInput();
  return 0;
}
