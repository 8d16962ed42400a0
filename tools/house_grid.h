// The legality grid of a house design and the per-tile support table.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string_view>

struct HouseSupportInfo {
  uint8_t unused = 0;
  uint8_t supportable = 0;
  // Connectors A and B on the sides y-1, x+1, y+1, x-1.
  uint8_t connectorA[4] = {};
  uint8_t connectorB[4] = {};
  uint8_t carriesFloorAbove = 0;
  uint8_t restsEast = 0;
  uint8_t restsSouth = 0;
  uint8_t restsDiagonal = 0;
};

// The sides in the order of the connector arrays.
enum HouseSide : int32_t { kSideNorth = 0, kSideEast = 1, kSideSouth = 2, kSideWest = 3 };

std::map<int32_t, HouseSupportInfo>& HouseSupportTable();
// Replaces the table with the lines of a support file's bytes: two header
// lines, then a name, the tile id and 14 flag integers; shorter lines are
// dropped and the first line of an id wins.
void ParseSupportInfo(std::span<const uint8_t> bytes);
// Re-reads "suppinfo.txt" through the file manager (missing: empty table).
void LoadSupportInfo();
const HouseSupportInfo* FindSupportInfo(int32_t tile);
bool ObjectsConnect(int32_t a, int32_t b, int32_t side);

struct HouseGridCell {
  uint8_t processed = 0, carried = 0, floorSupport = 0, roofSupport = 0;
  uint8_t floorLegal = 0, roofLegal = 0, objectLegal = 0;
  uint16_t floorTile = 0, objectTile = 0, roofTile = 0;
  uint8_t aboveTallSurface = 0;
  uint8_t stair = 0;
};

class CHouseDesignGrid {
 public:
  static constexpr int32_t kSize = 32;
  static constexpr int32_t kFloors = 4;

  CHouseDesignGrid(int32_t houseX, int32_t houseY, int32_t houseZ, int32_t minX, int32_t maxX,
                   int32_t minY, int32_t maxY, int32_t floors);

  bool IsValid() const;
  void Clear();
  bool LocateCell(int32_t x, int32_t y, int32_t z, int32_t* cx, int32_t* cy, int32_t* f,
                  bool relative, bool roof, bool lowRoof) const;
  void AddTile(int32_t x, int32_t y, int32_t z, int32_t tile);
  // The passes of one floor (reset, carry, spans, legality, attachment).
  void RebuildFloor(int32_t f);
  void RebuildAll();
  bool IsPieceLegal(int32_t tile, int32_t x, int32_t y, int32_t z) const;
  // Shows the first failure as a system message.
  bool CheckFloor(int32_t f) const;
  bool CheckAll() const;

  HouseGridCell& Cell(int32_t cx, int32_t cy, int32_t f) { return cells_[(cx * 32 + cy) * 4 + f]; }
  const HouseGridCell& Cell(int32_t cx, int32_t cy, int32_t f) const {
    return cells_[(cx * 32 + cy) * 4 + f];
  }
  int32_t width = 0, depth = 0, floors = 0;
  int32_t houseX = 0, houseY = 0, houseZ = 0;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  // Span walks made by the last rebuild.
  int64_t spanScans = 0;

 private:
  void Carry(int32_t cx, int32_t cy, int32_t f);
  bool Span(int32_t cx, int32_t cy, int32_t f, int32_t dx, int32_t dy, bool roof);
  bool ObjectEdgeOk(int32_t cx, int32_t cy, const HouseSupportInfo* info) const;
  bool FloorLegalAt(int32_t cx, int32_t cy, int32_t f) const;
  HouseGridCell cells_[32 * 32 * 4];
};
