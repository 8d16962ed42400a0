// The world view's projection of tiles onto the screen.
#pragma once

#include <cstdint>

struct ViewProjection {
  int32_t columnOffset = 0;  // tiles, the column offset of x - y
  int32_t scrollX = 0;       // pixels
  int32_t scrollY = 0;
};
extern ViewProjection ViewProjectionOffset;
