#include "audio/mpeg_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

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

void WindowFixedPortable(const int16_t (*history)[64], int pos, int16_t* out, int stride) {
  const auto& t = mpegtables::GetTables();
  uint32_t acc[32] = {};
  for (int age = 0; age < 16; ++age) {
    const int16_t* h = history[(pos + age) & 15] + (age & 1) * 32;
    const int16_t* w = t.window16 + 32 * age;
    for (int j = 0; j < 32; ++j) acc[j] += static_cast<uint32_t>(int32_t{w[j]} * int32_t{h[j]});
  }
  for (int j = 0; j < 32; ++j) {
    const int32_t value = static_cast<int32_t>(acc[j]) >> 13;
    out[j * stride] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
  }
}

void FoldFixedPortable(const int16_t* y, int16_t* v) {
  for (int j = 0; j < 16; ++j) v[j] = y[16 + j];
  v[16] = 0;  // y[32]
  for (int j = 17; j < 32; ++j) v[j] = static_cast<int16_t>(-y[48 - j]);
  for (int j = 0; j <= 16; ++j) v[32 + j] = static_cast<int16_t>(-y[16 - j]);
  for (int j = 17; j < 32; ++j) v[32 + j] = static_cast<int16_t>(-y[j - 16]);
}

void SynthesizeFixedPortable(const int16_t* samples, int16_t (*history)[16][64], int pos, int channels,
                             int16_t* out) {
  for (int ch = 0; ch < channels; ++ch) {
    int16_t y[32];
    MatrixFixedPortable(samples + 32 * ch, y);
    FoldFixedPortable(y, history[ch][pos]);
    WindowFixedPortable(history[ch], pos, out + ch, channels);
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

void WindowFloatPortable(const float (*history)[64], int pos, const float* window, int16_t* out, int stride) {
  float sum[32] = {};
  for (int age = 0; age < 16; ++age) {
    const float* h = history[(pos + age) & 15] + (age & 1) * 32;
    const float* w = window + 32 * age;
    for (int j = 0; j < 32; ++j) sum[j] += w[j] * h[j];
  }
  for (int j = 0; j < 32; ++j) out[j * stride] = FloatToPcm16(sum[j]);
}

void FoldFloatPortable(const float* y, float* v) {
  for (int j = 0; j < 16; ++j) v[j] = y[16 + j];
  v[16] = 0.0f;  // y[32]
  for (int j = 17; j < 32; ++j) v[j] = -y[48 - j];
  for (int j = 0; j <= 16; ++j) v[32 + j] = -y[16 - j];
  for (int j = 17; j < 32; ++j) v[32 + j] = -y[j - 16];
}

void SynthesizeFloatPortable(const float* samples, float (*history)[16][64], int pos, int channels,
                             const float* window, int16_t* out) {
  for (int ch = 0; ch < channels; ++ch) {
    float y[32];
    DctFloatPortable(samples + 32 * ch, y);
    FoldFloatPortable(y, history[ch][pos]);
    WindowFloatPortable(history[ch], pos, window, out + ch, channels);
  }
}

#if defined(__SSE2__)

bool HaveSse2() { return true; }

namespace {

// The same split with the values held four to a vector, level by level:
// the size-32, 16 and 8 splits work on whole vectors, the eight size-4
// transforms at the bottom run side by side, one transform per lane, after
// a transpose. Each value goes through the operations of the scalar form in
// its order, the missing neighbour of the last odd value included (+0.0f).
inline __m128 Reverse(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// (v[1], v[2], v[3], next[0]) and (v[1], v[2], v[3], +0.0f): each value's
// neighbour above it.
inline __m128 Above(__m128 v, __m128 next) {
  const __m128 t = _mm_shuffle_ps(v, next, _MM_SHUFFLE(0, 0, 3, 3));
  return _mm_shuffle_ps(v, t, _MM_SHUFFLE(2, 0, 2, 1));
}
inline __m128 AboveLast(__m128 v) { return _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(v), 4)); }

// The size-4 transform of each lane's x[0..3] (x0..x3 one value of each).
inline void Dct4Lanes(__m128& x0, __m128& x1, __m128& x2, __m128& x3) {
  const float* f4 = DctFactors<4>();
  const __m128 f2 = _mm_set1_ps(DctFactors<2>()[0]);
  const __m128 zero = _mm_setzero_ps();
  const __m128 a0 = _mm_add_ps(x0, x3), a1 = _mm_add_ps(x1, x2);
  const __m128 b0 = _mm_mul_ps(_mm_sub_ps(x0, x3), _mm_set1_ps(f4[0]));
  const __m128 b1 = _mm_mul_ps(_mm_sub_ps(x1, x2), _mm_set1_ps(f4[1]));
  const __m128 e0 = _mm_add_ps(b0, b1);
  const __m128 e1 = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b0, b1), f2), zero);
  x0 = _mm_add_ps(a0, a1);
  x1 = _mm_add_ps(e0, e1);
  x2 = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(a0, a1), f2), zero);
  x3 = _mm_add_ps(e1, zero);
}

// Four size-4 transforms, one per vector.
inline void Dct4x4(__m128& p0, __m128& p1, __m128& p2, __m128& p3) {
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  Dct4Lanes(p0, p1, p2, p3);
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
}

// Interleaves the even outputs `e` with the odd ones, each odd one the sum
// of a value of `o` and its neighbour above (n vectors each).
template <int n>
inline void Merge(const __m128* e, const __m128* o, __m128* out) {
  for (int i = 0; i < n; ++i) {
    const __m128 above = i + 1 < n ? Above(o[i], o[i + 1]) : AboveLast(o[i]);
    const __m128 odd = _mm_add_ps(o[i], above);
    out[2 * i] = _mm_unpacklo_ps(e[i], odd);
    out[2 * i + 1] = _mm_unpackhi_ps(e[i], odd);
  }
}

// The split of n vectors (4n values) into the sums and the scaled
// differences of its mirrored halves.
template <int n>
inline void Split(const __m128* x, const float* f, __m128* a, __m128* b) {
  for (int i = 0; i < n / 2; ++i) {
    const __m128 lo = x[i];
    const __m128 hi = Reverse(x[n - 1 - i]);
    a[i] = _mm_add_ps(lo, hi);
    b[i] = _mm_mul_ps(_mm_sub_ps(lo, hi), _mm_loadu_ps(f + 4 * i));
  }
}

// The size-16 transform of four vectors: 16 -> 8 + 8 -> four of 4, which
// run side by side, then back up.
inline void Dct16Vectors(const __m128* x, __m128* out) {
  __m128 s8[4], s4[4], r8[4];
  Split<4>(x, DctFactors<16>(), s8, s8 + 2);
  const float* f8 = DctFactors<8>();
  Split<2>(s8, f8, s4, s4 + 1);
  Split<2>(s8 + 2, f8, s4 + 2, s4 + 3);
  Dct4x4(s4[0], s4[1], s4[2], s4[3]);
  Merge<1>(s4, s4 + 1, r8);
  Merge<1>(s4 + 2, s4 + 3, r8 + 2);
  Merge<2>(r8, r8 + 2, out);
}

// The size-32 transform of eight vectors, in place.
inline void Dct32Vectors(__m128* x) {
  __m128 s16[8], r16[8];
  Split<8>(x, DctFactors<32>(), s16, s16 + 4);
  Dct16Vectors(s16, r16);
  Dct16Vectors(s16 + 4, r16 + 4);
  Merge<4>(r16, r16 + 4, x);
}

// The window over the 16 newest blocks of one channel's history: eight
// vectors of sums, each the products added from age 0 up. The scalar form
// starts from 0.0f; starting from the first product differs only in the
// sign of a zero sum, which the conversion makes 0 all the same.
template <int age>
inline void WindowAge(const float (*history)[64], int pos, const float* window, __m128* sum) {
  const float* h = history[(pos + age) & 15] + (age & 1) * 32;
  const float* w = window + 32 * age;
  for (int g = 0; g < 8; ++g) {
    const __m128 product = _mm_mul_ps(_mm_load_ps(h + 4 * g), _mm_loadu_ps(w + 4 * g));
    sum[g] = age == 0 ? product : _mm_add_ps(sum[g], product);
  }
}

template <int... ages>
inline void WindowAges(const float (*history)[64], int pos, const float* window, __m128* sum,
                       std::integer_sequence<int, ages...>) {
  (WindowAge<ages>(history, pos, window, sum), ...);
}

inline void WindowSums(const float (*history)[64], int pos, const float* window, __m128* sum) {
  WindowAges(history, pos, window, sum, std::make_integer_sequence<int, 16>());
}

// FloatToPcm16 of eight sums at a time: NaN to 0, the top clamped (the
// truncation gives INT_MIN from 2^31 up), the rest saturated by the pack.
inline __m128i ToPcm8(__m128 lo, __m128 hi) {
  const __m128 top = _mm_set1_ps(32767.0f);
  lo = _mm_min_ps(_mm_and_ps(lo, _mm_cmpord_ps(lo, lo)), top);
  hi = _mm_min_ps(_mm_and_ps(hi, _mm_cmpord_ps(hi, hi)), top);
  return _mm_packs_epi32(_mm_cvttps_epi32(lo), _mm_cvttps_epi32(hi));
}

// The new block of history from the transform's y[0..31] (y[32] = 0):
// v[0..31] = y[16..32], -y[31..17]; v[32..63] = -y[16..0], -y[1..15].
inline void FoldIntoHistory(const __m128* y, float* v) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  __m128 n[8];
  for (int i = 0; i < 8; ++i) n[i] = _mm_xor_ps(y[i], sign);
  for (int i = 0; i < 4; ++i) _mm_store_ps(v + 4 * i, y[4 + i]);
  // (a[0], b[3], b[2], b[1]): a value and the three below it, downwards.
  auto down = [](__m128 a, __m128 b) {
    const __m128 t = _mm_move_ss(b, a);
    return _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 2, 3, 0));
  };
  _mm_store_ps(v + 16, down(_mm_setzero_ps(), n[7]));
  _mm_store_ps(v + 20, down(n[7], n[6]));
  _mm_store_ps(v + 24, down(n[6], n[5]));
  _mm_store_ps(v + 28, down(n[5], n[4]));
  _mm_store_ps(v + 32, down(n[4], n[3]));
  _mm_store_ps(v + 36, down(n[3], n[2]));
  _mm_store_ps(v + 40, down(n[2], n[1]));
  _mm_store_ps(v + 44, down(n[1], n[0]));
  for (int i = 0; i < 4; ++i) _mm_store_ps(v + 48 + 4 * i, n[i]);
}

// The 32 samples of each channel, interleaved when there are two.
inline void StorePcm(const __m128i (*pcm)[4], int channels, int16_t* out) {
  auto* o = reinterpret_cast<__m128i*>(out);
  if (channels == 1) {
    for (int g = 0; g < 4; ++g) _mm_storeu_si128(o + g, pcm[0][g]);
  } else {
    for (int g = 0; g < 4; ++g) {
      _mm_storeu_si128(o + 2 * g, _mm_unpacklo_epi16(pcm[0][g], pcm[1][g]));
      _mm_storeu_si128(o + 2 * g + 1, _mm_unpackhi_epi16(pcm[0][g], pcm[1][g]));
    }
  }
}

}  // namespace

void DctFloatSse2(const float* x, float* y) {
  __m128 v[8];
  for (int i = 0; i < 8; ++i) v[i] = _mm_loadu_ps(x + 4 * i);
  Dct32Vectors(v);
  for (int i = 0; i < 8; ++i) _mm_storeu_ps(y + 4 * i, v[i]);
}

void FoldFloatSse2(const float* y, float* v) {
  __m128 x[8];
  for (int i = 0; i < 8; ++i) x[i] = _mm_loadu_ps(y + 4 * i);
  FoldIntoHistory(x, v);
}

void SynthesizeFloatSse2(const float* samples, float (*history)[16][64], int pos, int channels,
                         const float* window, int16_t* out) {
  __m128i pcm[2][4];
  for (int ch = 0; ch < channels; ++ch) {
    __m128 y[8];
    for (int i = 0; i < 8; ++i) y[i] = _mm_loadu_ps(samples + 32 * ch + 4 * i);
    Dct32Vectors(y);
    FoldIntoHistory(y, history[ch][pos]);
    __m128 sum[8];
    WindowSums(history[ch], pos, window, sum);
    for (int g = 0; g < 4; ++g) pcm[ch][g] = ToPcm8(sum[2 * g], sum[2 * g + 1]);
  }
  StorePcm(pcm, channels, out);
}

void WindowFloatSse2(const float (*history)[64], int pos, const float* window, int16_t* out, int stride) {
  __m128 sum[8];
  WindowSums(history, pos, window, sum);
  alignas(16) int16_t result[32];
  for (int g = 0; g < 4; ++g) _mm_store_si128(reinterpret_cast<__m128i*>(result + 8 * g), ToPcm8(sum[2 * g], sum[2 * g + 1]));
  for (int j = 0; j < 32; ++j) out[j * stride] = result[j];
}

namespace {

// y[0..31] as four vectors.
inline void MatrixFixedVectors(const Matrix& x, const int16_t* s, __m128i* y) {
  __m128i acc[8];
  for (auto& a : acc) a = _mm_setzero_si128();
  for (int p = 0; p < 16; ++p) {
    int32_t pair;
    __builtin_memcpy(&pair, s + 2 * p, 4);
    const __m128i data = _mm_set1_epi32(pair);
    const __m128i* coef = reinterpret_cast<const __m128i*>(x.pairs[p]);
    for (int g = 0; g < 8; ++g) acc[g] = _mm_add_epi32(acc[g], _mm_madd_epi16(data, _mm_load_si128(coef + g)));
  }
  for (int g = 0; g < 4; ++g) {
    const __m128i lo = _mm_srai_epi32(acc[2 * g], 14);
    const __m128i hi = _mm_srai_epi32(acc[2 * g + 1], 14);
    // Keep the low 16 bits of each 32-bit value, as the portable store does.
    const __m128i lo16 = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    const __m128i hi16 = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    y[g] = _mm_packs_epi32(lo16, hi16);
  }
}

inline __m128i Reverse16(__m128i v) {
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}

// The fixed-point history block from y[0..31], as FoldFixedPortable; the
// negation wraps (-(-32768) stays -32768) as the portable store does.
inline void FoldFixedVectors(const __m128i* y, int16_t* v) {
  const __m128i zero = _mm_setzero_si128();
  auto* out = reinterpret_cast<__m128i*>(v);
  // r[i]: y[8i..8i+7] negated and reversed.
  __m128i r[4];
  for (int i = 0; i < 4; ++i) r[i] = Reverse16(_mm_sub_epi16(zero, y[i]));
  _mm_store_si128(out + 0, y[2]);
  _mm_store_si128(out + 1, y[3]);
  // From v[16] on, the reversed values one place up: 0 (y[32]), -y[31], ...
  _mm_store_si128(out + 2, _mm_slli_si128(r[3], 2));
  _mm_store_si128(out + 3, _mm_or_si128(_mm_srli_si128(r[3], 14), _mm_slli_si128(r[2], 2)));
  _mm_store_si128(out + 4, _mm_or_si128(_mm_srli_si128(r[2], 14), _mm_slli_si128(r[1], 2)));
  _mm_store_si128(out + 5, _mm_or_si128(_mm_srli_si128(r[1], 14), _mm_slli_si128(r[0], 2)));
  _mm_store_si128(out + 6, _mm_sub_epi16(zero, y[0]));
  _mm_store_si128(out + 7, _mm_sub_epi16(zero, y[1]));
}

// Ages 2q and 2q + 1 of the window, their values interleaved so that one
// multiply-add takes both.
template <int q>
inline void WindowFixedPair(const Matrix& x, const int16_t (*history)[64], int pos, __m128i* acc) {
  const int16_t* even = history[(pos + 2 * q) & 15];
  const int16_t* odd = history[(pos + 2 * q + 1) & 15] + 32;
  const __m128i* w = reinterpret_cast<const __m128i*>(x.window[q]);
  for (int g = 0; g < 4; ++g) {
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(even + 8 * g));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(odd + 8 * g));
    acc[2 * g] = _mm_add_epi32(acc[2 * g], _mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_load_si128(w + 2 * g)));
    acc[2 * g + 1] =
        _mm_add_epi32(acc[2 * g + 1], _mm_madd_epi16(_mm_unpackhi_epi16(a, b), _mm_load_si128(w + 2 * g + 1)));
  }
}

template <int... q>
inline void WindowFixedPairs(const Matrix& x, const int16_t (*history)[64], int pos, __m128i* acc,
                             std::integer_sequence<int, q...>) {
  (WindowFixedPair<q>(x, history, pos, acc), ...);
}

// The 32 outputs, eight to a vector.
inline void WindowFixedVectors(const Matrix& x, const int16_t (*history)[64], int pos, __m128i* out) {
  __m128i acc[8];
  for (auto& a : acc) a = _mm_setzero_si128();
  WindowFixedPairs(x, history, pos, acc, std::make_integer_sequence<int, 8>());
  for (int g = 0; g < 4; ++g) out[g] = _mm_packs_epi32(_mm_srai_epi32(acc[2 * g], 13), _mm_srai_epi32(acc[2 * g + 1], 13));
}

}  // namespace

void MatrixFixedSse2(const int16_t* s, int16_t* y) {
  __m128i v[4];
  MatrixFixedVectors(GetMatrix(), s, v);
  for (int g = 0; g < 4; ++g) _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 8 * g), v[g]);
}

void WindowFixedSse2(const int16_t (*history)[64], int pos, int16_t* out, int stride) {
  __m128i v[4];
  WindowFixedVectors(GetMatrix(), history, pos, v);
  alignas(16) int16_t result[32];
  for (int g = 0; g < 4; ++g) _mm_store_si128(reinterpret_cast<__m128i*>(result + 8 * g), v[g]);
  for (int j = 0; j < 32; ++j) out[j * stride] = result[j];
}

void FoldFixedSse2(const int16_t* y, int16_t* v) {
  __m128i x[4];
  for (int g = 0; g < 4; ++g) x[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 8 * g));
  FoldFixedVectors(x, v);
}

void SynthesizeFixedSse2(const int16_t* samples, int16_t (*history)[16][64], int pos, int channels,
                         int16_t* out) {
  const Matrix& x = GetMatrix();
  __m128i pcm[2][4];
  for (int ch = 0; ch < channels; ++ch) {
    __m128i y[4];
    MatrixFixedVectors(x, samples + 32 * ch, y);
    FoldFixedVectors(y, history[ch][pos]);
    WindowFixedVectors(x, history[ch], pos, pcm[ch]);
  }
  StorePcm(pcm, channels, out);
}

#else

bool HaveSse2() { return false; }
void MatrixFixedSse2(const int16_t* s, int16_t* y) { MatrixFixedPortable(s, y); }
void WindowFixedSse2(const int16_t (*history)[64], int pos, int16_t* out, int stride) {
  WindowFixedPortable(history, pos, out, stride);
}
void FoldFixedSse2(const int16_t* y, int16_t* v) { FoldFixedPortable(y, v); }
void SynthesizeFixedSse2(const int16_t* samples, int16_t (*history)[16][64], int pos, int channels,
                         int16_t* out) {
  SynthesizeFixedPortable(samples, history, pos, channels, out);
}
void DctFloatSse2(const float* x, float* y) { DctFloatPortable(x, y); }
void WindowFloatSse2(const float (*history)[64], int pos, const float* window, int16_t* out, int stride) {
  WindowFloatPortable(history, pos, window, out, stride);
}
void FoldFloatSse2(const float* y, float* v) { FoldFloatPortable(y, v); }
void SynthesizeFloatSse2(const float* samples, float (*history)[16][64], int pos, int channels,
                         const float* window, int16_t* out) {
  SynthesizeFloatPortable(samples, history, pos, channels, window, out);
}

#endif

}  // namespace mpegsynth
