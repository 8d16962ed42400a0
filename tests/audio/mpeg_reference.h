// Decoding with libmpg123, the reference the tests compare our decoder with,
// and the comparison itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mpegtest {

struct Decoded {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  std::vector<int16_t> samples;  // interleaved
};

// libmpg123 with gapless decoding off and 16-bit output.
Decoded DecodeWithMpg123(std::span<const uint8_t> stream);
// Our decoder, reading everything it gives, from a heap copy of exactly the
// stream's size.
Decoded DecodeWithOurs(std::span<const uint8_t> stream, int32_t chunkBytes = 4096);

struct Comparison {
  int64_t compared = 0;     // samples compared
  int32_t maxDiff = 0;
  double rms = 0.0;
};
// Compares ours[n] with reference[n + shift], sample by sample.
Comparison Compare(const Decoded& ours, const Decoded& reference, int32_t shift);
// The shift (in samples per channel, 0..maxShift) that matches best.
int32_t BestShift(const Decoded& ours, const Decoded& reference, int32_t maxShift);

}  // namespace mpegtest
