// Drawing primitives and the gump-art and plain-image blitters.
#include "ui/draw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/hues.h"
#include "core/window_state.h"
#include "ui/dialogs.h"
#include "tests/support/art_writer.h"
#include "view/projection.h"
#include "world/view_projection.h"

namespace {

using testdata::EncodeGumpArt;
using testdata::GumpArtFromWords;
using testdata::GumpRun;
using testdata::RegisterGumpArt;

// Destinations are filled with this value before a draw, so a pixel that still holds it was not
// written. It is not zero, which keeps an untouched pixel apart from a transparent zero that
// SpanCopy wrote, and no colour in kArt equals it.
constexpr uint16_t kBack = 0x1111;

// The registered art and the 565 switch outlive a single test, so both are reset before and after
// each one. The plain TEST cases in between do not use this fixture and still expect 15-bit
// pixels, which is why TearDown resets as well as SetUp.
class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testdata::ClearRegisteredArt();
    SetUse565(false);
  }
  void TearDown() override {
    SetUse565(false);
    testdata::ClearRegisteredArt();
  }
};

// Reads one column from top to bottom, so a vertical result can be compared as a single vector.
std::vector<uint16_t> Column(const GumpImage& image, int x) {
  std::vector<uint16_t> out;
  for (int y = 0; y < image.height; ++y) out.push_back(image.At(x, y));
  return out;
}

// ---- rectangles and pixels ----------------------------------------------------

TEST(Rects, IntersectAndUnion) {
  GumpRect out;
  // The larger left and top and the smaller right and bottom win: max(2, 5), max(3, 0), min(10,
  // 20), min(8, 6) give {5, 3, 10, 6}.
  IntersectRect(GumpRect{2, 3, 10, 8}, GumpRect{5, 0, 20, 6}, out);
  EXPECT_EQ(out, (GumpRect{5, 3, 10, 6}));
  IntersectRect(GumpRect{0, 0, 4, 4}, GumpRect{1, 1, 3, 3}, out);
  EXPECT_EQ(out, (GumpRect{1, 1, 3, 3}));
  // An all-zero rectangle counts as empty, so the union is simply the other one. Taking the plain
  // minimum and maximum would have stretched it to the origin, {0, 0, 7, 8}.
  GumpRect a{};
  UnionRect(a, GumpRect{5, 6, 7, 8});
  EXPECT_EQ(a, (GumpRect{5, 6, 7, 8}));
  UnionRect(a, GumpRect{1, 7, 6, 12});
  EXPECT_EQ(a, (GumpRect{1, 6, 7, 12}));
  // Right and bottom are exclusive, so rectangles that merely share the edge x = 2 do not overlap.
  EXPECT_FALSE(RectsOverlapStrict(GumpRect{0, 0, 2, 2}, GumpRect{2, 0, 4, 2}));
}

TEST(Pixels, RgbAndHueRow) {
  // Each channel keeps its top five bits: 255 becomes 31 at bit 10 (0x7C00), 128 becomes 16 at bit
  // 5 (0x0200), and together they make 0x7E00.
  EXPECT_EQ(RgbToPixel(255, 128, 0), 0x7E00);
  EXPECT_EQ(RgbToPixel(8, 8, 8), 0x0421);
  // The ramp makes the chosen entry readable from the result: entry n holds 0x100 + n.
  for (int i = 0; i < 32; ++i) HueTable[2].colours[i] = uint16_t(0x100 + i);
  const std::vector<uint16_t> source = {0, 0x4210, 0x4200, 0x7FFF};
  std::vector<uint16_t> d(4, kBack);
  HueRow16(d.data(), source.data(), 4, 2);
  // With hue 2 only greys are recoloured. 0x4210 has 16 in all three channels and takes entry 16,
  // 0x110; 0x7FFF takes entry 31, 0x11F. 0x4200 has no blue, so it is not grey and is copied as it
  // is, and the zero leaves the background alone.
  EXPECT_EQ(d, (std::vector<uint16_t>{kBack, 0x110, 0x4200, 0x11F}));
  std::fill(d.begin(), d.end(), kBack);
  HueRow16(d.data(), source.data(), 4, 3000);  // no such hue: copied unhued
  EXPECT_EQ(d, (std::vector<uint16_t>{kBack, 0x4210, 0x4200, 0x7FFF}));
}

// ---- fills and lines ------------------------------------------------------------

TEST(FillRect16, FillsExactlyTheRectangleOfAnOddWidthImage) {
  GumpImage image(7, 4, 0);
  // The arguments are two corners, both inclusive: x 3 to 4 and y 1 to 2, four pixels in all. The
  // odd width would expose a fill that wrote pixels in pairs and spilled into a neighbour.
  FillRect16(3, 1, 4, 2, 9, image);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(image.At(x, y), (x >= 3 && x <= 4 && y >= 1 && y <= 2) ? 9 : 0) << x << "," << y;
    }
  }
  GumpImage untouched(5, 5, 0);
  // Corners in the wrong order are not swapped; such a fill writes nothing.
  FillRect16(0, 3, 4, 2, 9, untouched);  // y1 < y0
  FillRect16(3, 0, 2, 4, 9, untouched);  // x1 < x0
  EXPECT_EQ(untouched.pixels, std::vector<uint16_t>(25, 0));
  GumpImage clipped(4, 3, 0);
  // Clipped to the image, the rectangle keeps columns 0 to 3 of rows 0 and 1, since y1 = 1 is
  // still included.
  FillRect16(-5, -5, 100, 1, 7, clipped);
  EXPECT_EQ(clipped.pixels, (std::vector<uint16_t>{7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0}));
}

TEST(DrawLine16, WalksThePixelsOfEachKind) {
  GumpImage image(8, 8, 0);
  // The line runs upwards, from y = 5 to y = 1, and both end points are drawn, which makes five
  // pixels.
  DrawLine16(5, 5, 5, 1, 3, image);
  EXPECT_EQ(Column(image, 5), (std::vector<uint16_t>{0, 3, 3, 3, 3, 3, 0, 0}));
  GumpImage shallow(8, 4, 0);
  DrawLine16(0, 0, 4, 2, 1, shallow);
  // The exact height is x / 2, and a tie stays on the nearer row to the start: 0.5 at x = 1 gives
  // row 0 and 1.5 at x = 3 gives row 1.
  const int ys[] = {0, 0, 1, 1, 2};
  for (int x = 0; x <= 4; ++x) {
    for (int y = 0; y < 4; ++y) EXPECT_EQ(shallow.At(x, y), y == ys[x] ? 1 : 0) << x << "," << y;
  }
  GumpImage steep(4, 8, 0);
  DrawLine16(3, 6, 1, 0, 1, steep);  // along y, x from 3 down to 1
  // The colour is 1, so the sum of the pixels counts the plotted ones. A steep line plots one
  // pixel per row, and rows 0 to 6 make seven.
  int plotted = 0;
  for (uint16_t p : steep.pixels) plotted += p;
  EXPECT_EQ(plotted, 7);
  EXPECT_EQ(steep.At(3, 6), 1);
  EXPECT_EQ(steep.At(1, 0), 1);
  GumpImage small(3, 3, 0);
  DrawLine16(-4, 1, 10, 1, 2, small);  // pixels outside the image are left out
  EXPECT_EQ(small.pixels, (std::vector<uint16_t>{0, 0, 0, 2, 2, 2, 0, 0, 0}));
}

TEST(DrawLine16, TranslucentAndCopyLinesWalkTheSamePixels) {
  GumpImage image(4, 1, 0x7FFF);
  image.At(3, 0) = 0;
  // The results fit halving each channel and adding 15. White goes from 31 to 15 + 15 = 30, which
  // is 0x7BDE, and black goes to 15, which is 0x3DEF. The first pixel lies before the start of the
  // line and keeps its value.
  DrawTranslucentLine16(1, 0, 3, 0, image);
  EXPECT_EQ(image.pixels, (std::vector<uint16_t>{0x7FFF, 0x7BDE, 0x7BDE, 0x3DEF}));
  GumpImage source(4, 2, 0);
  // Each source pixel holds its own index plus one, so a copied value tells which position it came
  // from.
  for (size_t i = 0; i < source.pixels.size(); ++i) source.pixels[i] = uint16_t(i + 1);
  GumpImage copy(4, 2, 0);
  CopyLine16(0, 0, 3, 2, copy, source);  // (0,0) (1,0) (2,1) (3,1): the walk stops short
  EXPECT_EQ(copy.pixels, (std::vector<uint16_t>{1, 2, 0, 0, 0, 0, 7, 8}));
}

TEST(TileToScreen, ProjectsWithOffsetAndScroll) {
  // The projection offset is a global, so it is put back to its default at the end; later tests
  // would otherwise project with it.
  ViewProjectionOffset = ViewProjection{3, 10, 20};
  int32_t sx = 0, sy = 0;
  TileToScreen(5, 2, sx, sy);
  // In numbers, sx is 6 * 22 - 10 = 122 and sy is 7 * 22 = 154, because the two twenties cancel.
  EXPECT_EQ(sx, (3 + 5 - 2) * 22 - 10);
  EXPECT_EQ(sy, (5 + 2) * 22 - 20 + 20);
  ViewProjectionOffset = ViewProjection{};
}

// ---- gump art ---------------------------------------------------------------------

// 5 x 3, with transparent pixels, runs of several lengths and a last column.
const std::vector<uint16_t> kArt = {
    0x0101, 0x0101, 0,      0x0303, 0x0404,  //
    0,      0,      0x0505, 0x0505, 0x0505,  //
    0x0606, 0,      0,      0,      0x0707,
};
// The tests use the next id, kArtId + 1, as an art that is not registered.
constexpr int kArtId = 40;

// Windows placed from the right edge use the image's real width.
TEST_F(DrawTest, GumpArtWidthPlacesWindows) {
  RegisterGumpArt(kArtId, EncodeGumpArt(5, 3, kArt));
  EXPECT_EQ(GetGumpArtWidth(kArtId), 5);
  // An art that is not registered has width 0; the call does not fail.
  EXPECT_EQ(GetGumpArtWidth(kArtId + 1), 0);
  EXPECT_EQ(GetGameAreaWidth(), GetScreenWidth());
}

TEST_F(DrawTest, GetGumpPixelAndSize) {
  RegisterGumpArt(kArtId, EncodeGumpArt(5, 3, kArt));
  // Starting from -1 shows that both outputs are really written.
  int32_t w = -1, h = -1;
  GetGumpSize(kArtId, w, h);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetGumpPixel(kArtId, x, y), kArt[y * 5 + x]);
  }
  EXPECT_EQ(GetGumpPixel(kArtId, 0, 0), 0x0101);  // x = 0 of an opaque first run
  EXPECT_EQ(GetGumpPixel(kArtId, 3, 0), 0x0303);  // first pixel of a run: that run's colour
  // A position outside the art reads as 0, the same value as a transparent pixel, so a caller
  // cannot tell the two apart.
  EXPECT_EQ(GetGumpPixel(kArtId, 5, 0), 0);
  EXPECT_EQ(GetGumpPixel(kArtId, 0, 3), 0);
  EXPECT_EQ(GetGumpPixel(kArtId, -1, 0), 0);
  EXPECT_EQ(GetGumpPixel(kArtId + 1, 0, 0), 0);
  // For a missing art the outputs are set to 0 and do not keep the 5 and 3 from the call above.
  GetGumpSize(kArtId + 1, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  // The registered art stays in 15-bit form; the switch changes what the read returns.
  SetUse565(true);
  EXPECT_EQ(GetGumpPixel(kArtId, 4, 2), ConvertTo565(0x0707));
}

// Draws the registered art over a kBack image of w by h and returns the whole image, so the tests
// can see both what was written and what was left alone. A null clip goes through DrawGump, any
// other through DrawGumpClipped.
GumpImage DrawArt(int32_t x, int32_t y, int w, int h, const GumpRect* clip = nullptr,
                  SpanOp op = SpanCopyTransparent) {
  GumpImage image(uint16_t(w), uint16_t(h), kBack);
  if (clip) {
    DrawGumpClipped(op, kArtId, *clip, x, y, image.pixels.data(), w, h);
  } else {
    DrawGump(op, kArtId, x, y, image.pixels.data(), w, h);
  }
  return image;
}

TEST_F(DrawTest, DrawGumpPlacesEveryOpaquePixel) {
  RegisterGumpArt(kArtId, EncodeGumpArt(5, 3, kArt));
  // The three operations treat a zero pixel or the background differently: SpanCopyTransparent
  // skips zeros, SpanCopy writes them too, and SpanTranslucentTransparent skips zeros and mixes
  // the rest with what lies below.
  for (SpanOp op : {SpanCopyTransparent, SpanCopy, SpanTranslucentTransparent}) {
    const GumpImage image = DrawArt(1, 1, 7, 5, nullptr, op);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        // Placed at (1, 1), the 5 x 3 art covers columns 1 to 5 and rows 1 to 3, so a border of
        // one pixel must stay kBack on every side.
        const bool inArt = x >= 1 && x < 6 && y >= 1 && y < 4;
        const uint16_t p = inArt ? kArt[(y - 1) * 5 + (x - 1)] : 0;
        uint16_t want = inArt && p ? p : kBack;
        if (op == SpanCopy && inArt) want = p;
        if (op == SpanTranslucentTransparent && inArt && p) want = ThreeQuarterOver(kBack, p);
        ASSERT_EQ(image.At(x, y), want) << x << "," << y;
      }
    }
  }
}

TEST_F(DrawTest, ClippedDrawEqualsTheUnclippedPartAtEveryClipPosition) {
  RegisterGumpArt(kArtId, EncodeGumpArt(5, 3, kArt));
  const int W = 9, H = 7, X = 2, Y = 2;
  // The unclipped draw serves as the reference: the art covers columns 2 to 6 and rows 2 to 4 of
  // the 9 x 7 image.
  const GumpImage full = DrawArt(X, Y, W, H);
  for (int edge = 0; edge < 4; ++edge) {
    // One edge at a time moves from just before the image to beyond its far side, so the sweep
    // includes cuts inside a run, empty clips such as right = 0, and clips larger than the
    // destination. With right = 4, only the first two columns of the art remain.
    for (int k = -1; k <= 10; ++k) {
      GumpRect clip{0, 0, W, H};
      if (edge == 0) clip.left = k;
      if (edge == 1) clip.right = k;
      if (edge == 2) clip.top = k;
      if (edge == 3) clip.bottom = k;
      const GumpImage image = DrawArt(X, Y, W, H, &clip);
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
          ASSERT_EQ(image.At(x, y), in ? full.At(x, y) : kBack)
              << "edge " << edge << " k " << k << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(DrawTest, ArtLeftOfTheClipOrTouchingItDrawsNothing) {
  RegisterGumpArt(kArtId, EncodeGumpArt(5, 3, kArt));
  // The art is 5 wide and the clip starts at column 6. Drawn at x = 1 it ends with column 5,
  // directly beside the clip, which is where an off-by-one would show.
  const GumpRect clip{6, 0, 12, 4};
  EXPECT_EQ(DrawArt(0, 0, 12, 4, &clip).pixels, std::vector<uint16_t>(48, kBack));  // x + w < left
  EXPECT_EQ(DrawArt(1, 0, 12, 4, &clip).pixels, std::vector<uint16_t>(48, kBack));  // x + w = left
}

TEST_F(DrawTest, DrawGumpClipsAtEveryDestinationEdge) {
  RegisterGumpArt(kArtId, EncodeGumpArt(5, 3, kArt));
  // Destination pixel (0, 0) shows art pixel (2, 1). The second destination row falls on art row
  // 2, which is transparent at columns 2 and 3, so it keeps the background.
  const GumpImage image = DrawArt(-2, -1, 2, 2);  // only columns 2..3 of rows 1..2 show
  EXPECT_EQ(image.pixels, (std::vector<uint16_t>{0x0505, 0x0505, kBack, kBack}));
  // A destination row of 3 pixels inside a larger buffer: nothing beyond it.
  std::vector<uint16_t> buffer(3 * 2 + 4, kBack);
  // SpanCopy also writes zeros, so the second row shows 0, 0 after its untouched first pixel. The
  // four extra elements behind the 3 x 2 area would reveal a write past the row or the last line.
  DrawGump(SpanCopy, kArtId, 1, 0, buffer.data(), 3, 2);
  EXPECT_EQ(buffer, (std::vector<uint16_t>{kBack, 0x0101, 0x0101, kBack, 0, 0, kBack, kBack, kBack,
                                           kBack}));
}

TEST_F(DrawTest, Mode565ConvertsExactlyThePixelsWritten) {
  RegisterGumpArt(kArtId, EncodeGumpArt(5, 3, kArt));
  SetUse565(true);
  // The background must survive unconverted: converting a whole row after drawing would change the
  // pixels under the transparent ones as well.
  const GumpImage image = DrawArt(0, 0, 5, 3);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(image.pixels[size_t(i)], kArt[size_t(i)] ? ConvertTo565(kArt[size_t(i)]) : kBack)
        << i;
  }
  // Pixels a stipple leaves alone stay as they were.
  StippleParity = 0;
  // All four sampled positions are opaque in kArt, so a background value there can only mean that
  // the stipple skipped the pixel.
  const GumpImage stippled = DrawArt(0, 0, 5, 3, nullptr, SpanStipple);
  EXPECT_EQ(stippled.At(0, 0), kBack);                 // skipped on the first row
  EXPECT_EQ(stippled.At(1, 0), ConvertTo565(0x0101));  // drawn
  EXPECT_EQ(stippled.At(2, 1), ConvertTo565(0x0505));  // the second row starts at 0
  EXPECT_EQ(stippled.At(3, 1), kBack);
  // A hued draw shows the hued colour, converted.
  for (int i = 0; i < 32; ++i) HueTable[9].colours[i] = uint16_t(0x7C00 | i);
  // The draw call has no hue argument; SpanHueGump takes the hue from this global, so it must be
  // set first. The colour is looked up by the red channel, even for a pixel that is not grey.
  CurrentHueIndex = 9;
  const GumpImage hued = DrawArt(0, 0, 5, 3, nullptr, SpanHueGump);
  EXPECT_EQ(hued.At(0, 0), ConvertTo565(0x7C00));  // 0x0101 has red 0
  EXPECT_EQ(hued.At(2, 0), kBack);
}

// A 3 x 2 art "a b c / d e f" in the four orientations, turned by hand.
TEST_F(DrawTest, RotatedOrientationsAndTheirClips) {
  const uint16_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
  RegisterGumpArt(kArtId, EncodeGumpArt(3, 2, std::vector<uint16_t>{a, b, c, d, e, f}));
  // DrawGumpRotated sets bit 15 on the pixels it writes, in orientation 0 too, so the expected
  // values carry it as well.
  auto turned = [](std::vector<uint16_t> v) {
    for (auto& p : v) p |= 0x8000;
    return v;
  };
  // Orientation 1 is a quarter turn counterclockwise, which puts the last column, c f, in the top
  // row. Orientation 2 is a half turn and 3 a quarter turn clockwise. For 1 and 3 the width and
  // height change places.
  struct Case {
    int orientation, w, h;
    std::vector<uint16_t> expected;
  };
  const std::vector<Case> cases = {
      {0, 3, 2, turned({a, b, c, d, e, f})},
      {1, 2, 3, turned({c, f, b, e, a, d})},
      {2, 3, 2, turned({f, e, d, c, b, a})},
      {3, 2, 3, turned({d, a, e, b, f, c})},
  };
  for (const Case& cs : cases) {
    GumpImage image(uint16_t(cs.w), uint16_t(cs.h), kBack);
    DrawGumpRotated(SpanCopy, kArtId, GumpRect{0, 0, cs.w, cs.h}, 0, 0, image.pixels.data(), cs.w,
                    cs.h, cs.orientation);
    EXPECT_EQ(image.pixels, cs.expected) << "orientation " << cs.orientation;
    // Every clip keeps exactly the unclipped pixels inside it.
    for (int l = 0; l < cs.w; ++l) {
      for (int t = 0; t < cs.h; ++t) {
        // The bottom edge moves up by one when the top is cut, so both are tested together. On the
        // last row, t = h - 1, top equals bottom and the clip is empty.
        const GumpRect clip{l, t, cs.w, cs.h - (t > 0 ? 1 : 0)};
        GumpImage part(uint16_t(cs.w), uint16_t(cs.h), kBack);
        DrawGumpRotated(SpanCopy, kArtId, clip, 0, 0, part.pixels.data(), cs.w, cs.h,
                        cs.orientation);
        for (int y = 0; y < cs.h; ++y) {
          for (int x = 0; x < cs.w; ++x) {
            const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            ASSERT_EQ(part.At(x, y), in ? image.At(x, y) : kBack)
                << cs.orientation << " clip " << l << "," << t << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// A huge art under a small clip: the turned draws walk only the source
// rectangle the clip can show, whatever the art's size.
TEST(DrawTurned, WorkIsBoundedByTheClip) {
  constexpr int32_t kWide = 32767, kHigh = 2048;
  // Every row start points at the same single run covering the row.
  std::vector<uint32_t> words(kHigh, kHigh);
  // Row starts count 32-bit words from the beginning of the record. The table takes words 0 to
  // 2047, so this run is word 2048, the value stored in each row start.
  words.push_back(testdata::GumpRun(kWide, 0x1234));
  const auto record = testdata::GumpArtFromWords(words, kWide, kHigh);
  const auto art = GumpArt::FromRecord(record.bytes, record.extra);
  ASSERT_TRUE(art);
  // Orientation 0 is left out because it is not a turned draw.
  for (int orientation = 1; orientation <= 3; ++orientation) {
    GumpImage image(64, 64, kBack);
    // The visit counter keeps a running total, so only the difference across the draw is
    // meaningful.
    const uint64_t before = TurnedBlitPixelVisits();
    // The negative origin places the art across the whole clip in all three orientations. The clip
    // is 32 x 32, so 1024 visits are allowed, while walking the full art would take 32767 * 2048,
    // about 67 million.
    DrawGumpArtRotated(SpanCopy, *art, GumpRect{8, 8, 40, 40}, -1000, -900, image.pixels.data(),
                       64, 64, orientation);
    EXPECT_LE(TurnedBlitPixelVisits() - before, 32u * 32u) << orientation;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool in = x >= 8 && x < 40 && y >= 8 && y < 40;
        ASSERT_EQ(image.At(x, y), in ? uint16_t(0x1234 | 0x8000) : kBack)
            << orientation << " at " << x << "," << y;
      }
  }
}

// ---- malformed gump art -------------------------------------------------------------

TEST_F(DrawTest, MalformedArtReadsOnlyTheRecordAndWritesOnlyTheRow) {
  // The words are the raw record: one start index per row, then the runs. For "last run passes the
  // width", row 0 starts at word 2 and its run of 9 is cut to the width of 3; row 1 starts at word
  // 3 and draws one 8 and two 9s. Column 3 lies outside the art and stays B.
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    int32_t width, height;
    std::vector<uint16_t> expected;  // 4 x 2 destination
  };
  const uint16_t B = kBack;
  // Damage is contained as narrowly as the record allows. A bad row start loses only that row, and
  // runs that end early leave the rest of the row untouched. A table too short for the height, or
  // a width or height that is not positive, draws nothing at all.
  const std::vector<Case> cases = {
      {"row start outside the record", {2, 900, GumpRun(4, 7)}, 4, 2, {7, 7, 7, 7, B, B, B, B}},
      {"runs walk past the end",
       {2, 3, GumpRun(4, 7), GumpRun(2, 8)},
       4,
       2,
       {7, 7, 7, 7, 8, 8, B, B}},
      {"last run passes the width",
       {2, 3, GumpRun(9, 7), GumpRun(1, 8), GumpRun(2, 9)},
       3,
       2,
       {7, 7, 7, B, 8, 9, 9, B}},
      {"negative and zero runs add nothing",
       {1, GumpRun(-3, 5), GumpRun(0, 6), GumpRun(2, 7)},
       4,
       1,
       {7, 7, B, B, B, B, B, B}},
      {"too short for the row starts", {5}, 4, 2, {B, B, B, B, B, B, B, B}},
      {"zero width", {1, GumpRun(4, 7)}, 0, 1, {B, B, B, B, B, B, B, B}},
      {"negative width", {1, GumpRun(4, 7)}, -4, 1, {B, B, B, B, B, B, B, B}},
      {"zero height", {1, GumpRun(4, 7)}, 4, 0, {B, B, B, B, B, B, B, B}},
  };
  for (const Case& c : cases) {
    RegisterGumpArt(kArtId, GumpArtFromWords(c.words, c.width, c.height));
    // The same cases run through a plain copy and a blend, since both must stay within the same
    // pixels.
    for (SpanOp op : {SpanCopyTransparent, SpanHalfBlendTransparent}) {
      GumpImage image(4, 2, kBack);
      DrawGump(op, kArtId, 0, 0, image.pixels.data(), 4, 2);
      std::vector<uint16_t> expected = c.expected;
      if (op == SpanHalfBlendTransparent) {
        // The expected table lists plain colours, so each drawn entry is blended with the
        // background here. Entries equal to B mark pixels that must not be touched and stay as
        // they are.
        for (auto& p : expected) p = p == B ? B : HalfBlend(B, p);
      }
      EXPECT_EQ(image.pixels, expected) << c.name;
    }
    for (int x = -1; x <= 4; ++x) GetGumpPixel(kArtId, x, 0);  // bounded reads, under ASan
  }
  // A bad width makes the whole art invalid: the height is reported as 0 too, although the record
  // says 1.
  RegisterGumpArt(kArtId, GumpArtFromWords({1, GumpRun(4, 7)}, -4, 1));
  int32_t w = 1, h = 1;
  GetGumpSize(kArtId, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(DrawTest, ArtWiderThanTheStackRowBufferIsDrawnWhole) {
  const int W = 3000;
  std::vector<uint16_t> pixels(W);
  // Every seventh pixel is transparent and the others hold 1 to 1000, so no source colour can be
  // mistaken for zero or for kBack. Neighbouring pixels differ, so a shift within the row would
  // show.
  for (int i = 0; i < W; ++i) pixels[size_t(i)] = uint16_t(i % 7 == 0 ? 0 : 1 + i % 1000);
  RegisterGumpArt(kArtId, EncodeGumpArt(W, 1, pixels));
  SetUse565(true);  // forces the decode-then-span path
  GumpImage image(W, 1, kBack);
  DrawGump(SpanCopyTransparent, kArtId, 0, 0, image.pixels.data(), W, 1);
  for (int i = 0; i < W; ++i) {
    ASSERT_EQ(image.pixels[size_t(i)], pixels[size_t(i)] ? ConvertTo565(pixels[size_t(i)]) : kBack);
  }
}

// The index and data files the writer makes (also for the sample data set)
// hold the art where the index entry says.
TEST_F(DrawTest, WrittenGumpFilesHoldTheArt) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "gump_files";
  std::filesystem::create_directories(dir);
  const auto record = EncodeGumpArt(5, 3, kArt);
  const std::string idx = (dir / "gumpidx.mul").string(), mul = (dir / "gumpart.mul").string();
  // Six entries are asked for but only 2 and 4 are given, so the writer has to fill the gaps with
  // absent ones. The three bytes of entry 2 push the art to an offset other than zero.
  ASSERT_TRUE(testdata::WriteIndexedFiles(idx, mul,
                                          {{2, {1, 2, 3}, 0}, {4, record.bytes, record.extra}}, 6));
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<uint8_t> index = read(idx), data = read(mul);
  // An index entry is three 32-bit words: offset, length and the extra value.
  ASSERT_EQ(index.size(), 6u * 12);
  // Builds the little-endian word from single bytes, so the check does not depend on the byte
  // order of the machine.
  auto field = [&](int entry, int word) {
    const uint8_t* p = &index[size_t(entry) * 12 + size_t(word) * 4];
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
  };
  EXPECT_EQ(field(0, 0), -1);  // absent
  EXPECT_EQ(field(2, 0), 0);
  EXPECT_EQ(field(2, 1), 3);
  const int32_t offset = field(4, 0), length = field(4, 1);
  // Entry 4 was written last, so its data must end exactly at the end of the file. The subspan
  // below relies on this too.
  ASSERT_EQ(size_t(offset) + size_t(length), data.size());
  // The extra value holds the width in the high 16 bits and the height in the low 16.
  EXPECT_EQ(field(4, 2), 5 << 16 | 3);
  const auto art =
      GumpArt::FromRecord(std::span(data).subspan(size_t(offset), size_t(length)), field(4, 2));
  ASSERT_TRUE(art.has_value());
  GumpImage image(5, 3, kBack);
  DrawGumpArtClipped(SpanCopy, *art, GumpRect{0, 0, 5, 3}, 0, 0, image.pixels.data(), 5, 3);
  // SpanCopy writes the transparent zeros as well, which lets the image match kArt exactly.
  EXPECT_EQ(image.pixels, kArt);
}

// ---- plain images ---------------------------------------------------------------------

TEST(BlitImage, ClipsAtTheLeftAndTopAsWellAsRightAndBottom) {
  const std::vector<uint16_t> source = {1, 2, 3, 4, 5, 6};  // 3 x 2
  GumpImage image(4, 3, kBack);
  // Moved by (-1, -1), the image loses its first column and first row, so only 5 and 6 of the
  // second row remain, at the top left.
  BlitImage(SpanCopy, source.data(), 3, 2, -1, -1, image.pixels.data(), 4, 3);
  EXPECT_EQ(image.pixels, (std::vector<uint16_t>{5, 6, kBack, kBack, kBack, kBack, kBack, kBack,
                                                 kBack, kBack, kBack, kBack}));
  GumpImage right(4, 3, kBack);
  // At (2, 2) just two columns and one row fit into the 4 x 3 destination.
  BlitImage(SpanCopy, source.data(), 3, 2, 2, 2, right.pixels.data(), 4, 3);
  EXPECT_EQ(right.At(2, 2), 1);
  EXPECT_EQ(right.At(3, 2), 2);
  GumpImage clipped(4, 3, kBack);
  // The clip leaves column 1 only. The image starts at row 1, so that column shows the background,
  // then 2 and 5.
  BlitImageClipped(SpanCopy, source.data(), GumpRect{1, 0, 2, 3}, 3, 2, 0, 1, clipped.pixels.data(),
                   4, 3);
  EXPECT_EQ(Column(clipped, 1), (std::vector<uint16_t>{kBack, 2, 5}));
  EXPECT_EQ(Column(clipped, 0), (std::vector<uint16_t>{kBack, kBack, kBack}));
}

TEST(BlitImage, RotatedAndRows) {
  const std::vector<uint16_t> source = {1, 2, 3, 4, 5, 6};  // 3 x 2
  GumpImage image(2, 3, kBack);
  // The source size is given unturned, 3 x 2, while the clip and the destination have the turned
  // size, 2 x 3.
  BlitImageRotated(SpanCopy, source.data(), GumpRect{0, 0, 2, 3}, 3, 2, 0, 0, image.pixels.data(),
                   2, 3, 1);
  EXPECT_EQ(image.pixels, (std::vector<uint16_t>{3, 6, 2, 5, 1, 4}));  // no bit 15 here
  const std::vector<uint16_t> rows = {0, 7, 8, 9, 0, 5};               // 2 rows of 2, stride 3
  std::vector<uint16_t> d(8, kBack);
  // The last two arguments are the row strides of destination and source. Two pixels are taken
  // from each source row, so the 8 and the 5 in its third column are not copied, and zeros are
  // skipped.
  BlitRows(2, 2, d.data(), rows.data(), 4, 3);
  EXPECT_EQ(d, (std::vector<uint16_t>{kBack, 7, kBack, kBack, 9, kBack, kBack, kBack}));
}

}  // namespace
