// Words of characters without a glyph: each one that is followed by a word
// that no longer fits ends its line unseen, in left, centred and right
// runs alike; and documents that mix every layout rule keep their picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/ui/html_fixture.h"

using html_test::HtmlTest;

namespace {

constexpr char16_t kNoGlyph = 0x0001;  // none of the test fonts has it

std::u16string U(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::vector<uint16_t> Draw(CHtmlDocument& d, int32_t width, int32_t height, int32_t* content) {
  std::vector<uint16_t> pixels(size_t(width) * size_t(height), 0);
  const int32_t h = d.Render(pixels.data(), width, height, nullptr, 0, -1, -1, false);
  if (content) *content = h;
  return pixels;
}

// The first inked column of the 18-pixel line at `top`, -1 for none.
int32_t FirstInk(const std::vector<uint16_t>& p, int32_t width, int32_t top) {
  for (int32_t x = 0; x < width; ++x)
    for (int32_t y = top; y < top + 18; ++y)
      if (p[size_t(y) * size_t(width) + size_t(x)] != 0) return x;
  return -1;
}

uint64_t Fnv(const std::vector<uint16_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint16_t p : pixels) {
    h = (h ^ (p & 0xFF)) * 1099511628211ull;
    h = (h ^ (p >> 8)) * 1099511628211ull;
  }
  return h;
}

TEST_F(HtmlTest, AWordWithoutGlyphsBreaksAfterEveryPlacedCharacterUntilTheRestFits) {
  // A character without a glyph advances by the space width (4). In a
  // 100-pixel view the k-th one (k odd) is hidden and ends its line while
  // x + 4 + the rest of the word reaches 100: for 40 of them while k <= 15,
  // so eight lines of one character and a ninth of the last 24 (96 pixels).
  struct Case {
    const char* before;
    int32_t count;
    int32_t lines;
    int32_t widest;
  };
  const Case cases[] = {
      {"", 40, 9, 96},
      {"", 24, 1, 96},           // fits: one line
      {"", 25, 2, 92},           // the second is hidden; the other 23 fit on the next line
      {"", 2000, 989, 96},       // 988 lines of one, then 24
      {"<CENTER>", 40, 9, 97},   // the last line starts at (100 - 96 - 1) / 2
      {"<DIV ALIGN=RIGHT>", 40, 9, 99},  // and at 100 - 96 - 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + std::to_string(c.count));
    CHtmlDocument d(U(c.before) + std::u16string(size_t(c.count), kNoGlyph), 0, 0x7FFF);
    int32_t w = -1, h = -1;
    d.Measure(100, w, h);
    EXPECT_EQ(h, 18 * c.lines);
    EXPECT_EQ(w, c.widest);
  }
}

TEST_F(HtmlTest, GlyphsAfterAWordWithoutGlyphsLandWhereTheRuleSays) {
  // Forty glyphless characters, then "abc" (15 pixels, one word with them):
  // the hidden ones end lines while 4 + the rest of the word reaches the
  // limit, which now counts the letters too.
  CHtmlDocument d(std::u16string(40, kNoGlyph) + u"abc", 0, 0x7FFF);
  int32_t content = 0;
  const std::vector<uint16_t> p = Draw(d, 100, 400, &content);
  // k odd is hidden while 8 + (40 - k - 1) * 4 + 15 >= 100, k <= 19: ten
  // lines of one, then 20 glyphless ones (80 pixels) and "abc" at x 80.
  EXPECT_EQ(content, 18 * 11);
  EXPECT_EQ(FirstInk(p, 100, 18 * 10), 80);
  for (int32_t line = 0; line < 10; ++line) EXPECT_EQ(FirstInk(p, 100, 18 * line), -1) << line;
}

// The layout's picture (pixels and height) and measure for documents that
// use every rule at once, as the layout drew them before it kept its word
// widths.
TEST_F(HtmlTest, MixedDocumentsKeepTheirPicture) {
  const std::u16string glyphless(30, kNoGlyph);
  struct Case {
    std::u16string text;
    uint32_t flags;
    int32_t width;
    int32_t content;
    uint64_t hash;
    int32_t measuredWidth, measuredHeight;
  };
  const std::u16string mixed =
      u"<CENTER>lorem ipsum " + glyphless + u" dolor</CENTER><BQ>sit amet " + glyphless +
      u"x consectetur</BQ><DIV ALIGN=RIGHT>adipiscing " + glyphless + u" elit sed do\n"
      u"eiusmod</DIV><B>tempor</B> <I>incididunt</I> ut <BIG>labore</BIG> et <SMALL>dolore" +
      glyphless + u"magna</SMALL> aliqua \u4E00\u4E01\u4E02\u3002\u4E03";
  const Case cases[] = {
      {mixed, 0, 120, 450, 0x7d257c057482d773ull, 119, 450},
      {mixed, 0x0100, 90, 702, 0x2ab593005b043c53ull, 89, 702},
      {mixed, 0x0010, 80, 126, 0x7b766f129250602full, 79, 126},
      {u"<CENTER>" + glyphless + u" a " + glyphless + u"</CENTER>", 0, 60, 342, 0x5b44ec36b267b1d3ull, 57, 342},
      {u"<DIV ALIGN=RIGHT>ab " + glyphless + u"\n" + glyphless + u"</DIV>", 0, 70, 306, 0xc9f3dd91341bf523ull, 69, 306},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text.begin(), c.text.end())));
    CHtmlDocument d(c.text, c.flags, 0x7FFF);
    int32_t content = 0;
    const std::vector<uint16_t> p = Draw(d, c.width, 600, &content);
    int32_t w = -1, h = -1;
    d.Measure(c.width, w, h);
    EXPECT_EQ(content, c.content);
    EXPECT_EQ(Fnv(p), c.hash);
    EXPECT_EQ(w, c.measuredWidth);
    EXPECT_EQ(h, c.measuredHeight);
  }
}

}  // namespace
