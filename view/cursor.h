// The mouse cursor.
#pragma once

#include <cstdint>

void InitCursors();
void FreeCursors();
void BuildCursorImages();
void SetSoftwareCursorEnabled(int enabled);

// Mouse buttons and the wheel, in client coordinates; delivered to the
// captured gump or the gump under the pointer.
void OnLeftButtonDown(int32_t x, int32_t y);
void OnLeftButtonUp(int32_t x, int32_t y);
void OnRightButtonDown(int32_t x, int32_t y);
void OnRightButtonUp(int32_t x, int32_t y);
void OnMouseWheel(int32_t notches);

class CGump;
// The gump that receives every pointer event until it lets go (null).
void SetCapturedGump(CGump* gump);
// While the busy cursor runs (nested calls counted) every requested kind
// shows as the busy cursor, 20.
void BeginBusyCursor();
void EndBusyCursor();

// The cursor kind: 17 the normal pointer, 19 the target cursor.
void SetCursorKind(int32_t kind);
int32_t GetCursorKind();
// Set while a target cursor is up.
extern bool TargetingFlag;
// The target cursor: on sets the flag and cursor 19; off clears it and
// gives the ordinary pointer back.
void SetTargetCursorOn();
void SetTargetCursorOff();

// The logical pointer position in window coordinates.
void GetMousePosition(int32_t& x, int32_t& y);
// Chooses the cursor image for the pointer's place and state.
void UpdateCursorShape();
// Stores a new pointer position and redraws the cursor.
void OnMouseMove(int32_t x, int32_t y);
void DrawCursorToScreen(int32_t flag);
// True while the cursor image changed and has not been drawn.
bool IsCursorRedrawPending();
// Asks for the cursor of `kind` (0: the standard pointer for the place).
void ResetCursorForKind(int32_t kind);
// The size of the current cursor image.
void GetCursorImageSize(int32_t& width, int32_t& height);
// Draws the cursor into the screen buffer, keeping what lies under it, and
// puts those pixels back after presenting (under the render lock).
void CompositeCursor();
void RestoreUnderCursor();
// The land tile under a game-area point; false when there is none.
bool GetTileAtScreenPoint(int32_t x, int32_t y, int32_t& tileX, int32_t& tileY);
