// What the model asks of the world view (view/), which sits above it.
// Reached through GetEnvironment().view (world/environment.h).
#pragma once

#include <cstdint>

class ViewManager {
 public:
  virtual ~ViewManager() = default;

  // ---- the cell grid ----
  // A world-view rectangle (view coordinates) to redraw.
  virtual void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
};
