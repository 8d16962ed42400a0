// The fixed-point polyphase synthesis kernels of the MPEG audio decoder, in
// a portable form and, where the processor has it, an SSE2 form that gives
// the same results bit for bit (all sums wrap modulo 2^32 in both).
#pragma once

#include <cstdint>

namespace mpegsynth {

// Matrixing: the 32 new 16-bit subband samples give y[0..31] (y[32] is 0),
// each a 32-bit sum of products with the C1/C2 constants shifted right by 14.
void MatrixFixedPortable(const int16_t* samples, int16_t* y);
void MatrixFixedSse2(const int16_t* samples, int16_t* y);

// Windowing of one channel: out[j * stride] = sat16((sum over age t of
// window16[32t + j] * row_t[j]) >> 13), row_t being the half t & 1 of the
// history block (pos + t) & 15 (16-byte aligned for the SSE2 form).
void WindowFixedPortable(const int16_t (*history)[64], int pos, int16_t* out, int stride);
void WindowFixedSse2(const int16_t (*history)[64], int pos, int16_t* out, int stride);

// The new block of history from y[0..31] (y[32] taken as 0), as for the
// float synthesis below; the negations wrap to 16 bits.
void FoldFixedPortable(const int16_t* y, int16_t* v);
void FoldFixedSse2(const int16_t* y, int16_t* v);  // v 16-byte aligned

// One time slot for 1 or 2 channels: channel ch's 32 samples (samples +
// 32 ch) are matrixed into history[ch][pos], and the window over its 16
// newest blocks gives 32 outputs, written interleaved (out[j * channels +
// ch]). history is 16-byte aligned.
void SynthesizeFixedPortable(const int16_t* samples, int16_t (*history)[16][64], int pos, int channels,
                             int16_t* out);
void SynthesizeFixedSse2(const int16_t* samples, int16_t (*history)[16][64], int pos, int channels,
                         int16_t* out);

// The single-precision synthesis of layers I and II. The SSE2 forms do the
// same operations on each value in the same order, so their results are
// the portable ones bit for bit. (The SSE2 window starts its sums from the
// first product, not from 0.0f + it: a sum can differ only in the sign of a
// zero, which the conversion makes 0 all the same.)

// Truncation toward zero, saturated to 16 bits (NaN gives 0).
inline int16_t FloatToPcm16(float value) {
  if (!(value == value)) return 0;
  if (value >= 32767.0f) return 32767;
  if (value <= -32768.0f) return -32768;
  return static_cast<int16_t>(static_cast<int32_t>(value));
}

// The unnormalised DCT-II of 32 subband samples: y[m] = sum over k of
// x[k] cos(pi m (2k + 1) / 64), by the even/odd split.
void DctFloatPortable(const float* x, float* y);
void DctFloatSse2(const float* x, float* y);

// Windowing of one channel: out[j * stride] = FloatToPcm16(sum over age t,
// from 0 up, of window[32t + j] * row_t[j]), row_t being the half t & 1 of
// the history block (pos + t) & 15 (16-byte aligned for the SSE2 form).
void WindowFloatPortable(const float (*history)[64], int pos, const float* window, int16_t* out, int stride);
void WindowFloatSse2(const float (*history)[64], int pos, const float* window, int16_t* out, int stride);

// The new block of history from the transform's y[0..31] (y[32] taken as
// 0): the two halves that the window reads at even and at odd ages,
// v[0..31] = y[16..32], -y[31..17] and v[32..63] = -y[16..0], -y[1..15].
void FoldFloatPortable(const float* y, float* v);
void FoldFloatSse2(const float* y, float* v);  // v 16-byte aligned

// One block of the synthesis for 1 or 2 channels: channel ch's 32 subband
// samples (samples + 32 ch) go through the DCT into history[ch][pos], and
// the window over that channel's 16 newest blocks (age t at (pos + t) & 15)
// gives 32 output samples, written interleaved (out[j * channels + ch]).
// history is 16-byte aligned.
void SynthesizeFloatPortable(const float* samples, float (*history)[16][64], int pos, int channels,
                             const float* window, int16_t* out);
void SynthesizeFloatSse2(const float* samples, float (*history)[16][64], int pos, int channels,
                         const float* window, int16_t* out);

bool HaveSse2();

}  // namespace mpegsynth
