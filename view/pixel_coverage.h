// One bit per pixel of a rectangle of the blit target: which pixels a later
// draw of the walk overwrites whatever lies under them. The draw walk fills
// it from the last object back to the first and passes over an object all
// of whose pixels are set already.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/gump_image.h"

class PixelCoverage {
 public:
  // Empties the map and makes it span `area` (target coordinates, right and
  // bottom exclusive; an empty area holds nothing).
  void Reset(const GumpRect& area);
  const GumpRect& Area() const { return area_; }

  // Sets columns [left, right) of rows [top, bottom); whatever lies outside
  // the area is left out.
  void AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

  // Whether every pixel of `r` is set; false for a rectangle reaching
  // outside the area, true for an empty one.
  bool Covers(const GumpRect& r) const { return !UncoveredRows(r, nullptr, nullptr); }
  // Whether some pixel of `r` is clear (always, for a rectangle reaching
  // outside the area); if so, and the pointers are given, the rows
  // [*top, *bottom) of `r` holding every such pixel (all of r's rows for a
  // rectangle reaching outside).
  bool UncoveredRows(const GumpRect& r, int32_t* top, int32_t* bottom) const;

 private:
  // The words lie in bands of eight rows: a band holds its rows' first
  // words, then their second words, and so on, so that the eight rows of a
  // 64-column stretch share one cache line and a narrow object's rows lie
  // close together. A block (a band's eight words of one stretch) whose
  // bits are all set is marked in `full_`, one bit a block and a word for
  // each 64 blocks of a band, so that a test over a covered place reads a
  // word for a band.
  static constexpr int32_t kBand = 8;
  GumpRect area_{};
  int32_t stride_ = 0;  // 64-bit words a row
  std::vector<uint64_t> bits_;
  int32_t fullStride_ = 0;  // words of `full_` a band
  std::vector<uint64_t> full_;
};
