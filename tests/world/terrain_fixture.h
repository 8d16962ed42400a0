// A world with terrain: tile data of a few land and static graphics and a
// facet's map and statics written to a temporary directory and mapped.
#pragma once

#include <vector>

#include "core/data_files.h"
#include "tests/support/map_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"
#include "world/terrain.h"
#include "world/walk.h"

namespace worldtest {

inline constexpr uint16_t kGrass = 3;       // flat land, no texture
inline constexpr uint16_t kHill = 4;        // textured land: may be stretched
inline constexpr uint16_t kRock = 5;        // impassable land
inline constexpr uint16_t kWall = 0x80;     // impassable, height 20
inline constexpr uint16_t kTable = 0x81;    // surface, height 5
inline constexpr uint16_t kStair = 0x82;    // bridge and surface, height 10
inline constexpr uint16_t kFloor = 0x83;    // surface, height 0
inline constexpr uint16_t kRoof = 0x84;     // impassable, height 4
inline constexpr uint16_t kLamp = 0x85;     // light source, height 2
inline constexpr uint16_t kVeil = 0x86;     // impassable but not to ghosts, height 20

  // A land tile placed straight into the grid.
inline CLandTile* Land(int32_t x, int32_t y, int32_t z, uint16_t graphic = kGrass) {
  CLandTile* t = CreateLandTile();
  t->landGraphic = graphic;
  t->x = static_cast<int16_t>(x);
  t->y = static_cast<int16_t>(y);
  t->z = static_cast<int16_t>(z);
  t->LinkIntoGrid();
  return t;
}
// Flat land over a square around the centre.
inline void LandAround(int32_t cx, int32_t cy, int32_t r, int32_t z, uint16_t graphic = kGrass) {
  for (int32_t y = cy - r; y <= cy + r; ++y)
    for (int32_t x = cx - r; x <= cx + r; ++x) Land(x, y, z, graphic);
}
inline CStaticObject* Static(uint16_t graphic, int32_t x, int32_t y, int32_t z) {
  CStaticObject* s = CreateStaticObject(graphic);
  s->PlaceAt({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)});
  return s;
}

class TerrainTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    testdata::TileDataWriter w;
    w.SetLand(kGrass, {0, 0, "grass"});
    w.SetLand(kHill, {0, 1, "hill"});
    w.SetLand(kRock, {0x40, 0, "rock"});
    w.SetStatic(kWall, {0x40, 0, 0, 0, 0, 0, 0, 20, "wall"});
    w.SetStatic(kTable, {0x200, 0, 0, 0, 0, 0, 0, 5, "table"});
    w.SetStatic(kStair, {0x600, 0, 0, 0, 0, 0, 0, 10, "stair"});
    w.SetStatic(kFloor, {0x200, 0, 0, 0, 0, 0, 0, 0, "floor"});
    w.SetStatic(kRoof, {0x40, 0, 0, 0, 0, 0, 0, 4, "roof"});
    w.SetStatic(kLamp, {0x800000, 0, 0, 0, 0, 0, 0, 2, "lamp"});
    w.SetStatic(kVeil, {0x20000040, 0, 0, 0, 0, 0, 0, 20, "veil"});
    ParseTileData(w.Bytes());
  }
  void TearDown() override {
    WorldTest::TearDown();
    for (DataFileSlot s : mapped_) MapDataFile(s, nullptr);
    mapped_.clear();
  }
  // Writes and maps the map and statics of a facet (the client facet byte
  // and the terrain module are set to it).
  void Mount(int32_t facet, const testsupport::MapWriter& map,
             const std::vector<testsupport::StaticPlacement>& statics) {
    const std::string m = dir_.File("map.mul"), i = dir_.File("staidx.mul"),
                      d = dir_.File("statics.mul");
    ASSERT_TRUE(map.Write(m));
    ASSERT_TRUE(testsupport::WriteStatics(i, d, GetFacetHeight(facet) / 8, statics));
    Map(GetFacetMapFileId(facet), m);
    Map(GetFacetStaticsIndexFileId(facet), i);
    Map(GetFacetStaticsFileId(facet), d);
    SetCurrentFacet(static_cast<uint8_t>(facet));
    SetFacet(facet);
  }
  // The centre and the player (unlinked, for the caller to dress and link)
  // on the last column before the facet's wrap; returns the wrap width.
  static int32_t PlayerBesideTheSeam(int32_t facet) {
    SetFacet(facet);
    const int32_t ww = FacetWrapWidth();
    SetPlayerPosition(ww - 1, 100, 0, 0);
    CPlayerMobile* player = MakePlayer();
    player->UnlinkFromGrid();
    player->x = static_cast<int16_t>(ww - 1);
    player->y = 100;
    return ww;
  }
  void Map(DataFileSlot slot, const std::string& path) {
    ASSERT_TRUE(MapDataFile(slot, path.c_str())) << path;
    mapped_.push_back(slot);
  }
  testsupport::TempDir dir_;
  std::vector<DataFileSlot> mapped_;
};

}  // namespace worldtest
