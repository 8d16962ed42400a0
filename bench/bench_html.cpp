// Rich text: a document of about 100,000 UTF-16 units of mixed tags parsed,
// measured and drawn, each beside a plain reference over the same units;
// a keystroke in a 30,000-unit editable view; tooltips of 60 and 999 units.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/wide_string.h"
#include "tests/support/font_writer.h"
#include "ui/html_document.h"
#include "ui/html_gump.h"
#include "ui/tooltip_gump.h"
#include "ui/unicode_font.h"

namespace {

// Holds the font bytes together with the two texts, so the bytes stay alive as long as the static
// in Load does. Building it also installs the three fonts, which differ in one glyph argument: 4,
// 5 and 6.
struct Texts {
  std::vector<uint8_t> fonts[3];
  std::u16string html, plain;
  Texts() {
    for (int f = 0; f < 3; ++f) {
      std::map<char16_t, testdata::UnicodeGlyph> glyphs;
      for (char16_t c = u'!'; c <= u'~'; ++c)
        glyphs[c] = testdata::SolidGlyph(0, 1, uint8_t(4 + f), 10);
      fonts[f] = testdata::EncodeUnicodeFont(glyphs);
      InstallUnicodeFont(f, fonts[f]);
    }
    // The glyph maps start at "!", so the space has no glyph and gets its width here.
    SetSpaceWidth(4);
    // Blocks of two runs of about 100 units: about 1,000 runs in all.
    const std::u16string words = u"lorem ipsum dolor sit amet consectetur adipiscing elit sed do ";
    // Only the length of `html` ends the loop. A block adds 169 units to it and 159 to `plain`, so
    // 592 blocks give 100,048 and 94,128 units.
    while (html.size() < 100000) {
      const std::u16string a = words + u"eiusmod tempor", b = words + u"incididunt ut labore";
      html += u"<B>" + a + u"</B>" + b + u"<BR>";
      plain += a + b + u"\n";
    }
  }
};

// The first call builds the texts and installs the fonts. Benchmarks that use neither text still
// call it for the fonts.
const Texts& Load() {
  static const Texts texts;
  return texts;
}

void BM_HtmlParse(benchmark::State& state) {
  const Texts& t = Load();
  for (auto _ : state) {
    CHtmlDocument d(t.html, 0, 0x7FFF);
    benchmark::DoNotOptimize(d.runs.size());
  }
}
BENCHMARK(BM_HtmlParse);

void BM_ReferenceScanAngles(benchmark::State& state) {
  const Texts& t = Load();
  for (auto _ : state) {
    // Finds each "<" and the ">" after it, as a tag scanner must.
    size_t n = 0;
    const std::u16string_view text(t.html);
    // The search resumes after the closing bracket: for "<B>" at 0, `gt` is 2, `n` grows by 2 and
    // the next search starts at 3. A "<" with no ">" after it ends the scan.
    for (size_t at = text.find(u'<'); at != text.npos; at = text.find(u'<', at + 1)) {
      const size_t gt = text.find(u'>', at);
      if (gt == text.npos) break;
      n += gt - at;
      at = gt;
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReferenceScanAngles);

void BM_HtmlMeasure400(benchmark::State& state) {
  const Texts& t = Load();
  // Parsed once outside the loop, so the time is that of Measure alone.
  CHtmlDocument d(t.html, 0, 0x7FFF);
  for (auto _ : state) {
    int32_t w = 0, h = 0;
    d.Measure(400, w, h);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_HtmlMeasure400);

void BM_ReferenceSumAdvances(benchmark::State& state) {
  const Texts& t = Load();
  // The advance lookup takes no font argument, so the font is selected first. The sum covers the
  // characters of the tags too.
  SelectUnicodeFont(1);
  for (auto _ : state) {
    int64_t sum = 0;
    for (char16_t c : t.html) sum += UnicodeGlyphAdvance(c);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReferenceSumAdvances);

void BM_HtmlRender640x480(benchmark::State& state) {
  const Texts& t = Load();
  CHtmlDocument d(t.html, 0, 0x7FFF);
  std::vector<uint16_t> pixels(640 * 480);
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.Render(pixels.data(), 640, 480, nullptr, 0, -1, -1, true));
  }
}
BENCHMARK(BM_HtmlRender640x480);

void BM_ReferenceDrawWrappedPlain(benchmark::State& state) {
  const Texts& t = Load();
  std::vector<uint16_t> pixels(640 * 480);
  SelectUnicodeFont(1);
  for (auto _ : state) {
    // Clearing the 307,200 pixels is inside the timed loop, so its cost counts in this reference.
    std::fill(pixels.begin(), pixels.end(), uint16_t(0));
    DrawWrappedUnicodeText(pixels.data(), 640, 640, t.plain, 0, 0, 0x7FFF,
                           GumpRect{0, 0, 640, 480}, false);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ReferenceDrawWrappedPlain);

void BM_HtmlKeystroke30000(benchmark::State& state) {
  Load();
  auto* view = new CHtmlGump(nullptr, 0, kHtmlNoScrollBar, 0, true);
  view->SetRect(0, 0, 400, 300);
  std::u16string text;
  while (text.size() < 30000) text += u"some editable words ";
  text.resize(30000);
  view->SetText(text, 0x7FFF);
  view->clearOnFirstEdit = 0;
  // Caret and selection end are equal, so nothing is selected, and the edit falls in the middle
  // with 15,000 units on either side.
  view->caret = view->selectionEnd = 15000;
  for (auto _ : state) {
    view->HandleKey('a');
    // Key 8 is backspace: it takes back the "a", so the text does not grow from pass to pass. That
    // makes two keystrokes a pass, as counted below.
    view->HandleKey(8);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2);
  delete view;
}
BENCHMARK(BM_HtmlKeystroke30000)->Unit(benchmark::kMillisecond);

void BM_Tooltip(benchmark::State& state) {
  Load();
  std::u16string text;
  while (text.size() < size_t(state.range(0))) text += u"tip words ";
  // The phrase has 10 units, so 60 is met exactly, while 999 cuts one unit from 1,000.
  text.resize(size_t(state.range(0)));
  const CWideString wide(text.c_str());
  for (auto _ : state) delete new CTooltipGump(0, 0, wide);
}
BENCHMARK(BM_Tooltip)->Arg(60)->Arg(999)->Unit(benchmark::kMillisecond);

}  // namespace
