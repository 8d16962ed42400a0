// The 16-bit screen buffer (addressed as a ring by the world view), the
// per-frame redraw of the gumps with save-under and tooltips, and the
// presentation of the buffer in the window.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "ui/gump_image.h"
#include "ui/blit.h"

struct ScreenRect {
  int32_t left, top, right, bottom;
};

// Redraws every gump over the rectangle (right and bottom exclusive); with
// `present` set presents the frame and puts the saved world-view pixels
// back. The put-back may wait: while the next frame draws the same, step
// for step, that frame is already on the screen and is not drawn again;
// whoever takes the pixels through the functions below gets them put back.
void RedrawScreenRect(const ScreenRect& rect, int present);
// Copies the screen buffer to the window under RenderLock.
void PresentFrame();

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
// The physical index in the screen buffer of the game area's top-left
// pixel; the world view scrolls by moving only this offset.
extern int32_t ViewRingOffset;
// The world view lists its whole area for the next redraw: the screen asks
// for it when its buffer is remade, when the game area moves inside it, when
// full screen is left or its save-under pieces overflow, and the gump list
// when it closes every window but the view. The world view registers its
// RequestFullViewRedraw; unset, nothing is listed.
void SetFullViewRedrawHandler(void (*handler)());
void RequestWorldViewRedraw();
// Switches between windowed and full screen when the mode differs; leaving
// full screen puts the game area back at the corner.
void SetFullScreen(bool fullScreen);
void LeaveFullScreen();
// Enters and leaves full-screen presentation: the desktop's full screen with
// frames of the chosen mode's size (scaled to fit), vsync with "PageFlip".
void CreatePrimarySurface();
void ReleaseDirectDraw();
// The full-screen mode: "FullScreenRes" while in the world when it reads as
// a size the desktop holds; otherwise 640 x 480.
void ChooseFullScreenMode(bool inWorld, int32_t& width, int32_t& height);
// The size of the full-screen mode in use; false while windowed.
bool FullScreenModeSize(int32_t& width, int32_t& height);
// Recreates the screen buffer for the current size and keeps the game area
// inside the screen.
void RebuildBackBufferDC();
void EnsureBackBuffer();
void DeleteBackBuffer();
// Zeroes the whole buffer / the game-area rows of the ring.
void ClearBackBuffer();
void ClearGameArea();

// Makes the menu bar that every screen redraw keeps in front unless the
// option "DisableMenubar" is on; the game windows register it. Without a
// maker no bar is made.
class CGump;
void RegisterMenuBarCreator(CGump* (*creator)());
// Runs right before a redraw presents its frame (the status bars repaint
// their changed parts); the game windows register it.
void SetBeforePresentHandler(void (*handler)());

// Called by the gump system's start and end.
void InitScreen();
void ShutdownScreen();

// The buffer's size and its physical pixels (W x H, row-major).
int32_t ScreenBufferWidth();
int32_t ScreenBufferHeight();
// Whoever takes the pixels this way may write anywhere in them: the next
// redraw then saves every gump's background afresh.
uint16_t* ScreenBufferPixels();
// The pixels for a write of `height` rows of `width` pixels, the buffer's
// width apart, from physical index `first`: only what the write covers is
// saved afresh under the gumps (a region past the buffer counts as the
// whole buffer).
uint16_t* ScreenBufferPixelsForRows(int64_t first, int32_t width, int32_t height);
// The pixels for a drawing that puts back every pixel it changes before the
// redraw that made it ends (the cursor over the presented frame).
uint16_t* ScreenBufferPixelsPutBack();
// The physical index of screen pixel (x, y) under the current ring offset.
int64_t ScreenPixelIndex(int32_t x, int32_t y);

// Drawing into the screen while a redraw runs: copies a source image
// (`stride` pixels per row, w x h) placed at screen (x, y) through `op`,
// clipped to `clip`, to the screen and to the redraw's current piece.
void BlitToScreen(SpanOp op, const uint16_t* source, int32_t stride, int32_t width,
                  int32_t height, int32_t x, int32_t y, const GumpRect& clip);
// Records the screen under `area` ∩ `clip` ∩ the current piece so the
// presentation can put it back; false when nothing was recorded.
bool SaveScreenUnder(const GumpRect& area, const GumpRect& clip);
// The pieces recorded in the running redraw, and whether the last redraw
// had more pieces than the table holds (it then asked for a full view
// redraw instead).
int32_t SaveUnderPieceCount();
bool SaveUnderOverflowed();
// The pixels the save-under copied from the screen so far. A piece the last
// presentation put back, with nothing written in it since, needs no copy.
int64_t SaveUnderCopiedPixels();
// The pixels the presentations compared with the frame shown before, so far.
// Only what the gumps drew since, or the frame before, and what the world
// view and the cursor wrote is compared; anything else that takes the
// screen's pixels makes the next presentation compare them all.
int64_t PresentComparedPixels();
constexpr int32_t kMaxSaveUnderPieces = 32768;
// The presentations that showed the frame kept from the one before, its
// drawing being the same step for step, so far.
int64_t ReusedFrameCount();
// On by default; off, every frame is drawn and put back at once (for
// comparing the two).
void SetReuseUnchangedFrames(bool reuse);

// The text of a gump art or tooltip number; false when no table has it.
class CWideString;
bool LookupGumpText(int32_t number, CWideString& text);

// The tooltip gump shown by the last redraw (gone once it ended): its
// position, or false when none was shown.
bool LastTooltipPosition(int32_t& x, int32_t& y);

// The copy of the last presented frame (the window's pixels, screen order,
// tightly packed), null before the first; the cursor timer draws the
// cursor on it and presents it again without touching the back buffer.
uint16_t* KeptFramePixels(int32_t& width, int32_t& height);
void PresentKeptFrame();

// Writes the last presented frame as a PNG.
bool WriteLastFrameScreenshot(const std::string& path);
// When set, the first presented frame and the last one (at shutdown) are
// written to this file.
void SetScreenshotPath(const std::string& path);

// Draws gump art placed at screen (x, y) through `op`, clipped to `clip`,
// while a redraw runs (as BlitToScreen does for images).
void DrawGumpToScreen(SpanOp op, int32_t artId, int32_t x, int32_t y, const GumpRect& clip);

