// Drawing the world's objects into the back buffer, the roof cut-off that
// decides what is cut away, and picking the object under a view point.
#pragma once

#include <cstdint>

#include "world/world_objects.h"

// Draws every object of the grid that meets `dirty` (view coordinates,
// right and bottom exclusive), back to front, into the blit target; with
// `setTarget` the blit target becomes the screen buffer first (the world
// view sets its own drawing base per rectangle).
void DrawWorldObjectsInRect(const WorldRect& dirty, bool setTarget = true);

// ---- the roof state ----
struct RoofState {
  bool underground = false;
  int32_t undergroundCutZ = 0;
  int32_t roofCutZ = 0;
  int32_t rawRoofZ = 0;
  bool recompute = false;
  uint8_t visited[64 * 64] = {};
};
extern RoofState g_RoofState;
// Recomputes the roof cut z around the player and the foliage see-through.
void UpdateRoofCutoff();
// Switches the underground view (the terrain refresh calls it).
void SetUndergroundView(bool on, int32_t playerZ);
// Graphic ranges of trees whose parts are tested together; -1 for none.
int32_t FoliageRangeOf(int32_t graphic);

// ---- picking ----
CWorldObject* PickWorldObjectAt(int32_t x, int32_t y, bool skipLand, bool anyHit);
CWorldObject* PickLandTileAt(int32_t x, int32_t y);

// ---- mobiles ----
// On only while a draw slice draws its target.
extern bool g_SliceDrawing;
// Animal-like bodies and riders of animal-like mounts leave the rows below
// their foot point to draw slices.
bool MobileMakesSlices(const CMobile* mobile);
