// FindStepZ against the walk it answers for, asked afresh every time:
// CollectZRanges, FindReachableZ and ResolveStepZ over the cell lists as
// they are. A randomised world changes between the questions through the
// client's own writers (placing, moving and removing objects, status flags,
// tile data groups, land, the grid window, the facet, the movement mode,
// other mobiles), and every answer must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/anim_data.h"
#include "core/data_files.h"
#include "core/memory.h"
#include "core/remap.h"
#include "tests/support/anim_writers.h"
#include "tests/support/multi_writers.h"
#include "tests/world/terrain_fixture.h"
#include "world/animated_items.h"
#include "world/multi.h"
#include "world/multicache.h"
#include "world/roof.h"
#include "world/spells.h"

namespace {

using namespace worldtest;

constexpr int32_t kX = 1000, kY = 1000;
constexpr int32_t kUnit[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                 {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};

CStretchedLandTile* Slope(int32_t x, int32_t y, const int8_t (&corners)[4], uint16_t graphic) {
  CStretchedLandTile* t = CreateStretchedLandTile();
  const int8_t flat[9][4] = {};
  t->InitFromNeighbourhood(graphic, int16_t(x), int16_t(y), corners[0], corners, flat);
  t->LinkIntoGrid();
  return t;
}

// The stair's graphic (130) is also the gate that dynamic items open.
constexpr uint16_t kCrate = 0x87, kPot = 0x88, kFord = 0x89, kDoor = 1682;
constexpr uint16_t kMount = 16051;

class StepCache : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    WriteTiles();
    SetFacet(2);
    SetCurrentFacet(2);
    player_ = MakePlayer();
    player_->stamina = player_->staminaMax = 50;
  }
  void WriteTiles() {
    tiles_ = testdata::TileDataWriter();
    tiles_.SetLand(kGrass, {0, 0, "grass"});
    tiles_.SetLand(kHill, {0, 1, "hill"});
    tiles_.SetLand(kRock, {0x40, 0, "rock"});
    tiles_.SetLand(2, {0, 0, "void"});
    tiles_.SetLand(6, {0x80, 0, "shallow"});
    tiles_.SetStatic(kWall, {0x40, 0, 0, 0, 0, 0, 0, 20, "wall"});
    tiles_.SetStatic(kTable, {0x200, 0, 0, 0, 0, 0, 0, 5, "table"});
    tiles_.SetStatic(kStair, {0x600, 0, 0, 0, 0, 0, 0, 10, "stair"});
    tiles_.SetStatic(kFloor, {0x200, 0, 0, 0, 0, 0, 0, 0, "floor"});
    tiles_.SetStatic(kRoof, {0x40, 0, 0, 0, 0, 0, 0, 4, "roof"});
    tiles_.SetStatic(kVeil, {0x20000040, 0, 0, 0, 0, 0, 0, 20, "veil"});
    tiles_.SetStatic(kCrate, {0x240, 200, 0, 0, 0, 0, 0, 7, "crate"});
    tiles_.SetStatic(kPot, {0x40, 5, 0, 0, 0, 0, 0, 3, "pot"});
    tiles_.SetStatic(kFord, {0x80, 0, 0, 0, 0, 0, 0, 1, "ford"});
    tiles_.SetStatic(kDoor, {0x40, 0, 0, 0, 0, 0, 0, 20, "door"});
    ParseTileData(tiles_.Bytes());
  }

  // Every step onto each tile of the square of radius r around the centre,
  // from each side, at a few heights.
  void ExpectSameAsFresh(int32_t r, const char* after) {
    for (int32_t y = kY - r; y <= kY + r; ++y)
      for (int32_t x = kX - r; x <= kX + r; ++x)
        for (int32_t z : {-5, 0, 1, 3, 6, 10, 14, 20, 27})
          for (int32_t d = 0; d < 8; ++d) {
            int32_t want = 0, got = 0;
            const bool wantOk = FreshStepZ(x, y, z, d, want);
            const bool gotOk = FindStepZ(x, y, z, d, got);
            ASSERT_EQ(gotOk, wantOk) << after << ": " << x << "," << y << " z " << z << " d " << d;
            ASSERT_EQ(got, want) << after << ": " << x << "," << y << " z " << z << " d " << d;
          }
  }

  static constexpr uint16_t kStaticGraphics[] = {kWall, kTable, kStair, kFloor, kRoof,
                                                 kVeil, kCrate, kPot, kFord, kDoor};
  static constexpr uint16_t kLandGraphics[] = {kGrass, kHill, kRock, 2, 6};

  int32_t Pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng_); }
  int32_t Near(int32_t r) { return Pick(2 * r + 1) - r; }

  void PlaceLand(int32_t x, int32_t y) {
    const uint16_t g = kLandGraphics[Pick(5)];
    if (Pick(3) == 0) {
      const int8_t c[4] = {int8_t(Near(6)), int8_t(Near(6)), int8_t(Near(6)), int8_t(Near(6))};
      Slope(x, y, c, g);
    } else {
      Land(x, y, Near(4), g);
    }
  }
  CLandTile* LandAt(int32_t x, int32_t y) {
    for (CWorldObject* e = CellHead(x & 63, y & 63); e; e = e->cellNext)
      if (e->IsLand() && e->x == x && e->y == y) return static_cast<CLandTile*>(e);
    return nullptr;
  }
  CStaticObject* NewStatic() {
    CStaticObject* s = Static(kStaticGraphics[Pick(10)], kX + Near(3), kY + Near(3), Near(5) + Pick(25));
    statics_.push_back(s);
    return s;
  }
  CItem* NewItem() {
    const uint16_t g = kStaticGraphics[Pick(10)];
    const uint32_t serial = 0x40000000u + ++serials_;
    CItem* item = nullptr;
    switch (Pick(4)) {
      case 0: item = new CContainerItem(serial, g, 0); break;
      case 1: item = CreateSpellbook(serial, g, 0); break;
      // The increment moves the tile-data lookup to the next graphic.
      case 2: item = CreateItem(serial, g, int8_t(Pick(2))); break;
      default: item = CreateItem(serial, g, 0); break;
    }
    if (!item) return nullptr;
    item->PlaceAt({int16_t(kX + Near(3)), int16_t(kY + Near(3)), int16_t(Near(5) + Pick(25))});
    items_.push_back(item);
    return item;
  }
  CMobile* NewMobile() {
    const uint16_t bodies[] = {400, 401, 402};
    auto* m = new CMobile(0x100 + ++serials_, bodies[Pick(3)], 0);
    m->PlaceAt({int16_t(kX + Near(3)), int16_t(kY + Near(3)), int16_t(Near(3) + Pick(10))});
    mobiles_.push_back(m);
    return m;
  }

  // One change through one of the client's writers; returns what it did.
  const char* Change() {
    switch (Pick(17)) {
      case 0: NewStatic(); return "a static placed";
      case 1: NewItem(); return "an item placed";
      case 2:
        if (items_.empty()) return "nothing";
        items_[size_t(Pick(int32_t(items_.size())))]->MoveTo(
            {int16_t(kX + Near(3)), int16_t(kY + Near(3)), int16_t(Near(5) + Pick(25))});
        return "an item moved";
      case 3: {
        if (items_.empty()) return "nothing";
        const size_t i = size_t(Pick(int32_t(items_.size())));
        items_[i]->Release();
        items_.erase(items_.begin() + std::ptrdiff_t(i));
        return "an item released";
      }
      case 4: {
        if (statics_.empty()) return "nothing";
        const size_t i = size_t(Pick(int32_t(statics_.size())));
        statics_[i]->Release();
        statics_.erase(statics_.begin() + std::ptrdiff_t(i));
        return "a static released";
      }
      case 5:
        if (items_.empty()) return "nothing";
        SetObjectStatusFlags(items_[size_t(Pick(int32_t(items_.size())))], Pick(2) ? 0x20 : 0);
        return "an item's status flags";
      case 6: {
        // One graphic's tile record, rewritten as a direct server does.
        const uint16_t g = kStaticGraphics[Pick(10)];
        const uint32_t flags[] = {0x40, 0x200, 0x600, 0x240, 0x80, 0, 0x20000040};
        tiles_.SetStatic(g, {flags[Pick(7)], uint8_t(Pick(2) ? 5 : 200), 0, 0, 0, 0, 0,
                             uint8_t(Pick(21)), "changed"});
        EXPECT_TRUE(WriteStaticTileDataGroup(512 + g / 32, tiles_.Group(512 + g / 32)));
        return "a static tile data group";
      }
      case 7: {
        const uint16_t g = kLandGraphics[Pick(5)];
        const uint32_t flags[] = {0, 0x40, 0x80, 0xC0};
        tiles_.SetLand(g, {flags[Pick(4)], uint16_t(Pick(2)), "changed"});
        EXPECT_TRUE(WriteLandTileDataGroup(g / 32, tiles_.Group(g / 32)));
        return "a land tile data group";
      }
      case 8: {
        const int32_t x = kX + Near(4), y = kY + Near(4);
        if (CLandTile* old = LandAt(x, y)) {
          old->UnlinkFromGrid();
          old->Release();
        }
        if (Pick(4) != 0) PlaceLand(x, y);
        return "a land tile replaced";
      }
      case 9:
        player_->graphic = Pick(3) == 0 ? 987 : 400;
        return "the player's body (ghost or not)";
      case 10: {
        // A mount whose graphic carries the player over fords.
        if (CItem* mount = player_->layers[25]) {
          mount->Release();
        } else {
          CItem* m = CreateItem(0x40000000u + ++serials_, Pick(2) ? kMount : 0x3EA2, 0);
          if (m && !m->EquipOnMobile(player_, 25)) m->Release();
        }
        return "the player mounted or not";
      }
      case 11: NewMobile(); return "a mobile placed";
      case 12:
        if (mobiles_.empty()) return "nothing";
        mobiles_[size_t(Pick(int32_t(mobiles_.size())))]->PlaceAt(
            {int16_t(kX + Near(3)), int16_t(kY + Near(3)), int16_t(Near(3) + Pick(10))});
        return "a mobile moved";
      case 13:
        player_->stamina = Pick(2) ? player_->staminaMax : 10;
        player_->statusFlags = uint8_t(Pick(4) == 0 ? 0x10 : 0);
        return "the player's stamina and status";
      case 14:
        SetCurrentFacet(uint8_t(Pick(2) ? 0 : 2));
        return "the client's facet byte";
      case 15: {
        // The window moves: tiles at its edge fall out of it and back, and
        // the dynamic objects of the cells it leaves are swept away.
        MoveCentre(kX + Near(1) * 30, kY + Near(1) * 30);
        const auto gone = [](CWorldObject* o) { return !IsValidObject(o); };
        items_.erase(std::remove_if(items_.begin(), items_.end(), gone), items_.end());
        mobiles_.erase(std::remove_if(mobiles_.begin(), mobiles_.end(), gone), mobiles_.end());
        return "the grid window moved";
      }
      default: {
        // A mobile's death.
        if (mobiles_.empty()) return "nothing";
        CMobile* m = mobiles_[size_t(Pick(int32_t(mobiles_.size())))];
        m->graphic = m->graphic == 402 ? 400 : 402;
        return "a mobile's body";
      }
    }
  }

  testdata::TileDataWriter tiles_;
  std::mt19937 rng_;
  CPlayerMobile* player_ = nullptr;
  std::vector<CStaticObject*> statics_;
  std::vector<CItem*> items_;
  std::vector<CMobile*> mobiles_;
  uint32_t serials_ = 0;
};

TEST_F(StepCache, RandomisedWorldWithChangesBetweenQuestionsAsTheFreshWalk) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    rng_.seed(seed);
    for (int32_t y = kY - 5; y <= kY + 5; ++y)
      for (int32_t x = kX - 5; x <= kX + 5; ++x) PlaceLand(x, y);
    for (int32_t i = 0; i < 40; ++i) NewStatic();
    for (int32_t i = 0; i < 30; ++i) NewItem();
    for (int32_t i = 0; i < 4; ++i) NewMobile();
    ExpectSameAsFresh(3, "the first world");
    for (int32_t round = 0; round < 40; ++round) {
      const char* what = Change();
      ExpectSameAsFresh(3, what);
      if (HasFatalFailure()) return;
    }
    // The next seed starts from an empty world.
    for (CItem* i : items_) i->Release();
    for (CStaticObject* s : statics_) s->Release();
    for (CMobile* m : mobiles_) m->Release();
    items_.clear();
    statics_.clear();
    mobiles_.clear();
    if (CItem* mount = player_->layers[25]) mount->Release();
    player_->graphic = 400;
    MoveCentre(kX, kY);
    ResetLandAndStatics();
    SetCurrentFacet(2);
    WriteTiles();
  }
}

// ---- each writer: a tile asked, changed, asked again -----------------------------------

// The tile every writer changes and the answers around it.
constexpr int32_t kTX = kX + 2, kTY = kY;

// Each step's z, -1000 where it is refused.
using Answers = std::vector<int32_t>;

class StepCacheWriters : public StepCache {
 protected:
  void TearDown() override {
    FreeAnimData();
    CMulticache::Clear();
    MapDataFile(kSlotMultiIdx, nullptr);
    MapDataFile(kSlotMulti, nullptr);
    StepCache::TearDown();
  }
  // Steps onto the tile and its neighbours from every side at a few heights,
  // each checked against the fresh walk; the kept answers come back.
  Answers Ask(const char* when) {
    Answers a;
    for (int32_t y = kTY - 1; y <= kTY + 1; ++y)
      for (int32_t x = kTX - 1; x <= kTX + 1; ++x)
        for (int32_t z : {0, 5, 10})
          for (int32_t d = 0; d < 8; ++d) {
            int32_t want = 0, got = 0;
            const bool wantOk = FreshStepZ(x, y, z, d, want);
            const bool gotOk = FindStepZ(x, y, z, d, got);
            EXPECT_EQ(gotOk, wantOk) << when << ": " << x << "," << y << " z " << z << " d " << d;
            EXPECT_EQ(got, want) << when << ": " << x << "," << y << " z " << z << " d " << d;
            a.push_back(gotOk ? got : -1000);
          }
    return a;
  }
  // Asks (twice, the second from what was kept), changes, asks again: the
  // answers must follow the change, and the change must show in them.
  template <class ChangeFn>
  void ExpectFollowed(const char* what, ChangeFn change) {
    SCOPED_TRACE(what);
    const Answers before = Ask("before");
    EXPECT_EQ(Ask("asked again"), before);
    change();
    const Answers after = Ask("after");
    EXPECT_NE(after, before) << what << " left every answer as it was";
  }
  void WriteMultis(const std::vector<std::vector<testsupport::MultiTile>>& multis) {
    ASSERT_TRUE(testsupport::WriteMultiFiles(dir_.File("multi.idx"), dir_.File("multi.mul"), multis));
    ASSERT_TRUE(MapDataFile(kSlotMultiIdx, dir_.File("multi.idx").c_str()));
    ASSERT_TRUE(MapDataFile(kSlotMulti, dir_.File("multi.mul").c_str()));
  }
};

TEST_F(StepCacheWriters, ObjectsPlacedMovedAndRemoved) {
  LandAround(kTX, kTY, 3, 0);
  ExpectFollowed("a static placed", [] { Static(kTable, kTX, kTY, 0); });
  CItem* item = CreateItem(0x40000001u, kStair, 0);
  ExpectFollowed("an item placed", [&] { item->PlaceAt({int16_t(kTX), int16_t(kTY), 5}); });
  ExpectFollowed("an item moved", [&] { item->MoveTo({int16_t(kTX + 1), int16_t(kTY), 0}); });
  ExpectFollowed("an item taken from the world", [&] { item->RemoveFromWorld(); });
  item->PlaceAt({int16_t(kTX), int16_t(kTY), 0});
  ExpectFollowed("an item released", [&] { item->Release(); });
  CItem* box = CreateItem(0x40000002u, kTable, 0);
  box->PlaceAt({int16_t(kTX), int16_t(kTY), 10});
  auto* bag = new CContainerItem(0x40000003u, kTable, 0);
  ExpectFollowed("an item put into a container",
                 [&] { EXPECT_TRUE(box->AddToContainer(bag, 0, 0, 0)); });
  bag->Release();
  CStaticObject* wall = Static(kWall, kTX, kTY - 1, 0);
  ExpectFollowed("a static released", [&] { wall->Release(); });
}

TEST_F(StepCacheWriters, LandReplacedAndPurged) {
  LandAround(kTX, kTY, 3, 0);
  ExpectFollowed("a land tile replaced", [] {
    for (CWorldObject* e = CellHead(kTX & 63, kTY & 63); e; e = e->cellNext)
      if (e->IsLand()) {
        e->UnlinkFromGrid();
        e->Release();
        break;
      }
    const int8_t corners[4] = {8, 10, 12, 10};
    Slope(kTX, kTY, corners, kHill);
  });
  ExpectFollowed("the land and statics purged", [] { ResetLandAndStatics(); });
}

TEST_F(StepCacheWriters, StatusFlagsOfAnItemForAGhost) {
  LandAround(kTX, kTY, 3, 0);
  player_->graphic = 987;
  // A heavy crate: a ghost walks through it once the flags make it movable.
  CItem* crate = CreateItem(0x40000001u, kCrate, 0);
  crate->PlaceAt({int16_t(kTX), int16_t(kTY), 0});
  ExpectFollowed("the status flags", [&] { SetObjectStatusFlags(crate, 0x20); });
}

TEST_F(StepCacheWriters, TileDataGroupsAndTables) {
  LandAround(kTX, kTY, 3, 0);
  Static(kWall, kTX, kTY, 0);
  ExpectFollowed("a static tile data group", [&] {
    tiles_.SetStatic(kWall, {0x200, 0, 0, 0, 0, 0, 0, 3, "wall, now a step"});
    EXPECT_TRUE(WriteStaticTileDataGroup(512 + kWall / 32, tiles_.Group(512 + kWall / 32)));
  });
  ExpectFollowed("a land tile data group", [&] {
    tiles_.SetLand(kGrass, {0x40, 0, "grass, now rock"});
    EXPECT_TRUE(WriteLandTileDataGroup(kGrass / 32, tiles_.Group(kGrass / 32)));
  });
  ExpectFollowed("the whole tile data", [&] { WriteTiles(); });
  ExpectFollowed("the tile data freed", [] { FreeTileData(); });
}

TEST_F(StepCacheWriters, TheGridWindowAndTheWrap) {
  LandAround(kTX, kTY, 3, 0);
  Static(kTable, kTX, kTY, 0);
  Land(kTX, kTY - 1, 12);
  ExpectFollowed("the objects shifted with the window", [] { ShiftAllObjects(1, 0); });
  // The window's east edge passes between the tile and its west neighbour.
  ExpectFollowed("the grid window moved", [] { MoveCentre(kTX - 31, kY); });
  ExpectFollowed("the grid emptied", [] { ClearCellGrid(); });
}

TEST_F(StepCacheWriters, TheFacet) {
  LandAround(kTX, kTY, 3, 0);
  Static(kTable, kTX, kTY, 0);
  ExpectFollowed("the facet changed", [] {
    SetCurrentFacet(1);
    SetFacet(1);
  });
}

TEST_F(StepCacheWriters, TheMovementModeAndOtherMobiles) {
  LandAround(kTX, kTY, 3, 0);
  Static(kVeil, kTX, kTY, 0);
  ExpectFollowed("the player a ghost", [&] { player_->graphic = 987; });
  player_->graphic = 400;
  Static(kFord, kTX, kTY + 1, 0);
  CItem* mount = CreateItem(0x40000001u, kMount, 0);
  ExpectFollowed("the player mounted", [&] { EXPECT_TRUE(mount->EquipOnMobile(player_, 25)); });
  mount->Release();
  SetCurrentFacet(0);
  player_->stamina = 10;
  auto* other = new CMobile(0x200, 400, 0);
  ExpectFollowed("a mobile on the first facet",
                 [&] { other->PlaceAt({int16_t(kTX), int16_t(kTY - 1), 0}); });
  ExpectFollowed("the player rested", [&] { player_->stamina = player_->staminaMax; });
}

TEST_F(StepCacheWriters, AnAnimatedTilesFrame) {
  LandAround(kTX, kTY, 3, 0);
  // Every frame of the animated table shows (and reads the tile data of)
  // the stair after it.
  tiles_.SetStatic(kTable, {0x1000200, 0, 0, 0, 0, 0, 0, 5, "turning table"});
  ParseTileData(tiles_.Bytes());
  std::vector<testsupport::AnimDataRecord> records(size_t(kTable) + 1);
  records[kTable].offsets.fill(1);
  records[kTable].frameCount = 2;
  records[kTable].interval = 1;
  LoadAnimDataBytes(testsupport::EncodeAnimData(records));
  Static(kTable, kTX, kTY, 0);
  // Nothing above the player: no roof cut hides the table from the tick.
  UpdateRoofCutoff();
  ExpectFollowed("the next frame", [] { TickAnimatedItems(); });
}

TEST_F(StepCacheWriters, AMultiUpdatedInPlace) {
  LandAround(kTX, kTY, 3, 0);
  // Record 0 gives the multi item its graphic; one component beside it.
  WriteMultis({{}, {{kTable, 0, 0, 0, 0}, {kWall, 0, 1, 0, 1}}});
  ServerObjectRecord r;
  r.serial = 0x40000001;
  r.graphic = 0x4001;
  r.x = kTX;
  r.y = kTY;
  CreateOrUpdateObjectFromServer(r);
  ASSERT_NE(FindObjectBySerial(0x40000001u), nullptr);
  // The same place with an increment: the item stays placed and reads the
  // stair's tile data.
  r.increment = 1;
  ExpectFollowed("the multi's increment", [&] { CreateOrUpdateObjectFromServer(r); });
}

TEST_F(StepCacheWriters, TileFlagsLentToADrawing) {
  LandAround(kTX, kTY, 3, 0);
  Static(kTable, kTX, kTY, 0);
  const Answers before = Ask("before");
  // While a drawing lends the table other flags, the steps read them.
  SuspendZRangeCache();
  StaticTileEntry* table = GetStaticTileEntry(kTable);
  const uint32_t saved = table->flags;
  table->flags = 0;
  EXPECT_NE(Ask("lent"), before);
  table->flags = saved;
  ResumeZRangeCache();
  EXPECT_EQ(Ask("given back"), before);
}

TEST_F(StepCacheWriters, TheArtRemapsTileFlagQueryMovesTheGeneration) {
  // The art definitions rewrite tile flags through the query the world
  // registers; that bit is no step rule's, but the writer still counts.
  const uint64_t before = g_ZRangeGeneration;
  CArtDefRemapTable remap;
  remap.LoadBytes({});
  EXPECT_NE(g_ZRangeGeneration, before);
}

}  // namespace
