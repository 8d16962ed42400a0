// The hue table (colour ramps that recolour art) and the colour texts of
// the configuration files.
#pragma once

#include <cstdint>

// One hue: 32 colours of 15-bit 555 (bits 10-14 red, 5-9 green, 0-4 blue).
struct HueEntry {
  uint16_t colours[32];
  uint16_t tableStart;
  uint16_t tableEnd;
  char name[20];
};

inline constexpr int32_t kHueCount = 3000;
inline constexpr int32_t kHueEntryBytes = 88;

// Reads "hues.mul" into the table; no colour in it is ever 0 (transparent)
// afterwards.
// The table itself, entries counted from 0; drawing reads it directly and
// tests fill it.
extern HueEntry HueTable[kHueCount];

void LoadHues();
// Hue `index` 0..2999, or null.
const HueEntry* GetHueEntry(int32_t index);

// "#RRGGBB" (hexadecimal, a missing or other character counts as 0), a
// decimal 0xRRGGBB, or a negative decimal returned as it is. Colours come
// back as 15-bit 555 values.
int32_t ParseColourText(const char* text);
