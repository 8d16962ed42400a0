// A "/s" message list, a "/r" body and a "/b" address list from the server,
// as little-endian UTF-16.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/message_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  ParseMessageList(text);
  FindMessageBody(text);
  for (int32_t i = 0; i < MessageCount(); ++i) ParseMessageHeader(text, 0, i + 1);
  ParseAddressList(text);
  ClearMessages();
  ClearAddressBook();
  return 0;
}
