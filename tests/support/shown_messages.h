// What the system-message stack shows, for tests of code that tells the
// player something: fonts so that 8-bit messages show at all, and the live
// system texts as "ShowSystemMessage:hue:font:text" (8-bit) or
// "ShowSystemMessageWide:hue:font:text" (UTF-16, as UTF-8), oldest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CConnection;

namespace testsupport {

// Installs block ASCII fonts when font 3 is missing (8-bit messages show
// only in a font that exists) and clears what was shown.
void PrepareShownMessages();
// Forgets what was shown (the journal and the system stack).
void ClearShownMessages();
// The system texts the journal holds since the last clear, oldest first.
std::vector<std::string> ShownMessages();
// True when a shown message starts with `prefix`.
bool HasShownMessage(std::string_view prefix);
size_t ShownMessagesStartingWith(std::string_view prefix);

// The texts (as UTF-8) of the plain speech requests 0xAD among packets as
// they go on the wire unencrypted; other packets are skipped.
std::vector<std::string> SpeechTexts(std::span<const uint8_t> wire);

// Makes an unconnected connection the main connection for a test, so that
// what the client sends can be read; the previous one comes back after.
class SpeechCapture {
 public:
  SpeechCapture();
  ~SpeechCapture();
  SpeechCapture(const SpeechCapture&) = delete;
  SpeechCapture& operator=(const SpeechCapture&) = delete;
  std::vector<std::string> Spoken() const;
  std::span<const uint8_t> Wire() const;
  void Clear();

 private:
  CConnection* connection_;
  CConnection* saved_;
};

}  // namespace testsupport
