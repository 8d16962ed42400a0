// The drawing hot paths: colour-keyed and plain copies beside SDL's blitter
// and memcpy, gump-art and static-art blits, and the two font engines.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/unicode_font.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "ui/sprite.h"

namespace {

// One full picture is 307,200 pixels, or 614,400 bytes at 16 bits each.
constexpr int kW = 640, kH = 480;

// Deterministic noise for transparency patterns.
struct Noise {
  // The seed is fixed and each picture function starts its own Noise, so equal arguments give
  // equal pictures. The SDL references depend on this to draw the same pixels as our code.
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    // Drops the low 8 bits, which repeat after at most 256 steps. Callers use the result's lowest
    // bit and small remainders, where that pattern would show.
    return state >> 8;
  }
};

// Half the pixels 0, at random places.
std::vector<uint16_t> SpeckledPixels(int w, int h) {
  Noise noise;
  std::vector<uint16_t> p(size_t(w) * h);
  // One draw decides whether the pixel is opaque and a second picks its colour. Colours lie in 1
  // to 0x7FFE, so an opaque pixel never equals the transparent value 0 and bit 15 stays clear.
  for (auto& v : p) v = (noise.Next() & 1) ? uint16_t(1 + noise.Next() % 0x7FFE) : 0;
  return p;
}

// Runs of 1 to 16 pixels, alternately opaque and transparent (about half).
std::vector<uint16_t> RunPixels(int w, int h) {
  Noise noise;
  std::vector<uint16_t> p(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    // Odd rows begin with an opaque run and even rows with a transparent one, so the left edge
    // shows both cases.
    bool opaque = (y & 1) != 0;
    for (int x = 0; x < w;) {
      const int n = 1 + int(noise.Next() % 16);
      const uint16_t c = opaque ? uint16_t(1 + noise.Next() % 0x7FFE) : 0;
      // A run has one colour and is cut at the right edge, so the last run of a row may be shorter
      // than n.
      for (int i = 0; i < n && x < w; ++i, ++x) p[size_t(y) * w + x] = c;
      opaque = !opaque;
    }
  }
  return p;
}

// A static's silhouette: one opaque span per row around the middle, split
// by a small gap on every third row, transparent margins.
std::vector<uint16_t> SilhouettePixels(int w, int h) {
  Noise noise;
  std::vector<uint16_t> p(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    // Needs w / 2 greater than 4, otherwise the remainder is taken by zero. For w = 44 half is 4
    // to 21, so the span is 8 to 42 pixels wide and at least one column stays transparent on each
    // side.
    const int half = 4 + int(noise.Next() % uint32_t(w / 2 - 4));
    for (int x = w / 2 - half; x < w / 2 + half; ++x) {
      p[size_t(y) * w + x] = uint16_t(1 + noise.Next() % 0x7FFE);
    }
    if (y % 3 == 0) {
      // The gap covers the 3 columns left of the middle, 19 to 21 for w = 44. As half is at least
      // 4, an opaque pixel always remains on its left and the row really has two spans.
      for (int x = w / 2 - 3; x < w / 2; ++x) p[size_t(y) * w + x] = 0;
    }
  }
  return p;
}

// Copies the pixels into a new 16-bit surface, which the caller must release with SDL_FreeSurface.
// With key set, SDL skips pixels of value 0, matching our transparent copies.
SDL_Surface* SurfaceOf(const std::vector<uint16_t>& pixels, int w, int h, bool key) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB555);
  for (int y = 0; y < h; ++y) {
    // Goes row by row because SDL may pad its rows, making the pitch larger than w * 2.
    std::memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch, &pixels[size_t(y) * w],
                size_t(w) * 2);
  }
  if (key) SDL_SetColorKey(s, SDL_TRUE, 0);
  return s;
}

// ---- colour-keyed and plain copies of a 640 x 480 picture -------------------

void BM_ColourKeyedCopy_Ours(benchmark::State& state) {
  const auto source = SpeckledPixels(kW, kH);
  std::vector<uint16_t> screen(size_t(kW) * kH, 0x1234);
  for (auto _ : state) {
    BlitImage(SpanCopyTransparent, source.data(), kW, kH, 0, 0, screen.data(), kW, kH);
    benchmark::DoNotOptimize(screen.data());
  }
  // Counts all pixels, transparent ones included, so the rate compares directly with SDL's.
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_ColourKeyedCopy_Ours);

void BM_ColourKeyedCopy_SDL(benchmark::State& state) {
  const auto source = SpeckledPixels(kW, kH);
  SDL_Surface* src = SurfaceOf(source, kW, kH, true);
  SDL_Surface* dst = SurfaceOf(std::vector<uint16_t>(size_t(kW) * kH, 0x1234), kW, kH, false);
  for (auto _ : state) {
    // Null rectangles mean the whole source, placed at the top left corner.
    SDL_BlitSurface(src, nullptr, dst, nullptr);
    benchmark::DoNotOptimize(dst->pixels);
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_ColourKeyedCopy_SDL);

void BM_PlainCopy_Ours(benchmark::State& state) {
  const auto source = SpeckledPixels(kW, kH);
  std::vector<uint16_t> screen(size_t(kW) * kH);
  for (auto _ : state) {
    // SpanCopy writes the zeros too, so the speckled source costs the same as any other picture
    // and memcpy is a fair reference.
    BlitImage(SpanCopy, source.data(), kW, kH, 0, 0, screen.data(), kW, kH);
    benchmark::DoNotOptimize(screen.data());
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}
BENCHMARK(BM_PlainCopy_Ours);

void BM_PlainCopy_Memcpy(benchmark::State& state) {
  const auto source = SpeckledPixels(kW, kH);
  std::vector<uint16_t> screen(size_t(kW) * kH);
  for (auto _ : state) {
    // One call for the whole picture, possible because neither buffer has padding between rows.
    std::memcpy(screen.data(), source.data(), source.size() * 2);
    benchmark::DoNotOptimize(screen.data());
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}
BENCHMARK(BM_PlainCopy_Memcpy);

// ---- gump art: 256 x 256 with transparent runs ---------------------------------

constexpr int kGumpId = 1;
constexpr int kGumpSize = 256;

void RegisterBenchGump() {
  // The benchmark function is entered for each argument and again while the library settles the
  // iteration count, but the art needs registering only once.
  static bool done = false;
  if (done) return;
  done = true;
  testdata::RegisterGumpArt(
      kGumpId, testdata::EncodeGumpArt(kGumpSize, kGumpSize, RunPixels(kGumpSize, kGumpSize)));
}

// range(0): 0 unclipped, 1 clipped to a quarter-sized window in its middle.
void BM_DrawGump(benchmark::State& state) {
  RegisterBenchGump();
  std::vector<uint16_t> screen(size_t(kW) * kH, 0x1234);
  const bool clipped = state.range(0) != 0;
  // The gump is drawn at (100, 100), so the clip from 164 to 292 shows its middle 128 x 128
  // pixels, a quarter of its area.
  const GumpRect clip =
      clipped ? GumpRect{100 + 64, 100 + 64, 100 + 192, 100 + 192} : GumpRect{0, 0, kW, kH};
  for (auto _ : state) {
    DrawGumpClipped(SpanCopyTransparent, kGumpId, clip, 100, 100, screen.data(), kW, kH);
    benchmark::DoNotOptimize(screen.data());
  }
  // Only pixels inside the clip are counted, so the two variants' rates can be compared per
  // visible pixel.
  state.SetItemsProcessed(state.iterations() * (clipped ? 128 * 128 : kGumpSize * kGumpSize));
}
BENCHMARK(BM_DrawGump)->Arg(0)->Arg(1);

void BM_DrawGump_SDL(benchmark::State& state) {
  SDL_Surface* src = SurfaceOf(RunPixels(kGumpSize, kGumpSize), kGumpSize, kGumpSize, true);
  SDL_Surface* dst = SurfaceOf(std::vector<uint16_t>(size_t(kW) * kH, 0x1234), kW, kH, false);
  const bool clipped = state.range(0) != 0;
  // SDL gets the clipped case as a smaller source rectangle: starting at 64 and 128 wide, it
  // selects the same pixels as the clip in BM_DrawGump.
  SDL_Rect from = clipped ? SDL_Rect{64, 64, 128, 128} : SDL_Rect{0, 0, kGumpSize, kGumpSize};
  for (auto _ : state) {
    // Rebuilt in each iteration because SDL_BlitSurface writes the final rectangle back into it.
    // Its width and height are ignored on input.
    SDL_Rect to{100 + from.x, 100 + from.y, 0, 0};
    SDL_BlitSurface(src, &from, dst, &to);
    benchmark::DoNotOptimize(dst->pixels);
  }
  state.SetItemsProcessed(state.iterations() * from.w * from.h);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_DrawGump_SDL)->Arg(0)->Arg(1);

// ---- static art: 44 x 90 ----------------------------------------------------------

// range(0): 0 inside the clip, 1 half clipped (the clip's left edge crosses
// its middle); range(1): 0 a silhouette, 1 random runs of 1 to 16 pixels.
std::vector<uint16_t> StaticPicture(int64_t kind) {
  // Both static benchmarks take their picture from here, and the fixed noise seed makes it
  // identical for the two.
  return kind == 0 ? SilhouettePixels(44, 90) : RunPixels(44, 90);
}

void BM_BlitRleImageClipped(benchmark::State& state) {
  const std::vector<uint8_t> record =
      testdata::EncodeStaticArt(44, 90, StaticPicture(state.range(1)));
  // Decoding happens once, before the loop, so only the blit is timed.
  const ArtRleImage image = *ArtRleImage::FromRecord(record);
  std::vector<uint16_t> screen(size_t(kW) * kH, 0x1234);
  // The blit call has no destination argument; it draws into the target set here, so this must
  // come first.
  SetBlitTarget(screen.data(), kW, kH);
  const bool half = state.range(0) != 0;
  // The picture starts at x 200 and is 44 wide, so a left edge of 222 hides its first 22 columns.
  const GumpRect clip = half ? GumpRect{222, 0, kW, kH} : GumpRect{0, 0, kW, kH};
  for (auto _ : state) {
    BlitRleImageClipped(SpanCopy, &image, clip, 200, 200);
    benchmark::DoNotOptimize(screen.data());
  }
  state.SetItemsProcessed(state.iterations() * (half ? 22 : 44) * 90);
}
BENCHMARK(BM_BlitRleImageClipped)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

void BM_BlitStatic_SDL(benchmark::State& state) {
  SDL_Surface* src = SurfaceOf(StaticPicture(state.range(1)), 44, 90, true);
  SDL_Surface* dst = SurfaceOf(std::vector<uint16_t>(size_t(kW) * kH, 0x1234), kW, kH, false);
  const bool half = state.range(0) != 0;
  // Skips the same 22 columns through the source rectangle. The destination below moves right by
  // from.x, so the visible half lands at x 222 as in our version.
  SDL_Rect from = half ? SDL_Rect{22, 0, 22, 90} : SDL_Rect{0, 0, 44, 90};
  for (auto _ : state) {
    SDL_Rect to{200 + from.x, 200, 0, 0};
    SDL_BlitSurface(src, &from, dst, &to);
    benchmark::DoNotOptimize(dst->pixels);
  }
  state.SetItemsProcessed(state.iterations() * from.w * from.h);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_BlitStatic_SDL)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

// ---- fonts ---------------------------------------------------------------------------

int BenchWidth(int c) { return c == ' ' ? 3 : 4 + c % 4; }

void BM_DrawAsciiTextWrapped(benchmark::State& state) {
  // Only slot 1 gets a font, and the other slots stay empty. Its glyph widths come from
  // BenchWidth: 3 for a space, otherwise 4 to 7 depending on the character code.
  std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(kAsciiFontSlots);
  slots[1] = testdata::MakeBlockAsciiFont(BenchWidth, 12, 3, 0x4210);
  InstallAsciiFonts(testdata::EncodeAsciiFonts(slots));
  std::string text;
  while (text.size() < 255) text += "the quick brown fox jumps over a lazy dog ";
  // The phrase has 42 characters, so seven copies make 294, which are cut to exactly 255, the
  // count reported as items.
  text.resize(255);
  std::vector<uint16_t> screen(size_t(kW) * kH);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawAsciiTextWrapped(10, 10, 1, 0, text, 200, screen.data(), kW,
                                                  GumpRect{0, 0, kW, kH}, 0, 0, false));
  }
  state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_DrawAsciiTextWrapped);

const std::vector<uint8_t>& BenchUnicodeFont() {
  // Static, so the font is encoded once and the returned reference stays valid for the whole run.
  static const std::vector<uint8_t> bytes =
      testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
  return bytes;
}

std::u16string BenchUnicodeText(size_t units) {
  std::u16string text;
  // Two characters outside ASCII in each 45-unit phrase make the text reach beyond the low glyphs.
  // Each takes a single UTF-16 unit, so the cut below cannot split a character.
  const std::u16string words = u"the quick brown fox jumps over a lazy dog \u4E00\u4E00 ";
  while (text.size() < units) text += words;
  text.resize(units);
  return text;
}

void BM_DrawUnicodeText(benchmark::State& state) {
  InstallUnicodeFont(1, BenchUnicodeFont());
  // The style is shared state that the draw call does not take as an argument, so each font
  // benchmark sets it for itself.
  SetUnicodeFontStyle(0);
  const std::u16string text = BenchUnicodeText(200);
  std::vector<uint16_t> screen(size_t(kW) * kH);
  for (auto _ : state) {
    DrawUnicodeText(screen.data(), kW, text, 0, 100, 0x7FFF, GumpRect{0, 0, kW, kH});
    benchmark::DoNotOptimize(screen.data());
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_DrawUnicodeText);

void BM_FindUnicodeWrapPosition(benchmark::State& state) {
  InstallUnicodeFont(1, BenchUnicodeFont());
  SetUnicodeFontStyle(0);
  const std::u16string text = BenchUnicodeText(1000);
  // The width limit of 1,048,576 is far more than 1000 characters can fill, so the search has to
  // measure the whole text instead of stopping at an early break.
  for (auto _ : state) benchmark::DoNotOptimize(FindUnicodeWrapPosition(text, 1 << 20));
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FindUnicodeWrapPosition);

}  // namespace
