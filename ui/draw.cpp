/*
 * Draws run-length gump art and plain 16-bit images into pixel buffers through span operations,
 * and holds the rectangle, pixel, line and fill helpers beside them. An art draw looks up its
 * record, clips it to an art-space window, decodes each visible row into a scratch buffer, runs
 * the span operation on it and converts the written pixels when the screen is 565; two plain
 * copies skip the scratch buffer. Turned draws instead invert the clip into a source rectangle and
 * place pixels one at a time. PixelFormatConstants is the shared state behind the conversion and
 * the translucent lines, so set the format before drawing.
 */
#include "ui/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/data_files.h"
#include "core/hues.h"
#include "ui/pixel_scratch.h"

PixelFormat PixelFormatConstants;

void ResetPixelFormatConstants() {
  // The flag is saved first because assigning a fresh PixelFormat would also reset it to false.
  const bool use565 = PixelFormatConstants.use565;
  PixelFormatConstants = PixelFormat{};
  PixelFormatConstants.use565 = use565;
}

// Starts from the 555 defaults, so switching off needs no branch of its own. The 565 values go
// with ConvertTo565, which shifts red and green up one bit and leaves the new lowest green bit 0:
// white 0x7FFF becomes 0xFFDF. That is why greenShift is 6, the start of the upper five green
// bits.
void SetUse565(bool on) {
  PixelFormatConstants = PixelFormat{};
  if (on) {
    PixelFormatConstants.redShift = 11;
    PixelFormatConstants.greenShift = 6;
    PixelFormatConstants.halfMask = 0xF7DE;
    PixelFormatConstants.quarterMask = 0xE79C;
    PixelFormatConstants.halfGrey = 0x7BEF;
    PixelFormatConstants.redBlueMask = 0xF01F;
  }
  PixelFormatConstants.use565 = on;
}

// ---- rectangles ------------------------------------------------------------

void IntersectRect(const GumpRect& a, const GumpRect& b, GumpRect& out) {
  // Each edge of a is taken if it lies within b, otherwise b's edge. With a spanning 0..10 and b
  // 5..20, left becomes 5 and right 10. For disjoint rectangles the tests fail and b's own edges
  // come out: 0..10 against 20..30 gives 20..30, not an empty range, hence the overlap test
  // callers make first.
  out.left = (a.left >= b.left && a.left < b.right) ? a.left : b.left;
  out.right = (a.right > b.left && a.right <= b.right) ? a.right : b.right;
  out.top = (a.top >= b.top && a.top < b.bottom) ? a.top : b.top;
  out.bottom = (a.bottom > b.top && a.bottom <= b.bottom) ? a.bottom : b.bottom;
}

void UnionRect(GumpRect& a, const GumpRect& b) {
  // Without this case the minimum would drag the union to the origin: an empty a joined with (50,
  // 60, 70, 80) would become (0, 0, 70, 80).
  if (a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0) {
    a = b;
    return;
  }
  a.left = std::min(a.left, b.left);
  a.top = std::min(a.top, b.top);
  a.right = std::max(a.right, b.right);
  a.bottom = std::max(a.bottom, b.bottom);
}

namespace {
// Unlike IntersectRect this takes disjoint input: the result then has left >= right or top >=
// bottom, which VisiblePart and BlitTurned test for.
GumpRect Intersect(const GumpRect& a, const GumpRect& b) {
  return GumpRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
}
}  // namespace

// ---- pixels ----------------------------------------------------------------

uint16_t RgbToPixel(int32_t r, int32_t g, int32_t b) {
  // Keeps the low byte of each channel, drops its lowest three bits and packs 555 whatever the
  // screen format is. (255, 128, 0) gives 31, 16 and 0, which is 0x7E00.
  return uint16_t(((r & 0xFF) >> 3) << 10 | ((g & 0xFF) >> 3) << 5 | ((b & 0xFF) >> 3));
}

void HueRow16(uint16_t* destination, const uint16_t* source, int32_t count, int32_t hueIndex) {
  const uint16_t* hue = HueColoursOf(hueIndex);
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t s = source[i];
    // Zero is transparent: the destination pixel keeps what it had.
    if (s == 0) continue;
    // The red channel is five bits, so the hue entry index stays within 0..31. With no hue table
    // the pixel is copied as it is.
    destination[i] = (hue && IsGreyPixel(s)) ? hue[(s >> 10) & 31] : s;
  }
}

void DrawTextOutline(uint16_t* pixels, int32_t w, int32_t h, uint16_t colour) {
  if (!pixels) return;
  // Starting at 1 and stopping before the last row and column keeps all eight neighbours inside
  // the buffer. An image under three pixels wide or high is left unchanged.
  for (int32_t yy = 1; yy + 1 < h; ++yy) {
    for (int32_t xx = 1; xx + 1 < w; ++xx) {
      const uint16_t p = pixels[yy * w + xx];
      // The outline is written into the same buffer that is being scanned, so pixels already
      // holding `colour` must be skipped; otherwise the outline would grow an outline of its own.
      // Text pixels that happen to have that colour get no outline either.
      if (p == 0 || p == colour) continue;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          uint16_t& n = pixels[(yy + dy) * w + xx + dx];
          if (n == 0) n = colour;
        }
    }
  }
}

// ---- primitives --------------------------------------------------------------

void FillRect16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, GumpImage& image) {
  // The far edges are inclusive, so they clamp to the last column and row: x0 = -5 and x1 = 3 fill
  // columns 0 to 3. std::fill takes an exclusive end, hence the + 1 below.
  const int32_t xa = std::max(x0, 0), xb = std::min<int32_t>(x1, image.width - 1);
  const int32_t ya = std::max(y0, 0), yb = std::min<int32_t>(y1, image.height - 1);
  // Catches reversed coordinates, rectangles wholly off the image and images of zero size.
  if (xa > xb || ya > yb) return;
  for (int32_t y = ya; y <= yb; ++y) std::fill(image.Row(y) + xa, image.Row(y) + xb + 1, colour);
}

namespace {
// The pixels of a line: runs for vertical and horizontal lines, otherwise a
// 16.16 walk along the longer axis.
template <class Plot>
void WalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Plot plot) {
  // This case also covers a single point. Together with the horizontal case it leaves both
  // differences non-zero, so the divisions further down cannot divide by zero.
  if (x0 == x1) {
    for (int32_t y = std::min(y0, y1), e = std::max(y0, y1); y <= e; ++y) plot(x0, y);
    return;
  }
  if (y0 == y1) {
    for (int32_t x = std::min(x0, x1), e = std::max(x0, x1); x <= e; ++x) plot(x, y0);
    return;
  }
  // 64-bit arithmetic keeps the differences and the 16.16 values from overflowing for coordinates
  // far off the image.
  const int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
  plot(x0, y0);
  if (dy < dx) {
    // The fixed-point slope of the shorter axis per step of the longer one. From (0, 0) to (4, 2)
    // it is 32768, so acc >> 16 yields y = 0, 1, 1, 2 for x = 1 to 4. It multiplies because the
    // difference may be negative.
    const int64_t step = (int64_t(y1) - y0) * 65536 / dx;
    int64_t acc = int64_t(y0) * 65536;
    const int32_t dir = x1 > x0 ? 1 : -1;
    for (int32_t x = x0; x != x1;) {
      x += dir;
      acc += step;
      plot(x, int32_t(acc >> 16));
    }
  } else {
    const int64_t step = (int64_t(x1) - x0) * 65536 / dy;
    int64_t acc = int64_t(x0) * 65536;
    const int32_t dir = y1 > y0 ? 1 : -1;
    for (int32_t y = y0; y != y1;) {
      y += dir;
      acc += step;
      plot(int32_t(acc >> 16), y);
    }
  }
}

// Lines are clipped point by point with this test rather than by moving their end points, so
// clipping does not change the slope. Points off the image still cost a step.
bool Inside(const GumpImage& image, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}
}  // namespace

void DrawLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, GumpImage& image) {
  WalkLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
    if (Inside(image, x, y)) image.At(x, y) = colour;
  });
}

void DrawTranslucentLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, GumpImage& image) {
  const uint16_t grey = PixelFormatConstants.halfGrey;
  // Shifting a pixel right moves each channel's lowest bit into the channel below; this mask
  // removes those strays. Both halves then fit without a carry between channels: in 555, p =
  // 0x7FFF gives 0x3DEF + 0x3DEF = 0x7BDE.
  const uint16_t mask = uint16_t(PixelFormatConstants.halfMask >> 1);
  WalkLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
    if (!Inside(image, x, y)) return;
    uint16_t& p = image.At(x, y);
    p = uint16_t(grey + (mask & (p >> 1)));
  });
}

void CopyLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, GumpImage& destination,
                const GumpImage& source) {
  WalkLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
    // The two images may differ in size, so a point must lie in both to be copied.
    if (Inside(destination, x, y) && Inside(source, x, y)) destination.At(x, y) = source.At(x, y);
  });
}

// ---- gump art ----------------------------------------------------------------

namespace {
// Assembles a little-endian value byte by byte, so the record needs no alignment.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Calls fill(begin, end, colour) for the columns of `row` inside [from, to),
// relative to from, in column order. Reads stay inside the record; a run
// passing the width is cut there.
template <class Fill>
int64_t WalkGumpRow(const GumpArt& art, int32_t row, int64_t from, int64_t to, Fill&& fill) {
  const uint8_t* base = art.record.data();
  const size_t words = art.record.size() / 4;
  // The row's entry in the start table, counted in words from the record's start. `row` must be
  // within 0..height - 1; FromRecord has checked that the table fits in the record.
  size_t word = ReadU32(base + size_t(row) * 4);
  int64_t column = 0;
  while (column < to && word < words) {
    const uint32_t run = ReadU32(base + word * 4);
    ++word;
    // The length is signed. A run of zero or negative length is skipped, but its word has already
    // been consumed, so the loop still moves forward and ends at the record's last whole word at
    // the latest.
    const int32_t length = int16_t(run >> 16);
    if (length <= 0) continue;
    const int64_t end = std::min<int64_t>(column + length, art.width);
    // Cuts the run to the window. With from = 10 and to = 20, a run of 8 starting at column 5 ends
    // at 13 and calls fill(0, 3).
    const int64_t a = std::max(column, from), b = std::min(end, to);
    if (a < b) fill(a - from, b - from, uint16_t(run & 0xFFFF));
    column = end;
  }
  // Tells how far the runs reached, relative to from. It is negative when they ended before the
  // window: runs ending at column 5 with from = 10 return -5.
  return std::min(column, to) - from;
}

// Fills n pixels in fixed-size pieces, the last one ending at the run's end:
// runs are short and a general fill costs more than the stores.
inline void FillPixels(uint16_t* d, int64_t n, uint16_t colour) {
  // The multiplication repeats the colour in all four 16-bit lanes, so one 8-byte store writes
  // four pixels. memcpy is used because d need not be 8-byte aligned.
  const uint64_t four = uint64_t(colour) * 0x0001000100010001ull;
  if (n >= 4) {
    for (int64_t i = 0; i + 4 <= n; i += 4) std::memcpy(d + i, &four, 8);
    // Overlaps the previous store when n is not a multiple of four: for n = 6 the loop writes
    // pixels 0 to 3 and this writes 2 to 5, never passing the end.
    std::memcpy(d + n - 4, &four, 8);
  } else {
    for (int64_t i = 0; i < n; ++i) d[i] = colour;
  }
}

// Decodes columns [from, to) of a row into out, transparent as 0.
void DecodeGumpRow(const GumpArt& art, int32_t row, int64_t from, int64_t to, uint16_t* out,
                   bool markOpaque) {
  // Cleared first because a row's runs may stop before `to`, and the scratch row still holds the
  // previous row's pixels.
  std::fill(out, out + (to - from), uint16_t(0));
  WalkGumpRow(art, row, from, to, [&](int64_t a, int64_t b, uint16_t colour) {
    // Colour 0 stays unmarked, since the span operations and ConvertWritten tell transparency by a
    // zero source pixel.
    if (colour != 0 && markOpaque) colour |= 0x8000;
    FillPixels(out + a, b - a, colour);
  });
}

struct Visible {
  int64_t from, to, top, bottom;  // art columns [from, to), rows [top, bottom)
};

// Turns the clip from destination coordinates into art coordinates, with pitch taken as the
// destination's width. Art 100 wide at x = -30 under a clip of 0..50 shows columns 30 to 80, and x
// + from puts the first at destination column 0. A returned window is never empty and stays inside
// both art and destination.
std::optional<Visible> VisiblePart(int32_t width, int32_t height, const GumpRect& clip, int32_t x,
                                   int32_t y, int32_t pitch, int32_t destinationHeight) {
  if (pitch <= 0 || destinationHeight <= 0) return std::nullopt;
  const GumpRect c = Intersect(clip, GumpRect{0, 0, pitch, destinationHeight});
  Visible v;
  v.from = std::max<int64_t>(int64_t(c.left) - x, 0);
  v.to = std::min<int64_t>(width, int64_t(c.right) - x);
  v.top = std::max<int64_t>(int64_t(c.top) - y, 0);
  v.bottom = std::min<int64_t>(height, int64_t(c.bottom) - y);
  if (v.from >= v.to || v.top >= v.bottom) return std::nullopt;
  return v;
}

// Which pixels of a row a span operation writes, so that the 565 conversion
// touches exactly those: converting a pixel it left alone would convert an
// already converted pixel again.
enum class Written { All, NonZero, Alternate, None };

// Recognises operations by their function. One that writes where the source is zero has to be
// listed here, or those pixels would miss their conversion, because anything unlisted counts as
// NonZero.
Written PixelsWrittenBy(SpanOp op) {
  if (op == NoOp) return Written::None;
  if (op == SpanStipple) return Written::Alternate;
  for (SpanOp every :
       {SpanCopy, SpanHue, SpanHueByRed, SpanPartialHue, SpanHueBlend, SpanBlend, SpanTranslucent,
        SpanTranslucentLight, SpanHueTranslucent, SpanPartialHueTranslucent, SpanTintReddish}) {
    if (op == every) return Written::All;
  }
  return Written::NonZero;  // the transparent operations, and any other
}

// Converts in place after the operation ran, using the source row s to tell which pixels were
// written. The conversion must happen once per write: 0x0020 becomes 0x0040, and a second pass
// would make it 0x0080.
void ConvertWritten(uint16_t* d, const uint16_t* s, int64_t n, Written written) {
  switch (written) {
    case Written::All:
      for (int64_t i = 0; i < n; ++i) d[i] = ConvertTo565(d[i]);
      break;
    case Written::NonZero:
      for (int64_t i = 0; i < n; ++i) {
        if (s[i] != 0) d[i] = ConvertTo565(d[i]);
      }
      break;
    case Written::Alternate:  // the row the stipple just drew
      // StippleParity is read after the operation has drawn, so the start column is picked from
      // the value in force at that point: for n = 5, -1 selects columns 1 and 3, any other value
      // 0, 2 and 4.
      for (int64_t i = StippleParity == -1 ? 1 : 0; i < n; i += 2) {
        if (s[i] != 0) d[i] = ConvertTo565(d[i]);
      }
      break;
    case Written::None:
      break;
  }
}

// The pitch counts pixels, not bytes, and the 64-bit y keeps the product from overflowing. No
// bounds are checked: callers pass places already clipped.
uint16_t* DestinationAt(uint16_t* destination, int32_t pitch, int64_t x, int64_t y) {
  return destination + (y * pitch + x);
}

void DrawArtRows(SpanOp op, const GumpArt& art, const Visible& v, int32_t x, int32_t y,
                 uint16_t* destination, int32_t pitch, bool markOpaque, bool convert565) {
  const int64_t n = v.to - v.from;
  // This shortcut and the next are possible only when neither the opaque mark nor the 565
  // conversion has to touch the pixels.
  if (!markOpaque && !convert565 && op == SpanCopyTransparent) {
    // Same result as decoding and copying: opaque runs written straight in.
    for (int64_t r = v.top; r < v.bottom; ++r) {
      uint16_t* d = DestinationAt(destination, pitch, x + v.from, y + r);
      WalkGumpRow(art, int32_t(r), v.from, v.to, [&](int64_t a, int64_t b, uint16_t colour) {
        if (colour != 0) FillPixels(d + a, b - a, colour);
      });
    }
    return;
  }
  if (!markOpaque && !convert565 && op == SpanCopy) {
    for (int64_t r = v.top; r < v.bottom; ++r) {
      uint16_t* d = DestinationAt(destination, pitch, x + v.from, y + r);
      const int64_t end = WalkGumpRow(
          art, int32_t(r), v.from, v.to,
          [&](int64_t a, int64_t b, uint16_t colour) { FillPixels(d + a, b - a, colour); });
      // SpanCopy also copies transparent pixels, so columns the runs did not reach must become 0,
      // as in a decoded row. With n = 10, an end of 7 clears columns 7 to 9; a negative end is
      // raised to 0 and clears the whole row.
      std::fill(d + std::max<int64_t>(end, 0), d + n, uint16_t(0));
    }
    return;
  }
  PixelScratch scratch;
  uint16_t* row = scratch.Get(n);
  const Written written = PixelsWrittenBy(op);
  for (int64_t r = v.top; r < v.bottom; ++r) {
    DecodeGumpRow(art, int32_t(r), v.from, v.to, row, markOpaque);
    uint16_t* d = DestinationAt(destination, pitch, x + v.from, y + r);
    op(d, row, int32_t(n));
    if (convert565) ConvertWritten(d, row, n, written);
  }
}

// Places source pixel (i, j) of a w x h picture for orientations 1..3.
void OrientedPoint(int32_t orientation, int64_t w, int64_t h, int64_t i, int64_t j, int64_t& px,
                   int64_t& py) {
  // Quarter turns swap the footprint to h wide and w high. In a 4 x 2 picture, source pixel (0, 0)
  // lands at (0, 3) for orientation 1, (3, 1) for 2 and (1, 0) for 3.
  switch (orientation) {
    case 1:
      px = j;
      py = w - 1 - i;
      break;
    case 2:
      px = w - 1 - i;
      py = h - 1 - j;
      break;
    default:
      px = h - 1 - j;
      py = i;
      break;
  }
}

// Raised by BlitTurned for each pixel it places and never reset, so a measurement takes the
// difference of two readings.
uint64_t g_TurnedPixelVisits = 0;

// The source columns [i0, i1) and rows [j0, j1) whose place under the
// orientation falls inside the clip c when the art is drawn at (x, y).
struct SourceRect {
  int64_t i0, i1, j0, j1;
};
// Must stay the exact inverse of OrientedPoint: BlitTurned writes without a bounds test per pixel
// and relies on this rectangle to keep each place inside the clip.
SourceRect TurnedSourceRect(int32_t orientation, int64_t w, int64_t h, const GumpRect& c,
                            int64_t x, int64_t y) {
  // Each orientation is px = x + f(i or j), py = y + g(j or i) with f and g
  // either the identity or a mirror n - 1 - k; invert the clip through them.
  const auto direct = [](int64_t lo, int64_t hi, int64_t origin) {
    return std::pair<int64_t, int64_t>{lo - origin, hi - origin};
  };
  // Inverts a mirrored axis over half-open ranges. For n = 10, origin 0 and a clip of 2..5, the
  // source range is 5..8, since 9 - 5 = 4 and 9 - 7 = 2.
  const auto mirrored = [](int64_t n, int64_t lo, int64_t hi, int64_t origin) {
    return std::pair<int64_t, int64_t>{n - (hi - origin), n - (lo - origin)};
  };
  std::pair<int64_t, int64_t> is, js;
  switch (orientation) {
    case 1:  // px = j, py = w - 1 - i
      js = direct(c.left, c.right, x);
      is = mirrored(w, c.top, c.bottom, y);
      break;
    case 2:  // px = w - 1 - i, py = h - 1 - j
      is = mirrored(w, c.left, c.right, x);
      js = mirrored(h, c.top, c.bottom, y);
      break;
    default:  // px = h - 1 - j, py = i
      js = mirrored(h, c.left, c.right, x);
      is = direct(c.top, c.bottom, y);
      break;
  }
  // Limiting to the picture may leave a first value at or past the second when nothing shows;
  // BlitTurned tests for that.
  return {std::max<int64_t>(is.first, 0), std::min<int64_t>(is.second, w),
          std::max<int64_t>(js.first, 0), std::min<int64_t>(js.second, h)};
}

// Orientations 1..3: every source pixel whose footprint place is visible goes
// through the span operation alone. Only the source rectangle that the clip
// can show is walked, so a huge art under a small clip costs the clip's area.
// rowPixels(j, i0, i1) gives row j with pixel i at index i - i0.
template <class RowFn>
void BlitTurned(SpanOp op, RowFn rowPixels, int32_t w, int32_t h, const GumpRect& clip, int32_t x,
                int32_t y, uint16_t* destination, int32_t pitch, int32_t destinationHeight,
                int32_t orientation) {
  if (pitch <= 0 || destinationHeight <= 0) return;
  const GumpRect c = Intersect(clip, GumpRect{0, 0, pitch, destinationHeight});
  if (c.left >= c.right || c.top >= c.bottom) return;
  const SourceRect r = TurnedSourceRect(orientation, w, h, c, x, y);
  if (r.i0 >= r.i1 || r.j0 >= r.j1) return;
  for (int64_t j = r.j0; j < r.j1; ++j) {
    const uint16_t* pixels = rowPixels(int32_t(j), r.i0, r.i1);
    for (int64_t i = r.i0; i < r.i1; ++i) {
      ++g_TurnedPixelVisits;
      int64_t px, py;
      OrientedPoint(orientation, w, h, i, j, px, py);
      px += x;
      py += y;
      // Neighbours in a source row are not laid out left to right after a turn, so the operation
      // gets one pixel per call and cannot see its position in the row.
      op(DestinationAt(destination, pitch, px, py), pixels + (i - r.i0), 1);
    }
  }
}
}  // namespace

std::optional<GumpArt> GumpArt::FromRecord(std::span<const uint8_t> record, int32_t extra) {
  GumpArt art;
  // `extra` packs the width in its high half and the height in its low half: 0x00640032 is 100 x
  // 50. The shift keeps the sign, so a width with its top bit set comes out negative and is
  // refused below.
  art.width = extra >> 16;
  art.height = extra & 0xFFFF;
  if (record.empty() || art.width <= 0 || art.height <= 0) return std::nullopt;
  // Requires one whole word per row, which lets WalkGumpRow read any row's start without a check
  // of its own.
  if (record.size() / 4 < size_t(art.height)) return std::nullopt;
  // The span borrows the bytes, so the art must not be used after the record's memory goes away.
  art.record = record;
  return art;
}

std::optional<GumpArt> FindGumpArt(int32_t artId) {
  int32_t length = 0;
  uint32_t extra = 0;
  const uint8_t* data = GetIndexedRecord(kSlotGumpIdx, kSlotGumpArt, artId, &length, &extra);
  // Checked before the length is cast to size_t, where a negative value would turn into a huge
  // span.
  if (data == nullptr || length <= 0) return std::nullopt;
  return GumpArt::FromRecord(std::span<const uint8_t>(data, size_t(length)),
                             static_cast<int32_t>(extra));
}

void GetGumpSize(int32_t artId, int32_t& width, int32_t& height) {
  const auto art = FindGumpArt(artId);
  width = art ? art->width : 0;
  height = art ? art->height : 0;
}

void DrawGumpArtClipped(SpanOp op, const GumpArt& art, const GumpRect& clip, int32_t x, int32_t y,
                        uint16_t* destination, int32_t pitch, int32_t destinationHeight) {
  if (destination == nullptr) return;
  const auto v = VisiblePart(art.width, art.height, clip, x, y, pitch, destinationHeight);
  if (v) DrawArtRows(op, art, *v, x, y, destination, pitch, false, IsUse565());
}

void DrawGump(SpanOp op, int32_t artId, int32_t x, int32_t y, uint16_t* destination, int32_t pitch,
              int32_t destinationHeight) {
  DrawGumpClipped(op, artId, GumpRect{0, 0, pitch, destinationHeight}, x, y, destination, pitch,
                  destinationHeight);
}

void DrawGumpClipped(SpanOp op, int32_t artId, const GumpRect& clip, int32_t x, int32_t y,
                     uint16_t* destination, int32_t pitch, int32_t destinationHeight) {
  if (const auto art = FindGumpArt(artId)) {
    DrawGumpArtClipped(op, *art, clip, x, y, destination, pitch, destinationHeight);
  }
}

void DrawGumpArtRotated(SpanOp op, const GumpArt& art, const GumpRect& clip, int32_t x, int32_t y,
                        uint16_t* destination, int32_t pitch, int32_t destinationHeight,
                        int32_t orientation) {
  if (destination == nullptr || orientation < 0 || orientation > 3) return;
  if (orientation == 0) {
    const auto v = VisiblePart(art.width, art.height, clip, x, y, pitch, destinationHeight);
    // Unturned art uses the row path, with opaque marking on and conversion off, so the operation
    // receives the same marked colours as in the turned orientations and its output is left as it
    // is.
    if (v) DrawArtRows(op, art, *v, x, y, destination, pitch, true, false);
    return;
  }
  PixelScratch scratch;
  uint16_t* row = nullptr;
  BlitTurned(
      op,
      [&](int32_t j, int64_t from, int64_t to) {
        // Taken on the first visible row and reused: BlitTurned passes the same column range for
        // each row, so the size does not change. A draw with nothing visible takes no buffer.
        if (row == nullptr) row = scratch.Get(to - from);
        DecodeGumpRow(art, j, from, to, row, true);
        return static_cast<const uint16_t*>(row);
      },
      art.width, art.height, clip, x, y, destination, pitch, destinationHeight, orientation);
}

void DrawGumpRotated(SpanOp op, int32_t artId, const GumpRect& clip, int32_t x, int32_t y,
                     uint16_t* destination, int32_t pitch, int32_t destinationHeight,
                     int32_t orientation) {
  if (const auto art = FindGumpArt(artId)) {
    DrawGumpArtRotated(op, *art, clip, x, y, destination, pitch, destinationHeight, orientation);
  }
}

uint64_t TurnedBlitPixelVisits() { return g_TurnedPixelVisits; }

uint16_t GumpArtPixel(const GumpArt& art, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= art.width || y >= art.height) return 0;
  uint16_t pixel = 0;
  // Walks the row with a window one column wide, so the callback runs at most once; if the runs
  // end before x, the pixel stays 0.
  WalkGumpRow(art, y, x, int64_t(x) + 1,
              [&](int64_t, int64_t, uint16_t colour) { pixel = colour; });
  // Converted like drawn art, so the result is in the screen's format; 0 keeps meaning
  // transparent.
  return (pixel != 0 && IsUse565()) ? ConvertTo565(pixel) : pixel;
}

uint16_t GetGumpPixel(int32_t artId, int32_t x, int32_t y) {
  const auto art = FindGumpArt(artId);
  return art ? GumpArtPixel(*art, x, y) : 0;
}

// ---- plain images --------------------------------------------------------------

// Clipped at the left and top edges too: a picture placed partly above or
// left of its destination must not write before the destination's start.
void BlitImage(SpanOp op, const uint16_t* source, int32_t sourceWidth, int32_t sourceHeight,
               int32_t x, int32_t y, uint16_t* destination, int32_t pitch,
               int32_t destinationHeight) {
  BlitImageClipped(op, source, GumpRect{0, 0, pitch, destinationHeight}, sourceWidth, sourceHeight,
                   x, y, destination, pitch, destinationHeight);
}

void BlitImageClipped(SpanOp op, const uint16_t* source, const GumpRect& clip, int32_t sourceWidth,
                      int32_t sourceHeight, int32_t x, int32_t y, uint16_t* destination,
                      int32_t pitch, int32_t destinationHeight) {
  if (source == nullptr || destination == nullptr) return;
  const auto v = VisiblePart(sourceWidth, sourceHeight, clip, x, y, pitch, destinationHeight);
  if (!v) return;
  for (int64_t r = v->top; r < v->bottom; ++r) {
    // sourceWidth doubles as the source's row stride. Pixels reach the operation unchanged and,
    // unlike gump art, the result is not converted to 565.
    op(DestinationAt(destination, pitch, x + v->from, y + r), source + (r * sourceWidth + v->from),
       int32_t(v->to - v->from));
  }
}

void BlitImageRotated(SpanOp op, const uint16_t* source, const GumpRect& clip, int32_t sourceWidth,
                      int32_t sourceHeight, int32_t x, int32_t y, uint16_t* destination,
                      int32_t pitch, int32_t destinationHeight, int32_t orientation) {
  if (source == nullptr || destination == nullptr || orientation < 0 || orientation > 3) return;
  if (sourceWidth <= 0 || sourceHeight <= 0) return;
  if (orientation == 0) {
    BlitImageClipped(op, source, clip, sourceWidth, sourceHeight, x, y, destination, pitch,
                     destinationHeight);
    return;
  }
  // Rows are handed out as pointers into the source image, so no scratch buffer is needed and no
  // opaque bit is set.
  BlitTurned(
      op,
      [&](int32_t j, int64_t from, int64_t) { return source + int64_t(j) * sourceWidth + from; },
      sourceWidth, sourceHeight,
      clip, x, y, destination, pitch, destinationHeight, orientation);
}

// Does no clipping: both buffers must hold all rows at their strides, which count pixels. Zero
// source pixels leave the destination as it was.
void BlitRows(int32_t rows, int32_t width, uint16_t* destination, const uint16_t* source,
              int32_t destinationStride, int32_t sourceStride) {
  if (width <= 0) return;
  for (int32_t r = 0; r < rows; ++r) {
    SpanCopyTransparent(destination + int64_t(r) * destinationStride,
                        source + int64_t(r) * sourceStride, width);
  }
}

void GetGumpSizeCapped(int32_t artId, int32_t& width, int32_t& height) {
  GetGumpSize(artId, width, height);
  // Both sides are dropped together, so callers never see a half-valid size. A side of exactly
  // 2048 passes; 100 x 2049 becomes 0 x 0.
  if (width <= 0 || height <= 0 || width > kMaxGumpImageSide || height > kMaxGumpImageSide)
    width = height = 0;
}

// Each of these one-side helpers does a full lookup, so GetGumpSize is cheaper when both sides are
// needed.
int32_t GumpArtWidth(int32_t artId) {
  int32_t w = 0, h = 0;
  GetGumpSize(artId, w, h);
  return w;
}
int32_t GumpArtHeight(int32_t artId) {
  int32_t w = 0, h = 0;
  GetGumpSize(artId, w, h);
  return h;
}
// Also 0 when only the height is over the cap.
int32_t CappedGumpArtWidth(int32_t artId) {
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(artId, w, h);
  return w;
}
int32_t CappedGumpArtHeight(int32_t artId) {
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(artId, w, h);
  return h;
}
