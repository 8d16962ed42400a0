// The macro editor's action chooser opens a scrolling list box under the
// pointer: the press that opens it, a drag onto an action and the release
// choose the action, and the wheel scrolls the list.
#include <gtest/gtest.h>

#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/ui/control_fixture.h"
#include "tools/macros.h"
#include "tools/options_gump.h"
#include "ui/ascii_font.h"
#include "ui/cursor.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/list_box.h"
#include "view/cursor.h"
#include "view/world_view.h"

namespace {

class MacroActionListBoxTest : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    std::vector<std::optional<testdata::AsciiFontGlyphs>> fonts(3,
                                                                testdata::MakePixelAsciiFont(0x7FFF));
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(fonts)), 3);
    testdata::RegisterSolidGumpArt(2445, 60, 20, 0x0101);  // the choosers
    testdata::RegisterSolidGumpArt(2446, 60, 20, 0x0101);
  }
  void TearDown() override {
    ShutdownAsciiFonts();
    ControlTest::TearDown();
  }
  static void MoveTo(int32_t x, int32_t y) {
    SetSystemCursorPosition(x, y);
    OnMouseMove(x, y);
    UpdateMouseHover();
  }
};

TEST_F(MacroActionListBoxTest, TheActionChooserOpensAScrollingListBoxPickedByRelease) {
  auto* actions = new CMacroChoiceListGump(100, 100, 314, 70, 10);
  actions->Link(nullptr);
  MacroAction bow;
  bow.code = 18;
  actions->AddRow(bow);
  ASSERT_EQ(actions->rows.size(), 1u);
  CMacroActionRowGump* row = actions->rows[0];
  int32_t sx = 3, sy = 3;
  row->actionChooser->LocalToScreen(sx, sy);
  MoveTo(sx, sy);
  OnLeftButtonDown(sx, sy);

  CGump* opened = TopLevelHead();
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->IsListBoxControl());
  // The list box form, not the plain drop-down.
  EXPECT_EQ(dynamic_cast<CDropDownListGump*>(opened), nullptr);
  auto* list = static_cast<CListBoxControlGump*>(opened);
  GumpHandle alive(list);
  EXPECT_EQ(list->visible, 1);
  EXPECT_EQ(CapturedGump.Get(), list);
  // Actions 1 to 57 but Command, then "(NONE)".
  ASSERT_EQ(list->itemCount, 57);
  EXPECT_EQ(list->ItemName(56), "(NONE)");
  EXPECT_EQ(list->AttachedControl(), row->actionChooser);
  // It shows some of them and scrolls through the rest: it stays as high as
  // its visible rows between the top and bottom pieces of its art.
  EXPECT_EQ(list->scrolling, 1);
  ASSERT_GT(list->visibleRows, 3);
  ASSERT_LT(list->visibleRows, list->itemCount);
  const int32_t top = GumpArtHeight(list->artId), bottom = GumpArtHeight(list->artId + 4);
  EXPECT_EQ(list->height, top + bottom + list->visibleRows * kListBoxRowHeight);

  // Two notches back scroll two rows.
  OnMouseWheel(-2);
  EXPECT_EQ(list->firstVisible, 2);
  EXPECT_EQ(CapturedGump.Get(), list);

  // Dragged onto the fourth visible row and released there: the sixth
  // action of the list becomes the row's action.
  const int32_t px = list->x + 20, py = list->y + top + 3 * kListBoxRowHeight + 5;
  MoveTo(px, py);
  EXPECT_EQ(list->highlighted, 3);
  OnLeftButtonUp(px, py);
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_EQ(row->Code(), 6u);
  EXPECT_EQ(row->actionChooser->Text(), GetMacroActionName(6));
}

}  // namespace
