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

// Windowing: out[j] = sat16((sum over age t of window16[32t + j] * row_t[j]) >> 13),
// row_t being the 32 values of the block of age t that the window reads.
void WindowFixedPortable(const int16_t* const rows[16], int16_t* out, int stride);
void WindowFixedSse2(const int16_t* const rows[16], int16_t* out, int stride);

bool HaveSse2();

}  // namespace mpegsynth
