// The world view's projection of tiles onto the screen.
#pragma once

#include <cstdint>

struct ViewProjection {
  int32_t columnOffset = 0;  // tiles, the column offset of x - y
  int32_t scrollX = 0;       // pixels
  int32_t scrollY = 0;
};
extern ViewProjection ViewProjectionOffset;

// The world-screen point shown at the view's top-left corner: the scroll of
// the projection.
struct WorldScreenPoint {
  int32_t x = 0, y = 0;
};
inline WorldScreenPoint WorldViewCorner() {
  return {ViewProjectionOffset.scrollX, ViewProjectionOffset.scrollY};
}
inline void SetWorldViewCorner(int32_t x, int32_t y) {
  ViewProjectionOffset.scrollX = x;
  ViewProjectionOffset.scrollY = y;
}
