// Facets and terrain: land heights with the wrap, the facet table, wrapped
// distances and the map seam, line of sight, land placement, difference
// blocks, the statics window, the underground view and the digest check.
#include <gtest/gtest.h>

#include <nettle/md5.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/equip_conv.h"
#include "core/file_manager.h"
#include "core/process.h"
#include "world/shard_state.h"
#include "net/connection.h"
#include "tests/support/anim_writers.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/login_reset.h"
#include "tests/world/terrain_fixture.h"
#include "world/roof.h"
#include "view/world_view.h"
#include "world/seasons.h"
#include "world/world_draw.h"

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

// A frame of one colour, w wide and h tall, whose bottom row lies `below`
// rows under the anchor.
std::vector<uint8_t> BlockRecord(int32_t w, int32_t h, int32_t below, int32_t frames = 1) {
  testsupport::AnimFrame f;
  f.centreX = int16_t(w / 2);
  f.centreY = int16_t(-below);
  f.width = int16_t(w);
  f.height = int16_t(h);
  for (int32_t row = below - h; row < below; ++row)
    f.runs.push_back(testsupport::AnimRun{-w / 2, row, std::vector<uint8_t>(size_t(w), 1)});
  std::vector<uint16_t> palette(256, 0);
  palette[1] = 0x7C00;
  return testsupport::EncodeAnimationRecord(palette,
                                            std::vector<testsupport::AnimFrame>(size_t(frames), f));
}

int32_t CountSlices(const CContainerItem* target) {
  int32_t n = 0;
  for (CWorldObject* p = target->sliceChain; p; p = static_cast<CDrawSliceProxy*>(p)->chainNext) {
    EXPECT_EQ(static_cast<CDrawSliceProxy*>(p)->target, target);
    ++n;
  }
  return n;
}

// Every draw-slice proxy in the grid, wherever it lies.
int32_t SlicesInGrid() {
  int32_t n = 0;
  for (int32_t cy = 0; cy < kGridSize; ++cy)
    for (int32_t cx = 0; cx < kGridSize; ++cx)
      for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) n += e->IsDrawSlice();
  return n;
}

// Pictures for an animal (body 200), a human (400) riding a horse (item
// 16016, body 276) and a human corpse, all reaching below their anchors.
class TerrainWithBodies : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    saved_ = g_MobTypeTable;
    const std::string text = "400 HUMAN 0\n200 ANIMAL 0\n276 ANIMAL 0\n";
    types_.Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    g_MobTypeTable = &types_;
    testdata::TileDataWriter w;
    testdata::StaticTileRecord horse;
    horse.animId = 276;
    w.SetStatic(16016, horse);
    ParseTileData(w.Bytes());
    for (int32_t body : {200, 400}) {
      auto* probe = new CMobile(0x7000, uint16_t(body), 0);
      probe->direction = 4;
      probe->standing = 1;
      CItem* horse = nullptr;
      for (int32_t mounted = 0; mounted < 2; ++mounted) {
        if (mounted) {
          horse = CreateItem(0x40007000, 16016, 0);
          ASSERT_TRUE(horse->EquipOnMobile(probe, 25));
        }
        int32_t action = probe->action, group = 0, frame = 0;
        ComputeAnimationIndex(body, 4, 0, -1, &action, 0, false, &group, &frame, probe, nullptr);
        testdata::RegisterAnimationGroup(group, BlockRecord(60, 120, 100));
      }
      horse->Release();
      probe->Release();
    }
    SetAnimFileSetSelector(0);
    int32_t group = 0, frame = 0;
    ComputeCorpseAnimationIndex(400, 4, &group, &frame);
    testdata::RegisterAnimationGroup(group, BlockRecord(40, 20, 50, frame + 1));
  }
  void TearDown() override {
    TerrainTest::TearDown();
    testdata::ClearRegisteredArt();
    g_MobTypeTable = saved_;
  }
  CMobTypeTable types_;
  CMobTypeTable* saved_ = nullptr;
};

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
    const int32_t ww = PlayerBesideTheSeam(facet);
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

// Mobiles, riders and corpses carry draw-slice proxies in the cells in front
// of them; the shift moves the owners and their proxies come back with them.
TEST_F(TerrainWithBodies, CrossingTheSeamShiftsEveryObjectOnce) {
  for (int32_t facet : {0, 4}) {
    SCOPED_TRACE(facet);
    const int32_t ww = PlayerBesideTheSeam(facet);
    g_PlayerObject->graphic = 400;
    g_PlayerObject->direction = 4;
    g_PlayerObject->standing = 1;
    CItem* horse = CreateItem(ItemSerial(10), 16016, 0);
    ASSERT_TRUE(horse->EquipOnMobile(g_PlayerObject, 25));
    g_PlayerObject->LinkIntoGrid();
    auto* animal = new CMobile(0x20, 200, 0);
    animal->direction = 4;
    animal->standing = 1;
    animal->PlaceAt({int16_t(ww - 3), 102, 0});
    auto* rider = new CMobile(0x21, 400, 0);
    rider->direction = 4;
    rider->standing = 1;
    CItem* mount = CreateItem(ItemSerial(11), 16016, 0);
    ASSERT_TRUE(mount->EquipOnMobile(rider, 25));
    rider->PlaceAt({int16_t(ww - 2), 96, 0});
    auto* corpse = new CCorpse(ItemSerial(12), 0x2006);
    corpse->amount = 400;
    corpse->direction = 4;
    corpse->PlaceAt({int16_t(ww - 4), 98, 0});
    ASSERT_EQ(CountSlices(animal), 3);  // 100 rows below the anchor
    ASSERT_GT(CountSlices(rider), 3);   // the horse's extra band too
    ASSERT_GT(CountSlices(g_PlayerObject), 0);
    ASSERT_EQ(CountSlices(corpse), 2);
    const int32_t slices = SlicesInGrid();
    const int32_t animalBottom = animal->screenRect.bottom - animal->anchorY;

    MovePlayerBy(1, 0, 0);
    EXPECT_EQ(g_WorldCentre.x, 0);
    EXPECT_EQ(animal->x, -3);
    EXPECT_EQ(rider->x, -2);
    EXPECT_EQ(corpse->x, -4);
    EXPECT_EQ(g_PlayerObject->x, -1);
    EXPECT_EQ(CountSlices(animal), 3);
    EXPECT_EQ(SlicesInGrid(), slices);
    EXPECT_EQ(animal->screenRect.bottom - animal->anchorY, animalBottom);
    // The proxies lie in the cells in front of the animal's new position.
    int32_t k = 0;
    for (CWorldObject* p = animal->sliceChain; p; p = static_cast<CDrawSliceProxy*>(p)->chainNext) {
      auto* proxy = static_cast<CDrawSliceProxy*>(p);
      const int32_t band = 3 - k++;
      EXPECT_EQ(proxy->x, -3 + band);
      EXPECT_EQ(proxy->y, 102 + band);
      EXPECT_EQ(proxy->cellX, (-3 + animal->cellShift + band) & 63);
      EXPECT_EQ(proxy->cellY, (102 - animal->cellShift + band) & 63);
      const auto cell = CellList(proxy->cellX, proxy->cellY);
      EXPECT_NE(std::find(cell.begin(), cell.end(), p), cell.end()) << band;
    }
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    ClearCellGrid();
    EXPECT_EQ(SlicesInGrid(), 0);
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
  // Set up for drawing: split along 0-2, the raised right corner highest,
  // and shaded from its neighbourhood.
  EXPECT_EQ(s->highestA, 1);
  EXPECT_EQ(s->backFacing, 0);
  EXPECT_NE(s->cornerLight[1], s->cornerLight[3]);
  // Every tile within 18 of the centre has land.
  for (int32_t y = 22; y <= 58; ++y)
    for (int32_t x = 22; x <= 58; ++x) ASSERT_TRUE(CellHasLandAt(x, y)) << x << "," << y;
}

TEST_F(Terrain, SlopedLandIsShadedAndSplitWhenItIsPlaced) {
  MapWriter map(kBlocksHigh2);
  map.Fill(0, 0, 79, 79, kHill, 0);
  map.Set(41, 41, kHill, 11);
  map.Set(45, 40, kHill, 20);
  Mount(2, map, {});
  MakePlayer();
  SetPlayerPosition(40, 40, 0, 0);
  ASSERT_TRUE(LandAt(40, 40)->IsStretchedLand());
  auto* back = static_cast<CStretchedLandTile*>(LandAt(40, 40));
  EXPECT_EQ(back->backFacing, 1);  // its bottom corner lies 11 above its top
  EXPECT_EQ(std::vector<int32_t>(back->cornerLight, back->cornerLight + 4),
            (std::vector<int32_t>{7, 13, 5, 1}));
  EXPECT_EQ(back->landGraphic, kHill);
  EXPECT_EQ(back->x, 40);
  auto* peak = static_cast<CStretchedLandTile*>(LandAt(45, 40));
  EXPECT_EQ(peak->backFacing, 0);
  EXPECT_EQ(std::vector<int32_t>(peak->triangleA, peak->triangleA + 3),
            (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(std::vector<int32_t>(peak->triangleB, peak->triangleB + 3),
            (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(peak->highestA, 0);
  // A tile far from both slopes is flat and lit evenly.
  EXPECT_FALSE(LandAt(30, 30)->IsStretchedLand());
}

// Winter shows land 196 as 282; the tile follows the shown graphic's record.
TEST_F(Terrain, LandTakesTheSeasonsGraphicAndItsTileRecord) {
  testdata::TileDataWriter w;
  w.SetLand(196, {0, 0, "grass"});
  w.SetLand(282, {0, 7, "snow"});
  ParseTileData(w.Bytes());
  MapWriter map(kBlocksHigh2);
  map.Fill(0, 0, 79, 79, 196, 0);
  map.Set(41, 40, 196, 8);
  Mount(2, map, {});
  struct SeasonBack {
    ~SeasonBack() { SetSeasonMode(1); }
  } back;
  struct Case {
    int32_t season;
    int32_t shown;
    bool stretched;
  } cases[] = {{1, 196, false}, {3, 282, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.season);
    SetSeasonMode(c.season);
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    ClearCellGrid();
    MakePlayer();
    SetPlayerPosition(40, 40, 0, 0);
    EXPECT_EQ(GetLandGraphic(40, 40), c.shown);
    ASSERT_NE(LandAt(40, 40), nullptr);
    EXPECT_EQ(static_cast<CLandTile*>(LandAt(40, 40))->landGraphic, uint32_t(c.shown));
    EXPECT_EQ(LandAt(40, 40)->IsStretchedLand(), c.stretched);
  }
  EXPECT_EQ(GetLandGraphic(-1, 5), 0x8001);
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

TEST_F(Terrain, TheHighestSurfaceStartsFromTheLandOnlyAboveGround) {
  MapWriter map(kBlocksHigh2);
  map.Fill(0, 0, 79, 79, kGrass, 40);
  Mount(2, map, {});
  MakePlayer();
  SetPlayerPosition(40, 40, 50, 0);
  ASSERT_FALSE(IsUndergroundViewOn());
  EXPECT_EQ(HighestSurfaceZAt(41, 41), 40);
  // In a cave the land overhead is no surface to stand on.
  SetPlayerPosition(40, 40, 0, 0);
  ASSERT_TRUE(IsUndergroundViewOn());
  EXPECT_EQ(HighestSurfaceZAt(41, 41), 0);
  CStaticObject* table = Static(kTable, 41, 41, 2);
  // The roof cut as the next frame sets it for this place: the table stands
  // well below it.
  UpdateRoofCutoff();
  EXPECT_EQ(HighestSurfaceZAt(41, 41), 7);
  table->Release();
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
