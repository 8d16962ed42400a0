/*
 * Scans UTF-16 text for either of two units, answering with the next hit's index or with a bitmap
 * of all hits. Each answer has a plain, a narrow and a wide form that agree, and a dispatcher that
 * picks wide or narrow by HaveWideUnitScan. In the searches the wide form passes its leftover
 * units to the narrow one, and that to the plain one; the vector marking forms finish through
 * MarkTail. A vector is loaded only where all its units lie before `size`, so nothing past the
 * text is read.
 */
#include "ui/unit_scan.h"

#include <cstdint>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VL_UNIT_SCAN_AVX2 1
#endif

#if defined(__SSE2__)
// Each unit of the eight at `at` as a lane of ones where it is either wanted
// unit, else of zeros.
static inline __m128i NarrowHits(const char16_t* at, __m128i wantA, __m128i wantB) {
  // An unaligned load, since a scan may start at any unit and not only on a 16-byte boundary.
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return _mm_or_si128(_mm_cmpeq_epi16(units, wantA), _mm_cmpeq_epi16(units, wantB));
}
#endif
#if defined(VL_UNIT_SCAN_AVX2)
// The same for sixteen units.
__attribute__((target("avx2"))) static inline __m256i WideHits(const char16_t* at, __m256i wantA,
                                                               __m256i wantB) {
  const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  return _mm256_or_si256(_mm256_cmpeq_epi16(units, wantA), _mm256_cmpeq_epi16(units, wantB));
}
#endif

size_t FindEitherUnitPlain(const char16_t* text, size_t size, size_t from, char16_t a,
                           char16_t b) {
  for (size_t i = from; i < size; ++i)
    if (text[i] == a || text[i] == b) return i;
  return size;
}

size_t FindEitherUnitNarrow(const char16_t* text, size_t size, size_t from, char16_t a,
                            char16_t b) {
#if defined(__SSE2__)
  // 32 units a turn while nothing is found (one test for four vectors), then
  // eight; the lowest set bit of a mask is the first hit.
  const __m128i wantA = _mm_set1_epi16(static_cast<int16_t>(a));
  const __m128i wantB = _mm_set1_epi16(static_cast<int16_t>(b));
  auto hits = [&](size_t at) { return NarrowHits(text + at, wantA, wantB); };
  size_t i = from;
  for (; i + 32 <= size; i += 32) {
    const __m128i h0 = hits(i), h1 = hits(i + 8), h2 = hits(i + 16), h3 = hits(i + 24);
    const __m128i any = _mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3));
    if (_mm_movemask_epi8(any) == 0) continue;
    // The byte mask holds two bits a unit, hence the halving. A hit 9 units past `i` is lane 1 of
    // h1: bits 2 and 3 of its mask, 18 and 19 once shifted, and 18 / 2 = 9.
    const uint32_t low = static_cast<uint32_t>(_mm_movemask_epi8(h0)) |
                         static_cast<uint32_t>(_mm_movemask_epi8(h1)) << 16;
    if (low != 0) return i + static_cast<size_t>(std::countr_zero(low)) / 2;
    // Some vector hit and the first two did not, so `high` cannot be zero here and needs no test.
    const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(h2)) |
                          static_cast<uint32_t>(_mm_movemask_epi8(h3)) << 16;
    return i + 16 + static_cast<size_t>(std::countr_zero(high)) / 2;
  }
  for (; i + 8 <= size; i += 8) {
    const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(hits(i)));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask)) / 2;
  }
  // At most seven units are left; with none, the plain form returns `size`.
  return FindEitherUnitPlain(text, size, i, a, b);
#else
  return FindEitherUnitPlain(text, size, from, a, b);
#endif
}

#if defined(VL_UNIT_SCAN_AVX2)
bool HaveWideUnitScan() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

// The same with 16-unit vectors, 64 units a turn.
__attribute__((target("avx2"))) size_t FindEitherUnitWide(const char16_t* text, size_t size,
                                                          size_t from, char16_t a, char16_t b) {
  const __m256i wantA = _mm256_set1_epi16(static_cast<int16_t>(a));
  const __m256i wantB = _mm256_set1_epi16(static_cast<int16_t>(b));
  auto hits = [&](size_t at) __attribute__((target("avx2"))) {
    return WideHits(text + at, wantA, wantB);
  };
  // Only for a vector with a hit: for an all-zero one countr_zero gives 32, and the result 16
  // would point past the vector. Callers test first, or have ruled out the other three.
  auto first = [](__m256i h) __attribute__((target("avx2"))) {
    return static_cast<size_t>(
               std::countr_zero(static_cast<uint32_t>(_mm256_movemask_epi8(h)))) / 2;
  };
  size_t i = from;
  for (; i + 64 <= size; i += 64) {
    const __m256i h0 = hits(i), h1 = hits(i + 16), h2 = hits(i + 32), h3 = hits(i + 48);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h2, h3));
    if (_mm256_testz_si256(any, any)) continue;
    // Nearest vector first, so that the lowest position wins when several have hits.
    if (!_mm256_testz_si256(h0, h0)) return i + first(h0);
    if (!_mm256_testz_si256(h1, h1)) return i + 16 + first(h1);
    if (!_mm256_testz_si256(h2, h2)) return i + 32 + first(h2);
    return i + 48 + first(h3);
  }
  for (; i + 16 <= size; i += 16) {
    const __m256i h = hits(i);
    if (!_mm256_testz_si256(h, h)) return i + first(h);
  }
  return FindEitherUnitNarrow(text, size, i, a, b);
}
#else
bool HaveWideUnitScan() { return false; }
size_t FindEitherUnitWide(const char16_t* text, size_t size, size_t from, char16_t a,
                          char16_t b) {
  return FindEitherUnitNarrow(text, size, from, a, b);
}
#endif

size_t FindEitherUnit(const char16_t* text, size_t size, size_t from, char16_t a, char16_t b) {
  return HaveWideUnitScan() ? FindEitherUnitWide(text, size, from, a, b)
                            : FindEitherUnitNarrow(text, size, from, a, b);
}

void MarkEitherUnitPlain(const char16_t* text, size_t size, char16_t a, char16_t b,
                         uint64_t* words) {
  // Cleared first because the marks are ORed in. The count rounds up: 65 units take two words, 0
  // take none.
  for (size_t w = 0; w < (size + 63) / 64; ++w) words[w] = 0;
  for (size_t i = 0; i < size; ++i)
    if (text[i] == a || text[i] == b) words[i / 64] |= uint64_t{1} << (i % 64);
}

// The units past the last whole word of 64, one at a time.
static void MarkTail(const char16_t* text, size_t size, size_t from, char16_t a, char16_t b,
                     uint64_t* words) {
  // `from` must be a multiple of 64, as bits are counted from it. When the text ends on a whole
  // word there is no entry left to write, and words[from / 64] would lie past the array.
  if (from >= size) return;
  uint64_t bits = 0;
  for (size_t i = from; i < size; ++i)
    if (text[i] == a || text[i] == b) bits |= uint64_t{1} << (i - from);
  // Assigned, not ORed, so the caller need not clear the word; bits past `size` come out zero.
  words[from / 64] = bits;
}

void MarkEitherUnitNarrow(const char16_t* text, size_t size, char16_t a, char16_t b,
                          uint64_t* words) {
#if defined(__SSE2__)
  // Sixteen units a step: two vectors of compares packed to one byte a unit,
  // whose top bits are the sixteen marks.
  const __m128i wantA = _mm_set1_epi16(static_cast<int16_t>(a));
  const __m128i wantB = _mm_set1_epi16(static_cast<int16_t>(b));
  auto hits = [&](size_t at) { return NarrowHits(text + at, wantA, wantB); };
  // Signed saturation keeps a lane of ones (-1) as a byte of ones and zero as zero, so a hit at
  // unit 11 becomes bit 11.
  auto marks16 = [&](size_t at) {
    return static_cast<uint64_t>(static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(hits(at), hits(at + 8)))));
  };
  size_t i = 0;
  for (; i + 64 <= size; i += 64)
    words[i / 64] = marks16(i) | marks16(i + 16) << 16 | marks16(i + 32) << 32 |
                    marks16(i + 48) << 48;
  MarkTail(text, size, i, a, b, words);
#else
  MarkEitherUnitPlain(text, size, a, b, words);
#endif
}

#if defined(VL_UNIT_SCAN_AVX2)
// Thirty-two units a step: the packing works within each half of the
// vector, so the middle quarters swap back before the top bits are read.
__attribute__((target("avx2"))) void MarkEitherUnitWide(const char16_t* text, size_t size,
                                                        char16_t a, char16_t b,
                                                        uint64_t* words) {
  const __m256i wantA = _mm256_set1_epi16(static_cast<int16_t>(a));
  const __m256i wantB = _mm256_set1_epi16(static_cast<int16_t>(b));
  auto hits = [&](size_t at) __attribute__((target("avx2"))) {
    return WideHits(text + at, wantA, wantB);
  };
  auto marks32 = [&](size_t at) __attribute__((target("avx2"))) {
    // Packed quarters hold units 0-7, 16-23, 8-15, 24-31; 0xD8 takes them in the order 0, 2, 1, 3,
    // so unit 8 moves from byte 16 back to byte 8.
    const __m256i packed = _mm256_packs_epi16(hits(at), hits(at + 16));
    // A mark at unit 31 makes the int mask negative; passing through uint32_t stops the sign from
    // spreading into the upper 32 marks.
    return static_cast<uint64_t>(static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, 0xD8))));
  };
  size_t i = 0;
  for (; i + 64 <= size; i += 64) words[i / 64] = marks32(i) | marks32(i + 32) << 32;
  MarkTail(text, size, i, a, b, words);
}
#else
void MarkEitherUnitWide(const char16_t* text, size_t size, char16_t a, char16_t b,
                        uint64_t* words) {
  MarkEitherUnitNarrow(text, size, a, b, words);
}
#endif

void MarkEitherUnit(const char16_t* text, size_t size, char16_t a, char16_t b, uint64_t* words) {
  if (HaveWideUnitScan())
    MarkEitherUnitWide(text, size, a, b, words);
  else
    MarkEitherUnitNarrow(text, size, a, b, words);
}
