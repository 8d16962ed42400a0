/*
 * Draws run-length coded art onto the current blit target, upright or rotated. The upright path
 * clips the image once, then either copies runs straight from the record, in narrow or AVX2 pieces
 * chosen at run time, or hands each run to a span operation through a scratch buffer. The rotated
 * path goes the other way round: it walks the destination pixels, finds the source pixel for each
 * by fixed-point rotation and lets a small functor choose the colour written. The target is read
 * at the start of a blit, so callers must set it beforehand.
 */
#include "ui/sprite.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ui/art_image.h"
#include "ui/pixel_copy.h"
#include "ui/pixel_scratch.h"

namespace {
// Built from single bytes, so it gives the same value on any byte order and at odd addresses:
// 0x34, 0x12 reads as 0x1234.
inline uint32_t ReadLE16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }

// The runs of one row from `at` copied into columns [left, right) of the
// row at `rowAt` of the target, read straight from the record: the bounds
// are those of RleRowReader, with no call per run. Rows of several runs are
// few: they take the baseline pieces.
[[gnu::noinline]] void CopyRleRow(const uint8_t* record, size_t size, size_t at, uint16_t* pixels,
                                  int64_t rowAt, int32_t left, int32_t right) {
  // The column where the previous run ended; each run's skip counts from there, not from the row's
  // start.
  int32_t column = 0;
  while (at + 4 <= size) {
    const int32_t skip = int32_t(ReadLE16(record + at)), stored = int32_t(ReadLE16(record + at + 2));
    at += 4;
    // A stored length of 0 marks the row's end, whatever its skip says.
    if (stored == 0) break;
    // A run cut short by the record's end keeps what is there and ends the row.
    const int32_t available = int32_t((size - at) >> 1);
    const int32_t length = std::min(stored, available);
    const int32_t from = column + skip, to = from + length;
    // Runs go from left to right, so once one starts at or past the right edge no later one can be
    // visible.
    if (from >= right) break;
    const int32_t a = std::max(from, left), b = std::min(to, right);
    // A run of 20 pixels at column 10, cut to columns 15 to 25, copies 10 pixels starting 5
    // pixels, or 10 bytes, into its data.
    if (a < b) CopyPixelsLE(pixels + (rowAt + a), record + at + size_t(a - from) * 2, b - a);
    if (stored > available) break;
    at += size_t(length) * 2;
    column = to;
  }
}

// Rows decoded before: one copy each from the decoded table alone, and no
// cut at all where the clip leaves the picture's whole width. `rowAt` is
// where row `top`'s column 0 lands.
template <class Move>
[[gnu::always_inline]] inline void CopyDecodedRows(const ArtRleImage& image, uint16_t* pixels,
                                                   int64_t pitch, int64_t rowAt, int32_t left,
                                                   int32_t right, int32_t top, int32_t bottom) {
  const uint8_t* const record = image.record.data();
  const RleSingleRun* const rows = image.singleRuns;
  // This path does no column cut, so it relies on every run in the table lying within the
  // picture's width.
  if (left == 0 && right == image.width) {
    for (int32_t r = top; r < bottom; ++r, rowAt += pitch) {
      const RleSingleRun run = rows[r];
      // Length 0 stands for a row without pixels.
      if (run.length != 0)
        CopyPixelsLEWith<Move>(pixels + (rowAt + run.start), record + run.at, run.length);
    }
    return;
  }
  for (int32_t r = top; r < bottom; ++r, rowAt += pitch) {
    const RleSingleRun run = rows[r];
    // The cut moves the source by as many pixels as it moves the left edge, two bytes each.
    const int32_t a = std::max<int32_t>(run.start, left);
    const int32_t b = std::min<int32_t>(run.start + run.length, right);
    if (a < b)
      CopyPixelsLEWith<Move>(pixels + (rowAt + a), record + run.at + size_t(a - run.start) * 2, b - a);
  }
}

// The plain copy of rows [top, bottom) and columns [left, right) of an
// image whose top-left lands at (x, y) of the target, read straight from the
// record, nothing kept across rows but the row's place.
template <class Move>
[[gnu::always_inline]] inline void CopyRleRowsWith(const ArtRleImage& image, const BlitTarget& target,
                                                   int32_t x, int32_t y, int32_t left, int32_t right,
                                                   int32_t top, int32_t bottom) {
  const uint8_t* const record = image.record.data();
  const size_t size = image.record.size();
  // Eight bytes and one 16-bit entry per row come before the run data.
  const size_t table = 8 + size_t(image.height) * 2;
  uint16_t* const pixels = target.base;
  const int64_t pitch = target.pitch;
  // This may lie outside the target when x or y is negative; it only becomes a valid index once a
  // clipped column is added. With x = -5 the first visible column is 5, which lands on the
  // target's column 0.
  int64_t rowAt = (int64_t(y) + top) * pitch + x;
  if (image.singleRuns)
    return CopyDecodedRows<Move>(image, pixels, pitch, rowAt, left, right, top, bottom);
  for (int32_t r = top; r < bottom; ++r, rowAt += pitch) {
    // A row's entry counts 16-bit words from the end of the table. In an image 44 rows high the
    // table ends at 8 + 88 = 96, so an entry of 10 puts the row at byte 116.
    const size_t at = table + size_t(ReadLE16(record + 8 + size_t(r) * 2)) * 2;
    // Most rows are one run and the row's end, all inside the record: the
    // walk of the row would copy that run clipped and stop at the end.
    if (at + 4 <= size) {
      const int32_t skip = int32_t(ReadLE16(record + at)), stored = int32_t(ReadLE16(record + at + 2));
      const size_t end = at + 4 + size_t(stored) * 2;
      // The row has a single run if the next header lies inside the record and its length is 0.
      // With a header at byte 100 and 5 pixels, the data ends at 114 and the word at 116 is
      // tested.
      if (stored != 0 && end + 4 <= size && ReadLE16(record + end + 2) == 0) {
        const int32_t a = std::max(skip, left), b = std::min(skip + stored, right);
        if (a < b)
          CopyPixelsLEWith<Move>(pixels + (rowAt + a), record + at + 4 + size_t(a - skip) * 2, b - a);
        continue;
      }
    }
    // What remains is rows with several runs, empty rows and rows cut short by the record's end;
    // the walk checks its bounds at every run.
    CopyRleRow(record, size, at, pixels, rowAt, left, right);
  }
}

void CopyRleRowsNarrow(const ArtRleImage& image, const BlitTarget& target, int32_t x, int32_t y,
                       int32_t left, int32_t right, int32_t top, int32_t bottom) {
  CopyRleRowsWith<PixelMoveNarrow>(image, target, x, y, left, right, top, bottom);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops built for AVX2, where a 32-byte piece is one move.
[[gnu::target("avx2")]] void CopyRleRowsWide(const ArtRleImage& image, const BlitTarget& target,
                                             int32_t x, int32_t y, int32_t left, int32_t right,
                                             int32_t top, int32_t bottom) {
  // The shared loops are inlined here, so they are compiled with AVX2 instructions and this
  // function must not run on a processor without them.
  CopyRleRowsWith<PixelMoveWide>(image, target, x, y, left, right, top, bottom);
}
#endif

void CopyRleRows(const ArtRleImage& image, const BlitTarget& target, int32_t x, int32_t y,
                 int32_t left, int32_t right, int32_t top, int32_t bottom) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Both versions copy the same pixels; this test alone decides which one runs.
  if (UseWidePixelCopy()) return CopyRleRowsWide(image, target, x, y, left, right, top, bottom);
#endif
  CopyRleRowsNarrow(image, target, x, y, left, right, top, bottom);
}

GumpRect TargetRect(const BlitTarget& t) { return GumpRect{0, 0, t.pitch, t.height}; }

GumpRect Intersect(const GumpRect& a, const GumpRect& b) {
  // Rectangles that do not meet give a result with left >= right or top >= bottom, so callers must
  // test for that before using it.
  return GumpRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
}
}  // namespace

void BlitRleImage(SpanOp op, const ArtRleImage* image, int32_t x, int32_t y) {
  BlitRleImageClipped(op, image, TargetRect(GetBlitTarget()), x, y);
}

void BlitRleImageClipped(SpanOp op, const ArtRleImage* image, const GumpRect& clip, int32_t x,
                         int32_t y) {
  const BlitTarget& target = GetBlitTarget();
  if (image == nullptr || target.base == nullptr) return;
  const GumpRect c = Intersect(clip, TargetRect(target));
  // The clip is turned into image columns and rows, in 64 bits so the subtraction cannot overflow.
  // An image 44 wide at x = -10 with a clip of 0 to 640 keeps columns 10 to 44.
  const int64_t cl = std::max<int64_t>(int64_t(c.left) - x, 0);
  const int64_t cr = std::min<int64_t>(int64_t(c.right) - x, image->width);
  const int64_t ct = std::max<int64_t>(int64_t(c.top) - y, 0);
  const int64_t cb = std::min<int64_t>(int64_t(c.bottom) - y, image->height);
  if (cl >= cr || ct >= cb) return;
  // The plain copies take the pixels straight from the record; every other
  // operation gets them in host order first.
  constexpr bool kLittle = std::endian::native == std::endian::little;
  // The record holds little-endian pixels, so both direct paths need a host of the same byte
  // order; other hosts take the general path below.
  const bool copy = kLittle && op == SpanCopy;
  const bool keyed = kLittle && op == SpanCopyTransparent;
  if (copy) return CopyRleRows(*image, target, x, y, int32_t(cl), int32_t(cr), int32_t(ct), int32_t(cb));
  PixelScratch scratch;
  for (int32_t r = int32_t(ct); r < int32_t(cb); ++r) {
    uint16_t* row = target.base + (int64_t(y) + r) * target.pitch;
    RleRowReader reader(*image, r);
    RleRun run;
    while (reader.Next(run)) {
      const int64_t start = run.start, end = int64_t(run.start) + run.length;
      if (start >= cr) break;
      // A run wholly left of the clip is passed over, but later runs of the row may still be
      // visible.
      if (end <= cl) continue;
      const int32_t a = int32_t(std::max(start, cl));
      const int32_t b = int32_t(std::min(end, cr));
      uint16_t* d = row + (int64_t(x) + a);
      const uint8_t* from = run.pixels + size_t(a - run.start) * 2;
      if (keyed) {
        for (int32_t i = 0; i < b - a; ++i) {
          uint16_t v;
          std::memcpy(&v, from + size_t(i) * 2, 2);
          // A zero pixel writes back what was there, so gaps inside a run show the background. The
          // memcpy above is needed because the record's bytes need not be aligned for 16-bit
          // reads.
          d[i] = v ? v : d[i];
        }
        continue;
      }
      uint16_t* pixels = scratch.Get(b - a);
      // The operation gets aligned pixels in host order, and only the visible part of the run.
      LoadPixels(pixels, from, b - a);
      op(d, pixels, b - a);
    }
  }
}

namespace {
// Walks the destination pixels of a rotated blit and hands each non-zero
// source pixel with its destination pixel to `write`.
template <class Write>
void BlitRotated(const ArtRleImage* image, const GumpRect& source, int32_t x, int32_t y,
                 int32_t angle, const GumpRect& clip, Write write) {
  const BlitTarget& target = GetBlitTarget();
  if (image == nullptr || target.base == nullptr) return;
  // The area painted is as large as `source` and stays upright at (x, y); only what appears inside
  // it turns, so corners that swing out of it are cut off.
  const int64_t rw = int64_t(source.right) - source.left;
  const int64_t rh = int64_t(source.bottom) - source.top;
  if (rw <= 0 || rh <= 0) return;
  const GumpRect c = Intersect(clip, TargetRect(target));
  const int64_t x0 = std::max<int64_t>(x, c.left), x1 = std::min<int64_t>(x + rw, c.right);
  const int64_t y0 = std::max<int64_t>(y, c.top), y1 = std::min<int64_t>(y + rh, c.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  // A full turn is 256 steps and the mask wraps any angle, negative ones too: -64 becomes 192. The
  // table values are fixed point with 16 fraction bits.
  const int64_t cosA = CosTable16[angle & 255], sinA = SinTable16[angle & 255];
  const int64_t halfW = image->width / 2, halfH = image->height / 2;
  for (int64_t py = y0; py < y1; ++py) {
    // Y counts upward from the image's centre while rows count downward, hence the reversed sign
    // here and again where sy is computed.
    const int64_t Y = halfH - (source.top + (py - y));
    const int64_t X = source.left + (x0 - x) - halfW;
    // (u, v) is the source point for the row's first pixel; each step to the right adds (cosA,
    // sinA), which saves the multiplications. With cosA = 0 and sinA = 65536, the destination
    // pixel one to the right of the centre reads the source pixel one above it, a quarter turn
    // clockwise.
    int64_t u = X * cosA - Y * sinA;
    int64_t v = X * sinA + Y * cosA;
    uint16_t* row = target.base + py * target.pitch;
    for (int64_t px = x0; px < x1; ++px, u += cosA, v += sinA) {
      const int64_t sx = halfW + (u >> 16), sy = halfH - (v >> 16);
      // Near the corners the turned point often falls outside the image; those destination pixels
      // stay as they are.
      if (sx < 0 || sy < 0 || sx >= image->width || sy >= image->height) continue;
      const uint16_t s = RlePixelAt(image, int32_t(sx), int32_t(sy));
      if (s != 0) row[px] = write(row[px], s);
    }
  }
}

GumpRect WholeImage(const ArtRleImage* image) {
  // A null image gives an empty rectangle, and BlitRotated returns before it uses either.
  return image ? GumpRect{0, 0, image->width, image->height} : GumpRect{};
}

struct Plain {
  uint16_t operator()(uint16_t, uint16_t s) const { return s; }
};
struct Hued {
  const uint16_t* hue;
  // The pixel's grey level picks the shade from the hue; a null hue leaves the colour unchanged.
  uint16_t operator()(uint16_t, uint16_t s) const { return hue ? hue[GreyLevelTable[s]] : s; }
};
struct Blended {
  const uint16_t* table;
  uint16_t operator()(uint16_t d, uint16_t s) const { return BlendThrough(table, d, s); }
};
struct HuedBlended {
  const uint16_t* hue;
  const uint16_t* table;
  uint16_t operator()(uint16_t d, uint16_t s) const {
    // Here the shade comes from bits 5 to 9 of the pixel instead of the grey table: 0x0210 gives
    // 16. The hue is applied first, then the result is blended with the destination.
    return BlendThrough(table, d, hue ? hue[(s >> 5) & 31] : s);
  }
};
}  // namespace

void BlitRotatedSpriteRect(const ArtRleImage* image, const GumpRect& source, int32_t x, int32_t y,
                           int32_t angle, const GumpRect& clip) {
  BlitRotated(image, source, x, y, angle, clip, Plain{});
}
void BlitRotatedSpriteRectHue(const ArtRleImage* image, const GumpRect& source, int32_t x,
                              int32_t y, int32_t angle, const GumpRect& clip, int32_t hueIndex) {
  BlitRotated(image, source, x, y, angle, clip, Hued{HueColoursOf(hueIndex)});
}
void BlitRotatedSpriteRectBlend(const ArtRleImage* image, const GumpRect& source, int32_t x,
                                int32_t y, int32_t angle, const GumpRect& clip) {
  // The blend table is taken when the call is made, so it must be chosen before the blit.
  BlitRotated(image, source, x, y, angle, clip, Blended{CurrentEffectBlendTable});
}
void BlitRotatedSpriteRectHueBlend(const ArtRleImage* image, const GumpRect& source, int32_t x,
                                   int32_t y, int32_t angle, const GumpRect& clip,
                                   int32_t hueIndex) {
  BlitRotated(image, source, x, y, angle, clip,
              HuedBlended{HueColoursOf(hueIndex), CurrentEffectBlendTable});
}

void BlitRotatedSprite(const ArtRleImage* image, int32_t x, int32_t y, int32_t angle,
                       const GumpRect& clip) {
  BlitRotatedSpriteRect(image, WholeImage(image), x, y, angle, clip);
}
void BlitRotatedSpriteHue(const ArtRleImage* image, int32_t x, int32_t y, int32_t angle,
                          const GumpRect& clip, int32_t hueIndex) {
  BlitRotatedSpriteRectHue(image, WholeImage(image), x, y, angle, clip, hueIndex);
}
void BlitRotatedSpriteBlend(const ArtRleImage* image, int32_t x, int32_t y, int32_t angle,
                            const GumpRect& clip) {
  BlitRotatedSpriteRectBlend(image, WholeImage(image), x, y, angle, clip);
}
void BlitRotatedSpriteHueBlend(const ArtRleImage* image, int32_t x, int32_t y, int32_t angle,
                               const GumpRect& clip, int32_t hueIndex) {
  BlitRotatedSpriteRectHueBlend(image, WholeImage(image), x, y, angle, clip, hueIndex);
}

void RotatedRectBounds(int32_t angle, GumpRect& rect) {
  const int64_t c = CosTable16[angle & 255], s = SinTable16[angle & 255];
  // The rectangle turns about its own centre, and the result is the upright box around its four
  // turned corners.
  const int64_t cx = rect.left + (int64_t(rect.right) - rect.left) / 2;
  const int64_t cy = rect.top + (int64_t(rect.bottom) - rect.top) / 2;
  const int64_t px[4] = {rect.left, rect.right, rect.left, rect.right};
  const int64_t py[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
  // The extremes start inverted, so the first corner sets all four.
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  for (int i = 0; i < 4; ++i) {
    const int64_t dx = px[i] - cx, dy = py[i] - cy;
    // For the rectangle (0, 0, 40, 20) the centre is (20, 10). With c = 0 and s = 65536 the
    // corners land at x 10 and 30 and at y -10 and 30, so the result is (10, -10, 30, 30).
    const int64_t mx = cx + ((dx * c - dy * s) >> 16);
    const int64_t my = cy - ((dx * s + dy * c) >> 16);
    minX = std::min(minX, mx);
    maxX = std::max(maxX, mx);
    minY = std::min(minY, my);
    maxY = std::max(maxY, my);
  }
  rect = GumpRect{int32_t(minX), int32_t(minY), int32_t(maxX), int32_t(maxY)};
}
