// The help index reader on arbitrary bytes, then every page built from it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "services/help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetHelpState();
  LoadHelpIndexFromBytes(std::span<const uint8_t>(data, size));
  std::u16string page;
  BuildHelpIndexPage(page);
  int32_t count = 0;
  for (const auto& [id, topic] : HelpTopicMap) {
    BuildTopicPage(id, page);
    BuildRelatedTopicsPage(id, page);
    if (++count == 64) break;
  }
  ResetHelpState();
  return 0;
}
