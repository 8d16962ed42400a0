// Static art: the in-place layout, the run-length blitters and the rotated
// blitters, with well-formed and malformed records.
#include "ui/sprite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/hues.h"
#include "core/process.h"
#include "tests/support/art_writer.h"
#include "ui/art_image.h"
#include "ui/blit.h"

namespace {

using testdata::EncodeStaticArt;
using testdata::StaticArtFromWords;

constexpr uint16_t kBack = 0x1111;

// A destination with guard rows above and below the blit target; they
// must stay kBack. The target is `width` pixels wide (its pitch).
struct Screen {
  int32_t width, height, guard;
  std::vector<uint16_t> pixels;
  Screen(int32_t w, int32_t h, int32_t g = 2)
      : width(w), height(h), guard(g), pixels(size_t(w) * (h + 2 * g), kBack) {
    SetBlitTarget(pixels.data() + size_t(g) * w, w, h);
  }
  // Pixel (x, y) of the target.
  uint16_t At(int32_t x, int32_t y) const { return pixels[size_t(y + guard) * width + x]; }
  bool GuardsIntact() const {
    for (int32_t y = 0; y < height + 2 * guard; ++y) {
      if (y >= guard && y < guard + height) continue;
      for (int32_t x = 0; x < width; ++x) {
        if (pixels[size_t(y) * width + x] != kBack) return false;
      }
    }
    return true;
  }
};

// 6 x 3 with a gap in the middle of row 1 and a transparent last column.
const std::vector<uint16_t> kPicture = {
    1, 2,  3,  4,  5,  0,  //
    6, 7,  0,  0,  8,  0,  //
    9, 10, 11, 12, 13, 0,
};

ArtRleImage Parse(const std::vector<uint8_t>& bytes) {
  auto image = ArtRleImage::FromRecord(bytes);
  EXPECT_TRUE(image.has_value());
  return image.value_or(ArtRleImage{});
}

TEST(ArtRleImage, PixelLookupAnswersGapsAndOutsideWithZero) {
  const auto bytes = EncodeStaticArt(6, 3, kPicture);
  const ArtRleImage image = Parse(bytes);
  EXPECT_EQ(image.width, 6);
  EXPECT_EQ(image.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(RlePixelAt(&image, x, y), kPicture[y * 6 + x]);
  }
  EXPECT_EQ(RlePixelAt(&image, 2, 1), 0);  // the gap between the runs of row 1
  EXPECT_EQ(RlePixelAt(&image, 6, 0), 0);
  EXPECT_EQ(RlePixelAt(&image, -1, 0), 0);
  EXPECT_EQ(RlePixelAt(&image, 0, 3), 0);
  EXPECT_EQ(RlePixelAt(nullptr, 0, 0), 0);
}

TEST(ArtRleImage, RecordTooShortForItsTablesIsRefused) {
  EXPECT_FALSE(ArtRleImage::FromRecord(std::vector<uint8_t>{1, 2, 3}).has_value());
  // Height 4 but only two row offsets.
  EXPECT_FALSE(ArtRleImage::FromRecord(StaticArtFromWords({5, 4, 0, 0})).has_value());
}

TEST(BlitRleImage, DrawsEveryRowAndSkipsGaps) {
  const auto bytes = EncodeStaticArt(6, 3, kPicture);
  const ArtRleImage image = Parse(bytes);
  Screen screen(10, 6);
  BlitRleImageClipped(SpanCopy, &image, GumpRect{0, 0, 10, 6}, 2, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      const uint16_t p = kPicture[y * 6 + x];
      EXPECT_EQ(screen.At(2 + x, 3 + y), p ? p : kBack) << x << "," << y;
    }
  }
  EXPECT_TRUE(screen.GuardsIntact());
}

TEST(BlitRleImage, ClippedEqualsTheUnclippedPartAtEveryClipPosition) {
  const auto bytes = EncodeStaticArt(6, 3, kPicture);
  const ArtRleImage image = Parse(bytes);
  Screen reference(12, 8);
  BlitRleImage(SpanCopy, &image, 3, 2);
  const Screen full = reference;
  for (int edge = 0; edge < 4; ++edge) {
    for (int k = 0; k <= 12; ++k) {
      GumpRect clip{0, 0, 12, 8};
      if (edge == 0) clip.left = k;
      if (edge == 1) clip.right = k;
      if (edge == 2) clip.top = k;
      if (edge == 3) clip.bottom = k;
      Screen screen(12, 8);
      BlitRleImageClipped(SpanCopy, &image, clip, 3, 2);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
          const bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
          const uint16_t want = inClip ? full.At(x, y) : kBack;
          ASSERT_EQ(screen.At(x, y), want)
              << "edge " << edge << " k " << k << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(BlitRleImage, RunCrossingClipEdgesIsCutWithMatchingPixels) {
  const std::vector<uint16_t> row = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto bytes = EncodeStaticArt(8, 1, row);
  const ArtRleImage image = Parse(bytes);
  Screen screen(10, 1);
  BlitRleImageClipped(SpanCopy, &image, GumpRect{3, 0, 6, 1}, 1, 0);
  const std::vector<uint16_t> expected = {kBack, kBack, kBack, 3, 4, 5, kBack, kBack, kBack, kBack};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(screen.At(x, 0), expected[x]) << x;
}

TEST(BlitRleImage, StaysInsideTheTargetWhereverPlaced) {
  const auto bytes = EncodeStaticArt(6, 3, kPicture);
  const ArtRleImage image = Parse(bytes);
  for (int y = -4; y <= 6; ++y) {
    for (int x = -7; x <= 9; x += 2) {
      Screen screen(8, 4);
      BlitRleImage(SpanCopy, &image, x, y);
      BlitRleImageClipped(SpanCopy, &image, GumpRect{-50, -50, 50, 50}, x, y);
      ASSERT_TRUE(screen.GuardsIntact()) << x << "," << y;
    }
  }
}

// Malformed records: every read stays in the record, every write inside the
// image's own footprint.
TEST(BlitRleImage, MalformedRecordsDrawOnlyWhatIsThere) {
  struct Case {
    const char* name;
    std::vector<uint16_t> words;  // after the header
    std::vector<uint16_t> row0;   // expected first row (kBack for untouched)
  };
  const uint16_t B = kBack;
  const std::vector<Case> cases = {
      // Row offset far past the record: the row is empty.
      {"row outside", {4, 1, 500}, {B, B, B, B, B, B}},
      // A run of 9 pixels with only 2 present: those 2 are drawn, the row ends.
      {"run past end", {4, 1, 0, 1, 9, 7, 8}, {B, 7, 8, B, B, B}},
      // Skip and length reach past the width: cut at the width.
      {"run past width", {4, 1, 0, 2, 5, 1, 2, 3, 4, 5, 0, 0}, {B, B, 1, 2, B, B}},
      // No terminating run: the record's end ends the row.
      {"no end of row", {4, 1, 0, 0, 2, 3, 4}, {3, 4, B, B, B, B}},
      // Zero width: nothing.
      {"zero width", {0, 1, 0, 0, 2, 3, 4, 0, 0}, {B, B, B, B, B, B}},
  };
  for (const Case& c : cases) {
    const auto bytes = StaticArtFromWords(c.words);
    const ArtRleImage image = Parse(bytes);
    Screen screen(6, 1);
    BlitRleImage(SpanCopy, &image, 0, 0);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(screen.At(x, 0), c.row0[x]) << c.name << " x " << x;
    EXPECT_TRUE(screen.GuardsIntact()) << c.name;
    for (int x = -1; x < 8; ++x) RlePixelAt(&image, x, 0);  // bounded reads, under ASan
  }
}

// The plain copy reads the record straight, without a call per run: on the
// same records, clips and places it draws what the per-run path of any
// other operation draws with a copy.
void CopyEachPixel(uint16_t* d, const uint16_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = s[i];
}

TEST(BlitRleImage, TheStraightCopyDrawsWhatThePerRunPathDraws) {
  const std::vector<std::vector<uint16_t>> records = {
      {6, 3, 0, 9, 18, 1, 5, 1, 2, 3, 4, 5, 0, 0, 0, 2, 6, 7, 2, 1, 8, 0, 0, 1, 3, 1, 2, 3},
      {4, 1, 500},                          // row outside the record
      {4, 1, 0, 1, 9, 7, 8},                // run past the record's end
      {4, 1, 0, 1, 3},                      // a run header and no pixels
      {4, 2, 0, 9, 2, 5, 1, 2, 3, 4, 5, 0, 0, 1, 1, 9, 0, 0},  // past the width
      {4, 1, 0, 0, 2, 3, 4},                // no end of row
      {0, 1, 0, 0, 2, 3, 4, 0, 0},          // zero width
  };
  for (size_t k = 0; k < records.size(); ++k) {
    const auto bytes = StaticArtFromWords(records[k]);
    const auto image = ArtRleImage::FromRecord(bytes);
    ASSERT_TRUE(image.has_value()) << k;
    for (int32_t y = -3; y <= 4; ++y)
      for (int32_t x = -7; x <= 8; ++x)
        for (const GumpRect clip : {GumpRect{0, 0, 8, 4}, GumpRect{1, 1, 5, 3}, GumpRect{3, 0, 4, 4}}) {
          Screen fast(8, 4), plain(8, 4);
          SetBlitTarget(fast.pixels.data() + size_t(fast.guard) * 8, 8, 4);
          BlitRleImageClipped(SpanCopy, &*image, clip, x, y);
          SetBlitTarget(plain.pixels.data() + size_t(plain.guard) * 8, 8, 4);
          BlitRleImageClipped(CopyEachPixel, &*image, clip, x, y);
          ASSERT_EQ(fast.pixels, plain.pixels) << "record " << k << " at " << x << "," << y;
          ASSERT_TRUE(fast.GuardsIntact());
        }
  }
}

// Long runs, one or two to a row, of every length up to 50 (the copy moves
// them in pieces), the last row's run cut short by the record's end: drawn
// anywhere across the target's edges and clips, the straight copy draws
// what the per-run path draws.
TEST(BlitRleImage, LongRunsCopyWhatThePerRunPathCopies) {
  constexpr int32_t kWidth = 56, kRows = 50;
  std::vector<std::vector<uint16_t>> rows;
  for (int32_t k = 0; k < kRows; ++k) {
    const int32_t length = k + 1, skip = k % 5;
    std::vector<uint16_t> row = {uint16_t(skip), uint16_t(length)};
    for (int32_t i = 0; i < length; ++i) row.push_back(uint16_t(0x100 * (k + 1) + i));
    if (k % 3 == 1 && skip + length + 2 < kWidth) {
      const int32_t second = std::min(kWidth - skip - length - 2, 17);
      row.push_back(2);
      row.push_back(uint16_t(second));
      for (int32_t i = 0; i < second; ++i) row.push_back(uint16_t(0x7000 + k * 32 + i));
    }
    if (k + 1 < kRows) {
      row.push_back(0);
      row.push_back(0);
    } else {
      row.resize(row.size() - 9);  // the last run loses its end and 9 pixels
    }
    rows.push_back(row);
  }
  std::vector<uint16_t> words = {uint16_t(kWidth), uint16_t(kRows)};
  uint16_t offset = 0;
  for (const auto& row : rows) {
    words.push_back(offset);
    offset = uint16_t(offset + row.size());
  }
  for (const auto& row : rows) words.insert(words.end(), row.begin(), row.end());
  const auto bytes = StaticArtFromWords(words);
  const auto image = ArtRleImage::FromRecord(bytes);
  ASSERT_TRUE(image.has_value());
  constexpr int32_t kW = 64, kH = 40;
  for (int32_t y = -45; y <= 30; y += 5)
    for (int32_t x = -50; x <= 60; x += 3)
      for (const GumpRect clip : {GumpRect{0, 0, kW, kH}, GumpRect{7, 3, 41, 33}, GumpRect{20, 0, 23, kH}}) {
        Screen fast(kW, kH), plain(kW, kH);
        SetBlitTarget(fast.pixels.data() + size_t(fast.guard) * kW, kW, kH);
        BlitRleImageClipped(SpanCopy, &*image, clip, x, y);
        SetBlitTarget(plain.pixels.data() + size_t(plain.guard) * kW, kW, kH);
        BlitRleImageClipped(CopyEachPixel, &*image, clip, x, y);
        ASSERT_EQ(fast.pixels, plain.pixels) << "at " << x << "," << y;
        ASSERT_TRUE(fast.GuardsIntact());
      }
}

// A picture none of whose rows holds two runs is decoded once, a row to an
// entry, and the copy takes each row from there: at every place and clip it
// draws what the walk of the record draws, empty, cut and short rows alike.
TEST(BlitRleImage, DecodedRowsDrawWhatTheRecordDraws) {
  const std::vector<std::vector<uint16_t>> records = {
      // A run, an empty row, a run reaching past the width.
      {6, 3, 0, 9, 11, 1, 5, 1, 2, 3, 4, 5, 0, 0, 0, 0, 4, 3, 7, 8, 9, 0, 0},
      {4, 1, 500},                                              // row outside the record
      {4, 1, 0, 1, 9, 7, 8},                                    // run past the record's end
      {4, 1, 0, 1, 3},                                          // a run header and no pixels
      {4, 2, 0, 9, 2, 5, 1, 2, 3, 4, 5, 0, 0, 1, 1, 9, 0, 0},  // past the width
      {4, 1, 0, 7, 2, 1, 2, 0, 0},                              // starts past the width
      {4, 1, 0, 0, 2, 3, 4},                                    // no end of row
      {0, 1, 0, 0, 2, 3, 4, 0, 0},                              // zero width
      {8, 2, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0},        // both rows share one run
  };
  for (size_t k = 0; k < records.size(); ++k) {
    const auto bytes = StaticArtFromWords(records[k]);
    const auto image = ArtRleImage::FromRecord(bytes);
    ASSERT_TRUE(image.has_value()) << k;
    std::vector<RleSingleRun> rows;
    ASSERT_TRUE(DecodeSingleRuns(*image, rows)) << k;
    ASSERT_EQ(rows.size(), size_t(image->height)) << k;
    ArtRleImage decoded = *image;
    decoded.singleRuns = rows.data();
    for (int32_t y = -3; y <= 4; ++y)
      for (int32_t x = -9; x <= 8; ++x)
        for (const GumpRect clip : {GumpRect{0, 0, 8, 4}, GumpRect{1, 1, 5, 3}, GumpRect{3, 0, 4, 4},
                                    GumpRect{0, 1, 8, 2}}) {
          Screen fast(8, 4), plain(8, 4);
          SetBlitTarget(fast.pixels.data() + size_t(fast.guard) * 8, 8, 4);
          BlitRleImageClipped(SpanCopy, &decoded, clip, x, y);
          SetBlitTarget(plain.pixels.data() + size_t(plain.guard) * 8, 8, 4);
          BlitRleImageClipped(CopyEachPixel, &*image, clip, x, y);
          ASSERT_EQ(fast.pixels, plain.pixels) << "record " << k << " at " << x << "," << y;
          ASSERT_TRUE(fast.GuardsIntact());
        }
  }
  // A row of two runs leaves the picture to the walk.
  std::vector<RleSingleRun> rows;
  const auto two = StaticArtFromWords({6, 1, 0, 0, 2, 1, 2, 1, 2, 3, 4, 0, 0});
  EXPECT_FALSE(DecodeSingleRuns(*ArtRleImage::FromRecord(two), rows));
}

// The art files' pictures come with their decoded rows, which follow the
// files: a picture replaced by another of the same size draws the new
// pixels, and one that gains a gap in a row is drawn from its record.
TEST(BlitRleImage, TheArtCacheDecodesRowsAfreshWhenTheArtChanges) {
  constexpr int32_t kGraphic = 0x3E21;
  struct Step {
    std::vector<uint16_t> pixels;
    bool decoded;
  };
  const std::vector<Step> steps = {
      {{1, 2, 3, 4, 5, 6}, true},
      {{7, 8, 9, 10, 11, 12}, true},
      {{7, 0, 9, 10, 11, 12}, false},
      {{0, 5, 5, 5, 5, 0}, true},
  };
  for (size_t k = 0; k < steps.size(); ++k) {
    testdata::RegisterStaticArt(kGraphic, 3, 2, steps[k].pixels);
    const auto* art = static_cast<const ArtRleImage*>(GetArtImage(0x4000 + kGraphic));
    ASSERT_NE(art, nullptr) << k;
    EXPECT_EQ(art->singleRuns != nullptr, steps[k].decoded) << k;
    Screen screen(3, 2);
    BlitRleImage(SpanCopy, art, 0, 0);
    for (int32_t i = 0; i < 6; ++i) {
      const uint16_t want = steps[k].pixels[size_t(i)] ? steps[k].pixels[size_t(i)] : kBack;
      EXPECT_EQ(screen.At(i % 3, i / 3), want) << "step " << k << " pixel " << i;
    }
  }
}

// A lookup answers as the art files stand: the same picture while nothing
// changes, a new one once the files are made again, nothing once the record
// is gone, and nothing for any id once the process is exiting.
TEST(ArtLookup, FollowsTheArtFilesAndTheProcessEnd) {
  constexpr int32_t kGraphic = 0x3E22;
  testdata::RegisterSolidStaticArt(kGraphic, 3, 2, 0x0421);
  const auto* first = static_cast<const ArtRleImage*>(GetArtImage(0x4000 + kGraphic));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 3);
  EXPECT_EQ(GetArtImage(0x4000 + kGraphic), first);
  EXPECT_EQ(GetArtImage(0x4000 + kGraphic + 1), nullptr);
  testdata::RegisterSolidStaticArt(kGraphic, 5, 4, 0x0421);
  const auto* second = static_cast<const ArtRleImage*>(GetArtImage(0x4000 + kGraphic));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->width, 5);
  EXPECT_EQ(second->height, 4);
  testdata::RegisterSolidStaticArt(kGraphic + 1, 2, 2, 0x0421);
  EXPECT_NE(GetArtImage(0x4000 + kGraphic + 1), nullptr);
  EXPECT_EXIT(
      {
        SetExitingFlag();
        const bool none = GetArtImage(0x4000 + kGraphic) == nullptr &&
                          GetArtImage(0x4000 + kGraphic + 1) == nullptr;
        std::fprintf(stderr, "%s\n", none ? "none" : "found");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "none");
  testdata::ClearRegisteredArt();
  EXPECT_EQ(GetArtImage(0x4000 + kGraphic), nullptr);
  EXPECT_EQ(GetArtImage(0x4000 + kGraphic + 1), nullptr);
}

// ---- rotation ----------------------------------------------------------------

std::vector<uint16_t> DrawRotated(const ArtRleImage& image, int32_t angle, int32_t w, int32_t h) {
  Screen screen(w, h);
  BlitRotatedSprite(&image, 0, 0, angle, GumpRect{0, 0, w, h});
  EXPECT_TRUE(screen.GuardsIntact());
  std::vector<uint16_t> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(screen.At(x, y));
  }
  return out;
}

TEST(RotatedSprite, QuarterTurnsOfAnOddSquareMatchTheImageTurnedByHand) {
  const std::vector<uint16_t> square = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const auto bytes = EncodeStaticArt(3, 3, square);
  const ArtRleImage image = Parse(bytes);
  EXPECT_EQ(DrawRotated(image, 0, 3, 3), square);
  EXPECT_EQ(DrawRotated(image, 64, 3, 3), (std::vector<uint16_t>{7, 4, 1, 8, 5, 2, 9, 6, 3}));
  EXPECT_EQ(DrawRotated(image, 128, 3, 3), (std::vector<uint16_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(DrawRotated(image, 192, 3, 3), (std::vector<uint16_t>{3, 6, 9, 2, 5, 8, 1, 4, 7}));
  EXPECT_EQ(DrawRotated(image, 256, 3, 3), square);  // angles wrap at 256
}

TEST(RotatedSprite, EvenSizesTurnAboutTheIntegerHalf) {
  // 4 x 2, turned half-way: destination (dx, dy) shows source (4 - dx, 2 - dy),
  // so the first row and column fall outside the picture and stay untouched.
  const std::vector<uint16_t> picture = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto bytes = EncodeStaticArt(4, 2, picture);
  const ArtRleImage image = Parse(bytes);
  const uint16_t B = kBack;
  EXPECT_EQ(DrawRotated(image, 128, 4, 2), (std::vector<uint16_t>{B, B, B, B, B, 8, 7, 6}));
}

TEST(RotatedSprite, SourceRectangleDrawsThatPartUnturnedAtAngleZero) {
  const auto bytes = EncodeStaticArt(6, 3, kPicture);
  const ArtRleImage image = Parse(bytes);
  Screen screen(4, 2);
  BlitRotatedSpriteRect(&image, GumpRect{1, 1, 5, 3}, 0, 0, 0, GumpRect{0, 0, 4, 2});
  const uint16_t B = kBack;
  const std::vector<uint16_t> expected = {7, B, B, 8, 10, 11, 12, 13};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(screen.At(x, y), expected[y * 4 + x]) << x << "," << y;
  }
}

TEST(RotatedSprite, ClipAndTargetBoundEveryWrite) {
  const std::vector<uint16_t> square = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const auto bytes = EncodeStaticArt(3, 3, square);
  const ArtRleImage image = Parse(bytes);
  {
    Screen screen(3, 3);
    BlitRotatedSprite(&image, 0, 0, 64, GumpRect{1, 0, 3, 2});
    const uint16_t B = kBack;
    const std::vector<uint16_t> expected = {B, 4, 1, B, 5, 2, B, B, B};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(screen.At(i % 3, i / 3), expected[size_t(i)]) << i;
  }
  for (int angle = 0; angle < 256; angle += 16) {
    for (int x = -3; x <= 3; x += 3) {
      Screen screen(3, 3);
      BlitRotatedSprite(&image, x, x, angle, GumpRect{-10, -10, 10, 10});
      BlitRotatedSpriteRect(&image, GumpRect{-5, -5, 20, 20}, x, -x, angle,
                            GumpRect{-10, -10, 10, 10});
      ASSERT_TRUE(screen.GuardsIntact()) << angle << " " << x;
    }
  }
}

TEST(RotatedSprite, HuedAndBlendedMembers) {
  for (int i = 0; i < 32; ++i) HueTable[7].colours[i] = uint16_t(0x0400 * (i % 32) + 1);
  const std::vector<uint16_t> one = {0x7FFF};  // grey level 25, green 31
  const auto bytes = EncodeStaticArt(1, 1, one);
  const ArtRleImage image = Parse(bytes);
  const GumpRect clip{0, 0, 1, 1};
  {
    Screen screen(1, 1);
    BlitRotatedSpriteHue(&image, 0, 0, 0, clip, 7);
    EXPECT_EQ(screen.At(0, 0), HueTable[7].colours[25]);
  }
  {
    Screen screen(1, 1);
    BlitRotatedSpriteHue(&image, 0, 0, 0, clip, 3000);  // outside the table: unhued
    EXPECT_EQ(screen.At(0, 0), 0x7FFF);
  }
  {
    Screen screen(1, 1);  // background 0x1111 = (4, 8, 17)
    SelectEffectBlendMode(6);
    BlitRotatedSpriteBlend(&image, 0, 0, 0, clip);
    EXPECT_EQ(screen.At(0, 0), 0);  // 0x1111 - 0x7FFF per channel
    SelectEffectBlendMode(2);
    BlitRotatedSpriteHueBlend(&image, 0, 0, 0, clip, 7);  // hue colour 31 = (31, 0, 1), added
    EXPECT_EQ(screen.At(0, 0), 0x7C01);
  }
}

TEST(RotatedRectBounds, QuarterTurnSwapsTheExtents) {
  GumpRect r{0, 0, 10, 4};
  RotatedRectBounds(0, r);
  EXPECT_EQ(r, (GumpRect{0, 0, 10, 4}));
  RotatedRectBounds(64, r);
  EXPECT_EQ(r, (GumpRect{3, -3, 7, 7}));
}

}  // namespace
