// Short copies of little-endian pixels from art records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// How a copy moves 32 bytes. The narrow mover is two 16-byte moves on the
// baseline machine; the wide one is a single 32-byte move once it is
// compiled into a function built for AVX2 (the vector type lowers to
// whatever the function it lands in may use, so the same kernel serves
// both).
struct PixelMoveNarrow {
  [[gnu::always_inline]] static inline void Move32(uint8_t* d, const uint8_t* s) {
    std::memcpy(d, s, 32);
  }
};
struct PixelMoveWide {
  typedef uint8_t Bytes32 __attribute__((vector_size(32)));
  [[gnu::always_inline]] static inline void Move32(uint8_t* d, const uint8_t* s) {
    Bytes32 v;
    std::memcpy(&v, s, 32);
    std::memcpy(d, &v, 32);
  }
};

// Copies `n` (at least 1) pixels in fixed-size pieces, the last ones
// overlapping those before: runs are short, and a call to memcpy per run,
// or a loop with a tail, costs more than the copy itself. Up to 64 pixels
// there is no loop at all: the first and the last pieces cover the run.
// The bytes are little-endian pixels, so on a little-endian machine this is
// the whole conversion.
template <class Move>
[[gnu::always_inline]] inline void CopyPixelsLEWith(uint16_t* d, const uint8_t* s, int32_t n) {
  auto* const to = reinterpret_cast<uint8_t*>(d);
  const size_t bytes = size_t(n) * 2;
  if (n >= 16) {
    if (n <= 32) {
      Move::Move32(to, s);
      Move::Move32(to + bytes - 32, s + bytes - 32);
    } else if (n <= 64) {
      Move::Move32(to, s);
      Move::Move32(to + 32, s + 32);
      Move::Move32(to + bytes - 64, s + bytes - 64);
      Move::Move32(to + bytes - 32, s + bytes - 32);
    } else {
      // Pieces of 64 bytes up to the last one, which ends with the run.
      const size_t last = bytes - 64;
      for (size_t at = 0; at < last; at += 64) {
        Move::Move32(to + at, s + at);
        Move::Move32(to + at + 32, s + at + 32);
      }
      Move::Move32(to + last, s + last);
      Move::Move32(to + last + 32, s + last + 32);
    }
  } else if (n >= 8) {
    std::memcpy(to, s, 16);
    std::memcpy(to + bytes - 16, s + bytes - 16, 16);
  } else if (n >= 4) {
    std::memcpy(to, s, 8);
    std::memcpy(to + bytes - 8, s + bytes - 8, 8);
  } else if (n >= 2) {
    std::memcpy(to, s, 4);
    std::memcpy(to + bytes - 4, s + bytes - 4, 4);
  } else {
    std::memcpy(to, s, 2);
  }
}

// The copy for code built for the baseline machine.
[[gnu::always_inline]] inline void CopyPixelsLE(uint16_t* d, const uint8_t* s, int32_t n) {
  CopyPixelsLEWith<PixelMoveNarrow>(d, s, n);
}

// The same pieces for pixels already in host order: a copy of their bytes.
inline void CopyPixels(uint16_t* d, const uint16_t* s, int32_t n) {
  CopyPixelsLE(d, reinterpret_cast<const uint8_t*>(s), n);
}

// Which kernels the art copies run. The wide ones need AVX2, which is asked
// of the processor once; tests may choose the narrow ones to check both
// against a plain loop. Choosing wide on a machine without AVX2 keeps the
// narrow ones and returns false.
bool HaveWidePixelCopy();
bool UseWidePixelCopy();
bool ChooseWidePixelCopy(bool wide);

// One copy of `n` pixels by the chosen kernel (the call the tests compare
// with a plain loop; the blitters inline the kernels into their row loops).
void CopyPixelsLEChosen(uint16_t* d, const uint8_t* s, int32_t n);
