// The HTML layout of 64 KB of UTF-16 text (32,768 units) in a 400-pixel
// view: one word of characters that have no glyph, beside ordinary words
// of characters that have one. The layout must cost about the same per
// unit either way.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/font_writer.h"
#include "ui/html_document.h"
#include "ui/unicode_font.h"

namespace {

constexpr size_t kUnits = 64 * 1024 / 2;

struct Fonts {
  std::vector<uint8_t> bytes[3];
  Fonts() {
    for (int f = 0; f < 3; ++f) {
      std::map<char16_t, testdata::UnicodeGlyph> glyphs;
      for (char16_t c = u'!'; c <= u'~'; ++c)
        glyphs[c] = testdata::SolidGlyph(0, 1, uint8_t(4 + f), 10);
      bytes[f] = testdata::EncodeUnicodeFont(glyphs);
      InstallUnicodeFont(f, bytes[f]);
    }
    SetSpaceWidth(4);
  }
};

void Load() { static const Fonts fonts; }

void MeasureEach(benchmark::State& state, const std::u16string& text) {
  Load();
  CHtmlDocument d(text, 0, 0x7FFF);
  for (auto _ : state) {
    int32_t w = 0, h = 0;
    d.Measure(400, w, h);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_HtmlLayoutGlyphless64K(benchmark::State& state) {
  // U+0001 has no glyph in any font: one 32,768-unit word.
  MeasureEach(state, std::u16string(kUnits, char16_t(0x0001)));
}
BENCHMARK(BM_HtmlLayoutGlyphless64K)->Unit(benchmark::kMillisecond);

void BM_HtmlLayoutGlyphs64K(benchmark::State& state) {
  std::u16string text;
  const std::u16string words = u"lorem ipsum dolor sit amet consectetur adipiscing elit sed do ";
  while (text.size() < kUnits) text += words;
  text.resize(kUnits);
  MeasureEach(state, text);
}
BENCHMARK(BM_HtmlLayoutGlyphs64K)->Unit(benchmark::kMillisecond);

}  // namespace
