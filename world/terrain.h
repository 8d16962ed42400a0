// Facets and terrain access.
#pragma once

void InitTerrainModule();
void ShutdownTerrainModule();
void InitWorldCenter();
void LoadBodyConversions();

#include <cstdint>

// Per body 0..0x3FFF its body in the animation file sets 1..4, -1 where the
// set has no picture for it.
inline constexpr int32_t kBodyConversionCount = 0x4000;
extern int32_t g_BodyConversionTable[kBodyConversionCount][4];

class CMobile;
// The group and frame of a mobile's picture; selects the animation file set
// for the next read and returns the body actually used.
int32_t ComputeAnimationIndex(int32_t body, uint8_t direction, int32_t frameCounter,
                              int32_t frame, int32_t* action, int32_t actionOffset, bool running,
                              int32_t* outGroup, int32_t* outFrame, CMobile* mobile,
                              int32_t* outGroupBase);

// ---- the world centre and the facet (terrain state) -------------------------------

struct WorldCentre {
  int32_t x = 0, y = 0, z = 0;
};
extern WorldCentre g_WorldCentre;
// The current facet's size (W, H) and wrap size (Ww, Wh) in tiles.
int32_t FacetWidth();
int32_t FacetHeight();
int32_t FacetWrapWidth();
int32_t FacetWrapHeight();
// The display name of a facet index; "" for an unknown index.
const char* GetFacetName(int32_t facet);
// Moves the world centre to the player (-1 for x leaves it); the grid follows.
void SetPlayerPosition(int32_t x, int32_t y, int32_t z, int32_t areaKey);
int32_t GetLandZ(int32_t x, int32_t y);
int32_t GetLandGraphic(int32_t x, int32_t y);
// 1 when nothing blocks the line between the two points.
int32_t LineOfSight(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1);

// ---- the facet -----------------------------------------------------------------------

// The client's current facet index 0..4.
uint8_t GetCurrentFacet();
// Tile distance between two positions (x, y each), with the facet's wrap;
// 9999 when one lies beyond the wrap width and the other does not.
int32_t WrappedDistance(const int16_t* a, const int16_t* b);
