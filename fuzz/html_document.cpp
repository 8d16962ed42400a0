// The HTML dialect of server and help texts: parsing, measuring and drawing
// a document made from UTF-16LE bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ui/html_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  // The first byte picks the document flags, the rest is the text.
  if (bytes.empty()) return 0;
  const uint32_t flags = uint32_t(bytes[0]) * 0x0101u;
  ParseHtmlBytes(bytes.subspan(1), flags);
  return 0;
}
