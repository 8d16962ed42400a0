// Facets and terrain access.
#pragma once

void InitTerrainModule();
void ShutdownTerrainModule();
void InitWorldCenter();
// Reads "bodyconv.def" from the data directory; false when it does not open.
bool LoadBodyConversions();

#include <cstdint>
#include <span>
#include <vector>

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
// The group and frame a corpse of the body shows.
int32_t ComputeCorpseAnimationIndex(int32_t body, uint8_t direction, int32_t* outGroup,
                                    int32_t* outFrame);
#include <span>
// Fills the conversion table from the text of a "bodyconv.def".
void ParseBodyConversions(std::span<const uint8_t> text);

// ---- the facet table ------------------------------------------------------------------

inline constexpr int32_t kFacetTableRows = 5;
// Table columns of a facet; an index outside 0..4 answers the "Unknown" row
// (sizes 0, file slots -1).
int32_t GetFacetWidth(int32_t facet);
int32_t GetFacetHeight(int32_t facet);
int32_t GetFacetWrapWidth(int32_t facet);
int32_t GetFacetWrapHeight(int32_t facet);
int32_t GetFacetMapFileId(int32_t facet);
int32_t GetFacetStaticsFileId(int32_t facet);
int32_t GetFacetStaticsIndexFileId(int32_t facet);
int32_t GetFacetMapDiffFileId(int32_t facet);
int32_t GetFacetStaticsDiffFileId(int32_t facet);
int32_t GetFacetStaticsDiffIndexFileId(int32_t facet);
const char* GetFacetName(int32_t facet);
// The first facet whose name occurs in the text; 5 when none does.
int32_t FacetIndexByName(const char* text);
bool IsValidFacet(int32_t facet);
// Whether acting on an innocent asks for confirmation on the current facet.
bool CurrentFacetUsesCriminalWarning();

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
// Moves the world centre to the player (-1 for x leaves it); the grid follows.
void SetPlayerPosition(int32_t x, int32_t y, int32_t z, int32_t areaKey);
// The height of a tile, with the wrap; 0 where no map block is (inline below).
int32_t GetLandGraphic(int32_t x, int32_t y);
// The heights of (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1); all 0
// outside the facet. The buffer is shared: use it at once.
const int8_t* GetLandCornerHeights(int32_t x, int32_t y);
// The radar's shading class 0..7 of a tile and its height variation.
int32_t GetLandSlopeClass(int32_t x, int32_t y, int32_t threshold, int32_t* variation);
// The same from the heights of (x, y), (x + 1, y + 1), (x, y + 1), (x + 1, y).
int32_t ClassifyLandSlope(int32_t a, int32_t b, int32_t c, int32_t d, int32_t threshold,
                          int32_t* variation);
// 1 when no object whose tile flags share a bit with `mask` lies on the
// line between the two points (the end points are not tested).
int32_t LineOfSight(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                    uint32_t mask = 0x40);
int32_t WrappedDistanceTo(const int16_t* a, int32_t x, int32_t y);

// The 196-byte map block / the statics record of a block number of the
// current facet (difference files first); null when absent.
inline constexpr int32_t kMapBlockBytes = 196;
const uint8_t* GetMapBlock(int32_t block);
const uint8_t* GetStaticsBlock(int32_t block, int32_t* length, uint32_t* extra);

// Readers of the block bytes (outside input): a map cell, and the statics
// records of a block (a trailing partial record is ignored).
struct LandCell {
  uint16_t graphic = 0;
  int8_t z = 0;
};
// False when the block is shorter than 196 bytes or the cell lies outside 0..7.
bool ReadLandCell(std::span<const uint8_t> block, int32_t cx, int32_t cy, LandCell& out);
struct StaticsRecord {
  uint16_t graphic = 0;  // 0x4000 and above read as 1
  uint8_t x = 0, y = 0;  // within the block, taken & 7
  int8_t z = 0;
  uint16_t hue = 0;
  uint8_t lightId = 0;  // the record's second byte
};
std::vector<StaticsRecord> ReadStaticsRecords(std::span<const uint8_t> bytes);

// Changes the terrain module's facet (the caller sets the client's facet
// byte first); an invalid facet is refused with an error report.
bool SetFacet(int32_t facet);
int32_t GetTerrainFacet();
// The client's facet byte, which every lookup uses.
void SetCurrentFacet(uint8_t facet);
void MovePlayerBy(int32_t dx, int32_t dy, int32_t z);
void RefreshTerrainAroundPlayer();
void UpdateStaticsWindow();
// Frees the statics window and sweeps every cell.
void ResetStaticsWindow();
// The land and statics window alone: map statics and land tiles go, every
// dynamic object stays (the season rebuild places them again).
void ResetLandAndStatics();
void ClearWorldForFacetChange();
// Removes and releases every land tile of one grid cell.
void PurgeGridCell(int32_t cx, int32_t cy);
void ShiftAllObjects(int32_t dx, int32_t dy);
// Statics blocks currently placed (for tests).
int32_t PlacedStaticsBlockCount();
int32_t GetStoredAreaKey();

// The land-block digest check: a table of 196608 bytes (one 4-bit value per
// block number 0..393215). Without a table the check stays off.
void SetBlockDigestTable(std::span<const uint8_t> table);
bool IsMapBlockCheckOn();
// Forgets the digested blocks and turns the check off (tests only).
void ResetMapBlockCheck();

// ---- the facet -----------------------------------------------------------------------

// The client's current facet index 0..4.
uint8_t GetCurrentFacet();
// Tile distance between two positions (x, y each), with the facet's wrap;
// 9999 when one lies beyond the wrap width and the other does not.
int32_t WrappedDistance(const int16_t* a, const int16_t* b);

// ---- the land height of the block read last -------------------------------------------

// The cells of the map block GetLandZ read last: reading another tile of it
// is a compare and a load. The terrain module fills it once the block's
// digest has been looked at, and empties it when the facet, its size or the
// check change; a change of the data files (their generation) empties it too.
struct LandHeightWindow {
  uint32_t x0 = 0x80000000u, y0 = 0x80000000u;  // the block's first tile
  uint32_t generation = 0;
  const uint8_t* cells = nullptr;  // 64 cells of 3 bytes, the height last
};
extern LandHeightWindow g_LandHeightWindow;
extern uint32_t g_DataFileGeneration;  // core/data_files.h
int32_t GetLandZOutsideWindow(int32_t x, int32_t y);

inline int32_t GetLandZ(int32_t x, int32_t y) {
  const LandHeightWindow& w = g_LandHeightWindow;
  const uint32_t dx = uint32_t(x) - w.x0, dy = uint32_t(y) - w.y0;
  if (dx < 8 && dy < 8 && w.generation == g_DataFileGeneration)
    return static_cast<int8_t>(w.cells[(dy * 8 + dx) * 3 + 2]);
  return GetLandZOutsideWindow(x, y);
}
