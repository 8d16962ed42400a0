#include "ui/frames.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/session.h"
#include "ui/draw.h"

namespace {
// The art `offset` pieces after `first`; an id past the int range names no
// art (-1), as no data file holds one there.
int32_t Piece(int32_t first, int64_t offset) {
  const int64_t id = int64_t{first} + offset;
  return id < 0 || id > INT32_MAX ? -1 : int32_t(id);
}

struct Size {
  int32_t w = 0, h = 0;
};
Size ArtSize(int32_t art) {
  Size s;
  GetGumpSize(art, s.w, s.h);
  return s;
}

void Draw(int32_t art, int32_t x, int32_t y, GumpImage& image, SpanOp op = SpanCopyTransparent) {
  DrawGump(op, art, x, y, image.pixels.data(), image.width, image.height);
}
void DrawClipped(int32_t art, const GumpRect& clip, int32_t x, int32_t y, GumpImage& image,
                 SpanOp op = SpanCopyTransparent) {
  DrawGumpClipped(op, art, clip, x, y, image.pixels.data(), image.width, image.height);
}

GumpRect WholeImage(const GumpImage& image) { return GumpRect{0, 0, image.width, image.height}; }

// Copies across [from, limit) along x at row y, the last one cut at the limit.
void TileAcross(int32_t art, Size s, int32_t from, int32_t limit, int32_t y, GumpImage& image) {
  if (s.w <= 0 || s.h <= 0) return;
  const GumpRect clip{0, 0, std::min<int32_t>(limit, image.width), image.height};
  for (int64_t x = from; x < limit; x += s.w) DrawClipped(art, clip, int32_t(x), y, image);
}
// Copies down [from, limit) at column x, the last one cut at the limit.
void TileDown(int32_t art, Size s, int32_t x, int32_t from, int32_t limit, GumpImage& image) {
  if (s.w <= 0 || s.h <= 0) return;
  const GumpRect clip{0, 0, image.width, std::min<int32_t>(limit, image.height)};
  for (int64_t y = from; y < limit; y += s.h) DrawClipped(art, clip, x, int32_t(y), image);
}
// Copies over the rectangle from its top-left corner, clipped to it.
void TileOver(int32_t art, Size s, const GumpRect& rect, GumpImage& image, SpanOp op) {
  if (s.w <= 0 || s.h <= 0) return;
  for (int64_t y = rect.top; y < rect.bottom; y += s.h) {
    for (int64_t x = rect.left; x < rect.right; x += s.w) {
      DrawClipped(art, rect, int32_t(x), int32_t(y), image, op);
    }
  }
}

// The two offsets of a decoration pair along an edge of `length`, or false
// when the edge takes none. The second piece keeps at least (first size +
// 10) pixels from the first; when no place for it remains the edge stays
// plain.
bool PlaceDecorations(int32_t length, int32_t size1, int32_t size2, int32_t& at1, int32_t& at2) {
  if (size1 <= 0 || size2 <= 0 || length <= size1 + size2 + 80) return false;
  at1 = RandomBelow(length - size1 - 20) + 10;
  const int32_t low = 10, high = length - size2 - 11;  // the range of the second offset
  const int32_t gap = size1 + 10;
  // Allowed: [low, at1 - gap] and [at1 + gap, high].
  const int32_t belowEnd = std::min(high, at1 - gap);
  const int32_t aboveStart = std::max(low, at1 + gap);
  const int32_t below = std::max(0, belowEnd - low + 1);
  const int32_t above = std::max(0, high - aboveStart + 1);
  if (below + above == 0) return false;
  const int32_t pick = RandomBelow(below + above);
  at2 = pick < below ? low + pick : aboveStart + (pick - below);
  return true;
}

void DrawDecorations(const GumpRect& r, int32_t first, GumpImage& image) {
  int32_t a = 0, b = 0;
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  // Top and bottom: pieces at offsets along x.
  for (int32_t edge = 0; edge < 2; ++edge) {
    const int32_t art1 = Piece(first, edge == 0 ? 11 : 17);
    const int32_t art2 = Piece(first, edge == 0 ? 12 : 18);
    const Size s1 = ArtSize(art1), s2 = ArtSize(art2);
    if (!PlaceDecorations(width, s1.w, s2.w, a, b)) continue;
    const int32_t y1 = edge == 0 ? r.top : r.bottom - s1.h;
    const int32_t y2 = edge == 0 ? r.top : r.bottom - s2.h;
    Draw(art1, r.left + a, y1, image, SpanCopy);
    Draw(art2, r.left + b, y2, image, SpanCopy);
  }
  // Left and right: pieces at offsets along y.
  for (int32_t edge = 0; edge < 2; ++edge) {
    const int32_t art1 = Piece(first, edge == 0 ? 13 : 15);
    const int32_t art2 = Piece(first, edge == 0 ? 14 : 16);
    const Size s1 = ArtSize(art1), s2 = ArtSize(art2);
    if (!PlaceDecorations(height, s1.h, s2.h, a, b)) continue;
    const int32_t x1 = edge == 0 ? r.left : r.right - s1.w;
    const int32_t x2 = edge == 0 ? r.left : r.right - s2.w;
    Draw(art1, x1, r.top + a, image, SpanCopy);
    Draw(art2, x2, r.top + b, image, SpanCopy);
  }
}

void NineSlice(const GumpRect& r, int32_t f, GumpImage& image, int32_t noDecorations) {
  Size piece[9];
  int32_t id[9];
  for (int32_t i = 0; i < 9; ++i) {
    id[i] = Piece(f, i);
    piece[i] = ArtSize(id[i]);
  }
  const Size &tl = piece[0], &top = piece[1], &tr = piece[2], &left = piece[3], &centre = piece[4],
             &right = piece[5], &bl = piece[6], &bottom = piece[7], &br = piece[8];
  Draw(id[0], r.left, r.top, image);
  if (top.w <= 0) return;
  TileAcross(id[1], top, r.left + tl.w, r.right - tr.w, r.top, image);
  Draw(id[2], r.right - tr.w, r.top, image);
  TileDown(id[3], left, r.left, r.top + tl.h, r.bottom - bl.h, image);
  Draw(id[6], r.left, r.bottom - bl.h, image);
  TileDown(id[5], right, r.right - right.w, r.top + tr.h, r.bottom - br.h, image);
  Draw(id[8], r.right - br.w, r.bottom - br.h, image);
  TileAcross(id[7], bottom, r.left + bl.w, r.right - br.w, r.bottom - bottom.h, image);
  const GumpRect inner{r.left + left.w, r.top + top.h, r.right - right.w, r.bottom - bottom.h};
  TileOver(id[4], centre, inner, image, SpanCopyTransparent);
  if (noDecorations == 0) DrawDecorations(r, f, image);
}
}  // namespace

void TileGumpFill(int32_t art, GumpImage& image) {
  TileOver(art, ArtSize(art), WholeImage(image), image, SpanCopyTransparent);
}

void DrawNineSliceFill(int32_t firstArt, GumpImage& image, int32_t noDecorations) {
  NineSlice(WholeImage(image), firstArt, image, noDecorations);
}

void DrawNineSliceBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t firstArt,
                      GumpImage& image, int32_t noDecorations) {
  NineSlice(GumpRect{x, y, x + width, y + height}, firstArt, image, noDecorations);
}

void TileGumpRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t art,
                  GumpImage& image, int32_t stippled) {
  const GumpRect clip{std::max(x, 0), std::max(y, 0), std::min<int32_t>(x + width, image.width),
                      std::min<int32_t>(y + height, image.height)};
  const Size s = ArtSize(art);
  if (s.w <= 0 || s.h <= 0 || clip.left >= clip.right || clip.top >= clip.bottom) return;
  const SpanOp op = (stippled & 0xFF) != 0 ? SpanStipple : SpanCopyTransparent;
  for (int64_t ty = y; ty < clip.bottom; ty += s.h) {
    for (int64_t tx = x; tx < clip.right; tx += s.w) {
      DrawClipped(art, clip, int32_t(tx), int32_t(ty), image, op);
    }
  }
}

void DrawThreePieceBar(int32_t firstArt, GumpImage& image) {
  const int32_t middleArt = Piece(firstArt, 1), rightArt = Piece(firstArt, 2);
  const Size left = ArtSize(firstArt), middle = ArtSize(middleArt), right = ArtSize(rightArt);
  if (left.w <= 0 || middle.w <= 0 || right.w <= 0) return;
  Draw(firstArt, 0, 0, image);
  for (int64_t x = left.w; x < image.width - right.w; x += middle.w) {
    Draw(middleArt, int32_t(x), 0, image);
  }
  Draw(rightArt, image.width - right.w, 0, image);
}

void DrawHighlightBar(int32_t x, int32_t y, int32_t width, int32_t firstArt, GumpImage& image) {
  const auto leftArt = FindGumpArt(firstArt);
  const auto rightArt = FindGumpArt(Piece(firstArt, 1));
  const int32_t lw = leftArt ? leftArt->width : 0, rw = rightArt ? rightArt->width : 0;
  const int32_t barHeight = leftArt ? leftArt->height : 0;
  const int32_t mw = width - lw - rw;
  const uint16_t grey = PixelFormatConstants.halfGrey;
  const uint16_t mask = uint16_t(PixelFormatConstants.halfMask >> 1);
  auto touch = [&](int64_t px, int64_t py) {
    if (px < 0 || py < 0 || px >= image.width || py >= image.height) return;
    uint16_t& p = image.At(int32_t(px), int32_t(py));
    p = uint16_t(grey + ((p >> 1) & mask));
  };
  for (int32_t r = 0; r < barHeight; ++r) {
    for (int32_t c = 0; c < lw; ++c) {
      if (GumpArtPixel(*leftArt, c, r) != 0) touch(int64_t(x) + c, int64_t(y) + r);
    }
    for (int32_t c = 0; c < mw; ++c) touch(int64_t(x) + lw + c, int64_t(y) + r);
    for (int32_t c = 0; c < rw; ++c) {
      if (GumpArtPixel(*rightArt, c, r) != 0) touch(int64_t(x) + lw + mw + c - 1, int64_t(y) + r);
    }
  }
}

void DrawVerticalStretchedArt(int32_t firstArt, int32_t middleCount, GumpImage& image,
                              int32_t top, int32_t bottomMargin) {
  const Size topSize = ArtSize(firstArt);
  Draw(firstArt, 0, top, image);
  const int32_t bottomArt = Piece(firstArt, int64_t{middleCount} + 1);
  const Size bottomSize = ArtSize(bottomArt);
  const int32_t limit = int32_t(image.height) - bottomSize.h - bottomMargin;
  const Size firstMiddle = ArtSize(Piece(firstArt, 1));
  if (firstMiddle.w <= 0 || middleCount <= 0) return;
  const int32_t middleX = firstMiddle.w < topSize.w ? (topSize.w - firstMiddle.w) / 2 : 0;
  const GumpRect clip{0, topSize.h, image.width, limit + 1};
  int32_t piece = 0, missing = 0;
  for (int64_t y = int64_t(top) + topSize.h - 1; y < limit;) {
    const int32_t art = Piece(firstArt, int64_t{piece} + 1);
    const Size s = ArtSize(art);
    piece = (piece + 1) % middleCount;
    if (s.h <= 0) {
      // A missing piece in the cycle is passed over; a whole cycle of
      // missing pieces ends the column.
      if (++missing >= middleCount) break;
      continue;
    }
    missing = 0;
    if (y + s.h > limit) {
      if (clip.bottom > clip.top) DrawClipped(art, clip, middleX, int32_t(y), image);
    } else {
      Draw(art, middleX, int32_t(y), image);
    }
    y += s.h;
  }
  Draw(bottomArt, bottomSize.w == topSize.w ? 0 : middleX, limit - 1, image);
}

void DrawHorizontalStretchedArt(int32_t x, int32_t y, int32_t firstArt, GumpImage& image,
                                const GumpRect& clip) {
  const int32_t middleArt = Piece(firstArt, 1), rightArt = Piece(firstArt, 2);
  const Size left = ArtSize(firstArt), middle = ArtSize(middleArt), right = ArtSize(rightArt);
  if (left.w <= 0 || middle.w <= 0 || right.w <= 0) return;
  // The clip's right edge is exclusive, so its width is right - left. One
  // column more would put the right piece one pixel past that edge, where
  // the clip cuts off its last column; at right - left the pieces span the
  // clip exactly and the right piece ends on its last column.
  const int64_t w = int64_t(clip.right) - clip.left;
  DrawClipped(firstArt, clip, x, y, image);
  for (int64_t offset = left.w; offset < w; offset += middle.w)
    DrawClipped(middleArt, clip, int32_t(x + offset), y, image);
  DrawClipped(rightArt, clip, int32_t(x + w - right.w), y, image);
}

void DrawHorizontalThreePieceBar(int32_t firstArt, const GumpRect& clip, int32_t x, int32_t y,
                                 int32_t width, int32_t middleOffset, GumpImage& image) {
  const int32_t middleArt = Piece(firstArt, 1), rightArt = Piece(firstArt, 2);
  const Size left = ArtSize(firstArt), middle = ArtSize(middleArt), right = ArtSize(rightArt);
  DrawClipped(firstArt, clip, x, y, image);
  const int64_t rightStart = int64_t(x) + width - right.w;
  GumpRect middleClip = clip;
  middleClip.right = int32_t(std::clamp<int64_t>(rightStart, INT32_MIN, INT32_MAX));
  // Pieces are laid by the middle art's width, so a missing middle lays none.
  if (middle.w > 0 && middleClip.right > middleClip.left) {
    for (int64_t px = int64_t(x) + left.w; px < rightStart; px += middle.w)
      DrawClipped(middleArt, middleClip, int32_t(px), y + middleOffset, image);
  }
  DrawClipped(rightArt, clip, int32_t(rightStart), y, image);
}
