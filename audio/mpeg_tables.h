// Tables shared by the MPEG audio decoder's layers; built once.
#pragma once

#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mpegtables {

constexpr int kPow43Size = 8207;
// Bits looked up at once by the Huffman tables' first level.
constexpr int kHuffRootBits = 10;  // |v| up to 15 + 8191, the largest escape

struct BigTable {
  const uint32_t* lookup;  // null: the table does not exist (0, 4, 14)
  int linbits;
};

struct Tables {
  int32_t window[512];        // D[i] * 65536
  float windowFloat[512];     // D[i] * 32768
  int16_t window16[512];      // trunc(D[i] * 16384)
  int16_t c1[16][16];
  int16_t c2[16][16];
  float scale[64];            // layer I and II scale factors
  float factor[17][64];       // 2 / (2^bits - 1) * scale factor
  float pow43[kPow43Size];
  float pow2half[128];        // 2^(-i/2)
  float gain[256];            // 2^((global_gain - 210) / 4)
  float cs[8];
  float ca[8];
  alignas(16) float dct18T[18][20];  // [k][n], two zero columns for whole vectors
  float imdct12T[6][12];      // [k][i], with the short window folded in
  float imdctWindow[4][36];
  float isRatio[7][2];
  float isLsf[2][32][2];
  std::vector<uint32_t> lookups[16];
  BigTable bigTables[32];
  const uint32_t* count1A;
};

const Tables& GetTables();

// The 16-bit conversion of a hybrid filterbank output value (1.0 = 16384):
// rounded to nearest, ties to even; a value outside the 16-bit range
// becomes -32768.
inline int16_t ToFixed16(float value) {
  const float y = value * 16384.0f;
  if (!(y >= -32768.5f && y < 32767.5f)) return -32768;
  // Adding and taking away 1.5 * 2^23 rounds to nearest, ties to even.
  const float r = (y + 12582912.0f) - 12582912.0f;
  return static_cast<int16_t>(r);
}

// The same for 32 values at once; gives the same results as ToFixed16.
inline void ToFixed16x32(const float* in, int16_t* out) {
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(16384.0f);
  const __m128 low = _mm_set1_ps(-32769.0f);
  const __m128 high = _mm_set1_ps(32768.0f);
  const __m128 magic = _mm_set1_ps(12582912.0f);
  const __m128i top = _mm_set1_epi32(32767);
  const __m128i wrap = _mm_set1_epi32(-32768);
  for (int i = 0; i < 32; i += 8) {
    __m128i v[2];
    for (int h = 0; h < 2; ++h) {
      __m128 y = _mm_mul_ps(_mm_loadu_ps(in + i + 4 * h), scale);
      y = _mm_min_ps(_mm_max_ps(y, low), high);  // max gives `low` for NaN
      const __m128i r = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(y, magic), magic));
      // 32768 and up becomes -32768; the pack saturates the low end.
      const __m128i over = _mm_cmpgt_epi32(r, top);
      v[h] = _mm_or_si128(_mm_and_si128(over, wrap), _mm_andnot_si128(over, r));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(v[0], v[1]));
  }
#else
  for (int i = 0; i < 32; ++i) out[i] = ToFixed16(in[i]);
#endif
}

}  // namespace mpegtables
