// The 8-bit fonts: loading (also from short files), measuring, wrapping,
// drawing with hues and shading, and absent fonts.
#include "ui/ascii_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/hues.h"
#include "core/options.h"
#include "tests/support/startup_data.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/image_check.h"
#include "ui/draw.h"

namespace {

using testdata::AsciiFontGlyphs;

// Equal channels make this ink grey, so it takes a hue in both kGrey and kPlain. Its red channel,
// 16, is the index that picks the hue colour in the hue tests.
constexpr uint16_t kInk = 0x4210;  // grey (16, 16, 16)
constexpr int kGrey = 0;           // fonts 0..3 and 7 take a hue only on grey pixels
constexpr int kPlain = 4;          // fonts 4..6 and 8 hue every pixel

// Letters 5 wide, space 3 (blank), '.' 2, '~' a width-0 glyph, others 4; 8
// rows with descent 2, except 'g' (9 rows, descent 3).
int TestWidth(int c) {
  // The widths differ by character class so that a pixel sum shows which glyphs were counted: "ab
  // " is 5 + 5 + 3 = 13. The zero width of '~' is what the stop and has-glyph tests use.
  if (c >= 'a' && c <= 'z') return 5;
  if (c == ' ') return 3;
  if (c == '.') return 2;
  if (c == '~') return 0;
  return 4;
}

// Glyph tables start at character 32, hence 'g' - 32 and index 0 for the space. An ordinary glyph
// has 8 - 2 = 6 rows of ascent; 'g' has 9 - 3 = 6 as well, so its extra row lies below the
// baseline. The space keeps its width but gets zero pixels, which are transparent.
AsciiFontGlyphs TestGlyphs() {
  AsciiFontGlyphs glyphs = testdata::MakeBlockAsciiFont(TestWidth, 8, 2, kInk);
  testdata::AsciiGlyph& g = glyphs['g' - 32];
  g.height = 9;
  g.descent = 3;
  g.pixels.assign(5 * 9, kInk);
  glyphs[0].pixels.assign(3 * 8, 0);
  return glyphs;
}

// Fills just slots 0 and 4 with the same glyphs, so a difference between the two comes from the
// slot's hue rule and not from its pixels. The empty slots, such as 3 and 7, serve as the absent
// fonts.
std::vector<uint8_t> TestFile() {
  std::vector<std::optional<AsciiFontGlyphs>> slots(kAsciiFontSlots);
  slots[kGrey] = TestGlyphs();
  slots[kPlain] = TestGlyphs();
  return testdata::EncodeAsciiFonts(slots);
}

// The installed fonts, the pixel mode, the shading option and the recorded message boxes are state
// shared between tests. SetUp therefore puts every one of them in a known state, which lets a test
// install its own glyphs without restoring the old ones.
class AsciiFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUse565(false);
    SetBoolOption(u"ShadedFonts", false);
    ASSERT_EQ(InstallAsciiFonts(TestFile()), 2);
    testsupport::ClearHeadlessMessageBoxes();
    // Each colour of this entry carries its own index in the low five bits, so a drawn pixel shows
    // which index was looked up: 0x7C10 means index 16.
    for (int i = 0; i < 32; ++i) HueTable[2].colours[i] = uint16_t(0x7C00 | i);
  }
  void TearDown() override {
    SetUse565(false);
    SetBoolOption(u"ShadedFonts", false);
  }

  // Draws onto a zeroed image whose clip covers it whole, so non-zero pixels come from the text.
  // With the default baseline 7 an ordinary glyph fills rows 2 to 9: six rows ending on the
  // baseline and two below it.
  GumpImage Draw(std::string_view text, int font = kPlain, int hue = 0, int x = 0, int baseline = 7,
                 int width = 40, int height = 12) {
    GumpImage image{uint16_t(width), uint16_t(height)};
    DrawAsciiText(x, baseline, font, hue, text, image.pixels.data(), width,
                  GumpRect{0, 0, width, height});
    return image;
  }
};

// Counts non-zero pixels in one row, so it needs a zero background. As the test glyphs are solid
// blocks, the count equals the summed width of the visible glyphs that reach that row.
int LitColumns(const GumpImage& image, int y) {
  int n = 0;
  for (int x = 0; x < image.width; ++x) n += image.At(x, y) != 0;
  return n;
}

int FirstLitColumn(const GumpImage& image, int y) {
  for (int x = 0; x < image.width; ++x) {
    if (image.At(x, y) != 0) return x;
  }
  return -1;
}

// ---- loading -----------------------------------------------------------------

TEST_F(AsciiFontTest, SlotsFollowTheFile) {
  for (int f = 0; f < kAsciiFontSlots; ++f)
    EXPECT_EQ(AsciiFontExists(f), f == kGrey || f == kPlain);
  EXPECT_FALSE(AsciiFontExists(-1));
  EXPECT_FALSE(AsciiFontExists(kAsciiFontSlots));
}

// Installing replaces the whole set: font 4, present since SetUp, must be gone after a cut file.
// The return value is the number of fonts that loaded completely, so a partly read font does not
// count.
TEST_F(AsciiFontTest, ShortFilesLeaveTheRemainingSlotsAbsent) {
  const std::vector<uint8_t> file = TestFile();
  // Cut inside font 4: font 0 stays, font 4 and all after it are absent.
  std::vector<uint8_t> cut(file.begin(), file.end() - 1000);
  EXPECT_EQ(InstallAsciiFonts(cut), 1);
  EXPECT_TRUE(AsciiFontExists(kGrey));
  EXPECT_FALSE(AsciiFontExists(kPlain));
  // The file ends right after font 0.
  const size_t fontBytes = (file.size() - kAsciiFontSlots) / 2;  // 25 header bytes, 2 fonts
  // The size of one font can be found by halving because both fonts are identical and an absent
  // slot takes only its header byte. One header byte plus fontBytes is then exactly slot 0.
  std::vector<uint8_t> one(file.begin(), file.begin() + 1 + fontBytes);
  EXPECT_EQ(InstallAsciiFonts(one), 1);
  EXPECT_TRUE(AsciiFontExists(kGrey));
  for (int f = 1; f < kAsciiFontSlots; ++f) EXPECT_FALSE(AsciiFontExists(f));
  EXPECT_EQ(InstallAsciiFonts({}), 0);
  EXPECT_EQ(InstallAsciiFonts(std::vector<uint8_t>{1, 5}), 0);  // a glyph header cut short
}

TEST_F(AsciiFontTest, LoadsFontsMulFromTheDataDirectory) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "ascii_fonts_load";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(testdata::WriteBytes((dir / "fonts.mul").string(), TestFile()));
  testsupport::UseDataRoot(dir.string());
  // Empties the slots first; otherwise the fonts from SetUp would satisfy the checks below even if
  // nothing were read from the directory.
  InstallAsciiFonts({});
  InitAsciiFonts();
  EXPECT_TRUE(AsciiFontExists(kPlain));
  EXPECT_EQ(AsciiGlyphWidth(kPlain, 'a'), 5);
}

TEST_F(AsciiFontTest, MissingFontsMulIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto dir = std::filesystem::path(::testing::TempDir()) / "ascii_fonts_missing";
  std::filesystem::create_directories(dir);
  // The statement runs in a child process, so the changed data root and the exit do not reach the
  // other tests. The directory is created but gets no fonts.mul.
  EXPECT_EXIT(
      {
        testsupport::UseDataRoot(dir.string());
        LoadAsciiFonts();
      },
      ::testing::ExitedWithCode(1), "Cannot open 'fonts.mul'");
}

// ---- widths and measuring ------------------------------------------------------

TEST_F(AsciiFontTest, GlyphWidths) {
  EXPECT_EQ(AsciiGlyphWidth(kPlain, 'a'), 5);
  // Glyphs cover characters 32 to 255, and codes on either side measure 0 instead of indexing
  // outside the table.
  EXPECT_EQ(AsciiGlyphWidth(kPlain, 31), 0);
  EXPECT_EQ(AsciiGlyphWidth(kPlain, 256), 0);
  EXPECT_EQ(AsciiGlyphWidth(3, 'a'), 0);  // absent font
  EXPECT_TRUE(AsciiFontHasGlyph(kPlain, 'a'));
  EXPECT_FALSE(AsciiFontHasGlyph(kPlain, '~'));
  EXPECT_FALSE(AsciiFontHasGlyph(3, 'a'));
  // The second argument limits the number of characters: three of "ab cd" are 5 + 5 + 3 = 13. A
  // limit beyond the end, as in the next check, measures the whole text.
  EXPECT_EQ(AsciiTextWidth(kPlain, 3, "ab cd"), 13);
  EXPECT_EQ(AsciiTextWidth(kPlain, 99, "a\xff"), 9);  // characters are unsigned bytes
}

TEST_F(AsciiFontTest, MeasureTakesTheTallestAscentAndDescent) {
  int32_t w = -1, h = -1, b = -1;
  // Ascent and descent are maximised separately: 6 from either letter and 3 from 'g' give height
  // 9. The baseline is the index of the last ascent row, 6 - 1 = 5.
  ASSERT_TRUE(MeasureAsciiText(kPlain, "ag", w, h, b));
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 6 + 3);
  EXPECT_EQ(b, 5);
  ASSERT_TRUE(MeasureAsciiText(kPlain, "a\x01\x1f", w, h, b));  // below 32: ignored
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 8);
  // The value 77 marks the outputs: a failed measurement must leave all three as they were.
  w = h = b = 77;
  EXPECT_FALSE(MeasureAsciiText(3, "ag", w, h, b));
  EXPECT_EQ(w, 77);
  EXPECT_EQ(h, 77);
  EXPECT_EQ(b, 77);
  EXPECT_TRUE(testsupport::HeadlessMessageBoxes().empty());  // measuring does not report
}

// ---- drawing -------------------------------------------------------------------

TEST_F(AsciiFontTest, GlyphRowsSitOnTheBaseline) {
  const GumpImage image = Draw("a", kPlain, 0, 1, 7);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(LitColumns(image, y), (y >= 2 && y <= 9) ? 5 : 0) << y;
  EXPECT_EQ(FirstLitColumn(image, 5), 1);
}

TEST_F(AsciiFontTest, DrawnTextMatchesTheGoldenImage) {
  const uint16_t A = 0x4210, B = 0x03E0;
  testdata::AsciiFontGlyphs glyphs = TestGlyphs();
  // With baseline 3, 'a' has two ascent rows and one descent row and covers rows 2 to 4, while 'b'
  // has no descent and covers rows 2 and 3. Starting at x = 1, the letters take columns 1 to 3 and
  // 4 to 5.
  glyphs['a' - 32] = testdata::AsciiGlyph{3, 3, 1, {A, 0, A, 0, A, 0, A, A, A}};
  glyphs['b' - 32] = testdata::AsciiGlyph{2, 2, 0, {B, B, B, 0}};
  std::vector<std::optional<AsciiFontGlyphs>> slots(kAsciiFontSlots);
  slots[kPlain] = glyphs;
  InstallAsciiFonts(testdata::EncodeAsciiFonts(slots));
  GumpImage image(7, 6, 0x0001);
  DrawAsciiText(1, 3, kPlain, 0, "ab", image.pixels.data(), 7, GumpRect{0, 0, 7, 6});
  const uint16_t o = 0x0001;  // background, kept under transparent glyph pixels
  GumpImage golden(7, 6, o);
  golden.pixels = {o, o, o, o, o, o, o,  //
                   o, o, o, o, o, o, o,  //
                   o, A, o, A, B, B, o,  //
                   o, o, A, o, B, o, o,  //
                   o, A, A, A, o, o, o,  //
                   o, o, o, o, o, o, o};
  const std::string diff = testdata::CompareImages(image, golden, "ascii_text");
  EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(AsciiFontTest, TextStopsAtAWidthZeroGlyphAndAtTheClip) {
  EXPECT_EQ(LitColumns(Draw("a~a"), 5), 5);
  // The literal is split because a hex escape takes every hex digit after it: "\x01a" would be the
  // single character 0x1A.
  EXPECT_EQ(LitColumns(Draw("a\x01"
                            "a"),
                       5),
            5);
  GumpImage image(40, 12);
  // The clip's right edge is exclusive and a glyph crossing it is dropped whole, not cut. The
  // third 'a' covers columns 10 to 14, so it is missing at right edge 12 and drawn at 15.
  DrawAsciiText(0, 7, kPlain, 0, "aaa", image.pixels.data(), 40, GumpRect{0, 0, 12, 12});
  EXPECT_EQ(LitColumns(image, 5), 10);  // the third glyph would end at column 14
  GumpImage exact(40, 12);
  DrawAsciiText(0, 7, kPlain, 0, "aaa", exact.pixels.data(), 40, GumpRect{0, 0, 15, 12});
  EXPECT_EQ(LitColumns(exact, 5), 15);
}

TEST_F(AsciiFontTest, HuesFollowTheGreyOnlyFlag) {
  testdata::AsciiFontGlyphs glyphs = TestGlyphs();
  testdata::AsciiGlyph& a = glyphs['a' - 32];
  // These two pixels separate the hue rules. Value 1 keeps its colour in both fonts. 0x4200 has
  // red and green 16 but blue 0, so kPlain recolours it by its red channel and kGrey leaves it
  // alone.
  a.pixels[0] = 1;       // outline pixel
  a.pixels[1] = 0x4200;  // not grey
  std::vector<std::optional<AsciiFontGlyphs>> slots(kAsciiFontSlots);
  slots[kGrey] = glyphs;
  slots[kPlain] = glyphs;
  InstallAsciiFonts(testdata::EncodeAsciiFonts(slots));
  const GumpImage plain = Draw("a", kPlain, 3);  // hue 3 = entry 2
  EXPECT_EQ(plain.At(0, 2), 1);
  EXPECT_EQ(plain.At(1, 2), 0x7C00 | 16);
  EXPECT_EQ(plain.At(2, 2), 0x7C00 | 16);
  const GumpImage grey = Draw("a", kGrey, 3);
  EXPECT_EQ(grey.At(0, 2), 1);       // not grey: kept
  EXPECT_EQ(grey.At(1, 2), 0x4200);  // kept
  EXPECT_EQ(grey.At(2, 2), 0x7C00 | 16);
  const GumpImage none = Draw("a", kPlain, 0);
  EXPECT_EQ(none.At(1, 2), 0x4200);
  const GumpImage outOfRange = Draw("a", kPlain, 3001);  // no such hue: own colours
  EXPECT_EQ(outOfRange.At(2, 2), kInk);
}

TEST_F(AsciiFontTest, ShadedRowsDarkenStepByStepButNotBelowOne) {
  testdata::AsciiFontGlyphs glyphs = TestGlyphs();
  glyphs['a' - 32].pixels.assign(5 * 8, 0x0C63);  // (3, 3, 3)
  std::vector<std::optional<AsciiFontGlyphs>> slots(kAsciiFontSlots);
  slots[kGrey] = glyphs;
  slots[kPlain] = glyphs;
  InstallAsciiFonts(testdata::EncodeAsciiFonts(slots));
  // The option is switched on after the install, so shading has to apply to fonts that are already
  // loaded.
  SetBoolOption(u"ShadedFonts", true);
  const GumpImage image = Draw("a", kPlain, 0, 0, 7);
  // The channel level of each glyph row from the top. It stops at 1, since a pixel of 0 would
  // count as transparent and leave holes in the letter.
  const int level[8] = {3, 2, 2, 1, 1, 1, 1, 1};
  for (int k = 0; k < 8; ++k) {
    const uint16_t want = uint16_t(level[k] << 10 | level[k] << 5 | level[k]);
    EXPECT_EQ(image.At(0, 2 + k), want) << "row " << k;
  }
  // With a hue the darkened pixel takes the hue colour at its red channel.
  const GumpImage hued = Draw("a", kGrey, 3, 0, 7);
  // Darkening comes before the hue lookup: row 1 falls to level 2, is still grey, and so becomes
  // 0x7C02.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(hued.At(0, 2 + k), 0x7C00 | level[k]) << "row " << k;
}

TEST_F(AsciiFontTest, Mode565ConvertsTheGlyphPixels) {
  // The mode changes after SetUp installed the fonts, so glyphs loaded under the other pixel
  // format must still come out converted.
  SetUse565(true);
  const GumpImage image = Draw("a");
  EXPECT_EQ(image.At(0, 2), ConvertTo565(kInk));
  EXPECT_EQ(image.At(0, 0), 0);
}

TEST_F(AsciiFontTest, AnAbsentFontIsReportedOncePerFontAndDrawsNothing) {
  GumpImage image(40, 12);
  // Three rounds through three drawing calls yield just two messages: the plain and wrapped calls
  // share the report for font 3, and the glyph call adds one for font 7.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(DrawAsciiText(0, 7, 3, 0, "a", image.pixels.data(), 40, GumpRect{0, 0, 40, 12}));
    EXPECT_EQ(DrawAsciiTextWrapped(0, 0, 3, 0, "a", 40, image.pixels.data(), 40,
                                   GumpRect{0, 0, 40, 12}, 0, 0, false),
              0);
    EXPECT_EQ(DrawAsciiGlyph(200, 0, 7, 0, 'a', image.pixels.data(), 40, GumpRect{0, 0, 40, 12}),
              0);
  }
  EXPECT_EQ(testsupport::HeadlessMessageBoxes(),
            (std::vector<std::string>{"Error: Missing Font!", "Error: Missing Font!"}));
  EXPECT_EQ(image.pixels, std::vector<uint16_t>(40 * 12, 0));
}

// ---- wrapping --------------------------------------------------------------------

struct BreakCase {
  const char* text;
  int width;
  // Index of the last character on the first line, not of the next line's start. -1 stands both
  // for a text that fits and for a first character that is already too wide.
  int expected;
};
// Deriving from the fixture gives each table row a fresh SetUp with the test fonts installed.
class AsciiBreaks : public AsciiFontTest, public ::testing::WithParamInterface<BreakCase> {};
TEST_P(AsciiBreaks, FirstLineEnds) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(FindAsciiBreakIndex(kPlain, c.text, c.width), c.expected) << c.text << " / " << c.width;
}
INSTANTIATE_TEST_SUITE_P(
    Table, AsciiBreaks,
    ::testing::Values(BreakCase{"ab cd", 100, -1},  // fits
                      BreakCase{"ab cd", 13, 1},    // the space offers the break
                      BreakCase{"ab cd", 12, 1},
                      BreakCase{"abcdef", 12, 1},    // no candidate: the last that fits
                      BreakCase{"abc", 4, -1},       // the first character alone is too wide
                      BreakCase{"a bc", 9, 1},       // a space at index 1 is no candidate
                      BreakCase{"ab cd ef", 30, 4},  // the latest candidate wins
                      BreakCase{"", 5, -1}),
    [](const ::testing::TestParamInfo<BreakCase>& info) {
      // Test names may not contain spaces or be empty, so the case number is used in place of the
      // text.
      return "Case" + std::to_string(info.index);
    });

TEST_F(AsciiFontTest, WrappedLinesDropTheBreakingSpace) {
  int32_t widest = 0, total = 0, baseline = 0;
  ASSERT_TRUE(MeasureWrappedAsciiText(kPlain, "ab cd", 12, widest, total, baseline, 0));
  EXPECT_EQ(widest, 10);
  EXPECT_EQ(total, 16);  // two lines of 8
  EXPECT_EQ(baseline, 5);
  GumpImage image(20, 20);
  // The y given here is the top of the first line, unlike the baseline that DrawAsciiText takes.
  // Line height 0 falls back to the measured 8 rows, so row 11 of the image is row 3 of the second
  // line.
  EXPECT_EQ(DrawAsciiTextWrapped(0, 0, kPlain, 0, "ab cd", 12, image.pixels.data(), 20,
                                 GumpRect{0, 0, 20, 20}, 0, 0, false),
            16);
  EXPECT_EQ(LitColumns(image, 3), 10);   // "ab"
  EXPECT_EQ(LitColumns(image, 11), 10);  // "cd" (the space dropped)
  EXPECT_EQ(FirstLitColumn(image, 11), 0);
  GumpImage centred(20, 20);
  DrawAsciiTextWrapped(0, 0, kPlain, 0, "ab cd", 14, centred.pixels.data(), 20,
                       GumpRect{0, 0, 20, 20}, 0, 10, true);
  EXPECT_EQ(FirstLitColumn(centred, 3), 2);   // (14 - 10) / 2
  EXPECT_EQ(FirstLitColumn(centred, 13), 2);  // line height 10
}

TEST_F(AsciiFontTest, IndentPrefixesEveryContinuationLine) {
  GumpImage image(30, 30);
  // "aa b" would need 18 of 17 pixels, so the first line is "aa". An indented "  bb" takes 6 + 10
  // = 16, and its following space no longer fits. Three lines of height 10 give 30.
  const int32_t total = DrawAsciiTextWrapped(0, 0, kPlain, 0, "aa bb cc", 17, image.pixels.data(),
                                             30, GumpRect{0, 0, 30, 30}, 2, 10, false);
  EXPECT_EQ(total, 30);  // "aa", "  bb", "  cc"
  EXPECT_EQ(FirstLitColumn(image, 3), 0);
  EXPECT_EQ(FirstLitColumn(image, 13), 6);  // two spaces of 3
  EXPECT_EQ(FirstLitColumn(image, 23), 6);
}

TEST_F(AsciiFontTest, AnIndentWiderThanTheLineStillEnds) {
  // Each continuation would otherwise be cut inside its own indent for ever.
  int32_t widest = 0, total = 0, baseline = 0;
  // The indent alone takes 9 of the 5 pixels available. The rest then goes on one overlong line of
  // 9 + 15 = 24 pixels, which guarantees progress.
  ASSERT_TRUE(MeasureWrappedAsciiText(kPlain, "aaaa", 5, widest, total, baseline, 3));
  EXPECT_EQ(total, 16);  // "a" and "   aaa"
  EXPECT_EQ(widest, 24);
  ASSERT_TRUE(MeasureWrappedAsciiText(kPlain, "a  b", 1, widest, total, baseline, 2));
}

TEST_F(AsciiFontTest, CaretPositionsAndFitting) {
  struct Caret {
    int index, x, y;
  };
  // Index 2 is the dropped space, and its caret stays at the end of the first line; index 3 starts
  // the second line at y = 8. An index past the text, such as 50, gives the end position.
  for (const Caret& c : {Caret{0, 0, 0}, Caret{1, 5, 0}, Caret{2, 10, 0}, Caret{3, 0, 8},
                         Caret{4, 5, 8}, Caret{5, 10, 8}, Caret{50, 10, 8}}) {
    int32_t x = -1, y = -1;
    AsciiCaretPosition(kPlain, c.index, "ab cd", 12, x, y);
    EXPECT_EQ(x, c.x) << c.index;
    EXPECT_EQ(y, c.y) << c.index;
  }
  // Strictly narrower: with 11 pixels, 5 < 11 and 5 < 6 pass but 5 < 1 fails, giving 2. With 10
  // the second glyph meets exactly 5 and is refused.
  EXPECT_EQ(AsciiCharsFitting(kPlain, "aaa", 11), 2);
  EXPECT_EQ(AsciiCharsFitting(kPlain, "aaa", 10), 1);  // a glyph must be narrower than the rest
  EXPECT_EQ(AsciiCharsFitting(kPlain, "aaa", 100), 3);
  // These results are the caret table read backwards: (5, 0) gives index 1 and (10, 8) gives 5. An
  // x left of the text gives 0.
  EXPECT_EQ(FitAsciiTextToBox(kPlain, "ab cd", 12, 5, 0), 1);
  EXPECT_EQ(FitAsciiTextToBox(kPlain, "ab cd", 12, 10, 8), 5);
  EXPECT_EQ(FitAsciiTextToBox(kPlain, "ab cd", 12, -1, 0), 0);
}

TEST_F(AsciiFontTest, CroppedTextEndsInDotsOnlyWhenTooWide) {
  GumpImage exact(40, 12);
  DrawAsciiTextCropped(0, 7, kPlain, 0, "aaaa", exact.pixels.data(), 40, GumpRect{0, 0, 20, 12});
  EXPECT_EQ(LitColumns(exact, 3), 20);  // x + w = clip.right: unchanged
  GumpImage cut(40, 12);
  DrawAsciiTextCropped(0, 7, kPlain, 0, "aaaa", cut.pixels.data(), 40, GumpRect{0, 0, 19, 12});
  // Three dots take 6 of the 19 pixels, leaving 13, which hold two letters: 10 + 6 = 16 lit
  // columns. Column 10 is the first dot and column 16 is already background.
  EXPECT_EQ(LitColumns(cut, 3), 16);  // "aa..."
  EXPECT_NE(cut.At(10, 3), 0);
  EXPECT_EQ(cut.At(16, 3), 0);
  GumpImage wide(40, 12);
  DrawAsciiTextCroppedWide(0, 7, kPlain, 0, u"a\u4E00a", wide.pixels.data(), 40,
                           GumpRect{0, 0, 40, 12});
  EXPECT_EQ(LitColumns(wide, 3), 10);  // the CJK unit takes no room
  GumpImage wideCut(40, 12);
  DrawAsciiTextCroppedWide(0, 7, kPlain, 0, u"aaaa", wideCut.pixels.data(), 40,
                           GumpRect{0, 0, 19, 12});
  EXPECT_EQ(LitColumns(wideCut, 3), 16);
}

}  // namespace
