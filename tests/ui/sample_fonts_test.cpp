// The sample data set's fonts as the client reads them: every printable
// ASCII character and every Latin-1 sign and letter has a picture of its
// own in every 8-bit font and every Unicode font, so that nothing the
// player types or reads ("<", "]", "_", "%", "é") shows as a hollow box or
// not at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/sample_pictures.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/unicode_font.h"

namespace {

using testsupport::kSampleUnicodeFonts;
constexpr int32_t kSampleAsciiFonts = 10;
constexpr int32_t kW = 16, kH = 16;

// The characters a player may type or read: printable ASCII, and Latin-1
// from the inverted exclamation mark on.
std::vector<int> ShownCharacters() {
  std::vector<int> out;
  for (int c = 0x21; c <= 0x7E; ++c) out.push_back(c);
  for (int c = 0xA1; c <= 0xFF; ++c) out.push_back(c);
  return out;
}

// Lower case is drawn as upper case, in ASCII and in Latin-1 (but for ÷
// and ÿ): only the rest must differ from one another.
bool SharesItsCapital(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || c == 0xFF;
}

class SampleFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_->Path()));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(dir_, nullptr);
    testsupport::UseDataRoot(dir_->Path());
    InstallAsciiFonts({});
    InitAsciiFonts();
    LoadUnicodeFonts();
  }
  void TearDown() override {
    InstallAsciiFonts({});
    ReleaseUnicodeFonts();
  }

  static std::vector<uint16_t> AsciiPicture(int32_t font, int c) {
    std::vector<uint16_t> px(size_t(kW) * kH, 0);
    DrawAsciiGlyph(font, 2, 11, 0, c, px.data(), kW, GumpRect{0, 0, kW, kH});
    return px;
  }
  static std::vector<uint16_t> UnicodePicture(int32_t font, int c) {
    SelectUnicodeFont(font);
    std::vector<uint16_t> px(size_t(kW) * kH, 0);
    DrawUnicodeText(px.data(), kW, std::u16string(1, char16_t(c)), 2, 2, 0x7FFF,
                    GumpRect{0, 0, kW, kH});
    return px;
  }
  static int Ink(const std::vector<uint16_t>& px) {
    int n = 0;
    for (uint16_t p : px) n += p != 0;
    return n;
  }

  static testsupport::TempDir* dir_;
};
testsupport::TempDir* SampleFonts::dir_ = nullptr;

TEST_F(SampleFonts, EveryAsciiFontDrawsEveryCharacterAsAPictureOfItsOwn) {
  for (int32_t font = 0; font < kSampleAsciiFonts; ++font) {
    SCOPED_TRACE("font " + std::to_string(font));
    ASSERT_TRUE(AsciiFontExists(font));
    // The hollow box stands for a character without a picture (0x7F has
    // none).
    const std::vector<uint16_t> box = AsciiPicture(font, 0x7F);
    ASSERT_GT(Ink(box), 0);
    std::map<std::vector<uint16_t>, int> seen;
    for (int c : ShownCharacters()) {
      SCOPED_TRACE("character " + std::to_string(c));
      const std::vector<uint16_t> picture = AsciiPicture(font, c);
      EXPECT_GT(AsciiGlyphWidth(font, c), 0);
      EXPECT_GT(Ink(picture), 0);
      EXPECT_NE(picture, box);
      if (SharesItsCapital(c)) continue;
      const auto [at, fresh] = seen.emplace(picture, c);
      EXPECT_TRUE(fresh) << "drawn like character " << at->second;
    }
  }
}

TEST_F(SampleFonts, EveryUnicodeFontDrawsEveryCharacterAsAPictureOfItsOwn) {
  for (int32_t font = 0; font < kSampleUnicodeFonts; ++font) {
    SCOPED_TRACE("font " + std::to_string(font));
    SelectUnicodeFont(font);
    ASSERT_EQ(GetUnicodeFontIndex(), font) << "the font's file is missing";
    std::map<std::vector<uint16_t>, int> seen;
    for (int c : ShownCharacters()) {
      SCOPED_TRACE("character " + std::to_string(c));
      const std::vector<uint16_t> picture = UnicodePicture(font, c);
      EXPECT_GT(Ink(picture), 0);
      if (SharesItsCapital(c)) continue;
      const auto [at, fresh] = seen.emplace(picture, c);
      EXPECT_TRUE(fresh) << "drawn like character " << at->second;
    }
  }
}

// A password typed with signs is as wide in the sample fonts as its
// characters: no sign is dropped or narrowed to nothing.
TEST_F(SampleFonts, SignsTakeTheirPlaceInAText) {
  const std::string signs = "<>[]()_*%";
  for (int32_t font = 0; font < kSampleAsciiFonts; ++font)
    EXPECT_EQ(AsciiTextWidth(font, int32_t(signs.size()), signs), 6 * int32_t(signs.size()))
        << "font " << font;
  for (int32_t font = 0; font < kSampleUnicodeFonts; ++font) {
    SelectUnicodeFont(font);
    EXPECT_GE(MeasureUnicodeString(u"<>[]()_*%"), 5 * 9) << "font " << font;
  }
}

}  // namespace
