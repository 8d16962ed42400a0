// The light pass: a darkness buffer per 64 x 48 tile starts at the ambient
// darkness, every light source subtracts its shape, and each pixel's
// channels are scaled by the result.
#include "view/light.h"

#include <algorithm>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Set only where the compiler can build single functions for AVX2 with a target attribute and ask
// the processor about it at run time, so the rest of the file needs no AVX2 build flag.
#define VL_LIGHT_WIDE 1
#endif

#include "core/data_files.h"
#include "core/options.h"
#include "core/session.h"
#include "ui/draw.h"
#include "ui/blit.h"
#include "view/world_view.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/walk.h"
#include "view/object_draw.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

namespace {

// One tile is 3072 pixels, which fixes the size of the darkness buffer that LightPass keeps on the
// stack.
constexpr int32_t kTileW = 64, kTileH = 48;
constexpr int32_t kLightIds = 100;
// No shape is larger than this on a side; bigger records count as absent.
constexpr int32_t kMaxShapeSide = 1024;

// The spans are what the lookups read; the mappings are held only to keep that memory alive. After
// SetLightData alone the spans point at the caller's memory, which must then outlive its use here.
struct LightFiles {
  std::unique_ptr<CMappedFile> indexFile, shapeFile;
  std::span<const uint8_t> index, shapes;
};
LightFiles g_Light;

// The curves of the coloured appliers, indexed by intensity 0..31.
constexpr uint8_t kT1[32] = {0,  1,  2,  4,  6,  8,  11, 14, 17, 20, 23, 26, 29, 30, 31, 31,
                             31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
// Nothing below intensity 8 passes this curve, so a light drawn with it has a smaller visible
// radius than its shape. kT3 starts later still, at 16, and kT4 at 24, where it reaches only 8 at
// full intensity.
constexpr uint8_t kT2[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1,  1,  2,  2,  3,  3,  4,  4,
                             5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 25, 27};
constexpr uint8_t kT3[32] = {0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                             1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
constexpr uint8_t kT4[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// Both ends belong to the range.
bool InRange(int32_t g, int32_t a, int32_t b) { return g >= a && g <= b; }

// A source as the pass applies it: its shape's view rectangle.
struct PlacedLight {
  // Half open and not clipped to the view, so left and top may be negative. LightPass subtracts
  // them to find the matching shape byte.
  GumpRect rect;
  // Its bytes point into the light data and are not copied, so the data must stay loaded while the
  // pass runs.
  LightShape shape;
  // 0 selects the default case of ApplyColoured, which lowers all three channels alike.
  int32_t code = 0;
};

// The object that carries the light: the holder of a held item.
CWorldObject* CarrierOf(CStaticObject* object) {
  // Only one level is followed: the parent's own parent is not looked up.
  if (object->IsDynamic() && object->parent != nullptr) return object->parent;
  return object;
}

// The light id, or -1 when the source casts none.
int32_t LightIdOf(CStaticObject* object, CWorldObject* carrier, bool colouredRules) {
  const StaticTileEntry* tile = GetStaticTileEntry(object->graphic);
  // A source that is its own carrier has its id in its direction field. A held one takes it from
  // the hue field of its tile entry, and without an entry it casts nothing.
  int32_t id = carrier == object ? object->direction : (tile ? tile->hue : -1);
  // Under the coloured rules the flag overrides either choice above: a held item with hue 5 and
  // quality 1 gives id 5 in the mono pass and 1 in the coloured one.
  if (colouredRules && tile && (tile->flags & 0x10u)) id = tile->quality;
  return id >= 0 && id < kLightIds ? id : -1;
}

// The shape's top-left in view coordinates.
void ShapeOrigin(CWorldObject* carrier, const LightShape& shape, int32_t& left, int32_t& top) {
  const WorldScreenPoint corner = WorldViewCorner();
  // One step in x moves the point 22 pixels right and 22 down; one step in y moves it 22 left and
  // 22 down.
  const int32_t sx = (carrier->x - carrier->y + FacetWidth()) * 22 - corner.x;
  const int32_t sy = (carrier->x + carrier->y) * 22 + 20 - corner.y;
  int32_t ax = sx, ay = sy;
  if (!carrier->IsMobile()) {
    // Each unit of z lifts the light by 4 pixels: at z 5 the anchor is sy + 23 - 20, or sy + 3.
    ay = sy + 23 - 4 * carrier->z;
  } else {
    auto* m = static_cast<CMobile*>(carrier);
    const int32_t z = m->GetDrawZ();
    // The two offsets have opposite signs: the player's step offset is added, while another
    // mobile's pixel offset is subtracted. Swapping them would make the light drift against the
    // walking figure.
    if (carrier->IsPlayer()) {
      int32_t ox = 0, oy = 0;
      GetPlayerStepOffset(ox, oy);
      ax = sx + ox + 1;
      ay = sy - 4 * z + oy;
    } else {
      ax = sx - m->pixelOffsetX + 1;
      ay = sy - 4 * z - m->pixelOffsetY;
    }
  }
  // The shape is centred on the anchor across, and its middle lies 22 pixels above the anchor. The
  // pass and InvalidateLightSourceRect both take their rectangle from here, so redrawn and lit
  // areas agree.
  left = ax - shape.width / 2;
  top = ay - shape.height / 2 - 22;
}

// A roof (anything solid well above the carrier on the tile to its
// south-east) keeps the light in.
bool IsUnderRoof(const CWorldObject* carrier) {
  const int32_t tx = carrier->x + 1, ty = carrier->y + 1;
  // A tile outside the grid window cannot be looked up, so it counts as open sky.
  if (!IsTileInGridWindow(tx, ty)) return false;
  for (CWorldObject* e = CellHead(tx & 63, ty & 63); e; e = e->cellNext) {
    // Cells are addressed by the low six bits, so tiles 64 apart share one: x 70 and x 134 both
    // land in column 6. Without this test an object on a distant tile could pass for a roof.
    if (e->x != tx || e->y != ty) continue;
    // The margin is strict: over a carrier at z 0 an object at z 4 is passed over and one at z 5
    // can count.
    if (e->z <= carrier->z + 4 || e->IsMobile() || e->IsDrawSlice() || e->IsHiddenFromView())
      continue;
    // Land blocks whatever its flags; anything else blocks only when flag 0x4 is not set.
    if (e->IsLand() || !(e->GetTileFlags() & 0x4u)) return true;
  }
  return false;
}

// Every source whose shape meets `rect`.
void CollectLights(const GumpRect& rect, bool coloured, std::vector<PlacedLight>& out) {
  // Cleared before the early return, because the caller reuses the vector and would otherwise
  // apply the lights of an earlier pass.
  out.clear();
  if (g_Light.index.empty()) return;
  for (CStaticObject* o = g_LightListHead; o; o = o->lightNext) {
    CWorldObject* carrier = CarrierOf(o);
    // Placement and visibility are asked of the carrier, since a held item shines from its
    // holder's position.
    if (!carrier->placed || carrier->IsHiddenFromView()) continue;
    if (IsUnderRoof(carrier)) continue;
    int32_t id = LightIdOf(o, carrier, coloured);
    // These two ranges use shape 2 whatever id their own data gives. They are also the ranges to
    // which LightColourCode assigns code 1, the light that lowers green alone.
    if (coloured && (InRange(o->graphic, 15874, 15883) || InRange(o->graphic, 14612, 14633)))
      id = 2;
    PlacedLight light;
    if (id < 0 || !GetLightShape(id, light.shape)) continue;
    int32_t left = 0, top = 0;
    ShapeOrigin(carrier, light.shape, left, top);
    light.rect = GumpRect{left, top, left + light.shape.width, top + light.shape.height};
    // Rectangles that merely touch do not meet: a light whose right edge is 100 adds nothing to a
    // view that starts at 100.
    if (light.rect.right <= rect.left || light.rect.left >= rect.right ||
        light.rect.bottom <= rect.top || light.rect.top >= rect.bottom)
      continue;
    light.code = coloured ? LightColourCode(o->graphic) : 0;
    out.push_back(light);
  }
}

// The byte is read as signed: 200 is -56 and gives 0, while 40 gives 31. The result can therefore
// index the 32-entry curves directly.
inline int32_t Intensity(uint8_t byte) { return std::clamp<int32_t>(int8_t(byte), 0, 31); }
// Stops at 0; a plain byte subtraction would wrap, turning 5 less 9 into 252 and overrunning
// DarknessTable.
inline uint8_t Lower(uint8_t d, int32_t amount) { return uint8_t(std::max(int32_t(d) - amount, 0)); }

// Takes 5-bit channels in both formats. In 565 green goes to bits 6 to 10 and its lowest bit stays
// 0, so (1, 1, 1) packs to 2113, against 1057 in 555.
inline uint16_t Pack(uint32_t r, uint32_t g, uint32_t b, bool to565) {
  return to565 ? uint16_t(r << 11 | g << 6 | b) : uint16_t(r << 10 | g << 5 | b);
}

#if defined(__SSE2__)
// Eight pixels' channels scaled by (32 - darkness) / 32, the darkness of
// each channel in 16-bit lanes; the same arithmetic DarknessTable holds.
inline __m128i ShadeEight(__m128i p, __m128i keepR, __m128i keepG, __m128i keepB, bool to565) {
  const __m128i c31 = _mm_set1_epi16(31);
  // The largest product is 31 * 32 = 992, so the low half of the multiplication holds all of it. A
  // channel of 20 at darkness 8 gives 20 * 24 = 480, and 480 >> 5 is 15.
  const __m128i r = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(p, 10), c31), keepR), 5);
  const __m128i g = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), c31), keepG), 5);
  const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(p, c31), keepB), 5);
  if (to565)
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 6)), b);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 10), _mm_slli_epi16(g, 5)), b);
}
// 32 less eight darkness bytes, widened to 16-bit lanes.
inline __m128i KeepOf(const uint8_t* dark) {
  // Reads exactly eight bytes, so the last full turn does not run past the darkness row.
  const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dark));
  return _mm_sub_epi16(_mm_set1_epi16(32), _mm_unpacklo_epi8(d, _mm_setzero_si128()));
}
// Unaligned access, because a tile's row may start at any pixel.
inline __m128i Load8(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store8(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

}  // namespace

// Pixels are read as 555 even when 565 is written, and in place. Each pixel may therefore be
// shaded only once per pass: a second run would take 565 bits for 555 channels. Each darkness
// value picks a table row and must lie in 0..31.
void ShadePixelsMonoPlain(uint16_t* pixels, const uint8_t* dark, int32_t count, bool to565) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    const uint8_t* t = DarknessTable[dark[i]];
    pixels[i] = Pack(t[(p >> 10) & 31], t[(p >> 5) & 31], t[p & 31], to565);
  }
}

// Differs from the mono form only in that each channel takes its table row from its own plane.
void ShadePixelsColouredPlain(uint16_t* pixels, const uint8_t* darkR, const uint8_t* darkG,
                              const uint8_t* darkB, int32_t count, bool to565) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    pixels[i] = Pack(DarknessTable[darkR[i]][(p >> 10) & 31], DarknessTable[darkG[i]][(p >> 5) & 31],
                     DarknessTable[darkB[i]][p & 31], to565);
  }
}

void ShadePixelsMono(uint16_t* pixels, const uint8_t* dark, int32_t count, bool to565) {
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i keep = KeepOf(dark + i);
    Store8(pixels + i, ShadeEight(Load8(pixels + i), keep, keep, keep, to565));
  }
#endif
  // Finishes what the blocks of eight left: of 20 pixels the last 4. Without SSE2 i is still 0 and
  // this does the whole row.
  ShadePixelsMonoPlain(pixels + i, dark + i, count - i, to565);
}

void ShadePixelsColoured(uint16_t* pixels, const uint8_t* darkR, const uint8_t* darkG,
                         const uint8_t* darkB, int32_t count, bool to565) {
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8)
    Store8(pixels + i, ShadeEight(Load8(pixels + i), KeepOf(darkR + i), KeepOf(darkG + i),
                                  KeepOf(darkB + i), to565));
#endif
  ShadePixelsColouredPlain(pixels + i, darkR + i, darkG + i, darkB + i, count - i, to565);
}

void ShadePixelsUniformNarrow(uint16_t* pixels, int32_t dark, int32_t count, bool to565) {
  // The value indexes DarknessTable and sets the multiplier, so it is brought into range first,
  // also for direct callers.
  dark = std::clamp(dark, 0, 31);
  int32_t i = 0;
#if defined(__SSE2__)
  // Each channel in place: (c << s) * (32 - d) * 2^11 / 2^16 is
  // (c * (32 - d) / 32) << s with the bits below s to mask away, and
  // 32 - d fits the 16-bit multiplier's lanes shifted by 11 for d >= 1.
  const __m128i factor = _mm_set1_epi16(int16_t(uint16_t((32 - dark) << 11)));
  const __m128i maskR = _mm_set1_epi16(0x7C00), maskG = _mm_set1_epi16(0x03E0), maskB = _mm_set1_epi16(0x001F);
  const __m128i keep = _mm_set1_epi16(32);
  auto shade = [&](__m128i p) {
    // At darkness 0 the factor would be 32 << 11 = 65536, which is 0 in 16 bits and would turn
    // every pixel black. The general form handles this case instead.
    if (dark == 0) return ShadeEight(p, keep, keep, keep, to565);
    const __m128i r = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(p, maskR), factor), maskR);
    const __m128i g = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(p, maskG), factor), maskG);
    // Blue starts at bit 0, so its fraction drops out with the low half and needs no mask. At
    // darkness 8 the factor is 49152, and 20 * 49152 >> 16 is 15, as in the table.
    const __m128i b = _mm_mulhi_epu16(_mm_and_si128(p, maskB), factor);
    const __m128i rg = _mm_or_si128(r, g);
    // Going from 555 to 565 moves red and green up by the same single bit, so one shift serves
    // both; blue stays where it is.
    return _mm_or_si128(to565 ? _mm_slli_epi16(rg, 1) : rg, b);
  };
  if (count >= 8) {
    // The last eight pixels are read before anything is written and go
    // in one turn at the end, over pixels shaded already to the same
    // values.
    const __m128i last = Load8(pixels + count - 8);
    // With 20 pixels the loop writes 0 to 15 and the final turn 12 to 19. Pixels 12 to 15 come out
    // the same because they are shaded from the saved originals, not from the loop's results.
    for (; i + 8 <= count; i += 8) Store8(pixels + i, shade(Load8(pixels + i)));
    if (i < count) Store8(pixels + count - 8, shade(last));
    return;
  }
#endif
  // With SSE2 only runs shorter than eight pixels get here; without it, all of them do.
  const uint8_t* t = DarknessTable[dark];
  for (; i < count; ++i) {
    const uint32_t p = pixels[i];
    pixels[i] = Pack(t[(p >> 10) & 31], t[(p >> 5) & 31], t[p & 31], to565);
  }
}

#if defined(VL_LIGHT_WIDE)
bool HaveWideUniformShading() {
  // The processor is asked once and the answer kept, as this is consulted for every row of an
  // unlit stretch.
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

namespace {
// Sixteen pixels by one darkness: the narrow form's arithmetic.
[[gnu::target("avx2")]] inline __m256i ShadeSixteen(__m256i p, int32_t dark, __m256i factor, bool to565) {
  const __m256i maskR = _mm256_set1_epi16(0x7C00), maskG = _mm256_set1_epi16(0x03E0);
  const __m256i maskB = _mm256_set1_epi16(0x001F);
  __m256i rg, b;
  if (dark == 0) {
    // At darkness 0 the channels stay: 555 loses only the top bit, 565
    // moves red and green up by one.
    rg = _mm256_and_si256(p, _mm256_set1_epi16(0x7FE0));
    b = _mm256_and_si256(p, maskB);
  } else {
    const __m256i r = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(p, maskR), factor), maskR);
    const __m256i g = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(p, maskG), factor), maskG);
    rg = _mm256_or_si256(r, g);
    b = _mm256_mulhi_epu16(_mm256_and_si256(p, maskB), factor);
  }
  return _mm256_or_si256(to565 ? _mm256_slli_epi16(rg, 1) : rg, b);
}
}  // namespace

// The same arithmetic on 16 pixels a turn.
[[gnu::target("avx2")]] void ShadePixelsUniformWide(uint16_t* pixels, int32_t dark, int32_t count,
                                                    bool to565) {
  dark = std::clamp(dark, 0, 31);
  // The closing turn reads the sixteen pixels before the end, which for a shorter run would begin
  // ahead of the buffer.
  if (count < 16) {
    ShadePixelsUniformNarrow(pixels, dark, count, to565);
    return;
  }
  // The max only keeps the shift within 16 bits; at darkness 0 ShadeSixteen does not use the
  // factor.
  const __m256i factor = _mm256_set1_epi16(int16_t(uint16_t((32 - std::max(dark, 1)) << 11)));
  // As in the narrow form, the last sixteen pixels are read first and go
  // in one turn at the end.
  auto* const lastAt = reinterpret_cast<__m256i*>(pixels + count - 16);
  const __m256i last = _mm256_loadu_si256(lastAt);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    auto* at = reinterpret_cast<__m256i*>(pixels + i);
    _mm256_storeu_si256(at, ShadeSixteen(_mm256_loadu_si256(at), dark, factor, to565));
  }
  // For 40 pixels the loop covers 0 to 31 and this turn 24 to 39, again from the originals.
  if (i < count) _mm256_storeu_si256(lastAt, ShadeSixteen(last, dark, factor, to565));
}
#else
bool HaveWideUniformShading() { return false; }
// Keeps the name callable in builds without the wide form.
void ShadePixelsUniformWide(uint16_t* pixels, int32_t dark, int32_t count, bool to565) {
  ShadePixelsUniformNarrow(pixels, dark, count, to565);
}
#endif

void ShadePixelsUniform(uint16_t* pixels, int32_t dark, int32_t count, bool to565) {
  if (HaveWideUniformShading()) ShadePixelsUniformWide(pixels, dark, count, to565);
  else ShadePixelsUniformNarrow(pixels, dark, count, to565);
}

void LowerDarknessByShapePlain(uint8_t* dark, const uint8_t* shape, int32_t count) {
  for (int32_t i = 0; i < count; ++i) dark[i] = Lower(dark[i], Intensity(shape[i]));
}

void LowerDarknessByShape(uint8_t* dark, const uint8_t* shape, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  // The shape's bytes are signed: below 0 lights nothing, above 31 as 31.
  const __m128i zero = _mm_setzero_si128(), c31 = _mm_set1_epi8(31);
  for (; i + 16 <= count; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shape + i));
    // The compare marks negative bytes and the and-not turns them to 0, so the unsigned minimum
    // that follows cannot take 200 for a strong light. The subtraction below saturates: darkness
    // 20 less 31 is 0.
    const __m128i v = _mm_min_epu8(_mm_andnot_si128(_mm_cmplt_epi8(s, zero), s), c31);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dark + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dark + i), _mm_subs_epu8(d, v));
  }
#endif
  LowerDarknessByShapePlain(dark + i, shape + i, count - i);
}

namespace {

// Subtracts a coloured source's shape from the R, G, B darkness.
void ApplyColoured(uint8_t& r, uint8_t& g, uint8_t& b, int32_t code, int32_t v) {
  // The value v must already be in 0..31, as it indexes the curves. Darkness left in a channel
  // dims that channel, so the channels lowered most give the light its tint.
  switch (code) {
    case 62: r = Lower(r, kT2[v]); g = Lower(g, kT2[v]); b = Lower(b, kT2[v]); break;
    // At v 20 blue loses 20 and red and green 10 each.
    case 2: r = Lower(r, v >> 1); g = Lower(g, v >> 1); b = Lower(b, v); break;
    case 1: g = Lower(g, kT3[v]); break;
    case 6: r = Lower(r, kT4[v]); b = Lower(b, kT3[v]); break;
    // At v 10 the curve gives 23, so red loses 23 and green 11.
    case 30: r = Lower(r, kT1[v]); g = Lower(g, kT1[v] >> 1); break;
    case 31: r = Lower(r, kT3[v]); g = Lower(g, kT3[v] >> 1); break;
    case 40: r = Lower(r, v); break;
    case 60: r = Lower(r, kT3[v]); g = Lower(g, kT3[v]); break;
    case 61: r = Lower(r, kT2[v]); g = Lower(g, kT2[v]); break;
    default: r = Lower(r, v); g = Lower(g, v); b = Lower(b, v); break;
  }
}

// The pass works in tiles of 64 x 48 pixels. A tile no source reaches
// takes the ambient darkness straight; any other gets a darkness buffer
// (one plane, or R, G and B planes) that starts at the ambient darkness and
// loses every source's shape before its pixels are shaded.
template <bool kColoured>
void LightPass(uint16_t* base, int32_t pitch, const GumpRect& rect) {
  if (base == nullptr || rect.left >= rect.right || rect.top >= rect.bottom) return;
  const int32_t ambient = AmbientDarkness(kColoured);
  // Kept between passes so that its storage is reused; CollectLights empties it first.
  thread_local std::vector<PlacedLight> lights;
  CollectLights(rect, kColoured, lights);
  const bool to565 = IsUse565();
  // Nothing to darken, lighten or convert.
  if (ambient == 0 && lights.empty() && !to565) return;
  constexpr int32_t kChannels = kColoured ? 3 : 1;
  constexpr size_t kPlane = size_t(kTileW) * kTileH;
  // The planes always start kPlane apart, even for a smaller tile at the edge, while the rows
  // inside a plane are packed by the tile's actual width.
  uint8_t dark[kPlane * kChannels];
  for (int32_t ty = rect.top; ty < rect.bottom; ty += kTileH) {
    const int32_t th = std::min(kTileH, rect.bottom - ty);
    // Compares rectangles only: a tile that meets just the zero bytes of a shape still counts as
    // lit and takes the buffered path, with the same result as the ambient one.
    auto isLit = [&](int32_t tx, int32_t tw) {
      for (const PlacedLight& light : lights) {
        if (std::max(tx, light.rect.left) < std::min(tx + tw, light.rect.right) &&
            std::max(ty, light.rect.top) < std::min(ty + th, light.rect.bottom))
          return true;
      }
      return false;
    };
    for (int32_t tx = rect.left, tw = 0; tx < rect.right; tx += tw) {
      tw = std::min(kTileW, rect.right - tx);
      // The base pointer is the pixel at the rectangle's top left, not at the view's, and the
      // pitch counts pixels.
      uint16_t* tile = base + int64_t(ty - rect.top) * pitch + (tx - rect.left);
      if (!isLit(tx, tw)) {
        // The unlit tiles that follow on this band take the same darkness:
        // their rows are shaded in one stretch each.
        int32_t end = tx + tw;
        while (end < rect.right && !isLit(end, std::min(kTileW, rect.right - end)))
          end += std::min(kTileW, rect.right - end);
        // Widening tw makes the loop step over the whole stretch. It may now exceed kTileW, which
        // is harmless because this branch does not touch the darkness buffer.
        tw = end - tx;
        for (int32_t y = 0; y < th; ++y) ShadePixelsUniform(tile + int64_t(y) * pitch, ambient, tw, to565);
        continue;
      }
      const size_t area = size_t(tw) * size_t(th);
      // Runs again for every lit tile, since the buffer still holds the darkness of the one
      // before.
      for (int32_t c = 0; c < kChannels; ++c) std::fill_n(dark + kPlane * size_t(c), area, uint8_t(ambient));
      for (const PlacedLight& light : lights) {
        const int32_t l = std::max(tx, light.rect.left), r = std::min(tx + tw, light.rect.right);
        const int32_t t = std::max(ty, light.rect.top), b = std::min(ty + th, light.rect.bottom);
        // The list covers the whole rectangle, so a light may miss this tile; without the test its
        // negative extents would be converted to huge sizes.
        if (l >= r || t >= b) continue;
        for (int32_t y = t; y < b; ++y) {
          // Finds the shape byte for the clipped corner: a light whose left is -10 starts at
          // column 10 of its shape in a tile at x 0.
          const uint8_t* s = light.shape.bytes + size_t(y - light.rect.top) * size_t(light.shape.width) +
                             size_t(l - light.rect.left);
          const size_t at = size_t(y - ty) * size_t(tw) + size_t(l - tx);
          if constexpr (kColoured) {
            for (int32_t x = 0; x < r - l; ++x)
              ApplyColoured(dark[at + size_t(x)], dark[kPlane + at + size_t(x)],
                            dark[2 * kPlane + at + size_t(x)], light.code, Intensity(s[x]));
          } else {
            LowerDarknessByShape(dark + at, s, r - l);
          }
        }
      }
      // Shading waits until every light has been subtracted, because it overwrites the pixels and
      // may change their format. Overlapping lights thus add up in the buffer and each pixel is
      // scaled once.
      for (int32_t y = 0; y < th; ++y) {
        uint16_t* row = tile + int64_t(y) * pitch;
        const size_t at = size_t(y) * size_t(tw);
        if constexpr (kColoured)
          ShadePixelsColoured(row, dark + at, dark + kPlane + at, dark + 2 * kPlane + at, tw, to565);
        else
          ShadePixelsMono(row, dark + at, tw, to565);
      }
    }
  }
}

}  // namespace

void SetLightData(std::span<const uint8_t> index, std::span<const uint8_t> shapes) {
  // Index and shapes are useful only together, so one empty span clears both. CollectLights then
  // returns at its test for an empty index.
  if (index.empty() || shapes.empty()) {
    g_Light.index = {};
    g_Light.shapes = {};
    return;
  }
  g_Light.index = index;
  g_Light.shapes = shapes;
}

void LoadLightData() {
  // Earlier data goes first, so a failed load leaves no lights rather than stale ones.
  FreeLightData();
  auto index = std::make_unique<CMappedFile>(MakeDataFilePath("lightidx.mul"));
  auto shapes = std::make_unique<CMappedFile>(MakeDataFilePath("light.mul"));
  const uint8_t* iv = index->Map(false);
  const uint8_t* sv = shapes->Map(false);
  // Without either file light sources are ignored.
  if (iv == nullptr || sv == nullptr) return;
  SetLightData({iv, size_t(index->Size())}, {sv, size_t(shapes->Size())});
  // Moving the pointers hands over ownership without moving the mapped file objects, so the spans
  // just set stay valid. On the early return above, both files are released with the locals.
  g_Light.indexFile = std::move(index);
  g_Light.shapeFile = std::move(shapes);
}

void FreeLightData() {
  // The spans go before the mappings they may point into, so they are never left referring to
  // unmapped memory.
  g_Light.index = {};
  g_Light.shapes = {};
  g_Light.indexFile.reset();
  g_Light.shapeFile.reset();
}

// Each check must pass before the shape is written, so on false the caller's shape is unchanged.
// The pointer returned is valid only until the light data is freed or replaced.
bool GetLightShape(int32_t id, LightShape& shape) {
  if (id < 0 || id >= kLightIds) return false;
  const size_t at = size_t(id) * kMulIndexEntrySize;
  if (at + kMulIndexEntrySize > g_Light.index.size()) return false;
  const MulIndexEntry e = ReadMulIndexEntry(g_Light.index.data() + at);
  // Width is in the low 16 bits and height in the high ones: 0x00500064 means 100 wide and 80
  // high.
  const int32_t w = int32_t(e.extra & 0xFFFF), h = int32_t(e.extra >> 16);
  if (e.offset < 0 || w <= 0 || h <= 0 || w > kMaxShapeSide || h > kMaxShapeSide) return false;
  const int64_t bytes = int64_t(w) * h;
  // The pixels must fit both the record's stated length and the shape data itself. The sum is done
  // in 64 bits so that a large offset cannot overflow.
  if (bytes > e.length || int64_t(e.offset) + bytes > int64_t(g_Light.shapes.size())) return false;
  shape.bytes = g_Light.shapes.data() + e.offset;
  shape.width = w;
  shape.height = h;
  return true;
}

int32_t AmbientDarkness(bool coloured) {
  const int32_t level = GlobalLightLevel;
  // May be negative when the personal light exceeds the global level; the clamp further down makes
  // that 0.
  int32_t d = level - PersonalLightLevel;
  const bool darkNights = GetBoolOption(u"DarkNights");
  if (!coloured) {
    // Only a net darkness is deepened: a light brighter than the night must
    // not darken it.
    if (darkNights && level > 12 && d > 0) {
      // A difference of 5 becomes 5 * 2 = 10, while 6 becomes 6 * 3 = 18 and so jumps to 24.
      d = d * (d >> 1);
      if (d > 16) d = 24;
    }
  } else if (darkNights && level >= 12 && d >= 12) {
    d = 30;
  }
  d = std::clamp(d, 0, 31);
  // Comes last so that a dead player's view has no ambient darkness whatever the levels and
  // options say.
  if (g_PlayerObject != nullptr && g_PlayerObject->IsDead()) d = 0;
  return d;
}

// A later match overrides an earlier one. As the bands stand no graphic has two entries, but an
// overlapping one added to the second table would win.
int32_t LightColourCode(int32_t g) {
  int32_t code = 0;
  if (g == 4012) code = 30;
  else if (g == 4017) code = 60;
  else if (g == 5703) code = 61;
  else if (g == 6587 || g == 7979) code = 40;
  struct Band {
    int32_t first, last, code;
  };
  // A band with code 0 gives the plain light, just as no match would.
  static constexpr Band kFirst[] = {{2555, 2580, 30}, {2581, 2601, 0}, {2842, 2856, 0},
                                    {3553, 3562, 31}, {6217, 6224, 61}, {6227, 6234, 61},
                                    {6522, 6569, 60}, {6571, 6582, 60}, {7885, 7890, 1}};
  for (const Band& b : kFirst) {
    if (InRange(g, b.first, b.last)) {
      code = b.code;
      break;
    }
  }
  if (g == 8148 || g == 3948) code = 2;
  static constexpr Band kSecond[] = {
      {3629, 3632, 62},   {3633, 3635, 40},   {3676, 3690, 6},    {4846, 4941, 31},
      {12394, 12955, 31}, {13371, 13420, 31}, {13639, 13644, 31}, {14612, 14633, 1},
      {14662, 14692, 6},  {14695, 14714, 6},  {14732, 14751, 31}, {15874, 15883, 1},
      {15911, 15930, 31}};
  for (const Band& b : kSecond) {
    if (InRange(g, b.first, b.last)) {
      code = b.code;
      break;
    }
  }
  return code;
}

// Shades the rectangle in place and, if 565 is in use, converts it too, so it must run once on
// freshly drawn 555 pixels.
void RenderLightMapMono(uint16_t* base, int32_t pitch, const GumpRect& rect) {
  LightPass<false>(base, pitch, rect);
}
void RenderLightMapColoured(uint16_t* base, int32_t pitch, const GumpRect& rect) {
  LightPass<true>(base, pitch, rect);
}

void InvalidateLightSourceRect(CWorldObject* object) {
  // The check has to precede the cast, since other kinds of world object lack the fields read
  // below.
  if (object == nullptr || !object->IsGameObject()) return;
  auto* o = static_cast<CStaticObject*>(object);
  CWorldObject* carrier = CarrierOf(o);
  const int32_t id = LightIdOf(o, carrier, true);
  LightShape shape;
  if (id < 0 || !GetLightShape(id, shape)) return;
  int32_t left = 0, top = 0;
  ShapeOrigin(carrier, shape, left, top);
  // Covers the light at the carrier's present position only; the area it shone on before a move is
  // not included.
  AddDirtyRect(left, top, left + shape.width, top + shape.height);
}

void InvalidateObjectLight(CWorldObject* object) {
  if (object == nullptr) return;
  // A mobile is sent to its own routine before the static cast in InvalidateLightSourceRect could
  // apply to it.
  if (object->IsMobile()) {
    InvalidateMobileLights(static_cast<CMobile*>(object));
    return;
  }
  InvalidateLightSourceRect(object);
}
