// Our MPEG audio decoder against libmpg123, sample by sample, on streams the
// tests encode themselves (tone mixtures with clicks, peaking below -6 dBFS).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "audio/mpeg_audio.h"
#include "tests/audio/mpeg_reference.h"
#include "tests/support/mpeg_writers.h"

namespace {

using testsupport::EncodeMpegAudio;
using testsupport::EncodeOptions;
using testsupport::MakeLayer1Stream;
using testsupport::MakeToneMixture;
using testsupport::WriteLayer3Frame;

// Tolerances, per layer: the largest difference per sample and an RMS bound.
// Layers I and II: both decoders run a float synthesis on the same subband
// samples; ours truncates toward zero where libmpg123 rounds to nearest, so
// about half the samples differ by 1 (RMS near 0.71) and none by more.
// Layer III: our polyphase synthesis runs in 16-bit fixed point. The subband
// samples are held with 1.0 = 16384, a step of two output units, and the
// matrixing results and the window are 16-bit too; each rounding adds up to
// one unit, summed over 16 window terms, against libmpg123's float synthesis.
// Measured peaks are 13..16 and RMS 2.5..3.1 on these streams; the bounds
// leave some room, while real faults (a wrong band, swapped channels, a
// one-sample shift) give differences in the thousands.
struct Tolerance {
  int32_t maxDiff;
  double rms;
};
constexpr Tolerance kLayer12Tolerance = {1, 0.75};
constexpr Tolerance kLayer3Tolerance = {24, 4.0};

struct Case {
  std::string name;
  int layer;
  int32_t rate;
  int32_t channels;
  EncodeOptions options;
  // Layer I streams come from our frame writer instead.
  bool lsf = false;
  uint8_t rateIndex = 0, bitrateIndex = 0, mode = 0, modeExt = 0;
  bool crc = false;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  auto l1 = [&](std::string name, bool lsf, uint8_t rateIndex, uint8_t bitrateIndex, uint8_t mode, uint8_t ext,
                bool crc) {
    Case k{name, 1, 0, mode == 3 ? 1 : 2, {}, lsf, rateIndex, bitrateIndex, mode, ext, crc};
    c.push_back(k);
  };
  l1("L1_32k_stereo", false, 2, 12, 0, 0, false);
  l1("L1_44k_mono_crc", false, 0, 8, 3, 0, true);
  l1("L1_48k_stereo_crc", false, 1, 14, 0, 0, true);
  l1("L1_44k_joint_bound4", false, 0, 10, 1, 0, false);
  l1("L1_44k_joint_bound8_crc", false, 0, 10, 1, 1, true);
  l1("L1_48k_joint_bound12", false, 1, 9, 1, 2, false);
  l1("L1_32k_joint_bound16", false, 2, 11, 1, 3, true);
  l1("L1_mpeg2_24k_stereo", true, 1, 12, 0, 0, false);
  l1("L1_mpeg2_22k_mono_crc", true, 0, 8, 3, 0, true);
  auto enc = [&](std::string name, int layer, int32_t rate, int32_t channels, std::string encoder, int32_t bitRate,
                 bool joint = false, int32_t vbr = -1, bool crc = false) {
    Case k{name, layer, rate, channels, {encoder, bitRate, joint, vbr, crc}};
    c.push_back(k);
  };
  enc("L2_48k_stereo_256", 2, 48000, 2, "mp2", 256000);
  enc("L2_32k_mono_64", 2, 32000, 1, "mp2", 64000);
  enc("L2_44k_stereo_192", 2, 44100, 2, "mp2", 192000);
  enc("L2_44k_stereo_128", 2, 44100, 2, "mp2", 128000);
  enc("L2_48k_stereo_64", 2, 48000, 2, "mp2", 64000);
  enc("L2_44k_joint_twolame", 2, 44100, 2, "libtwolame", 128000, true);
  enc("L2_48k_stereo_crc_twolame", 2, 48000, 2, "libtwolame", 192000, false, -1, true);
  enc("L2_32k_mono_crc_twolame", 2, 32000, 1, "libtwolame", 48000, false, -1, true);
  enc("L2_mpeg2_24k_stereo", 2, 24000, 2, "mp2", 96000);
  enc("L2_mpeg2_16k_mono", 2, 16000, 1, "mp2", 32000);
  enc("L3_44k_stereo_128", 3, 44100, 2, "libmp3lame", 128000);
  enc("L3_44k_stereo_320", 3, 44100, 2, "libmp3lame", 320000);
  enc("L3_44k_joint_160", 3, 44100, 2, "libmp3lame", 160000, true);
  enc("L3_32k_mono_64", 3, 32000, 1, "libmp3lame", 64000);
  enc("L3_48k_stereo_192", 3, 48000, 2, "libmp3lame", 192000);
  enc("L3_44k_vbr", 3, 44100, 2, "libmp3lame", 0, true, 4);
  enc("L3_mpeg2_16k_mono", 3, 16000, 1, "libmp3lame", 32000);
  enc("L3_mpeg2_16k_stereo", 3, 16000, 2, "libmp3lame", 48000, true);
  enc("L3_mpeg2_22k_mono", 3, 22050, 1, "libmp3lame", 48000);
  enc("L3_mpeg2_22k_stereo", 3, 22050, 2, "libmp3lame", 64000, true);
  enc("L3_mpeg2_24k_mono", 3, 24000, 1, "libmp3lame", 40000);
  enc("L3_mpeg2_24k_stereo", 3, 24000, 2, "libmp3lame", 96000);
  return c;
}

std::vector<uint8_t> MakeStream(const Case& k) {
  if (k.layer == 1) return MakeLayer1Stream(k.lsf, k.rateIndex, k.bitrateIndex, k.mode, k.modeExt, k.crc, 120, 7);
  if (k.options.jointStereo) return EncodeMpegAudio(testsupport::MakeCorrelatedStereo(k.rate, 2.5), k.options);
  return EncodeMpegAudio(MakeToneMixture(k.rate, k.channels, 2.5), k.options);
}

void PrintTo(const Case& k, std::ostream* os) { *os << k.name; }

// Frames of a stream whose header has the given mode and all of `extBits`
// in its mode extension.
int CountFrames(const std::vector<uint8_t>& stream, int mode, int extBits) {
  CMpegAudioDecoder probe;
  int count = 0;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint32_t h = (uint32_t{stream[pos]} << 24) | (uint32_t{stream[pos + 1]} << 16) |
                       (uint32_t{stream[pos + 2]} << 8) | stream[pos + 3];
    if (probe.ParseHeader(h) != 0) break;
    const int ext = (h >> 4) & 3;
    count += static_cast<int>((h >> 6) & 3) == mode && (ext & extBits) == extBits;
    pos += static_cast<size_t>(probe.GetFrameSize()) + 4;
  }
  return count;
}

class MpegReference : public ::testing::TestWithParam<Case> {};

TEST_P(MpegReference, MatchesLibmpg123AtTheDecoderDelay) {
  const Case& k = GetParam();
  const std::vector<uint8_t> stream = MakeStream(k);
  ASSERT_GT(stream.size(), 1000u);
  if (k.options.crc) {
    EXPECT_EQ(stream[1] & 1, 0);  // protected: a CRC follows the header
  }
  // Joint-stereo cases do carry joint frames: middle/side in layer III,
  // shared subbands in layers I and II.
  if (k.options.jointStereo || k.mode == 1) {
    EXPECT_GE(CountFrames(stream, 1, k.layer == 3 ? 2 : 0), 5);
  }
  const auto reference = mpegtest::DecodeWithMpg123(stream);
  const auto ours = mpegtest::DecodeWithOurs(stream);
  ASSERT_EQ(ours.channels, k.channels);
  ASSERT_EQ(reference.channels, k.channels);
  ASSERT_EQ(ours.sampleRate, reference.sampleRate);
  CMpegAudioDecoder probe;
  ASSERT_EQ(probe.Open(stream.data(), stream.size()), 0);
  ASSERT_EQ(probe.GetLayer(), k.layer);
  const int32_t delay = probe.GetDecoderDelay();
  EXPECT_EQ(mpegtest::BestShift(ours, reference, 1200), delay);
  // Our output ends where the reference does, less the delay.
  EXPECT_NEAR(static_cast<double>(ours.samples.size()),
              static_cast<double>(reference.samples.size()) - delay * k.channels,
              static_cast<double>(1152 * k.channels));
  const auto c = mpegtest::Compare(ours, reference, delay);
  const Tolerance tol = k.layer == 3 ? kLayer3Tolerance : kLayer12Tolerance;
  EXPECT_GT(c.compared, 20000);
  EXPECT_LE(c.maxDiff, tol.maxDiff);
  EXPECT_LE(c.rms, tol.rms);
  std::printf("%s: max %d rms %.3f\n", k.name.c_str(), c.maxDiff, c.rms);
  RecordProperty("max_diff", c.maxDiff);
  RecordProperty("rms", std::to_string(c.rms));
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegReference, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Layer III with a CRC, which no encoder here writes: the granule data of a
// 128 kbit/s stream repacked into 320 kbit/s frames that carry a CRC, each
// frame holding its own granules (main_data_begin 0).
std::vector<uint8_t> RepackWithCrc(const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> logical;
  std::vector<size_t> starts;
  std::vector<std::vector<uint8_t>> heads;  // header and side information
  CMpegAudioDecoder probe;
  for (size_t pos = 0; pos + 36 <= stream.size();) {
    const uint32_t h = (uint32_t{stream[pos]} << 24) | (uint32_t{stream[pos + 1]} << 16) |
                       (uint32_t{stream[pos + 2]} << 8) | stream[pos + 3];
    if (probe.ParseHeader(h) != 0 || probe.GetChannels() != 2 || probe.GetLayer() != 3) return {};
    const size_t size = static_cast<size_t>(probe.GetFrameSize()) + 4;
    if (pos + size > stream.size()) break;
    const uint32_t mainDataBegin = (uint32_t{stream[pos + 4]} << 1) | (stream[pos + 5] >> 7);
    starts.push_back(logical.size() - mainDataBegin);
    heads.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos), stream.begin() + static_cast<std::ptrdiff_t>(pos + 36));
    logical.insert(logical.end(), stream.begin() + static_cast<std::ptrdiff_t>(pos + 36),
                   stream.begin() + static_cast<std::ptrdiff_t>(pos + size));
    pos += size;
  }
  std::vector<uint8_t> out;
  for (size_t i = 0; i < heads.size(); ++i) {
    const size_t end = i + 1 < heads.size() ? starts[i + 1] : logical.size();
    std::vector<uint8_t> frame(1044, 0);  // 320 kbit/s at 44.1 kHz, no padding
    frame[0] = 0xFF;
    frame[1] = static_cast<uint8_t>(heads[i][1] & 0xFE);  // protected: a CRC follows
    frame[2] = static_cast<uint8_t>((14 << 4) | (heads[i][2] & 0x0D));
    frame[3] = heads[i][3];
    std::copy(heads[i].begin() + 4, heads[i].end(), frame.begin() + 6);
    frame[6] = 0;  // main_data_begin 0
    frame[7] &= 0x7F;
    if (end - starts[i] > frame.size() - 38) return {};
    std::copy(logical.begin() + static_cast<std::ptrdiff_t>(starts[i]), logical.begin() + static_cast<std::ptrdiff_t>(end),
              frame.begin() + 38);
    uint16_t crc = testsupport::MpegCrc16(frame, 16, 16);
    crc = testsupport::MpegCrc16(frame, 48, 32 * 8, crc);
    frame[4] = static_cast<uint8_t>(crc >> 8);
    frame[5] = static_cast<uint8_t>(crc);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

TEST(MpegReferenceCrc, LayerThreeWithACrcMatchesLibmpg123AndTheUnprotectedStream) {
  const auto plain = EncodeMpegAudio(MakeToneMixture(44100, 2, 2.0), {"libmp3lame", 128000, false, -1});
  const auto protectedStream = RepackWithCrc(plain);
  ASSERT_FALSE(protectedStream.empty());
  const auto reference = mpegtest::DecodeWithMpg123(protectedStream);
  const auto ours = mpegtest::DecodeWithOurs(protectedStream);
  EXPECT_EQ(ours.samples, mpegtest::DecodeWithOurs(plain).samples);
  EXPECT_EQ(mpegtest::BestShift(ours, reference, 1200), 1105);
  const auto c = mpegtest::Compare(ours, reference, 1105);
  EXPECT_GT(c.compared, 100000);
  EXPECT_LE(c.maxDiff, kLayer3Tolerance.maxDiff);
  EXPECT_LE(c.rms, kLayer3Tolerance.rms);
}

// Edits the frames of a stream in place: `edit` gets each frame.
template <typename Edit>
std::vector<uint8_t> EditFrames(std::vector<uint8_t> stream, Edit edit) {
  CMpegAudioDecoder probe;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint32_t h = (uint32_t{stream[pos]} << 24) | (uint32_t{stream[pos + 1]} << 16) |
                       (uint32_t{stream[pos + 2]} << 8) | stream[pos + 3];
    if (probe.ParseHeader(h) != 0) break;
    const size_t size = static_cast<size_t>(probe.GetFrameSize()) + 4;
    if (pos + size > stream.size()) break;
    edit(std::span<uint8_t>(stream.data() + pos, size));
    pos += size;
  }
  return stream;
}

// Bit access to a frame's side information (MSB first, from the frame start).
uint32_t GetField(std::span<const uint8_t> f, size_t bit, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i, ++bit) v = (v << 1) | ((f[bit / 8] >> (7 - bit % 8)) & 1u);
  return v;
}
void SetField(std::span<uint8_t> f, size_t bit, int n, uint32_t v) {
  for (int i = n - 1; i >= 0; --i, ++bit) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    f[bit / 8] = static_cast<uint8_t>(((v >> i) & 1) ? f[bit / 8] | mask : f[bit / 8] & ~mask);
  }
}

void ExpectMatchesReference(const std::vector<uint8_t>& stream, int32_t channels) {
  const auto reference = mpegtest::DecodeWithMpg123(stream);
  const auto ours = mpegtest::DecodeWithOurs(stream);
  ASSERT_EQ(ours.channels, channels);
  EXPECT_EQ(mpegtest::BestShift(ours, reference, 1200), 1105);
  const auto c = mpegtest::Compare(ours, reference, 1105);
  std::printf("hand-made: max %d rms %.3f\n", c.maxDiff, c.rms);
  EXPECT_GT(c.compared, 50000);
  EXPECT_LE(c.maxDiff, kLayer3Tolerance.maxDiff);
  EXPECT_LE(c.rms, kLayer3Tolerance.rms);
}

// Intensity stereo, which no encoder here writes: a joint-stereo stream with
// the intensity bit of the mode extension set in every frame. The bit
// stream stays the same; both decoders then take the right channel's scale
// factors as intensity positions above its last nonzero band (long and
// short blocks, positions 7 and up being not intensity coded).
TEST(MpegReferenceHandMade, IntensityStereo) {
  const auto stream = EncodeMpegAudio(MakeToneMixture(44100, 2, 2.0), {"libmp3lame", 96000, true, -1});
  int edited = 0;
  const auto intensity = EditFrames(stream, [&](std::span<uint8_t> f) {
    if ((f[3] >> 6) == 1) {
      f[3] |= 0x10;
      ++edited;
    }
  });
  ASSERT_GT(edited, 50);
  EXPECT_NE(mpegtest::DecodeWithOurs(intensity).samples, mpegtest::DecodeWithOurs(stream).samples);
  ExpectMatchesReference(intensity, 2);
}

namespace codes {
#include "audio/mpeg_huffman_codes.inc"
}

// Intensity stereo by frames made here: the left channel carries random +-1
// values coded with table 1, the right channel only 3-bit scale factors and
// no values, so that every band is intensity coded by its position (7, and
// at the lower rates the largest value of the field, being the positions
// that are not), with and without middle/side and, at the lower rates, both
// intensity scales.
std::vector<uint8_t> MakeIntensityStream(bool lsf, int frames, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  for (int n = 0; n < frames; ++n) {
    testsupport::Layer3Frame f;
    f.lsf = lsf;
    f.rateIndex = 0;  // 22050 or 44100 Hz
    f.bitrateIndex = lsf ? 8 : 9;
    f.mode = 1;
    f.modeExt = (n % 3 == 0) ? 3 : 1;
    testsupport::MpegBitWriter w;
    for (int gr = 0; gr < (lsf ? 1 : 2); ++gr) {
      auto& left = f.granules[gr][0];
      left.bigValues = 100;
      left.globalGain = 170;
      left.scalefacCompress = 0;  // no scale factor bits
      left.tableSelect[0] = left.tableSelect[1] = left.tableSelect[2] = 1;
      left.region0Count = 7;
      left.region1Count = 7;
      const size_t start = w.Position();
      for (int pair = 0; pair < 100; ++pair) {
        const int x = static_cast<int>(rng() % 2), y = static_cast<int>(rng() % 2);
        const uint32_t code = codes::kHuffCodes1[x * 2 + y];
        w.Put(code & 0xFFFFFF, static_cast<int>(code >> 24));
        if (x) w.Put(rng() & 1, 1);
        if (y) w.Put(rng() & 1, 1);
      }
      left.part23Length = static_cast<uint16_t>(w.Position() - start);
      auto& right = f.granules[gr][1];
      // Lower rates: 36 * 3 + 6 * 3 + 3 = 129 gives slen 3, 3, 3 for 7 + 7 + 7
      // bands; MPEG-1: scalefac_compress 13 gives 3 and 3 for 11 + 10 bands.
      right.scalefacCompress = static_cast<uint16_t>(lsf ? 129 * 2 + (n & 1) : 13);
      right.globalGain = 170;
      right.part23Length = 63;
      for (int band = 0; band < 21; ++band) w.Put(rng() % 8, 3);
    }
    f.mainData = w.Bytes();
    const auto bytes = WriteLayer3Frame(f);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

TEST(MpegReferenceHandMade, IntensityStereoOnMadeFrames) {
  for (bool lsf : {false, true}) {
    const auto stream = MakeIntensityStream(lsf, lsf ? 60 : 30, 17);
    const auto reference = mpegtest::DecodeWithMpg123(stream);
    const auto ours = mpegtest::DecodeWithOurs(stream);
    ASSERT_EQ(ours.channels, 2);
    EXPECT_EQ(mpegtest::BestShift(ours, reference, 1200), 1105) << lsf;
    const auto c = mpegtest::Compare(ours, reference, 1105);
    std::printf("hand-made intensity (lower rates %d): max %d rms %.3f\n", lsf, c.maxDiff, c.rms);
    EXPECT_GT(c.compared, 50000);
    EXPECT_LE(c.maxDiff, kLayer3Tolerance.maxDiff) << lsf;
    EXPECT_LE(c.rms, kLayer3Tolerance.rms) << lsf;
    // The right channel is not silent: the intensity positions gave it sound.
    int64_t energy = 0;
    for (size_t i = 1; i < ours.samples.size(); i += 2) energy += std::abs(ours.samples[i]);
    EXPECT_GT(energy, static_cast<int64_t>(ours.samples.size()) * 20) << lsf;
  }
}

// Mixed blocks, which no encoder here writes either: the short-block granules
// of a stream turned into mixed blocks, their gain lowered so that the
// reinterpreted data stays below clipping. The data then decodes as noise,
// but the same noise in both decoders: scale factors of the mixed layout,
// long bands below 36, alias reduction at one boundary and the long window
// in subbands 0 and 1.
TEST(MpegReferenceHandMade, MixedBlocks) {
  const auto stream = EncodeMpegAudio(MakeToneMixture(44100, 2, 2.0), {"libmp3lame", 128000, false, -1});
  int mixed = 0;
  const auto edited = EditFrames(stream, [&](std::span<uint8_t> f) {
    const size_t sideStart = 32 + ((f[1] & 1) ? 0 : 16);
    size_t bit = sideStart + 9 + 3 + 8;  // main_data_begin, private bits, scfsi
    for (int gc = 0; gc < 4; ++gc, bit += 59) {
      const bool windowSwitching = GetField(f, bit + 33, 1);
      const uint32_t blockType = GetField(f, bit + 34, 2);
      if (windowSwitching && blockType == 2) {
        SetField(f, bit + 36, 1, 1);
        const uint32_t gain = GetField(f, bit + 21, 8);
        SetField(f, bit + 21, 8, gain > 40 ? gain - 40 : 0);
        ++mixed;
      }
    }
  });
  ASSERT_GT(mixed, 4);
  EXPECT_NE(mpegtest::DecodeWithOurs(edited).samples, mpegtest::DecodeWithOurs(stream).samples);
  ExpectMatchesReference(edited, 2);
}

// Subblock gains, which the encoder here leaves at 0: set in every short
// block (the bit stream keeps its shape), each step lowers its window by
// 2^-2, as both decoders must agree.
TEST(MpegReferenceHandMade, SubblockGain) {
  const auto stream = EncodeMpegAudio(MakeToneMixture(44100, 2, 2.0), {"libmp3lame", 128000, false, -1});
  int edited = 0;
  const auto gained = EditFrames(stream, [&](std::span<uint8_t> f) {
    size_t bit = 32 + ((f[1] & 1) ? 0 : 16) + 9 + 3 + 8;
    for (int gc = 0; gc < 4; ++gc, bit += 59) {
      if (GetField(f, bit + 33, 1) && GetField(f, bit + 34, 2) == 2) {
        SetField(f, bit + 47, 9, (1u << 6) | (2u << 3) | 3u);  // windows 0, 1, 2: gains 1, 2, 3
        ++edited;
      }
    }
  });
  ASSERT_GT(edited, 4);
  EXPECT_NE(mpegtest::DecodeWithOurs(gained).samples, mpegtest::DecodeWithOurs(stream).samples);
  ExpectMatchesReference(gained, 2);
}

// The comparison itself catches real faults.
TEST(MpegReferenceComparison, CatchesSwappedChannelsAndAOneSampleShift) {
  const auto stream = EncodeMpegAudio(MakeToneMixture(44100, 2, 1.5), {"libmp3lame", 128000, false, -1});
  const auto reference = mpegtest::DecodeWithMpg123(stream);
  auto ours = mpegtest::DecodeWithOurs(stream);
  ASSERT_LE(mpegtest::Compare(ours, reference, 1105).maxDiff, kLayer3Tolerance.maxDiff);
  auto swapped = ours;
  for (size_t i = 0; i + 1 < swapped.samples.size(); i += 2) std::swap(swapped.samples[i], swapped.samples[i + 1]);
  EXPECT_GT(mpegtest::Compare(swapped, reference, 1105).maxDiff, 100 * kLayer3Tolerance.maxDiff);
  EXPECT_GT(mpegtest::Compare(ours, reference, 1104).rms, 30 * kLayer3Tolerance.rms);
  EXPECT_GT(mpegtest::Compare(ours, reference, 1106).rms, 30 * kLayer3Tolerance.rms);
  EXPECT_NE(mpegtest::BestShift(swapped, reference, 1200), 1105);
}

}  // namespace
