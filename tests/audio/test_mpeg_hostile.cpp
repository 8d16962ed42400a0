// Damaged and hostile MPEG audio streams. Each is decoded from a heap copy
// of exactly its size, so that AddressSanitizer sees any read past it; none
// may crash, overrun or hang. An invalid header, a frame running past the
// data and invalid side information end the stream with a short Read; the
// other damage decodes on.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "audio/mpeg_audio.h"
#include "tests/audio/mpeg_reference.h"
#include "tests/support/mpeg_writers.h"

namespace {

namespace codes {
#include "audio/mpeg_huffman_codes.inc"
}

using testsupport::EncodeMpegAudio;
using testsupport::Layer3Frame;
using testsupport::MakeToneMixture;
using testsupport::MpegBitWriter;
using testsupport::WriteLayer3Frame;

struct Result {
  bool opened = false;
  size_t bytes = 0;
  int32_t bytesPerFrame = 0;
};

// Reads until a short Read; a decoder that never ends is caught by the cap.
Result DecodeExact(const std::vector<uint8_t>& stream) {
  Result r;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(stream.size(), 1)]);
  if (!stream.empty()) std::memcpy(copy.get(), stream.data(), stream.size());
  auto d = std::make_unique<CMp3StreamDecoder>();
  if (d->Open(copy.get(), stream.size()) != 0) return r;
  r.opened = true;
  r.bytesPerFrame = d->GetBytesPerFrame();
  std::vector<uint8_t> buf(5000);
  for (int i = 0; i < 100000; ++i) {
    const int32_t n = d->Read(buf.data(), static_cast<int32_t>(buf.size()));
    r.bytes += static_cast<size_t>(n);
    if (n < static_cast<int32_t>(buf.size())) break;
  }
  EXPECT_EQ(d->Read(buf.data(), 100), 0);
  return r;
}

// Splits a stream into its frames by walking the headers.
std::vector<std::vector<uint8_t>> Frames(const std::vector<uint8_t>& stream) {
  std::vector<std::vector<uint8_t>> frames;
  size_t pos = 0;
  CMpegAudioDecoder probe;
  while (pos + 4 <= stream.size()) {
    const uint32_t h = (uint32_t{stream[pos]} << 24) | (uint32_t{stream[pos + 1]} << 16) |
                       (uint32_t{stream[pos + 2]} << 8) | stream[pos + 3];
    if (probe.ParseHeader(h) != 0) break;
    const size_t size = static_cast<size_t>(probe.GetFrameSize()) + 4;
    if (pos + size > stream.size()) break;
    frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                        stream.begin() + static_cast<std::ptrdiff_t>(pos + size));
    pos += size;
  }
  return frames;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> out;
  for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
  return out;
}

const std::vector<uint8_t>& Layer3Stereo() {
  static const auto s = EncodeMpegAudio(MakeToneMixture(44100, 2, 0.5), {"libmp3lame", 128000, false, -1});
  return s;
}
const std::vector<uint8_t>& Layer3Mono() {
  static const auto s = EncodeMpegAudio(MakeToneMixture(44100, 1, 0.3), {"libmp3lame", 64000, false, -1});
  return s;
}
const std::vector<uint8_t>& Layer3Lsf() {
  static const auto s = EncodeMpegAudio(MakeToneMixture(22050, 2, 0.5), {"libmp3lame", 64000, true, -1});
  return s;
}
const std::vector<uint8_t>& Layer2Stereo() {
  static const auto s = EncodeMpegAudio(MakeToneMixture(44100, 2, 0.3), {"mp2", 192000, false, -1});
  return s;
}
const std::vector<uint8_t>& Layer1Stereo() {
  static const auto s = testsupport::MakeLayer1Stream(false, 0, 12, 1, 1, true, 8, 3);
  return s;
}

TEST(MpegHostile, BadHeaderInMidStreamEndsTheStream) {
  auto frames = Frames(Layer3Stereo());
  ASSERT_GT(frames.size(), 12u);
  frames[10][1] = 0x00;  // sync broken
  const Result r = DecodeExact(Join(frames));
  ASSERT_TRUE(r.opened);
  EXPECT_EQ(r.bytes, 10u * 4608 - 4420);
}

TEST(MpegHostile, TruncatedLastFrameEndsTheStream) {
  auto frames = Frames(Layer3Stereo());
  auto stream = Join(frames);
  stream.resize(stream.size() - frames.back().size() / 2);
  const Result r = DecodeExact(stream);
  ASSERT_TRUE(r.opened);
  EXPECT_EQ(r.bytes, (frames.size() - 1) * 4608 - 4420);
}

TEST(MpegHostile, FramesThatChangeTheStreamsShapeEndIt) {
  const auto base = Frames(Layer3Stereo());
  const std::vector<std::vector<uint8_t>> others[] = {Frames(Layer2Stereo()), Frames(Layer3Mono()),
                                                      Frames(Layer3Lsf())};
  for (const auto& other : others) {
    auto frames = std::vector<std::vector<uint8_t>>(base.begin(), base.begin() + 6);
    frames.insert(frames.end(), other.begin(), other.begin() + 3);
    const Result r = DecodeExact(Join(frames));
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.bytes, 6u * 4608 - 4420);
  }
}

TEST(MpegHostile, LayerOneAt32kbitWithEveryAllocation15ReadsOnlyItsBytes) {
  // 32 kbit/s at 44.1 kHz: a 32-byte frame, far smaller than what the
  // allocations ask for; the bits past the data read as zeros.
  for (uint8_t mode : {0, 1, 3}) {
    std::vector<uint8_t> frame(32, 0xFF);
    frame[0] = 0xFF;
    frame[1] = 0xFF;  // MPEG-1, layer I, no CRC
    frame[2] = 0x10;  // bitrate index 1, 44.1 kHz
    frame[3] = static_cast<uint8_t>(mode << 6 | 0x30);
    std::vector<uint8_t> stream;
    for (int i = 0; i < 3; ++i) stream.insert(stream.end(), frame.begin(), frame.end());
    const Result r = DecodeExact(stream);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.bytes, static_cast<size_t>(3 * r.bytesPerFrame - (mode == 3 ? 1 : 2) * 1090));
  }
}

// A layer III frame with every side-information field at its maximum and a
// main data that escapes to 8191 with linbits 13.
Layer3Frame MaximalFrame(bool lsf, uint8_t mode, uint8_t modeExt) {
  Layer3Frame f;
  f.lsf = lsf;
  f.rateIndex = 0;
  f.bitrateIndex = lsf ? 14 : 14;
  f.mode = mode;
  f.modeExt = modeExt;
  f.mainDataBegin = lsf ? 255 : 511;
  f.scfsi[0] = f.scfsi[1] = 15;
  const uint8_t tables[4][3] = {{23, 4, 14}, {31, 14, 4}, {4, 14, 23}, {13, 31, 15}};
  for (int gr = 0; gr < 2; ++gr) {
    for (int ch = 0; ch < 2; ++ch) {
      auto& g = f.granules[gr][ch];
      g.part23Length = 4095;
      g.bigValues = 511;
      g.globalGain = 255;
      g.scalefacCompress = lsf ? 511 : 15;
      g.region0Count = 15;
      g.region1Count = 7;
      for (int i = 0; i < 3; ++i) g.tableSelect[i] = tables[gr * 2 + ch][i];
      g.preflag = true;
      g.scalefacScale = true;
      g.count1Table = ch == 1;
    }
  }
  // The main data: the left channel's scale factors, all ones (74 bits for
  // scalefac_compress 15: 11 bands of 4 bits and 10 of 3; 53 for 511 at the
  // lower rates: 11 of 3 and 10 of 2), then (15, 15) pairs of table 16's
  // codes, each escaped by 13 bits of ones (15 + 8191) and signed, for the
  // linbits-13 table of region 0.
  MpegBitWriter w;
  for (int i = 0; i < (lsf ? 53 : 74); ++i) w.Put(1, 1);
  const uint32_t code = codes::kHuffCodes16[255];
  for (int pair = 0; pair < 200; ++pair) {
    w.Put(code & 0xFFFFFF, static_cast<int>(code >> 24));
    w.Put(8191, 13);
    w.Put(1, 1);
    w.Put(8191, 13);
    w.Put(0, 1);
  }
  f.mainData = w.Bytes();
  return f;
}

TEST(MpegHostile, SideInformationAtItsMaximaDecodesOnAsNoise) {
  for (bool lsf : {false, true}) {
    for (uint8_t mode : {0, 1, 3}) {
      std::vector<uint8_t> stream;
      for (int i = 0; i < 4; ++i) {
        const auto frame = WriteLayer3Frame(MaximalFrame(lsf, mode, mode == 1 ? 3 : 0));
        stream.insert(stream.end(), frame.begin(), frame.end());
      }
      const Result r = DecodeExact(stream);
      ASSERT_TRUE(r.opened);
      EXPECT_EQ(r.bytes, static_cast<size_t>(4 * r.bytesPerFrame - (mode == 3 ? 1 : 2) * 2210)) << lsf << mode;
    }
  }
}

TEST(MpegHostile, WindowSwitchingWithBlockTypeZeroFailsTheFrame) {
  auto frames = Frames(Layer3Stereo());
  Layer3Frame f;
  f.bitrateIndex = 9;
  f.granules[1][0].windowSwitching = true;
  f.granules[1][0].blockType = 0;
  frames.insert(frames.begin() + 5, WriteLayer3Frame(f));
  const Result r = DecodeExact(Join(frames));
  EXPECT_EQ(r.bytes, 5u * 4608 - 4420);
}

TEST(MpegHostile, IntensityPositionsOutsideTheTableAreNotIntensityCoded) {
  for (bool lsf : {false, true}) {
    for (bool shortBlocks : {false, true}) {
      Layer3Frame f;
      f.lsf = lsf;
      f.bitrateIndex = 9;
      f.mode = 1;
      f.modeExt = 3;  // intensity and middle/side
      for (int gr = 0; gr < 2; ++gr) {
        for (int ch = 0; ch < 2; ++ch) {
          auto& g = f.granules[gr][ch];
          g.part23Length = 600;
          g.bigValues = ch == 0 ? 100 : 4;  // the right channel stops early
          g.globalGain = 150;
          g.scalefacCompress = lsf ? (ch == 1 ? 2 * 179 : 399) : 15;
          g.tableSelect[0] = g.tableSelect[1] = g.tableSelect[2] = 7;
          g.windowSwitching = shortBlocks;
          g.blockType = shortBlocks ? 2 : 0;
          g.mixedBlock = shortBlocks && gr == 1;
        }
      }
      // All-ones scale factors: positions up to 15 (or the LSF limit).
      f.mainData.assign(700, 0xFF);
      std::vector<uint8_t> stream;
      for (int i = 0; i < 3; ++i) {
        const auto frame = WriteLayer3Frame(f);
        stream.insert(stream.end(), frame.begin(), frame.end());
      }
      const Result r = DecodeExact(stream);
      ASSERT_TRUE(r.opened);
      EXPECT_EQ(r.bytes, static_cast<size_t>(3 * r.bytesPerFrame - 2 * 2210));
    }
  }
}

TEST(MpegHostile, BoundedMutationsOfValidStreams) {
  std::vector<std::vector<uint8_t>> fixtures;
  auto firstFrames = [](const std::vector<uint8_t>& s, size_t n) {
    auto f = Frames(s);
    f.resize(std::min(f.size(), n));
    return Join(f);
  };
  fixtures.push_back(firstFrames(Layer3Stereo(), 5));
  fixtures.push_back(firstFrames(Layer3Lsf(), 5));
  fixtures.push_back(firstFrames(Layer2Stereo(), 3));
  fixtures.push_back(firstFrames(Layer1Stereo(), 4));
  std::mt19937 rng(20261216);
  for (int round = 0; round < 2400; ++round) {
    auto stream = fixtures[static_cast<size_t>(round) % fixtures.size()];
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i) {
      const size_t bit = rng() % (stream.size() * 8);
      stream[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    if (round % 7 == 0) stream.resize(rng() % stream.size());
    const Result r = DecodeExact(stream);
    // A frame of n bytes gives at most 48 n bytes of PCM (layer I, 32 kbit/s).
    if (r.opened) {
      EXPECT_LE(r.bytes, 48 * stream.size()) << round;
    }
  }
}

}  // namespace
