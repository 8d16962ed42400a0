// The session core: configuration in order, word lists, data paths and the
// client's random generator.
#pragma once

#include <cstdint>

void InitClientSession();
void ShutdownClientSession();
void LoadWordLists();
// The data root joined with a file name, in one static buffer that the
// next call overwrites.
const char* MakeDataFilePath(const char* fileName);
void ShowMainMenuGump();

// The client's linear congruential generator, one state per thread:
// state = state * 214013 + 2531011, each draw (state >> 16) & 0x7FFF.
void SeedRandom(uint32_t seed);
int RandomNext();
// A draw modulo n.
int RandomBelow(int n);
