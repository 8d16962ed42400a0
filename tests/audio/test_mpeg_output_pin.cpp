// The decoder's exact output on layer I, II and III streams, pinned as a
// hash of the PCM: a faster path must give every sample as before, down to
// the last unit. Layer I streams come from our own frame writer; the others
// from FFmpeg's encoders, whose output is pinned too, so that a different
// encoder build (which writes other bytes) is told apart from a decoder
// change.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/mpeg_audio.h"
#include "tests/audio/mpeg_reference.h"
#include "tests/support/data_writers.h"
#include "tests/support/mpeg_writers.h"

namespace {

using testsupport::EncodeMpegAudio;
using testsupport::EncodeOptions;

// 64-bit FNV-1a: each byte is XORed in before the multiply, which wraps modulo 2^64. The result
// depends on byte order as well as content, and empty input returns the starting constant. Every
// pinned hash in the table rests on this exact sequence of steps.
uint64_t Fnv1a(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// One row of the table. The stream is stored as a recipe and not as bytes, so building the table
// encodes nothing; only the test that runs a row pays for its stream.
struct PinCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  bool ourWriter;        // made by our own frame writer: its bytes never change
  uint64_t streamHash;   // FNV-1a of the stream's bytes
  size_t samples;        // interleaved 16-bit samples decoded
  uint64_t pcmHash;      // FNV-1a of the decoded PCM
};

// The sample rate and channel count come from the signal, not from a parameter. The variable-rate
// case passes bit rate 0 together with a quality of 4; the others leave the quality at -1.
std::vector<uint8_t> Encode(testsupport::PcmSignal signal, const char* encoder, int32_t bitRate,
                            bool joint = false, int32_t vbr = -1, bool crc = false) {
  EncodeOptions o;
  o.encoder = encoder;
  o.bitRate = bitRate;
  o.jointStereo = joint;
  o.vbrQuality = vbr;
  o.crc = crc;
  return EncodeMpegAudio(signal, o);
}

std::vector<uint8_t> SampleMusic() {
  // The process id keeps test processes that run at the same time from writing to, or removing,
  // each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("vl_pin_music_" + std::to_string(::getpid()));
  std::vector<uint8_t> mp3;
  // If the sample cannot be written, the vector stays empty and the test's minimum-size check
  // fails on it.
  if (testsupport::WriteSampleMusic(dir.string()))
    mp3 = testsupport::ReadBytes((dir / "MUSIC/DIGITAL/sample.mp3").string());
  std::filesystem::remove_all(dir);
  return mp3;
}

// The stream with a few bits flipped in the side information of every
// frame (the bytes after each header): allocations and scale-factor
// selections that overrun their frame, or the data's end.
std::vector<uint8_t> Damaged(std::vector<uint8_t> stream, uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, and the plain remainders below keep
  // the draws the same on every platform, which the pinned hashes of the damaged streams need.
  std::mt19937 rng(seed);
  CMpegAudioDecoder probe;
  // The flips reach at most byte pos + 4 + 39 = pos + 43, so 48 remaining bytes keep them inside
  // the stream.
  for (size_t pos = 0; pos + 48 <= stream.size();) {
    const uint32_t h = (uint32_t{stream[pos]} << 24) | (uint32_t{stream[pos + 1]} << 16) |
                       (uint32_t{stream[pos + 2]} << 8) | stream[pos + 3];
    if (probe.ParseHeader(h) != 0) break;
    // Offsets start at 4, so this frame's header stays intact and the walk can still find the next
    // one. The right side of the assignment is evaluated first: the bit is drawn before the byte,
    // and changing that order would change the stream. Two draws may hit the same bit and cancel
    // out.
    for (int i = 0; i < 3; ++i) stream[pos + 4 + rng() % 40] ^= static_cast<uint8_t>(1u << (rng() % 8));
    // The frame size leaves out the four header bytes, so they are added here.
    pos += static_cast<size_t>(probe.GetFrameSize()) + 4;
  }
  return stream;
}

const std::vector<PinCase>& Cases() {
  using testsupport::MakeCorrelatedStereo;
  using testsupport::MakeLayer1Stream;
  using testsupport::MakeToneMixture;
  // The sample counts are whole frames less the decoder's delay on each channel. For
  // L3_44k_joint_128, 97 frames of 1152 samples on 2 channels make 223488; less 2 * 1105 that is
  // 221278. A damaged stream keeps the count of its undamaged form, as with 220222 for the twolame
  // pair, because its headers are untouched.
  static const std::vector<PinCase> cases = {
      {"L1_44k_stereo", [] { return MakeLayer1Stream(false, 0, 12, 0, 0, false, 120, 7); }, true,
       0xabc4eaac46eefdb2ull, 91070, 0x9b4142442b876249ull},
      {"L1_48k_mono_crc", [] { return MakeLayer1Stream(false, 1, 8, 3, 0, true, 120, 3); }, true,
       0xca92066b012e130dull, 45535, 0x1f6f9d49813b5d20ull},
      {"L1_32k_joint_bound8", [] { return MakeLayer1Stream(false, 2, 11, 1, 1, false, 120, 9); }, true,
       0x0ca520bfa447206eull, 91070, 0x4ba17ab1aedb2764ull},
      {"L1_mpeg2_24k_stereo", [] { return MakeLayer1Stream(true, 1, 12, 0, 0, false, 120, 5); }, true,
       0x3b03bcee933f3414ull, 91070, 0x1e346e4cc298965eull},
      {"L2_44k_stereo_192", [] { return Encode(MakeCorrelatedStereo(44100, 5.0), "mp2", 192000); }, false,
       0xf81b19c88748a097ull, 441406, 0xaa5eaa0c63f45e14ull},
      {"L2_48k_stereo_256", [] { return Encode(MakeToneMixture(48000, 2, 2.5), "mp2", 256000); }, false,
       0x47c456a9ad50a9f5ull, 240958, 0x0742e7f93ec2f16bull},
      {"L2_32k_mono_64", [] { return Encode(MakeToneMixture(32000, 1, 2.5), "mp2", 64000); }, false,
       0xf4f68d340c331b8eull, 80159, 0x1f0eb28b025b83b9ull},
      {"L2_48k_stereo_64", [] { return Encode(MakeToneMixture(48000, 2, 2.5), "mp2", 64000); }, false,
       0x81dbecf5d4867891ull, 240958, 0x61328ba346718188ull},
      {"L2_44k_joint_twolame",
       [] { return Encode(MakeCorrelatedStereo(44100, 2.5), "libtwolame", 128000, true); }, false,
       0x03048474bcb2fccdull, 220222, 0xc47c012c0e0611a3ull},
      {"L2_48k_stereo_crc_twolame",
       [] { return Encode(MakeToneMixture(48000, 2, 2.5), "libtwolame", 192000, false, -1, true); }, false,
       0x208a1c7c982066f7ull, 240958, 0xb5372bf5924ad435ull},
      {"L2_mpeg2_24k_stereo", [] { return Encode(MakeToneMixture(24000, 2, 2.5), "mp2", 96000); }, false,
       0x3819822048b4b3ccull, 121150, 0x6da0f9268fe9d483ull},
      {"L2_mpeg2_16k_mono", [] { return Encode(MakeToneMixture(16000, 1, 2.5), "mp2", 32000); }, false,
       0x9abdee0ac8287591ull, 39839, 0xe71525bc93361e6full},
      {"L2_44k_stereo_192_damaged",
       [] { return Damaged(Encode(MakeCorrelatedStereo(44100, 2.5), "mp2", 192000), 3); }, false,
       0x5f6bb3b60c6b7432ull, 220222, 0x3567b8493f4e9fd1ull},
      {"L2_44k_joint_twolame_damaged",
       [] { return Damaged(Encode(MakeCorrelatedStereo(44100, 2.5), "libtwolame", 128000, true), 4); }, false,
       0x87ed2488f8f3fb98ull, 220222, 0x10de252275202b39ull},
      {"L2_mpeg2_16k_mono_damaged",
       [] { return Damaged(Encode(MakeToneMixture(16000, 1, 2.5), "mp2", 32000), 5); }, false,
       0xe394e8a2e9b93713ull, 39839, 0x430f3017143d3a55ull},
      {"L3_44k_joint_128",
       [] { return Encode(MakeCorrelatedStereo(44100, 2.5), "libmp3lame", 128000, true); }, false,
       0x61674c8205c2c170ull, 221278, 0xfb4cde1fc9cc6e62ull},
      {"L3_44k_joint_320",
       [] { return Encode(MakeCorrelatedStereo(44100, 2.5), "libmp3lame", 320000, true); }, false,
       0x3bf78e9b464a84f4ull, 221278, 0x831338944fcb01cfull},
      {"L3_44k_vbr", [] { return Encode(MakeCorrelatedStereo(44100, 2.5), "libmp3lame", 0, true, 4); }, false,
       0xf2013faea7d649b4ull, 221278, 0xc824ae30291f2fceull},
      {"L3_32k_mono_64", [] { return Encode(MakeToneMixture(32000, 1, 2.5), "libmp3lame", 64000); }, false,
       0x3e3805e072008945ull, 80687, 0xcc885e7da8b11f70ull},
      {"L3_mpeg2_22k_stereo",
       [] { return Encode(MakeCorrelatedStereo(22050, 2.5), "libmp3lame", 64000, true); }, false,
       0xc9114a4c0e0e5672ull, 110686, 0xc2df8ca40008ebc2ull},
      {"sample_music", SampleMusic, false,
       0xc658044ca5ac69f7ull, 354910, 0xcdda5216bec872b9ull},
  };
  return cases;
}

// The parameter is an index into Cases(), so a row added to the table becomes a test without any
// other change.
class MpegOutputPin : public ::testing::TestWithParam<size_t> {};

TEST_P(MpegOutputPin, DecodedPcmIsTheSameToTheBit) {
  const PinCase& k = Cases()[GetParam()];
  const std::vector<uint8_t> stream = k.make();
  // This must come before the hash comparison: an empty stream from a failed encode would
  // otherwise count as a different encoder build and be skipped instead of failing.
  ASSERT_GT(stream.size(), 1000u);
  const uint64_t streamHash = Fnv1a(stream.data(), stream.size());
  // Decoding comes before the skip below, so the decoder still runs on a stream whose hash is
  // unknown, though its output is then not compared.
  const auto ours = mpegtest::DecodeWithOurs(stream);
  // The hash covers the samples as they lie in memory, two bytes each in the machine's byte order.
  const uint64_t pcmHash = Fnv1a(ours.samples.data(), ours.samples.size() * sizeof(int16_t));
  if (!k.ourWriter && streamHash != k.streamHash)
    GTEST_SKIP() << "this FFmpeg build encodes other bytes than the pinned stream (hash 0x" << std::hex
                 << streamHash << "); the pin says nothing about them";
  if (k.ourWriter) {
    // Not fatal, so the PCM checks below still run and show whether the decoded output moved too.
    EXPECT_EQ(streamHash, k.streamHash) << "our layer I writer wrote other bytes";
  }
  // Checked apart from the hash, so that a change in length can be told from a change in sample
  // values.
  EXPECT_EQ(ours.samples.size(), k.samples);
  EXPECT_EQ(pcmHash, k.pcmHash) << std::hex << "PCM hash 0x" << pcmHash;
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegOutputPin, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // and underscores, which binds the name column of the table.
                           return std::string(Cases()[info.param].name);
                         });

}  // namespace
