// Facets and terrain: land heights with the wrap, the facet table, wrapped
// distances and the map seam, line of sight, land placement, difference
// blocks, the statics window, the underground view and the digest check.
#include <gtest/gtest.h>

#include <nettle/md5.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/process.h"
#include "world/shard_state.h"
#include "net/connection.h"
#include "tests/support/data_writers.h"
#include "tests/support/login_reset.h"
#include "tests/world/terrain_fixture.h"
#include "world/roof.h"

namespace {

using namespace worldtest;
using testsupport::MapWriter;
using testsupport::StaticPlacement;

constexpr int32_t kBlocksHigh2 = 1600 / 8;

bool CellHasLandAt(int32_t x, int32_t y) {
  for (CWorldObject* e : CellList(x, y))
    if (e->IsLand() && e->x == x && e->y == y) return true;
  return false;
}
CWorldObject* LandAt(int32_t x, int32_t y) {
  for (CWorldObject* e : CellList(x, y))
    if (e->IsLand() && e->x == x && e->y == y) return e;
  return nullptr;
}
int32_t CountStaticsAt(int32_t x, int32_t y, uint16_t graphic) {
  int32_t n = 0;
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext)
    if (!o->IsDynamic() && o->x == x && o->y == y && o->graphic == graphic) ++n;
  return n;
}

using Terrain = TerrainTest;

TEST_F(Terrain, LandHeightsWrapOnceAndReadNothingBeyond) {
  MapWriter map(kBlocksHigh2);
  map.Set(2303, 5, kGrass, 7);
  map.Set(0, 5, kGrass, -3);
  Mount(2, map, {});
  EXPECT_EQ(GetLandZ(2303, 5), 7);
  EXPECT_EQ(GetLandZ(-1, 5), 7);  // one wrap
  EXPECT_EQ(GetLandZ(2304, 5), -3);
  EXPECT_EQ(GetLandGraphic(-1, 5), 0x8001);  // no wrap for graphics
  EXPECT_EQ(GetLandGraphic(2303, 5), kGrass);
  // Still outside after one wrap: an absent block, never a neighbour's.
  EXPECT_EQ(GetLandZ(-2305, 5), 0);
  EXPECT_EQ(GetLandZ(2303 + 2 * 2304, 5), 0);
  EXPECT_EQ(GetLandZ(5, -1601 - 1600), 0);
  // A facet byte outside the table reads no files at all.
  SetCurrentFacet(7);
  EXPECT_EQ(GetLandZ(2303, 5), 0);
  EXPECT_EQ(GetMapBlock(0), nullptr);
  int32_t length = 1;
  EXPECT_EQ(GetStaticsBlock(0, &length, nullptr), nullptr);
  EXPECT_EQ(length, 0);
}

// The height of every tile of three blocks' rows, read through the block
// last read and through the block bytes themselves, walking forward, back
// and across blocks; then after the map file changes under the same facet
// and after the facet byte changes.
TEST_F(Terrain, LandHeightsFromTheLastBlockMatchTheBlockBytes) {
  const auto fromBlock = [](int32_t x, int32_t y) {
    const int32_t w = FacetWidth(), h = FacetHeight();
    x = x < 0 ? x + w : x >= w ? x - w : x;
    y = y < 0 ? y + h : y >= h ? y - h : y;
    const uint8_t* b = GetMapBlock((x >> 3) * (h >> 3) + (y >> 3));
    LandCell cell;
    if (!b || !ReadLandCell({b, size_t(kMapBlockBytes)}, x & 7, y & 7, cell)) return 0;
    return int32_t(cell.z);
  };
  const auto checkAll = [&](const char* when) {
    for (int32_t y = -2; y < 20; ++y) {
      for (int32_t x = 20; x >= -3; --x) ASSERT_EQ(GetLandZ(x, y), fromBlock(x, y)) << when;
      for (int32_t x = -3; x < 20; x += 3) ASSERT_EQ(GetLandZ(x, y), fromBlock(x, y)) << when;
    }
  };
  MapWriter map(kBlocksHigh2);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x) map.Set(x, y, kGrass, int8_t(x * 5 - y * 3));
  map.Set(2303, 1, kGrass, 44);
  Mount(2, map, {});
  checkAll("first map");
  EXPECT_EQ(GetLandZ(9, 9), 45 - 27);
  MapWriter other(kBlocksHigh2);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x) other.Set(x, y, kGrass, int8_t(y * 7 - x));
  Mount(2, other, {});
  EXPECT_EQ(GetLandZ(9, 9), 63 - 9);
  checkAll("second map");
  SetCurrentFacet(7);
  EXPECT_EQ(GetLandZ(9, 9), 0);
  SetCurrentFacet(2);
  EXPECT_EQ(GetLandZ(9, 9), 63 - 9);
}

TEST_F(Terrain, TheFacetTableAnswersTheUnknownRowOutsideItsRange) {
  EXPECT_EQ(FacetIndexByName("to Kervaine and back"), 2);
  EXPECT_EQ(FacetIndexByName("Ishvar Islands"), 4);
  EXPECT_EQ(FacetIndexByName("nowhere at all"), 5);
  EXPECT_EQ(FacetIndexByName("kervaine"), 5);  // case-sensitive
  EXPECT_EQ(FacetIndexByName(nullptr), 5);
  for (int32_t f : {-1, 5, 7, 255}) {
    EXPECT_FALSE(IsValidFacet(f));
    EXPECT_EQ(GetFacetWidth(f), 0);
    EXPECT_EQ(GetFacetMapFileId(f), -1);
    EXPECT_STREQ(GetFacetName(f), "Unknown");
  }
  EXPECT_EQ(GetFacetWrapWidth(0), 5120);
  EXPECT_EQ(GetFacetMapFileId(1), GetFacetMapFileId(0));
  EXPECT_NE(GetFacetMapDiffFileId(1), GetFacetMapDiffFileId(0));
  // Facet 7 is refused and changes nothing.
  ASSERT_TRUE(SetFacet(2));
  EXPECT_FALSE(SetFacet(7));
  EXPECT_EQ(GetTerrainFacet(), 2);
  EXPECT_EQ(FacetWidth(), 2304);
  SetCurrentFacet(0);
  EXPECT_TRUE(CurrentFacetUsesCriminalWarning());
  SetCurrentFacet(9);
  EXPECT_FALSE(CurrentFacetUsesCriminalWarning());
}

TEST_F(Terrain, WrappedDistanceUsesTheShorterWayInsideTheWrapArea) {
  struct Case {
    int16_t a[2], b[2];
    int32_t expected;
  } cases[] = {
      {{5119, 10}, {1, 10}, 2},      {{5119, 10}, {5121, 10}, 9999},
      {{5121, 10}, {5130, 14}, 9},   {{10, 4095}, {10, 1}, 2},
      {{100, 100}, {103, 98}, 3},
  };
  SetFacet(0);
  for (const Case& c : cases) EXPECT_EQ(WrappedDistance(c.a, c.b), c.expected);
}

TEST_F(Terrain, CrossingTheSeamShiftsEveryObjectOnce) {
  for (int32_t facet : {0, 4}) {
    SCOPED_TRACE(facet);
    SetFacet(facet);
    const int32_t ww = FacetWrapWidth();
    SetPlayerPosition(ww - 1, 100, 0, 0);
    MakePlayer();
    g_PlayerObject->UnlinkFromGrid();
    g_PlayerObject->x = static_cast<int16_t>(ww - 1);
    g_PlayerObject->y = 100;
    g_PlayerObject->LinkIntoGrid();
    auto* item = new CItem(ItemSerial(1), 0x100, 0);
    item->PlaceAt({int16_t(ww - 3), 102, 0});
    auto* near = new CItem(ItemSerial(2), 0x100, 0);
    near->PlaceAt({int16_t(ww + 4), 99, 0});  // already past the seam
    MovePlayerBy(1, 0, 0);
    EXPECT_EQ(g_WorldCentre.x, 0);
    EXPECT_EQ(g_PlayerObject->x, -1);  // the step itself is shown later
    EXPECT_EQ(item->x, -3);
    EXPECT_EQ(near->x, 4);
    EXPECT_EQ(item->y, 102);
    // Each in the cell of its new position.
    const auto cell = CellList(-3, 102);
    EXPECT_NE(std::find(cell.begin(), cell.end(), item), cell.end());
    const auto cell2 = CellList(4, 99);
    EXPECT_NE(std::find(cell2.begin(), cell2.end(), near), cell2.end());
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    ClearCellGrid();
  }
}

TEST_F(Terrain, LineOfSightTestsOnlyThePointsBetween) {
  MakePlayer();
  CStaticObject* wall = CreateStaticObject(kWall);
  wall->PlaceAt({1002, 1000, 0});
  EXPECT_EQ(LineOfSight(1001, 1000, 5, 1002, 1000, 5), 1);  // neighbours: nothing tested
  EXPECT_EQ(LineOfSight(1000, 1000, 5, 1004, 1000, 5), 0);
  EXPECT_EQ(LineOfSight(1000, 1000, 5, 1004, 1000, 5, 0x200), 1);  // another mask
  EXPECT_EQ(LineOfSight(1000, 1000, 25, 1004, 1000, 25), 1);      // over it
  EXPECT_EQ(LineOfSight(1002, 1000, 5, 1002, 1000, 9), 1);        // same tile
  EXPECT_EQ(LineOfSight(1000, 1001, 5, 1004, 1001, 5), 1);
}

TEST_F(Terrain, TexturedLandIsFlatOnlyWhenItsWholeNeighbourhoodIsLevel) {
  MapWriter map(kBlocksHigh2);
  map.Fill(0, 0, 79, 79, kHill, 0);
  map.Set(44, 40, kHill, 0);
  map.Set(52, 40, kHill, 6);  // two tiles east of (50, 40): inside its 4 x 4
  map.Fill(30, 30, 33, 33, kGrass, 0);
  map.Set(31, 34, kGrass, 9);  // untextured: never stretched by neighbours
  Mount(2, map, {});
  MakePlayer();
  SetPlayerPosition(40, 40, 0, 0);
  ASSERT_NE(LandAt(44, 40), nullptr);
  EXPECT_FALSE(LandAt(44, 40)->IsStretchedLand());
  EXPECT_TRUE(LandAt(50, 40)->IsStretchedLand());   // corners equal, neighbour differs
  EXPECT_TRUE(LandAt(51, 40)->IsStretchedLand());   // its corner (52, 40) differs
  EXPECT_FALSE(LandAt(48, 40)->IsStretchedLand());  // (52, 40) is 4 away
  EXPECT_FALSE(LandAt(31, 33)->IsStretchedLand());
  auto* s = static_cast<CStretchedLandTile*>(LandAt(51, 40));
  EXPECT_EQ(s->corners[0], 0);
  EXPECT_EQ(s->corners[1], 6);
  EXPECT_EQ(s->z, 6 >> 2);
  // Every tile within 18 of the centre has land.
  for (int32_t y = 22; y <= 58; ++y)
    for (int32_t x = 22; x <= 58; ++x) ASSERT_TRUE(CellHasLandAt(x, y)) << x << "," << y;
}

TEST_F(Terrain, TheStaticsWindowPlacesAndReleasesBlocksAsTheCentreMoves) {
  MapWriter map(kBlocksHigh2);
  map.Fill(0, 0, 7, 7, kGrass, 0);
  Mount(2, map,
        {{kTable, 40, 40, 0, 0}, {kTable, 41, 40, 0, 0x21}, {kLamp, 42, 41, 3, 0},
         {kWall, 200, 40, 0, 0}});
  MakePlayer();
  SetPlayerPosition(40, 40, 0, 0);
  EXPECT_EQ(CountStaticsAt(40, 40, kTable), 1);
  EXPECT_EQ(CountStaticsAt(200, 40, kWall), 0);  // outside the 6 x 6 blocks
  EXPECT_EQ(PlacedStaticsBlockCount(), 36);
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext) {
    if (o->x == 41 && o->y == 40) {
      EXPECT_EQ(o->hue, 0x21);
    }
  }
  // A step inside the same window places nothing twice.
  SetPlayerPosition(41, 40, 0, 0);
  EXPECT_EQ(CountStaticsAt(40, 40, kTable), 1);
  // Far away: the old block's statics go, the new one's come.
  SetPlayerPosition(200, 40, 0, 0);
  EXPECT_EQ(CountStaticsAt(40, 40, kTable), 0);
  EXPECT_EQ(CountStaticsAt(200, 40, kWall), 1);
  // And back.
  SetPlayerPosition(40, 40, 0, 0);
  EXPECT_EQ(CountStaticsAt(40, 40, kTable), 1);
  EXPECT_EQ(CountStaticsAt(200, 40, kWall), 0);
  // The land-and-statics reset keeps the dynamic objects.
  auto* item = new CItem(ItemSerial(3), 0x100, 0);
  item->PlaceAt({41, 41, 0});
  ResetLandAndStatics();
  EXPECT_EQ(CountStaticsAt(40, 40, kTable), 0);
  EXPECT_FALSE(CellHasLandAt(40, 40));
  EXPECT_EQ(FindObjectBySerial(ItemSerial(3)), item);
  EXPECT_TRUE(item->placed);
  SetPlayerPosition(40, 40, 0, 0);
  EXPECT_EQ(CountStaticsAt(40, 40, kTable), 1);
  EXPECT_TRUE(CellHasLandAt(40, 40));
}

TEST_F(Terrain, TheUndergroundViewFollowsTheLandOverThePlayer) {
  MapWriter map(kBlocksHigh2);
  map.Fill(0, 0, 79, 79, kGrass, 40);
  Mount(2, map, {});
  MakePlayer();
  SetPlayerPosition(40, 40, 0, 0);
  EXPECT_TRUE(IsUndergroundViewOn());
  EXPECT_EQ(GetUndergroundCutZ(), 16);
  SetPlayerPosition(40, 40, 10, 0);
  EXPECT_EQ(GetUndergroundCutZ(), 26);
  SetPlayerPosition(40, 40, 24, 0);  // 24 + 16 = 40: not below
  EXPECT_FALSE(IsUndergroundViewOn());
}

class TerrainFiles : public TerrainTest {
 protected:
  void TearDown() override {
    TerrainTest::TearDown();
    for (int32_t f = 0; f < kFacetCount; ++f) SetDifferenceCounts(f, 0, 0);
    LoadDifferenceLists();
    ShutdownDataFiles();
    FileManager::shutdown();
    SetRawCommandLine("");
    FileManager::init();
  }
};

TEST_F(TerrainFiles, ADifferenceBlockIsReadBeforeTheMap) {
  MapWriter map(kBlocksHigh2);
  map.Fill(0, 0, 15, 15, kGrass, 1);
  MapWriter patch(kBlocksHigh2);
  patch.Fill(8, 8, 15, 15, kGrass, 9);
  ASSERT_TRUE(testsupport::WriteMapDifference(dir_.File("mapdif2.mul"), dir_.File("mapdifl2.mul"),
                                              {{map.BlockNumber(8, 8), patch.Block(
                                                                           patch.BlockNumber(8, 8))}}));
  ASSERT_TRUE(testsupport::WriteStaticsDifference(
      dir_.File("stadifi2.mul"), dir_.File("stadif2.mul"), dir_.File("stadifl2.mul"),
      {{map.BlockNumber(8, 8), {{kTable, 9, 9, 9, 0}}}}));
  ShutdownDataFiles();
  FileManager::shutdown();
  SetRawCommandLine(("-r " + dir_.Path()).c_str());
  FileManager::init();
  SetDifferenceCounts(2, 1, 1);
  LoadDifferenceLists();
  Mount(2, map, {{kWall, 10, 10, 0, 0}});
  Map(GetFacetMapDiffFileId(2), dir_.File("mapdif2.mul"));
  Map(GetFacetStaticsDiffIndexFileId(2), dir_.File("stadifi2.mul"));
  Map(GetFacetStaticsDiffFileId(2), dir_.File("stadif2.mul"));
  EXPECT_EQ(GetLandZ(3, 3), 1);
  EXPECT_EQ(GetLandZ(9, 9), 9);
  MakePlayer();
  SetPlayerPosition(10, 10, 0, 0);
  EXPECT_EQ(CountStaticsAt(9, 9, kTable), 1);
  EXPECT_EQ(CountStaticsAt(10, 10, kWall), 0);  // the patched block replaced it
}

class DigestCheck : public TerrainTest {
 protected:
  void TearDown() override {
    TerrainTest::TearDown();
    SetBlockDigestTable({});
    login_test::ResetLoginState();
  }
  static size_t Reports() {
    const auto& sent = GetMainConnection()->PendingSend();
    size_t n = 0;
    for (size_t i = 0; i + 203 <= sent.size(); i += 203)
      if (sent[i] == 0xC5) ++n;
    return n;
  }
};

TEST_F(DigestCheck, AMismatchIsReportedOnceAndNoTableSendsNothing) {
  MapWriter map(kBlocksHigh2);
  map.Fill(0, 0, 15, 7, kGrass, 2);
  Mount(2, map, {});
  CreateMainConnection();
  // No table: the server's switch leaves the check off.
  EnableMapBlockCheck();
  EXPECT_FALSE(IsMapBlockCheckOn());
  GetLandZ(1, 1);
  EXPECT_EQ(Reports(), 0u);
  // A table that expects block 0's digest and not block 200's (x 8).
  std::vector<uint8_t> table(196608, 0);
  uint8_t digest[16];
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, 196, GetMapBlock(0));
  md5_digest(&md5, 16, digest);
  table[0] = static_cast<uint8_t>((digest[2] & 0x0F) << 4);
  md5_init(&md5);
  md5_update(&md5, 196, GetMapBlock(200));
  md5_digest(&md5, 16, digest);
  table[100] = static_cast<uint8_t>(((digest[2] & 0x0F) ^ 0x0F) << 4);
  SetBlockDigestTable(table);
  EnableMapBlockCheck();
  ASSERT_TRUE(IsMapBlockCheckOn());
  EXPECT_EQ(GetLandZ(1, 1), 2);
  EXPECT_EQ(Reports(), 0u);
  EXPECT_EQ(GetLandZ(9, 1), 2);  // damaged: reported, still used
  EXPECT_EQ(Reports(), 1u);
  GetLandZ(10, 2);
  EXPECT_EQ(Reports(), 1u);  // once per block
  const auto& sent = GetMainConnection()->PendingSend();
  const auto at = std::find(sent.begin(), sent.end(), uint8_t{0xC5});
  ASSERT_NE(at, sent.end());
  EXPECT_EQ((std::vector<uint8_t>(at, at + 7)), (std::vector<uint8_t>{0xC5, 0, 0, 0, 200, 0, 0}));
}

}  // namespace
