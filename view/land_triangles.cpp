// Textured, shaded triangles of sloped land tiles.
#include <algorithm>

#include "core/anim_data.h"
#include "ui/gump_image.h"
#include "view/blit.h"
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
// triangles sharing the edge compute the same values.
struct EdgeAt {
  int64_t x, u, v, l;
};
EdgeAt Interpolate(const Vertex& a, const Vertex& b, int32_t y) {
  const Vertex& p = a.y <= b.y ? a : b;
  const Vertex& q = a.y <= b.y ? b : a;
  const int64_t span = q.y - p.y;
  if (span == 0) return {int64_t(p.x) << 12, p.u, p.v, p.l};
  const int64_t t = y - p.y;
  return {(int64_t(p.x) << 12) + ((int64_t(q.x - p.x) << 12) * t) / span,
          p.u + ((q.u - p.u) * t) / span, p.v + ((q.v - p.v) * t) / span,
          p.l + ((q.l - p.l) * t) / span};
}

// First pixel column at or right of a 20.12 edge position.
inline int32_t Ceil12(int64_t x) { return int32_t((x + 4095) >> 12); }

template <bool kGrey>
void DrawTriangle(uint16_t* destination, const uint8_t* texture, int32_t sizeIndex,
                  const StretchedVertex in[3], const int32_t levels[3], const GumpRect& clip) {
  const BlitTarget& target = GetBlitTarget();
  if (destination == nullptr || texture == nullptr || in == nullptr || levels == nullptr) return;
  const int32_t size = sizeIndex == 1 ? 128 : 64;
  const int32_t sizeSlot = sizeIndex == 1 ? 1 : 0;
  // The destination is the blit target's base: its rows bound every write.
  const int32_t pitch = target.base == destination ? target.pitch : 0;
  if (pitch <= 0) return;
  const GumpRect c{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, pitch),
                   std::min(clip.bottom, target.height)};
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
  for (int32_t y = y0; y < y1; ++y) {
    EdgeAt a = Interpolate(T, B, y);
    EdgeAt b = y < M.y ? Interpolate(T, M, y) : Interpolate(M, B, y);
    if (a.x > b.x) std::swap(a, b);
    const int32_t xl = Ceil12(a.x), xr = Ceil12(b.x);
    if (xl >= xr) continue;
    const int64_t recip = 4096 / (int64_t(xr - xl) + 1);
    const int64_t du = ((b.u - a.u) * recip) >> 12;
    const int64_t dv = ((b.v - a.v) * recip) >> 12;
    const int64_t dl = ((b.l - a.l) * recip) >> 12;
    const int32_t from = std::max(xl, c.left), to = std::min(xr, c.right);
    if (from >= to) continue;
    const int64_t skip = from - xl;
    int64_t u = a.u + du * skip, tv = a.v + dv * skip, l = a.l + dl * skip;
    uint16_t* row = destination + int64_t(y) * pitch;
    for (int32_t x = from; x < to; ++x, u += du, tv += dv, l += dl) {
      // Stepping can run past the last texel at a span's end.
      const int32_t tu = std::clamp<int32_t>(int32_t(u >> 12), 0, size - 1);
      const int32_t tvv = std::clamp<int32_t>(int32_t(tv >> 12), 0, size - 1);
      const uint8_t* t = texture + (size_t(tvv) * size_t(size) + size_t(tu)) * 2;
      uint16_t texel = uint16_t(t[0] | t[1] << 8);
      if constexpr (kGrey) texel = grey ? grey[texel & 0x7FFF] : texel;
      const uint8_t* dark = DarknessTable[std::clamp<int32_t>(int32_t(l >> 12), 0, 31)];
      row[x] = uint16_t(dark[(texel >> 10) & 31] << 10 | dark[(texel >> 5) & 31] << 5 |
                        dark[texel & 31]);
    }
  }
}

}  // namespace

void DrawStretchedLandTriangle(uint16_t* destination, const uint8_t* texture, int32_t sizeIndex,
                               const StretchedVertex vertices[3], const int32_t levels[3],
                               const GumpRect& clip) {
  DrawTriangle<false>(destination, texture, sizeIndex, vertices, levels, clip);
}

void DrawStretchedLandTriangleGray(uint16_t* destination, const uint8_t* texture,
                                   int32_t sizeIndex, const StretchedVertex vertices[3],
                                   const int32_t levels[3], const GumpRect& clip) {
  DrawTriangle<true>(destination, texture, sizeIndex, vertices, levels, clip);
}
