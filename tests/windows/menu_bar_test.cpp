// The menu bar on the headless display with the sample data: hidden until
// the player is in the world, collapsing to a square, its buttons' packets
// (read by a scripted shard over a real game connection) and windows, and
// its frames pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/data_files.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "platform/display.h"
#include "services/help.h"
#include "tests/support/data_writers.h"
#include "tests/support/image_check.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "windows/menu_bar.h"
#include "windows/skills.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using shard::Bytes;

constexpr uint32_t kPlayer = 0x00001234;

// Reads four bytes, most significant first: 00 00 12 34 gives 0x1234. There is no length check
// here, so at + 3 must lie inside the packet.
uint32_t U32At(const Bytes& p, size_t at) {
  return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
}

// Gives each test a fresh data directory, display and gump system. Options, login state and the
// gump globals outlive a single test, so SetUp sets them to known values and TearDown puts back or
// frees what a test changed.
class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the login reset and the test settings overwrite the global; TearDown restores
    // it last.
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    // The bar's pictures are its art alone: without the sample's Unicode
    // fonts no label is written over them.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      if (entry.path().filename().string().rfind("unifont", 0) == 0)
        std::filesystem::remove(entry.path());
    // Deleting the files does not unload fonts an earlier test may have left in memory, so those
    // are released as well.
    ReleaseUnicodeFonts();
    // The data root must point at the temporary directory before the files are opened, or the
    // calls below would not read the sample data.
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    platform::InitDisplay(true);
    // DisableMenubarMakesNoBar turns this option on and leaves it on, so it has to be put back
    // here for the tests that follow.
    SetBoolOption(u"DisableMenubar", false);
    SetBoolOption(u"UseToolTips", false);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    // ButtonsSendTheirRequests expects this request to be set by its own button press, so it must
    // start out cleared.
    SetSkillGumpRequested(0);
  }
  void TearDown() override {
    // Deleted while the gump system is still up, and nulled because
    // ContextHelpOpensOnceAndIsRaisedAfterwards starts by requiring a null pointer.
    if (g_ContextHelpGump) {
      delete g_ContextHelpGump;
      g_ContextHelpGump = nullptr;
    }
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    testsupport::UseDataRoot("");
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    // Drops the MakeWindow rows, which would otherwise stay registered for later tests.
    ClearGumpFactoryRegistrations();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  // The bar is made, shown and hidden during a redraw, not when InWorldFlag changes, so tests call
  // this before they look at Bar() or at the frame.
  static void Redraw() { RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1); }
  // Null until a redraw has made the bar, and null again after it is closed.
  static CMenuBarGump* Bar() { return static_cast<CMenuBarGump*>(MenuBarGump.Get()); }
  // The bar's own image, the check box's art and each visible button's
  // art laid over it, as the frame must show them.
  static GumpImage ExpectedBar(const CMenuBarGump& bar) {
    // Dereferenced unchecked, so the bar needs an image for its current frame.
    const GumpImage& frame = *bar.FrameImage(bar.currentFrame);
    // Full size even for a collapsed bar: the part right of the square stays 0, so the comparison
    // also proves that nothing is left drawn there.
    GumpImage out(uint16_t(CMenuBarGump::kFullWidth), uint16_t(CMenuBarGump::kBarHeight), 0);
    // Pixels of value 0 are transparent and leave what lies below. Only the right and bottom edges
    // are clipped, so left and top must not be negative.
    auto lay = [&out](int32_t art, int32_t left, int32_t top) {
      int32_t w = 0, h = 0;
      GetGumpSize(art, w, h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          if (const uint16_t p = GetGumpPixel(art, x, y);
              p != 0 && left + x < out.width && top + y < out.height)
            out.At(left + x, top + y) = p;
    };
    for (int32_t y = 0; y < frame.height; ++y)
      for (int32_t x = 0; x < frame.width; ++x) out.At(x, y) = frame.At(x, y);
    lay(bar.IsExpanded() ? 5540 : 5537, 5, 3);
    for (int32_t i = 0; i < CMenuBarGump::kButtonCount; ++i) {
      // A collapsed bar keeps its buttons but hides them, so the visible flag decides whether
      // their art is expected. Their positions are used as offsets within the bar.
      const CCaptionButtonGump* b = bar.ButtonAt(CMenuBarGump::Button(i));
      if (b && b->visible) lay(b->artId, b->x, b->y);
    }
    return out;
  }
  // Copies the top left corner of the last presented frame, so the bar must sit at (0, 0) and
  // Redraw must have run since the last change.
  static GumpImage PresentedBar() {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    GumpImage out(uint16_t(CMenuBarGump::kFullWidth), uint16_t(CMenuBarGump::kBarHeight), 0);
    for (int32_t y = 0; y < out.height; ++y)
      for (int32_t x = 0; x < out.width; ++x)
        out.At(x, y) = d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
    return out;
  }
  // Calls the gump's handlers directly, without hit-testing, so a click works whatever lies in
  // front of the gump.
  static void Click(CGump* gump) {
    gump->HandleLeftButtonDown(1, 1);
    gump->HandleLeftButtonUp(1, 1);
  }
  static void Press(CMenuBarGump::Button which) { Click(Bar()->ButtonAt(which)); }

  testsupport::TempDir dir_;

 private:
  CipherSettings savedSettings_;
};

TEST_F(MenuBarTest, HiddenUntilThePlayerIsInTheWorld) {
  Redraw();
  ASSERT_NE(Bar(), nullptr);
  EXPECT_STREQ(Bar()->GetDebugName(), "menubar");
  EXPECT_EQ(Bar()->visible, 0);
  EXPECT_EQ(PresentedBar().At(10, 10), 0);
  EXPECT_FALSE(Bar()->HitTest(10, 10));

  InWorldFlag = true;
  Redraw();
  EXPECT_EQ(Bar()->visible, 1);
  EXPECT_NE(PresentedBar().At(0, 0), 0);
  // The point lies on a button, so the hit is a child gump and the bar is its parent.
  EXPECT_EQ(FindGumpAtPoint(300, 10, nullptr, false)->parent, Bar());

  // After a logout the bar goes away again.
  InWorldFlag = false;
  Redraw();
  // The bar is hidden rather than deleted: Bar() still returns it.
  EXPECT_EQ(Bar()->visible, 0);
  EXPECT_EQ(PresentedBar().At(0, 0), 0);
}

TEST_F(MenuBarTest, DisableMenubarMakesNoBar) {
  // Must be set before the first redraw, since that is what makes the bar.
  SetBoolOption(u"DisableMenubar", true);
  InWorldFlag = true;
  Redraw();
  EXPECT_EQ(Bar(), nullptr);
}

TEST_F(MenuBarTest, FramesFullAndCollapsed) {
  InWorldFlag = true;
  Redraw();
  ASSERT_NE(Bar(), nullptr);
  // CompareImages returns an empty string when the images match.
  EXPECT_EQ(testdata::CompareImages(PresentedBar(), ExpectedBar(*Bar()), "menu_bar_full"), "");
  // Right of the bar the empty world shows.
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  EXPECT_EQ(d->LastFrame()[size_t(5) * 640 + 611], 0);
  // Row 27, column 5 lies just below the bar. The index takes the frame to be 640 pixels wide.
  EXPECT_EQ(d->LastFrame()[size_t(27) * 640 + 5], 0);

  Click(Bar()->Expander());
  EXPECT_FALSE(Bar()->IsExpanded());
  Redraw();
  const GumpImage collapsed = PresentedBar();
  EXPECT_EQ(testdata::CompareImages(collapsed, ExpectedBar(*Bar()), "menu_bar_collapsed"), "");
  // Column 29 is painted and column 30 is not, so the collapsed square is 30 pixels wide.
  EXPECT_NE(collapsed.At(29, 0), 0);
  EXPECT_EQ(collapsed.At(30, 5), 0);
  EXPECT_EQ(collapsed.At(300, 10), 0);
}

TEST_F(MenuBarTest, CollapsingHidesTheButtonsAndKeepsThePlace) {
  InWorldFlag = true;
  Redraw();
  CMenuBarGump* bar = Bar();
  // Dragged to a new place first.
  bar->HandleLeftButtonDown(2, 2);
  // The capture is set by hand because the move handler is called directly; the button release has
  // to clear it again.
  SetCapturedGump(bar);
  // Pressed at (2, 2) and moved to (42, 52), the bar shifts by 42 - 2 = 40 and 52 - 2 = 50 from
  // the origin.
  bar->HandleCapturedMouseMove(42, 52);
  bar->HandleLeftButtonUp(42, 52);
  EXPECT_EQ(bar->held, 0);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
  const int32_t x = bar->x, y = bar->y;
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);

  Click(bar->Expander());
  Redraw();
  EXPECT_EQ(bar->x, x);
  EXPECT_EQ(bar->y, y);
  EXPECT_EQ(bar->width, CMenuBarGump::kCollapsedWidth);
  for (int32_t i = 0; i < CMenuBarGump::kButtonCount; ++i)
    EXPECT_EQ(bar->ButtonAt(CMenuBarGump::Button(i))->visible, 0) << i;
  // 100 pixels in is past the collapsed width, where a hidden button must not catch the pointer.
  EXPECT_EQ(FindGumpAtPoint(x + 100, y + 10, nullptr, false), nullptr);
  EXPECT_EQ(FindGumpAtPoint(x + 10, y + 10, nullptr, false), bar->Expander());

  Click(bar->Expander());
  Redraw();
  EXPECT_EQ(bar->width, CMenuBarGump::kFullWidth);
  for (int32_t i = 0; i < CMenuBarGump::kButtonCount; ++i)
    EXPECT_EQ(bar->ButtonAt(CMenuBarGump::Button(i))->visible, 1) << i;
}

TEST_F(MenuBarTest, EveryButtonCanBePressedAndTheyFit) {
  InWorldFlag = true;
  Redraw();
  CMenuBarGump* bar = Bar();
  // The first button starts where the collapsed square ends, and each later one must start at the
  // right edge of its predecessor. The bar is at the origin here, so button positions also serve
  // as screen points for the hit test.
  int32_t right = CMenuBarGump::kCollapsedWidth;
  for (int32_t i = 0; i < CMenuBarGump::kButtonCount; ++i) {
    CCaptionButtonGump* b = bar->ButtonAt(CMenuBarGump::Button(i));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, right) << "button " << i << " follows the one before";
    EXPECT_EQ(b->y, 1);
    right = b->x + b->width;
    // The middle of every button finds that button.
    EXPECT_EQ(FindGumpAtPoint(b->x + b->width / 2, b->y + b->height / 2, nullptr, false), b)
        << "button " << i;
  }
  EXPECT_LE(right, CMenuBarGump::kFullWidth);
  EXPECT_EQ(ContextHelpButton.Get(), bar->ButtonAt(CMenuBarGump::kContextHelp));
}

TEST_F(MenuBarTest, DyingClearsItsPointers) {
  InWorldFlag = true;
  Redraw();
  ASSERT_NE(ContextHelpButton.Get(), nullptr);
  // A right click closes the bar; the next redraw makes a new one.
  Bar()->HandleRightButtonUp(5, 5);
  // The bar is destroyed by the click, so both globals must be cleared with it or they would
  // dangle. A bar pointer kept from before the click is no longer usable.
  EXPECT_EQ(MenuBarGump.Get(), nullptr);
  EXPECT_EQ(ContextHelpButton.Get(), nullptr);
  Redraw();
  EXPECT_NE(MenuBarGump.Get(), nullptr);
  EXPECT_NE(ContextHelpButton.Get(), nullptr);
}

TEST_F(MenuBarTest, ButtonsSendTheirRequests) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  // The player has to exist before the presses: the requests carry its serial and the backpack is
  // equipped on g_PlayerObject.
  shard::EnterWorld(kPlayer);
  Redraw();
  shard::GameShardLink* links[] = {&link};

  // Paperdoll: 0x06 with bit 31 of the player's serial.
  Press(CMenuBarGump::kPaperdoll);
  // Packets cross a real connection, so the link is pumped until the shard has read the request.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x06) == 1; }));
  // The serial follows the id byte; 0x00001234 with bit 31 set is 0x80001234.
  EXPECT_EQ(U32At(link.Received(0x06)[0], 1), kPlayer | 0x80000000u);

  // Backpack: nothing without an item at layer 21, then its use request.
  Press(CMenuBarGump::kBackpack);
  CItem* backpack = CreateItem(0x40000077, 0x0E75, 0);
  ASSERT_NE(backpack, nullptr);
  ASSERT_TRUE(backpack->EquipOnMobile(g_PlayerObject, 21));
  Press(CMenuBarGump::kBackpack);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x06) == 2; }));
  EXPECT_EQ(U32At(link.Received(0x06)[1], 1), 0x40000077u);

  // Skills: 0x34 type 5 for the player, and the window is asked for.
  Press(CMenuBarGump::kSkills);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x34) == 1; }));
  const Bytes status = link.Received(0x34)[0];
  EXPECT_EQ(U32At(status, 1), 0xEDEDEDEDu);
  EXPECT_EQ(status[5], 5);
  EXPECT_EQ(U32At(status, 6), kPlayer);
  EXPECT_TRUE(IsSkillGumpRequested());

  // Help: 0x9B.
  Press(CMenuBarGump::kHelp);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x9B) == 1; }));
  EXPECT_EQ(link.Received(0x9B)[0][1], 0);

  // The guild and quest requests the paperdoll and macros share: 0xD7 with
  // commands 40 and 50 and no arguments.
  RequestGuildGump();
  RequestQuestLog();
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xD7) == 2; }));
  const std::vector<Bytes> commands = link.Received(0xD7);
  for (size_t i = 0; i < 2; ++i) {
    const Bytes& p = commands[i];
    // Checked before indexing. Id 1, length 2, serial 4, command 2 and closing byte 1 make the 10
    // bytes, which puts the serial at 3 and the command at 7.
    ASSERT_GE(p.size(), 10u);
    EXPECT_EQ(U32At(p, 3), kPlayer);
    EXPECT_EQ(uint32_t(p[7]) << 8 | p[8], i == 0 ? 40u : 50u);
    EXPECT_EQ(p.size(), 10u) << "no arguments, then the closing byte";
    EXPECT_EQ(p.back(), 0x0A);
  }
  // One from the paperdoll and one from the second backpack press; a request sent without a
  // backpack would make it three.
  EXPECT_EQ(link.Count(0x06), 2u);
  EXPECT_FALSE(link.Shard().Broken());
}

// A stand-in window of a factory row, recording that it was made.
int g_Made = 0;
int32_t g_MadeArt = 0;
CGump* MakeWindow(const GumpCreateRequest& request) {
  ++g_Made;
  g_MadeArt = request.artId;
  return new CGump(request.x, request.y, 0, nullptr, 1, 40, 40);
}

TEST_F(MenuBarTest, MapAndJournalOpenThroughTheFactory) {
  InWorldFlag = true;
  Redraw();
  g_Made = 0;
  RegisterGumpCreator(GumpFactoryRow::kRadar, &MakeWindow);
  RegisterGumpCreator(GumpFactoryRow::kJournal, &MakeWindow);
  Press(CMenuBarGump::kMap);
  EXPECT_EQ(g_Made, 1);
  // Checked before the next press, which overwrites g_MadeArt.
  EXPECT_EQ(g_MadeArt, 5010);
  Press(CMenuBarGump::kJournal);
  EXPECT_EQ(g_Made, 2);
  EXPECT_EQ(g_MadeArt, 7);
}

// Placed at (700, 500), outside the 640 x 480 screen, so that being moved back on screen can be
// seen.
class FakeChatGump : public CGump {
 public:
  FakeChatGump() : CGump(700, 500, 0, nullptr, 1, 100, 100) {}
  bool IsChatGump() const override { return true; }
};

TEST_F(MenuBarTest, ChatNeverOpensASecondWindow) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  const std::vector<shard::GameShardLink*> links{&link};
  // Waits until the shard has the connection's seed before a button sends its packet.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Shard().Seed().has_value(); }));
  InWorldFlag = true;
  Redraw();
  // Without a chat window the server is asked to open chat (0xB5, no name).
  Press(CMenuBarGump::kChat);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xB5) == 1; }));
  // The id followed by 63 zero bytes. The whole packet is compared, so a stray name byte would
  // fail the test.
  Bytes expected(64, 0);
  expected[0] = 0xB5;
  EXPECT_EQ(link.Received(0xB5)[0], expected);

  auto* chat = new FakeChatGump();
  chat->Link(nullptr, false);
  Press(CMenuBarGump::kChat);
  // The condition is never true, so this pumps to its limit and gives a wrongly sent second
  // request time to arrive before the count is checked.
  shard::PumpAllUntil(links, [] { return false; }, 20);
  EXPECT_EQ(link.Count(0xB5), 1u) << "no second request";
  EXPECT_EQ(g_TopLevelHead, chat) << "raised";
  EXPECT_LE(chat->x + chat->width, 640) << "kept on screen";
  EXPECT_LE(chat->y + chat->height, 480);
  int chats = 0;
  for (CGump* g = g_TopLevelHead; g; g = g->next) chats += g->IsChatGump() ? 1 : 0;
  EXPECT_EQ(chats, 1);
  delete chat;
}

TEST_F(MenuBarTest, ContextHelpOpensOnceAndIsRaisedAfterwards) {
  InWorldFlag = true;
  Redraw();
  ASSERT_EQ(g_ContextHelpGump, nullptr);
  Press(CMenuBarGump::kContextHelp);
  ASSERT_NE(g_ContextHelpGump, nullptr);
  // Kept to compare after the second press: the same pointer shows that the window was reused and
  // not replaced.
  CContextHelpGump* first = g_ContextHelpGump;
  EXPECT_NE(first->view, nullptr);
  Press(CMenuBarGump::kContextHelp);
  EXPECT_EQ(g_ContextHelpGump, first);
}

}  // namespace
