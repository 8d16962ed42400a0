// What the model keeps for drawing the world's objects (the world view,
// view/object_draw.h, draws them): the roof cut-off that decides what is cut
// away, the objects' screen rectangles and the draw slices.
#pragma once

#include <cstdint>

#include "world/world_objects.h"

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
void SetUndergroundView(bool on, int32_t cutZ);
// Redraws the objects whose in-range state differs between the old and the
// new range display (with `first`, also every object out of the new range).
void RedrawRangeChanges(int32_t oldX, int32_t oldY, int32_t oldRange, int32_t newX, int32_t newY,
                        int32_t newRange, bool first);
// Graphic ranges of trees whose parts are tested together; -1 for none.
int32_t FoliageRangeOf(int32_t graphic);

// ---- statics and items ----
// The art id a static or item shows, -1 for none.
int32_t StaticArtId(const CStaticObject* object);

// ---- mobiles ----
// Animal-like bodies and riders of animal-like mounts leave the rows below
// their foot point to draw slices.
bool MobileMakesSlices(const CMobile* mobile);

// ---- draw slices ----
// Redraws one 44-row band of a corpse or large mobile from a cell in front
// of it, before that cell's land. Owned by its target: the target's unlink
// releases its whole chain.
class CDrawSliceProxy : public CWorldObject {
 public:
  CDrawSliceProxy(int32_t x, int32_t y, int32_t bandTop, int32_t bandBottom,
                  CContainerItem* target);
  ~CDrawSliceProxy() override;
  void Release() override { delete this; }
  WorldDrawKind DrawKind() const override { return WorldDrawKind::kDrawSlice; }
  void UpdateScreenRect() override {}
  void LinkIntoGrid() override;
  void UnlinkFromGrid() override;
  bool IsDynamic() const override { return true; }
  bool IsDrawSlice() const override { return true; }
  bool IsHiddenFromView() override;
  bool IsMobile() const override { return false; }
  bool IsPlayer() const override { return false; }

  int32_t bandTop = 0, bandBottom = 0;
  CContainerItem* target = nullptr;
  CDrawSliceProxy* chainNext = nullptr;
  CDrawSliceProxy* chainPrev = nullptr;
  int32_t cellX = 0, cellY = 0;
};
// Makes the proxies of a target just linked into cell (cx, cy).
void MakeDrawSlices(CContainerItem* target, int32_t cx, int32_t cy);
// Releases every proxy of the target.
void ReleaseDrawSlices(CContainerItem* target);

// Widens a mobile's rectangle, the same on both sides, to the art of each
// effect fixed on it that is wider or taller; a missing art ends the walk.
void WidenForAttachedEffects(const CMobile* mobile, WorldRect& rect);

// The hue of a mobile's notoriety (0 for none or a null mobile).
int32_t GetNotorietyHue(const CMobile* mobile);
// Hair and beards: the tile record's layer 11 or 16.
bool IsHairItem(const CItem* item);
