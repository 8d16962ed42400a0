// Short copies of little-endian pixels from art records.
#pragma once

#include <cstdint>
#include <cstring>

// Copies `n` (at least 1) pixels in fixed-size pieces, the last one
// overlapping the one before: runs are short, and a call to memcpy per run
// costs more than the copy itself. The bytes are little-endian pixels, so
// on a little-endian machine this is the whole conversion.
inline void CopyPixelsLE(uint16_t* d, const uint8_t* s, int32_t n) {
  if (n >= 16) {
    // Pieces of 16 pixels up to the last one, which ends with the run.
    const uint8_t* const last = s + size_t(n - 16) * 2;
    uint16_t* const lastTo = d + (n - 16);
    for (; s < last; s += 32, d += 16) std::memcpy(d, s, 32);
    std::memcpy(lastTo, last, 32);
  } else if (n >= 8) {
    std::memcpy(d, s, 16);
    std::memcpy(d + n - 8, s + size_t(n - 8) * 2, 16);
  } else if (n >= 4) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 4, s + size_t(n - 4) * 2, 8);
  } else if (n >= 2) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 2, s + size_t(n - 2) * 2, 4);
  } else {
    std::memcpy(d, s, 2);
  }
}

// The same pieces for pixels already in host order: a copy of their bytes.
inline void CopyPixels(uint16_t* d, const uint16_t* s, int32_t n) {
  CopyPixelsLE(d, reinterpret_cast<const uint8_t*>(s), n);
}
