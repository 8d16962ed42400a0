// The journal windows: one new journal line with one and with three windows
// open, and a sweep of 100 thumb positions over a full journal of mixed
// entries, beside a reference pass that measures the 100 entries once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "core/options.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "ui/ascii_font.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/journal.h"
#include "windows/journal_gump.h"

namespace {

int BlockWidth(int c) { return 4 + c % 3; }

struct JournalFixture {
  std::vector<uint8_t> unicodeFont;
  JournalFixture() {
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetScreenResolution(640, 480);
    RegisterGumpFrameworkHandlers();
    InitGumpSystem();
    EnsureBackBuffer();
    const int32_t arts[][3] = {{2080, 280, 40}, {2081, 280, 50}, {2082, 280, 50}, {2083, 280, 40},
                               {2084, 14, 14},  {2085, 14, 14},  {2090, 40, 10},  {2091, 200, 4},
                               {2092, 10, 10},  {2093, 20, 10},  {2094, 20, 8},   {2095, 20, 8},
                               {2096, 60, 40},  {31, 14, 16}};
    for (const auto& a : arts) testdata::RegisterSolidGumpArt(a[0], a[1], a[2], 0x0421);
    const auto font = testdata::MakeBlockAsciiFont(BlockWidth, 10, 0, 0x7FFF);
    InstallAsciiFonts(testdata::EncodeAsciiFonts({font, font, font, font, font, font, font,
                                                  font, font, font}));
    unicodeFont = testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    for (int f = 0; f < 4; ++f) InstallUnicodeFont(f, unicodeFont);
    FillJournal();
  }
  ~JournalFixture() {
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ReleaseUnicodeFonts();
    testdata::ClearRegisteredArt();
    ResetJournal();
  }
  static void FillJournal() {
    ResetJournal();
    for (int i = 0; i < int(kJournalLines); ++i) {
      std::string text = "Line " + std::to_string(i) + ":";
      for (int w = 0; w < 3 + i % 17; ++w) text += " word" + std::to_string(w);
      if (i % 2) {
        AddJournalLineWide(std::u16string(text.begin(), text.end()), 30);
      } else {
        AddJournalLine(text, 0);
      }
    }
  }
};

// The reference: every entry measured once, without the kept heights.
void BM_MeasureEntriesOnce(benchmark::State& state) {
  JournalFixture f;
  const int32_t wrap = 188;
  for (auto _ : state) {
    int64_t total = 0;
    for (const JournalEntry& e : JournalEntries()) {
      int32_t widest = 0, h = 0, extra = 0;
      if (e.wide) MeasureWrappedUnicodeText(e.wideText, wrap, widest, h, extra);
      else MeasureWrappedAsciiText(9, e.text, wrap, widest, h, extra, 2);
      total += h;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_MeasureEntriesOnce);

// 100 thumb positions, each deriving the first entry and placing the thumb.
void BM_ThumbSweep100(benchmark::State& state) {
  JournalFixture f;
  auto* j = new CJournalGump(0, 0);
  j->Link(nullptr);
  const int32_t range = j->thumb->Span();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      j->SetFromThumb(range * i / 99, range);
      j->PlaceThumb();
    }
    benchmark::DoNotOptimize(j->firstShown);
  }
}
BENCHMARK(BM_ThumbSweep100);

// One new line in a full journal with `n` windows open (each scrolls to the
// end, places its thumb and redraws).
void BM_AddJournalLine(benchmark::State& state) {
  JournalFixture f;
  for (int64_t i = 0; i < state.range(0); ++i) (new CJournalGump(int32_t(i) * 20, 0))->Link(nullptr);
  int n = 0;
  for (auto _ : state) {
    AddJournalLine("A new line of text " + std::to_string(n++ % 10), 0);
  }
}
BENCHMARK(BM_AddJournalLine)->Arg(1)->Arg(3);

}  // namespace
