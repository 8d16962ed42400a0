// The options window end to end on the headless display: opened through the
// factory (id 5000) and through the macro action that opens the
// configuration, driven by mouse messages posted to the headless queue and
// handled by the window procedure; the presented frame shows the check box's
// art, and Okay writes the option tables, tells the audio layer, saves the
// character's configuration, the desktop and the macros, and closes the
// window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "audio/sound.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/string_table.h"
#include "frontend/front_end.h"
#include "handlers/game_connection.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/image_check.h"
#include "tests/support/login_reset.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tools/macros.h"
#include "tools/options_gump.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/dialogs.h"
#include "ui/factory.h"
#include "ui/gump_image.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "world/world_objects.h"
#include "tests/support/test_output.h"

namespace {

// Where the frames are written for a look: absolute, since the tests
// change into scratch directories.
std::string OutputDir() {
  return testsupport::TestOutputDir();
}

// Whether a file of this name lies anywhere below the folder.
bool HoldsFile(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
    if (e.path().filename() == name) return true;
  return false;
}

GumpImage LastFrame() {
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  GumpImage frame(uint16_t(d->LastFrameWidth()),
                  uint16_t(d->LastFrame().size() / size_t(d->LastFrameWidth())));
  frame.pixels = d->LastFrame();
  return frame;
}

constexpr uint16_t kClearColour = 0x0101, kSetColour = 0x0202, kOkayColour = 0x1C1C;

class OptionsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    login_test::ResetLoginState();
    platform::InitDisplay(true);
    SetBoolOption(u"MouseThread$", false);
    ASSERT_TRUE(CreateMainWindow(nullptr, nullptr, 1));
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    ViewportOffset = ViewportOffsetT{};
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    InitCursors();
    ResetPointerState();
    Drain();
    ResetConfigDefaults();
    ResetConfigState();
    ClearMacroList();
    ResetMacroRunner();
    // The controls' arts: check box clear and set, the slider's bar and
    // thumb, the four buttons, and the background's nine pieces.
    testdata::RegisterSolidGumpArt(210, 16, 16, kClearColour);
    testdata::RegisterSolidGumpArt(211, 16, 16, kSetColour);
    for (int art = 213; art <= 215; ++art) testdata::RegisterSolidGumpArt(art, 10, 8, 0x0404);
    testdata::RegisterSolidGumpArt(216, 6, 8, 0x0303);
    for (int art = 238; art <= 249; ++art) testdata::RegisterSolidGumpArt(art, 40, 20, kOkayColour);
    for (int art = 2600; art <= 2608; ++art) testdata::RegisterSolidGumpArt(art, 10, 10, 0x2108);
    // The factory opens the window only when its row's two arts exist.
    testdata::RegisterSolidGumpArt(5000, 10, 10, 0x2108);
    testdata::RegisterSolidGumpArt(5001, 10, 10, 0x2108);
    // Tab 0 holds the slider, then the check box (rows without labels).
    testsupport::StringTableContents contents;
    contents.code = "enu";
    contents.charSize = 2;
    contents.tableName = "options";
    contents.texts = {"Restart!", "##", "#TAB0", "General", "Settings", "",
                      "#SLIDER[0-255]%SoundVol", "", "#CHECKBOX%AlwaysRun"};
    FreeStringTables();
    testsupport::WriteBytes(data_.File("options.enu"), testsupport::StringTableIff(contents));
    testsupport::UseDataRoot(data_.Path());
    SetBoolOption(u"AlwaysRun", false);
    SetIntOption(u"SoundVol", 255);
    SetSoundMasterVolume(255);
  }
  void TearDown() override {
    if (CGump* g = OptionsWindowGump.Get()) delete g;
    DeleteModalBox();
    ShutdownGumpSystem();
    ResetPointerState();
    FreeStringTables();
    testsupport::UseDataRoot("");
    testdata::ClearRegisteredArt();
    ClearMacroList();
    ResetMacroRunner();
    ResetConfigDefaults();
    ResetConfigState();
    InWorldFlag = false;
    g_LoginConfirmed = false;
    SetCurrentShardName("");
    g_Config.playerName[0] = '\0';
    g_Config.acctId[0] = '\0';
    SetIntOption(u"SoundVol", 255);
    SetSoundMasterVolume(255);
    login_test::ResetLoginState();
    SetBoolOption(u"UseToolTips", true);
    SetBoolOption(u"MouseThread$", true);
    platform::ResetDisplay();
  }
  static void Drain() {
    platform::Message m;
    while (platform::GetDisplay().PeekMessage(m)) MainWindowProc(m);
  }
  static void Post(uint32_t kind, int32_t x, int32_t y) {
    platform::Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    platform::GetDisplay().PostMessage(m);
  }
  static void Click(int32_t x, int32_t y) {
    Post(platform::kMsgMouseMove, x, y);
    Post(platform::kMsgLeftButtonDown, x, y);
    Post(platform::kMsgLeftButtonUp, x, y);
    Drain();
  }
  // A move while a button is held reaches the captured window once the
  // cursor poll took the new position, in the frame's pointer pass.
  static void Move(int32_t x, int32_t y) {
    Post(platform::kMsgMouseMove, x, y);
    Post(kMsgCursorPoll, 0, 0);
    Drain();
    UpdateMouseHover();
  }
  static uint16_t Presented(int32_t x, int32_t y) {
    RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  static void ChooseCharacter() {
    g_LoginConfirmed = true;
    InWorldFlag = true;
    std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
    std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Hero");
    SetCurrentShardName("Shard");
  }
  static COptionsGump* Window() { return static_cast<COptionsGump*>(OptionsWindowGump.Get()); }
  testsupport::TempDir data_;
};

TEST_F(OptionsEndToEnd, CheckSlideAndOkayThroughTheWindowProcedure) {
  const std::string outDir = OutputDir();
  testsupport::ScopedWorkingDir cwd;
  ASSERT_TRUE(cwd.Ok());

  // 1. The factory opens the window for id 5000, centred.
  ASSERT_NE(OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0), nullptr);
  COptionsGump* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsOptionsGump());
  EXPECT_EQ(w->currentTab, 0);
  ASSERT_EQ(w->controls.size(), 2u);
  auto* volume = dynamic_cast<COptionSlider*>(w->controls[0].get());
  auto* run = dynamic_cast<COptionCheckBox*>(w->controls[1].get());
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(volume->value, 255);
  EXPECT_EQ(run->value, 0);
  // The slider's row is 21 pixels high: the check box's row starts below it.
  const int32_t sliderTop = kOptionRowsTop, checkTop = kOptionRowsTop + volume->GetHeight();
  const int32_t left = w->x + kOptionRowLeft;
  EXPECT_EQ(Presented(left + 3, w->y + checkTop + 3), kClearColour);

  // 2. A click on the check box sets it; the frame shows art 211 there.
  Click(left + 3, w->y + checkTop);
  EXPECT_EQ(run->value, 1);
  EXPECT_EQ(Presented(left + 3, w->y + checkTop + 3), kSetColour);
  EXPECT_FALSE(GetBoolOption(u"AlwaysRun")) << "nothing is written before Apply";
  EXPECT_TRUE(testdata::WritePng555(outDir + "/options_window.png", LastFrame()));

  // 3. Dragging the slider: pressed at the bar's right end, moved to 20
  //    pixels along the bar, released past the window: the value follows
  //    the pointer while the button is held.
  const int32_t barY = w->y + sliderTop + volume->GetHeight() - 10;
  const int32_t length = COptionSlider::BarLength();
  ASSERT_GT(length, 20);
  Post(platform::kMsgMouseMove, left + length - 1, barY);
  Post(platform::kMsgLeftButtonDown, left + length - 1, barY);
  Drain();
  EXPECT_EQ(w->capturedControl, volume);
  Move(left + 20, barY);
  EXPECT_EQ(volume->value, 255 * 20 / length);
  Move(left + 10, barY + 200);
  Post(platform::kMsgLeftButtonUp, left + 10, barY + 200);
  Drain();
  EXPECT_EQ(w->capturedControl, nullptr);
  const int32_t dragged = 255 * 10 / length;
  EXPECT_EQ(volume->value, dragged);
  EXPECT_EQ(GetIntOption(u"SoundVol"), 255);
  EXPECT_EQ(SoundMasterVolume(), 255);

  // 4. Okay in the world with a chosen character: the option tables hold
  //    the new values, the mixer plays at the new volume, the desktop
  //    writes the character's configuration, its layout and the macros;
  //    the window closes and no restart notice shows.
  ChooseCharacter();
  std::string root = FileManager::getRootDir() ? FileManager::getRootDir() : ".";
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  const std::string folder = root + "/Desktop/acct/Shard/Hero";
  ASSERT_TRUE(platform::MakeDirectories(folder));
  ASSERT_TRUE(testsupport::WriteText(folder + "/vl.cfg", "SoundVol=255\r\n"));
  ASSERT_EQ(MacroCount(), 0);
  Click(w->x + 453 + 5, w->y + 405 + 5);
  EXPECT_EQ(OptionsWindowGump.Get(), nullptr);
  EXPECT_TRUE(GetBoolOption(u"AlwaysRun"));
  EXPECT_EQ(GetIntOption(u"SoundVol"), dragged);
  EXPECT_EQ(SoundMasterVolume(), dragged);
  EXPECT_EQ(ModalGump.Get(), nullptr);
  EXPECT_EQ(MacroCount(), 1) << "the empty macro of the copy";
  const auto config = platform::ReadWholeFile(folder + "/vl.cfg", 1 << 20);
  ASSERT_TRUE(config.has_value());
  const std::string text(config->begin(), config->end());
  EXPECT_NE(text.find("SoundVol=" + std::to_string(dragged)), std::string::npos) << text;
  EXPECT_NE(text.find("AlwaysRun=on"), std::string::npos) << text;
  EXPECT_TRUE(platform::FileExists(folder + "/desktop.vls"));
  EXPECT_TRUE(HoldsFile(root, "macros2d.txt") || HoldsFile(cwd.Path(), "macros2d.txt"))
      << "the macro file was saved";
  EXPECT_NE(Presented(left + 3, 104 + 3), kSetColour) << "the window is gone from the frame";
}

TEST_F(OptionsEndToEnd, TheMacroActionOpensTheWindowAndCancelWritesNothing) {
  testsupport::ScopedWorkingDir cwd;
  MacroRecord open;
  open.actionCount = 1;
  open.actions[0].code = 8;  // Open, argument 0: the configuration
  open.actions[0].argument = 0;
  InWorldFlag = true;
  ExecuteMacroAction(open, 0);
  COptionsGump* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0), w) << "one options window at a time";
  const int32_t checkTop = kOptionRowsTop + w->controls[0]->GetHeight();
  Click(w->x + kOptionRowLeft + 3, w->y + checkTop);
  EXPECT_EQ(static_cast<COptionCheckBox*>(w->controls[1].get())->value, 1);
  // Cancel (button 20) discards the change and saves nothing.
  Click(w->x + 164 + 5, w->y + 405 + 5);
  EXPECT_EQ(OptionsWindowGump.Get(), nullptr);
  EXPECT_FALSE(GetBoolOption(u"AlwaysRun"));
  EXPECT_FALSE(HoldsFile(cwd.Path(), "macros2d.txt"));
}

// The sample data set that `./dev run` starts on holds an "options" table
// and the window's art: the factory opens the window on tab 0 with its
// check boxes and sliders drawn.
TEST(OptionsSampleData, TheWindowOpensOnTabZero) {
  const std::string outDir = OutputDir();
  login_test::ConfigSandbox sandbox;
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir.Path()));
  testsupport::UseDataRoot(dir.Path());
  InitCacheFilePath();
  OpenAllDataFiles();
  InitAsciiFonts();
  LoadAsciiFonts();
  platform::InitDisplay(true);
  SetBoolOption(u"UseToolTips", false);
  SetBoolOption(u"DisableMenubar", true);
  InitGumpSystem();
  EnsureBackBuffer();
  login_test::ResetLoginState();
  ClearMacroList();

  ASSERT_NE(OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0), nullptr);
  auto* w = static_cast<COptionsGump*>(OptionsWindowGump.Get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->currentTab, 0);
  EXPECT_TRUE(w->tabDefined[0] && w->tabDefined[1] && w->tabDefined[4] && w->tabDefined[9]);
  ASSERT_GE(w->controls.size(), 4u);
  auto* run = dynamic_cast<COptionCheckBox*>(w->controls[0].get());
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(w->controls[0]->tab, 0);
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  const uint16_t want = GetGumpPixel(run->value ? 211 : 210, 8, 8);
  EXPECT_NE(want, 0);
  const uint16_t at = d->LastFrame()[size_t(w->y + kOptionRowsTop + 8) * size_t(d->LastFrameWidth()) +
                                     size_t(w->x + kOptionRowLeft + 8)];
  EXPECT_EQ(at, want);
  EXPECT_TRUE(testdata::WritePng555(outDir + "/options_sample_data.png", LastFrame()));

  delete w;
  login_test::ResetLoginState();
  ShutdownGumpSystem();
  ShutdownAsciiFonts();
  ShutdownDataFiles();
  SetBoolOption(u"UseToolTips", true);
  testsupport::UseDataRoot("");
  platform::ResetDisplay();
}

}  // namespace
