// Pathfinding over the step rules: walls, rooms, tolerance, z reach,
// corners, the node lifetime, and path lengths against the linear-list
// transcription.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/world/pathfind_reference.h"
#include "tests/world/terrain_fixture.h"
#include "world/pathfind.h"

namespace {

using namespace worldtest;

constexpr int32_t kX = 1000, kY = 1000;

class Pathfinding : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    SetFacet(2);
    SetCurrentFacet(2);
    g_WorldCentre = {kX, kY, 0};
    ScrollCellGrid();
    LandAround(kX, kY, 14, 0);
  }
  static std::vector<const PathNode*> PathTo(const PathNode* goal) {
    std::vector<const PathNode*> out;
    for (const PathNode* n = goal; n; n = n->parent) out.insert(out.begin(), n);
    return out;
  }
  // A wall along x = wx from y0 to y1 with a gap at gy (none when outside).
  static void WallX(int32_t wx, int32_t y0, int32_t y1, int32_t gy) {
    for (int32_t y = y0; y <= y1; ++y)
      if (y != gy) Static(kWall, wx, y, 0);
  }
  // A closed square room of walls around (cx, cy) with half size r.
  static void Room(int32_t cx, int32_t cy, int32_t r) {
    for (int32_t i = -r; i <= r; ++i) {
      Static(kWall, cx + i, cy - r, 0);
      Static(kWall, cx + i, cy + r, 0);
      Static(kWall, cx - r, cy + i, 0);
      Static(kWall, cx + r, cy + i, 0);
    }
  }
};

TEST_F(Pathfinding, APathPassesTheGapAndEveryStepIsLegal) {
  WallX(kX + 3, kY - 10, kY + 10, kY + 6);
  PathNode* goal = FindPath(kX, kY, 0, kX + 6, kY, 0, 500, 0);
  ASSERT_NE(goal, nullptr);
  const auto path = PathTo(goal);
  EXPECT_EQ(path.front()->x, kX);
  EXPECT_EQ(path.back()->x, kX + 6);
  bool gap = false;
  for (size_t i = 1; i < path.size(); ++i) {
    const int32_t dx = path[i]->x - path[i - 1]->x, dy = path[i]->y - path[i - 1]->y;
    EXPECT_LE(std::abs(dx), 1);
    EXPECT_LE(std::abs(dy), 1);
    EXPECT_FALSE(path[i]->x == kX + 3 && path[i]->y != kY + 6);  // never on the wall
    gap |= path[i]->x == kX + 3 && path[i]->y == kY + 6;
    // No diagonal cuts a wall corner.
    if (dx != 0 && dy != 0) {
      int32_t z = 0;
      EXPECT_TRUE(FindStepZ(path[i - 1]->x + dx, path[i - 1]->y, 0, dx > 0 ? 2 : 6, z));
      EXPECT_TRUE(FindStepZ(path[i - 1]->x, path[i - 1]->y + dy, 0, dy > 0 ? 4 : 0, z));
    }
  }
  EXPECT_TRUE(gap);
}

TEST_F(Pathfinding, AClosedRoomFailsWithinTheLimit) {
  Room(kX + 6, kY, 3);
  for (int32_t limit : {20, 100, 500}) {
    EXPECT_EQ(FindPath(kX, kY, 0, kX + 6, kY, 0, limit, 0), nullptr);
    EXPECT_LE(LivePathNodeCount(), 8 * (limit + 1) + 1);
  }
}

TEST_F(Pathfinding, ToleranceAndZReach) {
  Static(kWall, kX + 4, kY, 0);
  EXPECT_EQ(FindPath(kX, kY, 0, kX + 4, kY, 0, 500, 0), nullptr);
  PathNode* near = FindPath(kX, kY, 0, kX + 4, kY, 0, 500, 1);
  ASSERT_NE(near, nullptr);
  EXPECT_LE(std::abs(near->x - (kX + 4)), 1);
  EXPECT_FALSE(near->x == kX + 4 && near->y == kY);
  // The goal's z is reached within 8 units.
  EXPECT_NE(FindPath(kX, kY, 0, kX + 2, kY, 8, 500, 0), nullptr);
  EXPECT_EQ(FindPath(kX, kY, 0, kX + 2, kY, 9, 100, 0), nullptr);
}

TEST_F(Pathfinding, AroundAWallCornerInTwoStraightSteps) {
  Static(kWall, kX + 1, kY, 0);  // east of the start
  PathNode* goal = FindPath(kX, kY, 0, kX + 1, kY - 1, 0, 500, 0);
  ASSERT_NE(goal, nullptr);
  const auto path = PathTo(goal);
  ASSERT_EQ(path.size(), 3u);  // north, then east
  EXPECT_EQ(path[1]->x, kX);
  EXPECT_EQ(path[1]->y, kY - 1);
}

TEST_F(Pathfinding, RepeatedUnclaimedSearchesFreeTheirNodes) {
  Room(kX + 6, kY, 3);
  FindPath(kX, kY, 0, kX + 6, kY, 0, 500, 0);
  const int64_t one = LivePathNodeCount();
  EXPECT_GT(one, 0);
  for (int i = 0; i < 20; ++i) FindPath(kX, kY, 0, kX + 6, kY, 0, 500, 0);
  EXPECT_EQ(LivePathNodeCount(), one);
  // A claimed path survives the next search until it is freed.
  PathNode* goal = FindPath(kX, kY, 0, kX + 2, kY, 0, 500, 0);
  ASSERT_NE(goal, nullptr);
  ClaimPathNodes();
  FindPath(kX, kY, 0, kX + 6, kY, 0, 500, 0);
  EXPECT_EQ(goal->x, kX + 2);  // still alive (ASan would object otherwise)
  FreePathNodes();
  EXPECT_EQ(LivePathNodeCount(), 0);
}

TEST_F(Pathfinding, PathsAreAsLongAsTheLinearListTranscription) {
  WallX(kX + 3, kY - 10, kY + 10, kY + 6);
  Static(kWall, kX - 2, kY - 2, 0);
  Static(kWall, kX - 1, kY - 2, 0);
  ReferencePathfinder reference;
  struct Goal {
    int32_t x, y, tolerance;
  } goals[] = {{kX + 6, kY, 0}, {kX + 6, kY - 4, 1}, {kX - 3, kY - 5, 0}, {kX + 8, kY + 9, 0}};
  for (const Goal& g : goals) {
    const int32_t expected = reference.Search(kX, kY, 0, g.x, g.y, 0, 500, g.tolerance);
    PathNode* goal = FindPath(kX, kY, 0, g.x, g.y, 0, 500, g.tolerance);
    ASSERT_EQ(goal != nullptr, expected >= 0) << g.x << "," << g.y;
    if (goal) {
      EXPECT_EQ(static_cast<int32_t>(PathTo(goal).size()) - 1, expected);
    }
  }
}

}  // namespace
