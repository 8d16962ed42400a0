// Minimising and restoring windows and the grid of cells minimised windows
// take: the cell order on both screen sizes, what a restore and a
// destruction free, and where a window goes with the option off.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/options.h"
#include "core/window_state.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"

namespace {

class MinimizedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBoolOption(u"DisableMenubar", true);
    InitGumpSystem();
    ClearMinimizedSlots();
    SetScreenResolution(640, 480);
    SetBoolOption(u"AutoArrangeMinimized", true);
  }
  void TearDown() override {
    windows_.clear();
    ShutdownGumpSystem();
    ClearMinimizedSlots();
    SetScreenResolution(640, 480);
  }
  CGump* Window(int32_t x = 300, int32_t y = 200) {
    windows_.push_back(std::make_unique<CGump>(x, y, 0, nullptr, 1, 120, 90));
    windows_.back()->minimizedWidth = 40;
    windows_.back()->minimizedHeight = 30;
    return windows_.back().get();
  }
  std::vector<std::unique_ptr<CGump>> windows_;
};

TEST_F(MinimizedTest, CellsFillEachColumnTopToBottomOnBothScreenSizes) {
  struct Case {
    int w, h;
    std::vector<std::pair<int32_t, int32_t>> firstCells;
    int total;
  };
  const Case cases[] = {
      {640, 480, {{16, 16}, {16, 80}, {16, 144}, {16, 208}, {16, 272}, {16, 336}, {112, 16}}, 36},
      // 800x600: columns 16..592 (seven), rows 16..464 (eight).
      {800, 600, {{16, 16}, {16, 80}, {16, 144}, {16, 208}, {16, 272}, {16, 336}, {16, 400},
                  {16, 464}, {112, 16}}, 56},
  };
  for (const Case& c : cases) {
    ClearMinimizedSlots();
    SetScreenResolution(c.w, c.h);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int i = 0; i < c.total; ++i) {
      int32_t x = 0, y = 0;
      AllocateMinimizedSlot(x, y);
      got.emplace_back(x, y);
    }
    for (size_t i = 0; i < c.firstCells.size(); ++i) EXPECT_EQ(got[i], c.firstCells[i]) << c.w << " " << i;
    EXPECT_EQ(MinimizedSlotCount(), c.total);
    int32_t x = -5, y = -5;
    AllocateMinimizedSlot(x, y);
    EXPECT_EQ(x, -5) << "a full grid leaves the outputs alone";
    EXPECT_EQ(y, -5);
  }
}

TEST_F(MinimizedTest, MinimiseAndRestoreSwapPlacesAndCells) {
  CGump* a = Window(300, 200);
  CGump* b = Window(310, 210);
  a->Minimize();
  EXPECT_EQ(a->minimized, 1);
  EXPECT_EQ(a->x, 16);
  EXPECT_EQ(a->y, 16);
  EXPECT_EQ(a->normalX, 300);
  b->Minimize();
  EXPECT_EQ(b->y, 80);
  // Dragged while minimised; the restore keeps that place for next time.
  a->MoveTo(50, 60, 1, nullptr, 0);
  a->Restore();
  EXPECT_EQ(a->minimized, 0);
  EXPECT_EQ(a->x, 300);
  EXPECT_EQ(a->y, 200);
  EXPECT_EQ(a->minimizedCellColumn, 0) << "a restored window holds no cell";
  EXPECT_FALSE(IsMinimizedSlotTaken(16, 16));
  EXPECT_TRUE(IsMinimizedSlotTaken(16, 80));
  // Its old cell is free: it takes it back and goes to its dragged place.
  a->Minimize();
  EXPECT_EQ(a->x, 50);
  EXPECT_EQ(a->y, 60);
  EXPECT_TRUE(IsMinimizedSlotTaken(16, 16));
  EXPECT_EQ(MinimizedSlotCount(), 2);
}

TEST_F(MinimizedTest, ARestoredWindowWhoseCellWasTakenTakesTheFirstFreeOne) {
  CGump* a = Window();
  CGump* b = Window();
  a->Minimize();  // (16, 16)
  a->Restore();
  b->Minimize();  // takes (16, 16)
  a->Minimize();
  EXPECT_EQ(a->minimizedCellRow, 80);
  EXPECT_EQ(a->x, 16);
  EXPECT_EQ(a->y, 80);
}

TEST_F(MinimizedTest, RestoreAndDestroyFreeExactlyTheirOwnCell) {
  CGump* a = Window();
  CGump* b = Window();
  a->Minimize();
  a->Restore();  // frees (16, 16)
  b->Minimize();  // takes (16, 16)
  // Destroying the restored window frees nothing of b's.
  windows_.erase(windows_.begin());
  EXPECT_TRUE(IsMinimizedSlotTaken(16, 16));
  EXPECT_EQ(MinimizedSlotCount(), 1);
  windows_.clear();
  EXPECT_EQ(MinimizedSlotCount(), 0);
}

TEST_F(MinimizedTest, AFullGridMinimisesAtTheOriginWithoutACell) {
  for (int i = 0; i < 36; ++i) Window()->Minimize();
  CGump* last = Window();
  last->Minimize();
  EXPECT_EQ(last->x, 0);
  EXPECT_EQ(last->y, 0);
  EXPECT_EQ(last->minimizedCellColumn, 0);
  EXPECT_EQ(MinimizedSlotCount(), 36);
}

TEST_F(MinimizedTest, WithTheOptionOffAWindowMinimisesWhereItWasMade) {
  SetBoolOption(u"AutoArrangeMinimized", false);
  CGump* a = Window(300, 200);
  a->MoveTo(400, 250, 1, nullptr, 0);
  a->Minimize();
  EXPECT_EQ(a->x, 300);
  EXPECT_EQ(a->y, 200);
  EXPECT_EQ(MinimizedSlotCount(), 0);
  a->MoveTo(20, 30, 1, nullptr, 0);
  a->Restore();
  EXPECT_EQ(a->x, 400);
  a->Minimize();
  EXPECT_EQ(a->x, 20);
  EXPECT_EQ(a->y, 30);
}

}  // namespace

namespace {

// A chat window, which the death sweep minimises instead of closing.
class ChatWindow : public CGump {
 public:
  ChatWindow() : CGump(10, 10, 0, nullptr, 1, 120, 90) {
    minimizedWidth = 40;
    minimizedHeight = 30;
    Link(nullptr);
  }
  bool IsChatGump() const override { return true; }
  bool IsDisposable() const override { return true; }
};

// The death sweep minimises the chat window as the minimise button does:
// restored, it comes back where the player had dragged it.
TEST_F(MinimizedTest, TheDeathSweepMinimisesTheChatWindowKeepingItsPlace) {
  auto* swept = new ChatWindow();
  swept->MoveTo(100, 100, 1, nullptr, 0);
  CloseDisposableGumpsReplying();
  ASSERT_TRUE(IsValidObject(swept));
  EXPECT_EQ(swept->minimized, 1);
  EXPECT_EQ(swept->x, 16) << "in the minimised cells";
  swept->Restore();
  EXPECT_EQ(swept->x, 100);
  EXPECT_EQ(swept->y, 100);
  // A second sweep leaves a minimised window as it is.
  swept->Minimize();
  const int32_t cellX = swept->x, cellY = swept->y;
  CloseDisposableGumpsReplying();
  EXPECT_EQ(swept->x, cellX);
  EXPECT_EQ(swept->y, cellY);
  swept->Restore();
  EXPECT_EQ(swept->x, 100);
  delete swept;
}

}  // namespace
