// The world object and movement packets: what other code uses of them.
#pragma once

#include <cstdint>

// The map area of the current facet from 0x1B and 0x76 (tiles).
struct MapArea {
  uint16_t x = 0, y = 0, width = 0, height = 0;
};
extern MapArea g_MapArea;

// The game screen after the login completed (0x55).
void CompleteLogin();
// The player's own position update (0x20).
void ApplyPlayerUpdate(uint32_t serial, uint16_t body, uint16_t hue, uint8_t flags, uint16_t x,
                       uint16_t y, uint16_t areaKey, uint8_t direction, int8_t z);
