// Frame painters: nine-piece frames with and without decorations, tiled
// fills, three-piece bars and the translucent highlight bar.
#include "ui/frames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/session.h"
#include "tests/support/art_writer.h"
#include "tests/support/image_check.h"
#include "ui/draw.h"
#include "ui/gump.h"

namespace {

using testdata::RegisterSolidGumpArt;

// Registers small solid-colour art under consecutive ids, draws with it into an in-memory image
// and checks the pixels, so a wrong piece, offset or drawing order shows as a wrong colour. The
// painters of multi-piece shapes take the first id of a set and find the other pieces at fixed
// offsets from it, except DrawFrameArt, which is handed its ids one by one. Fixed results are
// written as letters that Picture turns into an image, while random decorations are checked for
// spacing over many seeds. The art registry, the 565 switch, the random seed and StippleParity
// live outside the images, so a test must set them before the drawing that depends on them.
constexpr int kFrame = 100;

// Letters of a golden picture and the colours they stand for.
const std::map<char, uint16_t> kColours = {
    {'.', 0},      {'A', 0x0401}, {'B', 0x0802}, {'C', 0x0C03}, {'D', 0x1004}, {'E', 0x1405},
    {'F', 0x1806}, {'G', 0x1C07}, {'H', 0x2008}, {'I', 0x2409}, {'x', 0x7C00}, {'y', 0x03E0},
};

// The first row sets the width, so rows must not be empty and no later row may be longer. A letter
// missing from kColours makes at() throw, which fails the test instead of painting a wrong pixel.
GumpImage Picture(const std::vector<std::string>& rows) {
  GumpImage image(uint16_t(rows[0].size()), uint16_t(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) image.At(int(x), int(y)) = kColours.at(rows[y][x]);
  }
  return image;
}

class FramesTest : public ::testing::Test {
 protected:
  // Registered art outlives a single test, so it is cleared on both sides of each one; a leftover
  // piece would defeat the tests that rely on missing art. With 565 off, the colours in kColours
  // can be compared as they were registered.
  void SetUp() override {
    testdata::ClearRegisteredArt();
    SetUse565(false);
  }
  void TearDown() override { testdata::ClearRegisteredArt(); }

  // Corners 4 x 4, top and bottom edges 5 x 3, side edges 3 x 5, centre 6 x 4.
  void RegisterNinePieces(int f) {
    // Ids run row by row: top-left, top, top-right, left, centre, right, bottom-left, bottom,
    // bottom-right. The edges are one pixel thinner than the corners, so the pictures show which
    // piece was drawn over which.
    RegisterSolidGumpArt(f + 0, 4, 4, kColours.at('A'));
    RegisterSolidGumpArt(f + 1, 5, 3, kColours.at('B'));
    RegisterSolidGumpArt(f + 2, 4, 4, kColours.at('C'));
    RegisterSolidGumpArt(f + 3, 3, 5, kColours.at('D'));
    RegisterSolidGumpArt(f + 4, 6, 4, kColours.at('E'));
    RegisterSolidGumpArt(f + 5, 3, 5, kColours.at('F'));
    RegisterSolidGumpArt(f + 6, 4, 4, kColours.at('G'));
    RegisterSolidGumpArt(f + 7, 5, 3, kColours.at('H'));
    RegisterSolidGumpArt(f + 8, 4, 4, kColours.at('I'));
  }
};

TEST_F(FramesTest, NineSliceFillMatchesTheGoldenImage) {
  RegisterNinePieces(kFrame);
  GumpImage image(17, 13);
  // The top edge has 17 - 4 - 4 = 9 columns to fill, one whole tile of 5 and a cut one of 4. The
  // centre starts at the edges' thickness of 3, not at the corner size of 4, which is why it takes
  // one pixel from each corner.
  DrawNineSliceFill(kFrame, image, 1);
  // Edges end with a partial tile short of the opposite corner; the centre,
  // drawn last, covers the inner rectangle (3, 3)-(14, 10).
  const GumpImage golden = Picture({
      "AAAABBBBBBBBBCCCC",
      "AAAABBBBBBBBBCCCC",
      "AAAABBBBBBBBBCCCC",
      "AAAEEEEEEEEEEECCC",
      "DDDEEEEEEEEEEEFFF",
      "DDDEEEEEEEEEEEFFF",
      "DDDEEEEEEEEEEEFFF",
      "DDDEEEEEEEEEEEFFF",
      "DDDEEEEEEEEEEEFFF",
      "GGGEEEEEEEEEEEIII",
      "GGGGHHHHHHHHHIIII",
      "GGGGHHHHHHHHHIIII",
      "GGGGHHHHHHHHHIIII",
  });
  const std::string diff = testdata::CompareImages(image, golden, "nine_slice_fill");
  EXPECT_TRUE(diff.empty()) << diff;
}

// A gump's own frame: the centre and the edges are clipped to the frame
// less the top-left and bottom-right corners, so the rows and columns
// between an edge's height and the corner's stay as they were.
TEST_F(FramesTest, GumpFrameArtTilesInsideTheCornersAndDrawsTheCornersLast) {
  RegisterNinePieces(kFrame);
  CGump gump;
  GumpImage* image = gump.SetFrameImage(0, 19, 15);
  ASSERT_NE(image, nullptr);
  // The frame starts at (1, 1) in an image two pixels larger each way, so any drawing outside it
  // would break the blank border. Here the centre keeps clear of the corners: 17 - 4 - 4 = 9
  // columns from x = 5 and 13 - 4 - 4 = 5 rows from y = 5.
  gump.DrawFrameArt(1, 1, 17, 13, kFrame, kFrame + 1, kFrame + 2, kFrame + 3, kFrame + 4,
                    kFrame + 5, kFrame + 6, kFrame + 7, kFrame + 8, 0, 0, 0);
  const GumpImage golden = Picture({
      "...................",
      ".AAAABBBBBBBBBCCCC.",
      ".AAAABBBBBBBBBCCCC.",
      ".AAAABBBBBBBBBCCCC.",
      ".AAAA.........CCCC.",
      ".DDD.EEEEEEEEE.FFF.",
      ".DDD.EEEEEEEEE.FFF.",
      ".DDD.EEEEEEEEE.FFF.",
      ".DDD.EEEEEEEEE.FFF.",
      ".DDD.EEEEEEEEE.FFF.",
      ".GGGG.........IIII.",
      ".GGGGHHHHHHHHHIIII.",
      ".GGGGHHHHHHHHHIIII.",
      ".GGGGHHHHHHHHHIIII.",
      "...................",
  });
  const std::string diff = testdata::CompareImages(*image, golden, "gump_frame_art");
  EXPECT_TRUE(diff.empty()) << diff;

  // A zero-sized frame draws nothing.
  GumpImage* empty = gump.SetFrameImage(0, 8, 8);
  // Only the width is zero; the height of 8 shows that one empty side is enough to suppress the
  // corners too.
  gump.DrawFrameArt(0, 0, 0, 8, kFrame, kFrame + 1, kFrame + 2, kFrame + 3, kFrame + 4,
                    kFrame + 5, kFrame + 6, kFrame + 7, kFrame + 8, 0, 0, 0);
  for (uint16_t p : empty->pixels) EXPECT_EQ(p, 0);
}

TEST_F(FramesTest, NineSliceBoxDrawsInsideItsRectangle) {
  RegisterNinePieces(kFrame);
  GumpImage image(21, 15);
  DrawNineSliceBox(2, 1, 17, 13, kFrame, image, 1);
  GumpImage alone(17, 13);
  DrawNineSliceFill(kFrame, alone, 1);
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 21; ++x) {
      // The box covers columns 2 to 2 + 17 - 1 = 18 and rows 1 to 1 + 13 - 1 = 13. The plain fill
      // of the same size is read only where this holds, so the shifted coordinates never leave it.
      const bool in = x >= 2 && x < 19 && y >= 1 && y < 14;
      ASSERT_EQ(image.At(x, y), in ? alone.At(x - 2, y - 1) : 0) << x << "," << y;
    }
  }
}

TEST_F(FramesTest, FrameAsLargeAsItsCornersDrawsOnlyTheCorners) {
  const int f = 200;
  // All nine pieces are 4 x 4 here. With the thinner edges of RegisterNinePieces the centre would
  // still get a 2 x 2 patch in an 8 x 8 image; with these, 8 - 4 - 4 = 0 is left for edges and
  // centre alike.
  for (int i = 0; i < 9; ++i) RegisterSolidGumpArt(f + i, 4, 4, uint16_t(0x0400 * (i + 1)));
  GumpImage image(8, 8);
  DrawNineSliceFill(f, image, 1);
  const uint16_t corners[4] = {0x0400, 0x0C00, 0x1C00, 0x2400};  // arts f, f + 2, f + 6, f + 8
  for (int y = 0; y < 8; ++y) {
    // Integer division picks the quadrant: (5, 2) gives 0 * 2 + 1 = 1, the top-right corner,
    // 0x0C00.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(image.At(x, y), corners[(y / 4) * 2 + x / 4]);
  }
}

TEST_F(FramesTest, MissingTopEdgeEndsTheFrameAfterItsFirstCorner) {
  RegisterNinePieces(kFrame);
  testdata::ClearRegisteredArt();
  RegisterSolidGumpArt(kFrame, 4, 4, kColours.at('A'));
  // The top-right corner has art, so its absence from the result comes from drawing having stopped
  // at the missing top edge.
  RegisterSolidGumpArt(kFrame + 2, 4, 4, kColours.at('C'));
  GumpImage image(12, 12);
  DrawNineSliceFill(kFrame, image, 0);
  int drawn = 0;
  for (uint16_t p : image.pixels) drawn += p != 0;
  // 16 is one 4 x 4 corner; a second corner would raise the count.
  EXPECT_EQ(drawn, 16);
  EXPECT_EQ(image.At(0, 0), kColours.at('A'));
}

// Decoration pieces: solid colours x and y, found again by scanning.
struct Placed {
  int first = -1, second = -1;  // offsets along the edge, -1 when absent
};

// Scans row 0 from the left and keeps the first column of each colour, which is a piece's left end
// provided the other piece does not cover it. A colour that is not found leaves -1.
Placed FindOnTop(const GumpImage& image, uint16_t first, uint16_t second) {
  Placed p;
  for (int x = 0; x < image.width; ++x) {
    if (p.first < 0 && image.At(x, 0) == first) p.first = x;
    if (p.second < 0 && image.At(x, 0) == second) p.second = x;
  }
  return p;
}

TEST_F(FramesTest, DecorationsKeepTheirSpacingAndVary) {
  RegisterNinePieces(kFrame);
  const uint16_t x = kColours.at('x'), y = kColours.at('y');
  // Offsets 11 and 12 hold the top edge's pair. The widths differ, so the limits below can tell
  // the pieces apart.
  RegisterSolidGumpArt(kFrame + 11, 12, 2, x);
  RegisterSolidGumpArt(kFrame + 12, 8, 2, y);
  std::set<int> firstPlaces;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // Seeding before every drawing makes a failure repeatable from the seed printed with it.
    SeedRandom(seed);
    GumpImage image(140, 20);
    DrawNineSliceFill(kFrame, image, 0);
    const Placed p = FindOnTop(image, x, y);
    ASSERT_GE(p.first, 10) << seed;
    ASSERT_GE(p.second, 10) << seed;
    // Both pieces stay 10 pixels clear of either end: on 140 pixels the 12-wide one may start at
    // 118 at the latest, the 8-wide one at 122.
    ASSERT_LE(p.first + 12, 140 - 10) << seed;
    ASSERT_LE(p.second + 8, 140 - 10) << seed;
    // Where the second piece lies over the first, scanning misses the first's
    // start; the gap keeps that from happening.
    ASSERT_GE(std::abs(p.first - p.second), 12 + 10) << seed;
    firstPlaces.insert(p.first);
  }
  EXPECT_GT(firstPlaces.size(), 20u);  // frames of one size differ in their decorations
}

TEST_F(FramesTest, DecorationsNeedAnEdgeLongerThanBothPiecesAndEighty) {
  RegisterNinePieces(kFrame);
  const uint16_t x = kColours.at('x'), y = kColours.at('y');
  RegisterSolidGumpArt(kFrame + 11, 12, 2, x);
  RegisterSolidGumpArt(kFrame + 12, 8, 2, y);
  // The limit is 12 + 8 + 80 = 100 and must be exceeded, so 100 stays plain and 101 is decorated.
  // The same seed for both leaves the width as the only difference.
  for (int width : {100, 101}) {
    SeedRandom(7);
    GumpImage image(uint16_t(width), 20);
    DrawNineSliceFill(kFrame, image, 0);
    const Placed p = FindOnTop(image, x, y);
    EXPECT_EQ(p.first >= 0, width == 101) << width;
  }
  SeedRandom(7);
  GumpImage plain(140, 20);
  // A last argument of 1 leaves the decorations out, although 140 pixels are enough for them.
  DrawNineSliceFill(kFrame, plain, 1);
  EXPECT_EQ(FindOnTop(plain, x, y).first, -1);
}

TEST_F(FramesTest, CrowdedDecorationsFinishAndLeaveTheEdgePlainWhenNothingFits) {
  // Two 50-pixel pieces on an edge of 181: for most first places no second
  // place keeps the gap of 60.
  RegisterNinePieces(kFrame);
  const uint16_t x = kColours.at('x'), y = kColours.at('y');
  RegisterSolidGumpArt(kFrame + 11, 50, 2, x);
  RegisterSolidGumpArt(kFrame + 12, 50, 2, y);
  int decorated = 0, plain = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SeedRandom(seed);
    // 181 is just above 50 + 50 + 80. With 10 pixels kept clear at each end, left ends lie between
    // 10 and 121, so a first piece at 65 has no partner: it would have to start at 5 or less, or
    // at 125 or more.
    GumpImage image(181, 20);
    DrawNineSliceFill(kFrame, image, 0);
    const Placed p = FindOnTop(image, x, y);
    if (p.first < 0) {
      // The pieces come as a pair or not at all; a lone second piece would be an error.
      EXPECT_EQ(p.second, -1);
      ++plain;
      continue;
    }
    ++decorated;
    EXPECT_GE(std::abs(p.first - p.second), 60) << seed;
  }
  // Both outcomes must occur among the 300 seeds, otherwise one of the branches above would have
  // checked nothing.
  EXPECT_GT(decorated, 0);
  EXPECT_GT(plain, 0);
}

TEST_F(FramesTest, DecorationsOfTheOtherEdgesUseTheirOwnSizes) {
  RegisterNinePieces(kFrame);
  const uint16_t x = kColours.at('x'), y = kColours.at('y');
  // The top pair at offsets 11 and 12 stays unregistered, so the other three edges must be
  // decorated without it. 120 pixels exceed both limits, 2 + 2 + 80 = 84 for the bottom and 6 + 5
  // + 80 = 91 for the sides.
  for (int pair : {13, 15, 17}) {
    RegisterSolidGumpArt(kFrame + pair, 2, 6, x);
    RegisterSolidGumpArt(kFrame + pair + 1, 2, 5, y);
  }
  SeedRandom(3);
  GumpImage image(120, 120);
  DrawNineSliceFill(kFrame, image, 0);
  // Bottom pieces (2 wide here) stand on the bottom edge, right pieces
  // against the right edge, left pieces against the left edge.
  int bottom = 0, left = 0, right = 0;
  for (int i = 0; i < 120; ++i) {
    bottom += image.At(i, 119) == x || image.At(i, 119) == y;
    left += image.At(0, i) == x || image.At(0, i) == y;
    right += image.At(119, i) == x || image.At(119, i) == y;
  }
  EXPECT_EQ(bottom, 4);  // two pieces, 2 pixels wide
  EXPECT_EQ(left, 11);   // 6 + 5 rows
  EXPECT_EQ(right, 11);
}

TEST_F(FramesTest, TileGumpRectStaysInsideTheImage) {
  RegisterSolidGumpArt(kFrame, 3, 2, 0x0421);
  GumpImage image(6, 4);
  // The rectangle starts left of the image and runs past its right and bottom sides. Clipping must
  // leave row 0 alone and fill rows 1 to 3 completely.
  TileGumpRect(-2, 1, 20, 20, kFrame, image, 0);
  for (int yy = 0; yy < 4; ++yy) {
    for (int xx = 0; xx < 6; ++xx) EXPECT_EQ(image.At(xx, yy), yy >= 1 ? 0x0421 : 0);
  }
  GumpImage stippled(6, 2);
  StippleParity = 0;
  TileGumpRect(0, 0, 6, 2, kFrame, stippled, 0x100);  // only the low byte counts
  EXPECT_EQ(stippled.pixels, std::vector<uint16_t>(12, 0x0421));
  RegisterSolidGumpArt(kFrame + 1, 6, 2, 0x0421);  // one copy per row: rows alternate
  GumpImage checker(6, 2);
  // The parity carries over between calls, so it is reset to make the pattern predictable: (0, 0)
  // stays blank, (1, 0) and (0, 1) are drawn.
  StippleParity = 0;
  TileGumpRect(0, 0, 6, 2, kFrame + 1, checker, 1);
  for (int yy = 0; yy < 2; ++yy) {
    for (int xx = 0; xx < 6; ++xx) EXPECT_EQ(checker.At(xx, yy) != 0, (xx + yy) % 2 == 1);
  }
}

TEST_F(FramesTest, TileGumpFillCoversTheImage) {
  const std::vector<uint16_t> tile = {1, 2, 3, 4};  // 2 x 2
  testdata::RegisterGumpArt(kFrame, testdata::EncodeGumpArt(2, 2, tile));
  GumpImage image(3, 3);
  TileGumpFill(kFrame, image);
  // The tile repeats from the top-left and is cut at the far sides: (2, 1) takes tile pixel (0,
  // 1), which is 3.
  EXPECT_EQ(image.pixels, (std::vector<uint16_t>{1, 2, 1, 3, 4, 3, 1, 2, 1}));
}

TEST_F(FramesTest, ThreePieceBar) {
  RegisterSolidGumpArt(kFrame, 2, 2, kColours.at('A'));
  RegisterSolidGumpArt(kFrame + 1, 3, 2, kColours.at('B'));
  RegisterSolidGumpArt(kFrame + 2, 2, 2, kColours.at('C'));
  GumpImage image(11, 3);
  // Between the ends lie 11 - 2 - 2 = 7 columns: two whole middles of 3 and one column of a third.
  // The pieces are 2 high, so row 2 stays blank.
  DrawThreePieceBar(kFrame, image);
  const std::string diff = testdata::CompareImages(
      image, Picture({"AABBBBBBBCC", "AABBBBBBBCC", "..........."}), "three_piece_bar");
  EXPECT_TRUE(diff.empty()) << diff;
  testdata::ClearRegisteredArt();
  RegisterSolidGumpArt(kFrame, 2, 2, kColours.at('A'));
  RegisterSolidGumpArt(kFrame + 2, 2, 2, kColours.at('C'));
  GumpImage untouched(11, 3);
  // Without its middle this bar draws nothing, not even the ends, unlike
  // DrawHorizontalThreePieceBar below.
  DrawThreePieceBar(kFrame, untouched);
  EXPECT_EQ(untouched.pixels, std::vector<uint16_t>(33, 0));
}

TEST_F(FramesTest, HighlightBarBlendsTheShapeOnly) {
  // Ends 2 x 2 with one transparent pixel each; a bar 8 wide from x = 1.
  testdata::RegisterGumpArt(kFrame,
                            testdata::EncodeGumpArt(2, 2, std::vector<uint16_t>{0, 5, 5, 5}));
  testdata::RegisterGumpArt(kFrame + 1,
                            testdata::EncodeGumpArt(2, 2, std::vector<uint16_t>{5, 0, 5, 5}));
  GumpImage image(10, 3, 0);
  DrawHighlightBar(1, 0, 8, kFrame, image);
  // Each pass halves what is there and adds 15 to every 5-bit channel: from 0 to 15, then to 7 +
  // 15 = 22. The mask drops the bits that the shift pushes into the neighbouring channel. The
  // art's own colour 5 never appears; its pixels only mark the shape.
  const uint16_t once = 0x3DEF, twice = uint16_t(0x3DEF + ((0x3DEF >> 1) & 0x3DEF));
  const uint16_t W = 0;
  // Middle run: columns 3..6. Right end from column 6: it blends column 6 again
  // where its own pixel is set.
  const std::vector<uint16_t> expected = {
      W, W,    once, once, once, once, twice, W,    W, W,  //
      W, once, once, once, once, once, twice, once, W, W,  //
      W, W,    W,    W,    W,    W,    W,     W,    W, W,
  };
  EXPECT_EQ(image.pixels, expected);
}

// ---- stretched art ----------------------------------------------------------------

class StretchedArtTest : public FramesTest {
 protected:
  void Check(const GumpImage& image, const std::vector<std::string>& rows, const char* name) {
    const std::string diff = testdata::CompareImages(image, Picture(rows), name);
    EXPECT_TRUE(diff.empty()) << name << ": " << diff;
  }
};

TEST_F(StretchedArtTest, VerticalColumnCyclesItsMiddlesAndCutsTheLast) {
  RegisterSolidGumpArt(kFrame, 4, 2, kColours.at('A'));
  RegisterSolidGumpArt(kFrame + 1, 2, 3, kColours.at('B'));
  RegisterSolidGumpArt(kFrame + 2, 2, 3, kColours.at('C'));
  RegisterSolidGumpArt(kFrame + 3, 4, 2, kColours.at('D'));
  GumpImage image(4, 14);
  // The middles follow in the order B, C, B, starting at row 1 over the top piece's last row and
  // centred at (4 - 2) / 2 = 1. The bottom piece ends at row 11, so rows 12 and 13 stay blank.
  DrawVerticalStretchedArt(kFrame, 2, image, 0, 1);
  Check(image,
        {"AAAA", "ABBA", ".BB.", ".BB.", ".CC.", ".CC.", ".CC.", ".BB.", ".BB.", ".BB.", "DDDD",
         "DDDD", "....", "...."},
        "vertical_stretched");
  // Shorter than the top and bottom together: the two overlap, no middles.
  GumpImage shortImage(4, 3);
  // The bottom piece is drawn last and lands at row 0, hiding the top completely; row 2 stays
  // blank.
  DrawVerticalStretchedArt(kFrame, 2, shortImage, 0, 0);
  Check(shortImage, {"DDDD", "DDDD", "...."}, "vertical_short");
}

TEST_F(StretchedArtTest, VerticalColumnWithoutItsFirstMiddleDrawsOnlyTheTop) {
  RegisterSolidGumpArt(kFrame, 4, 2, kColours.at('A'));
  RegisterSolidGumpArt(kFrame + 3, 4, 2, kColours.at('D'));
  GumpImage image(4, 8);
  // The bottom piece, at offset 1 + 2 = 3 after two middles, has art, yet drawing ends once the
  // first middle is found missing.
  DrawVerticalStretchedArt(kFrame, 2, image, 0, 0);
  Check(image, {"AAAA", "AAAA", "....", "....", "....", "....", "....", "...."}, "vertical_missing");
}

TEST_F(StretchedArtTest, HorizontalStretchSpansTheClip) {
  RegisterSolidGumpArt(kFrame, 2, 2, kColours.at('A'));
  RegisterSolidGumpArt(kFrame + 1, 3, 2, kColours.at('B'));
  RegisterSolidGumpArt(kFrame + 2, 2, 2, kColours.at('C'));
  GumpImage image(12, 2);
  // The clip's width of 10 sets the length, not the image's 12: ends of 2 leave 6 columns for two
  // whole middles, and columns 10 and 11 stay blank.
  DrawHorizontalStretchedArt(0, 0, kFrame, image, GumpRect{0, 0, 10, 2});
  Check(image, {"AABBBBBBCC..", "AABBBBBBCC.."}, "horizontal_stretched");
  // Any missing piece: nothing at all.
  for (int missing = 0; missing < 3; ++missing) {
    // Clearing in each round keeps pieces from the round before from filling the gap under test.
    testdata::ClearRegisteredArt();
    for (int i = 0; i < 3; ++i)
      if (i != missing) RegisterSolidGumpArt(kFrame + i, 2, 2, kColours.at('A'));
    GumpImage empty(12, 2);
    DrawHorizontalStretchedArt(0, 0, kFrame, empty, GumpRect{0, 0, 10, 2});
    EXPECT_EQ(empty.pixels, std::vector<uint16_t>(24, 0)) << missing;
  }
}

TEST_F(StretchedArtTest, ThreePieceBarLaysMiddlesLowerUpToTheRightPiece) {
  RegisterSolidGumpArt(kFrame, 2, 2, kColours.at('A'));
  RegisterSolidGumpArt(kFrame + 1, 3, 1, kColours.at('B'));
  RegisterSolidGumpArt(kFrame + 2, 2, 2, kColours.at('C'));
  const GumpRect whole{0, 0, 12, 3};
  GumpImage image(12, 3);
  // The right end starts at 1 + 9 - 2 = 8, leaving columns 3 to 7 for one whole middle and two
  // columns of another. The last number, 1, lowers the middles by a row.
  DrawHorizontalThreePieceBar(kFrame, whole, 1, 0, 9, 1, image);
  Check(image, {".AA.....CC..", ".AABBBBBCC..", "............"}, "three_piece_offset");
  // Narrower than its ends: the ends overlap.
  GumpImage narrow(4, 2);
  DrawHorizontalThreePieceBar(kFrame, GumpRect{0, 0, 4, 2}, 0, 0, 3, 1, narrow);
  Check(narrow, {"ACC.", "ACC."}, "three_piece_narrow");
}

TEST_F(StretchedArtTest, ThreePieceBarWithoutItsMiddleDrawsTheEndsOnly) {
  RegisterSolidGumpArt(kFrame, 2, 2, kColours.at('A'));
  RegisterSolidGumpArt(kFrame + 2, 2, 2, kColours.at('C'));
  GumpImage image(12, 3);
  // Here a missing middle costs only the middle: both ends keep the places they have in the full
  // bar.
  DrawHorizontalThreePieceBar(kFrame, GumpRect{0, 0, 12, 3}, 1, 0, 9, 1, image);
  Check(image, {".AA.....CC..", ".AA.....CC..", "............"}, "three_piece_missing");
}

}  // namespace
