// Drawing the world's objects into the back buffer and picking the object
// under a view point.
#pragma once

#include <cstdint>

#include "world/world_draw.h"
#include "world/world_objects.h"

class CPreviewPart;

// Draws every object of the grid that meets `dirty` (view coordinates,
// right and bottom exclusive), back to front, into the blit target (a draw
// that later ones overwrite whole may be left out: the picture is the same);
// with `setTarget` the blit target becomes the screen buffer first (the
// world view sets its own drawing base per rectangle).
void DrawWorldObjectsInRect(const WorldRect& dirty, bool setTarget = true);

// Draws one object into the blit target, clipped to `dirty` (view
// coordinates, right and bottom exclusive), as its kind draws.
void DrawWorldObject(CWorldObject* object, const WorldRect& dirty);
// The drawing of each of the model's kinds.
void DrawLand(CLandTile* tile, const WorldRect& dirty);
void DrawStretchedLand(CStretchedLandTile* tile, const WorldRect& dirty);
void DrawStatic(CStaticObject* object, const WorldRect& dirty);
void DrawPreviewPart(CPreviewPart* part, const WorldRect& dirty);
void DrawCorpse(CCorpse* corpse, const WorldRect& dirty);
void DrawMobile(CMobile* mobile, const WorldRect& dirty);
void DrawPlayerMobile(CPlayerMobile* player, const WorldRect& dirty);
void DrawSlice(CDrawSliceProxy* slice, const WorldRect& dirty);

// ---- picking ----
CWorldObject* PickWorldObjectAt(int32_t x, int32_t y, bool skipLand, bool anyHit);
CWorldObject* PickLandTileAt(int32_t x, int32_t y);

// ---- mobiles ----
// On only while a draw slice draws its target.
extern bool g_SliceDrawing;

// Pixel hit tests at world-screen points, as the objects draw.
bool MobileHitTest(CMobile* mobile, int32_t x, int32_t y);
bool CorpseHitTest(CCorpse* corpse, int32_t x, int32_t y);

// The serial of the page-queue caller being served (drawn in a distinct
// hue), kNoPageQueueCaller when none; the page queue sets it.
inline constexpr uint32_t kNoPageQueueCaller = 0xFFFFFFFFu;
extern uint32_t PageQueueCallerSerial;
// The hues the shard forces on a mobile over any other choice: 8 for one
// in the current shard entry's object-flag set, 53 for the page-queue
// caller on show (368 when both). `chosen` (-1 for none) and `fixed` are
// left alone for other mobiles.
void ApplyShardForcedHue(uint32_t serial, int32_t& chosen, bool& fixed);
// Redraws the light areas of the light sources the mobile carries.
void InvalidateMobileLights(CMobile* mobile);
