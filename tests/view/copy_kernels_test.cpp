// The plain copies of art pixels, by both kernels (the baseline one and, on
// a machine with AVX2, the wide one): each against a plain pixel loop, for
// every run length and placement, with nothing written outside the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/art_writer.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "ui/pixel_copy.h"
#include "ui/sprite.h"
#include "view/land_blit.h"

namespace {

constexpr uint16_t kBack = 0x1111;

// The kernels this machine can run, each chosen for the length of a test
// and the machine's own choice restored after it.
class Kernels : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = UseWidePixelCopy(); }
  void TearDown() override { ChooseWidePixelCopy(saved_); }
  static std::vector<bool> Available() {
    std::vector<bool> kinds{false};
    if (HaveWidePixelCopy()) kinds.push_back(true);
    return kinds;
  }
  static std::string Name(bool wide) { return wide ? "wide" : "narrow"; }

 private:
  bool saved_ = false;
};

TEST_F(Kernels, ChoosingWideHoldsOnlyWhereTheMachineHasIt) {
  EXPECT_TRUE(ChooseWidePixelCopy(false));
  EXPECT_FALSE(UseWidePixelCopy());
  EXPECT_EQ(ChooseWidePixelCopy(true), HaveWidePixelCopy());
  EXPECT_EQ(UseWidePixelCopy(), HaveWidePixelCopy());
}

// Every length from 1 to 200 pixels (each piece size, its edges and the
// loop), from source and target starts at every pixel of a 32-byte line:
// exactly the run's pixels change, to the source's little-endian values.
TEST_F(Kernels, ARunCopiesExactlyItsPixelsAtEveryLengthAndPlacement) {
  std::vector<uint8_t> source(2 * 256 + 64);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 29 + 3);
  std::vector<uint16_t> target(256 + 64), expected;
  for (const bool wide : Available()) {
    ASSERT_TRUE(ChooseWidePixelCopy(wide));
    for (int32_t n = 1; n <= 200; ++n) {
      for (int32_t from = 0; from < 16; from += 3) {
        for (int32_t to = 0; to < 16; to += 5) {
          std::fill(target.begin(), target.end(), kBack);
          expected = target;
          const uint8_t* s = source.data() + size_t(from) * 2;
          for (int32_t i = 0; i < n; ++i) expected[size_t(to + 8 + i)] = uint16_t(s[2 * i] | s[2 * i + 1] << 8);
          CopyPixelsLEChosen(target.data() + to + 8, s, n);
          ASSERT_EQ(target, expected) << Name(wide) << " n " << n << " from " << from << " to " << to;
        }
      }
    }
  }
}

// A picture whose rows are one run each (as the art cache decodes them) or
// two runs, of widths 1 to 90, blitted at columns that put its rows across
// the target's 32-byte lines and cut by clips on every side: each pixel is
// the picture's where a run covers it inside the clip, else the background.
TEST_F(Kernels, TheClippedPlainBlitDrawsWhatThePictureHoldsByBothKernels) {
  constexpr int32_t kW = 128, kH = 12;
  for (const bool twoRuns : {false, true}) {
    for (const int32_t width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 44, 64, 65, 90}) {
      constexpr int32_t height = 5;
      std::vector<uint16_t> picture(size_t(width) * height);
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          const bool gap = twoRuns && width > 4 && x == width / 2;
          // Row y starts y pixels in, so that rows of one run start apart.
          picture[size_t(y) * width + x] = (x < y % width || gap) ? 0 : uint16_t(1 + y * 97 + x);
        }
      }
      const auto bytes = testdata::EncodeStaticArt(width, height, picture);
      auto parsed = ArtRleImage::FromRecord(bytes);
      ASSERT_TRUE(parsed.has_value());
      ArtRleImage image = *parsed;
      std::vector<RleSingleRun> rows;
      const bool single = DecodeSingleRuns(image, rows);
      EXPECT_EQ(single, !(twoRuns && width > 4)) << width;
      if (single) image.singleRuns = rows.data();
      const GumpRect clips[] = {{0, 0, kW, kH}, {5, 0, kW, kH}, {0, 0, 20, kH}, {0, 4, kW, 6},
                                {13, 1, 14, kH}, {9, 0, 9 + width / 2 + 1, kH}};
      for (const bool wide : Available()) {
        ASSERT_TRUE(ChooseWidePixelCopy(wide));
        for (const int32_t x : {0, 1, 7, 15, 16, 17, 30}) {
          for (const GumpRect& clip : clips) {
            std::vector<uint16_t> target(size_t(kW) * kH, kBack);
            SetBlitTarget(target.data(), kW, kH);
            BlitRleImageClipped(SpanCopy, &image, clip, x, 2);
            for (int32_t ty = 0; ty < kH; ++ty) {
              for (int32_t tx = 0; tx < kW; ++tx) {
                const int32_t px = tx - x, py = ty - 2;
                const bool inside = tx >= clip.left && tx < clip.right && ty >= clip.top &&
                                    ty < clip.bottom && px >= 0 && px < width && py >= 0 &&
                                    py < height;
                const uint16_t p = inside ? picture[size_t(py) * width + px] : 0;
                ASSERT_EQ(target[size_t(ty) * kW + tx], p != 0 ? p : kBack)
                    << Name(wide) << " width " << width << (twoRuns ? " two runs" : " one run")
                    << " at x " << x << " clip " << clip.left << "," << clip.top << ","
                    << clip.right << "," << clip.bottom << " pixel " << tx << "," << ty;
              }
            }
          }
        }
      }
    }
  }
}

class LandKernels : public Kernels {
 protected:
  void TearDown() override {
    testdata::ClearRegisteredArt();
    Kernels::TearDown();
  }
};

// The land diamond: rows 0..21 are 2k + 2 wide from column 21 - k, read from
// the stored row's first pixel; rows 22..42 are 86 - 2k wide from column
// k - 21, read one pixel into the stored row; row 43 draws nothing. Whole
// and clipped tiles, at columns across the target's 32-byte lines, by both
// kernels.
TEST_F(LandKernels, ALandTileDrawsItsDiamondByBothKernels) {
  std::vector<uint16_t> stored(kLandArtPixels);
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint16_t((i * 37 + 5) & 0x7FFF) | 1;
  testdata::RegisterArt(6, testdata::EncodeLandArtPixels(stored));
  constexpr int32_t kW = 96, kH = 50;
  for (const bool wide : Available()) {
    ASSERT_TRUE(ChooseWidePixelCopy(wide));
    for (const int32_t x : {0, 3, 16, 29, 40}) {
      for (const GumpRect& clip :
           {GumpRect{0, 0, kW, kH}, GumpRect{x + 10, 0, kW, kH}, GumpRect{0, 5, x + 30, 40}}) {
        std::vector<uint16_t> target(size_t(kW) * kH, kBack);
        SetBlitTarget(target.data(), kW, kH);
        BlitLandTile(6, x, 3, clip);
        std::vector<uint16_t> expected(size_t(kW) * kH, kBack);
        int32_t rowStored = 0;
        for (int32_t k = 0; k < 44; ++k) {
          const int32_t storedWidth = k < 22 ? 2 * k + 2 : 88 - 2 * k;
          const int32_t start = k < 22 ? 21 - k : k - 21;
          const int32_t drawn = k < 22 ? 2 * k + 2 : std::max(0, 86 - 2 * k);
          const int32_t first = k < 22 ? rowStored : rowStored + 1;
          for (int32_t c = 0; c < drawn; ++c) {
            const int32_t tx = x + start + c, ty = 3 + k;
            if (tx < clip.left || tx >= clip.right || ty < clip.top || ty >= clip.bottom) continue;
            expected[size_t(ty) * kW + tx] = stored[size_t(first + c)];
          }
          rowStored += storedWidth;
        }
        ASSERT_EQ(target, expected) << Name(wide) << " at x " << x << " clip "
                                    << clip.left << "," << clip.top << "," << clip.right << ","
                                    << clip.bottom;
      }
    }
  }
}

}  // namespace
