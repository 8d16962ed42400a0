// The amount selector: typed digits, the slider, OK and Enter, the caret
// with the focus, and a pile that goes while the selector is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handlers/packet_handlers.h"
#include "tests/windows/inventory_fixture.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "ui/ascii_font.h"

namespace {

using namespace invtest;

// Each test opens an amount selector on a pile beside the player, drives it through its handlers,
// then compares its text, amount and slider with the 0x07 pick-up packets that reach the test
// link. The selector goes away when an amount is accepted, so tests that look at it afterwards
// hold a GumpHandle, which turns null, and not the bare pointer.
class StackTest : public InventoryTest {
 protected:
  // An accepted amount can leave this global set, so it is cleared before the base fixture takes
  // its own state down.
  void TearDown() override {
    g_PickedUpItem = PickedUpItemState{};
    InventoryTest::TearDown();
  }
  // The serial is fixed so that tests can name the pile again, in a lookup or in a delete packet.
  CStackGump* Open(uint16_t amount) {
    pile = Item(0x40000800, kX + 1, kY, 0, kPileGraphic, amount);
    auto* selector = new CStackGump(100, 100, pile);
    selector->Link(nullptr);
    return selector;
  }
  CItem* pile = nullptr;
};

TEST_F(StackTest, TypedDigits) {
  struct Case {
    const char* what;
    uint16_t maximum;
    std::string keys;  // '\b' for Backspace, '\r' for Enter
    std::string text;
    int32_t amount;
    // Enter ends a row: the window closes, and a pick-up of the amount is
    // sent unless it is 0.
    bool accepted = false;
  };
  // With a maximum of 20, "25" takes the 2 and refuses the 5, since 25 is over 20, and the 2
  // stays. An empty text counts as amount 0.
  const std::vector<Case> cases = {
      {"the whole pile shows first", 20, "", "20", 20},
      {"the first digit replaces it", 20, "7", "7", 7},
      {"digits append", 120, "12", "12", 12},
      {"'0' cannot start", 20, "05", "5", 5},
      {"a digit over the maximum is refused", 20, "25", "2", 2},
      {"zero inside is fine", 120, "101", "101", 101},
      {"Backspace removes the last", 120, "12\b", "1", 1},
      {"Backspace first empties, amount 0", 20, "\b", "", 0},
      {"Backspace on empty stays 0", 20, "\b\b", "", 0},
      {"other keys do nothing", 20, "a", "20", 20},
      {"of 250: '0' first keeps the text empty", 250, "0", "", 0},
      {"of 250: \"251\" refuses the 1", 250, "251", "25", 25},
      {"of 250: Backspace on an empty text leaves 0", 250, "\b\b", "", 0},
      {"of 250: Enter accepts", 250, "40\r", "40", 40, true},
      {"of 250: accepting 0 sends nothing", 250, "\b\r", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lifts sent by an earlier row would otherwise be counted in this one.
    link->ClearReceived();
    CStackGump* selector = Open(c.maximum);
    GumpHandle handle(selector);
    for (char k : c.keys) {
      // Enter closes the selector, so the text and amount are checked first and the key is sent
      // further down.
      if (k == '\r') break;
      selector->HandleKey(k == '\b' ? 8 : k);
    }
    EXPECT_EQ(selector->text, c.text);
    EXPECT_EQ(selector->amount, c.amount);
    // The slider lands at (amount, maximum).
    CThumbGump probe(0, 0, 0, 0, nullptr, 2117);
    // The probe gets the slider's own travel limits, so SetPosition must put both thumbs at the
    // same x for the same amount.
    probe.minimumX = selector->slider->minimumX;
    probe.maximumX = selector->slider->maximumX;
    probe.SetPosition(c.amount, c.maximum);
    // Rows that leave the opening text untouched skip the slider check.
    if (!c.keys.empty() && c.keys != "a") {
      EXPECT_EQ(selector->slider->x, probe.x);
    }
    if (c.accepted) {
      selector->HandleKey(13);
      EXPECT_EQ(handle.Get(), nullptr);
      const auto lifts = Got(0x07);
      // Accepting 40 sends one lift with 40 at byte 5, behind the id and the four-byte serial;
      // accepting 0 closes the window and sends nothing.
      ASSERT_EQ(lifts.size(), c.amount ? 1u : 0u);
      if (c.amount) {
        EXPECT_EQ(U16At(lifts[0], 5), c.amount);
      }
      // The next row must start with nothing picked up and no drag window left over from this
      // lift.
      g_PickedUpItem = PickedUpItemState{};
      if (CGump* drag = DragGump.Get()) delete drag;
    } else {
      delete selector;
    }
    // A lift takes the pile off the world.
    if (CItem* still = FindObjectBySerial(0x40000800)) still->Release();
  }
}

TEST_F(StackTest, TheSliderGivesTheMaximumAtItsEndAndHalfWay) {
  CStackGump* selector = Open(21);
  const int32_t span = selector->slider->Span();
  selector->HandleThumbMove(span, span, selector->slider);
  EXPECT_EQ(selector->amount, 21);
  EXPECT_EQ(selector->text, "21");
  selector->HandleThumbMove(span / 2, span, selector->slider);
  // The division drops the remainder: on a span of 100, half way would give 50 * 21 / 100 = 10.
  EXPECT_EQ(selector->amount, (span / 2) * 21 / span);
  selector->HandleThumbMove(0, span, selector->slider);
  EXPECT_EQ(selector->amount, 0);
  // A track without room changes nothing.
  selector->HandleThumbMove(5, 0, selector->slider);
  EXPECT_EQ(selector->amount, 0);
  EXPECT_EQ(selector->text, "0");
  // Typing moves the slider to the amount.
  selector->HandleKey('2');
  // The two digits make 21, the maximum, so the thumb has to stand at the full span.
  selector->HandleKey('1');
  EXPECT_EQ(selector->slider->Offset(), span);
}

TEST_F(StackTest, OkWithZeroOnlyClosesAndEnterAccepts) {
  CStackGump* selector = Open(20);
  GumpHandle handle(selector);
  // Backspace on the untouched text empties it, which makes the amount 0 before Enter.
  selector->HandleKey(8);
  selector->HandleKey(13);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(Sent(0x07), 0u);
  selector = Open(20);
  selector->HandleKey('7');
  OnStackAccept(selector);
  const auto lifts = Got(0x07);
  ASSERT_EQ(lifts.size(), 1u);
  EXPECT_EQ(U16At(lifts[0], 5), 7);
  EXPECT_NE(DragGump.Get(), nullptr);
}

TEST_F(StackTest, TheCaretShowsOnlyWithTheFocus) {
  CStackGump* selector = Open(20);
  // Font 1 draws 6-pixel blocks: "20" ends before x 42, the caret lies right of it.
  auto caretAt = [&] {
    // All rows are scanned, so the check depends on the caret's column range and not on its
    // height.
    for (int32_t y = 0; y < selector->height; ++y)
      for (int32_t x = 42; x < 70; ++x)
        if (Pixel(selector, x, y) == 0x7FFF) return true;
    return false;
  };
  ASSERT_EQ(FocusedGump.Get(), selector);
  EXPECT_TRUE(caretAt());
  ReleaseFocus();
  // The selector is drawn again after each change of focus, before its pixels are read.
  selector->Draw(GumpRect{0, 0, 0, 0});
  EXPECT_FALSE(caretAt());
  SetFocusGump(selector);
  selector->Draw(GumpRect{0, 0, 0, 0});
  EXPECT_TRUE(caretAt());
}

TEST_F(StackTest, APileThatGoesLeavesNothingToPickUp) {
  CStackGump* selector = Open(20);
  GumpHandle handle(selector);
  // A nonzero amount matters here: with 0 no pick-up would be sent anyway and the last check would
  // prove nothing.
  selector->HandleKey('5');
  worldtest::Body b;
  b.u32(0x40000800);
  HandleDeleteObjectPacket(worldtest::Packet(0x1D, b));
  // The selector may close with its pile or outlive it; if it is still there, accepting must close
  // it without a pick-up.
  if (CGump* still = handle.Get()) static_cast<CStackGump*>(still)->Accept();
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(Sent(0x07), 0u);
}

TEST_F(StackTest, LiftingAPileWithoutShiftOpensTheSelectorAtThePointer) {
  CItem* heap = Item(0x40000801, kX + 1, kY, 0, kPileGraphic, 20);
  Move(300, 250);
  PickUpItem(heap, 0);
  EXPECT_EQ(Sent(0x07), 0u);
  CGump* selector = heap->amountWindow.Get();
  ASSERT_NE(selector, nullptr);
  int32_t mx = 0, my = 0;
  GetMousePosition(mx, my);
  // With the pointer at (300, 250) the window opens at (250, 213).
  EXPECT_EQ(selector->x, mx - 50);
  EXPECT_EQ(selector->y, my - 37);
  Key(platform::vk::kShift, true);
  delete selector;
  PickUpItem(heap, 0);
  EXPECT_EQ(Sent(0x07), 1u) << "with Shift the whole pile at once";
}

TEST_F(StackTest, TheTextSitsAt29AndTheAscent) {
  CStackGump* selector = Open(250);
  // The caret is drawn in the same colour as the text, so it is switched off before the ink is
  // measured.
  ReleaseFocus();
  selector->Draw(GumpRect{0, 0, 0, 0});
  int32_t w = 0, h = 0, ascent = 0;
  MeasureAsciiText(1, "Aq", w, h, ascent);
  const GumpImage* image = selector->FrameImage(0);
  // The first column and row of ink.
  int32_t left = 1000, top = 1000;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width; ++x)
      if (image->At(x, y) == 0x7FFF) {
        // Left and top are tracked separately and may come from different pixels. With no ink at
        // all both stay 1000 and the checks fail.
        left = std::min(left, x);
        top = std::min(top, y);
      }
  EXPECT_EQ(left, 29);
  // The baseline at 42 + ascent puts the tops of the glyphs at y 42.
  EXPECT_EQ(top, 42);
  EXPECT_GT(ascent, 0);
}

}  // namespace
