// The step heights kept per tile answer only for the tile they were made
// for: two tiles 64 apart share a slot of the 64 x 64 table, and a tile
// outside the grid window (which the pathfinder reaches at the window's
// edge) holds nothing even while its slot-mate inside holds land.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/terrain_fixture.h"
#include "world/pathfind.h"

namespace {

using namespace worldtest;

constexpr int32_t kX = 1000, kY = 1000;  // the centre; the window is 968..1031
constexpr int32_t kEast = 2, kWest = 6;

// The step rule from the collected ranges, with nothing kept between calls.
bool FreshStepZ(int32_t x, int32_t y, int32_t z, int32_t d, int32_t& out) {
  const int32_t mode = PlayerMovementMode();
  int32_t low = 0, high = 0;
  FindReachableZ(low, high, x, y, z, d, mode);
  ZRange records[kMaxZRanges + 1];
  const int32_t n = CollectZRanges(records, x, y, mode);
  return ResolveStepZ(records, n, low, high, z, out);
}

class StepCacheSlot : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    MakePlayer();
  }
  void TearDown() override {
    FreePathNodes();
    TerrainTest::TearDown();
  }
};

TEST_F(StepCacheSlot, TilesSixtyFourApartAnswerEachForItself) {
  // A strip of land across the whole window, a table on its west end.
  for (int32_t y = kY - 2; y <= kY + 2; ++y)
    for (int32_t x = kX - 32; x < kX + 32; ++x) Land(x, y, 0);
  Static(kTable, kX - 31, kY, 0);
  ASSERT_TRUE(IsTileInGridWindow(kX - 32, kY));
  ASSERT_FALSE(IsTileInGridWindow(kX + 32, kY));

  struct Ask {
    int32_t x, y, z, d;
    int ok;  // 1 open, 0 shut, -1 whatever the walk asked afresh says
    int32_t stepZ;
  };
  struct Case {
    const char* name;
    std::vector<Ask> asks;  // in order, within one generation
  };
  const Case cases[] = {
      {"the land inside, then its slot-mate 64 east outside the window",
       {{kX - 32, kY, 0, kWest, 1, 0}, {kX + 32, kY, 0, kEast, 0, 0}}},
      {"the slot-mate outside first, then the land inside",
       {{kX + 32, kY, 0, kEast, 0, 0}, {kX - 32, kY, 0, kWest, 1, 0}}},
      {"the table inside, then its slot-mate 64 east",
       {{kX - 31, kY, 0, kWest, -1, 0}, {kX + 33, kY, 0, kEast, 0, 0}}},
      {"the slot-mate 64 west of a tile inside, outside the window",
       {{kX + 31, kY, 0, kEast, 1, 0}, {kX - 33, kY, 0, kWest, 0, 0}}},
      {"64 south, outside the window",
       {{kX, kY + 1, 0, 4, 1, 0}, {kX, kY + 65, 0, 4, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts a generation of its own.
    NoteZRangesChanged();
    for (const Ask& a : c.asks) {
      SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y));
      int32_t fresh = -1, kept = -1;
      const bool freshOk = FreshStepZ(a.x, a.y, a.z, a.d, fresh);
      if (a.ok >= 0) {
        EXPECT_EQ(freshOk, a.ok == 1) << "the walk asked afresh";
      }
      const bool keptOk = FindStepZ(a.x, a.y, a.z, a.d, kept);
      EXPECT_EQ(keptOk, freshOk);
      if (freshOk) {
        EXPECT_EQ(kept, fresh);
      }
      if (a.ok == 1) {
        EXPECT_EQ(kept, a.stepZ);
      }
    }
  }
}

TEST_F(StepCacheSlot, ThePathfinderStopsAtTheWindowsEdge) {
  for (int32_t y = kY - 2; y <= kY + 2; ++y)
    for (int32_t x = kX - 32; x < kX + 32; ++x) Land(x, y, 0);
  // West to the window's first column: the slots of the west end are
  // filled with its land.
  ASSERT_NE(FindPath(kX, kY, 0, kX - 31, kY, 0, 2000, 0), nullptr);
  // East past the window's last column there is no land to walk on, though
  // those tiles share their slots with the west end's.
  EXPECT_EQ(FindPath(kX, kY, 0, kX + 34, kY, 0, 2000, 0), nullptr);
  // Up to the last column inside it is open.
  EXPECT_NE(FindPath(kX, kY, 0, kX + 31, kY, 0, 2000, 0), nullptr);
}

}  // namespace
