// The scroll choice list's arrows and wheel move its first visible item one
// at a time, never above the first item nor past the last, and the thumb
// follows.
#include <gtest/gtest.h>

#include <string>

#include "core/data_files.h"
#include "core/options.h"
#include "frontend/scroll_choice.h"
#include "platform/display.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"

namespace {

class ScrollChoiceScroll : public ::testing::Test {
 protected:
  // The sample data (the arrows' and the thumb's art, the fonts), written
  // once for the suite; nothing writes to it.
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir;
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_->Path()));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(dir_, nullptr);
    testsupport::UseDataRoot(dir_->Path());
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    platform::InitDisplay(true);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    SetBoolOption(u"UseToolTips", true);
    testsupport::UseDataRoot("");
    OnMouseMove(0, 0);
    platform::ResetDisplay();
  }
  // A list of `count` items at (100, 60), linked at top level.
  static CScrollChoiceGump* List(int32_t count) {
    auto* list = new CScrollChoiceGump(nullptr, 3500, 100, 60, 260, 200, nullptr, 0, 0);
    for (int32_t i = 0; i < count; ++i) {
      const std::string text = "item " + std::to_string(i);
      list->AddItem(i, text.c_str(), 0, "", "");
    }
    list->Redraw();
    list->Link(nullptr);
    return list;
  }
  // The arrow button at the list's top or bottom end of the scroll bar.
  static CButtonGump* Arrow(CScrollChoiceGump* list, bool down) {
    const int32_t y = down ? list->scrollBarBottom : list->scrollBarTop;
    for (CGump* c = list->firstChild; c; c = c->next)
      if (c->IsButtonGump() && c->x == list->scrollBarX - 1 && c->y == y)
        return static_cast<CButtonGump*>(c);
    return nullptr;
  }
  // A press and release on a button through the pointer.
  static void Press(CButtonGump* button) {
    int32_t x = 2, y = 2;
    button->LocalToScreen(x, y);
    OnMouseMove(x, y);
    OnLeftButtonDown(x, y);
    OnLeftButtonUp(x, y);
  }
  static testsupport::TempDir* dir_;
};
testsupport::TempDir* ScrollChoiceScroll::dir_ = nullptr;

TEST_F(ScrollChoiceScroll, TheListStopsAtItsLastItem) {
  for (int32_t count : {0, 1, 2, 5, 12}) {
    SCOPED_TRACE(std::to_string(count) + " items");
    CScrollChoiceGump* list = List(count);
    CButtonGump* down = Arrow(list, true);
    CButtonGump* up = Arrow(list, false);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    const int32_t last = std::max(count - 1, 0);
    // Down, one item a press, up to the last item and no further.
    for (int32_t i = 1; i <= count + 3; ++i) {
      Press(down);
      EXPECT_EQ(list->firstVisible, std::min(i, last)) << "after " << i << " presses";
    }
    ASSERT_NE(list->thumb, nullptr);
    // The wheel (a notch toward the user) stops there too.
    for (int32_t i = 0; i < 3; ++i) list->HandleMouseWheel(0, 0, -1);
    EXPECT_EQ(list->firstVisible, last);
    // Up to the first item and no further.
    for (int32_t i = 1; i <= count + 3; ++i) {
      Press(up);
      EXPECT_EQ(list->firstVisible, std::max(last - i, 0)) << "after " << i << " presses";
    }
    for (int32_t i = 0; i < 3; ++i) list->HandleMouseWheel(0, 0, 1);
    EXPECT_EQ(list->firstVisible, 0);
    delete list;
  }
}

TEST_F(ScrollChoiceScroll, TheThumbFollowsTheFirstVisibleItem) {
  CScrollChoiceGump* list = List(5);
  CThumbGump* thumb = list->thumb;
  ASSERT_NE(thumb, nullptr);
  const int32_t top = thumb->y;
  std::vector<int32_t> seen{thumb->y};
  for (int32_t i = 0; i < 6; ++i) {
    list->HandleMouseWheel(0, 0, -1);
    seen.push_back(thumb->y);
  }
  // It moves down with each item and stands still once the last is first.
  for (size_t i = 1; i < 5; ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
  EXPECT_EQ(seen[5], seen[4]);
  EXPECT_EQ(seen[6], seen[4]);
  for (int32_t i = 0; i < 6; ++i) list->HandleMouseWheel(0, 0, 1);
  EXPECT_EQ(thumb->y, top);
  delete list;
}

}  // namespace
