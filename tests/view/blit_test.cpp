// Span operations, their tables and the blend-mode selection.
#include "ui/blit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/hues.h"
#include "core/options.h"
#include "ui/pixel_copy.h"

namespace {

// Hue entry k holds colour i as (i << 5) | (k % 31 + 1): the hue number shows
// in blue, the chosen colour index in green.
void FillHueTable() {
  // The number k % 31 + 1 runs from 1 to 31, so it fits the five blue bits and is nonzero. Entry 4
  // gives 5, entry 0 gives 1 and entry 3000 would give 25, which lets an expected pixel tell which
  // entry was used.
  for (int k = 0; k < kHueCount; ++k) {
    // Red stays 0 because i fills only bits 5 to 9. Colour 8 of entry 4 is (8 << 5) | 5 = 0x0105.
    for (int i = 0; i < 32; ++i) HueTable[k].colours[i] = uint16_t((i << 5) | (k % 31 + 1));
  }
}

// One row of the table below. The name also becomes part of the test's name, so two rows must
// still differ after their punctuation and spaces turn into underscores.
struct SpanCase {
  const char* name;
  SpanOp op;
  int32_t hue;
  int blendMode;
  // The pixel before the call. Rows where the operation must skip the source expect this same
  // value back.
  uint16_t destination;
  uint16_t source;
  uint16_t expected;
};

class SpanOps : public ::testing::TestWithParam<SpanCase> {
 protected:
  // The hue table and the config are globals, so they are set again before each case and no case
  // depends on what ran earlier.
  void SetUp() override {
    FillHueTable();
    // The reddish tint row shows this colour's effect: 0x50A5 has red level 20, and the expected
    // 0x0280 is 20 in the green bits that 0x03E0 covers.
    g_Config.censoredBloodColor = 0x03E0;
  }
};

TEST_P(SpanOps, OnePixel) {
  const SpanCase& c = GetParam();
  // A span operation takes only the two pixel pointers and a count. Hue and blend table reach it
  // through globals, so both must be set before the call.
  CurrentHueIndex = c.hue;
  // Blending works on each five-bit channel through the table chosen here. With mode 6, 0x2A9F
  // (10, 20, 31) less 0x1720 (5, 25, 0) gives (5, 0, 31) = 0x141F, the green stopping at 0.
  SelectEffectBlendMode(c.blendMode);
  uint16_t d = c.destination;
  const uint16_t s = c.source;
  c.op(&d, &s, 1);
  // For "hue then add", source 0x0100 has green 8 and is hued to 0x0105, that is (0, 8, 5). Adding
  // 0x0421, or (1, 1, 1), gives (1, 9, 6) = 0x0526.
  EXPECT_EQ(d, c.expected) << c.name << ": got 0x" << std::hex << d;
}

// Entry 4 (hue number 5) unless noted: colour i of it is (i << 5) | 5.
INSTANTIATE_TEST_SUITE_P(
    Table, SpanOps,
    ::testing::Values(
        SpanCase{"copy", SpanCopy, 4, 0, 0x1111, 0x1234, 0x1234},
        SpanCase{"copy copies 0", SpanCopy, 4, 0, 0x1111, 0, 0},
        SpanCase{"transparent copy", SpanCopyTransparent, 4, 0, 0x1111, 0x1234, 0x1234},
        SpanCase{"transparent copy skips 0", SpanCopyTransparent, 4, 0, 0x1111, 0, 0x1111},
        SpanCase{"hue by green", SpanHue, 4, 0, 0x1111, 0x0100, 0x0105},
        SpanCase{"hue by green hues 0 too", SpanHue, 4, 0, 0x1111, 0, 0x0005},
        SpanCase{"hue out of range unhued", SpanHue, 3000, 0, 0x1111, 0x0100, 0x0100},
        SpanCase{"hue by red", SpanHueByRed, 4, 0, 0x1111, 0x4000, 0x0205},
        SpanCase{"hue by red above 2999 uses entry 0", SpanHueByRed, 3000, 0, 0, 0x4000, 0x0201},
        SpanCase{"hue by red negative unhued", SpanHueByRed, -1, 0, 0, 0x4000, 0x4000},
        SpanCase{"partial hue grey", SpanPartialHue, 4, 0, 0x1111, 0x4210, 0x0205},
        SpanCase{"partial hue colour kept", SpanPartialHue, 4, 0, 0x1111, 0x4200, 0x4200},
        SpanCase{"partial hue 0 is grey", SpanPartialHue, 4, 0, 0x1111, 0, 0x0005},
        SpanCase{"gump hue skips 0", SpanHueGump, 4, 0, 0x1111, 0, 0x1111},
        SpanCase{"gump hue keeps outline 1", SpanHueGump, 4, 0, 0x1111, 1, 1},
        SpanCase{"gump hue by red", SpanHueGump, 4, 0, 0x1111, 0x4000, 0x0205},
        SpanCase{"gump hue out of range unhued", SpanHueGump, 5000, 0, 0x1111, 0x4000, 0x4000},
        SpanCase{"partial transparent skips 0", SpanPartialHueTransparent, 4, 0, 0x1111, 0, 0x1111},
        SpanCase{"partial transparent grey", SpanPartialHueTransparent, 4, 0, 0x1111, 0x4210,
                 0x0205},
        SpanCase{"partial transparent colour", SpanPartialHueTransparent, 4, 0, 0x1111, 0x4200,
                 0x4200},
        SpanCase{"hue then add", SpanHueBlend, 4, 2, 0x0421, 0x0100, 0x0526},
        SpanCase{"blend add", SpanBlend, 4, 2, 0x0421, 0x0842, 0x0C63},
        SpanCase{"blend add saturates", SpanBlend, 4, 2, 0x7FFF, 0x0421, 0x7FFF},
        SpanCase{"blend multiply", SpanBlend, 4, 1, 0x4210, 0x4210, 0x2108},
        SpanCase{"blend subtract", SpanBlend, 4, 6, 0x2A9F, 0x1720, 0x141F},
        SpanCase{"blend gives 0", SpanBlend, 4, 6, 0x0421, 0x0421, 0},
        SpanCase{"three quarters", SpanTranslucent, 4, 0, 0x0010, 0x0008, 0x000B},
        SpanCase{"three quarters of black is 1", SpanTranslucent, 4, 0, 0, 0, 1},
        SpanCase{"three quarters over white", SpanTranslucent, 4, 0, 0x7FFF, 0, 0x1CE7},
        SpanCase{"light", SpanTranslucentLight, 4, 0, 0x0010, 0x0008, 0x000F},
        SpanCase{"hued three quarters", SpanHueTranslucent, 4, 0, 0x0010, 0, 0x0007},
        SpanCase{"partial three quarters grey", SpanPartialHueTranslucent, 4, 0, 0x0010, 0, 0x0007},
        SpanCase{"partial three quarters colour", SpanPartialHueTranslucent, 4, 0, 0x0010, 0x4200,
                 0x4200},
        SpanCase{"transparent three quarters", SpanTranslucentTransparent, 4, 0, 0x0010, 0x0008,
                 0x000B},
        SpanCase{"transparent three quarters skips 0", SpanTranslucentTransparent, 4, 0, 0x0010, 0,
                 0x0010},
        SpanCase{"half", SpanHalfBlendTransparent, 4, 0, 0x0010, 0x0008, 0x000D},
        SpanCase{"half skips 0", SpanHalfBlendTransparent, 4, 0, 0x0010, 0, 0x0010},
        SpanCase{"hued transparent three quarters", SpanHueTranslucentTransparent, 4, 0, 0x0010,
                 0x4000, 0x0187},
        SpanCase{"hued transparent skips 0", SpanHueTranslucentTransparent, 4, 0, 0x0010, 0,
                 0x0010},
        SpanCase{"partial hued transparent grey", SpanPartialHueTranslucentTransparent, 4, 0,
                 0x0010, 0x4210, 0x0187},
        SpanCase{"partial hued transparent colour", SpanPartialHueTranslucentTransparent, 4, 0,
                 0x0010, 0x4200, 0x4200},
        SpanCase{"partial hued transparent skips 0", SpanPartialHueTranslucentTransparent, 4, 0,
                 0x0010, 0, 0x0010},
        SpanCase{"tint of a red pixel", SpanTintReddish, 4, 0, 0x1111, 0x50A5, 0x0280},
        SpanCase{"tint leaves other pixels", SpanTintReddish, 4, 0, 0x1111, 0x1234, 0x1234},
        SpanCase{"no-op", NoOp, 4, 0, 0x1111, 0x1234, 0x1111}),
    [](const ::testing::TestParamInfo<SpanCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "copy copies 0" becomes
      // copy_copies_0.
      std::string name;
      for (const char* p = info.param.name; *p; ++p) {
        // The cast matters because isalnum is undefined for a negative char value other than EOF.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

TEST(Stipple, SuccessiveRowsAlternate) {
  // The parity is a global that carries over from one call to the next, so it needs a known start.
  // From 0, the first row draws columns 1, 3 and 5 and the second draws 0, 2 and 4.
  StippleParity = 0;
  const std::vector<uint16_t> source(6, 0x7FFF);
  std::vector<uint16_t> first(6, 0), second(6, 0);
  SpanStipple(first.data(), source.data(), 6);
  SpanStipple(second.data(), source.data(), 6);
  EXPECT_EQ(first, (std::vector<uint16_t>{0, 0x7FFF, 0, 0x7FFF, 0, 0x7FFF}));
  EXPECT_EQ(second, (std::vector<uint16_t>{0x7FFF, 0, 0x7FFF, 0, 0x7FFF, 0}));
}

TEST(Stipple, SkipsTransparentSource) {
  StippleParity = -1;  // the next call starts at the first pixel
  // Starting at the first pixel, the call visits columns 0 and 2, which are both clear. The opaque
  // 5 and 7 lie in the columns this row leaves out, so all four 9s must survive.
  const std::vector<uint16_t> source{0, 5, 0, 7};
  std::vector<uint16_t> d(4, 9);
  SpanStipple(d.data(), source.data(), 4);
  EXPECT_EQ(d, (std::vector<uint16_t>{9, 9, 9, 9}));
}

TEST(SpanCopyTransparent, LongRowMixesPixels) {
  std::vector<uint16_t> source(37), d(37, 0x1111), expected(37);
  for (size_t i = 0; i < source.size(); ++i) {
    // A period of three does not divide a power-of-two block, so the clear pixels fall at
    // different positions from one block to the next.
    source[i] = (i % 3 == 0) ? 0 : uint16_t(i);
    expected[i] = source[i] ? source[i] : 0x1111;
  }
  SpanCopyTransparent(d.data(), source.data(), int32_t(source.size()));
  EXPECT_EQ(d, expected);
}

// The vector copy against the plain loop: every length up to 70 (the whole
// vectors, the half vector and the tail), each start offset within a vector,
// pixels that are 0, 0x8000 (only the top bit) and 0xFFFF; and in place.
TEST(SpanCopyTransparent, MatchesThePlainLoopAtEveryLengthAndOffset) {
  // A fixed seed makes each run see the same pixels, so a failure can be repeated.
  uint32_t seed = 7;
  const auto next = [&seed] {
    // Unsigned arithmetic wraps, as the generator needs. The shift drops the lowest bits, which
    // repeat after very few steps in such a generator and would spoil the r % 4 choice below.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int32_t offset = 0; offset < 8; ++offset) {
    for (int32_t n = 0; n <= 70; ++n) {
      // The buffers hold offset pixels before the span and eight after it, so that comparing whole
      // vectors also catches a write outside the span.
      std::vector<uint16_t> source(size_t(n + offset) + 8), fast(source.size()), plain;
      for (auto& v : source) {
        const uint32_t r = next();
        // Each class gets about a quarter of the pixels. In the last one r % 4 is 3, so the value
        // cannot be 0 and clear pixels come only from the first.
        v = r % 4 == 0 ? 0 : r % 4 == 1 ? 0x8000 : r % 4 == 2 ? 0xFFFF : uint16_t(r);
      }
      for (auto& v : fast) v = uint16_t(next());
      // Both targets start equal, margins included, so a later difference can come only from the
      // two copies.
      plain = fast;
      SpanCopyTransparent(fast.data() + offset, source.data() + offset, n);
      SpanCopyTransparentPlain(plain.data() + offset, source.data() + offset, n);
      ASSERT_EQ(fast, plain) << "n " << n << " offset " << offset;
      std::vector<uint16_t> inPlace = source;
      // With source and target the same, opaque pixels are rewritten with themselves and clear
      // ones are skipped, so nothing may change.
      SpanCopyTransparent(inPlace.data() + offset, inPlace.data() + offset, n);
      ASSERT_EQ(inPlace, source) << "in place, n " << n;
    }
  }
}

// Art made of long clear and long opaque runs (as window art is), whose
// blocks of sixteen are wholly one or the other, or split, at every offset.
// Both builds of the block loop where the machine has the wide one; the
// choice made at start comes back after.
class SpanCopyTransparentKernels : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Saved before the skip below, because GoogleTest runs TearDown even when SetUp skips, and the
    // restore would otherwise use the default false.
    was_ = UseWidePixelCopy();
    if (GetParam() && !HaveWidePixelCopy()) GTEST_SKIP() << "no AVX2 on this machine";
    ChooseWidePixelCopy(GetParam());
  }
  void TearDown() override { ChooseWidePixelCopy(was_); }

 private:
  bool was_ = false;
};
INSTANTIATE_TEST_SUITE_P(Kernels, SpanCopyTransparentKernels, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Wide" : "Baseline"; });

TEST_P(SpanCopyTransparentKernels, LongClearAndOpaqueRunsMatchThePlainLoop) {
  // The runs add up to 174 pixels, so the pattern starts again within the 260. Some fill blocks of
  // sixteen exactly, others end inside one.
  const int32_t runs[] = {16, 5, 32, 17, 48, 1, 15, 40};
  // Moving the start by up to 15 pixels shifts the run edges through each position in a block of
  // sixteen.
  for (int32_t offset = 0; offset < 16; ++offset) {
    std::vector<uint16_t> source(260), fast(source.size()), plain;
    size_t at = 0;
    bool opaque = false;
    // Clear and opaque take turns, starting with clear. As there are eight runs, an even number,
    // the second round gives each length the same kind again. The last run is cut off at the end
    // of the buffer.
    for (int32_t r = 0; at < source.size(); r = (r + 1) % 8, opaque = !opaque)
      for (int32_t k = 0; k < runs[r] && at < source.size(); ++k, ++at)
        source[at] = opaque ? uint16_t(0x1000 + at) : 0;
    // These values start at 0x4000, above the largest source pixel (0x1103), so a kept target
    // pixel cannot be mistaken for a copied one.
    for (size_t i = 0; i < fast.size(); ++i) fast[i] = uint16_t(0x4000 + i * 3);
    plain = fast;
    // Three pixels stay free after the span to show an overrun. The length goes from 257 at offset
    // 0 to 242 at offset 15, so the tail after the whole blocks varies too.
    const int32_t n = int32_t(source.size()) - offset - 3;
    SpanCopyTransparent(fast.data() + offset, source.data() + offset, n);
    SpanCopyTransparentPlain(plain.data() + offset, source.data() + offset, n);
    ASSERT_EQ(fast, plain) << "offset " << offset;
  }
}

// Overlapping spans keep the plain loop's order (last pixel first).
TEST_P(SpanCopyTransparentKernels, OverlappingSpansMatchThePlainLoop) {
  // A negative shift puts the target below the source, so going from the last pixel down
  // overwrites pixels still to be read. With -1, pixel 69 lands on 68 before 68 is read, and a
  // block copy must give the same smear.
  for (int32_t shift : {-9, -1, 1, 3, 8, 17}) {
    std::vector<uint16_t> fast(96), plain;
    for (size_t i = 0; i < fast.size(); ++i) fast[i] = i % 5 == 0 ? 0 : uint16_t(i * 77);
    plain = fast;
    // The source is pixels 30 to 69. The targets reach from 21 (shift -9) to 86 (shift 17), which
    // stays inside the 96.
    SpanCopyTransparent(fast.data() + 30 + shift, fast.data() + 30, 40);
    SpanCopyTransparentPlain(plain.data() + 30 + shift, plain.data() + 30, 40);
    EXPECT_EQ(fast, plain) << "shift " << shift;
  }
}

// One cell of a blend table: d and s are five-bit channel levels, 0 to 31, not whole pixels.
struct BlendCell {
  int mode, d, s, expected;
};
class BlendTables : public ::testing::TestWithParam<BlendCell> {};
TEST_P(BlendTables, Cell) {
  const BlendCell& c = GetParam();
  // The destination picks the row and the source the column. The order matters for the subtracting
  // modes: in mode 6, d 5 and s 3 (index 163) give 2, while d 3 and s 5 (index 101) give 0. Mode 7
  // is the reverse.
  EXPECT_EQ(EffectBlendTables[c.mode][c.d * 32 + c.s], c.expected)
      << "mode " << c.mode << " d " << c.d << " s " << c.s;
}
INSTANTIATE_TEST_SUITE_P(Table, BlendTables,
                         ::testing::Values(BlendCell{0, 31, 31, 0}, BlendCell{1, 31, 31, 30},
                                           BlendCell{1, 16, 8, 4}, BlendCell{2, 20, 20, 31},
                                           BlendCell{2, 3, 4, 7}, BlendCell{3, 10, 10, 23},
                                           BlendCell{3, 20, 20, 31}, BlendCell{4, 10, 6, 9},
                                           BlendCell{4, 31, 31, 31}, BlendCell{5, 16, 16, 16},
                                           BlendCell{6, 5, 3, 2}, BlendCell{6, 3, 5, 0},
                                           BlendCell{7, 5, 3, 0}, BlendCell{7, 3, 5, 2}),
                         [](const ::testing::TestParamInfo<BlendCell>& info) {
                           // Mode and both levels together keep the names unique, as in
                           // mode1_d16_s8.
                           return "mode" + std::to_string(info.param.mode) + "_d" +
                                  std::to_string(info.param.d) + "_s" +
                                  std::to_string(info.param.s);
                         });

TEST(SelectEffectBlendMode, ChoosesTableByLowFourBits) {
  // The result is the low four bits, not the table number: 9 and 15 come back unchanged although
  // both choose table 1.
  EXPECT_EQ(SelectEffectBlendMode(9), 9);
  EXPECT_EQ(CurrentEffectBlendTable, EffectBlendTables[1]);
  EXPECT_EQ(SelectEffectBlendMode(15), 15);
  EXPECT_EQ(CurrentEffectBlendTable, EffectBlendTables[1]);
  // 0x27 loses its upper bits and becomes 7; 16 becomes 0 in the same way, which is why it also
  // counts as opaque below.
  EXPECT_EQ(SelectEffectBlendMode(0x27), 7);
  EXPECT_EQ(CurrentEffectBlendTable, EffectBlendTables[7]);
  EXPECT_EQ(SelectEffectBlendMode(16), 0);
  EXPECT_EQ(CurrentEffectBlendTable, EffectBlendTables[0]);
  EXPECT_TRUE(IsOpaqueBlendMode(16));
  EXPECT_FALSE(IsOpaqueBlendMode(3));
}

TEST(Tables, RotationAndGreyLevels) {
  // The tables divide a full turn into 256 steps and hold 16.16 fixed point, so 65536 is 1.0 and
  // index 64 is a quarter turn.
  EXPECT_EQ(CosTable16[0], 65536);
  EXPECT_EQ(SinTable16[0], 0);
  EXPECT_EQ(CosTable16[64], 0);
  EXPECT_EQ(SinTable16[64], 65536);
  EXPECT_EQ(CosTable16[128], -65536);
  EXPECT_EQ(SinTable16[192], -65536);
  EXPECT_EQ(SinTable16[32], 46340);  // sin(pi/4) * 65536, truncated
  // The exact value is about -46340.95. Truncation goes towards zero, where rounding down would
  // give -46341.
  EXPECT_EQ(CosTable16[96], -46340);
  // All channels are 31: (31 + 15 + 31) / 3 = 77 / 3 = 25, with 31 / 2 and the quotient both cut
  // to whole numbers.
  EXPECT_EQ(GreyLevelTable[0x7FFF], 25);
  EXPECT_EQ(GreyLevelTable[0x0421], 0);
  EXPECT_EQ(GreyLevelTable[0x4210], (16 + 8 + 16) / 3);  // (G + R / 2 + B) / 3
  EXPECT_EQ(DarknessTable[0][31], 31);
  EXPECT_EQ(DarknessTable[31][31], 0);
  // The three cells agree with value * (32 - level) / 32: here 20 * 16 / 32 = 10, and for level 31
  // it is 31 * 1 / 32 = 0.
  EXPECT_EQ(DarknessTable[16][20], 10);
}

}  // namespace
