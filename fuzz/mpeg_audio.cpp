// Fuzz target: the MPEG audio decoder on arbitrary bytes, read to the end,
// then rewound and read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/mpeg_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CMp3StreamDecoder decoder;
  if (decoder.Open(data, size) != 0) return 0;
  std::vector<uint8_t> pcm(4096);
  for (int pass = 0; pass < 2; ++pass) {
    // Each Read consumes at least one frame of at least 21 bytes, or ends.
    for (size_t i = 0; i <= size; ++i) {
      if (decoder.Read(pcm.data(), static_cast<int32_t>(pcm.size())) < static_cast<int32_t>(pcm.size())) break;
    }
    decoder.Rewind();
  }
  decoder.Close();
  return 0;
}
