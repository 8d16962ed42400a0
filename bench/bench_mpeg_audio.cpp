// MPEG audio decoding: our decoder beside libmpg123 on the same stream, 20 s
// of a tone mixture with clicks at 44.1 kHz, encoded when the program starts
// (layer III joint stereo at 128 and 320 kbit/s, layer II stereo at
// 192 kbit/s). libmpg123 runs with gapless decoding off, 16-bit output and
// its default decoder, single-threaded like ours. The Ratio benchmarks time
// one decode of each per iteration and report ours / libmpg123.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/mpeg_audio.h"
#include "tests/support/mpeg_writers.h"

namespace {

const std::vector<uint8_t>& Stream(int which) {
  static std::map<int, std::vector<uint8_t>> streams;
  auto it = streams.find(which);
  if (it != streams.end()) return it->second;
  // Correlated channels, so that joint stereo does use middle/side.
  const auto signal = testsupport::MakeCorrelatedStereo(44100, 20.0);
  testsupport::EncodeOptions options;
  if (which == 2) {
    options.encoder = "mp2";
    options.bitRate = 192000;
  } else {
    options.encoder = "libmp3lame";
    options.bitRate = which == 320 ? 320000 : 128000;
    options.jointStereo = true;
  }
  return streams[which] = testsupport::EncodeMpegAudio(signal, options);
}

std::vector<uint8_t>& PcmBuffer() {
  static std::vector<uint8_t> pcm(44100 * 4 * 22);
  return pcm;
}

int64_t DecodeOurs(const std::vector<uint8_t>& stream) {
  static CMp3StreamDecoder decoder;
  if (decoder.Open(stream.data(), stream.size()) != 0) return 0;
  auto& pcm = PcmBuffer();
  int64_t total = 0;
  for (;;) {
    const int32_t n = decoder.Read(pcm.data() + total, 65536);
    total += n;
    if (n < 65536) break;
  }
  decoder.Close();
  return total;
}

std::string g_decoderName;

int64_t DecodeMpg123(const std::vector<uint8_t>& stream) {
  static bool initialised = [] {
    mpg123_init();
    return true;
  }();
  (void)initialised;
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return 0;
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(mh);
  mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(mh);
  mpg123_feed(mh, stream.data(), stream.size());
  auto& pcm = PcmBuffer();
  int64_t total = 0;
  for (;;) {
    size_t done = 0;
    const int r = mpg123_read(mh, pcm.data() + total, 65536, &done);
    total += static_cast<int64_t>(done);
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
  }
  if (g_decoderName.empty() && mpg123_current_decoder(mh)) g_decoderName = mpg123_current_decoder(mh);
  mpg123_delete(mh);
  return total;
}

void BM_MpegDecodeOurs(benchmark::State& state) {
  const auto& stream = Stream(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DecodeOurs(stream));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}

void BM_MpegDecodeMpg123(benchmark::State& state) {
  const auto& stream = Stream(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DecodeMpg123(stream));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
  state.SetLabel("libmpg123 decoder " + g_decoderName);
}

void BM_MpegDecodeRatio(benchmark::State& state) {
  const auto& stream = Stream(static_cast<int>(state.range(0)));
  double ours = 0.0, reference = 0.0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(DecodeOurs(stream));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(DecodeMpg123(stream));
    const auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    reference += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ours_ms"] = ours * 1000.0 / static_cast<double>(state.iterations());
  state.counters["mpg123_ms"] = reference * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ratio"] = reference > 0 ? ours / reference : 0.0;
  state.SetLabel("libmpg123 decoder " + g_decoderName + ", goal ratio <= 1.5");
}

// Argument: 128 or 320 for layer III at that bit rate, 2 for layer II.
BENCHMARK(BM_MpegDecodeOurs)->Arg(128)->Arg(320)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MpegDecodeMpg123)->Arg(128)->Arg(320)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MpegDecodeRatio)->Arg(128)->Arg(320)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
