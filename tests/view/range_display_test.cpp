// The out-of-range display: switching it redraws what lies beyond the
// player's range, and a range change redraws what changed.
#include <gtest/gtest.h>

#include "tests/view/world_input_fixture.h"
#include "view/world_view.h"
#include "world/view_range.h"

namespace {

class RangeDisplayTest : public worldinput::WorldInputTest {
 protected:
  void TearDown() override {
    SetRangeDisplay(true);
    ResetViewRange();
    WorldInputTest::TearDown();
  }
};

TEST_F(RangeDisplayTest, SwitchingRedrawsTheObjectsOutOfRange) {
  SetRangeDisplay(true);
  ApplyServerViewRange(5, 1);
  Item(0x40000101, worldinput::kX + 3, worldinput::kY);  // inside 5
  Item(0x40000102, worldinput::kX + 4, worldinput::kY + 4);
  ClearDirtyRectangles();
  SetRangeDisplay(true);  // no change: nothing redrawn
  EXPECT_EQ(DirtyRectCount(), 0);
  CItem* far = Item(0x40000103, worldinput::kX + 6, worldinput::kY - 6);
  ASSERT_FALSE(far->IsInUpdateRange());
  ClearDirtyRectangles();
  HideRangeDisplay();
  EXPECT_GE(DirtyRectCount(), 1);
  ClearDirtyRectangles();
  ShowRangeDisplay();
  EXPECT_GE(DirtyRectCount(), 1);
  // Nothing out of range: switching redraws nothing.
  ApplyServerViewRange(18, 1);
  ClearDirtyRectangles();
  ToggleRangeDisplay();
  EXPECT_EQ(DirtyRectCount(), 0);
}

}  // namespace
