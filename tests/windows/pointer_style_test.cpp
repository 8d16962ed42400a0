// The quest pointer (bearing, place, blink, clicks) and the fighting-style
// window (modes, sliders, the war-mode request), against a scripted shard.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/data_files.h"
#include "core/hues.h"
#include "net/cipher.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/projection.h"
#include "view/world_view_gump.h"
#include "windows/fighting_style.h"
#include "windows/game_windows.h"
#include "windows/quest_pointer.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace {

using shard::Bytes;

// Shared by the pointer and fighting-style tests through the two aliases below. It builds a
// temporary data directory, opens the data files and starts a headless display, so windows can be
// drawn and their pixels read back.
class WindowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    // A failure here ends SetUp and skips the test body, but TearDown still runs.
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    testsupport::UseDataRoot(dir_.Path());
    // The data root is already set at this point, so the cache path and the data files are worked
    // out from the sample directory.
    InitCacheFilePath();
    OpenAllDataFiles();
    platform::InitDisplay(true);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    // Table entry 33 belongs to hue 34. Its colours run 0x0003, 0x0403 and so on up to 0x7803,
    // then back to 0x0003 for the last. None equals an arrow colour such as 0x2103, so a hued
    // arrow can be told from a plain one.
    for (int32_t i = 0; i < 32; ++i) HueTable[33].colours[i] = uint16_t(0x0400 * (i % 31) + 3);
    // One colour per direction lets a single pixel show which arrow was chosen: direction 3 is
    // 0x2103.
    for (int32_t d = 0; d < 8; ++d)
      testdata::RegisterSolidGumpArt(CPointerGump::kBaseArt + d, 20, 16, uint16_t(0x2100 + d));
    testdata::RegisterSolidGumpArt(2110, 290, 210, 0x1084);
    testdata::RegisterSolidGumpArt(2131, 40, 20, 0x1084);
    testdata::RegisterSolidGumpArt(2117, 10, 14, 0x7FFF);
    ViewProjectionOffset = {};
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ShutdownDataFiles();
    testdata::ClearRegisteredArt();
    testsupport::UseDataRoot("");
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    HueTable[33] = HueEntry{};
    // These bytes are global and a new fighting-style window takes its mode and slider values from
    // them, so they must not carry over to the next test.
    for (uint8_t& b : g_WarModeEchoBytes) b = 0;
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
};

// ---- the quest pointer ----------------------------------------------------------------------

TEST(QuestPointerBearing, BearingAndDirection) {
  // Bearings divide the circle into 256 steps clockwise from north, with y growing southwards:
  // east is 64, south 128, west 192. In these cases the direction is bearing / 32 + 1, so 192
  // gives 7. A target on the player's own tile counts as east.
  struct Case {
    const char* name;
    int32_t px, py, tx, ty;
    int32_t bearing, direction;
  };
  for (const Case& c : {Case{"east", 100, 100, 110, 100, 64, 3},
                        Case{"north", 100, 100, 100, 90, 0, 1},
                        Case{"own tile", 100, 100, 100, 100, 64, 3},
                        Case{"due west", 100, 100, 90, 100, 192, 7},
                        Case{"south", 100, 100, 100, 110, 128, 5},
                        // atan2 within 7e-5 of -pi: without the wrap -64 and no direction.
                        Case{"far west, slightly north", 60000, 1000, 0, 999, 192, 7}}) {
    EXPECT_EQ(GetBearing256(c.px, c.py, c.tx, c.ty), c.bearing) << c.name;
    EXPECT_EQ(PointerDirectionFromBearing(GetBearing256(c.px, c.py, c.tx, c.ty)), c.direction)
        << c.name;
  }
}

using QuestPointerTest = WindowsFixture;

// Keeps one pointer window through new targets, blinking, hiding, clicks and the close-all sweeps.
// A connected shard is needed because the clicks are checked by what it receives.
TEST_F(QuestPointerTest, PlaceBlinkClicksAndReuse) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(0x1234);
  g_PlayerObject->x = 100;
  g_PlayerObject->y = 100;
  if (!GetWorldViewGump()) new CWorldViewGump();
  CWorldViewGump* view = GetWorldViewGump();
  ASSERT_NE(view, nullptr);
  int32_t left = 0, top = 0;
  // Turns the view's own origin into screen coordinates; the expected arrow positions below are
  // offset by it.
  view->LocalToScreen(left, top);

  ShowQuestPointer(110, 100, 1);
  CPointerGump* p = GetQuestPointer();
  ASSERT_NE(p, nullptr);
  // ShowQuestPointer sets the target, while Update works out the direction and place, so each
  // position check follows an Update.
  p->Update();
  EXPECT_EQ(p->direction, 3);
  int32_t sx = 0, sy = 0;
  TileToScreen(110, 100, sx, sy);
  // Direction 3: x factor -0.75, y factor -1 of the 20 x 16 arrow.
  EXPECT_EQ(p->x, std::clamp(sx - 10 + int32_t(20 * -0.75 / 2) + left, left, left + 640 - 20));
  // The casts cut towards zero: 20 * -0.75 / 2 is -7.5 and becomes -7, so x is sx - 17 plus left,
  // and y is sy - 16 plus top. Clamping then keeps the whole arrow in the view, at most 620 right
  // of left and 464 below top.
  EXPECT_EQ(p->y, std::clamp(sy - 8 + int32_t(16 * -1.0 / 2) + top, top, top + 480 - 16));

  // A far target keeps the arrow on the view's edge.
  ShowQuestPointer(4000, 100, 1);
  EXPECT_EQ(GetQuestPointer(), p);  // the same window, moved by the new target
  p->Update();
  EXPECT_EQ(p->x, left + 640 - 20);

  // One frame in eleven is hued 34.
  int blinks = 0;
  // Any 22 updates in a row cover two full cycles of eleven, so exactly two blinks are due even
  // though earlier updates have already moved the counter.
  for (int i = 0; i < 22; ++i) {
    p->Update();
    const uint16_t shown = p->FrameImage(0)->At(3, 3);
    const uint16_t plain = uint16_t(0x2100 + p->direction);
    if (p->blinkFrame) {
      ++blinks;
      uint16_t hued = 0;
      // The expected pixel comes from running the same hue routine on one plain pixel; index 33 is
      // the entry filled in SetUp.
      CurrentHueIndex = 33;
      SpanHue(&hued, &plain, 1);
      EXPECT_EQ(shown, hued);
      // Guards against a hue that leaves the colour as it was, which would let the blink check
      // pass without any visible change.
      EXPECT_NE(shown, plain);
    } else {
      EXPECT_EQ(shown, plain);
    }
  }
  EXPECT_EQ(blinks, 2);

  // Hiding and showing keep the one window.
  ShowQuestPointer(0, 0, 0);
  // A show flag of 0 only clears visible. The window lives on, so p stays usable and the next call
  // shows it again.
  EXPECT_EQ(p->visible, 0);
  ShowQuestPointer(120, 100, 1);
  EXPECT_EQ(GetQuestPointer(), p);
  EXPECT_EQ(p->visible, 1);
  EXPECT_EQ(p->targetX, 120);

  // Releases report to the server; the window stays.
  GumpHandle handle(p);
  p->HandleLeftButtonUp(1, 1);
  p->HandleRightButtonUp(1, 1);
  shard::GameShardLink* links[] = {&link};
  // Both reports must have arrived before they are read by index below.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0xBF) >= 2; }));
  const auto sent = link.Received(0xBF);
  // Six bytes in all: the length is 6, the subcommand 7, and the last byte tells the buttons
  // apart, 0 for left and 1 for right.
  EXPECT_EQ(sent[0], (Bytes{0xBF, 0, 6, 0, 7, 0}));
  EXPECT_EQ(sent[1], (Bytes{0xBF, 0, 6, 0, 7, 1}));
  EXPECT_NE(handle.Get(), nullptr);

  // The close-all sweeps leave it.
  CloseDisposableGumps();
  CloseDisposableGumpsReplying();
  CloseAllGumpsExceptView();
  EXPECT_NE(handle.Get(), nullptr);
}

// Draws the same pointer twice, first with the in-world flag off and then on. The second frame
// proves that the sampled pixel really lies on the arrow, so the first check cannot pass by
// looking in the wrong place.
TEST_F(QuestPointerTest, NothingIsDrawnOutsideTheGame) {
  ShowQuestPointer(10, 10, 1);
  CPointerGump* p = GetQuestPointer();
  ASSERT_NE(p, nullptr);
  p->Update();
  InWorldFlag = false;
  ClearBackBuffer();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  ASSERT_NE(d, nullptr);
  // Reads one pixel of the last presented frame, stored row by row: y * width + x.
  const auto at = [&](int32_t x, int32_t y) {
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  };
  // The point 3, 3 lies well inside the solid 20 x 16 arrow. Masking off the top bit means an
  // arrow pixel with that bit set would still be noticed.
  EXPECT_NE(at(p->x + 3, p->y + 3) & 0x7FFF, uint16_t(0x2100 + p->direction));
  InWorldFlag = true;
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_EQ(at(p->x + 3, p->y + 3), uint16_t(0x2100 + p->direction));
  // The flag is global, so it is put back before the test ends.
  InWorldFlag = false;
}

// ---- the fighting-style window --------------------------------------------------------------

using FightingStyleTest = WindowsFixture;

// Clicks by sending a press and then a release at the same point. The button must not be null, and
// since OK and the close button destroy the window, the returned pointer should not be used after
// those.
CButtonGump* Press(CGump* window, CButtonGump* button) {
  (void)window;
  button->HandleLeftButtonDown(1, 1);
  button->HandleLeftButtonUp(1, 1);
  return button;
}

// Searches only the window's direct children and returns the first button with this id, or null
// when there is none.
CButtonGump* ButtonWithId(CGump* window, int32_t id) {
  for (CGump* c = window->firstChild; c; c = c->next)
    if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->idValue == id)
      return static_cast<CButtonGump*>(c);
  return nullptr;
}

// Runs one window through opening, changing mode, Apply, Default and OK, then closes a second one
// unsent. The received 0x72 requests are counted along the way, so an extra or missing one shows
// up.
TEST_F(FightingStyleTest, ModesSlidersAndTheRequests) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(0x1234);
  shard::GameShardLink* links[] = {&link};

  // Mode 0 hides the sliders; a kept value above 100 stops at the track end.
  g_WarModeEchoBytes[0] = 0;
  // Byte 0 is the mode, bytes 1 and 2 the slider values. They must be set before the window is
  // built; 200 then reads back as 100 and 0 as 0.
  g_WarModeEchoBytes[1] = 200;
  g_WarModeEchoBytes[2] = 0;
  auto* w = new CFightingStyleGump(50, 50);
  w->Link(nullptr);
  EXPECT_EQ(w->slider1->visible, 0);
  EXPECT_EQ(w->slider2->visible, 0);
  EXPECT_EQ(w->slider1->x, w->slider1->maximumX);
  EXPECT_EQ(CFightingStyleGump::SliderValue(w->slider1), 100);
  EXPECT_EQ(CFightingStyleGump::SliderValue(w->slider2), 0);
  // Step buttons move only visible sliders.
  Press(w, ButtonWithId(w, CFightingStyleGump::kStepDown1));
  // Slider 1 stands at the far end, where a step down would have room to move it, so an unchanged
  // x shows that the hidden slider ignored the press.
  EXPECT_EQ(w->slider1->x, w->slider1->maximumX);

  // Switching to mode 1 shows them unchanged; clicking the selected toggle keeps it.
  Press(w, w->mode1Toggle);
  EXPECT_EQ(w->mode1Toggle->State(), 1);
  EXPECT_EQ(w->mode0Toggle->State(), 0);
  EXPECT_EQ(w->slider1->visible, 1);
  EXPECT_EQ(w->slider1->x, w->slider1->maximumX);
  Press(w, w->mode1Toggle);
  EXPECT_EQ(w->mode1Toggle->State(), 1);
  Press(w, ButtonWithId(w, CFightingStyleGump::kStepDown1));
  // Slider 2 starts at 0, so it is stepped up; slider 1 is at its end and can only be stepped
  // down. Both values in the request thus differ from those at opening.
  Press(w, ButtonWithId(w, CFightingStyleGump::kStepUp2));

  // Apply keeps the window and sends the player's war flag with the values.
  g_PlayerObject->warMode = 1;
  GumpHandle handle(w);
  Press(w, ButtonWithId(w, CFightingStyleGump::kApply));
  ASSERT_NE(handle.Get(), nullptr);
  // Kept in locals because the window is gone by the time the second request is compared with
  // them.
  const uint8_t v1 = uint8_t(CFightingStyleGump::SliderValue(w->slider1));
  const uint8_t v2 = uint8_t(CFightingStyleGump::SliderValue(w->slider2));
  // One step moves the slider one pixel, and the value is its share of the track in whole percent,
  // rounded down. A track of 50 pixels, for example, would give 49 * 100 / 50 = 98.
  EXPECT_EQ(v1, (w->slider1->maximumX - 1 - w->slider1->minimumX) * 100 /
                    (w->slider1->maximumX - w->slider1->minimumX));
  EXPECT_GT(v2, 0);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x72) == 1; }));
  // The bytes after the id are the war flag, the mode and the two slider values.
  EXPECT_EQ(link.Received(0x72)[0], (Bytes{0x72, 1, 1, v1, v2}));
  EXPECT_EQ(g_WarModeEchoBytes[0], 1);
  EXPECT_EQ(g_WarModeEchoBytes[1], v1);

  // Default selects mode 0 and hides the sliders; OK sends and closes.
  Press(w, ButtonWithId(w, CFightingStyleGump::kDefault));
  EXPECT_EQ(w->mode0Toggle->State(), 1);
  EXPECT_EQ(w->mode1Toggle->State(), 0);
  EXPECT_EQ(w->slider1->visible, 0);
  // Changed while the window is open, so the next request shows that the flag is read when sending
  // and not when the window was built.
  g_PlayerObject->warMode = 0;
  Press(w, ButtonWithId(w, CFightingStyleGump::kOk));
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(g_FightingStyleGump, nullptr);
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x72) == 2; }));
  // War flag and mode are now 0, yet v1 and v2 are the same as before: Default hides the sliders
  // without resetting them.
  EXPECT_EQ(link.Received(0x72)[1], (Bytes{0x72, 0, 0, v1, v2}));

  // The close button sends nothing.
  w = new CFightingStyleGump(50, 50);
  w->Link(nullptr);
  handle = w;
  // The close button is found by its picture, 2119, and not by an id.
  for (CGump* c = w->firstChild; c; c = c->next)
    if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->artId == 2119) {
      Press(w, static_cast<CButtonGump*>(c));
      // The press has destroyed the window, so the loop must end here; going on would read c->next
      // from a button that went with it.
      break;
    }
  EXPECT_EQ(handle.Get(), nullptr);
  // The condition is never true, so this keeps pumping until its limit of 20 runs out, giving an
  // unwanted request time to arrive before the count is checked.
  shard::PumpAllUntil(links, [] { return false; }, 20);
  EXPECT_EQ(link.Count(0x72), 2u);
}

}  // namespace
