// Flat land tiles: the stored 44 x 44 diamond drawn into the blit target.
// The graphics never drawn are the model's (world/ignored_graphics.h).
#pragma once

#include <cstdint>

#include "ui/gump_image.h"
#include "world/ignored_graphics.h"

// Per row of the drawn diamond: first column, width, offset of the first
// stored pixel read, and start + width.
extern int32_t LandRowStart[44];
extern int32_t LandRowWidth[44];
extern int32_t LandRowOffset[44];
extern int32_t LandRowEnd[44];

// Draws land art `artId` (art 0 when it is missing) with its square's
// top-left at (x, y) of the blit target, clipped to `clip`; the grey form
// writes each pixel's grey value.
void BlitLandTile(int32_t artId, int32_t x, int32_t y, const GumpRect& clip);
void BlitLandTileGray(int32_t artId, int32_t x, int32_t y, const GumpRect& clip);
