#include "audio/mpeg_synth.h"

#include <algorithm>

#include "audio/mpeg_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mpegsynth {

namespace {

// The matrixing as one 32 x 32 matrix of 16-bit constants: row m gives y[m].
// Even rows fold s[k] and s[31 - k] with C2, odd rows take their difference
// with C1.
struct Matrix {
  alignas(16) int16_t m[32][32];
  // For SSE2: for each input pair p, the coefficient pairs of all 32 rows.
  alignas(16) int16_t pairs[16][32][2];
  // The window with the two ages of each pair interleaved: [q][j][2].
  alignas(16) int16_t window[8][32][2];
};

const Matrix& GetMatrix() {
  static const Matrix matrix = [] {
    Matrix x{};
    const auto& t = mpegtables::GetTables();
    for (int j = 0; j < 16; ++j) {
      for (int i = 0; i < 32; ++i) {
        x.m[2 * j][i] = t.c2[j][i < 16 ? i : 31 - i];
        x.m[2 * j + 1][i] = static_cast<int16_t>(i < 16 ? t.c1[j][i] : -t.c1[j][31 - i]);
      }
    }
    for (int p = 0; p < 16; ++p)
      for (int m = 0; m < 32; ++m) {
        x.pairs[p][m][0] = x.m[m][2 * p];
        x.pairs[p][m][1] = x.m[m][2 * p + 1];
      }
    for (int q = 0; q < 8; ++q)
      for (int j = 0; j < 32; ++j) {
        x.window[q][j][0] = t.window16[32 * (2 * q) + j];
        x.window[q][j][1] = t.window16[32 * (2 * q + 1) + j];
      }
    return x;
  }();
  return matrix;
}

}  // namespace

void MatrixFixedPortable(const int16_t* s, int16_t* y) {
  const Matrix& x = GetMatrix();
  for (int m = 0; m < 32; ++m) {
    uint32_t acc = 0;
    for (int i = 0; i < 32; ++i) acc += static_cast<uint32_t>(int32_t{x.m[m][i]} * int32_t{s[i]});
    y[m] = static_cast<int16_t>(static_cast<int32_t>(acc) >> 14);
  }
}

void WindowFixedPortable(const int16_t* const rows[16], int16_t* out, int stride) {
  const auto& t = mpegtables::GetTables();
  uint32_t acc[32] = {};
  for (int age = 0; age < 16; ++age) {
    const int16_t* h = rows[age];
    const int16_t* w = t.window16 + 32 * age;
    for (int j = 0; j < 32; ++j) acc[j] += static_cast<uint32_t>(int32_t{w[j]} * int32_t{h[j]});
  }
  for (int j = 0; j < 32; ++j) {
    const int32_t value = static_cast<int32_t>(acc[j]) >> 13;
    out[j * stride] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
  }
}

#if defined(__SSE2__)

bool HaveSse2() { return true; }

void MatrixFixedSse2(const int16_t* s, int16_t* y) {
  const Matrix& x = GetMatrix();
  __m128i acc[8];
  for (auto& a : acc) a = _mm_setzero_si128();
  for (int p = 0; p < 16; ++p) {
    int32_t pair;
    __builtin_memcpy(&pair, s + 2 * p, 4);
    const __m128i data = _mm_set1_epi32(pair);
    const __m128i* coef = reinterpret_cast<const __m128i*>(x.pairs[p]);
    for (int g = 0; g < 8; ++g) acc[g] = _mm_add_epi32(acc[g], _mm_madd_epi16(data, _mm_load_si128(coef + g)));
  }
  for (int g = 0; g < 8; g += 2) {
    const __m128i lo = _mm_srai_epi32(acc[g], 14);
    const __m128i hi = _mm_srai_epi32(acc[g + 1], 14);
    // Keep the low 16 bits of each 32-bit value, as the portable store does.
    const __m128i lo16 = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    const __m128i hi16 = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 4 * g), _mm_packs_epi32(lo16, hi16));
  }
}

void WindowFixedSse2(const int16_t* const rows[16], int16_t* out, int stride) {
  const Matrix& x = GetMatrix();
  __m128i acc[8];
  for (auto& a : acc) a = _mm_setzero_si128();
  for (int q = 0; q < 8; ++q) {
    const int16_t* even = rows[2 * q];
    const int16_t* odd = rows[2 * q + 1];
    const __m128i* w = reinterpret_cast<const __m128i*>(x.window[q]);
    for (int g = 0; g < 4; ++g) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(even + 8 * g));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(odd + 8 * g));
      acc[2 * g] = _mm_add_epi32(acc[2 * g], _mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_load_si128(w + 2 * g)));
      acc[2 * g + 1] =
          _mm_add_epi32(acc[2 * g + 1], _mm_madd_epi16(_mm_unpackhi_epi16(a, b), _mm_load_si128(w + 2 * g + 1)));
    }
  }
  alignas(16) int16_t result[32];
  for (int g = 0; g < 4; ++g) {
    const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(acc[2 * g], 13), _mm_srai_epi32(acc[2 * g + 1], 13));
    _mm_store_si128(reinterpret_cast<__m128i*>(result + 8 * g), packed);
  }
  if (stride == 1) {
    __builtin_memcpy(out, result, sizeof result);
  } else {
    for (int j = 0; j < 32; ++j) out[j * stride] = result[j];
  }
}

#else

bool HaveSse2() { return false; }
void MatrixFixedSse2(const int16_t* s, int16_t* y) { MatrixFixedPortable(s, y); }
void WindowFixedSse2(const int16_t* const rows[16], int16_t* out, int stride) {
  WindowFixedPortable(rows, out, stride);
}

#endif

}  // namespace mpegsynth
