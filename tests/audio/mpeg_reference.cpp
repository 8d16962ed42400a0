/*
 * Decodes an MPEG audio stream both with libmpg123 and with CMp3StreamDecoder, then measures how
 * far the two results differ. Both decoders fill the same Decoded structure with interleaved
 * 16-bit samples. Since they may start at different points, BestShift first finds the offset in
 * samples per channel, and Compare then takes that shift to give the largest and the root mean
 * square difference.
 */
#include "tests/audio/mpeg_reference.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "audio/mpeg_audio.h"

namespace mpegtest {

Decoded DecodeWithMpg123(std::span<const uint8_t> stream) {
  Decoded d;
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return d;
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Clears the accepted formats, so that only 16-bit output at the rates listed below remains, in
  // mono or stereo as the stream has it.
  mpg123_format_none(mh);
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
    mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(mh);
  mpg123_feed(mh, stream.data(), stream.size());
  std::vector<unsigned char> buf(65536);
  for (;;) {
    size_t done = 0;
    const int r = mpg123_read(mh, buf.data(), buf.size(), &done);
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int ch = 0, enc = 0;
      mpg123_getformat(mh, &rate, &ch, &enc);
      d.sampleRate = static_cast<int32_t>(rate);
      d.channels = ch;
    }
    // done counts bytes, two to a sample. The samples are stored before the result is checked, so
    // data that comes with the last result is kept.
    const size_t n = done / 2;
    const size_t old = d.samples.size();
    d.samples.resize(old + n);
    if (n) std::memcpy(d.samples.data() + old, buf.data(), n * 2);
    // The whole stream was fed at once, so a request for more data means the end, just as an error
    // does.
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
  }
  mpg123_delete(mh);
  return d;
}

Decoded DecodeWithOurs(std::span<const uint8_t> stream, int32_t chunkBytes) {
  Decoded d;
  // An exact-size heap copy, so that AddressSanitizer sees any read past it.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(stream.size(), 1)]);
  if (!stream.empty()) std::memcpy(copy.get(), stream.data(), stream.size());
  auto decoder = std::make_unique<CMp3StreamDecoder>();
  if (decoder->Open(copy.get(), stream.size()) != 0) return d;
  d.sampleRate = decoder->GetSampleRate();
  d.channels = decoder->GetChannels();
  std::vector<uint8_t> buf(static_cast<size_t>(chunkBytes));
  for (;;) {
    const int32_t n = decoder->Read(buf.data(), chunkBytes);
    const size_t old = d.samples.size();
    d.samples.resize(old + static_cast<size_t>(n) / 2);
    if (n > 1) std::memcpy(d.samples.data() + old, buf.data(), static_cast<size_t>(n / 2) * 2);
    // A read that doesn't fill the buffer is taken as the end of the stream.
    if (n < chunkBytes) break;
  }
  return d;
}

Comparison Compare(const Decoded& ours, const Decoded& reference, int32_t shift) {
  Comparison c;
  // The shift counts samples per channel: 529 in stereo skips 1058 interleaved values. A shift
  // past the reference returns with compared at 0.
  const size_t offset = static_cast<size_t>(shift) * static_cast<size_t>(std::max(reference.channels, 1));
  if (offset >= reference.samples.size()) return c;
  const size_t n = std::min(ours.samples.size(), reference.samples.size() - offset);
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t diff = std::abs(int32_t{ours.samples[i]} - reference.samples[i + offset]);
    c.maxDiff = std::max(c.maxDiff, diff);
    // The square is taken in double, since a difference of 65535 squared doesn't fit in 32 bits.
    sum += static_cast<double>(diff) * diff;
  }
  c.compared = static_cast<int64_t>(n);
  c.rms = n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
  return c;
}

int32_t BestShift(const Decoded& ours, const Decoded& reference, int32_t maxShift) {
  const size_t ch = static_cast<size_t>(std::max(reference.channels, 1));
  // A window from the middle of our output.
  const size_t window = std::min<size_t>(2048 * ch, ours.samples.size() / 2);
  // Starting a quarter in with at most half the length keeps the window inside our output. 10000
  // stereo samples give start 2500 and window 4096.
  const size_t start = ours.samples.size() / 4;
  double best = std::numeric_limits<double>::max();
  int32_t bestShift = -1;
  for (int32_t shift = 0; shift <= maxShift; ++shift) {
    const size_t offset = static_cast<size_t>(shift) * ch;
    // Larger shifts would only reach further, so the search stops. If even shift 0 doesn't fit,
    // the result is -1.
    if (start + window + offset > reference.samples.size()) break;
    double sum = 0.0;
    for (size_t i = 0; i < window; ++i) {
      const double diff = double(ours.samples[start + i]) - reference.samples[start + i + offset];
      sum += diff * diff;
    }
    // The strict comparison keeps the smallest shift among equals.
    if (sum < best) {
      best = sum;
      bestShift = shift;
    }
  }
  return bestShift;
}

}  // namespace mpegtest
