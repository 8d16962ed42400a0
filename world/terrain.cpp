// Facets and terrain: the facet table, map and statics block readers, land
// heights with the wrap, the land tiles and map statics placed around the
// world centre, wrapped distances, line of sight and the block digest check.
#include "world/terrain.h"
#include "world/view_range.h"

#include <nettle/md5.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/data_files.h"
#include "core/features.h"
#include "core/remap.h"
#include "core/report.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "world/cell_grid.h"
#include "world/environment.h"
#include "world/player.h"
#include "world/roof.h"
#include "world/seasons.h"
#include "world/walk.h"
#include "world/window_manager.h"
#include "world/world_objects.h"

namespace {

// Turns the map and statics records of a facet into land tiles and static objects on a cell grid
// around g_WorldCentre, and answers height, slope, distance and sight questions. A move updates
// the centre first; then the grid scrolls, the statics blocks are refreshed and missing land tiles
// are filled in. Two facet numbers are kept: g_terrain.facet goes with the sizes and the wrap,
// while clientFacet selects the files the block readers use. Height reads pass through a block
// cache and leave one 8 x 8 window behind, which has to be emptied when the facet, the sizes or
// the digest check change.
struct FacetRow {
  const char* name;
  int32_t width, height, wrapWidth, wrapHeight;
  DataFileSlot map, staticsIndex, statics, mapDiff, staticsDiffIndex, staticsDiff;
  bool criminalWarning;
};

// The first two rows share their map and statics files and differ in their diff files. Statics
// diff slots advance by two per facet, map diff slots by one. Where width exceeds wrapWidth, as
// with 7168 over 5120, columns 5120 to 7167 form a strip that lies outside the wrap.
constexpr FacetRow kFacets[kFacetTableRows + 1] = {
    {"Serrath", 7168, 4096, 5120, 4096, kSlotMap0, kSlotStaIdx0, kSlotStatics0, kSlotMapDif0,
     kSlotStaDifI0, kSlotStaDif0, true},
    {"Lunvale", 7168, 4096, 5120, 4096, kSlotMap0, kSlotStaIdx0, kSlotStatics0,
     kSlotMapDif0 + 1, kSlotStaDifI0 + 2, kSlotStaDif0 + 2, false},
    {"Kervaine", 2304, 1600, 2304, 1600, kSlotMap2, kSlotStaIdx2, kSlotStatics2,
     kSlotMapDif0 + 2, kSlotStaDifI0 + 4, kSlotStaDif0 + 4, false},
    {"Quarn", 2560, 2048, 2560, 2048, kSlotMap3, kSlotStaIdx3, kSlotStatics3, kSlotMapDif0 + 3,
     kSlotStaDifI0 + 6, kSlotStaDif0 + 6, false},
    {"Ishvar Islands", 1448, 1448, 1448, 1448, kSlotMap4, kSlotStaIdx4, kSlotStatics4,
     kSlotMapDif0 + 4, kSlotStaDifI0 + 8, kSlotStaDif0 + 8, false},
    {"Unknown", 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, false},
};

// An index outside the table reads the unknown row instead of ending the
// client: facet numbers come from the server.
const FacetRow& Row(int32_t facet) {
  return kFacets[IsValidFacet(facet) ? facet : kFacetTableRows];
}

// Six by six blocks. The view spans 37 tiles (centre -18 to +18) and can start up to 7 tiles into
// a block, so it needs at most 44 tiles, and six blocks give 48.
constexpr int32_t kStaticsSlots = 36;
// A block coordinate that no centre near the map produces, so the next UpdateStaticsWindow cannot
// take its early return.
constexpr int32_t kWindowReset = -9999;
// Each block has one bit in `digested` and half a byte in the digest table, which makes the table
// 196608 bytes long.
constexpr int32_t kDigestBlocks = 393216;

struct TerrainState {
  int32_t facet = 0;
  uint8_t clientFacet = 0;
  int32_t width = 7168, height = 4096, blocksWide = 896, blocksHigh = 512;
  int32_t wrapWidth = 5120, wrapHeight = 4096;
  int32_t windowX = kWindowReset, windowY = kWindowReset;
  // Block numbers of the placed statics, -1 for a free slot. The initial zeros would read as block
  // 0, so FreeStaticsWindow has to run before the window is first filled.
  std::array<int32_t, kStaticsSlots> slots{};
  int32_t areaKey = -1;
  int8_t corners[4] = {};
  bool checkOn = false;
  std::vector<uint64_t> digested = std::vector<uint64_t>(kDigestBlocks / 64);
  std::vector<uint8_t> digestTable;
};
TerrainState g_terrain;

void EmptyLandHeightWindow();

void TakeFacetSizes(int32_t facet) {
  EmptyLandHeightWindow();
  // The wrap decides which cell a tile outside the window reads.
  NoteZRangesChanged();
  const FacetRow& r = Row(facet);
  g_terrain.width = r.width;
  g_terrain.height = r.height;
  g_terrain.blocksWide = r.width / 8;
  g_terrain.blocksHigh = r.height / 8;
  g_terrain.wrapWidth = r.wrapWidth;
  g_terrain.wrapHeight = r.wrapHeight;
}

// Forgets which blocks are placed but releases no objects. Statics still standing inside the
// window would be placed a second time by the next UpdateStaticsWindow, unless they are removed as
// well.
void FreeStaticsWindow() {
  g_terrain.windowX = g_terrain.windowY = kWindowReset;
  g_terrain.slots.fill(-1);
  g_terrain.areaKey = -1;
}

// The block number of a tile inside the facet, -1 outside.
int32_t BlockOf(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= g_terrain.width || y >= g_terrain.height) return -1;
  // Blocks are numbered down each column first. With 512 blocks per column, tile (1000, 700) lies
  // in block column 125 and row 87, so its number is 125 * 512 + 87 = 64087.
  return (x >> 3) * g_terrain.blocksHigh + (y >> 3);
}

// Skips 4 leading bytes, then reads cells of 3 bytes stored row by row: graphic low, graphic high,
// height. Tile (10, 3) is cell (2, 3), which starts at byte 4 + 26 * 3 = 82 and has its height at
// 84. Masking with 7 lets callers pass either facet or cell coordinates.
int8_t CellZ(const uint8_t* block, int32_t x, int32_t y) {
  return static_cast<int8_t>(block[4 + ((y & 7) * 8 + (x & 7)) * 3 + 2]);
}
uint16_t CellGraphic(const uint8_t* block, int32_t x, int32_t y) {
  const uint8_t* c = block + 4 + ((y & 7) * 8 + (x & 7)) * 3;
  return static_cast<uint16_t>(c[0] | c[1] << 8);
}

// Compares four bits of the block's MD5 with the table and sends the block's bytes to the server
// when they differ. Two blocks share a table byte: 6 and 7 both use byte 3, the even one its high
// half and the odd one its low half.
void CheckBlockDigest(int32_t block, const uint8_t* bytes) {
  if (block < 0 || block >= kDigestBlocks) return;
  uint64_t& word = g_terrain.digested[static_cast<size_t>(block) >> 6];
  const uint64_t bit = uint64_t{1} << (block & 63);
  if (word & bit) return;
  // Marked before the comparison, so a block is hashed and reported at most once until
  // ResetMapBlockCheck clears the bits.
  word |= bit;
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, kMapBlockBytes, bytes);
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&md5, sizeof digest, digest);
  const uint8_t expected = g_terrain.digestTable[static_cast<size_t>(block) / 2];
  const bool even = (block & 1) == 0;
  const uint8_t have = even ? digest[2] & 0x0F : digest[4] & 0x0F;
  const uint8_t want = even ? expected >> 4 : expected & 0x0F;
  if (have == want) return;
  PacketBuffer p;
  BuildMapBlockReport(p, static_cast<uint32_t>(block),
                      std::span<const uint8_t, kMapBlockBytes>(bytes, kMapBlockBytes));
  SendToMainConnection(p);
}

// The blocks read last, by block number: each is valid while the facet byte
// and the data files are unchanged (a patch or a remap changes the
// generation).
struct BlockCache {
  uint32_t generation = 0;
  int32_t facet = -1;
  int32_t block = -1;
  const uint8_t* bytes = nullptr;
  // Lost when another block takes the entry; the `digested` bits then still prevent a second
  // report.
  bool checked = false;  // its digest has been looked at
};
constexpr size_t kCachedBlocks = 256;
std::array<BlockCache, kCachedBlocks> g_blockCache;

// Each block has exactly one possible entry, its number modulo 256, so blocks 5 and 261 evict each
// other. The reference is only good until the next call, which may refill the same entry. A null
// block is cached too, and is not looked up again while the entry stays valid.
BlockCache& CachedMapBlock(int32_t block) {
  const uint32_t generation = DataFileGeneration();
  BlockCache& c = g_blockCache[static_cast<size_t>(block) % kCachedBlocks];
  if (block == c.block && generation == c.generation && c.facet == g_terrain.clientFacet)
    return c;
  c = {generation, g_terrain.clientFacet, block, GetMapBlock(block), false};
  return c;
}

void EmptyLandHeightWindow() { g_LandHeightWindow = LandHeightWindow{}; }

// The height of a tile already inside the facet; its block becomes the
// height window.
int32_t LandZInside(int32_t x, int32_t y) {
  const int32_t block = BlockOf(x, y);
  if (block < 0) return 0;
  BlockCache& cached = CachedMapBlock(block);
  const uint8_t* b = cached.bytes;
  if (!b) return 0;
  if (g_terrain.checkOn && !cached.checked) {
    CheckBlockDigest(block, b);
    cached.checked = true;
  }
  const int32_t x0 = x & ~7, y0 = y & ~7;
  // The window is published only when the whole block lies inside the facet, so a read within its
  // 8 x 8 tiles needs no bounds check. It points past the 4 leading bytes, straight at the cells,
  // and carries the generation under which the bytes were read.
  if (x0 + 8 <= g_terrain.width && y0 + 8 <= g_terrain.height) {
    g_LandHeightWindow = {uint32_t(x0), uint32_t(y0), cached.generation, b + 4};
  }
  return CellZ(b, x, y);
}

bool HasLandTileAt(int32_t x, int32_t y) {
  // Cells are picked by the low six bits, so tiles 5 and 69 share one and the full position must
  // be compared. Negative positions work too: -3 falls in cell 61.
  for (CWorldObject* e = CellHead(x & 63, y & 63); e; e = e->cellNext)
    if (e->IsLand() && e->x == x && e->y == y) return true;
  return false;
}

// The graphic and corners at facet position (px, py); `inside` false gives
// `outsideGraphic` and flat corners at 0.
void PlaceLandTile(int32_t x, int32_t y, int32_t px, int32_t py, int32_t outsideGraphic) {
  int32_t graphic = outsideGraphic;
  int8_t c[4] = {};
  const int32_t block = BlockOf(px, py);
  if (block >= 0) {
    const uint8_t* b = GetMapBlock(block);
    // The season's graphic decides both what is shown and which tile record
    // (texture or not) the tile follows.
    graphic = b ? GetSeasonalArtId(CellGraphic(b, px, py)) : 0x8001;
    // Corner order is the tile itself, then x + 1, then both + 1, then y + 1.
    c[0] = static_cast<int8_t>(GetLandZ(px, py));
    c[1] = static_cast<int8_t>(GetLandZ(px + 1, py));
    c[2] = static_cast<int8_t>(GetLandZ(px + 1, py + 1));
    c[3] = static_cast<int8_t>(GetLandZ(px, py + 1));
  }
  // Turns the 0x8001 used for missing land into graphic 1.
  graphic &= 0x7FFF;
  bool stretched = false;
  const LandTileEntry* entry = GetLandTileEntry(graphic);
  // A tile without a texture stays a flat tile even when its corners differ in height.
  if (block >= 0 && entry && entry->textureId != 0) {
    if (c[0] != c[1] || c[0] != c[2] || c[0] != c[3]) {
      stretched = true;
    } else {
      // Flat only when the whole 4 x 4 neighbourhood lies at the same height.
      for (int32_t i = px - 1; i <= px + 2 && !stretched; ++i) {
        bool outside = false;
        for (int32_t j = py - 1; j <= py + 2; ++j) {
          const int32_t nb = BlockOf(i, j);
          // Leaving the facet ends the search with the tile still flat. At px 0 the first column
          // tried is -1, so a tile there with four equal corners is flat at once.
          if (nb < 0) {
            outside = true;
            break;
          }
          const uint8_t* b = GetMapBlock(nb);
          if (!b) continue;
          if (CellZ(b, i, j) != c[0]) {
            stretched = true;
            break;
          }
        }
        if (outside) break;
      }
    }
  }
  CLandTile* tile = nullptr;
  const auto tx = static_cast<int16_t>(x), ty = static_cast<int16_t>(y);
  if (stretched) {
    // The height given to Init is the corner sum shifted right by two, which rounds down: corners
    // 5, 10, 10, 5 give 7, and -1, 0, 0, 0 give -1.
    CStretchedLandTile* s = CreateStretchedLandTile();
    // The shading reads the neighbours' heights at the facet position; the
    // tile keeps its unwrapped position.
    s->Init(static_cast<uint32_t>(graphic), static_cast<int16_t>(px), static_cast<int16_t>(py),
            static_cast<int16_t>((c[0] + c[1] + c[2] + c[3]) >> 2), c);
    s->x = tx;
    s->y = ty;
    tile = s;
  } else {
    tile = CreateLandTile();
    tile->Init(static_cast<uint32_t>(graphic), tx, ty, c[0]);
  }
  tile->LinkIntoGrid();
  // A tile that LinkIntoGrid did not mark as placed is given up here, as nothing else in this
  // function keeps it.
  if (!tile->placed) tile->Release();
}

// Reads the land from the wrapped position but places the tile at the unwrapped one. With a wrap
// width of 5120, x = -3 shows the land of column 5117 and still stands at -3. One addition is
// enough because the view reaches only 18 tiles past the centre.
void PlaceWrappedLandTileAt(int32_t x, int32_t y) {
  const int32_t ww = g_terrain.wrapWidth, wh = g_terrain.wrapHeight;
  int32_t px = x, py = y;
  if (px < 0) px += ww;
  else if (px >= ww) px -= ww;
  if (py < 0) py += wh;
  else if (py >= wh) py -= wh;
  PlaceLandTile(x, y, px, py, 0x8001);
}

// Used when the centre stands in the strip beyond the wrap width. Only strip tiles show their own
// land; for others the position -1 makes BlockOf fail, which gives graphic 580 at height 0. Seen
// from x = 5125, column 5119 is therefore drawn as 580 although the map has land there.
void PlaceLandTileAt(int32_t x, int32_t y) {
  const bool inStrip =
      x >= g_terrain.wrapWidth && x < g_terrain.width && y >= 0 && y < g_terrain.wrapHeight;
  PlaceLandTile(x, y, inStrip ? x : -1, inStrip ? y : -1, inStrip ? 0x8001 : 580);
}

// The view is underground when the land at the centre is higher than the centre plus 16. Land at
// 20 over a centre at 0 turns it on with a cut at 16; a centre at 5 gives 21 and turns it off. A
// redraw is requested only when the state or the cut changes.
void UpdateUndergroundView() {
  int32_t g = 0;
  const int32_t cx = g_WorldCentre.x, cy = g_WorldCentre.y;
  for (CWorldObject* e = CellHead(cx & 63, cy & 63); e; e = e->cellNext)
    if (e->IsLand()) {
      g = e->z;
      break;
    }
  const int32_t c = g_WorldCentre.z + 16;
  if (c < g) {
    if (!IsUndergroundViewOn() || GetUndergroundCutZ() != c) {
      SetUndergroundView(true, c);
      RequestWorldViewRedraw();
    }
  } else if (IsUndergroundViewOn()) {
    SetUndergroundView(false, GetUndergroundCutZ());
    RequestWorldViewRedraw();
  }
}

// Every world-list object that the land and statics window owns: map
// statics and preview parts, never dynamic objects or multi components.
template <typename Pred>
void ReleaseMapStatics(Pred pred) {
  // Collected first and released afterwards, so the walk along worldNext does not pass through an
  // object already released.
  std::vector<CStaticObject*> doomed;
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext)
    if (o != g_PlayerObject && !o->IsDynamic() && !o->IsMultiComponent() && pred(o))
      doomed.push_back(o);
  for (CStaticObject* o : doomed) o->Release();
}

}  // namespace

// ---- the facet table ----------------------------------------------------------------

bool IsValidFacet(int32_t facet) { return facet >= 0 && facet < kFacetTableRows; }
int32_t GetFacetWidth(int32_t f) { return Row(f).width; }
int32_t GetFacetHeight(int32_t f) { return Row(f).height; }
int32_t GetFacetWrapWidth(int32_t f) { return Row(f).wrapWidth; }
int32_t GetFacetWrapHeight(int32_t f) { return Row(f).wrapHeight; }
int32_t GetFacetMapFileId(int32_t f) { return Row(f).map; }
int32_t GetFacetStaticsFileId(int32_t f) { return Row(f).statics; }
int32_t GetFacetStaticsIndexFileId(int32_t f) { return Row(f).staticsIndex; }
int32_t GetFacetMapDiffFileId(int32_t f) { return Row(f).mapDiff; }
int32_t GetFacetStaticsDiffFileId(int32_t f) { return Row(f).staticsDiff; }
int32_t GetFacetStaticsDiffIndexFileId(int32_t f) { return Row(f).staticsDiffIndex; }
const char* GetFacetName(int32_t f) { return Row(f).name; }

// Looks for a facet name inside the text, not the reverse, and is case-sensitive: "Lunvale north"
// gives 1. Null or no match gives kFacetTableRows, which the getters above answer from the unknown
// row.
int32_t FacetIndexByName(const char* text) {
  if (!text) return kFacetTableRows;
  for (int32_t f = 0; f < kFacetTableRows; ++f)
    if (std::strstr(text, kFacets[f].name)) return f;
  return kFacetTableRows;
}

bool CurrentFacetUsesCriminalWarning() {
  if (GetCharacterListFlags().bit2) return true;
  return Row(g_terrain.clientFacet).criminalWarning;
}

// ---- state -----------------------------------------------------------------------------

WorldCentre g_WorldCentre;
LandHeightWindow g_LandHeightWindow;

uint8_t GetCurrentFacet() { return g_terrain.clientFacet; }
// Switches only the files that the block readers use; sizes and wrap stay as they are until
// SetFacet. Cached blocks need no clearing because each entry records its facet, but the height
// window does not.
void SetCurrentFacet(uint8_t facet) {
  g_terrain.clientFacet = facet;
  EmptyLandHeightWindow();
}
int32_t GetTerrainFacet() { return g_terrain.facet; }
int32_t FacetWidth() { return g_terrain.width; }
int32_t FacetHeight() { return g_terrain.height; }
int32_t FacetWrapWidth() { return g_terrain.wrapWidth; }
int32_t FacetWrapHeight() { return g_terrain.wrapHeight; }
int32_t GetStoredAreaKey() { return g_terrain.areaKey; }

void InitTerrainModule() {
  g_terrain.facet = 0;
  g_terrain.clientFacet = 0;
  TakeFacetSizes(0);
  FreeStaticsWindow();
}

void ShutdownTerrainModule() {
  FreeStaticsWindow();
  EmptyLandHeightWindow();
  g_terrain.digestTable.clear();
  g_terrain.digestTable.shrink_to_fit();
  g_terrain.checkOn = false;
}

// Puts the centre back to its default while keeping the current facet.
void InitWorldCenter() {
  g_WorldCentre = {};
  TakeFacetSizes(g_terrain.facet);
  FreeStaticsWindow();
}

// ---- block readers ---------------------------------------------------------------------

bool ReadLandCell(std::span<const uint8_t> block, int32_t cx, int32_t cy, LandCell& out) {
  if (block.size() < kMapBlockBytes || cx < 0 || cx > 7 || cy < 0 || cy > 7) return false;
  out.graphic = CellGraphic(block.data(), cx, cy);
  out.z = CellZ(block.data(), cx, cy);
  return true;
}

std::vector<StaticsRecord> ReadStaticsRecords(std::span<const uint8_t> bytes) {
  std::vector<StaticsRecord> out;
  out.reserve(bytes.size() / 7);
  // Records are 7 bytes long and an incomplete one at the end is dropped: 16 bytes give two
  // records.
  for (size_t i = 0; i + 7 <= bytes.size(); i += 7) {
    const uint8_t* r = bytes.data() + i;
    StaticsRecord s;
    s.graphic = static_cast<uint16_t>(r[0] | r[1] << 8);
    if (s.graphic >= 0x4000) s.graphic = 1;
    s.lightId = r[1];
    s.x = r[2] & 7;
    s.y = r[3] & 7;
    s.z = static_cast<int8_t>(r[4]);
    s.hue = static_cast<uint16_t>(r[5] | r[6] << 8);
    out.push_back(s);
  }
  return out;
}

// A diff record wins over the map file, and the map file is the fallback when the diff record
// cannot be read. GetStaticsBlock has no such fallback: once a diff index exists, its result
// stands, even if it is null.
const uint8_t* GetMapBlock(int32_t block) {
  const int32_t facet = g_terrain.clientFacet;
  if (!IsValidFacet(facet) || block < 0) return nullptr;
  const FacetRow& r = kFacets[facet];
  const int32_t diff = GetMapDiffIndex(block, facet);
  if (diff >= 0) {
    if (const uint8_t* b = GetFixedRecord(r.mapDiff, diff)) return b;
  }
  return GetFixedRecord(r.map, block);
}

const uint8_t* GetStaticsBlock(int32_t block, int32_t* length, uint32_t* extra) {
  // Zeroed first so that the early return leaves a length of 0.
  if (length) *length = 0;
  const int32_t facet = g_terrain.clientFacet;
  if (!IsValidFacet(facet) || block < 0) return nullptr;
  const FacetRow& r = kFacets[facet];
  const int32_t diff = GetStaticsDiffIndex(block, facet);
  if (diff >= 0) return GetIndexedRecord(r.staticsDiffIndex, r.staticsDiff, diff, length, extra);
  return GetIndexedRecord(r.staticsIndex, r.statics, block, length, extra);
}

// ---- land lookups ----------------------------------------------------------------------

int32_t GetLandZOutsideWindow(int32_t x, int32_t y) {
  const int32_t w = g_terrain.width, h = g_terrain.height;
  if (x < 0) x += w;
  else if (x >= w) x -= w;
  if (y < 0) y += h;
  else if (y >= h) y -= h;
  return LandZInside(x, y);
}

// Does not wrap: a tile outside the facet gives 0x8001, as does a block without data.
int32_t GetLandGraphic(int32_t x, int32_t y) {
  const int32_t block = BlockOf(x, y);
  if (block < 0) return 0x8001;
  const uint8_t* b = CachedMapBlock(block).bytes;
  return b ? GetSeasonalArtId(CellGraphic(b, x, y)) : 0x8001;
}

// Returns a shared buffer that the next call overwrites, so a caller that needs two tiles must
// copy the first result.
const int8_t* GetLandCornerHeights(int32_t x, int32_t y) {
  int8_t* c = g_terrain.corners;
  if (BlockOf(x, y) < 0) {
    std::fill(c, c + 4, int8_t{0});
    return c;
  }
  c[0] = static_cast<int8_t>(GetLandZ(x, y));
  c[1] = static_cast<int8_t>(GetLandZ(x + 1, y));
  c[2] = static_cast<int8_t>(GetLandZ(x + 1, y + 1));
  c[3] = static_cast<int8_t>(GetLandZ(x, y + 1));
  return c;
}

int32_t GetLandSlopeClass(int32_t x, int32_t y, int32_t t, int32_t* variation) {
  return ClassifyLandSlope(GetLandZ(x, y), GetLandZ(x + 1, y + 1), GetLandZ(x, y + 1),
                           GetLandZ(x + 1, y), t, variation);
}

// Here a is the tile, b the opposite corner, c the one at y + 1 and d the one at x + 1. The a-b
// difference is tested first and c against d refines it. Classes 1 and 5 need c and d exactly
// equal: with t = 2, heights 0, 10, 5, 5 give class 1 and variation 10, while 0, 10, 6, 5 give 0.
// Class 0 is also the answer when no difference exceeds t.
int32_t ClassifyLandSlope(int32_t a, int32_t b, int32_t c, int32_t d, int32_t t,
                          int32_t* variation) {
  if (variation) *variation = std::abs(b - a) + std::abs(c - d);
  if (b - a > t) {
    if (c == d) return 1;
    if (c - d > t) return 2;
    return 0;
  }
  if (a - b > t) {
    if (c == d) return 5;
    if (c - d > t) return 4;
    if (d - c > t) return 6;
    return 0;
  }
  if (d - c > t) return 7;
  if (c - d > t) return 3;
  return 0;
}

// ---- the digest check ------------------------------------------------------------------

void SetBlockDigestTable(std::span<const uint8_t> table) {
  // A table of any other length is dropped and the check goes off with it, since CheckBlockDigest
  // indexes the table without a bounds check of its own. A good table does not start the check;
  // EnableMapBlockCheck does.
  if (table.size() != kDigestBlocks / 2) {
    g_terrain.digestTable.clear();
    g_terrain.checkOn = false;
    return;
  }
  g_terrain.digestTable.assign(table.begin(), table.end());
}

void EnableMapBlockCheck() {
  // Without a table of expected digests every block would look damaged.
  g_terrain.checkOn = !g_terrain.digestTable.empty();
  // The next read of each block looks at its digest.
  for (BlockCache& c : g_blockCache) c.checked = false;
  // The window may hold a block that was read before the check was on.
  EmptyLandHeightWindow();
}

bool IsMapBlockCheckOn() { return g_terrain.checkOn; }

// Clears the per-block marks, so blocks are examined afresh once the check is enabled again. The
// table itself is kept.
void ResetMapBlockCheck() {
  g_terrain.checkOn = false;
  EmptyLandHeightWindow();
  std::fill(g_terrain.digested.begin(), g_terrain.digested.end(), 0);
}

// ---- placement -------------------------------------------------------------------------

bool SetFacet(int32_t facet) {
  if (!IsValidFacet(facet)) {
    ReportError("Unknown facet %d.\n", static_cast<int>(facet));
    return false;
  }
  // Naming the current facet again succeeds without clearing the world.
  if (facet == g_terrain.facet) return true;
  g_terrain.facet = facet;
  TakeFacetSizes(facet);
  FreeStaticsWindow();
  SweepAllCells();
  ResetWalkState();
  ClearWorldForFacetChange();
  return true;
}

void SetPlayerPosition(int32_t x, int32_t y, int32_t z, int32_t areaKey) {
  RequestWorldViewRedraw();
  // An x of -1 means the position is unchanged: only the area key is stored and a redraw
  // requested.
  if (x != -1) g_WorldCentre = {x, y, z};
  g_terrain.areaKey = areaKey;
  if (g_PlayerObject && !g_PlayerObject->notPlaced && x != -1) {
    RefreshTerrainAroundPlayer();
    CloseMissileGumps();
  } else if (x != -1) {
    ScrollCellGrid();
  }
}

void MovePlayerBy(int32_t dx, int32_t dy, int32_t z) {
  const int32_t ww = g_terrain.wrapWidth, wh = g_terrain.wrapHeight;
  // Only a centre inside the wrapped part wraps; in the strip beyond it the step is added as it
  // is.
  if (g_WorldCentre.x < ww) {
    int32_t nx = g_WorldCentre.x + dx, ny = g_WorldCentre.y + dy;
    int32_t sx = 0, sy = 0;
    if (nx >= ww) nx -= ww, sx = -ww;
    else if (nx < 0) nx += ww, sx = ww;
    if (ny >= wh) ny -= wh, sy = -wh;
    else if (ny < 0) ny += wh, sy = wh;
    g_WorldCentre.x = nx;
    g_WorldCentre.y = ny;
    // Objects move with the centre so that they keep their place in view. Stepping from x = 5119
    // to 5120 makes the centre 0 and shifts everything by -5120. This has to come before the
    // refresh below, which then finds the shifted land tiles and adds only the missing ones.
    if (sx != 0 || sy != 0) ShiftAllObjects(sx, sy);
  } else {
    g_WorldCentre.x += dx;
    g_WorldCentre.y += dy;
  }
  g_WorldCentre.z = z;
  if (g_PlayerObject && !g_PlayerObject->notPlaced) RefreshTerrainAroundPlayer();
  else ScrollCellGrid();
  FollowRangeDisplay();
}

void RefreshTerrainAroundPlayer() {
  ScrollCellGrid();
  UpdateStaticsWindow();
  const int32_t cx = g_WorldCentre.x, cy = g_WorldCentre.y;
  const bool wrapping = cx < g_terrain.wrapWidth;
  for (int32_t y = cy - 18; y <= cy + 18; ++y)
    for (int32_t x = cx - 18; x <= cx + 18; ++x) {
      if (HasLandTileAt(x, y)) continue;
      if (wrapping) PlaceWrappedLandTileAt(x, y);
      else PlaceLandTileAt(x, y);
    }
  if (WindowManager* windows = GetEnvironment().windows) windows->RedrawRadar();
  // Comes after the land is placed because it reads the height of the land tile under the centre.
  UpdateUndergroundView();
}

void UpdateStaticsWindow() {
  // The shift rounds down for negative values: a centre at 15 gives -3 >> 3 = -1, where a division
  // by 8 would give 0 and miss the block column to the left.
  const int32_t bx = (g_WorldCentre.x - 18) >> 3, by = (g_WorldCentre.y - 18) >> 3;
  if (bx == g_terrain.windowX && by == g_terrain.windowY) return;
  const auto inWindow = [&](int32_t i, int32_t j) {
    return i >= bx && i <= bx + 5 && j >= by && j <= by + 5;
  };
  ReleaseMapStatics([&](CStaticObject* o) { return !inWindow(o->x >> 3, o->y >> 3); });
  const int32_t bh = g_terrain.blocksHigh;
  // Frees the slots of blocks that left the window, turning a number back into column and row:
  // 64087 with 512 per column is 125 and 87. This must precede the filling below, or there would
  // be no free slots. The test of bh avoids a division by zero on a facet without size.
  for (int32_t& slot : g_terrain.slots)
    if (slot >= 0 && (bh <= 0 || !inWindow(slot / bh, slot % bh))) slot = -1;
  for (int32_t i = bx; i <= bx + 5; ++i) {
    if (i < 0 || i >= g_terrain.blocksWide) continue;
    for (int32_t j = by; j <= by + 5; ++j) {
      if (j < 0 || j >= bh) continue;
      const int32_t number = j + i * bh;
      if (std::find(g_terrain.slots.begin(), g_terrain.slots.end(), number) !=
          g_terrain.slots.end())
        continue;
      const auto free = std::find(g_terrain.slots.begin(), g_terrain.slots.end(), -1);
      if (free == g_terrain.slots.end()) continue;
      *free = number;
      int32_t length = 0;
      const uint8_t* bytes = GetStaticsBlock(number, &length, nullptr);
      if (!bytes || length <= 0) continue;
      for (const StaticsRecord& r :
           ReadStaticsRecords({bytes, static_cast<size_t>(length)})) {
        CStaticObject* o = CreateStaticObject(r.graphic);
        if (StaticTileFlags(r.graphic) & 0x800000u) o->direction = r.lightId;
        int32_t remapHue = -1;
        if (g_ArtDefRemap)
          if (const DefRemapEntry* e = g_ArtDefRemap->FindEntry(r.graphic + 0x4000))
            remapHue = e->trailing;
        o->hue = r.hue;
        // The remap's hue applies only when the record's own hue is 0; otherwise the normalized
        // hue of the record is shown.
        o->displayHue = static_cast<uint16_t>(remapHue >= 0 && r.hue == 0 ? remapHue
                                                                          : NormalizeHue(r.hue));
        o->PlaceAt({static_cast<int16_t>(i * 8 + r.x), static_cast<int16_t>(j * 8 + r.y),
                    r.z});
      }
    }
  }
  // Stored last, so the early return above applies only once the window has been filled.
  g_terrain.windowX = bx;
  g_terrain.windowY = by;
}

int32_t PlacedStaticsBlockCount() {
  return static_cast<int32_t>(
      std::count_if(g_terrain.slots.begin(), g_terrain.slots.end(), [](int32_t s) { return s >= 0; }));
}

void ResetStaticsWindow() {
  FreeStaticsWindow();
  SweepAllCells();
}

void PurgeGridCell(int32_t cx, int32_t cy) {
  CWorldObject* e = CellHead(cx, cy);
  while (e) {
    // Taken before the release, after which the tile's own link can no longer be read.
    CWorldObject* next = e->cellNext;
    if (e->IsLand()) {
      UnlinkFromCell(e, cx, cy);
      e->placed = 0;
      e->Release();
    }
    e = next;
  }
}

void ResetLandAndStatics() {
  // Statics are found through the world list and land tiles through the grid cells, so clearing
  // both takes two passes. Dynamic objects, multi components and the player stay.
  ReleaseMapStatics([](CStaticObject*) { return true; });
  FreeStaticsWindow();
  for (int32_t cy = 0; cy < kGridSize; ++cy)
    for (int32_t cx = 0; cx < kGridSize; ++cx) PurgeGridCell(cx, cy);
}

void ClearWorldForFacetChange() {
  GlobalLightLevel = 0;
  PersonalLightLevel = 0;
  ViewRingOffset = 0;
  if (g_PlayerObject) {
    g_PlayerObject->lightContribution = 0;
    if (!g_PlayerObject->notPlaced) g_PlayerObject->RemoveFromWorld();
  }
  ResetLandAndStatics();
  ResetWalkState();
}

void ShiftAllObjects(int32_t dx, int32_t dy) {
  RequestWorldViewRedraw();
  // Draw-slice proxies are left out: their target's unlink frees them and
  // its link makes them anew at the new position.
  std::vector<CWorldObject*> placed;
  for (int32_t cy = 0; cy < kGridSize; ++cy)
    for (int32_t cx = 0; cx < kGridSize; ++cx)
      for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext)
        if (!e->IsDrawSlice()) placed.push_back(e);
  // All objects leave the grid at their old positions before any moves, because the shift can
  // change an object's cell. With a wrap width of 1448, x = 1447 is in cell 39, and shifted to -1
  // it belongs in cell 63.
  for (CWorldObject* e : placed) e->UnlinkFromGrid();
  ShiftGridWindow(dx, dy);
  for (CWorldObject* e : placed) {
    e->x = static_cast<int16_t>(e->x + dx);
    e->y = static_cast<int16_t>(e->y + dy);
    if (e->IsItem()) static_cast<CItem*>(e)->NoteMoved();
    e->LinkIntoGrid();
  }
}

// ---- distance and sight ----------------------------------------------------------------

int32_t WrappedDistance(const int16_t* a, const int16_t* b) {
  return WrappedDistanceTo(a, b[0], b[1]);
}

int32_t WrappedDistanceTo(const int16_t* a, int32_t bx, int32_t by) {
  const int32_t ww = g_terrain.wrapWidth, wh = g_terrain.wrapHeight;
  const bool aOut = a[0] >= ww, bOut = bx >= ww;
  // A point in the strip and one in the wrapped part have no common distance, so they count as far
  // apart.
  if (aOut != bOut) return 9999;
  int32_t dx = std::abs(a[0] - bx), dy = std::abs(a[1] - by);
  if (!aOut) {
    // Takes the shorter way round: with a width of 5120, columns 5 and 5118 are 5113 apart
    // directly but 7 across the edge.
    dx = std::min(dx, std::abs(ww - dx));
    dy = std::min(dy, std::abs(wh - dy));
  }
  return std::max(dx, dy);
}

int32_t LineOfSight(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                    uint32_t mask) {
  if (x0 == x1 && y0 == y1 && z0 == z1) return 1;
  const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  // Points that differ only in height see each other; this also keeps the divisions below from
  // dividing by zero.
  if (n == 0) return 1;
  // Steps are 16.16 fixed point, held in 64 bits so the shift cannot overflow. From (0, 0, 0) to
  // (4, 2, 8) the steps are 1, 0.5 and 2, and the points tested are (1, 0, 2), (2, 1, 4) and (3,
  // 1, 6). Neither end point is tested, so an object standing there does not block.
  const int64_t sx = (static_cast<int64_t>(x1 - x0) << 16) / n;
  const int64_t sy = (static_cast<int64_t>(y1 - y0) << 16) / n;
  const int64_t sz = (static_cast<int64_t>(z1 - z0) << 16) / n;
  int64_t px = static_cast<int64_t>(x0) << 16, py = static_cast<int64_t>(y0) << 16,
          pz = static_cast<int64_t>(z0) << 16;
  for (int32_t i = 1; i < n; ++i) {
    px += sx;
    py += sy;
    pz += sz;
    const auto tx = static_cast<int32_t>(px >> 16), ty = static_cast<int32_t>(py >> 16),
               tz = static_cast<int32_t>(pz >> 16);
    // The position is packed with y in the high half and x in the low half; going through uint16_t
    // keeps a negative x from spilling into y.
    const uint32_t packed =
        (static_cast<uint32_t>(static_cast<uint16_t>(ty)) << 16) | static_cast<uint16_t>(tx);
    const CStaticObject* o = FindObjectCoveringZ(packed, tz);
    if (o && (o->GetTileFlags() & mask)) return 0;
  }
  return 1;
}
