// What the model asks of the world view (view/), which sits above it: the
// view's redraws. Reached through GetEnvironment().view
// (world/environment.h).
#pragma once

#include <cstdint>

class ViewManager {
 public:
  virtual ~ViewManager() = default;

  // ---- redraws: the cell grid and the roof cut-off ----
  // Lists the whole world view for the next redraw.
  virtual void RequestFullViewRedraw() = 0;
  // A world-view rectangle (view coordinates) to redraw.
  virtual void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
};
