// Screen redraw and presentation.
#pragma once

#include <cstdint>
#include <mutex>

struct ScreenRect {
  int32_t left, top, right, bottom;
};

// Redraws every gump over the rectangle and presents it under RenderLock.
void RedrawScreenRect(const ScreenRect& rect, int flag);

// Taken while a frame is presented; display switches and the cursor-timer
// kill hold it too.
extern std::recursive_mutex RenderLock;
