// The object-help popup (the language switch, persistence, sticky places,
// centring, its handle) and the party chat window (first line, right click,
// layout, the resize button), and the popup end to end in a presented frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/options.h"
#include "platform/display.h"
#include "tests/support/message_writers.h"
#include "tests/ui/text_window_fixture.h"
#include "ui/button.h"
#include "ui/gump_manager.h"
#include "ui/popup_help.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "ui/resize.h"

namespace {

using namespace textwin_test;

// Tests two windows built from the same strips, scroll bar and line list: the help popup and the
// party chat. Most popup tests go through ShowAt, which moves the pointer and then asks for help,
// because the place of a popup follows from the pointer, the settings and the last dragged
// position. PopupHelpSettings, the remembered position and the chosen language are global, so
// SetUp saves or resets them and TearDown puts them back. Clicks and drags mostly enter through
// the pointer functions, so capture and hit testing take part, and the last test checks the
// presented pixels.
class PopupHelpTest : public TextWindowTest {
 protected:
  void SetUp() override {
    TextWindowTest::SetUp();
    // The languages are put back after every test: list German again.
    InitLanguages();
    ParseLanguageList(testsupport::LanguageListIff({{"DEU", 7, "German", "Germany"}}));
    // Saved before the reset below, so that TearDown can restore what was there before the test.
    savedSettings_ = PopupHelpSettings;
    savedPartyColour_ = GetColourOption(u"%PartyMessageColor");
    PopupHelpSettings = PopupHelpSettingsT{};
    ResetPopupHelpState();
    UseLanguage("DEU");
  }
  void TearDown() override {
    TextWindowTest::TearDown();
    PopupHelpSettings = savedSettings_;
    SetColourOption(u"%PartyMessageColor", savedPartyColour_);
    ResetPopupHelpState();
    UseLanguage("ENU");
  }
  static void UseLanguage(const char* code) { SetChosenLanguageCode(code); }
  static CPopupHelpGump* Popup() { return static_cast<CPopupHelpGump*>(PopupHelpGump.Get()); }
  // Gives the first line only, and an empty string both without a popup and for an empty list.
  // Tests that care about the difference check Popup() first.
  static std::u16string PopupText() {
    CPopupHelpGump* popup = Popup();
    return popup && !popup->lineList->Lines().empty() ? popup->lineList->Lines().front().text
                                                     : u"";
  }
  static void ShowAt(int32_t x, int32_t y, std::u16string_view text) {
    // The pointer has to move first: the popup reads its place from the pointer when it opens.
    OnMouseMove(x, y);
    ShowObjectHelpPopup(text);
  }
  static std::vector<uint16_t> Frame() {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    return d->LastFrame();
  }

 private:
  PopupHelpSettingsT savedSettings_;
  int32_t savedPartyColour_ = 0;
};

TEST_F(PopupHelpTest, TheLanguageDecidesUnlessTheConfigurationSwitchedItOff) {
  struct Case {
    const char* code;
    bool offByFile;
    uint8_t enabled;
  };
  const Case cases[] = {{"ENU", false, 0}, {"DEU", false, 1}, {"DEU", true, 0}, {"ENU", true, 0}};
  for (const Case& c : cases) {
    // The language check runs once until this reset, so without it every case after the first
    // would keep the first result.
    ResetPopupHelpState();
    PopupHelpSettings = PopupHelpSettingsT{};
    // A switch set by the configuration wins over the language: German with the file's 0 stays
    // off, although German alone turns the help on.
    if (c.offByFile) {
      PopupHelpSettings.enabled = 0;
      PopupHelpSettings.setByFile = 1;
    }
    UseLanguage(c.code);
    DetectNonEnglishClient();
    EXPECT_EQ(PopupHelpSettings.enabled, c.enabled) << c.code << c.offByFile;
    if (!c.offByFile) {
      EXPECT_EQ(GetBoolOption(u"PopupHelpEnabled"), c.enabled != 0) << c.code;
    }
    ShowAt(400, 300, u"help");
    EXPECT_EQ(PopupHelpGump.Get() != nullptr, c.enabled != 0) << c.code << c.offByFile;
    // In the cases that are off there is no popup and this deletes null, which C++ allows.
    delete PopupHelpGump.Get();
  }
  // It runs once: a later change of language changes nothing.
  ResetPopupHelpState();
  PopupHelpSettings = PopupHelpSettingsT{};
  UseLanguage("DEU");
  DetectNonEnglishClient();
  UseLanguage("ENU");
  DetectNonEnglishClient();
  EXPECT_EQ(PopupHelpSettings.enabled, 1);
}

TEST_F(PopupHelpTest, APersistentPopupKeepsItsTextAndAnotherOneIsReplaced) {
  ShowAt(400, 300, u"first");
  CPopupHelpGump* first = Popup();
  ASSERT_NE(first, nullptr);
  ShowAt(100, 100, u"second");
  EXPECT_EQ(Popup(), first);
  EXPECT_EQ(PopupText(), u"first");
  // Persistence is on in the default settings, so the second text was ignored above. Switched off,
  // the same request deletes the old popup and opens a new one, which the emptied handle proves.
  PopupHelpSettings.persistent = 0;
  GumpHandle old(first);
  ShowAt(100, 100, u"second");
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(PopupText(), u"second");
  // Its own death clears the reference.
  delete Popup();
  EXPECT_EQ(PopupHelpGump.Get(), nullptr);
}

// The popup is 160 x 100, so the pointer at (400, 300) gives (400 - 80, 300 - 50) = (320, 250). At
// (0, 0) the result (-80, -50) still shows enough and stands. At (700, 560) the centred (620, 510)
// is pulled back to (640 - 50, 480 - 50) = (590, 430).
TEST_F(PopupHelpTest, ThePopupIsCentredOnThePointerAndKeptOnScreen) {
  // A persistent popup would stay where the first case put it, so each case needs it off to get a
  // new one.
  PopupHelpSettings.persistent = 0;
  struct Case {
    int32_t px, py, x, y;
  };
  // A gump keeps at least 50 pixels of each side on the screen.
  const Case cases[] = {{400, 300, 320, 250}, {0, 0, -80, -50}, {700, 560, 590, 430}};
  for (const Case& c : cases) {
    ShowAt(c.px, c.py, u"help");
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->width, 160);
    EXPECT_EQ(Popup()->height, 100);
    EXPECT_EQ(Popup()->x, c.x) << c.px;
    EXPECT_EQ(Popup()->y, c.y) << c.px;
  }
}

TEST_F(PopupHelpTest, AStickyPopupOpensWhereTheLastOneWasDragged) {
  PopupHelpSettings.sticky = 1;
  PopupHelpSettings.persistent = 0;
  // Nothing moved yet: the first opens at the pointer, not centred.
  ShowAt(100, 100, u"first");
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(Popup()->x, 100);
  EXPECT_EQ(Popup()->y, 100);
  // Dragged by its top edge.
  OnLeftButtonDown(110, 102);
  // The press at (110, 102) is (10, 2) in the popup, on its top strip. The capture must be set by
  // now for the move to drag the window.
  ASSERT_NE(CapturedGump.Get(), nullptr);
  OnMouseMove(160, 132);
  UpdateMouseHover();
  OnLeftButtonUp(160, 132);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  // The pointer went from (110, 102) to (160, 132), so the popup moves by (50, 30) from (100,
  // 100).
  EXPECT_EQ(Popup()->x, 150);
  EXPECT_EQ(Popup()->y, 130);
  int32_t rx = 0, ry = 0;
  ASSERT_TRUE(GetRememberedPopupPosition(rx, ry));
  EXPECT_EQ(rx, 150);
  EXPECT_EQ(ry, 130);
  // The remembered place belongs to no popup and survives this delete. The next popup opens there
  // although the pointer is at (400, 300).
  delete Popup();
  ShowAt(400, 300, u"second");
  EXPECT_EQ(Popup()->x, 150);
  EXPECT_EQ(Popup()->y, 130);
}

// The list's image stays as large as the visible part, whatever the length of the text; the rest
// is reached through scrollRange. An image as tall as 20000 wrapped letters is never made.
TEST_F(PopupHelpTest, AHugeHelpTextLivesInTheFixedSizeList) {
  ShowAt(400, 300, std::u16string(20000, u'A'));
  ASSERT_NE(Popup(), nullptr);
  CTextLineListGump* list = Popup()->lineList;
  EXPECT_EQ(list->FrameImage(0)->width, 160 - 2 * kSideW - kArrowW);
  EXPECT_EQ(list->FrameImage(0)->height, 100 - 2 * kEdgeH);
  EXPECT_GT(list->scrollRange, 10000);
  // Scrolling to the end by the thumb's fraction stays in range.
  Popup()->HandleScrollBarMove(1, 1, Popup()->scrollBar);
  EXPECT_EQ(list->scrollPosition, list->scrollRange);
  Redraw();
}

TEST_F(PopupHelpTest, ARightClickAloneDoesNotCloseThePopup) {
  ShowAt(400, 300, u"help");
  GumpHandle popup(Popup());
  // The popup's own handler keeps it; the pointer code closes it when the
  // button goes up over it.
  int32_t lx = 400, ly = 300;
  // Gump handlers take coordinates relative to the gump, while the pointer functions further down
  // take screen coordinates.
  popup->ScreenToLocal(lx, ly);
  popup->HandleRightButtonUp(lx, ly);
  EXPECT_NE(popup.Get(), nullptr);
  EXPECT_EQ(PopupHelpGump.Get(), popup.Get());
  OnRightButtonDown(400, 300);
  OnRightButtonUp(400, 300);
  EXPECT_EQ(popup.Get(), nullptr);
  EXPECT_EQ(PopupHelpGump.Get(), nullptr);
}

// ---- party chat -----------------------------------------------------------------------

TEST_F(PopupHelpTest, ThePartyChatStartsWithItsCaptionInThePartyColour) {
  // Set before the window is made, since the caption is added and coloured during construction.
  // Lines added later by AddLine take the same option.
  SetColourOption(u"%PartyMessageColor", 368);
  auto* chat = new CPartyChatGump(1, 1, 200, 100, u"Party Chat");
  EXPECT_EQ(PartyChatGump.Get(), chat);
  ASSERT_EQ(chat->lineList->lineCount, 1);
  EXPECT_EQ(chat->lineList->Lines().front().text, u"Party Chat");
  EXPECT_EQ(chat->lineList->Lines().front().colour, 368);
  chat->AddLine(u"[Bob]: hi");
  EXPECT_EQ(chat->lineList->Lines().back().colour, 368);
  EXPECT_EQ(chat->lineList->background, 1);
  EXPECT_EQ(chat->lineList->maximumLines, 128);
  EXPECT_TRUE(chat->lineList->wrapped);
}

TEST_F(PopupHelpTest, ARightClickClosesThePartyChat) {
  auto* chat = new CPartyChatGump(1, 1, 200, 100, u"Party Chat");
  GumpHandle handle(chat);
  // The press lands on the line list, a child, and still closes the whole window.
  OnRightButtonDown(60, 40);  // over the line list
  OnRightButtonUp(60, 40);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(PartyChatGump.Get(), nullptr);
}

TEST_F(PopupHelpTest, ResizeLaysOutTheStripsTheListTheBarAndTheButton) {
  auto* chat = new CPartyChatGump(1, 1, 200, 100, u"Party Chat");
  chat->Resize(300, 200, 0);
  EXPECT_EQ(chat->width, 300);
  EXPECT_EQ(chat->height, 200);
  // Places are relative to the parent, so the strips start at 0 although the window stands at (1,
  // 1). Across the middle, left strip, bar, list and right strip add up to the full width of 300
  // with no gap or overlap.
  struct Expect {
    CGump* gump;
    int32_t x, y, w, h;
  };
  const Expect expected[] = {
      {chat->topStrip, 0, 0, 300, kEdgeH},
      {chat->bottomStrip, 0, 200 - kEdgeH, 300, kEdgeH},
      {chat->leftStrip, 0, kEdgeH, kSideW, 200 - 2 * kEdgeH},
      {chat->rightStrip, 300 - kSideW, kEdgeH, kSideW, 200 - 2 * kEdgeH},
      {chat->scrollBar, kSideW, kEdgeH, kArrowW, 200 - 2 * kEdgeH},
      {chat->lineList, kSideW + kArrowW, kEdgeH, 300 - 2 * kSideW - kArrowW, 200 - 2 * kEdgeH},
      {chat->resizeButton, 300 - kGripW - kSideW, 200 - kGripH - kEdgeH, kGripW, kGripH},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expect& e = expected[i];
    EXPECT_EQ(e.gump->x, e.x) << i;
    EXPECT_EQ(e.gump->y, e.y) << i;
    EXPECT_EQ(e.gump->width, e.w) << i;
    EXPECT_EQ(e.gump->height, e.h) << i;
  }
  // Measured within the scroll bar: the bar is 200 - 2 * kEdgeH high and its down arrow sits at
  // the very bottom.
  EXPECT_EQ(chat->scrollBar->downButton->y, 200 - 2 * kEdgeH - kArrowH);
  // A new size changes the wrapping and with it the range, so the list goes to its end again and
  // the latest line stays in view.
  EXPECT_EQ(chat->lineList->scrollPosition, chat->lineList->scrollRange);
}

TEST_F(PopupHelpTest, TheResizeButtonOpensTheResizeFrameForTheWindow) {
  auto* chat = new CPartyChatGump(1, 1, 200, 100, u"Party Chat");
  int32_t bx = 0, by = 0;
  // Turns the button's own corner (0, 0) into a screen point, which includes the window's place;
  // hence the 1 in both expected values.
  chat->resizeButton->LocalToScreen(bx, by);
  EXPECT_EQ(bx, 1 + 200 - kGripW - kSideW);
  EXPECT_EQ(by, 1 + 100 - kGripH - kEdgeH);
  OnLeftButtonDown(bx + 2, by + 2);
  OnLeftButtonUp(bx + 2, by + 2);
  // The click puts the resize frame on top of the window list. It covers the chat's place,
  // starting at (1, 1), and holds the capture, while the chat itself stays open underneath.
  auto* frame = dynamic_cast<CResizeGump*>(TopLevelHead());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->x, 1);
  EXPECT_EQ(frame->y, 1);
  EXPECT_EQ(frame->minimumWidth, 94);
  EXPECT_EQ(frame->minimumHeight, 98);
  EXPECT_EQ(frame->maximumWidth, 640);
  EXPECT_EQ(frame->maximumHeight, 479);
  EXPECT_EQ(frame->ownerWindow.Get(), chat);
  // The first size is the press point in the window's coordinates.
  EXPECT_EQ(frame->currentWidth, 200 - kGripW - kSideW + 2);
  // The press point's height is smaller than the minimum, so the frame starts at 98 instead.
  EXPECT_EQ(frame->currentHeight, std::max(100 - kGripH - kEdgeH + 2, 98));
  EXPECT_EQ(CapturedGump.Get(), frame);
  EXPECT_EQ(PartyChatGump.Get(), chat);
  delete frame;
}

// ---- end to end ---------------------------------------------------------------------------

TEST_F(PopupHelpTest, HelpTextAtThePointerShowsAFramedWrappedPopupInThePresentedFrame) {
  std::u16string text;
  while (text.size() < 300) text += u"word ";
  text.resize(300);
  ShowAt(400, 300, text);
  ASSERT_NE(Popup(), nullptr);
  Redraw();
  // The pointer minus half of 160 x 100 gives (320, 250), and the last pixel of the popup is at
  // +159, +99. The points just outside must still be 0.
  const int32_t left = 400 - 80, top = 300 - 50;
  // The frame: edges, sides and the bar's up arrow.
  EXPECT_EQ(Presented(left, top), kEdgeColour);
  EXPECT_EQ(Presented(left + 159, top + 99), kEdgeColour);
  EXPECT_EQ(Presented(left, top + 20), kSideColour);
  EXPECT_EQ(Presented(left + 159, top + 20), kSideColour);
  EXPECT_EQ(Presented(left + kSideW + 2, top + kEdgeH + 2), kUpColour);
  // Nothing outside it.
  EXPECT_EQ(Presented(left - 1, top), 0);
  EXPECT_EQ(Presented(left, top - 1), 0);
  EXPECT_EQ(Presented(left + 160, top + 99), 0);
  // The text in the popup's colour, wrapped into rows of 18 inside the list.
  const int32_t listLeft = left + kSideW + kArrowW, listTop = top + kEdgeH;
  const int32_t listRight = left + 160 - kSideW;
  int32_t rowsWithText = 0;
  for (int32_t row = 0; row < 5; ++row) {
    bool ink = false;
    // Looks along the top pixel row of each text line only, which is enough to tell a line with
    // letters from an empty one.
    for (int32_t x = listLeft; x < listRight; ++x) ink = ink || Presented(x, listTop + 18 * row) == 0x7FFF;
    rowsWithText += ink ? 1 : 0;
  }
  EXPECT_EQ(rowsWithText, 5);
  // No text pixel may reach the right strip; a line wrapped too late would show up here.
  for (int32_t y = top; y < top + 100; ++y) {
    for (int32_t x = listRight; x < left + 160; ++x) ASSERT_NE(Presented(x, y), 0x7FFF) << x << "," << y;
  }
  EXPECT_EQ(Presented(listLeft + 2, listTop), 0x7FFF);
  EXPECT_EQ(Presented(listLeft + 1, listTop), 0);  // the list's black background
  // A second text while it persists leaves the frame as it was.
  const std::vector<uint16_t> before = Frame();
  ShowAt(400, 300, u"another text");
  Redraw();
  EXPECT_EQ(Frame(), before);
}

}  // namespace
