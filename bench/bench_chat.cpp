// The chat window's user list with 3,000 names: adding new names and then
// recolouring them through the chat-message handler, beside a plain linear
// search over the same names; and a redraw of a 3,000-line list beside a
// redraw of a list holding only its visible lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/options.h"
#include "net/packets.h"
#include "platform/display.h"
#include "services/chat.h"
#include "services/chat_window.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/text_window.h"
#include "ui/unicode_font.h"

namespace {

// Must stay at or below 17576 (26 cubed), or the last letter that Name makes runs past Z.
constexpr int kNames = 3000;

// Both chat benchmarks call this. The work sits in the initialiser of a static, so it runs once
// however often the library re-enters a benchmark. The gump system and back buffer come up first,
// then the art and fonts that the windows draw with.
void Setup() {
  static const bool done = [] {
    platform::InitDisplay(true);
    RegisterGumpFrameworkHandlers();
    InitGumpSystem();
    EnsureBackBuffer();
    for (int32_t art : {250, 251, 252, 253, 254, 256, 2642, 2643, 2703, 2708, 2709, 2710, 2711})
      testdata::RegisterSolidGumpArt(art, 15, 16, 0x0011);
    testdata::RegisterSolidGumpArt(2700, 4, 5, 0x0055);
    testdata::RegisterSolidGumpArt(2701, 6, 4, 0x0066);
    std::map<char16_t, testdata::UnicodeGlyph> glyphs;
    // Gives the 94 characters from '!' to '~' the same 4 x 6 block. The space gets no glyph.
    for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = testdata::SolidGlyph(0, 0, 4, 6);
    const auto font = testdata::EncodeUnicodeFont(glyphs);
    // Every font slot receives the same bytes, so text is drawn alike whichever font a window
    // picks.
    for (int32_t f = 0; f < kUnicodeFontCount; ++f) InstallUnicodeFont(f, font);
    return true;
  }();
  (void)done;
}

// Writes i as three base-26 letters, lowest digit first, so each name is unique and 7 characters
// long. For example 0 gives UserAAA, 27 gives UserBBA and 2999 gives UserJLE.
std::u16string Name(int i) { return u"User" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                    std::u16string(1, char16_t(u'A' + (i / 26) % 26)) +
                                    std::u16string(1, char16_t(u'A' + i / 676)); }

// Builds one message for the chat handler: a 9-byte head, then big-endian 16-bit units holding the
// colour digit, the name right behind it and two zeros. A 7-letter name makes 9 + 2 + 14 + 4 = 29
// bytes.
std::vector<uint8_t> UserPacket(char16_t colourDigit, const std::u16string& name) {
  std::vector<uint8_t> p = {0xB2, 0, 0, 0x03, 0xEE, 'e', 'n', 'u', 0};
  auto put = [&p](char16_t c) {
    p.push_back(uint8_t(c >> 8));
    p.push_back(uint8_t(c));
  };
  put(colourDigit);
  for (char16_t c : name) put(c);
  put(0);
  put(0);
  // The size goes into bytes 1 and 2 last, since it is known only once the name has been appended.
  StoreHostU16(p.data() + 1, uint16_t(p.size()));
  return p;
}

void BM_UserListAddAndRecolour(benchmark::State& state) {
  Setup();
  std::vector<std::vector<uint8_t>> adds, recolours;
  // Both packet sets are built before timing starts. They carry the same names and differ only in
  // the digit, so the second pass finds entries that the first one added.
  for (int i = 0; i < kNames; ++i) {
    adds.push_back(UserPacket(u'0', Name(i)));
    recolours.push_back(UserPacket(u'1', Name(i)));
  }
  for (auto _ : state) {
    // The handler receives only the packet and reaches the window through shared state. A new
    // window per iteration starts with an empty list; its construction is timed, its deletion is
    // not.
    auto* chat = new CChatGump(0, 0, 640, 480, u"Me");
    for (const auto& p : adds) HandleChatPacket(p);
    for (const auto& p : recolours) HandleChatPacket(p);
    benchmark::DoNotOptimize(chat->userList->lineCount);
    state.PauseTiming();
    delete chat;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UserListAddAndRecolour)->Unit(benchmark::kMillisecond);

// The reference: the same searches over a plain vector of names.
void BM_PlainLinearSearch(benchmark::State& state) {
  std::vector<std::u16string> names;
  for (int i = 0; i < kNames; ++i) names.push_back(Name(i));
  for (auto _ : state) {
    std::vector<std::u16string> list;
    // The first pass misses every time and compares each name with all those before it, 4,498,500
    // comparisons. The second finds each name at its own position, another 4,501,500, so one
    // iteration makes 9,000,000.
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::u16string& name : names) {
        bool found = false;
        for (const std::u16string& entry : list)
          if (entry == name) {
            found = true;
            break;
          }
        if (!found) list.push_back(name);
      }
    }
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_PlainLinearSearch)->Unit(benchmark::kMillisecond);

// Fills a list with the given number of lines and times its redraw alone. The 440-pixel height
// divided by 18 is 24.4, so the short variant's 25 lines include the one that is cut off at the
// bottom edge.
void RedrawList(benchmark::State& state, int lines) {
  Setup();
  auto* owner = new CPanelGump(nullptr);
  auto* list = new CTextLineListGump(owner, 0, 0, kNames, 4, 0);
  list->SetRect(0, 0, 160, 440);
  for (int i = 0; i < lines; ++i) list->AddLine(Name(i), 0x7FFF, 0x7FFF, -1, -1, nullptr);
  for (auto _ : state) list->Redraw();
  delete owner;
}
void BM_RedrawFullUserList(benchmark::State& state) { RedrawList(state, kNames); }
// 440 pixels show 24 lines of 18.
void BM_RedrawVisibleLinesOnly(benchmark::State& state) { RedrawList(state, 25); }
BENCHMARK(BM_RedrawFullUserList);
BENCHMARK(BM_RedrawVisibleLinesOnly);

}  // namespace
