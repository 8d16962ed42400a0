#include "audio/mpeg_synth.h"

#include <algorithm>
#include <array>
#include <cmath>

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


namespace {

// The DCT-II X[m] = sum over k of x[k] cos(pi m (2k + 1) / 2N): the even
// outputs are the half-size transform of x[k] + x[N-1-k], the odd ones sums
// of neighbours of the half-size transform of (x[k] - x[N-1-k]) /
// (2 cos(pi (2k + 1) / 2N)).
template <int N>
const float* DctFactors() {
  static const auto factors = [] {
    std::array<float, N / 2> f{};
    for (int k = 0; k < N / 2; ++k)
      f[static_cast<size_t>(k)] = static_cast<float>(0.5 / std::cos(M_PI * (2 * k + 1) / (2.0 * N)));
    return f;
  }();
  return factors.data();
}

template <int N>
struct FastDct {
  static void Run(const float* x, float* out) {
    const float* f = DctFactors<N>();
    float a[N / 2], b[N / 2], ea[N / 2], eb[N / 2];
    for (int k = 0; k < N / 2; ++k) {
      a[k] = x[k] + x[N - 1 - k];
      b[k] = (x[k] - x[N - 1 - k]) * f[k];
    }
    FastDct<N / 2>::Run(a, ea);
    FastDct<N / 2>::Run(b, eb);
    for (int j = 0; j < N / 2; ++j) {
      out[2 * j] = ea[j];
      out[2 * j + 1] = eb[j] + (j + 1 < N / 2 ? eb[j + 1] : 0.0f);
    }
  }
};
template <>
struct FastDct<1> {
  static void Run(const float* x, float* out) { out[0] = x[0]; }
};

}  // namespace

void DctFloatPortable(const float* x, float* y) { FastDct<32>::Run(x, y); }

void WindowFloatPortable(const float* const rows[16], const float* window, int16_t* out, int stride) {
  float sum[32] = {};
  for (int age = 0; age < 16; ++age) {
    const float* h = rows[age];
    const float* w = window + 32 * age;
    for (int j = 0; j < 32; ++j) sum[j] += w[j] * h[j];
  }
  for (int j = 0; j < 32; ++j) out[j * stride] = FloatToPcm16(sum[j]);
}

#if defined(__SSE2__)

bool HaveSse2() { return true; }

namespace {

// The same split four values at a time down to the size-4 transforms,
// which stay scalar. The odd half keeps a 0 after its last value, so that
// the last sum adds 0.0f as the scalar form does.
template <int N>
struct FastDctSse2 {
  static void Run(const float* x, float* out) {
    const float* f = DctFactors<N>();
    alignas(16) float a[N / 2], b[N / 2], ea[N / 2];
    alignas(16) float eb[N / 2 + 4];
    for (int k = 0; k < N / 2; k += 4) {
      const __m128 lo = _mm_loadu_ps(x + k);
      const __m128 hi = _mm_shuffle_ps(_mm_loadu_ps(x + N - 4 - k), _mm_loadu_ps(x + N - 4 - k), 0x1B);
      _mm_store_ps(a + k, _mm_add_ps(lo, hi));
      _mm_store_ps(b + k, _mm_mul_ps(_mm_sub_ps(lo, hi), _mm_loadu_ps(f + k)));
    }
    if constexpr (N / 2 >= 8) {
      FastDctSse2<N / 2>::Run(a, ea);
      FastDctSse2<N / 2>::Run(b, eb);
    } else {
      FastDct<N / 2>::Run(a, ea);
      FastDct<N / 2>::Run(b, eb);
    }
    eb[N / 2] = 0.0f;
    for (int j = 0; j < N / 2; j += 4) {
      const __m128 e = _mm_load_ps(ea + j);
      const __m128 o = _mm_add_ps(_mm_load_ps(eb + j), _mm_loadu_ps(eb + j + 1));
      _mm_storeu_ps(out + 2 * j, _mm_unpacklo_ps(e, o));
      _mm_storeu_ps(out + 2 * j + 4, _mm_unpackhi_ps(e, o));
    }
  }
};

}  // namespace

void DctFloatSse2(const float* x, float* y) { FastDctSse2<32>::Run(x, y); }

void WindowFloatSse2(const float* const rows[16], const float* window, int16_t* out, int stride) {
  __m128 sum[8];
  for (auto& v : sum) v = _mm_setzero_ps();
  for (int age = 0; age < 16; ++age) {
    const float* h = rows[age];
    const float* w = window + 32 * age;
    for (int g = 0; g < 8; ++g)
      sum[g] = _mm_add_ps(sum[g], _mm_mul_ps(_mm_loadu_ps(w + 4 * g), _mm_loadu_ps(h + 4 * g)));
  }
  // NaN to 0, then clamped to the 16-bit range, where truncation is exact.
  alignas(16) int16_t result[32];
  const __m128 top = _mm_set1_ps(32767.0f), bottom = _mm_set1_ps(-32768.0f);
  for (int g = 0; g < 8; g += 2) {
    __m128 lo = _mm_and_ps(sum[g], _mm_cmpord_ps(sum[g], sum[g]));
    __m128 hi = _mm_and_ps(sum[g + 1], _mm_cmpord_ps(sum[g + 1], sum[g + 1]));
    lo = _mm_min_ps(_mm_max_ps(lo, bottom), top);
    hi = _mm_min_ps(_mm_max_ps(hi, bottom), top);
    _mm_store_si128(reinterpret_cast<__m128i*>(result + 4 * g),
                    _mm_packs_epi32(_mm_cvttps_epi32(lo), _mm_cvttps_epi32(hi)));
  }
  for (int j = 0; j < 32; ++j) out[j * stride] = result[j];
}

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
void DctFloatSse2(const float* x, float* y) { DctFloatPortable(x, y); }
void WindowFloatSse2(const float* const rows[16], const float* window, int16_t* out, int stride) {
  WindowFloatPortable(rows, window, out, stride);
}

#endif

}  // namespace mpegsynth
