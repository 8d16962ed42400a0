// Session core: the random generator and data-file paths.
#pragma once

#include <cstdint>

// The client's linear congruential generator, one state per thread:
// state = state * 214013 + 2531011, each draw (state >> 16) & 0x7FFF.
void SeedRandom(uint32_t seed);
int RandomNext();
// A draw modulo n.
int RandomBelow(int n);

// The path of a file in the data directory (a static buffer, overwritten by
// the next call).
const char* MakeDataFilePath(const char* name);
