// The list controls: the stretched column painter, the list box and the
// drop-down list, both edit lists, and the scroll and panel choice lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "frontend/login_screens.h"
#include "frontend/shard_list.h"
#include "tests/support/process_helpers.h"
#include "tests/ui/text_field_fixture.h"
#include "ui/button.h"
#include "ui/choice_lists.h"
#include "frontend/scroll_choice.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/list_box.h"
#include "ui/simple_gumps.h"
#include "ui/unicode_input.h"
#include "world/world_objects.h"

namespace {

using namespace text_field_test;
namespace te = text_edit;

// ---- the stretched column ------------------------------------------------------------

TEST_F(TextFieldTest, TheStretchedColumnLaysTopMiddlesAndBottom) {
  // Every piece has its own colour, so a pixel tells which piece drew it: 700 is the top, 701 to
  // 703 are the middles and 704 is the bottom.
  testdata::RegisterSolidGumpArt(700, 20, 5, 0x0001);
  testdata::RegisterSolidGumpArt(701, 10, 4, 0x0002);
  testdata::RegisterSolidGumpArt(702, 10, 4, 0x0003);
  testdata::RegisterSolidGumpArt(703, 10, 4, 0x0004);
  testdata::RegisterSolidGumpArt(704, 20, 3, 0x0005);
  GumpImage image(20, 30);
  // The first middle starts at y 4, on the last of the top's five rows, and the next ones follow 4
  // pixels apart at 8, 12 and 16.
  DrawVerticalStretchedArt(700, 3, image, 0, 0);
  EXPECT_EQ(image.At(0, 0), 0x0001);
  // Middles from the top piece's last row, centred (x 5..14), in turn.
  EXPECT_EQ(image.At(5, 4), 0x0002);
  // Column 4 is just left of the centred middle, as (20 - 10) / 2 = 5, and row 6 is below the top
  // piece, so nothing is drawn there.
  EXPECT_EQ(image.At(4, 6), 0x0000);
  EXPECT_EQ(image.At(5, 8), 0x0003);
  EXPECT_EQ(image.At(14, 12), 0x0004);
  // The fourth middle, at 4 + 3 * 4 = 16, starts again with art 701.
  EXPECT_EQ(image.At(5, 16), 0x0002);
  // The bottom piece, as wide as the top, ends the image (limit 27, at 26).
  EXPECT_EQ(image.At(0, 26), 0x0005);
  EXPECT_EQ(image.At(19, 28), 0x0005);
  // The bottom piece covers rows 26 to 28, so the last row of the image stays empty.
  EXPECT_EQ(image.At(0, 29), 0x0000);
  // Shorter than top and bottom together: the two overlap without middles.
  GumpImage small(20, 6);
  // The limit is now 6 - 3 = 3, so the bottom starts at 2 and covers rows 2 to 4, hiding the top's
  // last three rows. A middle would have started at row 4, where the bottom's colour is expected
  // instead.
  DrawVerticalStretchedArt(700, 3, small, 0, 0);
  EXPECT_EQ(small.At(0, 0), 0x0001);
  EXPECT_EQ(small.At(0, 2), 0x0005);
  EXPECT_EQ(small.At(5, 4), 0x0005);
  // A missing first middle leaves the top piece alone.
  GumpImage lone(20, 30);
  DrawVerticalStretchedArt(690, 3, lone, 0, 0);  // nothing there at all
  // Only the top piece is registered now, so the call has to stop after it instead of looping over
  // middles without a height.
  testdata::RegisterSolidGumpArt(690, 20, 5, 0x0007);
  DrawVerticalStretchedArt(690, 3, lone, 0, 0);
  EXPECT_EQ(lone.At(0, 0), 0x0007);
  EXPECT_EQ(lone.At(5, 10), 0x0000);
  EXPECT_EQ(lone.At(0, 28), 0x0000);
}

// ---- list box and drop-down ---------------------------------------------------------------

class ListBoxTest : public TextFieldTest {
 protected:
  // The top and bottom art heights, 10 and 6, are the fixed part of the list box heights expected
  // below. Art 900 to 908 serves the drop-down lists.
  void SetUp() override {
    TextFieldTest::SetUp();
    testdata::RegisterSolidGumpArt(800, 100, 10, 0x0101);  // top
    for (int32_t i = 1; i <= 3; ++i) testdata::RegisterSolidGumpArt(800 + i, 100, 7, 0x0202);
    testdata::RegisterSolidGumpArt(804, 100, 6, 0x0303);  // bottom
    for (int32_t i = 0; i < 9; ++i) testdata::RegisterSolidGumpArt(900 + i, 4, 4, 0x0404);
    window_ = new NoticeWindow(0, 0, 300, 200);
    window_->Link(nullptr);
    // The field receives the picked value and text, and its parent window counts the "changed"
    // notices that follow.
    field_ = new CInputControlGump(0, 0, 0, 100, 20, te::kSelectorMode, 30, 1, 902, 0, 1, 0);
    field_->Link(window_);
  }
  // Builds a list box whose item i has the value 100 + i. The capture is set by hand because the
  // tests call the captured-mouse handlers directly, and a pick is expected to release it again.
  CListBoxControlGump* ListBox(int32_t items, int32_t rows) {
    auto* list = new CListBoxControlGump(50, 50, 800, 0, 0, 1, 902, rows);
    for (int32_t i = 0; i < items; ++i) list->AddItem(100 + i, "item" + std::to_string(i));
    list->SetAttachedControl(field_);
    list->visible = 1;
    list->Link(nullptr);
    list->Redraw(-1);
    SetCapturedGump(list);
    return list;
  }
  // The same setup for a drop-down list. It has no top art, so its rows start at y 0 and not at y
  // 10.
  CDropDownListGump* DropDown(int32_t items) {
    auto* list = new CDropDownListGump(50, 50, 900, 100, 60, 0, 1, 902, 0);
    for (int32_t i = 0; i < items; ++i) list->AddItem(100 + i, "item" + std::to_string(i));
    list->SetAttachedControl(field_);
    list->visible = 1;
    list->Link(nullptr);
    list->Redraw(-1);
    SetCapturedGump(list);
    return list;
  }
  NoticeWindow* window_ = nullptr;
  CInputControlGump* field_ = nullptr;
};

// An empty list is its top and bottom art alone, and items add rows of 14 pixels up to the given
// number of rows. With a row count of 0, the height follows all the items and scrolling stays off.
TEST_F(ListBoxTest, SizeGrowsWithItemsUntilTheVisibleRows) {
  auto* list = ListBox(0, 5);
  EXPECT_EQ(list->width, 100);
  EXPECT_EQ(list->height, 10 + 6);
  // Eight items but five rows: 16 + 5 * 14 = 86.
  for (int32_t i = 0; i < 8; ++i) list->AddItem(i, "x");
  EXPECT_EQ(list->height, 16 + 5 * 14);
  // Items added after the first redraw: the image follows the new size.
  EXPECT_EQ(list->ImageCreations(), 1);
  // Adding items changes the height but not the image; the redraw makes a second one because 16
  // has become 86.
  list->Redraw(-1);
  EXPECT_EQ(list->ImageCreations(), 2);
  EXPECT_EQ(list->FrameImage(0)->height, list->height);
  auto* plain = ListBox(3, 0);
  EXPECT_EQ(plain->height, 16 + 3 * 14);
  EXPECT_EQ(plain->scrolling, 0);
}

// A negative wheel step moves towards the end. The first visible item stays between 0 and the item
// count less the rows, never below 0: three items in five rows would give -2 and must give 0.
TEST_F(ListBoxTest, TheWheelKeepsAShortListAtItsTop) {
  auto* list = ListBox(3, 5);
  list->HandleMouseWheel(0, 0, -1);
  EXPECT_EQ(list->firstVisible, 0);
  list->HandleMouseWheel(0, 0, -3);
  EXPECT_EQ(list->firstVisible, 0);
  auto* longer = ListBox(8, 5);
  longer->HandleMouseWheel(0, 0, -2);
  EXPECT_EQ(longer->firstVisible, 2);
  // 2 + 5 = 7 is held at 8 - 5 = 3, and the step of 9 back is held at 0.
  longer->HandleMouseWheel(0, 0, -5);
  EXPECT_EQ(longer->firstVisible, 3);
  longer->HandleMouseWheel(0, 0, 9);
  EXPECT_EQ(longer->firstVisible, 0);
  EXPECT_EQ(CapturedGump.Get(), longer);
}

// The field already holds 101, the value of item 1, yet the pick still writes the text and sends
// one notice. The release also destroys the list, which the handle shows by turning null.
TEST_F(ListBoxTest, AListBoxPickNotifiesEvenForTheSameValue) {
  field_->edit.value = 101;
  auto* list = ListBox(3, 0);
  GumpHandle alive(list);
  // The y of 27 lies 17 pixels below the 10-pixel top art, and 17 / 14 gives row 1.
  list->HandleCapturedMouseMove(10, 10 + 14 + 3);  // the second row
  EXPECT_EQ(list->highlighted, 1);
  list->HandleLeftButtonUp(10, 10 + 14 + 3);
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_EQ(field_->edit.value, 101);
  EXPECT_EQ(field_->Text(), "item1");
  EXPECT_EQ(window_->Count("changed"), 1);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
}

// The highlight is a row on screen, not an item index, so row 4 can light up although 5 + 4 = 9 is
// past the last of eight items. The release must check the item index; it then closes the list and
// leaves the field untouched.
TEST_F(ListBoxTest, BelowTheLastItemPicksNothing) {
  auto* list = ListBox(8, 5);
  list->firstVisible = 5;  // rows 3 and 4 stand past the last item
  GumpHandle alive(list);
  list->HandleCapturedMouseMove(10, 10 + 4 * 14 + 2);
  EXPECT_EQ(list->highlighted, 4);
  list->HandleLeftButtonUp(10, 10 + 4 * 14 + 2);
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_TRUE(field_->Text().empty());
  EXPECT_EQ(window_->Count("changed"), 0);
  // Outside the rows nothing is highlighted.
  auto* other = ListBox(2, 5);
  // A y of 3 is still inside the top art, above the first row.
  other->HandleCapturedMouseMove(10, 3);
  EXPECT_EQ(other->highlighted, -1);
}

// Scrolling goes on without further mouse events: the tick looks at where the pointer was last
// seen, and stops at 3, the last full page of eight items in five rows.
TEST_F(ListBoxTest, ThePointerHeldBelowScrollsOneRowPerTick) {
  auto* list = ListBox(8, 5);
  // This call takes screen coordinates, unlike the handlers called on the list. The list spans y
  // 50 to 136, so the pointer is held 5 pixels below it.
  OnMouseMove(60, 50 + list->height + 5);
  for (int32_t tick = 1; tick <= 5; ++tick) {
    list->HandleMouseTick();
    EXPECT_EQ(list->firstVisible, std::min(tick, 3));
  }
  // Five pixels above the list's top edge, a tick scrolls back by one row.
  OnMouseMove(60, 45);
  list->HandleMouseTick();
  EXPECT_EQ(list->firstVisible, 2);
}

TEST_F(ListBoxTest, AWideNameWidensTheListAroundItsCentre) {
  auto* list = ListBox(0, 0);
  list->AddItem(1, std::string(20, 'w'));  // 120 pixels, 12 more than 108
  EXPECT_EQ(list->width, 132);
  // The width grew by 32, so the left edge moves by half of that and the centre stays at 100: 50 +
  // 100 / 2 before, 34 + 132 / 2 after.
  EXPECT_EQ(list->x, 50 - 16);
  // A name of 60 characters keeps 40; the 151st item is ignored.
  list->AddItem(2, std::string(60, 'n'));
  EXPECT_EQ(list->ItemName(1).size(), 40u);
  for (int32_t i = 0; i < 200; ++i) list->AddItem(i, "z");
  EXPECT_EQ(list->itemCount, kListBoxMaxItems);
}

// A drop-down picks at the press, where the list box picks at the release. Picking the value the
// field already has closes the list without a notice; a different value is written and notified
// once.
TEST_F(ListBoxTest, ADropDownPickOfTheSameValueClosesWithoutNotice) {
  field_->edit.value = 100;
  auto* list = DropDown(3);
  GumpHandle alive(list);
  list->HandleCapturedMouseMove(10, 3);
  EXPECT_EQ(list->highlighted, 0);
  list->HandleLeftButtonUp(10, 3);  // the release that opened it is no pick
  EXPECT_NE(alive.Get(), nullptr);
  list->HandleLeftButtonDown(10, 3);
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_EQ(window_->Count("changed"), 0);
  auto* again = DropDown(3);
  // Without top art, 29 / 14 gives row 2, whose value 102 differs from the field's 100.
  again->HandleCapturedMouseMove(10, 14 * 2 + 1);
  EXPECT_EQ(again->highlighted, 2);
  again->HandleLeftButtonDown(10, 14 * 2 + 1);
  EXPECT_EQ(field_->edit.value, 102);
  EXPECT_EQ(field_->Text(), "item2");
  EXPECT_EQ(window_->Count("changed"), 1);
}

TEST_F(ListBoxTest, APressOutsideClosesTheDropDown) {
  auto* list = DropDown(3);
  GumpHandle alive(list);
  OnLeftButtonDown(5, 5);  // captured: the press reaches the list
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_TRUE(field_->Text().empty());
  EXPECT_EQ(window_->Count("changed"), 0);
}

// An owner that destroys the list while it hears of the pick.
class ClosingWindow : public NoticeWindow {
 public:
  using NoticeWindow::NoticeWindow;
  // The base class records the notice first, so the count survives the deletion.
  void HandleChildChanged(CGump* child) override {
    NoticeWindow::HandleChildChanged(child);
    delete list.Get();
  }
  // A handle and not a plain pointer: it turns null when the list dies, so a second notice would
  // delete null, which does nothing.
  GumpHandle list;
};

// The list is destroyed in the middle of its own release handler, so after the notice that handler
// must not touch its members or delete itself a second time.
TEST_F(ListBoxTest, AnOwnerThatDestroysTheListFirstIsNoProblem) {
  auto* owner = new ClosingWindow(0, 0, 300, 200);
  owner->Link(nullptr);
  auto* field = new CInputControlGump(0, 0, 0, 100, 20, 0, 30, 1, 902, 0, 0, 0);
  field->Link(owner);
  auto* list = ListBox(3, 0);
  // The helper attached the fixture's field; this replaces it, so that the notice reaches the
  // window that deletes the list.
  list->SetAttachedControl(field);
  owner->list = list;
  list->HandleCapturedMouseMove(10, 12);
  list->HandleLeftButtonUp(10, 12);
  EXPECT_EQ(owner->list.Get(), nullptr);
  EXPECT_EQ(owner->Count("changed"), 1);
}

// ---- the 8-bit edit list -----------------------------------------------------------------------

class EditListTest : public TextFieldTest {
 protected:
  // The background is 100 pixels high, which decides how many rows are shown, and the row art is
  // 16 high, one less than the 17 pixels by which rows scroll.
  void SetUp() override {
    TextFieldTest::SetUp();
    testdata::RegisterSolidGumpArt(5030, 200, 100, 0x0101);
    testdata::RegisterSolidGumpArt(5031, 200, 16, 0x0202);
    window_ = new NoticeWindow(100, 100, 300, 200);
    window_->Link(nullptr);
  }
  // The list holds mobiles unless mobileList is cleared, so these rows are not editable.
  CEditListGump* MobileList(int32_t rows) {
    auto* list = new CEditListGump(10, 10, 0, 0, 5030, 20);
    list->Link(window_);
    for (int32_t i = 0; i < rows; ++i) list->AddRow("row" + std::to_string(i), i);
    return list;
  }
  // Gives the rows' y in list order, hidden rows included.
  static std::vector<int32_t> Ys(const CEditListGump& list) {
    std::vector<int32_t> ys;
    for (auto* r = list.firstRow; r; r = r->next) ys.push_back(r->control->y);
    return ys;
  }
  NoticeWindow* window_ = nullptr;
};

// The steps are 17, 18, 17, 18 and 15 pixels, so positions cannot be worked out from one pitch.
// The fifth row ends at 73 + 17 = 90 and fits; the sixth does not, which is why the down button
// shows.
TEST_F(EditListTest, RowsLieAtTheirIrregularSteps) {
  auto* list = MobileList(6);
  EXPECT_EQ(Ys(*list), (std::vector<int32_t>{3, 20, 38, 55, 73, 88}));
  EXPECT_EQ(list->firstRow->control->targetMobileMode, 1);
  EXPECT_EQ(list->firstRow->control->editable, 0);
  EXPECT_EQ(list->lastRow->control->visible, 0);  // 88 + 17 > 100
  EXPECT_EQ(list->downButton->visible, 1);
  EXPECT_EQ(list->upButton->visible, 0);
}

// Scrolling shifts all rows by 17 and keeps their uneven gaps. Removing a row pulls the ones after
// it up by the same 17, and this removal sends the only notice of the test.
TEST_F(EditListTest, ScrollingAndRemovalMoveByTheRowArtPitch) {
  auto* list = MobileList(6);
  CEditListGump::ScrollDown(list);
  EXPECT_EQ(Ys(*list), (std::vector<int32_t>{-14, 3, 21, 38, 56, 71}));
  EXPECT_EQ(list->firstRow->control->visible, 0);
  EXPECT_EQ(list->upButton->visible, 1);
  // More steps than there are rows: the index stops at 5, the last row, and the way back stops at
  // 0.
  for (int i = 0; i < 10; ++i) CEditListGump::ScrollDown(list);
  EXPECT_EQ(list->firstShownIndex, 5);
  EXPECT_EQ(list->downButton->visible, 0);  // the last row is the first shown
  for (int i = 0; i < 10; ++i) CEditListGump::ScrollUp(list);
  EXPECT_EQ(list->firstShownIndex, 0);
  EXPECT_EQ(list->upButton->visible, 0);
  EXPECT_EQ(list->downButton->visible, 1);
  // The row at 20 goes, and 38, 55, 73 and 88 become 21, 38, 56 and 71.
  list->RemoveRow(list->firstRow->next);
  EXPECT_EQ(Ys(*list), (std::vector<int32_t>{3, 21, 38, 56, 71}));
  EXPECT_EQ(window_->Count("changed"), 1);
}

TEST_F(EditListTest, SelectingAndDeletingMobileRows) {
  auto* list = MobileList(2);
  list->AddRow("(new)", 0);
  // A press on a row selects it in hue 88; the list holds the focus.
  auto* row1 = list->firstRow->next->control;
  row1->HandleLeftButtonDown(3, 3);
  row1->HandleLeftButtonUp(3, 3);
  EXPECT_EQ(list->selectedRow, list->firstRow->next);
  EXPECT_EQ(row1->hue, 88);
  EXPECT_EQ(FocusedGump.Get(), list);
  // The key goes to the list and not to the row, because selecting a mobile row leaves the focus
  // on the list.
  list->HandleKey(te::kDelete);
  EXPECT_EQ(list->rowCount, 2);
  EXPECT_EQ(list->firstRow->next->control->Text(), "(new)");
  // The "(new)" row cannot be deleted.
  auto* last = list->lastRow->control;
  last->HandleLeftButtonDown(3, 3);
  last->HandleLeftButtonUp(3, 3);
  list->HandleKey(te::kDelete);
  EXPECT_EQ(list->rowCount, 2);
  // The focus leaving the list restores the row's hue.
  ReleaseFocus();
  EXPECT_EQ(list->selectedRow, nullptr);
  EXPECT_EQ(last->hue, 902);
}

// Filling the trailing "(new)" row gives it the mobile's text and appends another "(new)" row, so
// the list keeps a free row at its end.
TEST_F(EditListTest, PickingAMobileForTheTrailingRowAddsTheNext) {
  auto* list = MobileList(0);
  list->AddRow("(new)", 0);
  auto* row = list->lastRow->control;
  row->HandleLeftButtonDown(3, 3);
  row->HandleLeftButtonUp(3, 3);
  row->HandleLeftButtonDown(3, 3);
  row->HandleLeftButtonUp(3, 3);
  // An assertion that ends the test, since the callback is called through this pointer below.
  ASSERT_EQ(GetPendingTargetCallback(), &OnTargetMobileForInput);
  class Mobile : public CWorldObject {
    bool IsMobile() const override { return true; }
  } mobile;
  mobile.serial = 77;
  GetPendingTargetCallback()(&mobile);
  EXPECT_EQ(list->rowCount, 2);
  EXPECT_EQ(list->firstRow->control->Text(), "(mobile)");
  EXPECT_EQ(list->lastRow->control->Text(), "(new)");
  EXPECT_EQ(window_->Count("changed"), 1);
}

TEST_F(EditListTest, EmptyingAMiddleRowOfATextListRemovesIt) {
  auto* list = new CEditListGump(10, 10, 0, 0, 5030, 20);
  // Set before the rows are added; they then come out editable, unlike those of a mobile list.
  list->mobileList = 0;
  list->Link(window_);
  list->AddRow("first", 0);
  list->AddRow("x", 0);
  list->AddRow("", 0);
  EXPECT_EQ(list->firstRow->control->editable, 1);
  auto* middle = list->firstRow->next->control;
  // The x of 20 is well past the single letter, so the caret lands behind it and Backspace has
  // something to remove.
  middle->HandleLeftButtonDown(20, 5);
  middle->HandleLeftButtonUp(20, 5);
  ASSERT_EQ(FocusedGump.Get(), middle);
  // This empties the row, which then leaves the list while its own key handler runs; the pointer
  // to it is not used again. The focus moves to the row before, with the caret after the five
  // letters of "first".
  middle->HandleKey(te::kBackspace);
  ASSERT_EQ(list->rowCount, 2);
  EXPECT_EQ(FocusedGump.Get(), list->firstRow->control);
  EXPECT_EQ(list->firstRow->control->edit.caret, 5);
  EXPECT_EQ(Ys(*list), (std::vector<int32_t>{3, 38 - 17}));
  EXPECT_EQ(window_->Count("changed"), 1);
  // Typing into the trailing row adds the next empty one; Tab moves on.
  auto* last = list->lastRow->control;
  SetFocusGump(last);
  last->HandleKey('n');
  EXPECT_EQ(list->rowCount, 3);
  // Tab is handled by the list, which moves the focus from the row typed into to the empty row
  // just added.
  list->HandleTabKey();
  EXPECT_EQ(FocusedGump.Get(), list->lastRow->control);
}

// The list fills part of its window, so a drag on its background moves the parent: 10 right and 5
// up takes the window from (100, 100) to (110, 95).
TEST_F(EditListTest, DraggingTheBackgroundMovesTheWindow) {
  auto* list = MobileList(1);
  list->HandleLeftButtonDown(150, 50);
  list->HandleCapturedMouseMove(160, 45);
  EXPECT_EQ(window_->x, 110);
  EXPECT_EQ(window_->y, 95);
  EXPECT_EQ(list->drag.dragged, 1);
  list->HandleLeftButtonUp(150, 50);
  EXPECT_EQ(list->drag.dragged, 0);
  EXPECT_EQ(list->drag.pressed, 0);
  list->HandleCapturedMouseMove(170, 45);  // not pressed: nothing moves
  EXPECT_EQ(window_->x, 110);
}

// As in the list box, a negative step moves towards the end.
TEST_F(EditListTest, TheWheelScrollsTheListByOneRow) {
  auto* list = MobileList(6);
  list->HandleMouseWheel(0, 0, -1);
  EXPECT_EQ(list->firstShownIndex, 1);
  list->HandleMouseWheel(0, 0, 1);
  EXPECT_EQ(list->firstShownIndex, 0);
}

// ---- the UTF-16 edit list -------------------------------------------------------------------------

class UnicodeEditListTest : public TextFieldTest {
 protected:
  void SetUp() override {
    TextFieldTest::SetUp();
    // With a background 130 pixels high and rows 29 apart from y 7, four rows fit.
    testdata::RegisterSolidGumpArt(2430, 200, 16, 0x0202);
    testdata::RegisterSolidGumpArt(2431, 200, 130, 0x0101);
    window_ = new NoticeWindow(100, 100, 300, 200);
    window_->Link(nullptr);
    list_ = new CUnicodeEditListGump(10, 10, 0, 0, 2431, 120, 30);
    list_->Link(window_);
  }
  std::vector<int32_t> Ys() const {
    std::vector<int32_t> ys;
    for (auto* r = list_->firstRow; r; r = r->next) ys.push_back(r->control->y);
    return ys;
  }
  // Looks the row up afresh at each call, because removals shift the indexes; past the end it
  // gives null.
  CUnicodeInputControlGump* Row(int i) const {
    auto* r = list_->firstRow;
    while (r && i-- > 0) r = r->next;
    return r ? r->control : nullptr;
  }
  NoticeWindow* window_ = nullptr;
  CUnicodeEditListGump* list_ = nullptr;
};

// Row i lies at 7 + 29 * i. The fifth would end at 123 + 29 = 152, beyond the 130 pixels, and is
// hidden.
TEST_F(UnicodeEditListTest, RowsLie29Apart) {
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"}) list_->AddRow(t, 0);
  EXPECT_EQ(Ys(), (std::vector<int32_t>{7, 36, 65, 94, 123}));
  EXPECT_EQ(Row(3)->visible, 1);   // 94 + 29 <= 130
  EXPECT_EQ(Row(4)->visible, 0);
  // Removing every row and adding one empty row leaves one row at 7.
  while (list_->firstRow) list_->RemoveRow(list_->firstRow);
  // The position must come from the rows still present, so an emptied list starts again at 7.
  list_->AddRowAscii("", 0);
  EXPECT_EQ(Ys(), (std::vector<int32_t>{7}));
  EXPECT_EQ(list_->downButton->visible, 0);
}

// Both keys send a notice, but only the first adds a row: by the second key the row is no longer
// the trailing one.
TEST_F(UnicodeEditListTest, TypingIntoTheTrailingRowAddsTheNext) {
  list_->AddRowAscii("", 0);
  auto* row = Row(0);
  row->HandleLeftButtonDown(5, 5);
  row->HandleLeftButtonUp(5, 5);
  EXPECT_EQ(FocusedGump.Get(), row);
  row->HandleKey('h');
  row->HandleKey('i');
  EXPECT_EQ(list_->rowCount, 2);
  EXPECT_EQ(Row(0)->Text(), u"hi");
  EXPECT_EQ(Row(1)->Text(), u"");
  EXPECT_EQ(window_->Count("changed"), 2);
}

// Unlike the 8-bit list, which sends one notice here, this one sends two. The rows behind move up
// by 29, and the focus goes to the end of the row before.
TEST_F(UnicodeEditListTest, EmptyingAMiddleRowRemovesItAndNotifiesTwice) {
  list_->AddRow(u"one", 0);
  list_->AddRow(u"x", 0);
  list_->AddRow(u"three", 0);
  list_->AddRowAscii("", 0);
  auto* middle = Row(1);
  SetFocusGump(middle);
  // Puts the caret behind the "x", so that Backspace deletes it.
  middle->edit.caret = 1;
  middle->HandleKey(te::kBackspace);
  EXPECT_EQ(list_->rowCount, 3);
  EXPECT_EQ(Row(0)->Text(), u"one");
  EXPECT_EQ(Row(1)->Text(), u"three");
  EXPECT_EQ(Ys(), (std::vector<int32_t>{7, 36, 65}));
  EXPECT_EQ(FocusedGump.Get(), Row(0));
  EXPECT_EQ(Row(0)->edit.caret, 3);
  EXPECT_EQ(window_->Count("changed"), 2);
}

TEST_F(UnicodeEditListTest, ArrowsHideAtTheEndsAndTheWheelOverARowScrolls) {
  for (int i = 0; i < 6; ++i) list_->AddRow(u"r", 0);
  EXPECT_EQ(list_->upButton->visible, 0);
  EXPECT_EQ(list_->downButton->visible, 1);
  // The row hands the wheel on to the list it belongs to.
  Row(1)->HandleMouseWheel(0, 0, -1);
  EXPECT_EQ(list_->firstShownIndex, 1);
  EXPECT_EQ(Ys()[1], 7);
  EXPECT_EQ(list_->upButton->visible, 1);
  for (int i = 0; i < 9; ++i) CUnicodeEditListGump::ScrollDown(list_);
  EXPECT_EQ(list_->firstShownIndex, 5);
  EXPECT_EQ(list_->downButton->visible, 0);
  // The list moves one row whatever the size of the step: 2 takes it from 5 to 4, not to 3.
  Row(5)->HandleMouseWheel(0, 0, 2);
  EXPECT_EQ(list_->firstShownIndex, 4);
  // The wheel over a field of another window does nothing.
  auto* other = new CUnicodeInputControlGump(0, 0, 0, 100, 20, 0, 30, 1, 0, 1, 0, 0);
  // Linked to the window directly, so there is no edit list above the field to scroll.
  other->Link(window_);
  other->HandleMouseWheel(0, 0, -1);
  EXPECT_EQ(list_->firstShownIndex, 4);
}

TEST_F(UnicodeEditListTest, ASelectedMobileRowIsHighlightedAndDeletedWithDelete) {
  // This list holds text unless told otherwise, so mobile mode is set before the rows are added.
  list_->mobileList = 1;
  list_->AddRow(u"a", 0);
  list_->AddRow(u"b", 0);
  list_->AddRow(u"(new)", 0);
  // Kept for the end of the test, where losing the focus must bring the unselected colour back.
  const uint16_t plain = Row(0)->colour;
  Row(0)->HandleLeftButtonDown(3, 3);
  Row(0)->HandleLeftButtonUp(3, 3);
  EXPECT_EQ(FocusedGump.Get(), list_);
  EXPECT_EQ(Row(0)->colour, UnicodeControlColourOfHue(kUnicodeEditListSelectedHue));
  list_->HandleKey(te::kDelete);
  EXPECT_EQ(Row(0)->Text(), u"b");
  // Row 1 is now "(new)", since "b" moved up to row 0. The press alone selects it, and Delete
  // leaves it in place.
  Row(1)->HandleLeftButtonDown(3, 3);
  list_->HandleKey(te::kDelete);
  EXPECT_EQ(list_->rowCount, 2);
  ReleaseFocus();
  EXPECT_EQ(Row(1)->colour, plain);
}

// The window follows even a small movement, but the gesture counts as a drag only after a larger
// one: 2 pixels down leave the flag clear, 10 set it.
TEST_F(UnicodeEditListTest, DraggingTheBackgroundMovesTheWindow) {
  list_->HandleLeftButtonDown(180, 120);
  list_->HandleCapturedMouseMove(181, 122);
  EXPECT_EQ(window_->y, 102);
  EXPECT_EQ(list_->drag.dragged, 0);
  list_->HandleCapturedMouseMove(181, 130);
  EXPECT_EQ(list_->drag.dragged, 1);
  list_->HandleLeftButtonUp(180, 120);
}

// ---- scroll and panel choice ------------------------------------------------------------------

class ChoiceTest : public TextFieldTest {
 protected:
  void SetUp() override {
    // Checked before the rest of the setup, so that no test goes on to write settings outside the
    // temporary directory.
    ASSERT_TRUE(workingDir_.Ok());
    TextFieldTest::SetUp();
    window_ = new NoticeWindow(0, 0, 400, 400);
    window_->Link(nullptr);
    field_ = new CInputControlGump(0, 0, 0, 100, 20, 0, 30, 1, 902, 1, 0, 0);
    field_->Link(window_);
    int32_t w = 0, above = 0;
    // Row positions are derived from the measured font and not fixed; with a height of 0 all rows
    // would coincide, hence the assertion after it.
    MeasureAsciiText(5, "Aq", w, rowHeight_, above);
    ASSERT_GT(rowHeight_, 0);
    // Drops a box left by an earlier test, which would otherwise pass for one made here.
    WaitingBox.Reset();
  }
  // Item i has the value 10 + i. In shard mode there is no field to fill, as the choice goes to
  // the shard instead.
  CScrollChoiceGump* Scroll(int32_t items, uint8_t shardMode = 0) {
    auto* list = new CScrollChoiceGump(window_, 3500, 20, 20, 300, 200,
                                       shardMode ? nullptr : field_, shardMode, 0);
    for (int32_t i = 0; i < items; ++i)
      list->AddItem(10 + i, ("item" + std::to_string(i)).c_str(), 0, "s", "t");
    list->Link(nullptr);
    list->Redraw();
    return list;
  }
  // One pixel inside the given row, below the 10 pixels above the first one.
  int32_t RowY(int32_t row) const { return 10 + row * rowHeight_ + 1; }
  // Choosing a shard saves it into the settings file.
  testsupport::ScopedWorkingDir workingDir_;
  NoticeWindow* window_ = nullptr;
  CInputControlGump* field_ = nullptr;
  int32_t rowHeight_ = 0;
};

// The press only marks a row; the next tick makes the choice if the button is still down. A
// release before that tick cancels it, so a quick click changes nothing.
TEST_F(ChoiceTest, AReleaseBeforeTheNextTickChoosesNothingATickLaterChooses) {
  auto* list = Scroll(5);
  GumpHandle alive(list);
  list->HandleLeftButtonDown(30, RowY(2));
  list->HandleLeftButtonUp(30, RowY(2));
  list->HandleMouseTick();
  EXPECT_NE(alive.Get(), nullptr);
  EXPECT_TRUE(field_->Text().empty());
  Advance(1000);
  list->HandleMouseTick();
  list->HandleLeftButtonDown(30, RowY(2));
  list->HandleMouseTick();
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_EQ(field_->Text(), "item2");
  EXPECT_EQ(field_->edit.value, 12);
  // The field's change is reported before the list's closing, and the owner can read the new value
  // at both.
  EXPECT_EQ(window_->notices, (std::vector<std::string>{"changed", "closed"}));
}

TEST_F(ChoiceTest, HoverThumbAndArrows) {
  auto* list = Scroll(30);
  list->HandleMouseOver(30, RowY(3));
  EXPECT_EQ(list->hoverRow, 3);
  list->HandleMouseOver(5, RowY(3));
  EXPECT_EQ(list->hoverRow, -1);
  // The position is scaled to the items: 50 of 100 over 30 items gives 15. In the next call 500 of
  // 100 would give 150 and is held at 29, the last item.
  list->HandleThumbMove(50, 100, list->thumb);
  EXPECT_EQ(list->firstVisible, 15);
  list->HandleThumbMove(500, 100, list->thumb);
  EXPECT_EQ(list->firstVisible, 29);
  // A thumb with no room to move: the list goes to its top.
  list->HandleThumbMove(0, 0, list->thumb);
  EXPECT_EQ(list->firstVisible, 0);
  list->HandleMouseWheel(0, 0, -1);
  list->HandleMouseWheel(0, 0, -1);
  EXPECT_EQ(list->firstVisible, 2);
  list->HandleMouseWheel(0, 0, 1);
  EXPECT_EQ(list->firstVisible, 1);
  list->HandleMouseLeave();
  EXPECT_EQ(list->hoverRow, -1);
}

TEST_F(ChoiceTest, AThumbWithoutRoomToMoveKeepsTheListAtItsTop) {
  testdata::RegisterSolidGumpArt(254, 10, 14, 0x0404);
  // Height 50: the track ends at 30, above where a 14-pixel thumb could go.
  auto* list = new CScrollChoiceGump(window_, 3500, 20, 20, 300, 50, field_, 0, 0);
  for (int32_t i = 0; i < 10; ++i) list->AddItem(i, "x", 0, nullptr, nullptr);
  list->Link(nullptr);
  // Starts away from the top, so that the return to 0 can be seen.
  list->firstVisible = 4;
  CThumbGump* thumb = list->thumb;
  EXPECT_LE(thumb->Span(), 0);
  thumb->HandleLeftButtonDown(2, 2);
  thumb->HandleCapturedMouseMove(2, 40);
  EXPECT_EQ(list->firstVisible, 0);
  thumb->HandleLeftButtonUp(2, 40);
  list->HandleMouseWheel(0, 0, -1);
  // With no span to divide by, the thumb stays at its minimum wherever the wheel left the list.
  thumb->SetPosition(list->firstVisible, list->items.count);
  EXPECT_EQ(thumb->y, thumb->minimumY);
}

TEST_F(ChoiceTest, WithoutTheRowFontThereIsNoHoverAndNoChoice) {
  auto* list = Scroll(5);
  list->font = 20;  // not installed
  GumpHandle alive(list);
  list->HandleMouseOver(30, RowY(1));
  EXPECT_EQ(list->hoverRow, -1);
  // A press held over a tick would choose with an installed font. Without one there is no row
  // height to find a row by, so the list must stay open.
  list->HandleLeftButtonDown(30, RowY(1));
  list->HandleMouseTick();
  list->Redraw();
  EXPECT_NE(alive.Get(), nullptr);
  list->HandleLeftButtonUp(30, RowY(1));
}

TEST_F(ChoiceTest, TextsAreCutAndTheHundredAndFirstItemIgnored) {
  auto* list = Scroll(0);
  const std::string longName(200, 'S');
  list->AddItem(1, longName.c_str(), 0, longName.c_str(), nullptr);
  EXPECT_EQ(list->items.Text(0).size(), kChoiceTextLength);
  // Read as a C string, so the size also shows that the cut text is still terminated.
  EXPECT_EQ(std::string(list->secondTexts[0].data()).size(), kChoiceTextLength);
  // One item is already there, so the limit is reached well before the 150 calls end.
  for (int32_t i = 0; i < 150; ++i) list->AddItem(i, "x", 0, nullptr, nullptr);
  EXPECT_EQ(list->items.count, kChoiceMaxItems);
  list->SetCaption(longName.c_str());
  list->Redraw();
}

TEST_F(ChoiceTest, WideTextsAreCutWithoutSplittingASurrogatePair) {
  auto* list = new CScrollChoiceGump(window_, 3500, 20, 20, 300, 200, field_, 0, 1);
  list->AddItem(1, "one", 0, nullptr, nullptr);
  std::u16string wide(78, u'w');
  // The emoji takes two UTF-16 units, at indexes 78 and 79. The result ends at 78 units, so
  // neither half is kept alone.
  wide += u"\U0001F600tail";
  list->items.SetWideText(0, wide);
  EXPECT_EQ(list->items.WideText(0), std::u16string(78, u'w'));
  // There is no item 500, and the call must leave the texts as they are.
  list->items.SetWideText(500, u"ignored");
  list->Link(nullptr);
  list->HandleMouseOver(30, RowY(0));
  list->Redraw();
  EXPECT_EQ(list->hoverRow, 0);
}

TEST_F(ChoiceTest, AShardModeRightClickReturnsToTheMainMenu) {
  auto* list = Scroll(3, 1);
  GumpHandle alive(list);
  list->HandleRightButtonUp(5, 5);
  EXPECT_NE(alive.Get(), nullptr);  // the owner has not allowed it
  list->rightClickCloses = 1;
  list->HandleRightButtonUp(5, 5);
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_NE(LoginScreen.Get(), nullptr);
  EXPECT_EQ(WaitingBox.Get(), nullptr);
  // The main menu opened by the click belongs to no fixture member, so it is destroyed here.
  if (CMainMenuGump* screen = LoginScreen.Get()) delete screen;
}

TEST_F(ChoiceTest, AChosenShardLeavesTheConnectingBox) {
  auto* screen = new CShardListGump;
  screen->Link(nullptr);
  ShardListScreen = LiveRef<CShardListGump>(screen);
  auto* list = new CScrollChoiceGump(screen, 3500, 20, 20, 300, 200, nullptr, 1, 0);
  list->AddItem(7, "Lake Shore   ", 0, "12ms", "0%");
  list->Redraw();
  list->Link(screen);
  // Chooses directly, without the press and tick. The list is a child of the screen that this
  // closes, so neither pointer may be used afterwards.
  list->ChooseAtPoint(80, RowY(0));
  EXPECT_EQ(ShardListScreen.Get(), nullptr);  // the choice closed the screen
  EXPECT_EQ(g_LastShardId, 7);
  EXPECT_EQ(LoginScreen.Get(), nullptr);
  ASSERT_NE(WaitingBox.Get(), nullptr);
  auto* box = static_cast<CWaitingGump*>(WaitingBox.Get());
  EXPECT_EQ(box->TextUtf8(), "Connecting... ");
  EXPECT_EQ(box->Button()->visible, 0);
  // The screen reference and the shard name are global and are cleared for the tests that follow.
  ShardListScreen.Reset();
  SetCurrentShardName("");
}

TEST_F(ChoiceTest, TheShardSortButtonsNameTheirKey) {
  auto* list = Scroll(3, 1);
  int32_t found = 0;
  for (CGump* c = list->firstChild; c; c = c->next) {
    if (!c->IsButtonGump() || c->artId < 2363 || c->artId > 2371) continue;
    auto* b = static_cast<CButtonGump*>(c);
    EXPECT_EQ(b->storeId, 1);
    list->pressedButtonId = b->idValue;  // as the press writes it before the callback
    // Cleared for every button, so that each callback has to set it itself.
    list->hasDisplayOrder = 0;
    b->callback(list);
    EXPECT_EQ(list->hasDisplayOrder, 1);
    ++found;
  }
  // Without this count the test would pass even if the loop matched no button.
  EXPECT_EQ(found, 3);
}

// The panel reports itself at the press, then at the tick reports the field followed by itself
// again. It stays open after the choice, unlike the scroll list.
TEST_F(ChoiceTest, ThePanelNotifiesAtThePressAndAfterTheChoice) {
  auto* panel = new CPanelChoiceGump(0, 100, 200, 100, window_, field_, 0, 0);
  panel->Link(window_);
  panel->AddItem(5, "first", 0);
  panel->AddItem(6, "second", 0);
  panel->Redraw();
  GumpHandle alive(panel);
  // The panel's rows start at its top edge, so one row height plus 1 is inside the second row.
  panel->HandleLeftButtonDown(10, rowHeight_ + 1);
  EXPECT_EQ(window_->notices, (std::vector<std::string>{"changed"}));
  EXPECT_EQ(window_->changed.back(), panel);
  panel->HandleMouseTick();
  EXPECT_EQ(field_->Text(), "second");
  EXPECT_EQ(window_->notices, (std::vector<std::string>{"changed", "changed", "changed"}));
  EXPECT_EQ(window_->changed[1], field_);
  EXPECT_EQ(window_->changed[2], panel);
  EXPECT_NE(alive.Get(), nullptr);
  panel->HandleLeftButtonUp(10, rowHeight_ + 1);
  // A right click sets the flag for the owner to read.
  panel->HandleRightButtonUp(1, 1);
  EXPECT_EQ(panel->closedByRightClick, 1);
  EXPECT_FALSE(panel->IsDisposable());
}

}  // namespace
