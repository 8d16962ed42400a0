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

// Set while the full-screen presentation surface exists.
extern bool FullScreenFlag;
// The game area's position inside a larger client area.
struct ViewportOffsetT {
  int32_t x = 0;
  int32_t y = 0;
};
extern ViewportOffsetT ViewportOffset;
// Makes the full-screen presentation surface and sets FullScreenFlag.
void CreatePrimarySurface();
// Releases the full-screen surface and clears FullScreenFlag.
void ReleaseDirectDraw();
// Recreates the back buffer's drawing surface for the current client size.
void RebuildBackBufferDC();

class CGump;
// A modal message box gump with one OK button, linked at top level.
CGump* ShowMessageBox(const char* text, CGump* owner, int32_t buttonKind, int32_t style,
                      int32_t extra1, int32_t extra2);
