// The block-video and ADPCM library: hand-worked ADPCM vectors, the LZ
// commands and their bounds, bit fields, 4x4 blocks, the DCT block forms
// (by round trips through encoders written here), the inverse DCT against a
// plain double-precision one, colour conversion, the doubler and the palette.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/block_video.h"

namespace {

using namespace blockvideo;

// ---- ADPCM -------------------------------------------------------------------

TEST(Adpcm, MonoKnownAnswersAndNibbleOrder) {
  // Worked by hand from the IMA rule, starting at predictor 0 and step 7:
  // nibble 7: 0 + 7 + 3 + 1 = 11, index 0 -> 8 (step 16);
  // nibble 8: -(16 >> 3) = -2 -> 9, index 7 (step 14);
  // nibble 3: 1 + 7 + 3 = 11 -> 20, index 6 (step 13);
  // nibble 0: 13 >> 3 = 1 -> 21, index 5.
  const std::vector<uint8_t> src = {0x78, 0x30};
  std::vector<int16_t> out(4);
  int32_t predictor = 0, step = 0;
  // Start index 0 takes the high nibble of the first byte, so the nibbles come as 7, 8, 3, 0. The
  // predictor and the step are passed by reference and carry the state into a following call.
  EXPECT_EQ(DecodeAdpcmMono(0, src, out, 4, predictor, step), 4u);
  EXPECT_EQ(out, (std::vector<int16_t>{11, 9, 20, 21}));
  EXPECT_EQ(predictor, 21);
  // The step state is the table index times 64, so index 5 is held as 320.
  EXPECT_EQ(step, 5 * 64);
  // Starting at nibble index 1 takes the low nibble of the first byte first:
  // nibble 8 at step 7 gives -0, nibble 3 gives 0 + 3 + 1 = 4, nibble 0 gives 0.
  predictor = 0;
  step = 0;
  std::vector<int16_t> odd(3);
  EXPECT_EQ(DecodeAdpcmMono(1, src, odd, 3, predictor, step), 3u);
  EXPECT_EQ(odd, (std::vector<int16_t>{0, 4, 4}));
}

// Runs the state into both ends of its range. The calls share predictor and step, so each one
// starts where the one before it stopped.
TEST(Adpcm, ClampsPredictorAndStepOffset) {
  std::vector<int16_t> out(8);
  int32_t predictor = 32760, step = kMaxStepOffset;
  const std::vector<uint8_t> up = {0x77, 0x77, 0x77, 0x77};
  // At the largest step nibble 7 adds 61436, so 32760 is cut to 32767 at the first sample and
  // stays there, with the index held at its top.
  DecodeAdpcmMono(0, up, out, 8, predictor, step);
  EXPECT_EQ(out.back(), 32767);
  EXPECT_EQ(step, kMaxStepOffset);
  const std::vector<uint8_t> down = {0xFF, 0xFF, 0xFF, 0xFF};
  // Nibble 15 subtracts 61436: the first sample is 32767 - 61436 = -28669, and the second would be
  // -90105 and is cut to -32768.
  DecodeAdpcmMono(0, down, out, 8, predictor, step);
  EXPECT_EQ(out.back(), -32768);
  // Each zero nibble lowers the index by one. Fifty bytes hold 100 nibbles, enough to bring index
  // 88 down to 0 and then try to go below it.
  const std::vector<uint8_t> quiet(50, 0x00);
  std::vector<int16_t> many(100);
  DecodeAdpcmMono(0, quiet, many, 100, predictor, step);
  EXPECT_EQ(step, 0);
  // An outside step offset is held within range before use.
  step = 99999;
  predictor = 0;
  DecodeAdpcmMono(0, quiet, many, 1, predictor, step);
  EXPECT_LE(step, kMaxStepOffset);
  // The arguments are the step index and the nibble. The low three bits add the half, quarter and
  // whole step to an eighth that is always there, each division rounded down by itself; bit 3 only
  // sets the sign.
  EXPECT_EQ(AdpcmDifference(88, 7), 32767 / 8 + 32767 + 32767 / 2 + 32767 / 4);
  EXPECT_EQ(AdpcmDifference(0, 15), -(0 + 7 + 3 + 1));
}

// The count asked for is an upper limit: the source and the output each cut it down, and the
// return value tells what was really decoded.
TEST(Adpcm, BoundedByTheSpansGiven) {
  const std::vector<uint8_t> src = {0x12};
  std::vector<int16_t> out(10);
  int32_t predictor = 0, step = 0;
  EXPECT_EQ(DecodeAdpcmMono(0, src, out, 10, predictor, step), 2u);
  std::vector<int16_t> small(1);
  EXPECT_EQ(DecodeAdpcmMono(0, src, small, 10, predictor, step), 1u);
  uint32_t p = 0, s = 0;
  std::vector<int16_t> stereo(3);
  // The stereo count is in pairs. One byte holds one pair, and three output samples have room for
  // only one whole pair, so 5 becomes 1.
  EXPECT_EQ(DecodeAdpcmStereo(src, stereo, 5, p, s), 1u);
}

TEST(Adpcm, StereoPacking) {
  // Byte 0x78: left nibble 7 -> 11, right nibble 8 -> 0. Byte 0x37: left
  // nibble 3 at step 16 -> 11 + 14 = 25, right nibble 7 at step 7 -> 11.
  const std::vector<uint8_t> src = {0x78, 0x37};
  std::vector<int16_t> out(4);
  uint32_t predictors = 0, steps = 0;
  EXPECT_EQ(DecodeAdpcmStereo(src, out, 2, predictors, steps), 2u);
  EXPECT_EQ(out, (std::vector<int16_t>{11, 0, 25, 11}));
  // The left state is in the low half and the right one in the high half. The left index went to 8
  // and then down to 7, hence 448; the right one ended at 8, hence 512.
  EXPECT_EQ(predictors, (11u << 16) | 25u);
  EXPECT_EQ(steps, (512u << 16) | 448u);
  // A negative right predictor sits in the high half as a 16-bit sample.
  predictors = (0xFFFBu << 16) | 3u;
  steps = 0;
  const std::vector<uint8_t> zero = {0x00};
  std::vector<int16_t> two(2);
  // At step 7 a zero nibble adds 7 >> 3 = 0, so the samples show the starting predictors
  // unchanged. 0xFFFB must be sign-extended to -5 on the way in and cut to 16 bits again when
  // packed.
  DecodeAdpcmStereo(zero, two, 1, predictors, steps);
  EXPECT_EQ(two, (std::vector<int16_t>{3, -5}));
  EXPECT_EQ(predictors, (0xFFFBu << 16) | 3u);
}

// ---- LZ -------------------------------------------------------------------------

std::vector<uint8_t> WithHeader(uint32_t size, std::vector<uint8_t> commands, bool longHeader = false) {
  // Builds a stream from its header and the given commands. The size is three bytes, high byte
  // first, so 22 is 00 00 16 in hex. The long form puts three filler bytes before the size, which
  // show up as a wrong size if the reader doesn't skip them.
  std::vector<uint8_t> out = {static_cast<uint8_t>(longHeader ? 0x11 : 0x10), 0xFB};
  if (longHeader) out.insert(out.end(), {0xAA, 0xBB, 0xCC});
  out.push_back(static_cast<uint8_t>(size >> 16));
  out.push_back(static_cast<uint8_t>(size >> 8));
  out.push_back(static_cast<uint8_t>(size));
  out.insert(out.end(), commands.begin(), commands.end());
  return out;
}

// Returns the unpacked text, or "error" for a negative result. The result pointer may be left null
// by callers that don't need the code itself.
std::string Unpack(const std::vector<uint8_t>& src, size_t dstSize, int32_t* result = nullptr) {
  // Exact-size heap copies, so that any overrun is seen.
  std::unique_ptr<uint8_t[]> in(new uint8_t[src.size()]);
  std::copy(src.begin(), src.end(), in.get());
  // At least one byte is allocated, but the span passed on still has exactly dstSize bytes. The
  // parentheses zero the buffer.
  std::unique_ptr<uint8_t[]> out(new uint8_t[std::max<size_t>(dstSize, 1)]());
  const int32_t r = LzDecompress({in.get(), src.size()}, {out.get(), dstSize}, true);
  if (result) *result = r;
  return r < 0 ? std::string("error") : std::string(reinterpret_cast<char*>(out.get()), static_cast<size_t>(r));
}

TEST(Lz, EachCommandAndBothHeaders) {
  const std::vector<uint8_t> commands = {
      0xE0, 'A', 'B', 'C', 'D',   // four literals
      0x04, 0x03,                 // no literal, copy 4 from 4 back
      0x80, 0x40, 0x08, 'E',      // one literal, copy 4 from 9 back
      0xC2, 0x00, 0x0E, 0x01, 'F', 'G',  // two literals, copy 6 from 15 back
      0xFD, 'H'};                 // one literal and the end
  // The output grows to 4, 8, 13, 21 and 22 bytes. Literals go out before the copy of the same
  // command, so after E there are 9 bytes and a distance of 9 reaches the very first one; after F
  // and G the same holds for 15.
  const std::string expected = "ABCDABCDEABCDFGABCDABH";
  for (bool longHeader : {false, true}) {
    const auto src = WithHeader(22, commands, longHeader);
    // With false as the last argument the size from the header comes back without any output, so
    // an empty destination is enough.
    EXPECT_EQ(LzDecompress(src, {}, false), 22);
    EXPECT_EQ(Unpack(src, 22), expected);
    // A destination larger than needed doesn't change the result, which is still 22 bytes.
    EXPECT_EQ(Unpack(src, 40), expected);
  }
}

TEST(Lz, DistanceOneRepeatsAByte) {
  // One literal Z is followed by a copy of 5 from 1 back. Source and destination overlap, so the
  // copy has to go byte by byte from the front: each Z read is the one just written.
  EXPECT_EQ(Unpack(WithHeader(6, {0x09, 0x00, 'Z', 0xFC}), 6), "ZZZZZZ");
}

// Each case breaks one limit and has to give -1 rather than a shortened result. For example,
// distance 5 (0x04, 0x04) with four bytes written points one byte before the output, and 4 + 4
// bytes don't fit a destination of 6.
TEST(Lz, BoundsAreErrors) {
  struct Case {
    const char* what;
    std::vector<uint8_t> src;
    size_t dst;
  };
  const Case cases[] = {
      {"header cut short", {0x10, 0xFB, 0x00}, 16},
      {"long header cut short", {0x11, 0xFB, 0, 0, 0, 0}, 16},
      {"more output than the header's size", WithHeader(3, {0xE0, 'A', 'B', 'C', 'D', 0xFC}), 16},
      {"more output than the destination", WithHeader(8, {0xE0, 'A', 'B', 'C', 'D', 0x04, 0x03, 0xFC}), 6},
      {"a reference before the output's start", WithHeader(8, {0xE0, 'A', 'B', 'C', 'D', 0x04, 0x04, 0xFC}), 16},
      {"a reference with nothing written", WithHeader(4, {0x04, 0x00, 0xFC}), 16},
      {"literals past the source", WithHeader(4, {0xE0, 'A', 'B'}), 16},
      {"a command cut short", WithHeader(4, {0xC0, 0x00}), 16},
      {"no end command", WithHeader(4, {0xE0, 'A', 'B', 'C', 'D'}), 16},
  };
  for (const auto& c : cases) {
    int32_t r = 0;
    EXPECT_EQ(Unpack(c.src, c.dst, &r), "error") << c.what;
    EXPECT_EQ(r, -1) << c.what;
  }
}

// ---- bit fields --------------------------------------------------------------------

TEST(BitFields, AcrossByteAndWordBoundaries) {
  std::mt19937 rng(3);
  std::vector<uint8_t> src(40);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  // Bit i counts from the lowest bit of the first byte. This plain reading, one bit at a time, is
  // what the fields are checked against.
  auto bitAt = [&](size_t i) { return (src[i / 8] >> (i % 8)) & 1u; };
  for (int bits : {1, 3, 5, 7, 8, 13, 17, 31, 32}) {
    // Only whole fields count: 320 bits hold 24 fields of 13 bits, and the last 8 bits are left
    // over. At this width field 2 covers bits 26 to 38 and so crosses a 32-bit boundary.
    const size_t count = src.size() * 8 / static_cast<size_t>(bits);
    std::vector<uint32_t> out(count + 3);
    // Three fields more than the source holds are asked for, so the count returned must come from
    // the source's end.
    ASSERT_EQ(UnpackBitFields(out, src, count + 3, bits), count) << bits;
    for (size_t i = 0; i < count; ++i) {
      uint32_t expected = 0;
      // Goes from the field's last bit to its first, so that the first bit read ends up as the
      // lowest of the value.
      for (int b = bits - 1; b >= 0; --b) expected = (expected << 1) | bitAt(i * static_cast<size_t>(bits) + static_cast<size_t>(b));
      ASSERT_EQ(out[i], expected) << bits << " " << i;
    }
  }
  std::vector<uint32_t> out(4);
  // Widths outside 1 to 32 give no fields. Below, one byte holds two fields of 3 bits.
  EXPECT_EQ(UnpackBitFields(out, src, 4, 0), 0u);
  EXPECT_EQ(UnpackBitFields(out, src, 4, 33), 0u);
  EXPECT_EQ(UnpackBitFields(out, {src.data(), 1}, 4, 3), 2u);
}

// ---- 4x4 blocks ----------------------------------------------------------------------

TEST(Blocks4x4, ByMotionAndByCodebook) {
  // Two blocks take 8 of the 10 bytes in a row, which leaves a margin of 2 that must not be
  // written.
  const size_t pitch = 10;
  std::vector<uint8_t> reference(pitch * 8);
  for (size_t i = 0; i < reference.size(); ++i) reference[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> codebook(32);
  // The codebook values 200 to 231 differ from the reference's 0 to 79 and from the fill value
  // 0xEE, so a byte from the wrong source shows up.
  for (size_t i = 0; i < codebook.size(); ++i) codebook[i] = static_cast<uint8_t>(200 + i);
  const std::vector<int32_t> motion = {0, static_cast<int32_t>(pitch) + 1};
  const std::vector<uint16_t> indexes = {1, 0, 3, 2};  // motion 1, motion 0, codebook 1, codebook 0
  std::vector<uint8_t> dest(pitch * 8, 0xEE);
  // Indexes below the fourth argument, here 2, choose a motion entry; the others choose a codebook
  // block after subtracting it. Index 3 is therefore codebook block 1, which starts at byte 16.
  ASSERT_TRUE(ReconstructBlocks4x4(indexes, reference, dest, 2, motion, codebook, pitch, 2, 2));
  for (size_t y = 0; y < 4; ++y) {
    for (size_t x = 0; x < 4; ++x) {
      EXPECT_EQ(dest[y * pitch + x], reference[(y + 1) * pitch + x + 1]);      // displaced one down, one right
      EXPECT_EQ(dest[y * pitch + 4 + x], reference[y * pitch + 4 + x]);        // in place
      EXPECT_EQ(dest[(y + 4) * pitch + x], codebook[16 + y * 4 + x]);
      EXPECT_EQ(dest[(y + 4) * pitch + 4 + x], codebook[y * 4 + x]);
    }
    EXPECT_EQ(dest[y * pitch + 8], 0xEE);  // the margin past the blocks stays
  }
  // Bounds: a displacement out of the reference, an index past the codebook.
  std::vector<uint8_t> d2(pitch * 8);
  // The first block starts at offset 0, so a displacement of -1 reads before the reference.
  EXPECT_FALSE(ReconstructBlocks4x4(std::vector<uint16_t>{0, 0, 0, 0}, reference, d2, 1, std::vector<int32_t>{-1},
                                    codebook, pitch, 2, 2));
  // Moved 40 bytes, the first two blocks still fit into the 80-byte reference, but the third
  // starts at 40 + 40 = 80, just past its end.
  EXPECT_FALSE(ReconstructBlocks4x4(std::vector<uint16_t>{0, 0, 0, 1}, reference, d2, 1,
                                    std::vector<int32_t>{static_cast<int32_t>(pitch) * 4}, codebook, pitch, 2, 2));
  // Index 4 means codebook block 2, while 32 bytes hold only blocks 0 and 1.
  EXPECT_FALSE(ReconstructBlocks4x4(std::vector<uint16_t>{4, 0, 0, 0}, reference, d2, 2, motion, codebook, pitch, 2, 2));
  EXPECT_FALSE(ReconstructBlocks4x4(indexes, reference, d2, 3, motion, codebook, pitch, 2, 2));  // m > table
  // Two rows of blocks need 7 * 10 + 8 = 78 bytes of destination, not 30. The call below gives one
  // index for four blocks.
  EXPECT_FALSE(ReconstructBlocks4x4(indexes, reference, std::span<uint8_t>(d2.data(), 30), 2, motion, codebook, pitch, 2, 2));
  EXPECT_FALSE(ReconstructBlocks4x4(std::vector<uint16_t>{3}, reference, d2, 2, motion, codebook, pitch, 2, 2));
}

// ---- DCT -------------------------------------------------------------------------------

std::array<int32_t, 64> PlainIdct(const Coefficients& c) {
  // Evaluates the inverse transform directly from its definition, with the coefficients stored by
  // rows: v is the vertical and u the horizontal frequency. It is slow but has no fixed-point
  // steps, so it serves as the reference.
  std::array<int32_t, 64> out{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double sum = 0.0;
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
          const double cu = u ? 1.0 : std::sqrt(0.5), cv = v ? 1.0 : std::sqrt(0.5);
          sum += cu * cv * c[static_cast<size_t>(v * 8 + u)] * std::cos((2 * x + 1) * u * M_PI / 16) *
                 std::cos((2 * y + 1) * v * M_PI / 16);
        }
      out[static_cast<size_t>(y * 8 + x)] = static_cast<int32_t>(std::lround(sum / 4));
    }
  }
  return out;
}

TEST(Dct, InverseTransformWithinOneOfPlainDouble) {
  std::mt19937 rng(9);
  for (int round = 0; round < 50; ++round) {
    Coefficients c{};
    const int terms = 1 + round % 20;
    // The same position may be drawn twice, so terms is an upper limit on the coefficients set.
    // The values lie between -400 and 400.
    for (int i = 0; i < terms; ++i) c[rng() % 64] = static_cast<int32_t>(rng() % 801) - 400;
    std::array<int32_t, 64> ours;
    // A difference of one is allowed, because the two transforms may round the same value to
    // different neighbours.
    InverseDct8x8(c, ours);
    const auto plain = PlainIdct(c);
    for (size_t i = 0; i < 64; ++i) ASSERT_LE(std::abs(ours[i] - plain[i]), 1) << round << " " << i;
  }
  Coefficients dc{};
  // A lone DC coefficient is spread evenly: 800 * 0.5 / 4 = 100 in all 64 places, and here the
  // result has to be exact.
  dc[0] = 800;
  std::array<int32_t, 64> flat;
  InverseDct8x8(dc, flat);
  for (int32_t v : flat) EXPECT_EQ(v, 100);
}

TEST(Dct, TransposedZigZag) {
  // The scan goes down the first column before it goes right: its second entry is 8, the start of
  // row 1, and not 1.
  const uint8_t start[10] = {0, 8, 1, 2, 9, 16, 24, 17, 10, 3};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(kTransposedZigZag[i], start[i]);
  // Each position has to occur exactly once; otherwise one coefficient would overwrite another and
  // some place would never be filled.
  std::array<int, 64> seen{};
  for (uint8_t v : kTransposedZigZag) ++seen[v];
  for (int n : seen) EXPECT_EQ(n, 1);
}

// An encoder of the first form's AC codes, for round trips.
class MsbWriter {
 public:
  // Appends the low n bits of v, highest first, so Put(6, 3) adds 1, 1, 0. Codes may cross byte
  // and word boundaries, because bits are only packed by Bytes or Words.
  void Put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  }
  std::vector<uint8_t> Bytes() const {
    // The size is rounded up to whole bytes, and the unused bits at the end stay 0.
    std::vector<uint8_t> out((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); ++i)
      if (bits[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
  }
  // Little-endian 32-bit words, bits from the most significant end.
  std::vector<uint8_t> Words() const {
    // The first bit of a word is its bit 31, which in little-endian order is the top bit of byte
    // 3. Bit 8 of the stream goes to the top of byte 2.
    std::vector<uint8_t> out(((bits.size() + 31) / 32) * 4);
    for (size_t i = 0; i < bits.size(); ++i)
      if (bits[i]) out[(i / 32) * 4 + (31 - i % 32) / 8] |= static_cast<uint8_t>(1u << ((31 - i % 32) % 8));
    return out;
  }
  std::vector<int> bits;
};

// Writes the DC value as a whole byte and then codes of 3 bits, some followed by a value, for the
// AC coefficients in scan order. scan[0] isn't used. Trailing zeros aren't coded, since the end
// code covers them; with no AC coefficient at all the body is just that code.
std::vector<uint8_t> EncodeFirstForm(int8_t dc, const std::array<int32_t, 64>& scan) {
  MsbWriter w;
  int last = 63;
  while (last > 0 && scan[static_cast<size_t>(last)] == 0) --last;
  for (int pos = 1; pos <= last;) {
    int zeros = 0;
    while (pos + zeros <= last && scan[static_cast<size_t>(pos + zeros)] == 0) ++zeros;
    if (zeros >= 10) {
      // A long run is stored less one in 6 bits: 12 zeros become code 6 and the value 11. Runs of
      // 2 to 9 take the shorter code 3 with the run less two.
      const int r = std::min(zeros, 64);
      w.Put(6, 3);
      w.Put(static_cast<uint32_t>(r - 1), 6);
      pos += r;
      continue;
    }
    if (zeros >= 2) {
      w.Put(3, 3);
      w.Put(static_cast<uint32_t>(zeros - 2), 3);
      pos += zeros;
      continue;
    }
    if (zeros == 1) {
      w.Put(0, 3);
      ++pos;
      continue;
    }
    const int32_t v = scan[static_cast<size_t>(pos)];
    if (v == 1) w.Put(1, 3);
    else if (v == -1) w.Put(2, 3);
    else if (v >= -32 && v < 32) {
      w.Put(4, 3);
      // The mask keeps the two's complement bits: -5 becomes 59 in 6 bits. Code 5 does the same
      // with 12 bits and so holds -2048 to 2047.
      w.Put(static_cast<uint32_t>(v) & 63, 6);
    } else {
      w.Put(5, 3);
      w.Put(static_cast<uint32_t>(v) & 4095, 12);
    }
    ++pos;
  }
  w.Put(7, 3);
  std::vector<uint8_t> out = {static_cast<uint8_t>(dc)};
  const auto body = w.Bytes();
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(Dct, FirstFormRoundTrip) {
  std::mt19937 rng(11);
  Dequantisation factors;
  // The factors differ from one scan position to the next, so a factor taken by block position
  // instead of scan position would show.
  for (size_t i = 0; i < 64; ++i) factors[i] = 1 + static_cast<int32_t>(i % 5);
  for (int round = 0; round < 100; ++round) {
    std::array<int32_t, 64> scan{};
    const int terms = round % 30;
    for (int i = 0; i < terms; ++i) {
      const int kind = static_cast<int>(rng() % 3);
      // The three kinds aim at the three ways to code a level: plus or minus one, the 6-bit form
      // with -32 to 30, and mostly the 12-bit form with -2000 to 2000.
      scan[1 + rng() % 63] = kind == 0 ? (rng() & 1 ? 1 : -1) : kind == 1 ? static_cast<int32_t>(rng() % 63) - 32
                                                                          : static_cast<int32_t>(rng() % 4001) - 2000;
    }
    const int8_t dc = static_cast<int8_t>(rng());
    const auto bytes = EncodeFirstForm(dc, scan);
    Coefficients out;
    // The result is the number of bytes used, counting the DC byte and the partly filled last one,
    // so a caller can find the next block.
    ASSERT_EQ(DecodeDctBlockFirstForm(bytes, factors, out), static_cast<int32_t>(bytes.size())) << round;
    EXPECT_EQ(out[0], dc * factors[0]);
    for (size_t pos = 1; pos < 64; ++pos)
      ASSERT_EQ(out[kTransposedZigZag[pos]], scan[pos] * factors[pos]) << round << " " << pos;
  }
  // Damage: no end code, or zeros running past the block.
  Coefficients out;
  // After the DC byte 5, the zero byte gives two single-zero codes and two spare bits, and the
  // data ends before any end code.
  EXPECT_EQ(DecodeDctBlockFirstForm(std::vector<uint8_t>{5, 0x00}, factors, out), -1);
  MsbWriter w;
  // The first run alone goes from position 1 to 65 and so leaves the block; there is no need to
  // reach the end of the data.
  for (int i = 0; i < 7; ++i) {
    w.Put(6, 3);
    w.Put(63, 6);
  }
  auto bytes = w.Bytes();
  bytes.insert(bytes.begin(), 1);
  EXPECT_EQ(DecodeDctBlockFirstForm(bytes, factors, out), -1);
  EXPECT_EQ(DecodeDctBlockFirstForm({}, factors, out), -1);
}

// Second-form AC tables made by the test: after z leading zeros and the
// first set bit, one index bit.
//   1 0 -> end of block      1 1 -> run 0, level 1
//   01 0 -> run 0, level -1  01 1 -> run 1, level 1
//   001 0 -> escape          001 1 -> run 2, level 2
struct TestAcTables {
  // Each entry holds the full code length (the leading zeros, the first set bit and the index
  // bit), the run and the level. A run of 66 marks the escape in this table.
  AcCode z0[2] = {{2, kAcEndOfBlock, 0}, {2, 0, 1}};
  AcCode z1[2] = {{3, 0, -1}, {3, 1, 1}};
  AcCode z2[2] = {{4, 66, 0}, {4, 2, 2}};
  AcTables tables;
  // The tables refer to the arrays of this same object, so it must outlive their use, and a copy
  // would still refer to the original's arrays.
  TestAcTables() {
    tables.codes[0] = z0;
    tables.codes[1] = z1;
    tables.codes[2] = z2;
    tables.indexBits[0] = tables.indexBits[1] = tables.indexBits[2] = 1;
  }
};

// Writes a DC difference as a size code and then that many bits. A negative value is stored plus
// 2^size - 1: -5 has size 3 and is stored as -5 + 7 = 2, so its top bit is 0, while that of a
// positive value is 1. The size code table ends at 8, so the difference must stay within -255 to
// 255.
void PutDc(MsbWriter& w, int32_t diff) {
  static const uint32_t codes[9] = {0b100, 0b00, 0b01, 0b101, 0b110, 0b1110, 0b11110, 0b111110, 0b1111110};
  static const int lengths[9] = {3, 2, 2, 3, 3, 4, 5, 6, 7};
  int size = 0;
  while ((1 << size) <= std::abs(diff)) ++size;
  w.Put(codes[size], lengths[size]);
  if (size) w.Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
}

TEST(Dct, SecondFormDecodesDcDifferencesRunsLevelsAndEscapes) {
  TestAcTables t;
  Dequantisation factors;
  factors.fill(2);
  MsbWriter w;
  PutDc(w, -5);
  w.Put(0b11, 2);    // pos 1: 1
  w.Put(0b011, 3);   // run 1 -> pos 3: 1
  w.Put(0b0011, 4);  // run 2 -> pos 6: 2
  w.Put(0b010, 3);   // pos 7: -1
  // The escape carries a 6-bit run and a 12-bit signed level. From position 7, ten zeros put the
  // level at 7 + 10 + 1 = 18.
  w.Put(0b0010, 4);  // escape: run 10, level -700 -> pos 18
  w.Put(10, 6);
  w.Put(static_cast<uint32_t>(-700) & 4095, 12);
  w.Put(0b10, 2);    // end
  PutDc(w, 37);      // the next block: predictor -5 + 37
  w.Put(0b10, 2);
  const auto bytes = w.Words();
  // Both blocks are read through one reader, since the second starts at the bit right after the
  // first one's end code.
  CBlockBitReader reader(bytes);
  int32_t predictor = 0;
  Coefficients c;
  ASSERT_TRUE(DecodeDctBlockSecondForm(reader, t.tables, factors, predictor, c));
  EXPECT_EQ(predictor, -5);
  EXPECT_EQ(c[0], -10);
  EXPECT_EQ(c[kTransposedZigZag[1]], 2);
  EXPECT_EQ(c[kTransposedZigZag[3]], 2);
  EXPECT_EQ(c[kTransposedZigZag[6]], 4);
  EXPECT_EQ(c[kTransposedZigZag[7]], -2);
  EXPECT_EQ(c[kTransposedZigZag[18]], -1400);
  // The DC coefficient and five AC values make six. Counting them proves that nothing else was
  // written to the block.
  int nonzero = 0;
  for (int32_t v : c) nonzero += v != 0;
  EXPECT_EQ(nonzero, 6);
  ASSERT_TRUE(DecodeDctBlockSecondForm(reader, t.tables, factors, predictor, c));
  // The stored difference is added to the predictor left by the first block: -5 + 37 = 32.
  EXPECT_EQ(predictor, 32);
  // Damage: a code not in the tables, a run past the block.
  MsbWriter bad;
  PutDc(bad, 0);
  // Three zeros come before the first set bit, and the tables have no codes for that count.
  bad.Put(0b0001, 4);
  const auto badBytes = bad.Words();
  CBlockBitReader r2(badBytes);
  EXPECT_FALSE(DecodeDctBlockSecondForm(r2, t.tables, factors, predictor, c));
  MsbWriter longRun;
  PutDc(longRun, 0);
  longRun.Put(0b0010, 4);
  // From position 0 a run of 63 puts the level at 64, one past the last coefficient.
  longRun.Put(63, 6);
  longRun.Put(1, 12);
  const auto longBytes = longRun.Words();
  CBlockBitReader r3(longBytes);
  EXPECT_FALSE(DecodeDctBlockSecondForm(r3, t.tables, factors, predictor, c));
}

TEST(Dct, BitReaderWordsAndFlag) {
  // Word 0x80000001 little-endian: first bit 1, then 30 zeros, then 1.
  const std::vector<uint8_t> bytes = {0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xF5};
  CBlockBitReader r(bytes);
  EXPECT_EQ(r.GetBits(1), 1u);
  EXPECT_EQ(r.GetBits(30), 0u);
  EXPECT_EQ(r.GetBits(1), 1u);
  uint8_t a = 0, b = 0;
  EXPECT_TRUE(ReadBlockFlag(r, a, b));  // 0xF5: 1, 1110, 101 and then 0
  EXPECT_EQ(a, 0xE);
  EXPECT_EQ(b, 0xA);  // its last bit is the next byte's first
  // The flag and its two values took 9 bits, so 23 remain in the second word; the other 9 lie past
  // the data and read as 0.
  EXPECT_EQ(r.GetBits(32), 0u);  // the rest of the word, then past the data
  EXPECT_FALSE(ReadBlockFlag(r, a, b));
}

// ---- colour, macroblocks, doubler, palette ------------------------------------------

ColourTables Tables(uint32_t lumaMul, uint32_t uShift, uint32_t vShift) {
  // Each table entry depends on its index alone. With shifts that keep the three parts in separate
  // bits, a converted pixel shows directly which luma, U and V entries were added.
  ColourTables t;
  for (uint32_t i = 0; i < 128; ++i) {
    t.luma[i] = i * lumaMul;
    t.chromaU[i] = i << uShift;
    t.chromaV[i] = i << vShift;
  }
  return t;
}

TEST(Colour, SumsTheTablesOfMaskedSamples) {
  // Luma lands in the low byte, U in bits 8 and up, and V in bits 16 and up.
  const ColourTables t = Tables(1, 8, 16);
  std::vector<uint8_t> luma = {1, 2, 0x83, 4};
  std::vector<uint8_t> chroma(kChromaPlaneOffset + 2);
  chroma[0] = 10;
  chroma[1] = 0x8B;  // masked to 11
  chroma[kChromaPlaneOffset] = 20;
  chroma[kChromaPlaneOffset + 1] = 21;
  std::vector<uint32_t> out(4);
  // The count is in chroma samples, each of which serves two pixels, so 2 gives four pixels. The
  // third luma sample, 0x83, is masked to 3 like the chroma one.
  ASSERT_TRUE(ConvertColour32(luma, chroma, out, 2, t));
  EXPECT_EQ(out, (std::vector<uint32_t>{1 | 10 << 8 | 20 << 16, 2 | 10 << 8 | 20 << 16, 3 | 11 << 8 | 21 << 16,
                                        4 | 11 << 8 | 21 << 16}));
  std::vector<uint16_t> out16(4);
  const ColourTables t16 = Tables(1, 5, 10);
  ASSERT_TRUE(ConvertColour16(luma, chroma, out16, 2, t16));
  EXPECT_EQ(out16[2], static_cast<uint16_t>(3 | 11 << 5 | 21 << 10));
  // The two table sets differ only in luma. The second pixel uses the second set, so its luma
  // sample 2 counts as 4.
  ColourTables6 six{Tables(1, 8, 16), Tables(2, 8, 16)};
  ASSERT_TRUE(ConvertColour32(luma, chroma, out, 2, six));
  EXPECT_EQ(out[1], uint32_t{4 | 10 << 8 | 20 << 16});
  EXPECT_FALSE(ConvertColour32(luma, std::span<const uint8_t>(chroma.data(), 100), out, 2, t));
  EXPECT_FALSE(ConvertColour32(luma, chroma, std::span<uint32_t>(out.data(), 3), 2, t));
}

TEST(Colour, FlatMacroblock) {
  // Codes six blocks, each with only a DC value and an end code: four of luminance, then U, then
  // V. The luminance blocks share one predictor, so a difference of 0 repeats the 100, while U and
  // V start from predictors of their own.
  TestAcTables t;
  Dequantisation factors;
  factors.fill(8);  // a DC coefficient of 8 v gives a flat block of v
  MsbWriter w;
  PutDc(w, 100);  // luminance
  w.Put(0b10, 2);
  for (int i = 0; i < 3; ++i) {
    PutDc(w, 0);  // the same predictor
    w.Put(0b10, 2);
  }
  PutDc(w, 30);  // U
  w.Put(0b10, 2);
  PutDc(w, 60);  // V
  w.Put(0b10, 2);
  const auto bytes = w.Words();
  CBlockBitReader reader(bytes);
  std::array<int32_t, 3> dc = {0, 0, 0};
  const ColourTables colours = Tables(1, 8, 16);
  const size_t pitch = 20;
  // A row is 20 pixels wide but the macroblock only 16, so the fill value has to survive in the 4
  // pixels after it.
  std::vector<uint32_t> out(pitch * 16, 0xDEAD);
  ASSERT_TRUE(DecodeMacroblock32(reader, t.tables, factors, dc, colours, out, pitch));
  for (size_t y = 0; y < 16; ++y) {
    for (size_t x = 0; x < 16; ++x) ASSERT_EQ(out[y * pitch + x], uint32_t{100 | 30 << 8 | 60 << 16}) << x << "," << y;
    EXPECT_EQ(out[y * pitch + 16], 0xDEADu);
  }
  EXPECT_EQ(dc, (std::array<int32_t, 3>{100, 30, 60}));
  // The first reader has used up its bits, so a new one starts over. The output would need 15 * 20
  // + 16 = 316 pixels, and only 100 are given.
  CBlockBitReader again(bytes);
  std::vector<uint16_t> small(100);
  dc = {0, 0, 0};
  EXPECT_FALSE(DecodeMacroblock16(again, t.tables, factors, dc, colours, small, pitch));
}

TEST(Pixels, DoublerAndPalette) {
  const std::vector<uint8_t> src = {1, 2, 3, 4, 5};
  std::vector<uint8_t> out(12, 0);
  // The count is in groups of two source pixels that make four output pixels. The output has room
  // for three groups, but five source pixels hold only two, so the fifth isn't doubled and the
  // last four bytes stay 0.
  EXPECT_EQ(DoublePixels(src, out, 3), 2u);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 0, 0}));
  std::vector<uint8_t> entries(1024);
  for (size_t i = 0; i < 256; ++i) {
    entries[i * 4] = static_cast<uint8_t>(i);
    entries[i * 4 + 1] = static_cast<uint8_t>(255 - i);
    entries[i * 4 + 2] = 0xFF;
    entries[i * 4 + 3] = 0x12;
  }
  std::array<uint8_t, 768> palette{};
  // Four bytes per entry become three, and each 8-bit level becomes a 6-bit one by dropping two
  // bits: 200 gives 50 and 255 gives 63. The fourth byte, 0x12 here, is dropped.
  ASSERT_TRUE(ConvertVgaPalette(entries, palette));
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(palette[i * 3], i >> 2);
    EXPECT_EQ(palette[i * 3 + 1], (255 - i) >> 2);
    EXPECT_EQ(palette[i * 3 + 2], 63);
  }
  // One byte short of 256 entries is refused.
  EXPECT_FALSE(ConvertVgaPalette(std::span<const uint8_t>(entries.data(), 1023), palette));
}

}  // namespace
