// Textured, shaded triangles of sloped land tiles.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/anim_data.h"
#include "core/data_files.h"
#include "ui/gump_image.h"
#include "ui/blit.h"
#include "ui/pixel_copy.h"
#include "view/world_view.h"

namespace {

// Texture coordinates of the four corners, for textures of 64 and 128.
constexpr int32_t kCorner[2][4][2] = {{{0, 0}, {63, 0}, {63, 63}, {0, 63}},
                                      {{0, 0}, {127, 0}, {127, 127}, {0, 127}}};

struct Vertex {
  int32_t x, y;
  int64_t u, v, l;  // 20.12 fixed point
};

// Values of an edge at row y, interpolated from its upper end so that two
// triangles sharing the edge compute the same values: each is the upper
// end's value plus delta * t / span (t rows below it), the quotient
// truncated toward zero. The stepper keeps each quotient and its remainder
// and advances them a row at a time, so a row costs additions only.
struct EdgeAt {
  int64_t x, u, v, l;
};

class EdgeStepper {
 public:
  EdgeStepper() = default;
  EdgeStepper(const Vertex& a, const Vertex& b, int32_t y) {
    const Vertex& p = a.y <= b.y ? a : b;
    const Vertex& q = a.y <= b.y ? b : a;
    span_ = int64_t(q.y) - p.y;
    const int64_t t = int64_t(y) - p.y;
    terms_[0].Start(int64_t(p.x) << 12, (int64_t(q.x) - p.x) << 12, t, span_);
    terms_[1].Start(p.u, q.u - p.u, t, span_);
    terms_[2].Start(p.v, q.v - p.v, t, span_);
    terms_[3].Start(p.l, q.l - p.l, t, span_);
  }
  EdgeAt Value() const {
    return {terms_[0].Value(), terms_[1].Value(), terms_[2].Value(), terms_[3].Value()};
  }
  void Step() {
    if (span_ == 0) return;
    for (Term& term : terms_) term.Step(span_);
  }

 private:
  struct Term {
    int64_t base = 0, quotient = 0, remainder = 0, whole = 0, part = 0;
    bool negative = false;
    void Start(int64_t from, int64_t delta, int64_t t, int64_t span) {
      base = from;
      if (span == 0) return;
      negative = delta < 0;
      const int64_t magnitude = negative ? -delta : delta;
      whole = magnitude / span;
      part = magnitude % span;
      const int64_t product = magnitude * t;
      quotient = product / span;
      remainder = product % span;
    }
    int64_t Value() const { return negative ? base - quotient : base + quotient; }
    void Step(int64_t span) {
      quotient += whole;
      remainder += part;
      if (remainder >= span) {
        remainder -= span;
        ++quotient;
      }
    }
  };
  int64_t span_ = 0;
  Term terms_[4];
};

// First pixel column at or right of a 20.12 edge position.
inline int32_t Ceil12(int64_t x) { return int32_t((x + 4095) >> 12); }

// 4096 / n for span widths n, without a division per row.
int64_t Reciprocal(int64_t n) {
  static const auto table = [] {
    std::array<int32_t, 1025> t{};
    for (int32_t i = 1; i < int32_t(t.size()); ++i) t[size_t(i)] = 4096 / i;
    return t;
  }();
  return n < int64_t(table.size()) ? table[size_t(n)] : 4096 / n;
}

inline uint16_t Darken(uint16_t texel, const uint8_t* dark) {
  return uint16_t(dark[(texel >> 10) & 31] << 10 | dark[(texel >> 5) & 31] << 5 | dark[texel & 31]);
}

// `height` rows of `pitch` pixels from `destination` bound every write.
template <bool kGrey>
void DrawTriangle(uint16_t* destination, int32_t pitch, int32_t height, const uint8_t* texture,
                  int32_t sizeIndex, const StretchedVertex in[3], const int32_t levels[3],
                  const GumpRect& clip) {
  if (destination == nullptr || texture == nullptr || in == nullptr || levels == nullptr) return;
  const int32_t size = sizeIndex == 1 ? 128 : 64;
  const int32_t sizeSlot = sizeIndex == 1 ? 1 : 0;
  if (pitch <= 0) return;
  const GumpRect c{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, pitch),
                   std::min(clip.bottom, height)};
  if (c.left >= c.right || c.top >= c.bottom) return;
  Vertex v[3];
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t corner = std::clamp<int32_t>(in[i].corner, 1, 4) - 1;
    v[i] = {in[i].x, in[i].y, int64_t(kCorner[sizeSlot][corner][0]) << 12,
            int64_t(kCorner[sizeSlot][corner][1]) << 12,
            int64_t(std::clamp(levels[i], 0, 31)) << 12};
  }
  int32_t top = 0, bottom = 0;
  for (int32_t i = 1; i < 3; ++i) {
    if (v[i].y < v[top].y) top = i;
    if (v[i].y > v[bottom].y) bottom = i;
  }
  if (v[top].y == v[bottom].y) return;
  const int32_t mid = 3 - top - bottom;
  const Vertex& T = v[top];
  const Vertex& M = v[mid];
  const Vertex& B = v[bottom];
  const uint16_t* grey = kGrey ? GetGreyTable() : nullptr;
  const int32_t y0 = std::max(T.y, c.top), y1 = std::min(B.y, c.bottom);
  if (y0 >= y1) return;
  EdgeStepper full(T, B, y0), upper(T, M, y0), lower(M, B, std::max(y0, M.y));
  for (int32_t y = y0; y < y1; ++y) {
    const bool above = y < M.y;
    EdgeAt a = full.Value();
    EdgeAt b = above ? upper.Value() : lower.Value();
    full.Step();
    (above ? upper : lower).Step();
    if (a.x > b.x) std::swap(a, b);
    const int32_t xl = Ceil12(a.x), xr = Ceil12(b.x);
    if (xl >= xr) continue;
    const int64_t recip = Reciprocal(int64_t(xr - xl) + 1);
    const int64_t du = ((b.u - a.u) * recip) >> 12;
    const int64_t dv = ((b.v - a.v) * recip) >> 12;
    const int64_t dl = ((b.l - a.l) * recip) >> 12;
    const int32_t from = std::max(xl, c.left), to = std::min(xr, c.right);
    if (from >= to) continue;
    const int64_t skip = from - xl;
    int64_t u = a.u + du * skip, tv = a.v + dv * skip, l = a.l + dl * skip;
    uint16_t* row = destination + int64_t(y) * pitch;
    // The values are linear along the span: when both ends lie inside the
    // texture and the light range, every pixel between does too.
    const int64_t steps = to - 1 - from;
    const int64_t uEnd = u + du * steps, vEnd = tv + dv * steps, lEnd = l + dl * steps;
    const bool inside = std::min(u, uEnd) >= 0 && std::max(u, uEnd) >> 12 <= size - 1 &&
                        std::min(tv, vEnd) >= 0 && std::max(tv, vEnd) >> 12 <= size - 1 &&
                        std::min(l, lEnd) >= 0 && std::max(l, lEnd) >> 12 <= 31;
    if (inside) {
      const size_t shift = sizeIndex == 1 ? 7 : 6;
      for (int32_t x = from; x < to; ++x, u += du, tv += dv, l += dl) {
        const uint8_t* t = texture + (((size_t(tv >> 12) << shift) + size_t(u >> 12)) << 1);
        uint16_t texel = uint16_t(t[0] | t[1] << 8);
        if constexpr (kGrey) texel = grey ? grey[texel & 0x7FFF] : texel;
        row[x] = Darken(texel, DarknessTable[l >> 12]);
      }
      continue;
    }
    for (int32_t x = from; x < to; ++x, u += du, tv += dv, l += dl) {
      // Stepping can run past the last texel at a span's end.
      const int32_t tu = std::clamp<int32_t>(int32_t(u >> 12), 0, size - 1);
      const int32_t tvv = std::clamp<int32_t>(int32_t(tv >> 12), 0, size - 1);
      const uint8_t* t = texture + (size_t(tvv) * size_t(size) + size_t(tu)) * 2;
      uint16_t texel = uint16_t(t[0] | t[1] << 8);
      if constexpr (kGrey) texel = grey ? grey[texel & 0x7FFF] : texel;
      row[x] = Darken(texel, DarknessTable[std::clamp<int32_t>(int32_t(l >> 12), 0, 31)]);
    }
  }
}

// The pitch and height of the blit target when `destination` is its base
// (its rows bound every write), else 0.
int32_t TargetPitch(const uint16_t* destination, int32_t& height) {
  const BlitTarget& target = GetBlitTarget();
  height = target.height;
  return target.base == destination ? target.pitch : 0;
}

// ---- drawn tiles ----

// Pixels a triangle draws are 15-bit colours: this value marks the pixels of
// a drawn tile that neither triangle covers.
constexpr uint16_t kUncovered = 0xFFFF;
constexpr int32_t kMaxCachedWidth = 64, kMaxCachedHeight = 160;
constexpr size_t kTileSlots = 2048;

// A tile's two triangles drawn once, at the origin of their bounding box:
// the drawing depends only on the vertices relative to each other, so the
// same pixels serve wherever the tile stands, and a clip takes a part.
struct DrawnTile {
  std::array<int64_t, 8> key{};
  bool valid = false;
  int32_t width = 0, height = 0;
  std::vector<uint16_t> pixels;
  // Per row the covered columns [first, end), and whether every pixel
  // between them is covered (the row is then a plain copy).
  struct Row {
    int16_t first = 0, end = 0;
    bool solid = false;
  };
  std::vector<Row> rows;
};

std::vector<DrawnTile>& TileSlots() {
  static std::vector<DrawnTile> slots;
  if (slots.empty()) slots.resize(kTileSlots);
  return slots;
}

size_t SlotOf(const std::array<int64_t, 8>& key) {
  uint64_t h = 1469598103934665603ull;
  for (int64_t k : key) {
    h ^= uint64_t(k);
    h *= 1099511628211ull;
    h ^= h >> 29;
  }
  return size_t(h % kTileSlots);
}

// Copies the pixels of a drawn row except the uncovered ones.
void CopyCovered(uint16_t* d, const uint16_t* s, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i none = _mm_set1_epi16(static_cast<int16_t>(kUncovered));
  for (; i + 8 <= n; i += 8) {
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i keep = _mm_cmpeq_epi16(src, none);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_andnot_si128(keep, src), _mm_and_si128(keep, dst)));
  }
#endif
  for (; i < n; ++i)
    if (s[i] != kUncovered) d[i] = s[i];
}

template <bool kGrey>
void DrawTile(uint16_t* destination, int32_t pitch, int32_t height, const uint8_t* texture,
              int32_t sizeIndex, const StretchedVertex first[3], const int32_t firstLevels[3],
              const StretchedVertex second[3], const int32_t secondLevels[3],
              const GumpRect& clip) {
  if (destination == nullptr || texture == nullptr || pitch <= 0) return;
  const GumpRect c{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, pitch),
                   std::min(clip.bottom, height)};
  if (c.left >= c.right || c.top >= c.bottom) return;
  int32_t left = first[0].x, top = first[0].y, right = left, bottom = top;
  for (const StretchedVertex* tri : {first, second})
    for (int32_t i = 0; i < 3; ++i) {
      left = std::min(left, tri[i].x), right = std::max(right, tri[i].x);
      top = std::min(top, tri[i].y), bottom = std::max(bottom, tri[i].y);
    }
  const int64_t width = int64_t(right) - left, rows = int64_t(bottom) - top;
  if (width > kMaxCachedWidth || rows > kMaxCachedHeight || width <= 0 || rows <= 0) {
    DrawTriangle<kGrey>(destination, pitch, height, texture, sizeIndex, first, firstLevels, clip);
    DrawTriangle<kGrey>(destination, pitch, height, texture, sizeIndex, second, secondLevels, clip);
    return;
  }
  if (left >= c.right || right <= c.left || top >= c.bottom || bottom <= c.top) return;
  // Everything the pixels depend on; the triangles clamp corners and levels.
  std::array<int64_t, 8> key{};
  key[0] = int64_t(reinterpret_cast<uintptr_t>(texture));
  key[1] = int64_t(g_DataFileGeneration) | int64_t(sizeIndex == 1) << 32 | int64_t(kGrey) << 33;
  for (int32_t t = 0; t < 2; ++t) {
    const StretchedVertex* tri = t ? second : first;
    const int32_t* levels = t ? secondLevels : firstLevels;
    for (int32_t i = 0; i < 3; ++i) {
      const int64_t corner = std::clamp<int32_t>(tri[i].corner, 1, 4);
      const int64_t level = std::clamp(levels[i], 0, 31);
      key[size_t(2 + t * 3 + i)] =
          int64_t(tri[i].x - left) | int64_t(tri[i].y - top) << 8 | corner << 16 | level << 24;
    }
  }
  DrawnTile& tile = TileSlots()[SlotOf(key)];
  if (!tile.valid || tile.key != key) {
    tile.valid = false;
    tile.key = key;
    tile.width = int32_t(width);
    tile.height = int32_t(rows);
    tile.pixels.assign(size_t(width * rows), kUncovered);
    StretchedVertex a[3], b[3];
    for (int32_t i = 0; i < 3; ++i) {
      a[i] = {first[i].x - left, first[i].y - top, first[i].corner};
      b[i] = {second[i].x - left, second[i].y - top, second[i].corner};
    }
    const GumpRect whole{0, 0, tile.width, tile.height};
    DrawTriangle<kGrey>(tile.pixels.data(), tile.width, tile.height, texture, sizeIndex, a,
                        firstLevels, whole);
    DrawTriangle<kGrey>(tile.pixels.data(), tile.width, tile.height, texture, sizeIndex, b,
                        secondLevels, whole);
    tile.rows.assign(size_t(rows), DrawnTile::Row{});
    for (int32_t y = 0; y < tile.height; ++y) {
      const uint16_t* row = tile.pixels.data() + size_t(y) * size_t(tile.width);
      int32_t from = 0, to = tile.width;
      while (from < to && row[from] == kUncovered) ++from;
      while (to > from && row[to - 1] == kUncovered) --to;
      const bool solid = std::find(row + from, row + to, kUncovered) == row + to;
      tile.rows[size_t(y)] = {int16_t(from), int16_t(to), solid};
    }
    tile.valid = true;
  }
  const int32_t y0 = std::max(c.top - top, 0), y1 = std::min(c.bottom - top, tile.height);
  for (int32_t y = y0; y < y1; ++y) {
    const DrawnTile::Row& row = tile.rows[size_t(y)];
    const int32_t from = std::max<int32_t>(row.first, c.left - left);
    const int32_t to = std::min<int32_t>(row.end, c.right - left);
    if (from >= to) continue;
    uint16_t* const d = destination + int64_t(top + y) * pitch + left + from;
    const uint16_t* const s = tile.pixels.data() + size_t(y) * size_t(tile.width) + size_t(from);
    if (row.solid) CopyPixels(d, s, to - from);
    else CopyCovered(d, s, to - from);
  }
}

}  // namespace

void DrawStretchedLandTriangle(uint16_t* destination, const uint8_t* texture, int32_t sizeIndex,
                               const StretchedVertex vertices[3], const int32_t levels[3],
                               const GumpRect& clip) {
  int32_t height = 0;
  const int32_t pitch = TargetPitch(destination, height);
  DrawTriangle<false>(destination, pitch, height, texture, sizeIndex, vertices, levels, clip);
}

void DrawStretchedLandTriangleGray(uint16_t* destination, const uint8_t* texture,
                                   int32_t sizeIndex, const StretchedVertex vertices[3],
                                   const int32_t levels[3], const GumpRect& clip) {
  int32_t height = 0;
  const int32_t pitch = TargetPitch(destination, height);
  DrawTriangle<true>(destination, pitch, height, texture, sizeIndex, vertices, levels, clip);
}

void DrawStretchedLandTile(uint16_t* destination, const uint8_t* texture, int32_t sizeIndex,
                           bool grey, const StretchedVertex first[3],
                           const int32_t firstLevels[3], const StretchedVertex second[3],
                           const int32_t secondLevels[3], const GumpRect& clip) {
  if (first == nullptr || second == nullptr || firstLevels == nullptr || secondLevels == nullptr)
    return;
  int32_t height = 0;
  const int32_t pitch = TargetPitch(destination, height);
  if (grey)
    DrawTile<true>(destination, pitch, height, texture, sizeIndex, first, firstLevels, second,
                   secondLevels, clip);
  else
    DrawTile<false>(destination, pitch, height, texture, sizeIndex, first, firstLevels, second,
                    secondLevels, clip);
}

void ForgetDrawnLandTiles() {
  for (DrawnTile& tile : TileSlots()) tile = DrawnTile{};
}
