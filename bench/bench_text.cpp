// The obscene-word filter's load: one incoming 100-unit line searched for
// each of 120 words with the case-insensitive UTF-16 search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text.h"

namespace {

// Every draw comes from the fixed seed, so each run searches the same words in the same line.
// Below keeps 15 bits of the state, so n must lie between 1 and 32768.
struct Lcg {
  uint32_t state;
  uint32_t Below(uint32_t n) {
    state = state * 214013u + 2531011u;
    return ((state >> 16) & 0x7FFF) % n;
  }
};

// Below(23) ends the Latin-1 ranges at 0xD6 and 0xF6, just short of the signs 0xD7 and 0xF7, which
// are not letters.
char16_t RandomLetter(Lcg& rng, bool upper) {
  // Mostly ASCII letters, now and then a Latin-1 one.
  if (rng.Below(10) == 0) return static_cast<char16_t>((upper ? 0xC0 : 0xE0) + rng.Below(23));
  return static_cast<char16_t>((upper ? u'A' : u'a') + rng.Below(26));
}

struct FilterLoad {
  std::vector<std::u16string> words;
  std::u16string line;

  FilterLoad() {
    Lcg rng{20240611u};
    for (int i = 0; i < 120; ++i) {
      std::u16string w;
      const uint32_t len = 3 + rng.Below(10);
      for (uint32_t k = 0; k < len; ++k) w.push_back(RandomLetter(rng, false));
      words.push_back(w);
    }
    while (line.size() < 100) {
      if (rng.Below(6) == 0) {
        line.push_back(u' ');
      } else {
        line.push_back(RandomLetter(rng, rng.Below(3) == 0));
      }
    }
    // Two of the words occur, in capitals.
    for (int k : {17, 93}) {
      std::u16string w = words[k];
      // Only ASCII letters are raised; a Latin-1 unit stays as it is.
      for (char16_t& u : w) u = (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 32) : u;
      // Replacing exactly w.size() units keeps the line at 100. The places are 10 + 17 = 27 and 10
      // + 93 % 40 = 23.
      line.replace(static_cast<size_t>(10 + k % 40), w.size(), w);
    }
    line.resize(100);
  }
};

const FilterLoad& Load() {
  static const FilterLoad load;
  return load;
}

void BM_FilterLineAgainst120Words(benchmark::State& state) {
  const FilterLoad& load = Load();
  for (auto _ : state) {
    int hits = 0;
    for (const std::u16string& w : load.words) {
      // A match at index 0 counts too, hence >= 0.
      hits += FindWideTextNoCase(w.c_str(), load.line.c_str()) >= 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * 120);
}
BENCHMARK(BM_FilterLineAgainst120Words);

// For comparison: the same Boyer-Moore search with one bad-character entry
// per UTF-16 unit, all 65,536 of them filled on every call.
int32_t FullTableSearch(const std::u16string& pattern, const std::u16string& text) {
  // Static, so that the timing holds the refill but no allocation.
  static std::vector<int32_t> bad(65536);
  const ptrdiff_t m = static_cast<ptrdiff_t>(pattern.size());
  const ptrdiff_t n = static_cast<ptrdiff_t>(text.size());
  if (m == 0) return 0;
  std::vector<char16_t> x(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) x[i] = FoldCharCase(pattern[i]);
  std::fill(bad.begin(), bad.end(), static_cast<int32_t>(m));
  // Later units overwrite earlier ones, so the rightmost occurrence decides; the last unit gets 0.
  for (ptrdiff_t i = 0; i < m; ++i) bad[x[i]] = static_cast<int32_t>(m - 1 - i);
  for (ptrdiff_t pos = 0; pos <= n - m;) {
    ptrdiff_t i = m - 1;
    while (i >= 0 && x[i] == FoldCharCase(text[pos + i])) --i;
    if (i < 0) return static_cast<int32_t>(pos);
    // With m = 5 and a mismatch at i = 2, an absent unit gives 5 - 5 + 1 + 2 = 3, just past it. A
    // unit equal to the pattern's last gives -2, and the minimum of 1 keeps the search moving.
    pos += std::max<ptrdiff_t>(1, bad[FoldCharCase(text[pos + i])] - m + 1 + i);
  }
  return -1;
}

void BM_FilterLineAgainst120Words_FullTable(benchmark::State& state) {
  const FilterLoad& load = Load();
  for (auto _ : state) {
    int hits = 0;
    for (const std::u16string& w : load.words) hits += FullTableSearch(w, load.line) >= 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * 120);
}
BENCHMARK(BM_FilterLineAgainst120Words_FullTable);

}  // namespace
