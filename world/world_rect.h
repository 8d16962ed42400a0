// A rectangle in world screen coordinates.
#pragma once

#include <cstdint>

struct WorldRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
