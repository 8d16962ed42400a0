// End to end in the game phase: the scripted shard plays the war-mode bytes,
// two buffs, the quest pointer, a map and its edit state; the headless frame
// shows the three windows; clicks through the pointer input code answer the
// server with the exact bytes, in order.
#include <gtest/gtest.h>

#include <vector>

#include "core/clock.h"
#include "core/data_files.h"
#include "core/hues.h"
#include "core/options.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/overview_writer.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tools/desktop.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "windows/buff_icons.h"
#include "windows/course_map.h"
#include "windows/fighting_style.h"
#include "windows/quest_pointer.h"
#include "world/player.h"
#include "world/timers.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace {

using shard::Bytes;

// Only the test moves this clock; it is advanced once, to let the click on the map count as a
// single click.
uint32_t g_now = 50000;
uint32_t FakeClock() { return g_now; }
constexpr uint32_t kMapSerial = 0x40000700, kPackSerial = 0x40000701;

void Be16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
// High half first, which makes the whole value big-endian.
void Be32(Bytes& b, uint32_t v) {
  Be16(b, uint16_t(v >> 16));
  Be16(b, uint16_t(v));
}

// Builds one buff packet for player 0x1234, the serial the test enters the world with. The length
// is known only at the end, so it is patched in then: 46 bytes, which fits the low byte and leaves
// the high one at 0.
Bytes Buff(uint16_t type, uint16_t comp, uint16_t duration) {
  Bytes b{0xDF, 0, 0};
  Be32(b, 0x1234);
  Be16(b, type);
  Be16(b, 1);
  Be16(b, 0);
  Be16(b, comp);
  Be16(b, 0);
  Be16(b, 0);
  b.insert(b.end(), {0, 0, 0, 0});
  Be16(b, duration);
  b.insert(b.end(), {0, 0, 0});
  Be32(b, 1075655);
  Be32(b, 1075656);
  Be32(b, 0);
  for (int i = 0; i < 3; ++i) Be16(b, 0);
  b[2] = uint8_t(b.size());
  return b;
}

class GameWindowsEndToEnd : public ::testing::Test {
 protected:
  // The overview file is written with the sample data, before the files are opened. All its pixels
  // are set, so the map picture has one uniform colour that is easy to check.
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(wd_.Path()));
    ASSERT_TRUE(testdata::WriteBytes(
        wd_.Path() + "/mzadovop.rle",
        testdata::EncodeOverviewFile(16, 16, std::vector<uint8_t>(256, 1))));
    testsupport::UseDataRoot(wd_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    platform::InitDisplay(true);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    for (int32_t i = 0; i < 32; ++i) {
      // Two separate ramps: entry 33 colours the blinking arrow and 349 the map, so their pixels
      // cannot be confused with the plain art registered below.
      HueTable[33].colours[i] = uint16_t(0x0842 * (i % 15) + 0x4000);
      HueTable[349].colours[i] = uint16_t(0x0421 * (i % 31) + 0x0400);
    }
    // Buff window parts (a background 90 x 28), its icons and button.
    testdata::RegisterSolidGumpArt(30080, 90, 28, 0x1111);
    testdata::RegisterSolidGumpArt(30010, 16, 14, 0x001F);
    testdata::RegisterSolidGumpArt(30028, 16, 14, 0x03E0);
    testdata::RegisterSolidGumpArt(30085, 10, 8, 0x7C00);
    // Each direction gets its own colour, so a pixel on the screen also tells which arrow was
    // drawn.
    for (int32_t d = 0; d < 8; ++d)
      testdata::RegisterSolidGumpArt(CPointerGump::kBaseArt + d, 20, 16, uint16_t(0x2100 + d));
    for (int32_t a = 5170; a < 5179; ++a) testdata::RegisterSolidGumpArt(a, 8, 8, 0x1084);
    testdata::RegisterSolidGumpArt(5016, 20, 10, 0x001C);
    testdata::RegisterSolidGumpArt(5017, 24, 10, 0x001E);
    testdata::RegisterSolidGumpArt(5018, 30, 10, 0x001D);
    testdata::RegisterSolidGumpArt(2110, 290, 210, 0x1084);
    testdata::RegisterSolidGumpArt(2117, 10, 14, 0x7FFF);
    testdata::RegisterSolidGumpArt(2128, 40, 20, 0x0C63);
    ViewProjectionOffset = {};
    ResetConfigDefaults();
    savedClock_ = g_ClockFn;
    g_ClockFn = &FakeClock;
    // Must be set before the buff window opens, as it takes its place from here.
    g_BuffIconsGumpX = 10;
    g_BuffIconsGumpY = 450;
    g_TimerManager.ResetForTests();
    CDataRepository::Clear();
  }
  // Windows close before the objects and art they show are released. The war-mode bytes, hues,
  // timers and clock are global and would otherwise reach the next test.
  void TearDown() override {
    ShutdownGumpSystem();
    CDataRepository::Clear();
    g_TimerManager.ResetForTests();
    ShutdownDataFiles();
    testdata::ClearRegisteredArt();
    testsupport::UseDataRoot("");
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    HueTable[33] = HueEntry{};
    HueTable[349] = HueEntry{};
    for (uint8_t& b : g_WarModeEchoBytes) b = 0;
    g_ClockFn = savedClock_;
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  // Reads the last frame shown, stored row by row, so the screen has to be redrawn first. For a
  // width of 640, point (5, 2) is element 1285.
  static uint16_t Shown(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  // Goes through the global pointer input, which finds the window under the point itself. The move
  // comes first so that the press already has the right target.
  static void Click(int32_t x, int32_t y) {
    OnMouseMove(x, y);
    OnLeftButtonDown(x, y);
    OnLeftButtonUp(x, y);
  }
  testsupport::ScopedWorkingDir wd_;
  CipherSettings savedSettings_;
  ClockFn savedClock_ = nullptr;
};

TEST_F(GameWindowsEndToEnd, ServerPacketsWindowsAndReplies) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(0x1234);
  shard::GameShardLink* links[] = {&link};
  g_PlayerObject->x = 1000;
  g_PlayerObject->y = 1000;
  g_PlayerObject->warMode = 0;
  // Entering the world may already have made the view, so one is created only when none exists.
  if (!GetWorldViewGump()) new CWorldViewGump();
  auto* pack = new CContainerItem(kPackSerial, 0x0E75, 0);
  pack->PlaceAt({1000, 1000, 0});
  auto* map = new CMapItem(kMapSerial, 0x14EB, 0);
  map->AddToContainer(pack, 10, 10, 0);
  OpenBuffIconsGump();  // as at start-up
  // The shard has to read the client's seed before it starts sending game packets.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Shard().Seed().has_value(); }));

  // 1. The shard plays its packets.
  link.Shard().Send(Bytes{0x72, 0, 1, 30, 70});
  link.Shard().Send(Buff(1001, 0, 0));
  link.Shard().Send(Buff(1005, 1009, 60));
  link.Shard().Send(Bytes{0xBA, 1, 0x03, 0xF2, 0x03, 0xE8});  // (1010, 1000): east
  Bytes mapGump{0x90};
  Be32(mapGump, kMapSerial);
  for (uint16_t v : {5021, 0, 0, 5120, 4096, 200, 100}) Be16(mapGump, v);
  link.Shard().Send(mapGump);
  Bytes edit{0x56};
  Be32(edit, kMapSerial);
  edit.insert(edit.end(), {7, 1, 0, 0, 0, 0});
  link.Shard().Send(edit);
  CCourseGump* course = nullptr;
  // The packets arrive over several pumps, so all the results are awaited together. The window is
  // looked up again on each pass because it does not exist until its packet is handled; on failure
  // the message shows which part is absent.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] {
    CGump* g = map->mapWindow.Get();
    course = g && g->IsCourseGump() ? static_cast<CCourseGump*>(g) : nullptr;
    return course && course->editMode && GetQuestPointer() && g_BuffIconsGump &&
           g_BuffIconsGump->icons.size() == 2;
  })) << (course != nullptr) << (course && course->editMode) << (GetQuestPointer() != nullptr)
      << (g_BuffIconsGump != nullptr) << (g_BuffIconsGump ? g_BuffIconsGump->icons.size() : 0)
      << int(g_WarModeEchoBytes[0]);
  EXPECT_EQ(g_WarModeEchoBytes[0], 1);
  ASSERT_NE(course, nullptr);

  // 2. The frame shows the buff window, the arrow on a blink frame and the map.
  CPointerGump* pointer = GetQuestPointer();
  // The hue is checked on a blink frame, so frames are stepped until one comes up, at most twelve.
  for (int i = 0; i < 12 && !pointer->blinkFrame; ++i) UpdateGumpsPerFrame();
  ASSERT_TRUE(pointer->blinkFrame);
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_EQ(g_BuffIconsGump->x, 10);
  EXPECT_EQ(g_BuffIconsGump->y, 450);
  // The icons start 20 right and 7 below the window's corner and stand 19 apart, 16 for the icon
  // and 3 for the gap. The extra 2 moves the sample inside the icon.
  EXPECT_EQ(Shown(10 + 20 + 2, 450 + 7 + 2), 0x03E0);
  EXPECT_EQ(Shown(10 + 20 + 16 + 3 + 2, 450 + 7 + 2), 0x001F);
  uint16_t hued = 0;
  const uint16_t plain = uint16_t(0x2100 + pointer->direction);
  // The expected colour is computed by the same hue routine from the arrow's plain colour, which
  // is 0x2103 for direction 3.
  CurrentHueIndex = 33;
  SpanHue(&hued, &plain, 1);
  EXPECT_EQ(pointer->direction, 3);
  EXPECT_EQ(Shown(pointer->x + 4, pointer->y + 4), hued);
  EXPECT_EQ(Shown(course->x + 24, course->y + 31), DensityColour(1, 1));
  EXPECT_EQ(Shown(course->x + 5, course->y + 40), 0x1084);  // the fill
  EXPECT_EQ(Shown(course->x + course->clearButton->x + 2, course->y + course->clearButton->y + 2),
            0x001D);

  // 3. The arrow, then the map once the double-click time has passed.
  const int32_t ax = pointer->x + 4, ay = pointer->y + 4;
  Click(ax, ay);
  // Inside the picture at (50, 40), the position the pin packet must carry.
  const int32_t mx = course->x + 24 + 50, my = course->y + 31 + 40;
  Click(mx, my);
  // The map holds back a single click until no second one can follow. The hover update then adds
  // the pin and sends it, ahead of the fighting-style reply.
  g_now += GetDoubleClickTime() + 1;
  UpdateMouseHover();
  ASSERT_EQ(map->PinCount(), 1u);
  // The fighting-style window: slider 1 one step right, then OK.
  auto* style = new CFightingStyleGump(300, 100);
  style->Link(nullptr);
  ASSERT_EQ(style->slider1->visible, 1);
  const int32_t before = style->slider1->x;
  Click(300 + 200, 100 + 110);
  EXPECT_EQ(style->slider1->x, before + 1);
  // Read before OK is clicked, because that closes the window and the slider goes with it.
  const uint8_t value1 = uint8_t(CFightingStyleGump::SliderValue(style->slider1));
  Click(300 + 213 + 2, 100 + 177 + 2);
  EXPECT_EQ(g_FightingStyleGump, nullptr);

  // 4. The shard reads the replies in order.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x72) == 1; }));
  std::vector<Bytes> replies;
  // The shard has also received login traffic, so only the three reply ids are kept. The exact
  // count of 3 then rules out a repeated or stray command.
  for (const Bytes& p : link.Shard().Received())
    if (!p.empty() && (p[0] == 0xBF || p[0] == 0x56 || p[0] == 0x72)) replies.push_back(p);
  Bytes pin{0x56};
  Be32(pin, kMapSerial);
  pin.insert(pin.end(), {1, 0, 0, 50, 0, 40});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], (Bytes{0xBF, 0, 6, 0, 7, 0}));
  EXPECT_EQ(replies[1], pin);
  // The first and last of the kept bytes return unchanged, 1 and 70, and the middle one comes from
  // slider 1. After its one-pixel step it still reads 30, the value the shard sent.
  EXPECT_EQ(replies[2], (Bytes{0x72, 0, 1, value1, 70}));
  EXPECT_EQ(value1, 30);
}

}  // namespace
