// The editing core through both text fields: the key tables, scrolling, the
// fit check, numeric mode, the filters, the clamps and cuts, the caret
// placement of a press, the clicks on the fake clock, the looks, and the
// field that fills itself with a targeted mobile.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/support/shown_messages.h"
#include "tests/ui/text_field_fixture.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/unicode_input.h"
#include "view/speech.h"
#include "world/world_objects.h"

namespace {

using namespace text_field_test;
namespace te = text_edit;

// ---- the two forms behind one face --------------------------------------------

struct AsciiForm {
  using Control = CInputControlGump;
  static constexpr bool kHasNameFilter = true;
  static Control* Make(int32_t w, int32_t h, int32_t mode, int32_t maximum) {
    return new CInputControlGump(0, 0, 0, w, h, mode, maximum, 1, 902, 1, 0, 0);
  }
  static std::u16string Text(const Control& c) {
    std::u16string s;
    // The cast through uint8_t keeps a byte above 0x7F in the range 0x80 to 0xFF. Where char is
    // signed, 0xE9 widened directly would become 0xFFE9 and the comparison with the wanted text
    // would fail.
    for (char ch : c.Text()) s.push_back(char16_t(uint8_t(ch)));
    return s;
  }
  static void SetText(Control& c, std::u16string_view text) {
    std::string s;
    // Cuts each unit to its low byte, so the shared tests must pass text that fits in 8 bits; the
    // texts in this suite are ASCII.
    for (char16_t u : text) s.push_back(char(u));
    c.SetText(s);
  }
  static int32_t Capacity() { return kInputTextCapacity; }
};

struct WideForm {
  using Control = CUnicodeInputControlGump;
  static constexpr bool kHasNameFilter = false;
  static Control* Make(int32_t w, int32_t h, int32_t mode, int32_t maximum) {
    return new CUnicodeInputControlGump(0, 0, 0, w, h, mode, maximum, 9, 0, 1, 0, 0);
  }
  static std::u16string Text(const Control& c) { return c.Text(); }
  static void SetText(Control& c, std::u16string_view text) { c.SetText(text); }
  static int32_t Capacity() { return kUnicodeInputTextCapacity; }
};

// Runs each typed test once per form. Field builds a new window on each call and overwrites
// window_, so the notice counts start from zero, and a test that needs the earlier window must use
// it before calling Field again.
template <typename Form>
class EditCoreTest : public TextFieldTest {
 protected:
  using Control = typename Form::Control;
  // A control of the size in a recording window, focused.
  Control* Field(int32_t w, int32_t h, int32_t mode, int32_t maximum) {
    window_ = new NoticeWindow(0, 0, 400, 100);
    window_->Link(nullptr);
    Control* c = Form::Make(w, h, mode, maximum);
    c->Link(window_);
    // The control gets the focus here, so a test about taking the focus has to release it first.
    SetFocusGump(c);
    return c;
  }
  NoticeWindow* window_ = nullptr;
};

using Forms = ::testing::Types<AsciiForm, WideForm>;
class FormNames {
 public:
  // The names show up in the test output as EditCoreTest/Ascii and EditCoreTest/Wide instead of
  // bare index numbers.
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, AsciiForm> ? "Ascii" : "Wide";
  }
};
TYPED_TEST_SUITE(EditCoreTest, Forms, FormNames);

constexpr int32_t kBs = te::kBackspace, kDel = te::kDelete, kHome = te::kHome, kEnd = te::kEnd,
                  kLeft = te::kLeft, kRight = te::kRight, kUp = te::kUp, kDown = te::kDown;

// One row of the key table: the start state, the keys, then the state wanted after the last key.
// Rows are filled by position, so a new field belongs at the end with a default; put elsewhere, it
// would shift the values of the existing rows.
struct KeyCase {
  const char* name;
  int32_t mode = 0, maximum = 30, width = 200;
  const char16_t* text = u"";
  int32_t caret = 0, firstVisible = 0;
  std::vector<int32_t> keys;
  const char16_t* wantText = u"";
  int32_t wantCaret = 0, wantFirstVisible = 0;
  // Counts notices, not edits. Backspace at 0 leaves "abc" as it is and still counts 1, and a
  // letter refused for its width counts as well.
  int wantChanged = 0;
  // Flags: 'a' alphanumeric, 'n' name filter, 's' no scrolling, 'l' locked.
  const char* flags = "";
};

// Takes the first list by value, so it can append to its own copy and leave the caller's list
// alone.
std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TYPED_TEST(EditCoreTest, KeyTable) {
  // The rows keep raw pointers from c_str(), so these two strings must be declared before the
  // table and outlive it.
  const std::u16string twenty(20, u'x'), nineteen(19, u'x');
  // The widths follow from 6 pixels a letter. At width 40 the limit is 34: "abcd_" takes 30 and is
  // accepted, "abcde_" takes 36 and is refused, so six keys leave four letters and six notices. At
  // width 60, seven letters stay in view, so a caret at 10 needs a first visible of 10 - 7 = 3.
  // Moving left from caret 10 with first visible 10 puts the caret at 9, out of view, and the
  // first visible drops by 8 to 2.
  const std::vector<KeyCase> cases = {
      {"typing appends", 0, 30, 200, u"", 0, 0, Keys(u"abc"), u"abc", 3, 0, 3},
      {"typing inserts at the caret", 0, 30, 200, u"ac", 1, 0, Keys(u"b"), u"abc", 2, 0, 1},
      {"Home", 0, 30, 200, u"abc", 3, 0, {kHome}, u"abc", 0, 0, 0},
      {"Home in mode 2 is ignored", 2, 30, 200, u"abc", 3, 0, {kHome}, u"abc", 3, 0, 0},
      {"End", 0, 30, 200, u"abc", 0, 0, {kEnd}, u"abc", 3, 0, 0},
      {"End in mode 2", 2, 30, 200, u"abc", 1, 0, {kEnd}, u"abc", 3, 0, 0},
      {"Left", 0, 30, 200, u"abc", 2, 0, {kLeft}, u"abc", 1, 0, 0},
      {"Left at 0", 0, 30, 200, u"abc", 0, 0, {kLeft}, u"abc", 0, 0, 0},
      {"Left in mode 2 is ignored", 2, 30, 200, u"abc", 2, 0, {kLeft}, u"abc", 2, 0, 0},
      {"Right", 0, 30, 200, u"abc", 1, 0, {kRight}, u"abc", 2, 0, 0},
      {"Right at the end", 0, 30, 200, u"abc", 3, 0, {kRight}, u"abc", 3, 0, 0},
      {"Right in mode 2 is ignored", 2, 30, 200, u"abc", 1, 0, {kRight}, u"abc", 1, 0, 0},
      {"Up and Down are ignored", 0, 30, 200, u"abc", 1, 0, {kUp, kDown}, u"abc", 1, 0, 0},
      {"Backspace at the end", 0, 30, 200, u"abc", 3, 0, {kBs}, u"ab", 2, 0, 1},
      {"Backspace inside", 0, 30, 200, u"abc", 1, 0, {kBs}, u"bc", 0, 0, 1},
      {"Backspace at 0 removes nothing but notifies", 0, 30, 200, u"abc", 0, 0, {kBs}, u"abc", 0,
       0, 1},
      {"Backspace on an empty text", 0, 30, 200, u"", 0, 0, {kBs}, u"", 0, 0, 0},
      {"Delete inside", 0, 30, 200, u"abc", 1, 0, {kDel}, u"ac", 1, 0, 1},
      {"Delete at the end does nothing", 0, 30, 200, u"abc", 3, 0, {kDel}, u"abc", 3, 0, 0},
      {"the maximum length refuses", 0, 3, 200, u"abc", 3, 0, Keys(u"d"), u"abc", 3, 0, 0},
      {"a character without a glyph", 0, 30, 200, u"", 0, 0, Keys(u"a~b"), u"ab", 2, 0, 2},
      {"alphanumeric only", 0, 30, 200, u"", 0, 0, Keys(u"a-b c9"), u"abc9", 4, 0, 4, "a"},
      {"a locked control ignores every key", 0, 30, 200, u"abc", 1, 0,
       {'x', kBs, kDel, kEnd, kHome, 9, 13, 27}, u"abc", 1, 0, 0, "l"},
      // Width 40: the text with its caret "_" may not reach 34 pixels.
      {"no scrolling refuses at width - 6", 0, 30, 40, u"", 0, 0, Keys(u"abcdef"), u"abcd", 4, 0,
       6, "s"},
      // Width 60: 7 characters fit in 48 pixels; the caret at 10 scrolls by 3.
      {"scrolling into view", 0, 30, 60, u"", 0, 0, Keys(u"abcdefghij"), u"abcdefghij", 10, 3,
       10},
      {"End scrolls into view", 0, 30, 60, u"abcdefghij", 0, 0, {kEnd}, u"abcdefghij", 10, 3, 0},
      {"Left past the first visible scrolls back by 8", 0, 30, 60, twenty.c_str(), 10, 10, {kLeft},
       twenty.c_str(), 9, 2, 0},
      {"Backspace past the first visible scrolls back", 0, 30, 60, twenty.c_str(), 10, 10, {kBs},
       nineteen.c_str(), 9, 2, 1},
      {"Home resets the first visible", 0, 30, 60, twenty.c_str(), 12, 5, {kHome}, twenty.c_str(),
       0, 0, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* f = this->Field(c.width, 20, c.mode, c.maximum);
    TypeParam::SetText(*f, c.text);
    // Caret and first visible are set after the text, so the keys start from the row's own numbers
    // whatever SetText does to them.
    f->edit.caret = c.caret;
    f->edit.firstVisible = c.firstVisible;
    const std::string flags = c.flags;
    f->edit.alphanumericOnly = flags.find('a') != std::string::npos;
    f->edit.nameFilter = flags.find('n') != std::string::npos;
    f->edit.noScrolling = flags.find('s') != std::string::npos;
    f->edit.locked = flags.find('l') != std::string::npos;
    for (int32_t k : c.keys) f->HandleKey(k);
    EXPECT_EQ(TypeParam::Text(*f), std::u16string(c.wantText));
    EXPECT_EQ(f->edit.caret, c.wantCaret);
    EXPECT_EQ(f->edit.firstVisible, c.wantFirstVisible);
    EXPECT_EQ(this->window_->Count("changed"), c.wantChanged);
    // A locked control must not even pass on Tab, Enter and Escape (9, 13, 27), which an unlocked
    // one reports to its parent. The "changed" count alone would miss that.
    if (flags.find('l') != std::string::npos) {
      EXPECT_TRUE(this->window_->notices.empty());
    }
    // Field overwrites window_ for the next row, so this row's window has to go now, while the
    // pointer still leads to it.
    delete this->window_;
  }
}

// In this mode the keys change edit.value, not a text: a digit gives value * 10 + digit unless
// that passes the maximum, and Backspace drops the last digit.
TYPED_TEST(EditCoreTest, NumericMode) {
  struct Case {
    const char* name;
    int32_t maximum;
    int32_t value;
    std::vector<int32_t> keys;
    int32_t wantValue, wantCaret;
    int wantChanged;
  };
  // The first row runs 0, 1, 10, 100; the fourth key would make 1000 and is refused without a
  // notice; Backspace then gives 10. That is four notices, and the caret goes 1, 2, 3, 4 and back
  // to 3. The caret does not fall below 1: Delete on 55 leaves 5 with the caret still at 1. The
  // overflow rows need the limit tested before the multiplication can wrap, as 999999999 * 10 + 9
  // does not fit in 32 bits.
  const std::vector<Case> cases = {
      // Caret 1 after the shown "0"; each digit moves it on.
      {"100 then a refused 0 then Backspace", 100, 0, Join(Keys(u"1000"), {kBs}), 10, 3, 4},
      {"letters are refused", 100, 0, Keys(u"a-"), 0, 1, 0},
      {"Backspace at 0 does nothing", 100, 0, {kBs, kDel}, 0, 1, 0},
      {"Delete acts as Backspace", 100, 55, {kDel}, 5, 1, 1},
      {"Home and Left are ignored", 100, 12, {kHome, kLeft, kRight}, 12, 1, 0},
      {"End moves after the digits", 1000, 123, {kEnd}, 123, 3, 0},
      {"maximum 2^31 - 1 takes the largest value", INT32_MAX, 0, Keys(u"2147483647"), INT32_MAX,
       11, 10},
      {"no overflow past 2^31 - 1", INT32_MAX, 0, Keys(u"21474836479"), INT32_MAX, 11, 10},
      {"no overflow of a large value", INT32_MAX, 999999999, Keys(u"9"), 999999999, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* f = this->Field(200, 20, te::kNumericMode, c.maximum);
    // Setting the value directly leaves the caret at its starting 1, which is why the row with
    // 999999999 ends with caret 1 and End has to move it to 3 for 123.
    f->edit.value = c.value;
    for (int32_t k : c.keys) f->HandleKey(k);
    EXPECT_EQ(f->edit.value, c.wantValue);
    EXPECT_EQ(f->edit.caret, c.wantCaret);
    EXPECT_EQ(this->window_->Count("changed"), c.wantChanged);
    f->Redraw();  // the caret may stand past the digits: drawing stays inside them
    delete this->window_;
  }
}

TYPED_TEST(EditCoreTest, TabEnterAndEscapeGoToTheParentOnly) {
  auto* f = this->Field(200, 20, 0, 30);
  TypeParam::SetText(*f, u"ab");
  f->edit.caret = 1;
  for (int32_t k : {9, 13, 27}) f->HandleKey(k);
  // Comparing the whole list, not a count, also proves that these keys raise no "changed" notice
  // and arrive in order.
  EXPECT_EQ(this->window_->notices, (std::vector<std::string>{"tab", "enter", "escape"}));
  EXPECT_EQ(TypeParam::Text(*f), u"ab");
  EXPECT_EQ(f->edit.caret, 1);
}

TYPED_TEST(EditCoreTest, MaximumAndOwnerTextsAreClampedToTheCapacity) {
  // The maximum of 1000 is above the capacity of either form, so Maximum() has to answer with the
  // capacity. At 6 pixels a letter, 300 letters take 1800 pixels, so the width of 2000 is not what
  // stops the typing.
  auto* f = this->Field(2000, 20, 0, 1000);
  EXPECT_EQ(f->edit.Maximum(), TypeParam::Capacity());
  for (int i = 0; i < 300; ++i) f->HandleKey('a');
  EXPECT_EQ(int32_t(TypeParam::Text(*f).size()), TypeParam::Capacity());
  // Text set by the owner does not pass through HandleKey, so the cut to the capacity is checked
  // on this path separately.
  TypeParam::SetText(*f, std::u16string(300, u'b'));
  EXPECT_EQ(int32_t(TypeParam::Text(*f).size()), TypeParam::Capacity());
  // An owner's text is cut to the field's own maximum.
  f->SetMaximum(10);
  TypeParam::SetText(*f, std::u16string(300, u'c'));
  EXPECT_EQ(TypeParam::Text(*f), std::u16string(10, u'c'));
}

TYPED_TEST(EditCoreTest, AWrappedFieldRefusesWhatWouldOverflowItsHeight) {
  // The maximum of 100 is out of reach for 40 keys, so a refusal here comes from the height. Lines
  // wrap at 34 pixels, the width of 40 less 6.
  auto* f = this->Field(40, 30, 0, 100);
  f->edit.wrapped = 1;
  for (int i = 0; i < 40; ++i) f->HandleKey('a');
  const auto& text = f->Text();
  using Text = std::decay_t<decltype(text)>;
  const auto m = f->Metrics();
  // Guards the two height checks below: some letters must have gone in and some must have been
  // refused, or the limit was never reached.
  ASSERT_GT(text.size(), 3u);
  EXPECT_LT(text.size(), 40u);
  // The accepted text with its caret stays under the height of 30, and one more letter would reach
  // it. Together the two checks pin the exact point of refusal, not just some point before it.
  EXPECT_LT(m.WrappedHeight(text + Text(1, '_'), 34), 30);
  EXPECT_GE(m.WrappedHeight(text + Text(1, 'a') + Text(1, '_'), 34), 30);
  // All 40 keys notify the parent, though fewer than 40 letters went in.
  EXPECT_EQ(this->window_->Count("changed"), 40);
  f->Redraw();  // the caret placed in the wrapped text
}

TYPED_TEST(EditCoreTest, ThePasswordCaretStandsAfterTheStars) {
  auto* f = this->Field(200, 20, 0, 30);
  f->edit.password = 1;
  TypeParam::SetText(*f, u"abc");
  f->edit.caret = 3;
  // Three stars of 10 pixels, not three letters of 6.
  EXPECT_EQ(f->edit.CaretX(f->Metrics()), 30);
  // A press at x 21 lands after two stars (1 + 20 pixels).
  f->HandleLeftButtonDown(22, 5);
  // 22 lies past two stars (20 pixels) and short of three (30), so the caret goes to 2. Measured
  // as letters of 6 pixels, all three would fit and the caret would land at 3.
  EXPECT_EQ(f->edit.caret, 2);
  f->HandleLeftButtonUp(22, 5);
}

TYPED_TEST(EditCoreTest, APressPlacesTheCaretFromTheFirstVisible) {
  auto* f = this->Field(200, 20, 0, 30);
  TypeParam::SetText(*f, u"abcdefgh");
  f->edit.firstVisible = 2;
  // Field has already focused the control, so without this the focus check below would pass even
  // if the press took no focus.
  ReleaseFocus();
  f->HandleLeftButtonDown(14, 5);  // two letters fit in 13 pixels
  // Two letters take 12 pixels and a third would need 18, so the press lies two letters into the
  // visible part. The two letters scrolled out of view are added: 2 + 2 = 4.
  EXPECT_EQ(f->edit.caret, 4);
  EXPECT_EQ(FocusedGump.Get(), f);
  f->HandleLeftButtonUp(14, 5);
  // Numeric mode: after the last digit.
  auto* n = this->Field(200, 20, te::kNumericMode, 1000);
  n->edit.value = 123;
  n->HandleLeftButtonDown(1, 5);
  // The press is at the far left, yet the caret goes behind the last digit of 123: in this mode
  // the place of the press does not count.
  EXPECT_EQ(n->edit.caret, 3);
  n->HandleLeftButtonUp(1, 5);
}

TYPED_TEST(EditCoreTest, TheCaretPastAShortenedTextIsMeasuredWithinIt) {
  auto* f = this->Field(200, 20, 0, 30);
  TypeParam::SetText(*f, u"abcdefgh");
  f->edit.caret = 8;
  f->edit.firstVisible = 6;
  TypeParam::SetText(*f, u"ab");  // the owner shortens the text
  f->Redraw();
  // First visible 6 and caret 8 both lie beyond the two letters left. Kept within the text they
  // meet at its end, so there is no letter between them to measure and the result is 0.
  EXPECT_EQ(f->edit.CaretX(f->Metrics()), 0);
  f->HandleKey(kRight);
  f->HandleKey(kBs);
  // Backspace must remove the "b", the last letter there is, not reach for a position near the old
  // caret of 8.
  EXPECT_EQ(TypeParam::Text(*f), u"a");
}

// ---- what only one form does -------------------------------------------------------------

TEST_F(TextFieldTest, TheAsciiFormRefusesUnitsAboveFF) {
  auto* window = new NoticeWindow(0, 0, 300, 100);
  window->Link(nullptr);
  auto* a = new CInputControlGump(0, 0, 0, 200, 20, 0, 30, 1, 902, 1, 0, 0);
  a->Link(window);
  auto* w = new CUnicodeInputControlGump(0, 30, 0, 200, 20, 0, 30, 1, 0, 1, 0, 0);
  w->Link(window);
  // U+0141 would be 'A' in its low byte; U+4E00 has a glyph in Unicode font 1.
  for (int32_t k : {0x141, 0x4E00, 0x7A}) {
    a->HandleKey(k);
    w->HandleKey(k);
  }
  EXPECT_EQ(a->Text(), "z");
  EXPECT_EQ(w->Text(), u"\u4E00z");
  // Both controls share the window, so the count is a sum: one accepted key in the 8-bit form and
  // two in the wide one. A refused unit raises no notice.
  EXPECT_EQ(window->Count("changed"), 1 + 2);
}

TEST_F(TextFieldTest, TheNameFilterOfTheAsciiForm) {
  auto* a = new CInputControlGump(0, 0, 0, 300, 20, 0, 30, 1, 902, 1, 0, 0);
  a->Link(nullptr);
  a->edit.nameFilter = 1;
  for (int32_t k : Keys(u"O'Neil-Smith Jr.!?_9")) a->HandleKey(k);
  // The filter lets letters, digits, the apostrophe, the hyphen, the space and the full stop
  // through, and drops "!", "?" and "_".
  EXPECT_EQ(a->Text(), "O'Neil-Smith Jr.9");
}

TEST_F(TextFieldTest, TheUnicodeFormMeasuresInFont1WhateverFontIsCurrent) {
  // Font 0 is current and much narrower: the fit check still measures font 1.
  SelectUnicodeFont(0);
  auto* w = new CUnicodeInputControlGump(0, 0, 0, 40, 20, 0, 30, 9, 0, 1, 0, 0);
  w->Link(nullptr);
  w->edit.noScrolling = 1;
  for (int32_t k : Keys(u"abcdef")) w->HandleKey(k);
  // In font 1 "abcd_" takes 30 pixels, under the limit of 34, and "abcde_" takes 36. Measured in
  // the narrower font 0, more letters would get in.
  EXPECT_EQ(w->Text(), u"abcd");
  EXPECT_EQ(GetUnicodeFontIndex(), 0);  // put back after every measurement
}

TEST_F(TextFieldTest, AFitCheckRefusalRaisesOneRedrawAndOneNotice) {
  auto* window = new NoticeWindow(0, 0, 300, 100);
  window->Link(nullptr);
  auto* a = new CInputControlGump(0, 0, 0, 40, 20, 0, 30, 1, 902, 1, 0, 0);
  a->Link(window);
  a->SetText("abcd");
  a->edit.caret = 4;
  a->edit.noScrolling = 1;
  a->HandleKey('e');
  EXPECT_EQ(a->Text(), "abcd");
  // An owner must not read "changed" as proof of a new text: this refusal raises it with "abcd"
  // still in place.
  EXPECT_EQ(window->Count("changed"), 1);
}

// A window that destroys the control that tells it of a change.
class DestroyingWindow : public NoticeWindow {
 public:
  using NoticeWindow::NoticeWindow;
  // Deletes the child while the child's own HandleKey is still on the call stack, so the control
  // must not touch its members after raising the notice. The base class records the notice first,
  // while the child still exists.
  void HandleChildChanged(CGump* child) override {
    NoticeWindow::HandleChildChanged(child);
    delete child;
  }
};

TEST_F(TextFieldTest, AControlDestroyedByItsParentsNoticeIsLeftAlone) {
  auto* window = new DestroyingWindow(0, 0, 300, 100);
  window->Link(nullptr);
  auto* a = new CInputControlGump(0, 0, 0, 200, 20, 0, 30, 1, 902, 1, 0, 0);
  a->Link(window);
  SetFocusGump(a);
  // The raw pointer dangles once the window has deleted the control; the handle turns null
  // instead, so it is what the test may still ask.
  GumpHandle alive(a);
  a->HandleKey('x');
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_EQ(FocusedGump.Get(), nullptr);
  EXPECT_EQ(window->Count("changed"), 1);
}

// ---- clicks on the fake clock -----------------------------------------------------------

TEST_F(TextFieldTest, ADoubleClickRaisesTheMouseUpNoticeAndAHeldClickNothing) {
  auto* window = new NoticeWindow(0, 0, 300, 100);
  window->Link(nullptr);
  auto* a = new CInputControlGump(0, 0, 0, 200, 20, 0, 30, 1, 902, 0, 0, 0);
  a->Link(window);
  a->HandleLeftButtonDown(5, 5);
  a->HandleLeftButtonUp(5, 5);
  Advance(100);
  a->HandleMouseTick();
  a->HandleLeftButtonDown(5, 5);
  a->HandleLeftButtonUp(5, 5);
  // Each press raises "down", but of the two releases just the second raises "up". A lone click
  // therefore never reports "up".
  EXPECT_EQ(window->notices, (std::vector<std::string>{"down", "down", "up"}));
  EXPECT_EQ(a->click.clickCount, 0);
  // A first click held past the double-click time: the release raises nothing.
  window->notices.clear();
  a->HandleLeftButtonDown(5, 5);
  Advance(GetDoubleClickTime() + 1);
  // The tick is what notices that the button has been held past the double-click time; advancing
  // the clock alone does not set heldLong.
  a->HandleMouseTick();
  EXPECT_EQ(a->click.heldLong, 1);
  a->HandleLeftButtonUp(5, 5);
  a->HandleLeftButtonDown(5, 5);
  a->HandleLeftButtonUp(5, 5);
  // The quick click after the long hold counts as a first click. If the held one had been counted,
  // this list would end with an "up".
  EXPECT_EQ(window->notices, (std::vector<std::string>{"down", "down"}));
}

TEST_F(TextFieldTest, ASelectorAsksForItsDropDownUnlessEditableOrLocked) {
  auto* window = new NoticeWindow(0, 0, 300, 100);
  window->Link(nullptr);
  auto* a = new CInputControlGump(0, 0, 0, 200, 20, te::kSelectorMode, 30, 1, 902, 0, 1, 0);
  a->Link(window);
  auto* w = new CUnicodeInputControlGump(0, 30, 0, 200, 20, te::kSelectorMode, 30, 1, 0, 0, 0, 0);
  w->Link(window);
  a->HandleLeftButtonDown(3, 3);
  a->HandleLeftButtonUp(3, 3);
  w->HandleLeftButtonDown(3, 3);
  w->HandleLeftButtonUp(3, 3);
  // A single click is enough here, unlike the "up" notice, which needs a double click. Both forms
  // ask once each.
  EXPECT_EQ(window->Count("dropdown"), 2);
  a->edit.locked = 1;
  a->HandleLeftButtonDown(3, 3);
  a->HandleLeftButtonUp(3, 3);
  // The lock is lifted before editable is set, so each of the two conditions is shown to stop the
  // drop-down by itself.
  a->edit.locked = 0;
  a->editable = 1;
  a->HandleLeftButtonDown(3, 3);
  a->HandleLeftButtonUp(3, 3);
  EXPECT_EQ(window->Count("dropdown"), 2);
  EXPECT_EQ(FocusedGump.Get(), a);
}

// ---- target-mobile mode --------------------------------------------------------------

class TestMobile : public CWorldObject {
 public:
  bool IsMobile() const override { return true; }
};
// Keeps the base class's answer to IsMobile, which makes it the pick that the field refuses.
class TestItem : public CWorldObject {};

class TargetMobileTest : public TextFieldTest {
 protected:
  void SetUp() override {
    TextFieldTest::SetUp();
    window_ = new NoticeWindow(0, 0, 300, 100);
    window_->Link(nullptr);
    // The maximum of 10 matters to the tests below: a longer name in a reply has to be cut to it.
    field_ = new CInputControlGump(0, 0, 0, 136, 17, 0, 10, 1, 902, 0, 0, 0);
    field_->targetMobileMode = 1;
    field_->Link(window_);
  }
  // The clock does not move between the two clicks, so the second always falls within the
  // double-click time.
  void DoubleClick() {
    field_->HandleLeftButtonDown(5, 5);
    field_->HandleLeftButtonUp(5, 5);
    field_->HandleLeftButtonDown(5, 5);
    field_->HandleLeftButtonUp(5, 5);
  }
  NoticeWindow* window_ = nullptr;
  CInputControlGump* field_ = nullptr;
};

TEST_F(TargetMobileTest, ADoubleClickAsksForAPlayerWithTheTargetCursor) {
  testsupport::PrepareShownMessages();
  DoubleClick();
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:Select a player."));
  EXPECT_TRUE(TargetingFlag);
  EXPECT_EQ(GetCursorKind(), 19);
  EXPECT_EQ(GetPendingTargetCallback(), &OnTargetMobileForInput);
  EXPECT_EQ(GetPendingTargetKind(), 2);
  // The field is registered as waiting from the double click on, before a target has been picked.
  EXPECT_EQ(PendingTargetNameControl(), field_);
  EXPECT_EQ(window_->Count("up"), 1);
}

TEST_F(TargetMobileTest, UnderAnActiveTargetCursorADoubleClickOnlyNotifies) {
  testsupport::PrepareShownMessages();
  // Must come before the double click: the field then finds targeting in progress and starts no
  // request of its own, but still reports "up".
  SetTargetCursorOn();
  DoubleClick();
  EXPECT_FALSE(testsupport::HasShownMessage("ShowSystemMessage"));
  EXPECT_EQ(PendingTargetNameControl(), nullptr);
  EXPECT_EQ(window_->Count("up"), 1);
}

TEST_F(TargetMobileTest, ANonMobileIsRefusedAndTheCursorGoes) {
  testsupport::PrepareShownMessages();
  DoubleClick();
  TestItem item;
  // Calls the stored callback directly, as a finished pick would. It has to be fetched before the
  // refusal, which clears it.
  GetPendingTargetCallback()(&item);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:Not a mobile."));
  EXPECT_TRUE(field_->Text().empty());
  EXPECT_FALSE(TargetingFlag);
  EXPECT_EQ(GetCursorKind(), 17);
  EXPECT_EQ(GetPendingTargetCallback(), nullptr);
  // A pick of nothing is passed to the function itself, since no callback is pending any more. It
  // must neither crash nor change the field.
  OnTargetMobileForInput(nullptr);
  EXPECT_EQ(window_->Count("changed"), 0);
}

TEST_F(TargetMobileTest, TheNameReplyIsCutToTheFieldsMaximumAndClearsTheWait) {
  DoubleClick();
  field_->edit.value = 0;
  ASSERT_TRUE(DeliverNameToWaitingInput(std::string(30, 'N')));
  EXPECT_EQ(field_->Text(), std::string(10, 'N'));
  EXPECT_EQ(PendingTargetNameControl(), nullptr);
  // The first reply used up the wait, so a late one finds no field, returns false and leaves the
  // text alone.
  EXPECT_FALSE(DeliverNameToWaitingInput("Late"));
  EXPECT_EQ(field_->Text(), std::string(10, 'N'));
}

TEST_F(TargetMobileTest, AControlDestroyedFirstLeavesTheReplyNothingToFill) {
  testsupport::PrepareShownMessages();
  DoubleClick();
  delete field_;
  EXPECT_EQ(PendingTargetNameControl(), nullptr);
  EXPECT_FALSE(DeliverNameToWaitingInput("Somebody"));
  TestMobile mobile;
  // The callback is still pending after its field is gone. With no field to fill, even a real
  // mobile ends in the same message as a wrong pick, and the deleted control is not touched.
  GetPendingTargetCallback()(&mobile);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:Not a mobile."));
}

TEST_F(TargetMobileTest, TheServersCancelForgetsTheWaitingControl) {
  DoubleClick();
  ForgetWaitingNameInput();
  EXPECT_FALSE(DeliverNameToWaitingInput("Somebody"));
  EXPECT_TRUE(field_->Text().empty());
}

// ---- looks -------------------------------------------------------------------------------

int InkColumns(const GumpImage& image, uint16_t colour, int32_t top, int32_t bottom) {
  int n = 0;
  for (int32_t x = 0; x < image.width; ++x) {
    bool ink = false;
    // Counts columns that hold at least one pixel of exactly this colour in the rows from top up
    // to, but not including, bottom. That gives the inked width of a text whatever the shapes of
    // its letters.
    for (int32_t y = top; y < bottom && y < image.height; ++y) ink |= image.At(x, y) == colour;
    n += ink;
  }
  return n;
}

// Searches upwards from the bottom and returns the first row holding the colour, or -1 if there is
// none, so check that the colour was drawn before using the result as a coordinate.
int32_t LowestRow(const GumpImage& image, uint16_t colour) {
  for (int32_t y = image.height - 1; y >= 0; --y)
    for (int32_t x = 0; x < image.width; ++x)
      if (image.At(x, y) == colour) return y;
  return -1;
}

TEST_F(TargetMobileTest, PickingAMobileFillsTheFieldAndAsksForItsName) {
  DoubleClick();
  TestMobile mobile;
  mobile.serial = 0x00001234;
  GetPendingTargetCallback()(&mobile);
  // The text is a placeholder until the name arrives, while the value already holds the serial.
  // The field goes on waiting after the pick.
  EXPECT_EQ(field_->Text(), "(mobile)");
  EXPECT_EQ(field_->edit.value, 0x1234);
  EXPECT_EQ(window_->Count("changed"), 1);
  EXPECT_FALSE(TargetingFlag);
  EXPECT_EQ(PendingTargetNameControl(), field_);
  // The length of 9 is given because a plain literal would end at the first zero byte. The field
  // must cut there itself, so "junk" does not show.
  ASSERT_TRUE(DeliverNameToWaitingInput(std::string("Bob\0\0junk", 9)));
  EXPECT_EQ(field_->Text(), "Bob");
}

TEST_F(TextFieldTest, BackgroundArtFollowsTheState) {
  // Each art is filled with a colour equal to its own number, so one pixel tells which art was
  // drawn.
  for (int32_t art : {2443, 2444, 2445, 2446, 2447, 2448})
    testdata::RegisterSolidGumpArt(art, 60, 20, uint16_t(art & 0x7FFF));
  auto* a = new CInputControlGump(CInputControlGump::ArtForm{}, 0, 0, 0, 2443, 2448, 0, 30, 1, 902,
                                  1, 0, 0);
  a->Link(nullptr);
  EXPECT_EQ(a->width, 60);
  EXPECT_EQ(a->height, 21);
  // Fetches the image anew on each call, since a redraw may replace it. The pixel is the last
  // corner of the 60 by 20 art, away from the text.
  auto corner = [&] { return a->FrameImage(0)->At(59, 19); };
  EXPECT_EQ(corner(), 2443);
  a->edit.locked = 1;
  a->Redraw();
  EXPECT_EQ(corner(), 2448);
  // From here each art is added on top of the earlier states, which shows the order of precedence:
  // selected over hover, hover over empty, empty over locked.
  a->emptyArt = 2445;
  a->Redraw();
  EXPECT_EQ(corner(), 2445);
  a->hoverArt = 2446;
  a->HandleMouseOver(1, 1);
  EXPECT_EQ(corner(), 2446);
  a->selectedArt = 2447;
  a->selected = 1;
  a->Redraw();
  EXPECT_EQ(corner(), 2447);
  a->HandleMouseLeave();
  EXPECT_EQ(corner(), 2447);
  // The focused art turns back into the plain one when the focus goes.
  a->selected = 0;
  a->edit.locked = 0;
  a->emptyArt = 0;
  a->artId = 2444;
  SetFocusGump(a);
  ReleaseFocus();
  EXPECT_EQ(a->artId, 2443);
  EXPECT_EQ(corner(), 2443);
}

TEST_F(TextFieldTest, TheInputFieldDrawsItsFrameHuesAndRightArt) {
  for (int32_t art = 3000; art <= 3008; ++art) testdata::RegisterSolidGumpArt(art, 4, 4, 0x0421);
  testdata::RegisterSolidGumpArt(5000, 8, 8, 0x1234);
  SetFlatHue(10, 0x7C00);
  SetFlatHue(20, 0x001F);
  auto* f = new CInputFieldGump(0, 0, 0, 100, 20, 0, 30, 1, 902, 1, 0, 0);
  f->Link(nullptr);
  f->rightArt = 5000;
  f->hoverHue = 10;
  f->selectedHue = 20;
  f->SetText("abc");
  f->Redraw();
  const GumpImage& image = *f->FrameImage(0);
  EXPECT_EQ(image.At(0, 0), 0x0421);
  // The right art is 8 wide and ends 3 pixels before the edge: 100 - 8 - 3 = 89 is its first
  // column.
  EXPECT_EQ(image.At(100 - 8 - 3, 2), 0x1234);
  EXPECT_GT(InkColumns(image, kInk, 0, 20), 0);
  f->HandleMouseOver(1, 1);  // a hover hue alone changes the look
  EXPECT_GT(InkColumns(*f->FrameImage(0), 0x7C00, 0, 20), 0);
  f->selected = 1;
  f->Redraw();
  // Hover is still on, so the absence of its colour shows that the selected hue wins over it.
  EXPECT_EQ(InkColumns(*f->FrameImage(0), 0x7C00, 0, 20), 0);
  EXPECT_GT(InkColumns(*f->FrameImage(0), 0x001F, 0, 20), 0);
}

TEST_F(TextFieldTest, TheDropDownArrowFollowsTheBackgroundArt) {
  testdata::RegisterSolidGumpArt(2437, 5, 5, 0x0C0C);
  testdata::RegisterSolidGumpArt(5009, 3, 3, 0x0D0D);
  for (int32_t art : {2445, 2446, 2443}) testdata::RegisterSolidGumpArt(art, 80, 20, 0x0101);
  struct Case {
    int32_t art, x, y;
    uint16_t colour;
  };
  // The arrow's left edge depends on the background: 80 - 3 - 11 = 66 for 2445, 62 for 2446 and 68
  // for 2443, which also takes a different arrow art.
  for (const Case& c : {Case{2445, 80 - 3 - 11, 4, 0x0C0C}, Case{2446, 80 - 3 - 15, 4, 0x0C0C},
                        Case{2443, 80 - 3 - 9, 1, 0x0D0D}}) {
    SCOPED_TRACE(c.art);
    auto* a = new CInputControlGump(CInputControlGump::ArtForm{}, 0, 0, 0, c.art, c.art,
                                    te::kSelectorMode, 30, 1, 902, 0, 1, 0);
    a->Link(nullptr);
    a->SetText("ab");
    a->Redraw();
    EXPECT_EQ(a->FrameImage(0)->At(c.x, c.y), c.colour);
    // The pixel just left of the arrow must differ, which pins its left edge and not merely some
    // point inside it.
    EXPECT_NE(a->FrameImage(0)->At(c.x - 1, c.y), c.colour);
    a->edit.locked = 1;
    a->Redraw();
    EXPECT_NE(a->FrameImage(0)->At(c.x, c.y), c.colour);
    delete a;
  }
}

TEST_F(TextFieldTest, BothCaretColoursAndFont9StillDrawingInFont1) {
  SelectUnicodeFont(0);
  auto* w = new CUnicodeInputControlGump(0, 0, 0, 100, 20, 0, 30, 9, 88, 1, 0, 0);
  w->Link(nullptr);
  EXPECT_EQ(w->colour, 0x001F);  // colour 1 of entry 88
  w->SetText(u"ab");
  SetFocusGump(w);
  w->edit.caret = 2;
  w->Redraw();
  const GumpImage& image = *w->FrameImage(0);
  // Two glyphs of font 1 (5 wide) and the caret after them, all in the colour.
  EXPECT_EQ(InkColumns(image, 0x001F, 0, 20), 5 + 5 + 5);
  EXPECT_EQ(image.At(3 + 12, 2 + 2), 0x001F);  // the caret at the text's top line
  auto* n = new CUnicodeInputControlGump(0, 30, 0, 100, 20, te::kNumericMode, 1000, 9, 88, 1, 0, 0);
  n->Link(nullptr);
  n->edit.value = 7;
  SetFocusGump(n);
  n->Redraw();
  // The digit is drawn in the colour of entry 88, so the 5 columns found in the colour of entry
  // 902 are the caret alone. In text mode above, the caret had the text's colour.
  EXPECT_EQ(InkColumns(*n->FrameImage(0), 0x03E0, 0, 20), 5);  // colour 1 of entry 902
  // The 8-bit caret: "_" in hue 902 below the baseline.
  auto* a = new CInputControlGump(0, 60, 0, 100, 30, 0, 30, 1, 88 + 1, 1, 0, 0);
  a->Link(nullptr);
  SetFlatHue(89, 0x001F);
  a->SetText("ab");
  a->edit.caret = 2;
  SetFocusGump(a);
  a->Redraw();
  const GumpImage& ai = *a->FrameImage(0);
  // Letters in this font ink all 6 of their columns, so two give 12. The caret is counted apart,
  // as its hue differs from the text's.
  EXPECT_EQ(InkColumns(ai, 0x001F, 0, 30), 12);
  EXPECT_EQ(InkColumns(ai, kInk, 0, 30), 6);
  EXPECT_EQ(ai.At(3 + 12, LowestRow(ai, kInk)), kInk);
  EXPECT_GT(LowestRow(ai, kInk), LowestRow(ai, 0x001F));  // below the baseline
}

TEST_F(TextFieldTest, AHueOutsideTheTableTakesHue902AndAConvertedColourOn565) {
  // Both ends of the range are tried: an index past the table and a negative one fall back to the
  // colour of hue 902 instead of reading outside it.
  EXPECT_EQ(UnicodeControlColourOfHue(5000), 0x03E0);
  EXPECT_EQ(UnicodeControlColourOfHue(-1), 0x03E0);
  SetUse565(true);
  EXPECT_EQ(UnicodeControlColourOfHue(902), ConvertTo565(0x03E0));
  // The 565 switch outlives this control-free test unless put back, and later colour checks expect
  // unconverted values.
  SetUse565(false);
}

}  // namespace
