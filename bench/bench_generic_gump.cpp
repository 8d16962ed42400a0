// The generic gump's layout parse on the largest plain layout (65,535 bytes)
// and on a 1-MB one, each beside a plain scan of the same bytes that counts
// braces; and the render of a 150-element gump after one checkbox toggles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/display.h"
#include "ui/gump_manager.h"
#include "ui/server_gumps.h"

namespace {

// Mixed commands in pages and groups, cut to `size` bytes.
std::string MakeLayout(size_t size) {
  std::string s;
  int i = 0;
  while (s.size() < size) {
    const std::string n = std::to_string(i % 500);
    // The remainder of i picks one of twelve commands, so every twelve steps open a new page
    // number: i = 12 gives page 1, and i = 60 wraps round to page 0.
    switch (i % 12) {
      case 0: s += "{ page " + std::to_string(i / 12 % 5) + " }"; break;
      case 1: s += "{ group " + n + " }"; break;
      case 2: s += "{ button " + n + " 30 247 248 1 0 " + n + " }"; break;
      case 3: s += "{ text 40 " + n + " 0 2 }"; break;
      case 4: s += "{ checkbox 10 " + n + " 210 211 0 " + n + " }"; break;
      case 5: s += "{ resizepic 0 0 5054 " + n + " 100 }"; break;
      case 6: s += "{ gumppic 5 5 100 hue=33 }"; break;
      case 7: s += "{ tilepic 1 2 3000,33 }"; break;
      case 8: s += "{ textentry 30 10 60 10 0 5 0 }"; break;
      case 9: s += "{ endgroup }"; break;
      case 10: s += "{ tooltip 1011000 }"; break;
      default: s += "{ checkertrans 0 0 " + n + " 20 }"; break;
    }
    ++i;
  }
  // The loop stops at or past `size`, so this may cut the last command short and leave it without
  // its closing brace.
  s.resize(size);
  return s;
}

const std::vector<std::u16string> kLines{u"zero", u"one", u"two"};

// The baseline reads each byte once. Building the layout stays outside the timed loop, and both
// this and Parse report bytes the same way, so their rates compare directly.
void ScanBraces(benchmark::State& state, size_t size) {
  const std::string layout = MakeLayout(size);
  for (auto _ : state) {
    size_t braces = 0;
    for (char c : layout) braces += c == '{';
    benchmark::DoNotOptimize(braces);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void Parse(benchmark::State& state, size_t size) {
  const std::string layout = MakeLayout(size);
  // This is a view of the string's own bytes, not a copy, so `layout` must outlive it.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(layout.data()),
                                       layout.size());
  for (auto _ : state) {
    // The result is built and destroyed in each pass, so freeing the elements counts in the
    // measured time.
    GenericLayout parsed = CGenericGump::ParseLayout(bytes, kLines);
    benchmark::DoNotOptimize(parsed.elements.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_ScanBraces64K(benchmark::State& state) { ScanBraces(state, 65535); }
void BM_ParseLayout64K(benchmark::State& state) { Parse(state, 65535); }
void BM_ScanBraces1M(benchmark::State& state) { ScanBraces(state, 1 << 20); }
void BM_ParseLayout1M(benchmark::State& state) { Parse(state, 1 << 20); }

void BM_Render150AfterToggle(benchmark::State& state) {
  platform::InitDisplay(true);
  RegisterGumpFrameworkHandlers();
  InitGumpSystem();
  std::string layout = "{ resizepic 0 0 5054 600 400 }";
  for (int i = 0; i < 149; ++i) {
    // Fifteen columns, 38 pixels apart: the last, i = 148, lands at x = 504, y = 352, within the
    // 600 x 400 background.
    const std::string x = std::to_string(10 + (i % 15) * 38), y = std::to_string(10 + (i / 15) * 38);
    // The three cases add 50, 50 and 49 commands, which with the background make 150.
    if (i % 3 == 0) layout += "{ checkbox " + x + " " + y + " 210 211 0 " + std::to_string(i) + " }";
    if (i % 3 == 1) layout += "{ checkertrans " + x + " " + y + " 30 30 }";
    if (i % 3 == 2) layout += "{ croppedtext " + x + " " + y + " 30 12 0 1 }";
  }
  auto* g = new CGenericGump(0, 0, layout, kLines, 1, 2);
  // Element 0 is the background and element 1 the checkbox from i = 0. The gump owns it, so the
  // pointer is good only until `delete g`.
  CGenericGumpElement* box = g->elements[1].get();
  for (auto _ : state) {
    // Flipping the low bit makes each render follow a real change of state.
    box->state ^= 1;
    g->Render();
    benchmark::ClobberMemory();
  }
  delete g;
  ShutdownGumpSystem();
}

BENCHMARK(BM_ScanBraces64K);
BENCHMARK(BM_ParseLayout64K);
BENCHMARK(BM_ScanBraces1M);
BENCHMARK(BM_ParseLayout1M);
BENCHMARK(BM_Render150AfterToggle);

}  // namespace

