// The session's own files: "chardata.mul", "speech.mul", the obscene-word
// list and the ignore list, all read from the same bytes.
#include <cstdint>
#include <span>

#include "core/session.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  ParseCharData(bytes);
  ParseSpeechKeywords(bytes);
  for (const SpeechKeyword& k : GetSpeechKeywords())
    if (k.text.size() > size) __builtin_trap();
  FreeSpeechKeywords();
  ParseObsceneWords(bytes);
  if (g_ObsceneWordCount < 0 || g_ObsceneWordCount > kMaxObsceneWords) __builtin_trap();
  ParseIgnoreList(bytes);
  if (g_IgnoreCount < 0 || g_IgnoreCount > kMaxIgnored) __builtin_trap();
  IsIgnored(0x12345678);
  size_t offset = 0;
  int lines = 0;
  while (ReadScrambledLine(bytes, offset) && lines++ < 100000) {
    if (offset > size) __builtin_trap();
  }
  return 0;
}
