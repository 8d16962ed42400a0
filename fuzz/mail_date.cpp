// The "Date: " text of a mail header.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "services/message_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::tm fields{};
  ParseMailDate(fields, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
