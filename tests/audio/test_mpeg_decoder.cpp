// Header and stream rules of the MPEG audio decoder, its exact conversions
// and constants, and the SSE2 synthesis kernels against the portable ones.
#include <gtest/gtest.h>

#include <limits>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "audio/mpeg_audio.h"
#include "audio/mpeg_synth.h"
#include "audio/mpeg_tables.h"
#include "tests/audio/mpeg_reference.h"
#include "tests/support/data_writers.h"
#include "tests/support/mpeg_writers.h"

namespace {

using testsupport::EncodeMpegAudio;
using testsupport::MakeToneMixture;

struct HeaderCase {
  const char* what;
  uint32_t header;
  int32_t result;
  int32_t frameSize;  // when valid
};

TEST(MpegHeader, AcceptsAndRefusesHeaders) {
  const HeaderCase cases[] = {
      {"layer III 128 kbit/s 44.1 kHz", 0xFFFB9000u, 0, 413},
      {"the same with padding", 0xFFFB9200u, 0, 414},
      {"layer II 192 kbit/s 48 kHz", 0xFFFDA400u, 0, 572},
      {"layer I 384 kbit/s 44.1 kHz", 0xFFFFC000u, 0, 412},
      {"MPEG-2 layer III 64 kbit/s 22.05 kHz", 0xFFF38000u, 0, 204},
      {"sync broken", 0xFFEB9000u, -1, 0},
      {"MPEG-2.5 (last sync bit clear)", 0xFFE38000u, -1, 0},
      {"first byte not 0xFF", 0x7FFB9000u, -1, 0},
      {"layer bits 00", 0xFFF99000u, -1, 0},
      {"free format", 0xFFFB0000u, -1, 0},
      {"bitrate index 15", 0xFFFBF000u, -1, 0},
      {"sample-rate bits 11", 0xFFFB9C00u, -1, 0},
  };
  for (const auto& c : cases) {
    CMpegAudioDecoder d;
    EXPECT_EQ(d.ParseHeader(c.header), c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(d.GetFrameSize(), c.frameSize) << c.what;
    }
    // Open sees the same verdict on the header's bytes.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(c.header >> 24), static_cast<uint8_t>(c.header >> 16),
                                  static_cast<uint8_t>(c.header >> 8), static_cast<uint8_t>(c.header)};
    EXPECT_EQ(d.Open(bytes.data(), bytes.size()), c.result) << c.what;
  }
}

TEST(MpegHeader, DataShorterThanAHeaderFailsToOpen) {
  const uint8_t bytes[4] = {0xFF, 0xFB, 0x90, 0x00};
  for (size_t n = 0; n < 4; ++n) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[n + 1]);
    std::memcpy(copy.get(), bytes, n);
    CMpegAudioDecoder d;
    EXPECT_EQ(d.Open(copy.get(), n), -1) << n;
    EXPECT_FALSE(d.IsOpen());
  }
}

class MpegStream : public ::testing::Test {
 protected:
  static std::vector<uint8_t> Stereo44() {
    static const auto s = EncodeMpegAudio(MakeToneMixture(44100, 2, 1.0), {"libmp3lame", 128000, false, -1});
    return s;
  }
  static std::vector<uint8_t> Mono22() {
    static const auto s = EncodeMpegAudio(MakeToneMixture(22050, 1, 1.0), {"libmp3lame", 32000, false, -1});
    return s;
  }
  static std::vector<uint8_t> ReadAll(CMpegAudioDecoder& d) {
    std::vector<uint8_t> out;
    uint8_t buf[3000];
    for (;;) {
      const int32_t n = d.Read(buf, sizeof buf);
      out.insert(out.end(), buf, buf + n);
      if (n < static_cast<int32_t>(sizeof buf)) break;
    }
    return out;
  }
};

TEST_F(MpegStream, BytesPerFrameAndTheDelaySkippedByTheFirstRead) {
  const auto stream = Stereo44();
  CMpegAudioDecoder d;
  ASSERT_EQ(d.Open(stream.data(), stream.size()), 0);
  EXPECT_EQ(d.GetBytesPerFrame(), 4608);
  EXPECT_EQ(d.GetSampleRate(), 44100);
  std::vector<uint8_t> first(4608 - 4420 + 100);
  ASSERT_EQ(d.Read(first.data(), static_cast<int32_t>(first.size())), static_cast<int32_t>(first.size()));
  // The same stream decoded frame by frame: the first Read starts 4420 bytes in.
  CMpegAudioDecoder frames;
  ASSERT_EQ(frames.Open(stream.data(), stream.size()), 0);
  std::vector<int16_t> f1(2304), f2(2304);
  ASSERT_EQ(frames.DecodeFrame(f1.data()), 0);
  ASSERT_EQ(frames.DecodeFrame(f2.data()), 0);
  std::vector<uint8_t> expected(reinterpret_cast<uint8_t*>(f1.data()) + 4420, reinterpret_cast<uint8_t*>(f1.data()) + 4608);
  expected.insert(expected.end(), reinterpret_cast<uint8_t*>(f2.data()), reinterpret_cast<uint8_t*>(f2.data()) + 100);
  EXPECT_EQ(first, expected);
}

TEST_F(MpegStream, MonoLowerRateDelaySpansTwoFrames) {
  const auto stream = Mono22();
  CMpegAudioDecoder d;
  ASSERT_EQ(d.Open(stream.data(), stream.size()), 0);
  EXPECT_EQ(d.GetBytesPerFrame(), 1152);
  EXPECT_EQ(d.GetChannels(), 1);
  std::vector<uint8_t> first(1152 - 1058);
  ASSERT_EQ(d.Read(first.data(), static_cast<int32_t>(first.size())), static_cast<int32_t>(first.size()));
  CMpegAudioDecoder frames;
  ASSERT_EQ(frames.Open(stream.data(), stream.size()), 0);
  std::vector<int16_t> f(576);
  ASSERT_EQ(frames.DecodeFrame(f.data()), 0);
  ASSERT_EQ(frames.DecodeFrame(f.data()), 0);
  // 2210 bytes of delay: all of frame 1 and 1058 bytes of frame 2.
  EXPECT_EQ(0, std::memcmp(first.data(), reinterpret_cast<uint8_t*>(f.data()) + 1058, first.size()));
}

TEST_F(MpegStream, RewindDoesNotSkipTheDelayAgainAndReadsAfterTheEndGiveZero) {
  const auto stream = Stereo44();
  CMpegAudioDecoder d;
  ASSERT_EQ(d.Open(stream.data(), stream.size()), 0);
  const auto firstPass = ReadAll(d);
  uint8_t buf[64];
  EXPECT_EQ(d.Read(buf, sizeof buf), 0);
  EXPECT_EQ(d.Read(buf, sizeof buf), 0);
  d.Rewind();
  const auto secondPass = ReadAll(d);
  EXPECT_EQ(secondPass.size(), firstPass.size() + 4420);
  EXPECT_EQ(firstPass.size() % 4, 0u);
  // Every frame decoded: the stream's frames times 4608, less the delay.
  EXPECT_EQ(secondPass.size() % 4608, 0u);
  // The first frame decodes again from the reservoir (its old bytes skipped
  // by main_data_begin 0); from the third frame on, when the filterbank
  // state no longer holds anything of the first pass, both passes agree.
  ASSERT_GT(secondPass.size(), 3u * 4608);
  EXPECT_TRUE(std::equal(secondPass.begin() + 2 * 4608, secondPass.end(), firstPass.begin() + 2 * 4608 - 4420));
}

TEST(MpegExact, SynthesisConstants) {
  EXPECT_EQ(CMpegAudioDecoder::SynthC1(0, 0), 16364);
  EXPECT_EQ(CMpegAudioDecoder::SynthC1(1, 5), -803);
  EXPECT_EQ(CMpegAudioDecoder::SynthC2(0, 0), 16384);
}

TEST(MpegExact, PowerTableReachesTheLargestEscape) {
  // linbits 13: 15 + 8191 = 8206.
  static_assert(mpegtables::kPow43Size == 8207);
  EXPECT_FLOAT_EQ(mpegtables::GetTables().pow43[8206], static_cast<float>(std::pow(8206.0, 4.0 / 3.0)));
}

TEST(MpegExact, Conversions) {
  struct {
    float in;
    int16_t out;
  } hybrid[] = {{2.0f, -32768}, {1.99994f, 32767}, {-2.0f, -32768}, {-2.1f, -32768},
                {0.5f, 8192},   {1.5f / 16384, 2},  {2.5f / 16384, 2}, {-1.5f / 16384, -2}};
  for (const auto& c : hybrid) EXPECT_EQ(CMpegAudioDecoder::HybridToFixed(c.in), c.out) << c.in;
  // The 32-wide form agrees with the single one, edges and NaN included.
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> wide(-2.5f, 2.5f);
  for (int round = 0; round < 200; ++round) {
    float in[32];
    for (float& v : in) v = wide(rng);
    in[0] = 2.0f;
    in[1] = 1.99994f;
    in[2] = -2.0f;
    in[3] = -2.00003f;
    in[4] = std::nanf("");
    in[5] = 1e30f;
    in[6] = -1e30f;
    in[7] = 32767.5f / 16384;
    int16_t out[32];
    mpegtables::ToFixed16x32(in, out);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(out[i], mpegtables::ToFixed16(in[i])) << in[i];
  }
  struct {
    float in;
    int16_t out;
  } pcm[] = {{-0.7f, 0}, {0.7f, 0}, {-1.9f, -1}, {40000.0f, 32767}, {-40000.0f, -32768}, {32767.9f, 32767}};
  for (const auto& c : pcm) EXPECT_EQ(CMpegAudioDecoder::FloatToPcm(c.in), c.out) << c.in;
}

TEST(MpegSynthesis, Sse2KernelsMatchThePortableOnesBitForBit) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> any(-32768, 32767);
  for (int round = 0; round < 300; ++round) {
    int16_t s[32];
    for (auto& v : s) v = static_cast<int16_t>(round < 10 ? (round & 1 ? -32768 : 32767) : any(rng));
    int16_t a[32], b[32];
    mpegsynth::MatrixFixedPortable(s, a);
    mpegsynth::MatrixFixedSse2(s, b);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << round;
    alignas(16) int16_t history[16][64];
    for (auto& block : history)
      for (auto& v : block) v = static_cast<int16_t>(round < 10 ? (round & 1 ? -32768 : 32767) : any(rng));
    const int pos = round % 16;
    int16_t outA[64] = {}, outB[64] = {};
    mpegsynth::WindowFixedPortable(history, pos, outA, 2);
    mpegsynth::WindowFixedSse2(history, pos, outB, 2);
    ASSERT_EQ(0, std::memcmp(outA, outB, sizeof outA)) << round;
    // The fold, -32768 included (its negation wraps).
    alignas(16) int16_t foldA[64], foldB[64];
    mpegsynth::FoldFixedPortable(s, foldA);
    mpegsynth::FoldFixedSse2(s, foldB);
    ASSERT_EQ(0, std::memcmp(foldA, foldB, sizeof foldA)) << round;
  }
}

// The float synthesis of layers I and II: the vector DCT and window give
// the portable results bit for bit, on ordinary samples, on signed zeros and
// on values past the 16-bit range, infinities and NaN.
TEST(MpegSynthesis, Sse2FloatKernelsMatchThePortableOnesBitForBit) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> any(-40000.0f, 40000.0f);
  const float special[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 32767.0f, 32767.9f, -32768.0f, -32768.5f,
                           1e9f, -1e9f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  const float* window = mpegtables::GetTables().windowFloat;
  for (int round = 0; round < 400; ++round) {
    auto value = [&](int i) {
      if (round < 13) return special[round];
      if (round < 40) return special[static_cast<size_t>(i + round) % std::size(special)];
      return any(rng) / (round < 200 ? 1.0f : 30000.0f);
    };
    float x[32];
    for (int i = 0; i < 32; ++i) x[i] = value(i);
    float a[32], b[32];
    mpegsynth::DctFloatPortable(x, a);
    mpegsynth::DctFloatSse2(x, b);
    // Bit for bit, NaN being any NaN (its sign follows operand order).
    for (int m = 0; m < 32; ++m)
      ASSERT_TRUE((std::isnan(a[m]) && std::isnan(b[m])) || std::memcmp(&a[m], &b[m], sizeof a[m]) == 0)
          << round << " y[" << m << "] " << a[m] << " " << b[m];
    alignas(16) float history[16][64];
    for (int b = 0; b < 16; ++b)
      for (int j = 0; j < 64; ++j) history[b][j] = value(b * 64 + j);
    const int pos = round % 16;
    int16_t outA[64] = {}, outB[64] = {};
    mpegsynth::WindowFloatPortable(history, pos, window, outA, 2);
    mpegsynth::WindowFloatSse2(history, pos, window, outB, 2);
    ASSERT_EQ(0, std::memcmp(outA, outB, sizeof outA)) << round;
    alignas(16) float foldA[64], foldB[64];
    mpegsynth::FoldFloatPortable(x, foldA);
    mpegsynth::FoldFloatSse2(x, foldB);
    for (int j = 0; j < 64; ++j)
      ASSERT_TRUE((std::isnan(foldA[j]) && std::isnan(foldB[j])) || std::memcmp(&foldA[j], &foldB[j], 4) == 0)
          << round << " v[" << j << "]";
  }
  // Fixed values: a constant input has only the first coefficient, 32 times it.
  float ones[32], y[32];
  std::fill(ones, ones + 32, 1.0f);
  mpegsynth::DctFloatSse2(ones, y);
  EXPECT_FLOAT_EQ(y[0], 32.0f);
  for (int m = 1; m < 32; ++m) EXPECT_NEAR(y[m], 0.0f, 1e-4f) << m;
}

// A whole time slot of the fixed-point synthesis, mono and stereo, through
// every ring position: the SSE2 slot writes the same history and the same
// interleaved samples as the portable one, at full scale too.
TEST(MpegSynthesis, Sse2FixedSlotsMatchThePortableOnesBitForBit) {
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::uniform_int_distribution<int> quiet(-300, 300);
  for (int channels = 1; channels <= 2; ++channels) {
    alignas(16) int16_t histA[2][16][64] = {}, histB[2][16][64] = {};
    for (int slot = 0; slot < 300; ++slot) {
      const int pos = (15 * (slot + 1)) & 15;
      int16_t samples[64];
      const int kind = (slot / 20) % 3;
      for (auto& v : samples) v = static_cast<int16_t>(kind == 0 ? any(rng) : kind == 1 ? quiet(rng) : 0);
      if (slot == 250) std::fill(samples, samples + 64, int16_t{-32768});
      int16_t outA[64], outB[64];
      std::memset(outA, 0x55, sizeof outA);
      std::memset(outB, 0x55, sizeof outB);
      mpegsynth::SynthesizeFixedPortable(samples, histA, pos, channels, outA);
      mpegsynth::SynthesizeFixedSse2(samples, histB, pos, channels, outB);
      ASSERT_EQ(0, std::memcmp(outA, outB, sizeof outA)) << channels << " channels, slot " << slot;
      ASSERT_EQ(0, std::memcmp(histA, histB, sizeof histA)) << channels << " channels, slot " << slot;
    }
  }
}

// A whole block of the synthesis, mono and stereo, on histories that run
// through every ring position: the SSE2 block writes the same history and
// the same interleaved samples as the portable one.
TEST(MpegSynthesis, Sse2FloatBlocksMatchThePortableOnesBitForBit) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> loud(-3.0f, 3.0f);
  std::uniform_real_distribution<float> quiet(-0.02f, 0.02f);
  const float* window = mpegtables::GetTables().windowFloat;
  for (int channels = 1; channels <= 2; ++channels) {
    alignas(16) float histA[2][16][64] = {}, histB[2][16][64] = {};
    for (int block = 0; block < 300; ++block) {
      const int pos = (15 * (block + 1)) & 15;  // as the decoder steps it
      float samples[64];
      for (int i = 0; i < 64; ++i) {
        // Stretches of full scale (past the 16-bit range), of quiet and of
        // silence, and a few non-finite samples.
        const int kind = (block / 20) % 4;
        samples[i] = kind == 0 ? loud(rng) : kind == 1 ? quiet(rng) : kind == 2 ? 0.0f : loud(rng) * 4000.0f;
      }
      if (block == 250) samples[3] = std::numeric_limits<float>::infinity();
      if (block == 270) samples[40] = std::numeric_limits<float>::quiet_NaN();
      int16_t outA[64], outB[64];
      std::memset(outA, 0x55, sizeof outA);
      std::memset(outB, 0x55, sizeof outB);
      mpegsynth::SynthesizeFloatPortable(samples, histA, pos, channels, window, outA);
      mpegsynth::SynthesizeFloatSse2(samples, histB, pos, channels, window, outB);
      ASSERT_EQ(0, std::memcmp(outA, outB, sizeof outA)) << channels << " channels, block " << block;
      for (int ch = 0; ch < channels; ++ch)
        for (int j = 0; j < 64; ++j) {
          const float a = histA[ch][pos][j], b = histB[ch][pos][j];
          ASSERT_TRUE((std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0)
              << channels << " channels, block " << block << " v[" << j << "]";
        }
    }
  }
}

}  // namespace

namespace {

TEST(MpegSampleMusic, ConfigNamesALoopingMp3ThatDecodes) {
  const auto dir = std::filesystem::temp_directory_path() / ("vl_music_" + std::to_string(::getpid()));
  ASSERT_TRUE(testsupport::WriteSampleMusic(dir.string()));
  const std::string config = testsupport::ReadText((dir / "MUSIC/DIGITAL/CONFIG.TXT").string());
  EXPECT_NE(config.find("\r\n0 sample,loop\r\n"), std::string::npos);
  const auto mp3 = testsupport::ReadBytes((dir / "MUSIC/DIGITAL/sample.mp3").string());
  ASSERT_FALSE(mp3.empty());
  EXPECT_EQ(mp3[0], 0xFF);
  const auto decoded = mpegtest::DecodeWithOurs(mp3);
  EXPECT_EQ(decoded.sampleRate, 44100);
  EXPECT_EQ(decoded.channels, 2);
  EXPECT_NEAR(static_cast<double>(decoded.samples.size()) / 2 / 44100, 4.0, 0.1);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Full-scale subband samples far beyond the 16-bit range saturate in the
// float synthesis instead of wrapping.
TEST(MpegExact, FloatSynthesisSaturates) {
  std::vector<uint8_t> stream;
  for (int n = 0; n < 6; ++n) {
    testsupport::Layer1Frame f;
    f.mode = 3;
    f.bitrateIndex = 14;
    for (int sb = 0; sb < 4; ++sb) {
      f.alloc[0][sb] = 14;
      f.scale[0][sb] = 0;  // 2.0
      for (auto& block : f.codes) block[0][sb] = static_cast<uint16_t>(n < 3 ? (1 << 15) - 2 : 0);
    }
    const auto bytes = testsupport::WriteLayer1Frame(f);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  const auto decoded = mpegtest::DecodeWithOurs(stream);
  ASSERT_FALSE(decoded.samples.empty());
  int high = 0, low = 0;
  for (int16_t s : decoded.samples) {
    high += s == 32767;
    low += s == -32768;
  }
  EXPECT_GT(high, 100);
  EXPECT_GT(low, 100);
  // No wrap: the samples next to a saturated one stay near full scale.
  for (size_t i = 1; i < decoded.samples.size(); ++i)
    ASSERT_LT(std::abs(int32_t{decoded.samples[i]} - decoded.samples[i - 1]), 40000) << i;
}

}  // namespace
