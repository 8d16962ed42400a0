// The UTF-16 fonts: loading in place (also damaged files), font and style
// choice, advances, wrapping, drawing with styles, colour codes and ranges,
// and the colour texts of rich text.
#include "ui/unicode_font.h"

#include <gtest/gtest.h>

#include "core/language.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/hues.h"
#include "tests/support/startup_data.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/image_check.h"
#include "ui/draw.h"

namespace {
// Chooses the language whose index is `index` (0 English .. 5 Spanish).
void UseLanguageIndex(int index) {
  // An index outside 0 to 5 falls back to English, so a wrong number in a test does not read past
  // the table.
  static const char* const kCodes[] = {"ENU", "KOR", "JPN", "DEU", "FRA", "ESP"};
  SetChosenLanguageCode(index >= 0 && index < 6 ? kCodes[index] : "ENU");
}
}  // namespace

namespace {

using testdata::EncodeUnicodeFont;
using testdata::GlyphFromPicture;
using testdata::UnicodeGlyph;

constexpr uint16_t kColour = 0x001F;

// Encoded on first use and then shared as constant bytes by later tests. A test that needs a
// damaged file therefore builds its own copy, as the one with broken glyph headers does.
const std::vector<uint8_t>& SparseFont() {
  static const std::vector<uint8_t> bytes = EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
  return bytes;
}

// 'X' as a 3 x 3 cross at x offset 1, y offset 1 (advance 5).
const std::vector<uint8_t>& CrossFont() {
  static const std::vector<uint8_t> bytes = [] {
    std::map<char16_t, UnicodeGlyph> glyphs;
    // The advance is x offset plus width plus one, here 1 + 3 + 1 = 5, so in "XX" the second cross
    // starts its ink at column 6.
    glyphs[u'X'] = GlyphFromPicture(1, 1, {"#.#", ".#.", "#.#"});
    return EncodeUnicodeFont(glyphs);
  }();
  return bytes;
}

// Fonts, language, style, shadow, space width and colour codes are process-wide state, so each
// test starts from the same known values and puts the ones that choose a font back afterwards.
class UnicodeFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseUnicodeFonts();
    // Slot 4 stays empty on purpose: a test asks for font 4 to see the fallback to font 0.
    for (int f : {0, 1, 2, 3, 5}) ASSERT_TRUE(InstallUnicodeFont(f, SparseFont()));
    // The language comes before the style because it takes part in choosing the font.
    UseLanguageIndex(0);
    testsupport::ClearHeadlessMessageBoxes();
    SetUnicodeFontStyle(0);  // font 1, plain
    SetTextShadow(false);
    SetSpaceWidth(8);
    SetUnicodeColorCodes(false);
    SetUse565(false);
    // ColourCodesOnlyWhileEnabled draws with this same value and expects the codes to be ignored,
    // so the two numbers must change together.
    HueTable[53].colours[30] = 0x7777;
  }
  void TearDown() override {
    ReleaseUnicodeFonts();
    UseLanguageIndex(0);
    SetUnicodeFontStyle(0);
  }

  static GumpImage Draw(std::u16string_view text, int width = 24, int height = 16, int x = 0,
                        int y = 0) {
    GumpImage image{uint16_t(width), uint16_t(height)};
    // The width serves twice, as the length of a pixel row and as the right edge of the clip, so
    // nothing is clipped inside the image. The default 24 columns hold three 'A' of advance 7.
    DrawUnicodeText(image.pixels.data(), width, text, x, y, kColour, GumpRect{0, 0, width, height});
    return image;
  }
};

// Counts the pixels of one row that are not zero, whatever their colour. A row of solid glyphs
// thus gives the sum of their widths without the gaps.
int Lit(const GumpImage& image, int y) {
  int n = 0;
  for (int x = 0; x < image.width; ++x) n += image.At(x, y) != 0;
  return n;
}

// Golden pictures: '#' the text colour, 'e' the half-intensity edge, 'h' the
// highlight colour, 'y' yellow.
GumpImage Picture(const std::vector<std::string>& rows, uint16_t ink = kColour) {
  // The edge colour halves all three 5-bit channels at once: the shift moves each channel's lowest
  // bit into its neighbour, and the mask 0x3DEF clears those strays. 0x001F becomes 0x000F.
  const std::map<char, uint16_t> colours = {
      {'.', 0}, {'#', ink}, {'e', uint16_t((ink >> 1) & 0x3DEF)}, {'h', 0x7C00}, {'y', 0x7FE0}};
  // The first row sets the width, so there must be at least one row and none may be longer than
  // the first. A character without a colour makes the map lookup throw.
  GumpImage image(uint16_t(rows[0].size()), uint16_t(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) image.At(int(x), int(y)) = colours.at(rows[y][x]);
  }
  return image;
}

// ---- loading ---------------------------------------------------------------------

TEST_F(UnicodeFontTest, FileShorterThanItsOffsetTableLeavesTheFontAbsent) {
  // The table holds a 4-byte offset for each of the 65536 UTF-16 units; this file is one byte
  // short of it.
  const std::vector<uint8_t> shortFile(65536 * 4 - 1, 0);
  EXPECT_FALSE(InstallUnicodeFont(1, shortFile));
  SetUnicodeFontStyle(0);  // asks for font 1
  // SetUp had installed font 1, so getting font 0 here shows that a failed install leaves the slot
  // empty instead of keeping the earlier font.
  EXPECT_EQ(GetUnicodeFontIndex(), 0);
  EXPECT_EQ(SelectUnicodeFont(4), SelectUnicodeFont(0));  // absent: font 0
  EXPECT_EQ(GetUnicodeFontIndex(), 0);
}

// Each bad glyph is broken in its own way, and 'D', which was never written, stands for an
// ordinary missing one. 'A' stays intact to show that one bad glyph does not spoil the font.
TEST_F(UnicodeFontTest, GlyphsWhoseHeaderOrRowsLieOutsideTheFileAreMissing) {
  std::map<char16_t, UnicodeGlyph> glyphs;
  glyphs[u'A'] = testdata::SolidGlyph(0, 0, 4, 4);
  glyphs[u'Z'] = testdata::SolidGlyph(0, 0, 4, 4);  // the last glyph in the file
  std::vector<uint8_t> file = EncodeUnicodeFont(glyphs);
  auto setOffset = [&](char16_t unit, uint32_t offset) {
    // Offsets are stored with the low byte first, at four times the unit's value.
    for (int i = 0; i < 4; ++i) file[size_t(unit) * 4 + size_t(i)] = uint8_t(offset >> (8 * i));
  };
  setOffset(u'B', uint32_t(file.size() - 2));    // header cut by the end of the file
  setOffset(u'C', uint32_t(file.size() + 100));  // beyond the file
  // The four rows of 'Z' take one byte each and end the file, so the byte before them is the
  // height in its header. With 200 rows claimed, the glyph would need far more bytes than the four
  // that remain.
  file[file.size() - 4 - 1] = 200;               // 'Z' claims 200 rows
  ASSERT_TRUE(InstallUnicodeFont(1, file));
  SetUnicodeFontStyle(0);
  EXPECT_TRUE(UnicodeFontHasGlyph(u'A'));
  for (char16_t c : {u'B', u'C', u'Z', u'D'}) EXPECT_FALSE(UnicodeFontHasGlyph(c)) << char(c);
  EXPECT_EQ(UnicodeGlyphAdvance(u'Z'), 0);
  const GumpImage image = Draw(u"BCZ");
  EXPECT_EQ(image.pixels, std::vector<uint16_t>(24 * 16, 0));
}

TEST_F(UnicodeFontTest, LoadsTheFontFilesOfTheDataDirectory) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "unicode_fonts_load";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(testdata::WriteBytes((dir / "unifont.mul").string(), SparseFont()));
  ASSERT_TRUE(testdata::WriteBytes((dir / "unifont1.mul").string(), CrossFont()));
  ASSERT_TRUE(testdata::WriteBytes((dir / "unifont2.mul").string(),
                                   std::vector<uint8_t>(100, 0)));  // too short
  testsupport::UseDataRoot(dir.string());
  // Without this the fonts from SetUp would still count as loaded, and the files would not be
  // read. The next selection then loads them from the data root.
  ReleaseUnicodeFonts();
  EXPECT_FALSE(AreUnicodeFontsLoaded());
  SelectUnicodeFont(1);
  EXPECT_TRUE(AreUnicodeFontsLoaded());
  EXPECT_EQ(GetUnicodeFontIndex(), 1);
  EXPECT_TRUE(UnicodeFontHasGlyph(u'X'));
  EXPECT_FALSE(UnicodeFontHasGlyph(u'A'));
  // The file for font 2 is too short, so font 0 is chosen. 'A' proves it, since the cross font in
  // slot 1 lacks that glyph.
  SelectUnicodeFont(2);
  EXPECT_EQ(GetUnicodeFontIndex(), 0);
  EXPECT_TRUE(UnicodeFontHasGlyph(u'A'));
}

// ---- font and style ---------------------------------------------------------------

TEST_F(UnicodeFontTest, KoreanAndJapaneseClientsRemapTheLargerFonts) {
  struct Case {
    int language, asked, chosen;
  };
  // Korean (1) and Japanese (2) turn fonts 3 and 5 into 0 but keep 2, while English and German
  // keep 5. Numbers outside the known fonts, here 6 and -1, give 0 as well.
  for (const Case& c : {Case{0, 5, 5}, Case{1, 5, 0}, Case{2, 3, 0}, Case{1, 2, 2}, Case{3, 5, 5},
                        Case{0, 6, 0}, Case{0, -1, 0}}) {
    UseLanguageIndex(c.language);
    SelectUnicodeFont(c.asked);
    EXPECT_EQ(GetUnicodeFontIndex(), c.chosen) << c.language << " " << c.asked;
  }
}

// One style value chooses both the font and the effects: 0x2 gives font 2, 0x1000 gives font 1
// with italics, and 0x100 with 0x4000 gives font 0 in bold with underline.
TEST_F(UnicodeFontTest, StyleChoosesTheFontAndIsRestored) {
  SetUnicodeFontStyle(0x2);
  EXPECT_EQ(GetUnicodeFontIndex(), 2);
  SetUnicodeFontStyle(0x100 | 0x4000);
  EXPECT_EQ(GetUnicodeFontIndex(), 0);
  EXPECT_TRUE(IsUnicodeBold());
  EXPECT_TRUE(IsUnicodeUnderline());
  EXPECT_FALSE(IsUnicodeItalic());
  EXPECT_TRUE(IsUnicodeStyleBit14Set());
  EXPECT_FALSE(IsUnicodeStyleBit15Set());
  // The style before the current one is remembered, so this returns to 0x2 and chooses its font
  // again.
  RestoreUnicodeFontStyle();
  EXPECT_EQ(GetUnicodeFontIndex(), 2);
  EXPECT_EQ(GetUnicodeFontStyle(), 0x2u);
  SetUnicodeFontStyle(0x1000);
  EXPECT_EQ(GetUnicodeFontIndex(), 1);
  EXPECT_TRUE(IsUnicodeItalic());
}

// 25 and 0 warn once each despite the repeats, while 20 and 1 are accepted silently, which makes
// two boxes. Setting 25 again after other values adds none, so more than the latest value is
// remembered.
TEST_F(UnicodeFontTest, UnreasonableSpaceWidthsWarnOncePerValueAndAreKept) {
  for (int i = 0; i < 3; ++i) SetSpaceWidth(25);
  SetSpaceWidth(0);
  SetSpaceWidth(0);
  SetSpaceWidth(20);
  SetSpaceWidth(1);
  EXPECT_EQ(testsupport::HeadlessMessageBoxes().size(), 2u);
  EXPECT_EQ(testsupport::HeadlessMessageBoxes()[0], "Error: Unreasonable width of space character.");
  SetSpaceWidth(25);
  EXPECT_EQ(GetSpaceWidth(), 25);
  EXPECT_EQ(testsupport::HeadlessMessageBoxes().size(), 2u);
}

// ---- glyphs and widths -----------------------------------------------------------------

TEST_F(UnicodeFontTest, AdvancesFollowStyleAndShadow) {
  // 'A' is 6 wide; 'a' 5; 'c' 4.
  struct Case {
    uint32_t style;
    bool shadow;
    int advance;
  };
  // The plain advance of 'A' is 6 + 1 = 7. Italic (0x08) and bold (0x10) add one each and the
  // shadow takes one away, so bold with shadow is 7 + 1 - 1 = 7.
  for (const Case& c : {Case{0, false, 7}, Case{0x08, false, 8}, Case{0x10, false, 8},
                        Case{0x18, false, 9}, Case{0, true, 6}, Case{0x10, true, 7}}) {
    SetUnicodeFontStyle(c.style);
    SetTextShadow(c.shadow);
    EXPECT_EQ(UnicodeGlyphAdvance(u'A'), c.advance) << c.style << " " << c.shadow;
  }
  SetUnicodeFontStyle(0);
  SetTextShadow(false);
  EXPECT_EQ(UnicodeGlyphAdvance(u' '), 8);
  SetSpaceWidth(5);
  EXPECT_EQ(UnicodeGlyphAdvance(u' '), 5);
  EXPECT_EQ(UnicodeGlyphAdvance(u'\u0100'), 0);
  EXPECT_EQ(MeasureUnicodeString(u"Aa c"), 7 + 6 + 5 + 5);
  EXPECT_EQ(MeasureUnicodeStringPrefix(2, u"Aa c"), 13);
  // Two advances make 14, which is below 15, so two fit. In the next check a single advance of 7
  // does not fit a width of 7: the text has to stay below the limit.
  EXPECT_EQ(CountUnicodeCharsFitting(u"AAA", 15), 2);
  EXPECT_EQ(CountUnicodeCharsFitting(u"AAA", 7), 0);
  int32_t xo, yo, w, h;
  // A space has no pixels but still reports the width set above. A missing glyph also gives null,
  // so only the width tells the two apart.
  EXPECT_EQ(GetUnicodeGlyph(u' ', xo, yo, w, h), nullptr);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 0);
  EXPECT_NE(GetUnicodeGlyph(u'A', xo, yo, w, h), nullptr);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(yo, 2);
  EXPECT_EQ(GetUnicodeGlyph(u'\u0100', xo, yo, w, h), nullptr);
  EXPECT_EQ(w, 0);
}

TEST_F(UnicodeFontTest, LineHeights) {
  // The third value starts at 7 so that the later check for 0 proves it was written.
  int32_t w, h, third = 7;
  MeasureUnicodeText(u"A", w, h, third);
  EXPECT_EQ(h, 18);  // fonts 0 to 2
  EXPECT_EQ(third, 0);
  // From here the height comes from the first unit alone, as its glyph height plus one: 10 + 1 =
  // 11 for 'A'. A missing first glyph gives 0 + 1 = 1, even with an 'A' behind it.
  SelectUnicodeFont(3);
  MeasureUnicodeText(u"A", w, h, third);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 11);
  MeasureUnicodeText(u"\u4E00", w, h, third);
  EXPECT_EQ(h, 13);
  MeasureUnicodeText(u" .", w, h, third);  // a leading space measures "!"
  EXPECT_EQ(h, 11);
  MeasureUnicodeText(u"\u0100A", w, h, third);
  EXPECT_EQ(h, 1);
  MeasureUnicodeText(u"", w, h, third);
  EXPECT_EQ(h, 0);
}

// ---- wrapping ------------------------------------------------------------------------

struct WrapCase {
  std::u16string text;
  int width;
  // The index of the last unit on the first line, -1 if that line is empty, or -2 if the text
  // needs no break.
  int expected;
};
class UnicodeWraps : public UnicodeFontTest, public ::testing::WithParamInterface<WrapCase> {};
TEST_P(UnicodeWraps, FirstLineEnds) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(FindUnicodeWrapPosition(c.text, c.width), c.expected) << c.width;
}
// 'A' advances by 7, so a width of 20 holds two (14) but not three (21). "AAAA" therefore ends its
// first line at index 1, and "AA AA" does too, leaving the space out of both lines.
INSTANTIATE_TEST_SUITE_P(
    Table, UnicodeWraps,
    ::testing::Values(WrapCase{u"AA AA", 100, -2},  // fits
                      WrapCase{u"AA AA", 20, 1},    // at the space
                      WrapCase{u"AAAA", 20, 1},     // no candidate
                      WrapCase{u"A\nA", 100, 0},    // a line feed ends it at once
                      WrapCase{u"A\rA", 100, 0}, WrapCase{u"\nA", 100, -1},  // an empty first line
                      WrapCase{u"\u4E00\u4E00\u4E00", 30, 1},  // between two CJK units
                      WrapCase{u"\u4E00\u4E00\u4E00", 20, 0},
                      WrapCase{u"A", 3, -2},  // the first unit alone: no break
                      WrapCase{u"", 10, -2}),
    [](const ::testing::TestParamInfo<WrapCase>& info) {
      // Test names may hold only letters, digits and underscores, so the index is used instead of
      // the text.
      return "Case" + std::to_string(info.index);
    });

TEST_F(UnicodeFontTest, WrappedMeasuresAndPositions) {
  int32_t widest, total, third;
  MeasureWrappedUnicodeText(u"AA\nA", 100, widest, total, third);
  EXPECT_EQ(widest, 14);
  EXPECT_EQ(total, 36);
  MeasureWrappedUnicodeText(u"AA AA AA", 20, widest, total, third);
  EXPECT_EQ(total, 54);
  int32_t x, y;
  // Index 3 is the 'A' after the line feed, so it sits at the start of the second line, 18 pixels
  // down. Index 4 lies just past the end of the text and gives the place after that 'A'.
  MeasureWrappedUnicodeTextEx(3, u"AA\nA", 100, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 18);
  MeasureWrappedUnicodeTextEx(2, u"AA\nA", 100, x, y);  // the skipped line feed
  EXPECT_EQ(x, 14);
  EXPECT_EQ(y, 0);
  MeasureWrappedUnicodeTextEx(4, u"AA\nA", 100, x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 18);
  // This goes the other way, from a point to a count of units. Point (14, 18) is the end of the
  // second line: two letters, the dropped space and two more letters make 5. A point above and
  // left of the text gives 0.
  EXPECT_EQ(FitUnicodeTextToBox(u"AA AA", 20, 7, 0), 1);
  EXPECT_EQ(FitUnicodeTextToBox(u"AA AA", 20, 14, 18), 5);
  EXPECT_EQ(FitUnicodeTextToBox(u"AA AA", 20, -1, -1), 0);
}

// ---- drawing ----------------------------------------------------------------------------

class CrossTest : public UnicodeFontTest {
 protected:
  void SetUp() override {
    // The base must run first, because it releases all fonts and puts the sparse one into slot 1,
    // which the cross font then replaces. Setting the style again selects the new font.
    UnicodeFontTest::SetUp();
    ASSERT_TRUE(InstallUnicodeFont(1, CrossFont()));
    SetUnicodeFontStyle(0);
  }
  void Expect(std::u16string_view text, const std::vector<std::string>& rows,
              const std::string& name) {
    // The drawn image takes its size from the picture, so ink beyond the picture's edges is
    // clipped and not noticed. The blank border rows and columns are there to show stray pixels.
    const GumpImage golden = Picture(rows);
    GumpImage image(golden.width, golden.height);
    DrawUnicodeText(image.pixels.data(), image.width, text, 0, 0, kColour,
                    GumpRect{0, 0, image.width, image.height});
    const std::string diff = testdata::CompareImages(image, golden, name);
    EXPECT_TRUE(diff.empty()) << diff;
  }
};

TEST_F(CrossTest, PlainItalicBoldAndShadowedGlyphs) {
  Expect(u"XX", {"...........", ".#.#..#.#..", "..#....#...", ".#.#..#.#..", "..........."},
         "unicode_plain");
  SetUnicodeFontStyle(0x08);  // italic: the top row leans one pixel right
  Expect(u"X", {"......", "..#.#.", "..#...", ".#.#..", "......"}, "unicode_italic");
  SetUnicodeFontStyle(0x10);  // bold: every pixel doubled to the right
  Expect(u"X", {"......", ".####.", "..##..", ".####.", "......"}, "unicode_bold");
  SetUnicodeFontStyle(0);
  SetTextShadow(true);  // the first pixel of every row at half intensity, advance 4
  Expect(u"XX", {"..........", ".e.#.e.#..", "..e...e...", ".e.#.e.#..", ".........."},
         "unicode_shadow");
}

TEST_F(CrossTest, ClipTestsEveryPixel) {
  GumpImage image(8, 5);
  // Left and top belong to the clip, right and bottom do not. The centre of the second cross falls
  // at column 7, inside the image but on the right edge of the clip, so it is missing; the first
  // one's centre at (2, 2) is kept.
  DrawUnicodeText(image.pixels.data(), 8, u"XX", 0, 0, kColour, GumpRect{2, 2, 7, 5});
  const std::string diff = testdata::CompareImages(
      image, Picture({"........", "........", "..#.....", "...#..#.", "........"}), "unicode_clip");
  EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(UnicodeFontTest, UnderlineRunsUnderSpacesAndGlyphs) {
  SetUnicodeFontStyle(0x20);
  const GumpImage spaced = Draw(u" ", 24, 16);
  EXPECT_EQ(Lit(spaced, 14), 8);
  const GumpImage text = Draw(u"A B", 24, 16);
  // The line covers full advances, gaps included: 7 for 'A', 8 for the space and 5 for 'B'. Column
  // 10 lies within the space, and row 14 is below the letters.
  EXPECT_EQ(Lit(text, 14), 7 + 8 + 5);
  EXPECT_EQ(text.At(10, 14), kColour);
}

TEST_F(UnicodeFontTest, ColourCodesOnlyWhileEnabled) {
  SetUnicodeColorCodes(true);
  // A code takes no room: the second 'A' starts at column 7 as if the codes were not there, and
  // column 14 is empty.
  const GumpImage coded = Draw(u"^LA^nA", 24, 16);
  EXPECT_EQ(coded.At(0, 5), 0x7FE0);   // first A in yellow
  EXPECT_EQ(coded.At(7, 5), kColour);  // second A back in the given colour
  EXPECT_EQ(coded.At(14, 5), 0);
  const GumpImage unknown = Draw(u"^QA", 30, 16);  // not a code: "^" drawn
  EXPECT_EQ(unknown.At(0, 5), kColour);
  SetUnicodeColorCodes(false);
  const GumpImage plain = Draw(u"^LA", 24, 16);
  EXPECT_EQ(plain.At(0, 5), kColour);
  EXPECT_EQ(plain.At(6, 5), kColour);   // the L
  EXPECT_EQ(plain.At(12, 5), kColour);  // the A
  SetUnicodeColorCodes(true);
  GumpImage blocked(24, 16);
  DrawUnicodeText(blocked.pixels.data(), 24, u"^LA", 0, 0, 0x7777, GumpRect{0, 0, 24, 16});
  EXPECT_EQ(blocked.At(0, 5), 0x7777);  // this colour turns the codes off
  SetUse565(true);
  const GumpImage coded565 = Draw(u"^LA", 24, 16);
  // Yellow is full red and green. In 5-6-5 that is 0xF800 + 0x07E0 = 0xFFE0, against 0x7FE0 in
  // 5-5-5.
  EXPECT_EQ(coded565.At(0, 5), 0xFFE0);
}

TEST_F(UnicodeFontTest, HighlightedRanges) {
  GumpImage image(24, 16);
  // Both ends of the range are included, so 1 to 1 colours just the middle 'A'.
  DrawUnicodeTextHighlighted(image.pixels.data(), 24, u"AAA", 0, 0, kColour, GumpRect{0, 0, 24, 16},
                             0x7C00, 1, 1);
  EXPECT_EQ(image.At(0, 5), kColour);
  EXPECT_EQ(image.At(7, 5), 0x7C00);
  EXPECT_EQ(image.At(14, 5), kColour);
  // Wrapped: the range counts every character of the lines before, the
  // dropped space included.
  GumpImage wrapped(24, 40);
  // The wrap width of 20 comes before the row length of 24. Index 3 is the first 'A' of the second
  // line, after two letters and the space.
  DrawWrappedUnicodeTextHighlighted(wrapped.pixels.data(), 20, 24, u"AA AA", 0, 0, kColour,
                                    GumpRect{0, 0, 24, 40}, 0x7C00, 3, 3);
  EXPECT_EQ(wrapped.At(0, 5), kColour);
  EXPECT_EQ(wrapped.At(0, 18 + 5), 0x7C00);
  EXPECT_EQ(wrapped.At(7, 18 + 5), kColour);
}

TEST_F(UnicodeFontTest, WrappedTextCentresEachLine) {
  GumpImage image(24, 40);
  DrawWrappedUnicodeText(image.pixels.data(), 20, 24, u"AA AA", 0, 0, kColour,
                         GumpRect{0, 0, 24, 40}, true);
  EXPECT_EQ(image.At(2, 5), 0);
  // The centring uses the wrap width of 20, not the 24 columns of the image.
  EXPECT_EQ(image.At(3, 5), kColour);  // (20 - 14) / 2
  EXPECT_EQ(image.At(3, 18 + 5), kColour);
  EXPECT_EQ(Lit(image, 5), 12);
}

TEST_F(UnicodeFontTest, CroppedTextEndsInDots) {
  GumpImage image(30, 16);
  // Five letters need 35 columns and the clip gives 20. Two letters take 14 and three dots of
  // advance 2 take the other 6, which puts the dots at columns 14, 16 and 18.
  DrawUnicodeTextCropped(image.pixels.data(), 30, u"AAAAA", 0, 0, kColour, GumpRect{0, 0, 20, 16});
  EXPECT_EQ(Lit(image, 5), 12);  // two A of 6 columns
  EXPECT_EQ(Lit(image, 11), 12 + 3);
  for (int x : {14, 16, 18}) EXPECT_EQ(image.At(x, 11), kColour) << x;
  GumpImage fits(30, 16);
  // Three letters need exactly 21 columns, so here an exact fit counts as fitting and no dots
  // appear.
  DrawUnicodeTextCropped(fits.pixels.data(), 30, u"AAA", 0, 0, kColour, GumpRect{0, 0, 21, 16});
  EXPECT_EQ(Lit(fits, 5), 18);
  EXPECT_EQ(Lit(fits, 11), 18);
}

// ---- colour texts -------------------------------------------------------------------------

TEST(UnicodeColours, Names) {
  struct Case {
    std::u16string text;
    int32_t colour;
  };
  // Case is ignored and a name only has to begin the text, so "WHITEish" is white. The reverse
  // does not hold: "blu" is too short to match and gives -1.
  for (const Case& c : {Case{u"black", 0x0001}, Case{u"WHITEish", 0x7BDE}, Case{u"Teal", 0x01EF},
                        Case{u"darkred", 0x3C00}, Case{u"GREY", 0x3DEF}, Case{u"purple", 0x3C0F},
                        Case{u"blu", -1}, Case{u"orange", -1}, Case{u"", -1}}) {
    EXPECT_EQ(ParseUnicodeColorName(c.text), c.colour);
  }
}

TEST(UnicodeColours, Numbers) {
  struct Case {
    std::u16string text;
    int32_t value;
  };
  // After '#', six hex digits are needed and further ones are ignored; each channel keeps its top
  // five bits, so FF8000 is 31 << 10 plus 16 << 5, or 0x7E00. A decimal number must start with a
  // digit. After that a '-' anywhere makes it negative, a '+' is skipped, and another character
  // ends it. Values too large stop at 2147483647 in either sign.
  for (const Case& c :
       {Case{u"#FF8000", 0x7E00}, Case{u"#ff8000", 0x7E00}, Case{u"#ffffff7", 0x7FFF},
        Case{u"#12345", -1}, Case{u"#12345z", -1}, Case{u"#", -1}, Case{u"123", 123},
        Case{u"12-3", -123}, Case{u"1+2", 12}, Case{u"12x3", 12},
        Case{u"99999999999999", 2147483647}, Case{u"9-99999999999", -2147483647}, Case{u"-5", -1},
        Case{u"x", -1}, Case{u"", -1}}) {
    EXPECT_EQ(ParseColorNumber(c.text), c.value);
  }
}

}  // namespace
