// The HTML tests' world: three block fonts of known advances (large 7,
// normal 5, small 3 pixels, glyphs 6 rows high; '.' is 1 wide, advance 2), scroll-bar and frame art,
// and the headless gump system.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/font_writer.h"
#include "tests/ui/control_fixture.h"
#include "ui/draw.h"
#include "ui/html_document.h"
#include "ui/unicode_font.h"

namespace html_test {

// Sets up fonts, art and global drawing settings so that layout tests can work out positions by
// hand. HtmlTest installs three fonts built by HtmlBlockFont, whose glyph widths 6, 4 and 2 plus
// one pixel of gap give the advances below. Fonts, space width, shadow and pixel format are
// global, so SetUp sets them before each test. RunList turns a parsed document into strings that a
// test can compare.
inline constexpr int32_t kLarge = 7, kNormal = 5, kSmall = 3, kSpace = 4;

inline const std::vector<uint8_t>& HtmlBlockFont(uint8_t glyphWidth) {
  static std::map<uint8_t, std::vector<uint8_t>> fonts;
  auto it = fonts.find(glyphWidth);
  // Each width is encoded once per process; map nodes stay put, so a returned reference remains
  // valid when other widths are added.
  if (it == fonts.end()) {
    std::map<char16_t, testdata::UnicodeGlyph> glyphs;
    for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = testdata::SolidGlyph(0, 0, glyphWidth, 6);
    glyphs[u'.'] = testdata::SolidGlyph(0, 0, 1, 6);  // dots stand out
    it = fonts.emplace(glyphWidth, testdata::EncodeUnicodeFont(glyphs)).first;
  }
  return it->second;
}

class HtmlTest : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ReleaseUnicodeFonts();
    ASSERT_TRUE(InstallUnicodeFont(0, HtmlBlockFont(6)));
    ASSERT_TRUE(InstallUnicodeFont(1, HtmlBlockFont(4)));
    ASSERT_TRUE(InstallUnicodeFont(2, HtmlBlockFont(2)));
    SelectUnicodeFont(1);
    SetSpaceWidth(kSpace);
    SetTextShadow(false);
    SetUse565(false);
    g_VisitedLinks.Clear();
    using testdata::RegisterSolidGumpArt;
    for (int32_t a = 250; a <= 256; ++a) RegisterSolidGumpArt(a, 15, a == 256 ? 8 : 16, 0x0111);
    // Every frame piece gets its own colour, base plus index, so one pixel tells which piece was
    // drawn there: 0x0204 is piece 4 of the 3500 set.
    for (int32_t a = 0; a < 9; ++a) {
      RegisterSolidGumpArt(3000 + a, 5, 5, uint16_t(0x0100 + a));
      RegisterSolidGumpArt(3500 + a, 6, 6, uint16_t(0x0200 + a));
    }
    RegisterSolidGumpArt(9274, 8, 8, 0x4210);
  }
  void TearDown() override {
    SetUse565(false);
    ControlTest::TearDown();
    ReleaseUnicodeFonts();
  }
};

// A list of the runs as "text|style|colour|link|indent".
inline std::vector<std::string> RunList(const CHtmlDocument& d) {
  std::vector<std::string> out;
  for (const HtmlRun& r : d.runs) {
    std::string t;
    // A line break becomes '~' to keep each run on one line; other characters keep just their low
    // byte, so this suits ASCII text.
    for (char16_t c : r.text) t.push_back(c == u'\n' ? '~' : char(c));
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "|%x|%d|%d|%d", r.style, r.colour, r.link, r.indent);
    out.push_back(t + buffer);
  }
  return out;
}

}  // namespace html_test
