/*
 * Finds which parts of a 16-bit picture changed since the last one, by comparing it with a kept
 * copy and bringing that copy up to date in the same pass. The first picture, or one of another
 * size or layout, is copied whole and reported as a single full rectangle. Later ones are compared
 * in bands of rows, either across their full width or only within spans the caller names, or are
 * copied from rectangles the caller already knows. The returned span points into a list that the
 * next call clears, so it must be used before then.
 */
#include "platform/frame_changes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {
namespace {

// Also bounds the kept copy: 16384 * 16384 pixels of 2 bytes are 512 MiB.
constexpr int kMaxSide = 16384;

// The first index in [0, n) where the rows differ; n when they do not.
int FirstDifference(const uint16_t* a, const uint16_t* b, int n) {
  // With n = 6 and the only difference at index 5, the block 0 to 3 matches, no second block fits,
  // and the single steps stop at 5.
  int i = 0;
  // Four pixels at a time, then one by one.
  for (; i + 4 <= n; i += 4) {
    // memcpy rather than a cast, because the rows need not be aligned to 8 bytes.
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// One past the last index where the rows differ (they are known to differ).
int LastDifference(const uint16_t* a, const uint16_t* b, int n) {
  // Works back from the end. With n = 6 and the last difference at index 1, the block 2 to 5
  // matches, no further block fits, and the result is 2.
  int i = n;
  for (; i - 4 >= 0; i -= 4) {
    uint64_t x, y;
    std::memcpy(&x, a + i - 4, 8);
    std::memcpy(&y, b + i - 4, 8);
    if (x != y) break;
  }
  while (i > 0 && a[i - 1] == b[i - 1]) --i;
  return i;
}

}  // namespace

namespace {
// The pitch counts pixels, not bytes. Take keeps this on its stack, so it is valid only during the
// call.
struct PitchedFrame {
  const uint16_t* pixels;
  size_t pitch;
};
const uint16_t* PitchedRow(void* context, int y) {
  const PitchedFrame& f = *static_cast<const PitchedFrame*>(context);
  return f.pixels + static_cast<size_t>(y) * f.pitch;
}
bool BadFrame(bool hasPixels, int width, int height) {
  return !hasPixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide;
}
}  // namespace

std::span<const FrameRect> FrameChanges::Take(const uint16_t* pixels, int width, int height,
                                              int pitch, PixelLayout layout) {
  if (!pixels || pitch < width) {
    rects_.clear();
    return {};
  }
  PitchedFrame f{pixels, static_cast<size_t>(pitch)};
  return TakeRows(&PitchedRow, &f, width, height, layout);
}

// Takes the caller's word for what changed: the rectangles are clipped and copied without
// comparing, and a change outside them goes unnoticed and leaves the kept copy stale there.
std::span<const FrameRect> FrameChanges::TakeChanged(const uint16_t* pixels, int width,
                                                     int height, int pitch, PixelLayout layout,
                                                     std::span<const FrameRect> changed) {
  if (!Holds(width, height, layout)) return Take(pixels, width, height, pitch, layout);
  rects_.clear();
  if (BadFrame(pixels != nullptr, width, height) || pitch < width) return {};
  const size_t w = static_cast<size_t>(width);
  for (FrameRect r : changed) {
    const int l = std::max(r.x, 0), t = std::max(r.y, 0);
    // Added in 64 bits so that a huge width cannot overflow. A rectangle with x = -3 and w = 10 is
    // clipped to columns 0 to 6.
    const int rr = static_cast<int>(std::min<int64_t>(int64_t(r.x) + r.w, width));
    const int b = static_cast<int>(std::min<int64_t>(int64_t(r.y) + r.h, height));
    if (l >= rr || t >= b) continue;
    for (int y = t; y < b; ++y)
      std::memcpy(frame_.data() + static_cast<size_t>(y) * w + static_cast<size_t>(l),
                  pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(l),
                  static_cast<size_t>(rr - l) * 2);
    rects_.push_back({l, t, rr - l, b - t});
  }
  return rects_;
}

std::span<const FrameRect> FrameChanges::TakeRows(RowFn row, void* context, int width,
                                                  int height, PixelLayout layout) {
  rects_.clear();
  if (BadFrame(row != nullptr, width, height)) return {};
  const size_t w = static_cast<size_t>(width);
  // Nothing comparable is kept, so the whole picture counts as changed.
  if (!valid_ || width != width_ || height != height_ || layout != layout_) {
    frame_.resize(w * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
      std::memcpy(frame_.data() + static_cast<size_t>(y) * w, row(context, y), w * 2);
    width_ = width;
    height_ = height;
    layout_ = layout;
    valid_ = true;
    rects_.push_back({0, 0, width, height});
    return rects_;
  }
  CompareBands(row, context, width, height, {});
  return rects_;
}

// Needs one span for each row; with any other number, or with no matching copy, the full rows are
// taken instead. Pixels outside the spans are not looked at.
std::span<const FrameRect> FrameChanges::TakeRowSpans(RowFn row, void* context, int width,
                                                      int height, PixelLayout layout,
                                                      std::span<const RowSpan> spans) {
  if (!Holds(width, height, layout) || spans.size() != static_cast<size_t>(height))
    return TakeRows(row, context, width, height, layout);
  rects_.clear();
  if (BadFrame(row != nullptr, width, height)) return {};
  CompareBands(row, context, width, height, spans);
  return rects_;
}

// Each band yields at most one rectangle, the bounds of its changed pixels. If row 5 differs in
// columns 10 to 19 and row 7 in 15 to 29, within one band, the result is x 10, y 5, 20 wide and 3
// high. Empty spans mean full rows.
void FrameChanges::CompareBands(RowFn row, void* context, int width, int height,
                                std::span<const RowSpan> spans) {
  const size_t w = static_cast<size_t>(width);
  for (int top = 0; top < height; top += kBandRows) {
    const int bottom = std::min(height, top + kBandRows);
    int left = width, right = 0, first = -1, last = -1;
    for (int y = top; y < bottom; ++y) {
      int a = 0, b = width;
      if (!spans.empty()) {
        a = std::max(spans[static_cast<size_t>(y)].from, 0);
        b = std::min(spans[static_cast<size_t>(y)].to, width);
        if (a >= b) continue;
      }
      const uint16_t* src = row(context, y) + a;
      uint16_t* kept = frame_.data() + static_cast<size_t>(y) * w + static_cast<size_t>(a);
      const int n = b - a;
      // Most rows of most frames are as they were: the library's compare
      // tells that fastest.
      if (std::memcmp(src, kept, static_cast<size_t>(n) * 2) == 0) continue;
      const int from = FirstDifference(src, kept, n);
      if (from == n) continue;
      const int to = LastDifference(src, kept, n);
      // Only the differing stretch is copied, which makes the kept row equal to the new one over
      // the compared columns, ready for the next call.
      std::memcpy(kept + from, src + from, static_cast<size_t>(to - from) * 2);
      left = std::min(left, a + from);
      right = std::max(right, a + to);
      if (first < 0) first = y;
      last = y;
    }
    if (first < 0) continue;
    const FrameRect band{left, first, right - left, last + 1 - first};
    // A band that continues the rectangle above it (touching, with columns
    // in common) grows that rectangle instead.
    if (!rects_.empty()) {
      FrameRect& above = rects_.back();
      // Above {10, 8, 20, 8} and band {25, 16, 15, 4} touch at row 16 and share columns 25 to 29,
      // so they become {10, 8, 30, 12}. The union may cover some unchanged pixels.
      if (above.y + above.h == band.y && band.x < above.x + above.w && above.x < band.x + band.w) {
        const int l = std::min(above.x, band.x);
        const int r = std::max(above.x + above.w, band.x + band.w);
        above = {l, above.y, r - l, band.y + band.h - above.y};
        continue;
      }
    }
    rects_.push_back(band);
  }
}

}  // namespace platform
