// The path from every mouse message of the main window to the gumps and
// the world: presses, releases and the wheel, the press and hold state,
// the tile and gump under a point, and object help on hover. The cursor
// itself is the gump framework's (ui/cursor.h).
#pragma once

#include <cstdint>

#include "ui/cursor.h"

// Mouse buttons and the wheel, in client coordinates; delivered to the
// captured gump or the gump under the pointer.
void OnLeftButtonDown(int32_t x, int32_t y);
void OnLeftButtonUp(int32_t x, int32_t y);
void OnRightButtonDown(int32_t x, int32_t y);
void OnRightButtonUp(int32_t x, int32_t y);
void OnMouseWheel(int32_t notches);

void GetLastPressPosition(int32_t& x, int32_t& y);
uint32_t GetPressedObjectSerial();
// Held flags of the buttons, and the Shift state at the last left release.
bool IsLeftButtonHeld();
bool IsRightButtonHeld();
bool WasShiftDownAtLastRelease();
// The land tile under a screen point, (-1, -1) when none.
void GetTileAtScreenPoint(int32_t x, int32_t y, int32_t& tileX, int32_t& tileY);

class CGump;
// The top gump under a screen point for the right button and the wheel:
// the modal gump alone while one exists, else the first visible top-level
// gump that takes the point and is not an overhead text (an equipment-info
// popup excepted), and its deepest child there.
CGump* FindTopGumpAtPoint(int32_t x, int32_t y);

// Object help on hover, driven by the millisecond clock.
void UpdatePopupHelp();
// The press, hold and popup-help state back to their start (tests).
void ResetPointerState();
