// Walking inside a house being designed: the floor being built may have no
// tiles at all, and the player still walks over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/tools/designer_fixture.h"
#include "tools/house_designer.h"
#include "world/walk.h"

namespace {

using namespace designertest;

// While the designer is active for the player every step is open and keeps
// its height, even onto a tile without land or statics. Once the design
// ends the same steps are refused.
TEST_F(DesignerTest, StepsInsideAHouseBeingDesignedAlwaysSucceedAtTheSameZ) {
  Begin();
  ASSERT_TRUE(CHouseDesigner::IsActiveForPlayer());
  struct Case {
    const char* what;
    int32_t x, y, z, direction;
  } cases[] = {
      {"east onto a tile with nothing on it", kCentreX + 1, kCentreY, 7, 2},
      {"south, a floor up", kCentreX, kCentreY + 1, 27, 4},
      {"north-west from another height", kCentreX - 1, kCentreY - 1, 27, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t out = -1;
    EXPECT_TRUE(FindStepZ(c.x, c.y, c.z, c.direction, out));
    EXPECT_EQ(out, c.z);
  }
  // The move request goes out; the step keeps the confirmed height.
  g_WorldCentre = {kCentreX, kCentreY, 7};
  g_PlayerObject->direction = 2;
  RequestMove(3, 0, 1);
  ASSERT_EQ(WalkQueueCount(), 1);
  EXPECT_EQ(WalkQueueAt(0).newZ, 7);
  const Bytes sent = Sent();
  ASSERT_GE(sent.size(), 7u);
  EXPECT_EQ(sent[0], 0x02);
  EXPECT_EQ(sent[1], 2);  // east, walking

  CHouseDesigner::AbortDesign();
  ASSERT_FALSE(CHouseDesigner::IsActiveForPlayer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t out = -1;
    EXPECT_FALSE(FindStepZ(c.x, c.y, c.z, c.direction, out));
  }
}

}  // namespace
