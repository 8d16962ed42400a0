#include "ui/unit_scan.h"

#include <cstdint>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

size_t FindEitherUnitPlain(const char16_t* text, size_t size, size_t from, char16_t a,
                           char16_t b) {
  for (size_t i = from; i < size; ++i)
    if (text[i] == a || text[i] == b) return i;
  return size;
}

size_t FindEitherUnit(const char16_t* text, size_t size, size_t from, char16_t a, char16_t b) {
#if defined(__SSE2__)
  // Eight units at a time; the lowest set bit of the mask is the first hit.
  const __m128i wantA = _mm_set1_epi16(static_cast<int16_t>(a));
  const __m128i wantB = _mm_set1_epi16(static_cast<int16_t>(b));
  size_t i = from;
  for (; i + 8 <= size; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(units, wantA), _mm_cmpeq_epi16(units, wantB));
    const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask)) / 2;
  }
  return FindEitherUnitPlain(text, size, i, a, b);
#else
  return FindEitherUnitPlain(text, size, from, a, b);
#endif
}
