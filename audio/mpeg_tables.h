// Tables shared by the MPEG audio decoder's layers; built once.
#pragma once

#include <cstdint>
#include <vector>

namespace mpegtables {

constexpr int kPow43Size = 8207;  // |v| up to 15 + 8191, the largest escape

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
  float cos1T[16][16];        // [i][k]: cos((2k + 1)(2i + 1) pi / 64)
  float cos2T[16][16];        // [i][k]: cos(k (2i + 1) pi / 32)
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

// The same for 32 values at once, in a form without branches that the
// compiler vectorises; gives the same results as ToFixed16.
inline void ToFixed16x32(const float* in, int16_t* out) {
  for (int i = 0; i < 32; ++i) {
    float y = in[i] * 16384.0f;
    y = y > -32769.0f ? y : -32769.0f;  // also takes NaN to the low end
    y = y < 32768.0f ? y : 32768.0f;
    const int32_t v = static_cast<int32_t>((y + 12582912.0f) - 12582912.0f);
    out[i] = static_cast<int16_t>(v > 32767 || v < -32768 ? -32768 : v);
  }
}

}  // namespace mpegtables
