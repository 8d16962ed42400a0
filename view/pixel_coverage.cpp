/*
 * Remembers which pixels of an area are covered and tells which rows of a rectangle still show
 * something uncovered. Pixels are bits in blocks of 64 columns by eight rows, a block's rows lying
 * side by side in memory, and a second bitmap holds one bit for each completely covered block.
 * Reset sets the area, AddRect marks pixels and updates the block bits, and UncoveredRows uses
 * those bits to pass over covered blocks without reading their rows.
 */
#include "view/pixel_coverage.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {
bool IsFull(const uint64_t* full, int32_t w) { return (full[w >> 6] >> (w & 63)) & 1u; }
}  // namespace

// An area 200 x 20 gives 4 blocks across, 3 bands and 96 words. An empty area becomes the zero
// rectangle, so that any rectangle that is not empty lies outside it and counts as uncovered.
void PixelCoverage::Reset(const GumpRect& area) {
  area_ = area;
  if (area_.right <= area_.left || area_.bottom <= area_.top) {
    area_ = GumpRect{};
    stride_ = 0;
    fullStride_ = 0;
    bits_.clear();
    full_.clear();
    return;
  }
  stride_ = (area_.right - area_.left + 63) >> 6;
  fullStride_ = (stride_ + 63) >> 6;
  const size_t bands = size_t((area_.bottom - area_.top + kBand - 1) / kBand);
  const size_t blocks = size_t(stride_) * bands;
  // Storage grows but never shrinks here, and only the part this area uses is cleared.
  if (bits_.size() < blocks * kBand) bits_.resize(blocks * kBand);
  if (full_.size() < bands * size_t(fullStride_)) full_.resize(bands * size_t(fullStride_));
  std::fill_n(bits_.begin(), blocks * kBand, uint64_t(0));
  std::fill_n(full_.begin(), bands * size_t(fullStride_), uint64_t(0));
}

void PixelCoverage::AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // From here on the coordinates are relative to the area, with right and bottom exclusive.
  left = std::max(left, area_.left) - area_.left;
  right = std::min(right, area_.right) - area_.left;
  top = std::max(top, area_.top) - area_.top;
  bottom = std::min(bottom, area_.bottom) - area_.top;
  if (left >= right || top >= bottom) return;
  const int32_t w0 = left >> 6, w1 = (right - 1) >> 6;
  // For columns 70 to 129 the words are 1 and 2: the first mask leaves out the low 6 bits, and the
  // last keeps bits 0 and 1. A rectangle within one word gets both masks.
  const uint64_t firstMask = ~uint64_t(0) << (left & 63);
  const uint64_t lastMask = ~uint64_t(0) >> (63 - ((right - 1) & 63));
  const int32_t rows = area_.bottom - area_.top, width = area_.right - area_.left;
  for (int32_t band = top >> 3; band <= (bottom - 1) >> 3; ++band) {
    const int32_t from = std::max(top, band * kBand) - band * kBand;
    const int32_t to = std::min(bottom, band * kBand + kBand) - band * kBand;
    // The last band may hold fewer than eight rows, and the last stretch
    // fewer than 64 columns: what lies past the area never counts.
    const int32_t count = std::min(kBand, rows - band * kBand);
    uint64_t* const full = full_.data() + size_t(band) * size_t(fullStride_);
    for (int32_t w = w0; w <= w1; ++w) {
      if (IsFull(full, w)) continue;
      uint64_t mask = ~uint64_t(0);
      if (w == w0) mask &= firstMask;
      if (w == w1) mask &= lastMask;
      uint64_t* words = bits_.data() + (size_t(band) * size_t(stride_) + size_t(w)) * kBand;
      for (int32_t k = from; k < to; ++k) words[k] |= mask;
      const int32_t columns = std::min(64, width - w * 64);
      // Shifting a 64-bit value by 64 is undefined, hence the separate case. In an area 200 wide,
      // word 3 has 8 columns and wants 0xFF.
      const uint64_t want = columns == 64 ? ~uint64_t(0) : (uint64_t(1) << columns) - 1;
      uint64_t all = want;
      for (int32_t k = 0; k < count; ++k) all &= words[k];
      if (all == want) full[w >> 6] |= uint64_t(1) << (w & 63);
    }
  }
}

// False means empty or wholly covered, and the outputs are then left alone. Otherwise they bound
// the uncovered rows, `bottom` exclusive; rows between them may still be covered. Either pointer
// may be null.
bool PixelCoverage::UncoveredRows(const GumpRect& r, int32_t* top, int32_t* bottom) const {
  if (r.left >= r.right || r.top >= r.bottom) return false;
  // Nothing is known about pixels outside the area, so the whole rectangle is reported as
  // uncovered.
  if (r.left < area_.left || r.right > area_.right || r.top < area_.top || r.bottom > area_.bottom) {
    if (top) *top = r.top;
    if (bottom) *bottom = r.bottom;
    return true;
  }
  const int32_t a = r.left - area_.left, b = r.right - area_.left;
  const int32_t y0 = r.top - area_.top, y1 = r.bottom - area_.top;
  const int32_t w0 = a >> 6, w1 = (b - 1) >> 6;
  const uint64_t firstMask = ~uint64_t(0) << (a & 63);
  const uint64_t lastMask = ~uint64_t(0) >> (63 - ((b - 1) & 63));
  // The clear bits of one band's rows [from, to) under the rectangle's
  // columns, one bit a row (bit k for the band's row k).
  // Most tests span one or two stretches of one word of `full_`.
  const bool oneWord = (w0 >> 6) == (w1 >> 6);
  // One bit for each block column the rectangle touches: w0 = 1 and w1 = 2 give binary 110. It is
  // 0 when they span two words, so it may only be tested together with `oneWord`, or every band
  // would seem full.
  const uint64_t fullNeed = oneWord ? (~uint64_t(0) << (w0 & 63)) & (~uint64_t(0) >> (63 - (w1 & 63))) : 0;
  auto clearRows = [&](int32_t band, int32_t from, int32_t to) {
    uint32_t rows = 0;
    const uint64_t* const full = full_.data() + size_t(band) * size_t(fullStride_);
    if (oneWord && (full[w0 >> 6] & fullNeed) == fullNeed) return rows;
    for (int32_t w = w0; w <= w1; ++w) {
      if (IsFull(full, w)) continue;
      uint64_t mask = ~uint64_t(0);
      if (w == w0) mask &= firstMask;
      if (w == w1) mask &= lastMask;
      const uint64_t* words = bits_.data() + (size_t(band) * size_t(stride_) + size_t(w)) * kBand;
      for (int32_t k = from; k < to; ++k) rows |= uint32_t((~words[k] & mask) != 0) << k;
    }
    return rows;
  };
  // Over a covered place every block is full: one word a band tells.
  if (oneWord) {
    const uint64_t* full = full_.data() + size_t(y0 >> 3) * size_t(fullStride_) + size_t(w0 >> 6);
    int32_t band = y0 >> 3;
    const int32_t lastBand = (y1 - 1) >> 3;
    for (; band <= lastBand && (*full & fullNeed) == fullNeed; ++band) full += fullStride_;
    if (band > lastBand) return false;
  }
  auto span = [&](int32_t band) {
    return std::pair<int32_t, int32_t>{std::max(y0, band * kBand) - band * kBand,
                                       std::min(y1, band * kBand + kBand) - band * kBand};
  };
  // From the bottom up: the walk draws back to front, so what lies in
  // front covers an object's lower rows first.
  const int32_t firstBand = y0 >> 3;
  int32_t band = (y1 - 1) >> 3, last = -1;
  for (; band >= firstBand; --band) {
    const auto [from, to] = span(band);
    if (const uint32_t rows = clearRows(band, from, to)) {
      // The highest set bit is the lowest uncovered row on screen: bits 3 and 5 set in band 2 give
      // 16 + 5 = 21.
      last = band * kBand + (31 - std::countl_zero(rows));
      break;
    }
  }
  if (last < 0) return false;
  // A caller who only wants yes or no is spared the search from the top.
  if (top == nullptr && bottom == nullptr) return true;
  int32_t first = last;
  // Stops at the band where the last row was found, which has a clear bit, so a first row is
  // certain to turn up.
  for (int32_t b2 = firstBand; b2 <= band; ++b2) {
    const auto [from, to] = span(b2);
    if (const uint32_t rows = clearRows(b2, from, to)) {
      first = b2 * kBand + std::countr_zero(rows);
      break;
    }
  }
  if (top) *top = first + area_.top;
  if (bottom) *bottom = last + 1 + area_.top;
  return true;
}
