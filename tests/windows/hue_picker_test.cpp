// The hue window on the headless display with the sample data: picks,
// arrows and thumb, the right click, the initial hue, the replies the
// scripted shard reads on every close, and the frame pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/hues.h"
#include "core/options.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/image_check.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "tools/option_controls.h"
#include "windows/hue_picker.h"
#include "core/session_end.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using shard::Bytes;

// Packs 5-bit channels into 1555 form: C(16, 16, 16) is 0x4210. Nothing is masked, so each channel
// must stay in 0 to 31 or it spills into its neighbour.
constexpr uint16_t C(int r, int g, int b) { return uint16_t(r << 10 | g << 5 | b); }
constexpr uint16_t kPreviewGraphic = 0x0EED;

// A distinct colour 16 for every hue entry the grid shows.
uint16_t Swatch(int32_t entry) { return C(entry % 32, (entry / 32) % 32, 31 - entry % 31); }

// Each test gets a full client start on sample data, because the window needs gump art, static
// art, the hue table and fonts. The two form helpers cover the two uses of the window: answering
// the shard and answering an option control.
class HuePickerTest : public ::testing::Test {
 protected:
  // The cipher settings are saved before anything replaces them. The data root must point at the
  // sample directory before the files are opened, and the hue table is overwritten only after
  // that, so the loaded entries do not replace the swatches.
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    InitAsciiFonts();
    LoadAsciiFonts();
    platform::InitDisplay(true);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    // Only colour 16 tells entries apart. Swatch never yields 0, since its blue runs from 1 to 31.
    // Entries 1024 apart share red and green but differ in blue, as 1024 % 31 is 1. The 1100
    // entries cover the highest hue the tests pick, 1001.
    for (int32_t e = 0; e < 1100; ++e)
      for (int32_t i = 0; i < 32; ++i) HueTable[e].colours[i] = i == 16 ? Swatch(e) : C(i, i, i);
    HueGumpCancelled = false;
  }
  // Windows go before the fonts and data files they draw from. The hue table and cipher settings
  // are globals, so they are put back for the tests that follow.
  void TearDown() override {
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    ShutdownDataFiles();
    testdata::ClearRegisteredArt();
    testsupport::UseDataRoot("");
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    for (int32_t e = 0; e < 1100; ++e) HueTable[e] = HueEntry{};
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  // Linking puts the window among the top-level ones. A test must not use the returned pointer
  // once the window has closed; where that matters it takes a GumpHandle first.
  static CHueGump* ServerForm(uint32_t serial = 0x40000010, uint16_t echo = 0x0203,
                              uint16_t graphic = kPreviewGraphic) {
    auto* g = new CHueGump(serial, echo, graphic);
    g->Link(nullptr);
    return g;
  }
  static CHueGump* OptionsForm(int32_t initialHue) {
    auto* g = new CHueGump(100, 100, 120, 1, "", initialHue);
    g->Link(nullptr);
    return g;
  }
  // The handle turns null when its window is deleted, so this can be asked after a close without
  // touching the old pointer.
  static bool Open(const GumpHandle& h) { return h.Get() != nullptr; }
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
};

// Every expectation follows one formula: hue = row * 100 + column * 5 + shade + 2, with rows 0 to
// 9, columns 0 to 19 and shades 0 to 4.
TEST_F(HuePickerTest, PicksArrowsAndThumb) {
  struct Case {
    const char* name;
    int32_t shade, x, y, hue;
  };
  // Cells are 8 pixels square from (34, 34), so x 34 to 41 is column 0 and (193, 113) is the last
  // pixel of row 9, column 19. That cell at shade 4 gives 900 + 95 + 4 + 2 = 1001, and at shade 0
  // it gives 997.
  const Case cases[] = {
      {"top-left at shade 1", 1, 35, 35, 3},
      {"top-left at shade 4", 4, 41, 41, 6},
      {"bottom-right at shade 4", 4, 193, 113, 1001},
      {"bottom-right at shade 0", 0, 186, 106, 997},
      {"row 2, column 3 at shade 2", 2, 34 + 3 * 8, 34 + 2 * 8, 219},
  };
  CHueGump* g = ServerForm();
  EXPECT_EQ(g->selectedHue, 3);
  EXPECT_EQ(g->shade, 1);
  // The shade carries over from case to case, so the arrows step it up or down to the wanted value
  // before the press.
  for (const Case& c : cases) {
    while (g->shade > c.shade) CHueGump::OnShadeLeft(g);
    while (g->shade < c.shade) CHueGump::OnShadeRight(g);
    g->HandleLeftButtonDown(c.x, c.y);
    g->HandleLeftButtonUp(c.x, c.y);
    EXPECT_EQ(g->selectedHue, c.hue) << c.name;
  }
  // A press outside the grid picks nothing; a press in it follows the
  // pointer while it stays inside.
  g->HandleLeftButtonDown(35, 35);
  EXPECT_EQ(g->selectedHue, 4);  // shade 2
  g->HandleCapturedMouseMove(43, 35);
  // x 43 is in column 1, so the hue is 5 + 2 + 2 = 9. The move to x 300 then leaves the grid and
  // must keep that 9.
  EXPECT_EQ(g->selectedHue, 9);
  g->HandleCapturedMouseMove(300, 35);
  EXPECT_EQ(g->selectedHue, 9);
  g->HandleLeftButtonUp(0, 0);

  // The arrows stop at 0 and 4 and move hue and thumb together.
  CThumbGump* thumb = g->thumb;
  const int32_t left = thumb->minimumX;
  // Six steps are more than the five shades need, so the extra ones test the stop. Column 1 stays
  // picked: 5 + 0 + 2 = 7 here, and 5 + 4 + 2 = 11 at the other end.
  for (int i = 0; i < 6; ++i) CHueGump::OnShadeLeft(g);
  EXPECT_EQ(g->shade, 0);
  EXPECT_EQ(g->selectedHue, 7);
  EXPECT_EQ(thumb->x, left);
  for (int i = 0; i < 6; ++i) CHueGump::OnShadeRight(g);
  EXPECT_EQ(g->shade, 4);
  EXPECT_EQ(g->selectedHue, 11);
  EXPECT_EQ(thumb->x, thumb->maximumX);
  // Dragging the thumb to its left end gives shade 0.
  thumb->HandleLeftButtonDown(2, 2);
  // The thumb was pressed at x 2, so this asks for a move of 500 to the left, far past its range,
  // and it has to stop at the minimum.
  thumb->HandleCapturedMouseMove(2 - 500, 2);
  thumb->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(g->shade, 0);
  EXPECT_EQ(g->selectedHue, 7);
  thumb->HandleLeftButtonDown(2, 2);
  // Half of the travel from the left end lands on the middle shade, 2.
  thumb->HandleCapturedMouseMove(2 + (thumb->maximumX - thumb->minimumX) / 2, 2);
  thumb->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(g->shade, 2);
  EXPECT_EQ(g->selectedHue, 9);
}

TEST_F(HuePickerTest, TheOptionsFormClampsItsHueAndAnswersOrCancels) {
  struct Case {
    int32_t initial;
    uint16_t hue, shade;
  };
  // Hues are held to 2 through 1001, and the shade is (hue - 2) % 5: 3 gives shade 1, and 40000
  // becomes 1001 with shade 4.
  for (const Case& c : {Case{0, 2, 0}, Case{1, 2, 0}, Case{3, 3, 1}, Case{40000, 1001, 4},
                        Case{-7, 2, 0}}) {
    CHueGump* g = OptionsForm(c.initial);
    EXPECT_EQ(g->selectedHue, c.hue) << c.initial;
    EXPECT_EQ(g->shade, c.shade) << c.initial;
    delete g;
  }
  // OK gives the hue back to the pending option control or into a field.
  testdata::RegisterSolidGumpArt(212, 20, 10, 0x1234);
  COptionColorControl control(0, CWideString(), CWideString(u"GuildChatColor"), nullptr, true);
  // Clicking the control opens a window that starts from the control's value and is registered as
  // the pending picker, which is how the test gets hold of it.
  auto pick = [&](int32_t hue) {
    control.value = hue;
    control.HandleClick(75, 5, 0);
    return static_cast<CHueGump*>(PendingOptionHuePicker());
  };
  CHueGump* g = pick(3);
  ASSERT_NE(g, nullptr);
  // Setting the field directly skips the grid, since only the way the answer travels back matters
  // here.
  g->selectedHue = 7;
  CHueGump::OnOk(g);
  EXPECT_EQ(control.value, 7);
  EXPECT_EQ(PendingOptionColourControl(), nullptr);
  // A right click cancels: the control keeps its value, nothing goes into a field.
  g = pick(40);
  g->selectedHue = 41;
  GumpHandle h(g);
  g->HandleRightButtonUp(5, 5);
  EXPECT_FALSE(Open(h));
  EXPECT_EQ(control.value, 40);
  EXPECT_EQ(PendingOptionColourControl(), nullptr);
  // With an option control waiting, the cancel is not recorded in this global flag.
  EXPECT_FALSE(HueGumpCancelled);
  // The next window is not cancelled by the last one.
  g = pick(50);
  g->selectedHue = 52;
  CHueGump::OnOk(g);
  EXPECT_EQ(control.value, 52);
}

TEST_F(HuePickerTest, EveryCloseOfTheServerFormRepliesOnce) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(0x1234);
  shard::GameShardLink* links[] = {&link};
  // The expected reply is nine bytes: the id, then serial, echo and hue, each with the high byte
  // first.
  const auto reply = [](uint32_t serial, uint16_t echo, uint16_t hue) {
    return Bytes{0x95,
                 uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial),
                 uint8_t(echo >> 8), uint8_t(echo), uint8_t(hue >> 8), uint8_t(hue)};
  };

  // OK after a pick.
  CHueGump* g = ServerForm(0x40000010, 0x0203);
  // y 43 is row 1, so at the opening shade 1 the hue is 100 + 0 + 1 + 2 = 103.
  g->HandleLeftButtonDown(35, 35 + 8);
  g->HandleLeftButtonUp(35, 35 + 8);
  // A right click is ignored.
  GumpHandle h(g);
  g->HandleRightButtonUp(5, 5);
  // This must stop the test on failure, because the next line uses the window again.
  ASSERT_TRUE(Open(h));
  CHueGump::OnOk(g);
  EXPECT_FALSE(Open(h));
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x95) == 1; }));
  EXPECT_EQ(link.Received(0x95)[0], reply(0x40000010, 0x0203, 103));

  // Closed otherwise: by the close-all sweep, with the initial hue.
  ServerForm(0x40000011, 7);
  CloseAllGumpsExceptView();
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x95) == 2; }));
  EXPECT_EQ(link.Received(0x95)[1], reply(0x40000011, 7, 3));

  // Logging out closes the window after the connections are gone: no reply.
  h = ServerForm(0x40000012, 8);
  LogoutToLoginScreen();
  EXPECT_FALSE(Open(h));
  // The condition is never true, so pumping runs to its limit and gives an unwanted reply the
  // chance to arrive before the count is checked.
  shard::PumpAllUntil(links, [] { return false; }, 20);
  EXPECT_EQ(link.Count(0x95), 2u);
}

TEST_F(HuePickerTest, TheFrameShowsGridMarkerAndPreview) {
  const uint16_t grey = C(16, 16, 16);
  // Solid grey 16 makes the hue lookup land on colour 16, the one entry that differs per hue, so
  // the preview's colour proves which hue was applied.
  testdata::RegisterSolidStaticArt(kPreviewGraphic, 10, 12, grey);
  CHueGump* g = ServerForm();
  g->HandleLeftButtonDown(34 + 5 * 8, 34 + 3 * 8);  // hue 300 + 25 + 3
  g->HandleLeftButtonUp(0, 0);
  ASSERT_EQ(g->selectedHue, 328);
  // Both images below are 290 by 170, so a different window size has to end the test first.
  ASSERT_EQ(g->width, 290);
  ASSERT_EQ(g->height, 170);
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  ASSERT_NE(d, nullptr);
  GumpImage shown(290, 170);
  // Cuts the window out of the whole frame by adding its position to each coordinate.
  for (int32_t y = 0; y < 170; ++y)
    for (int32_t x = 0; x < 290; ++x)
      shown.At(x, y) =
          d->LastFrame()[size_t(y + g->y) * size_t(d->LastFrameWidth()) + size_t(x + g->x)];

  GumpImage expected(290, 170);
  // Copies art pixel by pixel and skips 0, which is transparent. The calls follow the drawing
  // order, as later layers cover earlier ones.
  auto lay = [&](int32_t art, int32_t left, int32_t top) {
    int32_t w = 0, h = 0;
    GetGumpSize(art, w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (const uint16_t p = GetGumpPixel(art, x, y); p != 0) expected.At(left + x, top + y) = p;
  };
  lay(2310, 0, 0);
  // The entry is the hue at shade 1 less one, because hues count from 1 and the table from 0: row
  // 3, column 5 is hue 328, entry 327.
  for (int32_t r = 0; r < 10; ++r)
    for (int32_t c = 0; c < 20; ++c)
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
          expected.At(34 + c * 8 + x, 34 + r * 8 + y) = Swatch(r * 100 + c * 5 + 1 + 2 - 1);
  // The plus at the picked cell.
  const int32_t mx = 34 + 5 * 8 + 3, my = 34 + 3 * 8 + 3;
  // Both arms run through the middle of a 3 by 3 block, here x 77 to 79 and y 61 to 63.
  for (int32_t i = 0; i < 3; ++i) {
    expected.At(mx + i, my + 1) = 0x7FFF;
    expected.At(mx + 1, my + i) = 0x7FFF;
  }
  // The item in the picked hue, centred right of the grid, 10 pixels left.
  const int32_t px = 193 + (290 - 193 - 10) / 2 - 10, py = (170 - 12) / 2;
  // With the 10 by 12 item, px is 193 + 43 - 10 = 226 and py is 79.
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 10; ++x) expected.At(px + x, py + y) = Swatch(327);
  lay(2117, g->thumb->x + 1, g->thumb->y);  // thumbs draw one pixel right
  lay(2311, 208, 138);
  EXPECT_EQ(testdata::CompareImages(shown, expected, "hue_window"), "");
}

TEST_F(HuePickerTest, AMissingPreviewFallsBackAndAWideGraphicIsSafe) {
  const uint16_t grey = C(16, 16, 16);
  testdata::RegisterSolidStaticArt(0, 6, 6, grey);  // art 0x4000
  // Neither graphic has art of its own here. Static art starts at 0x4000, so 0xFFF0 would be art
  // 0x13FF0, which no longer fits in 16 bits. Both are expected to show static 0.
  for (uint16_t graphic : {uint16_t(0x0ABC), uint16_t(0xFFF0)}) {
    CHueGump* g = ServerForm(0x40000020, 1, graphic);
    const GumpImage* image = g->FrameImage(0);
    ASSERT_NE(image, nullptr);
    const int32_t px = 193 + (290 - 193 - 6) / 2 - 10, py = (170 - 6) / 2;
    EXPECT_EQ(image->At(px, py), Swatch(2)) << graphic;  // hue 3
    delete g;
  }
}

}  // namespace
