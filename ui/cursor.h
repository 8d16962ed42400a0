// The mouse cursor the client draws itself: its kinds and images, the
// logical pointer position with its hot spot, the shape chosen for the
// pointer's place, the pointer capture of the gumps, and the cursor drawn
// into the presented frame.
#pragma once

#include <cstdint>

#include "ui/gump_image.h"

void InitCursors();
void FreeCursors();
void BuildCursorImages();
void SetSoftwareCursorEnabled(int enabled);

// What the cursor asks of the world, at every shape choice and drawing:
// war mode picks the war kinds and images, a facet other than the first
// the recoloured peace images. The world view registers the query; unset,
// the cursor is that of peace on the first facet.
struct CursorWorldState {
  bool warMode = false;
  int32_t facet = 0;
};
void SetCursorWorldStateQuery(CursorWorldState (*query)());

class CGump;
// The gump that receives every pointer event until it lets go (null).
void SetCapturedGump(CGump* gump);
// Clears the capture when it is this gump.
void ForgetCapturedGump(CGump* gump);
// While the busy cursor runs (nested calls counted) every requested kind
// shows as the busy cursor, 20.
void BeginBusyCursor();
void EndBusyCursor();

// The cursor kinds: 0..22 in war mode, the same + 23 in peace mode. 0 asks
// for the arrow toward the pointer, 17 is the ordinary pointer, 19 the
// target cursor, 20 the busy cursor.
inline constexpr int32_t kCursorKinds = 46;
void SetCursorKind(int32_t kind);
int32_t GetCursorKind();
// Set while a target cursor is up.
extern bool TargetingFlag;
// The target cursor: on sets the flag and cursor 19; off clears it, gives
// the ordinary pointer back and tells the handler the world view registers
// (the placement preview drops its parts).
void SetTargetCursorOn();
void SetTargetCursorOff();
void SetTargetCursorOffHandler(void (*handler)());

// The logical pointer position in window coordinates (the stored cursor
// corner plus the hot spot of the kind shown).
void GetMousePosition(int32_t& x, int32_t& y);
// The pointer position the window system last reported; the window
// procedure hands it down with every mouse message.
void SetSystemCursorPosition(int32_t x, int32_t y);
void GetSystemCursorPosition(int32_t& x, int32_t& y);
// Chooses the cursor image for the pointer's place and state.
void UpdateCursorShape();
// Stores a new pointer position and updates the shape.
void OnMouseMove(int32_t x, int32_t y);
// Redraws the cursor on the last presented frame and presents it again;
// `takeRenderLock` takes the render lock first.
void DrawCursorToScreen(int32_t takeRenderLock);
// True while the cursor kind or image changed and was not drawn yet.
bool IsCursorChanged();
// Asks for kind 0 when `kind` is an arrow kind (1..8, 31..38), else 17.
void ResetCursorForKind(int32_t kind);
// The size of the cursor image drawn last.
void GetCursorImageSize(int32_t& width, int32_t& height);
// Draws the cursor into the screen buffer, keeping what lies under it, and
// puts those pixels back after presenting (under the render lock).
void CompositeCursor();
void RestoreUnderCursor();
// The screen rectangle the last CompositeCursor drew the cursor into
// (empty when it drew none).
GumpRect ComposedCursorRect();

// Screen direction 0..7 (0 up, clockwise) from the game-area centre to the
// pointer; -1 outside the game area unless `anyPosition`. The arrow cursor
// points the same way.
int32_t GetPointerDirection(int32_t anyPosition);
// The same for an explicit offset from the game-area centre.
int32_t DirectionFromCentreOffset(int32_t dx, int32_t dy);
// 9 dx^2 + 16 dy^2 <= 409600 from the game-area centre.
bool IsPointerInWalkEllipse();
bool IsPointInWalkEllipse(int32_t dx, int32_t dy);
bool IsPointerOutsideWalkEllipse();

// ---- inspection, for tests and the benchmarks ----
struct CursorKindInfo {
  int32_t firstArt = -1, lastArt = -1;
  uint8_t hotX = 0, hotY = 0;
  int32_t width = 0, height = 0;
  int32_t valid = 0;
};
CursorKindInfo GetCursorKindInfo(int32_t kind);
// The current (shown) kind, -1 before the first shape update.
int32_t GetShownCursorKind();
// The image of a cursor art id 24659..24697 in the war or the facet set;
// null for other ids or missing art.
const uint16_t* GetCursorImage(int32_t artId, bool facetSet, int32_t& width, int32_t& height);
// The busy counter (never below 0).
int32_t GetBusyCursorCount();
