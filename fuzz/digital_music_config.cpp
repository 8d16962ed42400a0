// The digital-music configuration file "MUSIC\DIGITAL\CONFIG.TXT".
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/digital_music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DigitalMusicConfig config = ParseDigitalMusicConfig(std::span<const uint8_t>(data, size));
  // Every track entry is a piece of the input.
  size_t bytes = 0;
  for (const auto& entry : config)
    for (const auto& trackEntry : entry.second) bytes += trackEntry.size();
  if (bytes > size) __builtin_trap();
  return 0;
}
