/*
 * Plays the server end of the translation protocol. Received bytes are kept whole for inspection
 * and also queued in pending_, from which finished requests are cut off one by one.
 */
#include "tests/support/translation_server.h"

#include "services/translation.h"

namespace testsupport {

namespace {
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

bool TranslationServer::ConnectClient(const char* source) {
  EnableTranslationClient();
  // The address and port are set before the client is started; Poll then lets this server accept
  // it.
  SetTranslationServerAddress(0x7F000001);
  SetTranslationServerPort(Port());
  InitTranslationClient();
  SetTranslationSourceLanguage(source);
  Poll(100);
  return Accepted();
}

void TranslationServer::OnBytes(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    bytes_.push_back(b);
    pending_.push_back(b);
  }
  // One read may bring several requests or only part of one, so the loop runs until no terminator
  // is left.
  for (;;) {
    size_t end = 0;
    // Stepping by whole units matters: in 61 00 00 01 the two zeros belong to different characters
    // and end nothing.
    for (size_t at = 12; at + 2 <= pending_.size(); at += 2)
      if (pending_[at] == 0 && pending_[at + 1] == 0) {
        end = at;
        break;
      }
    if (end == 0) return;
    TranslationRequestRecord r;
    r.id = Le32(pending_.data());
    r.target = Le32(pending_.data() + 4);
    r.source = Le32(pending_.data() + 8);
    for (size_t i = 12; i < end; i += 2) r.text.push_back(char16_t(pending_[i] | pending_[i + 1] << 8));
    requests_.push_back(r);
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(end + 2));
  }
}

std::vector<uint8_t> TranslationReplyBytes(uint32_t id, std::u16string_view text) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(id >> (8 * i)));
  for (int i = 0; i < 8; ++i) out.push_back(0);
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

}  // namespace testsupport
