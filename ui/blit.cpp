// Span operations and their tables.
#include "ui/blit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "core/config.h"
#include "core/hues.h"
#include "core/options.h"
#include "ui/pixel_copy.h"

// Combines runs of 16-bit 555 pixels with a destination buffer, one function per way of mixing the
// two, and builds the lookup tables the mixing uses. A blitter calls a span function with
// destination, source and count. The hued ones fetch their colours through HueColoursOf from
// CurrentHueIndex at the start of each call, and the effect blends read CurrentEffectBlendTable.
// Both are plain globals that nothing here restores, so a caller sets them right before drawing. A
// static object fills the tables before main() runs.
int32_t CurrentHueIndex = 0;
int32_t StippleParity = 0;
int32_t CosTable16[256];
int32_t SinTable16[256];
uint8_t GreyLevelTable[65536];
EffectBlendTable EffectBlendTables[8];
uint8_t DarknessTable[32][32];
int32_t RadarShadeTables[3][32][32];
// Table 0 turns every channel to 0; it stays in use until SelectEffectBlendMode picks another.
const uint16_t* CurrentEffectBlendTable = EffectBlendTables[0];

BlitTarget g_BlitTarget;

namespace {

// Fills the tables during static initialisation, so drawing needs no setup call. Initialisers in
// other source files must not read the tables, because the order between files is not fixed.
struct TableBuilder {
  TableBuilder() {
    InitRotationTables();
    InitBlendTables();
  }
} g_tableBuilder;
}  // namespace

void InitRotationTables() {
  constexpr double kStep = 0.024543692606171875;  // 2pi / 256
  for (int i = 0; i < 256; ++i) {
    // The cast cuts towards zero: entry 32, at 45 degrees, is about 46340.95 and is stored as
    // 46340.
    CosTable16[i] = static_cast<int32_t>(std::cos(i * kStep) * 65536.0);
    SinTable16[i] = static_cast<int32_t>(std::sin(i * kStep) * 65536.0);
  }
}

void InitBlendTables() {
  BuildLightBlendTables();
  for (unsigned p = 0; p < 65536; ++p) {
    // Shifting by 11 drops red's lowest bit. White, 0x7FFF, gives (31 + 15 + 31) / 3 = 25, the
    // highest level in the table.
    GreyLevelTable[p] = uint8_t((((p >> 5) & 31) + ((p >> 11) & 15) + (p & 31)) / 3);
  }
  for (int d = 0; d < 32; ++d) {
    for (int s = 0; s < 32; ++s) {
      const int i = d * 32 + s;
      // The product scaled back to channel range. For d = 16 and s = 20 it is 10, and tables 1 to
      // 7 then hold 10, 31, 31, 28, 19, 0 and 4. Results must stay within 0 to 31, since
      // BlendThrough packs them without masking.
      const int mul = (d * s) >> 5;
      EffectBlendTables[0][i] = 0;
      EffectBlendTables[1][i] = uint16_t(mul);
      EffectBlendTables[2][i] = uint16_t(std::min(d + s, 31));
      EffectBlendTables[3][i] = uint16_t(std::min(d + s + mul, 31));
      EffectBlendTables[4][i] = uint16_t(std::min(((d + s) >> 1) + mul, 31));
      EffectBlendTables[5][i] = uint16_t(std::min(((d + s) >> 2) + mul, 31));
      EffectBlendTables[6][i] = uint16_t(std::max(d - s, 0));
      EffectBlendTables[7][i] = uint16_t(std::max(s - d, 0));
    }
  }
}

void BuildLightBlendTables() {
  for (int32_t d = 0; d < 32; ++d) {
    for (int32_t c = 0; c < 32; ++c) {
      // Channel 20 at darkness 8 gives (640 - 160) / 32 = 15. DarknessTable takes the darkness as
      // its first index, RadarShadeTables the channel.
      const int32_t v = (c * 32 - c * d) / 32;
      DarknessTable[d][c] = uint8_t(v);
      RadarShadeTables[0][c][d] = v;
      RadarShadeTables[1][c][d] = v << 10;
      RadarShadeTables[2][c][d] = v << 5;
    }
  }
}

int SelectEffectBlendMode(int mode) {
  const int m = mode & 15;
  // Modes 8 to 15 have no table of their own and use table 1, yet the caller still gets the full
  // number: mode 27 selects table 1 and returns 11.
  CurrentEffectBlendTable = EffectBlendTables[m >= 8 ? 1 : m];
  return m;
}

// Only the low four bits count, so mode 16 is as opaque as mode 0.
bool IsOpaqueBlendMode(int mode) { return (mode & 15) == 0; }

void SetBlitTarget(uint16_t* base, int32_t pitch, int32_t height) {
  g_BlitTarget.base = base;
  // A negative size becomes 0, which makes the target empty.
  g_BlitTarget.pitch = std::max(pitch, 0);
  g_BlitTarget.height = std::max(height, 0);
}


const uint16_t* HueColoursOf(int32_t index) {
  if (index < 0 || index >= kHueCount) return nullptr;
  return HueTable[index].colours;
}

namespace {
// The hued colour of a pixel: entry colour at the pixel's red or green
// channel. An out-of-range hue leaves the pixel unhued.
struct ByRed {
  const uint16_t* hue;
  // The five-bit mask keeps the index within the entry's 32 colours even when bit 15 of the pixel
  // is set.
  uint16_t operator()(uint16_t s) const { return hue ? hue[(s >> 10) & 31] : s; }
};
struct ByGreen {
  const uint16_t* hue;
  uint16_t operator()(uint16_t s) const { return hue ? hue[(s >> 5) & 31] : s; }
};
}  // namespace

void SpanCopy(uint16_t* d, const uint16_t* s, int32_t n) {
  // memmove lets the two runs overlap. The count must not be negative, as size_t would turn it
  // into a huge length.
  std::memmove(d, s, size_t(n) * sizeof(uint16_t));
}

void SpanCopyTransparentPlain(uint16_t* d, const uint16_t* s, int32_t n) {
  // Runs from the last pixel to the first, so when d lies slightly after s in one buffer, each
  // source pixel is read before it is overwritten.
  for (int32_t i = n - 1; i >= 0; --i) d[i] = s[i] ? s[i] : d[i];
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
// The sixteen-pixel blocks of a transparent copy, one AVX2 register each:
// gives how many pixels it took (the rest is left to the caller's tail).
[[gnu::target("avx2")]] int32_t CopyTransparentBlocksWide(uint16_t* d, const uint16_t* s,
                                                         int32_t n) {
  // Compiled for AVX2 whatever the rest of the file targets, so it may run only after
  // UseWidePixelCopy() has said yes.
  const __m256i zero = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i clear = _mm256_cmpeq_epi16(a, zero);
    // One bit per byte, thus two per pixel: all 32 set means sixteen clear pixels, none set means
    // sixteen opaque ones.
    const uint32_t lanes = uint32_t(_mm256_movemask_epi8(clear));
    if (lanes == 0xFFFFFFFFu) continue;
    if (lanes == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), a);
      continue;
    }
    const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_or_si256(a, _mm256_and_si256(clear, under)));
  }
  // A multiple of 16: for n = 45 it is 32, leaving 13 pixels to the caller.
  return i;
}
}  // namespace
#endif

void SpanCopyTransparent(uint16_t* d, const uint16_t* s, int32_t n) {
#if defined(__SSE2__)
  // Eight pixels at a time: where the source is 0 the mask keeps the
  // destination, and elsewhere the source's bits are the result. Spans that
  // overlap (other than in place) keep the plain loop's order.
  const auto from = reinterpret_cast<uintptr_t>(s), to = reinterpret_cast<uintptr_t>(d);
  const uintptr_t bytes = n > 0 ? uintptr_t(n) * sizeof(uint16_t) : 0;
  // The byte ranges overlap when each starts before the other ends. Block loads and stores would
  // then give a different result from the pixel loop. With d equal to s each block rewrites only
  // itself, so that case stays on the fast path.
  if (d != s && to < from + bytes && from < to + bytes) return SpanCopyTransparentPlain(d, s, n);
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (UseWidePixelCopy()) i = CopyTransparentBlocksWide(d, s, n);
#endif
  // Continues at i. After the wide copy fewer than 16 pixels remain, so this loop does work only
  // when that copy was not used.
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
    const __m128i za = _mm_cmpeq_epi16(a, zero);
    const __m128i zb = _mm_cmpeq_epi16(b, zero);
    // Most of a window's art is wholly opaque or wholly clear, sixteen
    // pixels at a time: those blocks are stored, or left, without reading
    // what lies under them.
    const int clear = _mm_movemask_epi8(_mm_and_si128(za, zb));
    if (clear == 0xFFFF) continue;
    if (_mm_movemask_epi8(_mm_or_si128(za, zb)) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), b);
      continue;
    }
    // Mixed block: the source is 0 wherever its mask is set, so OR-ing in the masked destination
    // fills just those pixels.
    const __m128i da = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i db = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(a, _mm_and_si128(za, da)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8),
                     _mm_or_si128(b, _mm_and_si128(zb, db)));
  }
  // With n = 45 and i = 32, this takes pixels 32 to 39 and the last loop takes 40 to 44.
  if (i + 8 <= n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i da = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(a, _mm_and_si128(_mm_cmpeq_epi16(a, zero), da)));
    i += 8;
  }
  for (; i < n; ++i)
    if (s[i]) d[i] = s[i];
#else
  SpanCopyTransparentPlain(d, s, n);
#endif
}

void SpanStipple(uint16_t* d, const uint16_t* s, int32_t n) {
  // Switches between 0 and -1, so calls draw the odd and the even pixels in turn. Rows drawn as
  // one run each from the same column therefore form a checkerboard; an extra or skipped call
  // shifts the pattern.
  StippleParity = ~StippleParity;
  for (int32_t i = StippleParity == -1 ? 1 : 0; i < n; i += 2) {
    if (s[i]) d[i] = s[i];
  }
}

void SpanHue(uint16_t* d, const uint16_t* s, int32_t n) {
  // Source 0 is not skipped here: it is written as colour 0 of the hue.
  const ByGreen hue{HueColoursOf(CurrentHueIndex)};
  for (int32_t i = 0; i < n; ++i) d[i] = hue(s[i]);
}

void SpanHueByRed(uint16_t* d, const uint16_t* s, int32_t n) {
  // An index past the table falls back to entry 0, unlike in the other hued spans; a negative one
  // still leaves pixels unhued.
  const ByRed hue{HueColoursOf(CurrentHueIndex >= kHueCount ? 0 : CurrentHueIndex)};
  for (int32_t i = 0; i < n; ++i) d[i] = hue(s[i]);
}

void SpanPartialHue(uint16_t* d, const uint16_t* s, int32_t n) {
  const ByRed hue{HueColoursOf(CurrentHueIndex)};
  // Grey means three equal channels with bit 15 clear, such as 0x4210. Pixel 0 passes that test
  // too and gets colour 0 of the hue.
  for (int32_t i = 0; i < n; ++i) d[i] = IsGreyPixel(s[i]) ? hue(s[i]) : s[i];
}

void SpanHueGump(uint16_t* d, const uint16_t* s, int32_t n) {
  const ByRed hue{HueColoursOf(CurrentHueIndex)};
  for (int32_t i = 0; i < n; ++i) {
    if (s[i] == 0) continue;
    // The value 1 is kept as it is; its red channel is 0, so hueing would turn it into the hue's
    // colour 0.
    d[i] = s[i] == 1 ? 1 : hue(s[i]);
  }
}

void SpanPartialHueTransparent(uint16_t* d, const uint16_t* s, int32_t n) {
  const ByRed hue{HueColoursOf(CurrentHueIndex)};
  for (int32_t i = 0; i < n; ++i) {
    // Has to come before the grey test, because 0 counts as grey and would be painted.
    if (s[i] == 0) continue;
    d[i] = IsGreyPixel(s[i]) ? hue(s[i]) : s[i];
  }
}

void SpanHueBlend(uint16_t* d, const uint16_t* s, int32_t n) {
  const ByGreen hue{HueColoursOf(CurrentHueIndex)};
  const uint16_t* table = CurrentEffectBlendTable;
  // The source is hued first and then blended. The result may be 0, as BlendThrough does not set
  // the lowest bit.
  for (int32_t i = 0; i < n; ++i) d[i] = BlendThrough(table, d[i], hue(s[i]));
}

void SpanBlend(uint16_t* d, const uint16_t* s, int32_t n) {
  const uint16_t* table = CurrentEffectBlendTable;
  for (int32_t i = 0; i < n; ++i) d[i] = BlendThrough(table, d[i], s[i]);
}

void SpanTranslucent(uint16_t* d, const uint16_t* s, int32_t n) {
  // A quarter of the destination stays: red 8 under red 16 gives (8 + 48) / 4 = 14.
  for (int32_t i = 0; i < n; ++i) d[i] = ThreeQuarterOver(d[i], s[i]);
}

void SpanTranslucentLight(uint16_t* d, const uint16_t* s, int32_t n) {
  // Arguments swapped, so the destination keeps three quarters: red 8 under red 16 gives (16 + 24)
  // / 4 = 10.
  for (int32_t i = 0; i < n; ++i) d[i] = ThreeQuarterOver(s[i], d[i]);
}

void SpanHueTranslucent(uint16_t* d, const uint16_t* s, int32_t n) {
  const ByRed hue{HueColoursOf(CurrentHueIndex)};
  for (int32_t i = 0; i < n; ++i) d[i] = ThreeQuarterOver(d[i], hue(s[i]));
}

void SpanPartialHueTranslucent(uint16_t* d, const uint16_t* s, int32_t n) {
  const ByRed hue{HueColoursOf(CurrentHueIndex)};
  for (int32_t i = 0; i < n; ++i) {
    // Only grey pixels let the destination show through; coloured ones are copied opaque.
    d[i] = IsGreyPixel(s[i]) ? ThreeQuarterOver(d[i], hue(s[i])) : s[i];
  }
}

void SpanTranslucentTransparent(uint16_t* d, const uint16_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (s[i]) d[i] = ThreeQuarterOver(d[i], s[i]);
  }
}

void SpanHalfBlendTransparent(uint16_t* d, const uint16_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (s[i]) d[i] = HalfBlend(d[i], s[i]);
  }
}

void SpanHueTranslucentTransparent(uint16_t* d, const uint16_t* s, int32_t n) {
  const ByRed hue{HueColoursOf(CurrentHueIndex)};
  for (int32_t i = 0; i < n; ++i) {
    // Transparency is decided on the source pixel, before hueing.
    if (s[i]) d[i] = ThreeQuarterOver(d[i], hue(s[i]));
  }
}

void SpanPartialHueTranslucentTransparent(uint16_t* d, const uint16_t* s, int32_t n) {
  const ByRed hue{HueColoursOf(CurrentHueIndex)};
  for (int32_t i = 0; i < n; ++i) {
    if (s[i] == 0) continue;
    d[i] = IsGreyPixel(s[i]) ? ThreeQuarterOver(d[i], hue(s[i])) : s[i];
  }
}

void SpanTintReddish(uint16_t* d, const uint16_t* s, int32_t n) {
  const uint16_t blood = uint16_t(g_Config.censoredBloodColor);
  const int br = (blood >> 10) & 31, bg = (blood >> 5) & 31, bb = blood & 31;
  for (int32_t i = 0; i < n; ++i) {
    const int r = (s[i] >> 10) & 31, g = (s[i] >> 5) & 31, b = s[i] & 31;
    // Counts as reddish when red exceeds green and blue together. The pixel's red then sets the
    // brightness of the configured colour: red 31 keeps it whole, while red 15 means darkness 16
    // and turns a channel of 20 into 10.
    if (r > g + b) {
      const uint8_t* dark = DarknessTable[31 - r];
      d[i] = uint16_t(dark[br] << 10 | dark[bg] << 5 | dark[bb]);
    } else {
      d[i] = s[i];
    }
  }
}

void NoOp(uint16_t*, const uint16_t*, int32_t) {}
