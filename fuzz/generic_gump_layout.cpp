// Fuzz target: a generic gump's layout text through the pure parse, with two
// text lines, and the templates of its localized messages.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/server_gumps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::u16string> lines{u"first", u"second line"};
  const GenericLayout layout = CGenericGump::ParseLayout({data, size}, lines);
  (void)layout;
  std::u16string templ(data, data + size);
  const std::vector<std::u16string> arguments{u"one", u"#1000"};
  (void)FormatLocalizedTemplate(templ, arguments);
  return 0;
}
