// The hue table read from "hues.mul" at start.
#pragma once

#include <cstdint>

// One hue: a ramp of 32 colours (555), the table start and end colours and a
// name; 44 16-bit values in all.
struct HueEntry {
  uint16_t colors[32];
  uint16_t tableStart;
  uint16_t tableEnd;
  char name[20];
};
static_assert(sizeof(HueEntry) == 88);

inline constexpr int32_t kHueEntryCount = 3000;

// Entries counted from 0. Colours are never 0 once the table is loaded.
extern HueEntry HueTable[kHueEntryCount];

void LoadHues();
