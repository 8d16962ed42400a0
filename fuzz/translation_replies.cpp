// Bytes from the translation server, in the pieces a receive would give
// them (the first byte chooses the size), through the reply framing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "services/translation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = static_cast<size_t>(data[0]) * 8 + 1;
  std::span<const uint8_t> rest(data + 1, size - 1);
  TranslationReplyFramer framer;
  int32_t id = 0;
  std::u16string text;
  while (!rest.empty() && !framer.Broken()) {
    const size_t n = rest.size() < piece ? rest.size() : piece;
    framer.Feed(rest.first(n));
    rest = rest.subspan(n);
    while (framer.Next(id, text)) {
    }
  }
  return 0;
}
