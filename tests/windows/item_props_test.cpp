// The item-properties popup and its icon window: the four display modes on
// the fake clock, the mode cycle by double clicks, the feature gate, the
// title colours, the frames and the refresh on a new property list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cliloc.h"
#include "core/config.h"
#include "core/features.h"
#include "core/language.h"
#include "core/options.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/support/art_writer.h"
#include "tests/support/english_clilocs.h"
#include "tests/support/font_writer.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/button.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "windows/item_props.h"
#include "windows/item_props_icon.h"
#include "world/properties.h"
#include "world/world_objects.h"
#include "tests/support/test_output.h"

namespace {

// Drives the item-properties popup through its display modes with a clock that moves only when a
// test says so. SetUp prepares a headless 640 x 480 screen, solid arts and two items whose
// property lists are already cached. A test picks a mode, creates the popup with Popup, calls
// ShowItemProperties and HideItemProperties as hover or click code would, and steps time with
// Advance before reading the popup's fields. The mode, the remembered position, the property cache
// and the pointer are global state, so TearDown resets them.
uint32_t g_Now = 100000;
uint32_t FakeNow() { return g_Now; }

// The digits echo the art ids, 0x0227 for art 227 and 0x1274 for 9274, so the value in a failed
// pixel check points to the art that was drawn instead.
constexpr uint16_t kMinimisedColour = 0x0227, kFollowColour = 0x0225, kClickColour = 0x0236;
constexpr uint16_t kBodyColour = 0x1274, kSideColour = 0x1203, kStripColour = 0x1204;

// Both serials carry the 0x40000000 bit that marks items; the mobile in the title colour test uses
// 0x456, below it.
constexpr uint32_t kRing = 0x40000020, kSword = 0x40000021;

// Each test starts in mode 2 with the feature on and no popup yet. The ring has a name and three
// property lines, the sword only a name, which gives one object with a body text and one without.
class ItemPropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is replaced before anything else is set up, so no timer can start from real time
    // and then be compared with g_Now.
    savedClock_ = g_ClockFn;
    g_ClockFn = FakeNow;
    g_Now = 100000;
    using namespace testsupport;
    LoadEnglishClilocs(dir_.Path(),
                       {{1041000, "ring"}, {1041001, "sword"}, {1060000, "Sharp"},
                        {1060001, "Light"}, {1060002, "Heavy"}, {1060003, "Blessed"}});
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"ItemPropsIcon", true);
    SetScreenResolution(640, 480);
    InitGumpSystem();
    EnsureBackBuffer();
    // Encoded once and reused by every test; the same bytes fill font slots 0 to 3 after the old
    // fonts are released.
    static const std::vector<uint8_t> font =
        testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    ReleaseUnicodeFonts();
    for (int i = 0; i <= 3; ++i) InstallUnicodeFont(i, font);
    testdata::RegisterSolidGumpArt(227, 20, 20, kMinimisedColour);
    testdata::RegisterSolidGumpArt(225, 22, 22, kFollowColour);
    testdata::RegisterSolidGumpArt(236, 24, 24, kClickColour);
    testdata::RegisterSolidGumpArt(9274, 8, 8, kBodyColour);
    testdata::RegisterSolidGumpArt(9203, 4, 4, kSideColour);
    testdata::RegisterSolidGumpArt(9204, 4, 4, kStripColour);
    testdata::RegisterSolidGumpArt(2710, 14, 14, 0x2710);
    testdata::RegisterSolidGumpArt(2711, 14, 14, 0x2711);
    ResetPointerState();
    ClearPropertyCache();
    // This flag switches the feature on. The edit-server setting below is a second way to do so
    // and is kept false, so the flag alone decides.
    SetCharacterListFlags(0x20);
    g_Config.hasEditServer = false;
    // Far outside the 640 x 480 screen, so a popup placed from it is clamped into the bottom-right
    // corner.
    SetItemPropsRememberedPosition(2000, 2000);
    SetItemPropsMode(2, false);
    ring_ = CreateItem(kRing, 0x108A, 0);
    sword_ = CreateItem(kSword, 0x0F5E, 0);
    // The first line inserted becomes the title and the later ones the body.
    InsertPropertyList(kRing, 1, 1041000, nullptr);
    InsertPropertyList(kRing, 1, 1060000, nullptr);
    InsertPropertyList(kRing, 1, 1060001, nullptr);
    InsertPropertyList(kRing, 1, 1060002, nullptr);
    InsertPropertyList(kSword, 1, 1041001, nullptr);
  }
  void TearDown() override {
    // Gumps go first, while the objects, fonts and art they may still refer to exist. The real
    // clock comes back last.
    ShutdownGumpSystem();
    ReleaseAllWorldObjects();
    ClearPropertyCache();
    ResetPointerState();
    ReleaseUnicodeFonts();
    FreeClilocTable();
    testdata::ClearRegisteredArt();
    testsupport::UseDataRoot("");
    SetCharacterListFlags(0);
    SetItemPropsMode(2, false);
    SetItemPropsRememberedPosition(2000, 2000);
    g_ClockFn = savedClock_;
  }
  // Creates the popup only if there is none, so repeated calls return the same one. Tests that
  // check a mode's starting form set the mode before the first call, because mode 1 begins
  // expanded and the others minimised.
  CItemPropGump* Popup() {
    CreateItemPropGumpIfMissing();
    return FindItemPropGump();
  }
  // Changing g_Now alone does nothing to the popup; the tick makes it compare its deadlines. There
  // is one tick after the whole step, not one per millisecond.
  void Advance(uint32_t ms) {
    g_Now += ms;
    TickItemProperties();
  }
  // Two presses within the double-click time, then past it.
  template <class G>
  void DoubleClick(G* gump) {
    // A press or release may change the mode and delete the gump, so the handle is asked again
    // before each later use of the raw pointer.
    GumpHandle alive(gump);
    gump->HandleLeftButtonDown(2, 2);
    gump->HandleLeftButtonUp(2, 2);
    g_Now += 10;
    if (!alive.Get()) return;
    gump->HandleLeftButtonDown(2, 2);
    if (!alive.Get()) return;
    gump->HandleLeftButtonUp(2, 2);
    // One millisecond past the limit, so the first press of the next call cannot pair with the
    // last one of this call.
    g_Now += GetDoubleClickTime() + 1;
  }

  testsupport::TempDir dir_;
  ClockFn savedClock_ = nullptr;
  CItem* ring_ = nullptr;
  CItem* sword_ = nullptr;
};

// The remembered 2000, 2000 is clamped for the 22 x 22 icon to 618, 458, and the clamped place is
// written back as the remembered one.
TEST_F(ItemPropsTest, LoginPopupIsMinimisedInTheCorner) {
  CItemPropGump* p = Popup();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->GetDebugName(), "new item Prop gump");
  EXPECT_TRUE(p->minimized);
  EXPECT_EQ(p->x, 640 - 22);
  EXPECT_EQ(p->y, 480 - 22);
  int32_t rx = 0, ry = 0;
  GetItemPropsRememberedPosition(rx, ry);
  EXPECT_EQ(rx, p->x);
  EXPECT_EQ(ry, p->y);
  // Frame 1 is read for the minimised form and frame 0 for the expanded one.
  EXPECT_EQ(p->FrameImage(1)->At(5, 5), kFollowColour) << "mode 2 draws art 225";
  CreateItemPropGumpIfMissing();
  int count = 0;
  // Walks all top-level windows, because a second create call must find the existing popup and not
  // link another.
  for (CGump* g = TopLevelHead(); g; g = g->next) count += g->IsItemPropGump();
  EXPECT_EQ(count, 1);
}

TEST_F(ItemPropsTest, FollowMouseWaitsForTheHoverDelay) {
  CItemPropGump* p = Popup();
  OnMouseMove(300, 200);
  // The second argument separates a click (true) from a hover (false). A hover only arms the delay
  // here, so the shown serial stays 0 until a tick passes it.
  ShowItemProperties(kRing, false, 1);
  // The delay is 400 ms and both sides are checked: nothing at 399, shown at 400.
  Advance(399);
  EXPECT_TRUE(p->minimized);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);
  Advance(1);
  ASSERT_FALSE(p->minimized);
  EXPECT_EQ(ItemPropertiesSerial(), kRing);
  EXPECT_EQ(p->x, 300 - p->width - 10) << "left of the pointer";
  EXPECT_EQ(p->y, 210) << "below it";
  // The name is stored as "ring" in lower case, so this also checks that the title is capitalised.
  EXPECT_EQ(p->titleText, u"<CENTER>Ring</CENTER>");
  EXPECT_NE(p->bodyText.find(u"Sharp"), std::u16string::npos);
  EXPECT_TRUE(p->hasBody);
  EXPECT_TRUE(p->bodyView->visible);
  // The icon keeps the minimised popup's place meanwhile.
  CItemPropertiesIconGump* icon = p->Icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->x, 640 - 22);
  int32_t sx = 0, sy = 0;
  // The saved position is where the popup returns when it minimises, so it must match the icon and
  // not the expanded popup beside the pointer.
  CItemPropGump::GetSavedPosition(sx, sy);
  EXPECT_EQ(sx, icon->x);
  // Expanded beside the pointer, it lets the pointer through.
  EXPECT_FALSE(p->HitTest(5, 5));

  // The hover ends: minimised back at the icon's place, the icon gone.
  HideItemProperties();
  EXPECT_TRUE(p->minimized);
  EXPECT_EQ(p->Icon(), nullptr);
  EXPECT_EQ(p->x, 640 - 22);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);

  // Another object restarts the delay.
  ShowItemProperties(kRing, false, 1);
  // The ring's 200 ms do not count for the sword: 200 + 200 shows nothing, and the sword appears
  // only after its own 200 + 199 + 1.
  Advance(200);
  ShowItemProperties(kSword, false, 1);
  Advance(200);
  EXPECT_TRUE(p->minimized);
  Advance(199);
  EXPECT_TRUE(p->minimized);
  Advance(1);
  EXPECT_EQ(ItemPropertiesSerial(), kSword);
}

// The usual place is left of and below the pointer with a gap of 10. At x 10 the left side would
// be negative, so the popup starts at 20 instead. At y 470 it would pass 480, so its bottom edge
// meets the pointer, this time without a gap.
TEST_F(ItemPropsTest, FollowMouseFlipsAtTheScreenEdges) {
  struct Case {
    const char* name;
    int32_t px, py;
    bool right, above;
  } cases[] = {
      {"middle", 320, 200, false, false},
      {"left edge", 10, 200, true, false},
      {"bottom edge", 320, 470, false, true},
      {"bottom-left corner", 10, 470, true, true},
  };
  CItemPropGump* p = Popup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnMouseMove(c.px, c.py);
    ShowItemProperties(kRing, false, 1);
    Advance(400);
    ASSERT_FALSE(p->minimized);
    EXPECT_EQ(p->x, c.right ? c.px + 10 : c.px - p->width - 10);
    EXPECT_EQ(p->y, c.above ? c.py - p->height : c.py + 10);
    // Minimise again, so that each case goes through the full delay and a fresh placement.
    HideItemProperties();
  }
}

TEST_F(ItemPropsTest, SingleClickLastsByThePropertyCount) {
  SetItemPropsMode(3, false);
  CItemPropGump* p = Popup();
  EXPECT_EQ(p->FrameImage(1)->At(5, 5), kClickColour);
  ASSERT_EQ(GetPropertyCount(kRing), 4);
  // A hover does nothing in this mode.
  ShowItemProperties(kRing, false, 1);
  Advance(1000);
  EXPECT_TRUE(p->minimized);
  // The popup is placed from the press point, so the press has to reach the pointer code before
  // the click is reported.
  OnLeftButtonDown(200, 150);
  OnLeftButtonUp(200, 150);
  ShowItemProperties(kRing, true, 1);
  ASSERT_FALSE(p->minimized);
  EXPECT_EQ(p->x, 200 - p->width - 10) << "beside the press point";
  EXPECT_EQ(p->y, 160);
  HideItemProperties();
  EXPECT_FALSE(p->minimized) << "the hover's end waits for the deadline";
  // Four properties keep the popup up for 5000 ms counted from the click; it is still there at
  // 4999.
  Advance(4999);
  EXPECT_FALSE(p->minimized);
  Advance(1);
  EXPECT_TRUE(p->minimized);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);
}

TEST_F(ItemPropsTest, SingleClickAsksForAStaleList) {
  SetItemPropsMode(3, false);
  Popup();
  // The list is cached but marked out of date, so showing the sword must queue a request. No shard
  // is connected here, so the pending set is what can be checked.
  FlagPropertyListStale(kSword);
  ASSERT_TRUE(IsPropertyListStale(kSword));
  ShowItemProperties(kSword, true, 1);
  EXPECT_EQ(PendingPropertyRequests().count(kSword), 1u);
}

TEST_F(ItemPropsTest, AlwaysUpFollowsAtOnceAndARightClickSwitchesToFollowMouse) {
  SetItemPropsMode(1, false);
  CItemPropGump* p = Popup();
  EXPECT_FALSE(p->minimized) << "mode 1 starts expanded";
  EXPECT_TRUE(p->minimizeButton->visible);
  ShowItemProperties(kRing, false, 1);
  // No Advance before this check: mode 1 changes objects without the hover delay.
  EXPECT_EQ(ItemPropertiesSerial(), kRing);
  // 278 x 144 is the smallest expanded size, which a short text such as the ring's must not
  // shrink.
  EXPECT_GE(p->width, 278);
  EXPECT_GE(p->height, 144);
  EXPECT_EQ(p->x + p->width, 640) << "the remembered corner, clamped";
  ShowItemProperties(kSword, false, 1);
  EXPECT_EQ(ItemPropertiesSerial(), kSword);
  // Unlike the popup that follows the mouse, this one takes the pointer, otherwise its button and
  // the right click could not work.
  EXPECT_TRUE(p->HitTest(10, 10));
  HideItemProperties();
  EXPECT_FALSE(p->minimized) << "the hover's end leaves it up";

  p->HandleRightButtonUp(10, 10);
  EXPECT_TRUE(p->minimized);
  EXPECT_EQ(ItemPropsMode, 2);
  // The switch also reaches the stored option, so the choice is kept as text and not only in the
  // mode variable.
  EXPECT_STREQ(GetStringOption(u"ItemPropsMode"), "Follow Mouse");
  EXPECT_FALSE(p->minimizeButton->visible);
}

TEST_F(ItemPropsTest, TheMinimiseButtonResetsTheView) {
  SetItemPropsMode(1, false);
  CItemPropGump* p = Popup();
  ShowItemProperties(kRing, false, 1);
  const int32_t bx = p->minimizeButton->x;
  // The button is placed from the right edge, so it has to follow the popup's width.
  EXPECT_EQ(bx, p->width - 21);
  p->minimizeButton->HandleLeftButtonDown(2, 2);
  p->minimizeButton->HandleLeftButtonUp(2, 2);
  EXPECT_TRUE(p->minimized);
  EXPECT_EQ(ItemPropsMode, 2);
}

TEST_F(ItemPropsTest, FourDoubleClicksOnThePopupReturnToTheFirstMode) {
  SetItemPropsMode(0, false);
  CItemPropGump* p = Popup();
  GumpHandle alive(p);
  // Starting from mode 0 the cycle is 1, 2, 3, 0. Only mode 1 leaves the popup expanded, which the
  // minimised check below relies on.
  const int32_t expected[] = {1, 2, 3, 0};
  for (int32_t mode : expected) {
    DoubleClick(p);
    ASSERT_TRUE(alive.Get());
    EXPECT_EQ(ItemPropsMode, mode);
    EXPECT_EQ(p->minimized != 0, mode != 1) << mode;
  }
  EXPECT_STREQ(GetStringOption(u"ItemPropsMode"), "At Icon");
}

TEST_F(ItemPropsTest, FourDoubleClicksOnTheIconReturnToTheFirstModeAndFreeIt) {
  SetItemPropsMode(2, false);
  CItemPropGump* p = Popup();
  const int32_t expected[] = {3, 0, 1, 2};
  for (int32_t mode : expected) {
    // The icon window normally exists only while a following popup is expanded, so the test makes
    // one and attaches it by hand for each step.
    auto* icon = new CItemPropertiesIconGump(p, 40, 40);
    icon->Link(nullptr);
    p->iconWindow = icon;
    GumpHandle held(icon);
    // Through the pointer, so the release runs inside the pointer code.
    for (int i = 0; i < 2; ++i) {
      // 45, 45 lies 5 pixels inside the icon placed at 40, 40.
      OnMouseMove(45, 45);
      OnLeftButtonDown(45, 45);
      OnLeftButtonUp(45, 45);
      g_Now += 10;
    }
    g_Now += GetDoubleClickTime() + 1;
    EXPECT_EQ(ItemPropsMode, mode);
    EXPECT_EQ(held.Get(), nullptr) << "the mode change removed the icon";
    EXPECT_EQ(p->iconWindow.Get(), nullptr);
    // Mode 1 leaves the popup expanded, and this right click minimises it but also moves the mode
    // on to 2. The next line sets it back to 1, so the following double click still gives the
    // expected 2.
    if (mode == 1) p->HandleRightButtonUp(1, 1);  // back to a minimised popup in mode 2
    if (mode == 1) SetItemPropsMode(1, false);
  }
  EXPECT_EQ(ItemPropsMode, 2);
}

TEST_F(ItemPropsTest, ADragPastFourPixelsMovesAndRemembers) {
  SetItemPropsMode(0, false);
  CItemPropGump* p = Popup();
  p->MoveTo(300, 300, 1, nullptr, 0);
  p->HandleLeftButtonDown(5, 5);
  // From 5, 5 this is four pixels on each axis, the largest move that still counts as a click. The
  // next move is ten to the right, so x becomes 310 and y stays 300.
  p->HandleCapturedMouseMove(9, 9);
  EXPECT_EQ(p->x, 300) << "four pixels stay a click";
  p->HandleCapturedMouseMove(15, 5);
  EXPECT_EQ(p->x, 310);
  // The release ends the drag; the remembered position is read after it.
  p->HandleLeftButtonUp(15, 5);
  int32_t rx = 0, ry = 0;
  GetItemPropsRememberedPosition(rx, ry);
  EXPECT_EQ(rx, 310);
  EXPECT_EQ(ry, 300);
  // At Icon expands at the remembered place.
  ShowItemProperties(kRing, false, 1);
  Advance(400);
  ASSERT_FALSE(p->minimized);
  EXPECT_EQ(p->x, 310);
  EXPECT_EQ(p->y, 300);
  EXPECT_EQ(p->Icon(), nullptr) << "only the following modes use the icon window";
}

TEST_F(ItemPropsTest, WithoutTheFeatureNothingShows) {
  SetCharacterListFlags(0);
  CItemPropGump* p = Popup();
  // The popup object is created even with the feature off; it is only kept invisible and out of
  // hit tests.
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->visible);
  ShowItemProperties(kRing, false, 1);
  Advance(1000);
  EXPECT_TRUE(p->minimized);
  EXPECT_FALSE(p->visible);
  EXPECT_EQ(ItemPropertiesSerial(), 0u);
  EXPECT_FALSE(p->HitTest(5, 5));
  // A direct server turns it on.
  g_Config.hasEditServer = true;
  // Visibility is worked out in the tick, so the setting takes effect only after time moves.
  Advance(1);
  EXPECT_TRUE(p->visible);
  g_Config.hasEditServer = false;
}

TEST_F(ItemPropsTest, WithoutTheIconOptionTheFollowingModesHideTheMinimisedPopup) {
  SetBoolOption(u"ItemPropsIcon", false);
  CItemPropGump* p = Popup();
  // The tick is what applies the icon option, hence a 1 ms step before each check of a minimised
  // popup.
  Advance(1);
  EXPECT_FALSE(p->visible) << "mode 2, minimised";
  OnMouseMove(300, 200);
  ShowItemProperties(kRing, false, 1);
  Advance(400);
  EXPECT_TRUE(p->visible);
  EXPECT_EQ(p->Icon(), nullptr) << "no icon window either";
  HideItemProperties();
  Advance(1);
  EXPECT_FALSE(p->visible);
  SetItemPropsMode(0, false);
  Advance(1);
  EXPECT_TRUE(p->visible) << "At Icon keeps the icon";
  SetBoolOption(u"ItemPropsIcon", true);
}

TEST_F(ItemPropsTest, ModesOutsideTheRangeGiveAtIcon) {
  // Valid modes are 0 to 3; 4 is the first value above them and -1 the first below.
  for (int32_t mode : {7, -1, 4, 1 << 30}) {
    SetItemPropsMode(mode, false);
    EXPECT_EQ(ItemPropsMode, 0) << mode;
  }
  SetItemPropsMode(3, true);
  EXPECT_STREQ(GetStringOption(u"ItemPropsMode"), "Single Click");
  // The option holds "Single Click" from the call before, so "At Icon" can only have been written
  // by this one.
  SetItemPropsMode(-1, true);
  EXPECT_STREQ(GetStringOption(u"ItemPropsMode"), "At Icon");
}

TEST_F(ItemPropsTest, TitleColoursFollowTheNotorietyHue) {
  struct Case {
    int32_t notoriety;
    uint16_t colour;
  } cases[] = {{1, 0x03FF}, {2, 0x03E0}, {3, 0x5AD6}, {4, 0x5AD6}, {5, 0x7DE0},
               {6, 0x5C00}, {7, 0x7FE0}, {0, 0x7FE0}, {8, 0x7FE0}};
  // TitleColour finds the mobile by serial at each call, so changing notoriety on this one object
  // is enough for all cases. Values 0 and 8 lie outside the known range and get the default, which
  // 7 shares.
  auto* m = new CMobile(0x456, 0x190, 0);
  for (const Case& c : cases) {
    m->notoriety = c.notoriety;
    EXPECT_EQ(CItemPropGump::TitleColour(0x456), c.colour) << c.notoriety;
  }
  EXPECT_EQ(CItemPropGump::TitleColour(kRing), 0x7FE0) << "an item";
  EXPECT_EQ(CItemPropGump::TitleColour(0x999), 0x7FE0) << "nothing";
}

TEST_F(ItemPropsTest, FramesOfTheTwoForms) {
  SetItemPropsMode(1, false);
  CItemPropGump* p = Popup();
  ShowItemProperties(kRing, false, 1);
  const GumpImage* framed = p->FrameImage(0);
  ASSERT_NE(framed, nullptr);
  const int32_t w = p->width, h = p->height;
  // The strip arts are 4 x 4, so points one pixel in from an edge fall on a strip, while 20, 40 is
  // well inside the body.
  EXPECT_EQ(framed->At(10, 1), kStripColour) << "top strip";
  EXPECT_EQ(framed->At(10, h - 2), kStripColour) << "bottom strip";
  EXPECT_EQ(framed->At(1, 40), kSideColour) << "left strip";
  EXPECT_EQ(framed->At(w - 2, 40), kSideColour) << "right strip";
  EXPECT_EQ(framed->At(20, 40), kBodyColour) << "body";

  SetItemPropsMode(2, false);
  OnMouseMove(400, 100);
  ShowItemProperties(kRing, false, 1);
  Advance(400);
  ASSERT_FALSE(p->minimized);
  const GumpImage* plain = p->FrameImage(0);
  // The same near-edge points that showed strips in mode 1 now show the body art.
  EXPECT_EQ(plain->At(1, 1), kBodyColour) << "one tiled background";
  EXPECT_EQ(plain->At(1, p->height - 2), kBodyColour);

  // Drawn on the screen: the popup's own pixels where no text is.
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  ASSERT_NE(d, nullptr);
  auto shown = [&](int32_t x, int32_t y) {
    // The frame is stored row by row, so a pixel's index is y times the width plus x.
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  };
  EXPECT_EQ(shown(p->x + 1, p->y + 1), kBodyColour);
  CGump* icon = p->Icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(shown(icon->x + 3, icon->y + 3), kFollowColour) << "the icon at the old place";
  const std::string dir = testsupport::TestOutputDir();
  EXPECT_TRUE(WriteLastFrameScreenshot(dir + "/item_properties_popup.png"));
}

TEST_F(ItemPropsTest, ANewListRefreshesTheShownObject) {
  SetItemPropsMode(1, false);
  CItemPropGump* p = Popup();
  ShowItemProperties(kSword, false, 1);
  EXPECT_NE(p->bodyText.find(u"No significant properties"), std::u16string::npos);
  const int32_t before = p->height;
  // n % 4 runs through the four texts three times, giving twelve lines to make the popup taller;
  // the long value below makes it wider.
  for (int32_t n = 0; n < 12; ++n) InsertPropertyList(kSword, 1, 1060000 + (n % 4), nullptr);
  InsertPropertyList(kSword, 1, 1060000, u"a long value that widens the popup past its edge");
  // Dropped only after all the lines are in, as when a whole list has arrived, and the popup must
  // show the new text by then.
  DropPropertyRequest(kSword);
  EXPECT_TRUE(p->hasBody);
  EXPECT_NE(p->bodyText.find(u"Sharp"), std::u16string::npos);
  // Not strictly greater, because the popup has a minimum height that may already have covered the
  // longer text.
  EXPECT_GE(p->height, before);
  EXPECT_LE(p->x + p->width, 640) << "clamped after growing";
  EXPECT_LE(p->y + p->height, 480);
  // Another object's list leaves the popup alone.
  const std::u16string body = p->bodyText;
  InsertPropertyList(kRing, 2, 1060003, nullptr);
  DropPropertyRequest(kRing);
  EXPECT_EQ(p->bodyText, body);
}

TEST_F(ItemPropsTest, AMissingObjectShowsNoData) {
  SetItemPropsMode(1, false);
  CItemPropGump* p = Popup();
  // No object and no property list exist for this serial, so both texts must be placeholders.
  ShowItemProperties(0x12345, false, 1);
  EXPECT_EQ(p->titleText, u"...");
  EXPECT_EQ(p->bodyText, u"No Data");
  EXPECT_FALSE(p->hasBody);
  EXPECT_TRUE(p->bodyView->visible) << "mode 1 keeps the body view";
}

}  // namespace
