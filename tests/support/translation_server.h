// A translation server for tests on the loopback address: it splits what
// the client sends into requests (u32 id, target and source words, a
// little-endian UTF-16 text ended by 0) and sends replies in any framing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace testsupport {

struct TranslationRequestRecord {
  uint32_t id = 0, target = 0, source = 0;
  std::u16string text;
};

class TranslationServer : public LoopbackServer {
 public:
  // Turns the client's translation client on, points it at this server,
  // starts it with the player's language `source` and accepts it; true
  // once connected.
  bool ConnectClient(const char* source);
  const std::vector<TranslationRequestRecord>& Requests() const { return requests_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 protected:
  void OnBytes(std::span<const uint8_t> bytes) override;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> pending_;
  std::vector<TranslationRequestRecord> requests_;
};

// A reply as the server writes it: u32 id, eight zero bytes, the text and
// its 0 unit, little-endian.
std::vector<uint8_t> TranslationReplyBytes(uint32_t id, std::u16string_view text);

}  // namespace testsupport
