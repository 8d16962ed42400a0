/*
 * Decides which pieces of a house design are legally supported. AddTile sorts tiles into floor,
 * object and roof slots of a 32 by 32 by 4 grid, RebuildFloor works out support and legality, and
 * IsPieceLegal and the Check methods read the result. A support table parsed from text and shared
 * by all grids says what each tile carries, rests on and connects to. Floors must be rebuilt from
 * the bottom up, because a floor is carried by the legal objects beneath it. Results stay stale
 * after a change to the tiles until the next rebuild.
 */
#include "tools/house_grid.h"

#include <cstdlib>
#include <vector>

#include "core/file_manager.h"
#include "tools/house_categories.h"
#include "tools/house_designer.h"
#include "view/speech.h"
#include "world/world_objects.h"

std::map<int32_t, HouseSupportInfo>& HouseSupportTable() {
  static std::map<int32_t, HouseSupportInfo> table;
  return table;
}

// Clearing the table makes pointers from FindSupportInfo dangle, so they must not be kept across a
// reload.
void ParseSupportInfo(std::span<const uint8_t> bytes) {
  auto& table = HouseSupportTable();
  table.clear();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto lines = SplitCatalogueLines(text);
  for (size_t i = 2; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // The name is one word of any length; only its end matters.
    size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string_view::npos) continue;
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string_view::npos) continue;
    int32_t values[15] = {};
    // Fifteen numbers are needed: the id followed by 14 flags. A partly read line is dropped
    // instead of being stored with zero flags.
    if (ReadLineIntegers(line.substr(pos), values, 15) != 15) continue;
    const int32_t* v = values + 1;
    HouseSupportInfo info;
    auto flag = [](int32_t value) { return static_cast<uint8_t>(value != 0 ? 1 : 0); };
    info.unused = flag(v[0]);
    info.supportable = flag(v[1]);
    for (int32_t side = 0; side < 4; ++side) {
      // The connectors come in A, B pairs by side, so side 1 reads v[4] for A and v[5] for B, and
      // the four sides use v[2] to v[9].
      info.connectorA[side] = flag(v[2 + 2 * side]);
      info.connectorB[side] = flag(v[3 + 2 * side]);
    }
    info.carriesFloorAbove = flag(v[10]);
    info.restsEast = flag(v[11]);
    info.restsSouth = flag(v[12]);
    info.restsDiagonal = flag(v[13]);
    table.emplace(values[0], info);  // the first line of an id wins
  }
}

void LoadSupportInfo() {
  uint8_t* buffer = nullptr;
  const int32_t size = FileManager::readWholeFile("suppinfo.txt", &buffer, 0);
  if (size > 0 && buffer) {
    ParseSupportInfo(std::span<const uint8_t>(buffer, static_cast<size_t>(size)));
  } else {
    // A failed read empties the table instead of keeping old rows. With no rows, no object can
    // become legal.
    HouseSupportTable().clear();
  }
  delete[] buffer;
}

const HouseSupportInfo* FindSupportInfo(int32_t tile) {
  const auto& table = HouseSupportTable();
  const auto it = table.find(tile);
  return it == table.end() ? nullptr : &it->second;
}

// Two pieces join when the same connector type, A or B, is set on the sides that face each other.
// The side is seen from a, so side 3 of a meets side (3 + 2) % 4 = 1 of b. A tile without support
// data joins nothing.
bool ObjectsConnect(int32_t a, int32_t b, int32_t side) {
  const HouseSupportInfo* ia = FindSupportInfo(a);
  const HouseSupportInfo* ib = FindSupportInfo(b);
  if (!ia || !ib || side < 0 || side > 3) return false;
  const int32_t opposite = (side + 2) % 4;
  return (ia->connectorA[side] && ib->connectorA[opposite]) ||
         (ia->connectorB[side] && ib->connectorB[opposite]);
}

namespace {

constexpr uint32_t kRoofFlag = 0x10000000u;
constexpr uint32_t kSurfaceFlag = 0x200u;

// An unknown tile counts as height 0, which AddTile treats as a floor.
int32_t TileHeight(int32_t tile) {
  const StaticTileEntry* e = GetStaticTileEntry(tile);
  return e ? e->height : 0;
}

bool InRange(int32_t v) { return v >= 0 && v < CHouseDesignGrid::kSize; }

}  // namespace

CHouseDesignGrid::CHouseDesignGrid(int32_t hx, int32_t hy, int32_t hz, int32_t x1, int32_t x2,
                                   int32_t y1, int32_t y2, int32_t f)
    : floors(f), houseX(hx), houseY(hy), houseZ(hz), minX(x1), maxX(x2), minY(y1), maxY(y2) {
  // Both ends belong to the plot, so -3 to 4 gives a width of 8.
  width = std::abs(maxX - minX) + 1;
  depth = std::abs(maxY - minY) + 1;
  for (auto& c : cells_) c = HouseGridCell{};
  // Each new grid re-reads the shared table, which also replaces the data used by grids that
  // already exist.
  LoadSupportInfo();
}

bool CHouseDesignGrid::IsValid() const {
  return width >= 1 && width <= 32 && depth >= 1 && depth <= 32 && floors >= 1 && floors <= 4;
}

// Empties the tiles and the marks set by AddTile. The support and legality flags are left for
// RebuildFloor to reset.
void CHouseDesignGrid::Clear() {
  if (!IsValid()) return;
  for (auto& c : cells_) {
    c.floorTile = c.objectTile = c.roofTile = 0;
    c.aboveTallSurface = 0;
    c.stair = 0;
  }
}

// Maps a position to a cell and floor. Relative positions are offsets from the house origin and
// others are world positions. The cell origin is the plot's minimum corner: with houseX 100 and
// minX 97, world x 97 or relative x -3 gives cell 0. On failure the outputs may be only partly
// set.
bool CHouseDesignGrid::LocateCell(int32_t x, int32_t y, int32_t z, int32_t* cx, int32_t* cy,
                                  int32_t* f, bool relative, bool roof, bool lowRoof) const {
  if (!relative) {
    x -= houseX;
    y -= houseY;
    z -= houseZ;
  }
  *cx = x - (minX - houseX);
  *cy = y - (minY - houseY);
  // Floors are 20 units apart starting at 7. Roof pieces shift each boundary down by 3 and low
  // ones by 6, so floor 1 starts at z 27, 24 or 21. Heights above the last boundary all count as
  // floor 3.
  const int32_t lower = lowRoof ? 6 : roof ? 3 : 0;
  if (z < 7 - lower) return false;
  if (z < 27 - lower) *f = 0;
  else if (z < 47 - lower) *f = 1;
  else if (z < 67 - lower) *f = 2;
  else *f = 3;
  return InRange(*cx) && InRange(*cy);
}

void CHouseDesignGrid::AddTile(int32_t x, int32_t y, int32_t z, int32_t tile) {
  if (!IsValid()) return;
  const uint32_t flags = StaticTileFlags(tile);
  const bool roof = (flags & kRoofFlag) != 0;
  int32_t cx = 0, cy = 0, f = 0;
  // Positions here are relative to the house, while IsPieceLegal takes world positions.
  if (!LocateCell(x, y, z, &cx, &cy, &f, true, roof, CHouseDesigner::IsLowRoofPiece(tile))) return;
  HouseGridCell& c = Cell(cx, cy, f);
  const int32_t height = TileHeight(tile);
  // This test comes before the roof test, so a roof tile that is lower than 2 or a surface is
  // stored as a floor. IsPieceLegal uses the same order. A later tile in the same slot replaces
  // the earlier one.
  if (height < 2 || (flags & kSurfaceFlag)) {
    c.floorTile = static_cast<uint16_t>(tile);
    if (tile >= 6173 && tile <= 6184) {
      c.stair = 1;
    } else if (height >= 2) {
      c.stair = 1;
      // A tall surface also reaches into the floor above: the cell there can hold neither a legal
      // floor nor a legal object. The top floor has no cell above it to mark.
      if (f < 3) {
        Cell(cx, cy, f + 1).stair = 1;
        Cell(cx, cy, f + 1).aboveTallSurface = 1;
      }
    }
  } else if (roof) {
    c.roofTile = static_cast<uint16_t>(tile);
  } else {
    c.objectTile = static_cast<uint16_t>(tile);
  }
}

// Marks a cell as held up from below and passes support to its neighbours on the same floor.
void CHouseDesignGrid::Carry(int32_t cx, int32_t cy, int32_t f) {
  HouseGridCell& c = Cell(cx, cy, f);
  c.carried = 1;
  // The object beneath can extend support one cell east or, failing that, one cell south, but not
  // both.
  const HouseSupportInfo* below = f > 0 ? FindSupportInfo(Cell(cx, cy, f - 1).objectTile) : nullptr;
  if (below && below->restsEast && InRange(cx + 1)) {
    Cell(cx + 1, cy, f).floorSupport = 1;
    Cell(cx + 1, cy, f).roofSupport = 1;
  } else if (below && below->restsSouth && InRange(cy + 1)) {
    Cell(cx, cy + 1, f).floorSupport = 1;
    Cell(cx, cy + 1, f).roofSupport = 1;
  }
  // A carried floor supports its four direct neighbours, while a carried roof also supports the
  // diagonal ones.
  if (c.floorTile) {
    static constexpr int32_t kFour[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : kFour)
      if (InRange(cx + d[0]) && InRange(cy + d[1])) Cell(cx + d[0], cy + d[1], f).floorSupport = 1;
  }
  if (c.roofTile) {
    for (int32_t dx = -1; dx <= 1; ++dx)
      for (int32_t dy = -1; dy <= 1; ++dy)
        if ((dx || dy) && InRange(cx + dx) && InRange(cy + dy))
          Cell(cx + dx, cy + dy, f).roofSupport = 1;
  }
}

// Looks along one direction for another supported cell and, if the tiles up to it are unbroken,
// marks the whole run as supported. From cx 5 going east, with floors at 6, 7 and 8 and support
// only at 8, the scan stops at n = 3 and marks 6 to 8. A gap, the grid edge or more than 18 steps
// marks nothing.
bool CHouseDesignGrid::Span(int32_t cx, int32_t cy, int32_t f, int32_t dx, int32_t dy, bool roof) {
  ++spanScans;
  for (int32_t n = 1; n <= 18; ++n) {
    const int32_t x = cx + n * dx, y = cy + n * dy;
    if (!InRange(x) || !InRange(y)) return false;
    const HouseGridCell& c = Cell(x, y, f);
    if ((roof ? c.roofTile : c.floorTile) == 0) return false;
    if (c.carried || (roof ? c.roofSupport : c.floorSupport)) {
      for (int32_t k = 1; k <= n; ++k) {
        HouseGridCell& s = Cell(cx + k * dx, cy + k * dy, f);
        (roof ? s.roofSupport : s.floorSupport) = 1;
      }
      return true;
    }
  }
  return false;
}

bool CHouseDesignGrid::ObjectEdgeOk(int32_t cx, int32_t cy, const HouseSupportInfo* info) const {
  if (cx == 0 && (!info || !info->restsEast)) return false;
  if (cy == 0 && (!info || !info->restsSouth)) return false;
  // The two checks above have already rejected a null info whenever cx or cy is 0, so the
  // dereference is reached only with valid info.
  if (cx == 0 && cy == 0 && !info->restsDiagonal) return false;
  return true;
}

bool CHouseDesignGrid::FloorLegalAt(int32_t cx, int32_t cy, int32_t f) const {
  return InRange(cx) && InRange(cy) && Cell(cx, cy, f).floorLegal;
}

void CHouseDesignGrid::RebuildFloor(int32_t f) {
  if (!IsValid() || f < 0 || f >= floors) return;
  // 1. Reset.
  for (int32_t cx = 0; cx < 32; ++cx)
    for (int32_t cy = 0; cy < 32; ++cy) {
      HouseGridCell& c = Cell(cx, cy, f);
      c.processed = c.carried = c.floorSupport = c.roofSupport = 0;
      c.floorLegal = c.roofLegal = c.objectLegal = 0;
      // The ground floor needs no support from below, so its cells start out supported.
      if (f == 0) c.carried = c.floorSupport = c.roofSupport = 1;
    }
  // 2. Carry.
  for (int32_t cx = 0; cx < 32; ++cx)
    for (int32_t cy = 0; cy < 32; ++cy) {
      if (f == 0) {
        HouseGridCell& c = Cell(cx, cy, f);
        c.processed = c.carried = c.floorSupport = c.roofSupport = 1;
        continue;
      }
      const HouseGridCell& below = Cell(cx, cy, f - 1);
      const HouseSupportInfo* info = FindSupportInfo(below.objectTile);
      // Reads objectLegal of the floor below, which is why that floor must be rebuilt first. An
      // illegal wall carries nothing.
      if (below.objectTile && info && info->carriesFloorAbove && below.objectLegal) Carry(cx, cy, f);
    }
  // 3. Spans.
  static constexpr int32_t kDirections[4][2] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}};
  if (f > 0) {
    bool changed = true;
    // Newly marked cells can start spans of their own, so the grid is swept until nothing changes.
    // Span returns true even when it marks nothing new; the loop ends because each cell is
    // processed at most once.
    while (changed) {
      changed = false;
      for (int32_t cx = 0; cx < 32; ++cx)
        for (int32_t cy = 0; cy < 32; ++cy) {
          HouseGridCell& c = Cell(cx, cy, f);
          if (c.processed) continue;
          if ((c.carried || c.floorSupport) && c.floorTile) {
            for (const auto& d : kDirections) changed |= Span(cx, cy, f, d[0], d[1], false);
            if (c.roofTile)
              for (const auto& d : kDirections) changed |= Span(cx, cy, f, d[0], d[1], true);
            c.processed = 1;
          } else if (c.roofSupport && c.roofTile) {
            for (const auto& d : kDirections) changed |= Span(cx, cy, f, d[0], d[1], true);
            c.processed = 1;
          }
        }
    }
  }
  // 4. Floors.
  for (int32_t cx = 0; cx < 32; ++cx)
    for (int32_t cy = 0; cy < 32; ++cy) {
      HouseGridCell& c = Cell(cx, cy, f);
      if (!c.floorTile) continue;
      const bool tallSurface = TileHeight(c.floorTile) > 1 && (StaticTileFlags(c.floorTile) & kSurfaceFlag);
      // Row 0 and column 0 never hold a legal floor. A tall surface is also illegal on the top
      // floor of the house, where it would lead to nothing.
      c.floorLegal = cx != 0 && cy != 0 && !c.aboveTallSurface &&
                     !(tallSurface && f == floors - 1) &&
                     (f == 0 || c.carried || c.floorSupport);
    }
  // 5. Roofs.
  for (int32_t cx = 0; cx < 32; ++cx)
    for (int32_t cy = 0; cy < 32; ++cy) {
      HouseGridCell& c = Cell(cx, cy, f);
      // Uses floorLegal, so roofs must come after the floor pass.
      if (c.roofTile) c.roofLegal = f == 0 || c.carried || c.roofSupport || c.floorLegal;
    }
  // 6. Objects.
  for (int32_t cx = 0; cx < 32; ++cx)
    for (int32_t cy = 0; cy < 32; ++cy) {
      HouseGridCell& c = Cell(cx, cy, f);
      if (!c.objectTile) continue;
      const HouseSupportInfo* o = FindSupportInfo(c.objectTile);
      // An object in a stair cell stays illegal, as does one with no support data.
      if (!ObjectEdgeOk(cx, cy, o) || !o || !o->supportable || c.stair) continue;
      // An object stands on a carried cell, on a legal floor in its own cell, or on a legal floor
      // to the south, east or southeast if its flags allow that.
      if (c.carried || c.floorLegal || (o->restsSouth && FloorLegalAt(cx, cy + 1, f)) ||
          (o->restsEast && FloorLegalAt(cx + 1, cy, f)) ||
          (o->restsDiagonal && FloorLegalAt(cx + 1, cy + 1, f)))
        c.objectLegal = 1;
    }
  // 7. Attachment, one step.
  constexpr uint8_t kLevel = 2;
  struct Neighbour {
    int32_t dx, dy, side;
  };
  static constexpr Neighbour kNeighbours[4] = {
      {-1, 0, kSideWest}, {0, -1, kSideNorth}, {0, 1, kSideSouth}, {1, 0, kSideEast}};
  for (int32_t cx = 0; cx < 32; ++cx)
    for (int32_t cy = 0; cy < 32; ++cy) {
      HouseGridCell& c = Cell(cx, cy, f);
      if (!c.objectTile || c.objectLegal || c.stair) continue;
      if (!ObjectEdgeOk(cx, cy, FindSupportInfo(c.objectTile))) continue;
      for (const auto& n : kNeighbours) {
        const int32_t x = cx + n.dx, y = cy + n.dy;
        if (!InRange(x) || !InRange(y)) continue;
        const HouseGridCell& b = Cell(x, y, f);
        if (b.objectLegal == 0 || b.objectLegal >= kLevel) continue;
        if (ObjectsConnect(c.objectTile, b.objectTile, n.side)) {
          c.objectLegal = kLevel;
          break;
        }
      }
    }
}

void CHouseDesignGrid::RebuildAll() {
  spanScans = 0;
  // Goes upwards because each floor reads the legality of the one below.
  for (int32_t f = 0; f < floors && f < kFloors; ++f) RebuildFloor(f);
}

// Looks up the stored result for a tile at a world position. An invalid grid, a position outside
// it or a tile that is not in the cell counts as legal, unlike CheckFloor, which fails on an
// invalid grid.
bool CHouseDesignGrid::IsPieceLegal(int32_t tile, int32_t x, int32_t y, int32_t z) const {
  if (!IsValid()) return true;
  const uint32_t flags = StaticTileFlags(tile);
  int32_t cx = 0, cy = 0, f = 0;
  if (!LocateCell(x, y, z, &cx, &cy, &f, false, (flags & kRoofFlag) != 0,
                  CHouseDesigner::IsLowRoofPiece(tile)))
    return true;
  const HouseGridCell& c = Cell(cx, cy, f);
  const bool floorLike = TileHeight(tile) < 2 || (flags & kSurfaceFlag);
  if (floorLike && c.floorTile == tile) return c.floorLegal > 0;
  if (c.roofTile == tile) return c.roofLegal > 0;
  if (c.objectTile == tile) return c.objectLegal > 0;
  return true;
}

bool CHouseDesignGrid::CheckFloor(int32_t f) const {
  if (!IsValid()) return false;
  for (int32_t cx = 0; cx < 32; ++cx)
    for (int32_t cy = 0; cy < 32; ++cy) {
      const HouseGridCell& c = Cell(cx, cy, f);
      const char* message = nullptr;
      // Only the first fault is shown, with the object tested before the floor and the roof within
      // a cell.
      if (c.objectTile && !c.objectLegal) message = "Illegal Object!";
      else if (c.floorTile && !c.floorLegal) message = "Illegal Floor!";
      else if (c.roofTile && !c.roofLegal) message = "Illegal Roof!";
      if (message) {
        ShowSystemMessage(946, 1, message);
        return false;
      }
    }
  return true;
}

bool CHouseDesignGrid::CheckAll() const {
  if (!IsValid()) return false;
  // Stops at the first failing floor, so the player sees one message per check.
  for (int32_t f = 0; f < floors; ++f)
    if (!CheckFloor(f)) return false;
  return true;
}
