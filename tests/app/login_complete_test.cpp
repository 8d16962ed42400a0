// The end of the login: 0x55 and the steps that open the game screen, run
// on the headless main window with its real display switches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/window_state.h"
#include "frontend/char_creation.h"
#include "frontend/front_end.h"
#include "frontend/profession.h"
#include "frontend/shard_list.h"
#include "handlers/packet_handlers.h"
#include "handlers/world_packets.h"
#include "platform/display.h"
#include "services/metrics.h"
#include "tests/app/headless_session.h"
#include "tests/support/font_writer.h"
#include "tests/support/login_reset.h"
#include "tests/support/shown_messages.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/gump_list.h"
#include "tests/support/process_helpers.h"
#include "ui/simple_gumps.h"
#include "ui/unicode_font.h"
#include "view/circle_trans.h"
#include "view/world_view_gump.h"
#include "windows/item_props.h"

namespace {

class LoginCompleteTest : public headless::SessionTest {
 protected:
  // Each case writes its vl.cfg into a folder of its own: one left in the
  // shared working directory would be read by every later case.
  testsupport::ScopedWorkingDir workDir_;

  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSession());
    testsupport::PrepareShownMessages();
    // The fonts keep their bytes, which outlive every test.
    static const std::vector<uint8_t> font = [] {
      std::map<char16_t, testdata::UnicodeGlyph> glyphs;
      for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = testdata::SolidGlyph(0, 0, 4, 6);
      return testdata::EncodeUnicodeFont(glyphs);
    }();
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(InstallUnicodeFont(i, font));
    CreateWorldView();
  }
  void TearDown() override {
    GetSystemMetrics().fileFlags = 0;
    g_Config.runtimeDebugMsg = false;
    SetBoolOption(u"FullScreen", false);
    platform::GetDisplay().SetFullScreen(false);
    ShutdownGumpSystem();
    ReleaseUnicodeFonts();
    SetScreenResolution(640, 480);
    EndSession();
    FileManager::shutdown();
    WorldTest::TearDown();
  }
  // The configuration the login reads again, in the data root.
  static void WriteConfig(const std::string& text) {
    std::FILE* f = std::fopen("vl.cfg", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    FileManager::shutdown();
  }
  // A window that login completion must close.
  static GumpHandle OpenLeftoverWindow() {
    auto* g = new CGump(10, 10, 0, nullptr, 1, 20, 20);
    g->Link(nullptr);
    return GumpHandle(g);
  }
  static bool NoticeBoxOpen() {
    for (CGump* g = g_TopLevelHead; g; g = g->next)
      if (std::strcmp(g->GetDebugName(), "YesNo gump") == 0) return true;
    return false;
  }
  login_test::ConfigSandbox sandbox_;
};

TEST_F(LoginCompleteTest, WindowedTheGameScreenOpensAtTheGameAreasSize) {
  struct Case {
    const char* name;
    const char* config;
    int width, height;
  } cases[] = {
      {"the configuration keeps 800x600", "GamePlayWindowSize=800x600\r\n", 800, 600},
      {"no size configured", "", 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(WriteConfig(c.config));
    testsupport::ClearShownMessages();
    platform::GetDisplay().SetClientSize(640, 480);
    Drain();
    SetStringOption(u"GamePlayWindowSize", u"800x600");
    SetUnicodeFontStyle(3);
    SelectUnicodeFont(2);
    g_Config.runtimeDebugMsg = true;
    GetSystemMetrics().fileFlags = 1;
    const GumpHandle leftover = OpenLeftoverWindow();

    CompleteLogin();
    Drain();

    EXPECT_EQ(GetUnicodeFontStyle(), 0u);
    EXPECT_EQ(GetUnicodeFontIndex(), 1);
    EXPECT_STREQ(GetStringOption(u"GamePlayWindowSize"),
                 c.width == 800 ? "800x600" : "640x480");
    EXPECT_EQ(GetScreenWidth(), c.width);
    int w = 0, h = 0;
    platform::GetDisplay().GetClientSize(w, h);
    EXPECT_EQ(w, c.width) << "the window shows the game area one to one";
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(leftover.Get(), nullptr);
    EXPECT_NE(GetWorldViewGump(), nullptr);
    EXPECT_EQ(GetCircleTrans().centreX, c.width / 2);
    EXPECT_EQ(GetCircleTrans().centreY, c.height / 2 - 5);
    EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:33:3:Using Windowed Mode..."));
    EXPECT_FALSE(platform::GetDisplay().IsFullScreen());
    EXPECT_TRUE(NoticeBoxOpen()) << "the partial-install notice";
    EXPECT_NE(FindItemPropGump(), nullptr);
    EXPECT_TRUE(IsFullRedrawPending());
  }
  // Without the metrics flag, no notice.
  GetSystemMetrics().fileFlags = 0;
  CompleteLogin();
  EXPECT_FALSE(NoticeBoxOpen());
}

// The full redraw the login completion asks for follows the game area's new
// size: a full redraw of the old 640x480 area, pending on purpose when the
// configuration switches the area to 800x600, gives way to one of the whole
// new area.
TEST_F(LoginCompleteTest, TheFullRedrawAfterTheLoginCoversTheWholeNewGameArea) {
  ASSERT_NO_FATAL_FAILURE(WriteConfig("GamePlayWindowSize=800x600\r\n"));
  SetScreenResolution(640, 480);
  platform::GetDisplay().SetClientSize(640, 480);
  Drain();
  ClearDirtyRectangles();
  RequestFullViewRedraw();
  ASSERT_TRUE(IsFullRedrawPending());

  CompleteLogin();
  Drain();

  ASSERT_EQ(GetScreenWidth(), 800);
  ASSERT_EQ(GetScreenHeight(), 600);
  EXPECT_TRUE(IsFullRedrawPending());
  ASSERT_EQ(DirtyRectCount(), 1);
  const GumpRect listed = DirtyRectAt(0);
  EXPECT_EQ(listed.left, 0);
  EXPECT_EQ(listed.top, 0);
  EXPECT_EQ(listed.right, 800);
  EXPECT_EQ(listed.bottom, 600);
}

TEST_F(LoginCompleteTest, FullScreenComesBackThroughTheWindowedSwitch) {
  ASSERT_NO_FATAL_FAILURE(WriteConfig("GamePlayWindowSize=800x600\r\n"));
  g_Config.runtimeDebugMsg = true;
  SetBoolOption(u"FullScreen", true);
  CompleteLogin();
  Drain();
  EXPECT_TRUE(platform::GetDisplay().IsFullScreen());
  EXPECT_TRUE(GetBoolOption(u"FullScreen"));
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:33:3:Using Full Screen Mode..."));
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:33:3:Switching to Windowed Mode"));
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:33:3:Switching to Full Screen Mode"));
}

// The login confirmation closes every front-end screen that is still open:
// the character list, the shard list and the three creation screens, even
// when the server confirms a login the screens never asked for.
TEST_F(LoginCompleteTest, TheLoginConfirmationClosesEveryFrontEndScreenStillOpen) {
  ASSERT_NO_FATAL_FAILURE(WriteConfig(""));
  CreateCharacterScreen();
  AddCharacterToScreen("Alpha", 0);
  ActivateCharacterScreen();
  ShowShardListScreen(false);
  StartCharacterCreation();
  auto* appearance = new CCharCreationGump();
  CharCreationScreen = LiveRef<CCharCreationGump>(appearance);
  appearance->Link(nullptr);
  auto* city = new CCityMapGump(appearance, 5528);
  CityMapScreen = LiveRef<CCityMapGump>(city);
  city->Link(nullptr);
  const GumpHandle screens[] = {GumpHandle(CharacterListGump()), GumpHandle(ShardListScreen.Get()),
                                GumpHandle(ProfessionScreen.Get()), GumpHandle(appearance),
                                GumpHandle(city)};
  for (const GumpHandle& h : screens) ASSERT_NE(h.Get(), nullptr);

  HandleLoginConfirmPacket(headless::Wire(
      0x1B, worldtest::Body{}.u32(0x1234).u32(0).u16(400).u16(2000).u16(2100).u16(0).u8(4)
                .u8(0).u32(0).u16(0).u16(0).u16(4096).u16(4096).u32(0).u16(0)));

  EXPECT_TRUE(InWorldFlag);
  EXPECT_FALSE(HasCharacterScreen());
  const char* names[] = {"character list", "shard list", "profession screen",
                         "appearance screen", "starting-city screen"};
  for (size_t i = 0; i < std::size(screens); ++i) EXPECT_EQ(screens[i].Get(), nullptr) << names[i];
  EXPECT_EQ(ShardListScreen.Get(), nullptr);
  EXPECT_EQ(ProfessionScreen.Get(), nullptr);
  EXPECT_EQ(CharCreationScreen.Get(), nullptr);
  EXPECT_EQ(CityMapScreen.Get(), nullptr);
}

// 0x55 with a box on screen waits for the box: its button completes the
// login; without a box the login completes at once.
TEST_F(LoginCompleteTest, LoginCompleteWaitsForTheBoxOnScreen) {
  ASSERT_NO_FATAL_FAILURE(WriteConfig(""));
  SetStringOption(u"GamePlayWindowSize", u"800x600");
  GumpHandle leftover = OpenLeftoverWindow();
  ShowWaitingGump("Entering...", false);
  ASSERT_TRUE(HasModalBox());
  HandleLoginCompletePacket(std::vector<uint8_t>{0x55});
  ASSERT_TRUE(HasModalBox()) << "the box stays until the player presses it";
  EXPECT_NE(leftover.Get(), nullptr);
  EXPECT_STREQ(GetStringOption(u"GamePlayWindowSize"), "800x600") << "nothing completed yet";
  auto* box = static_cast<CWaitingGump*>(WaitingBox.Get());
  CButtonGump* button = box->Button();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->visible) << "a box the login waits for can be pressed";
  button->callback(box);
  EXPECT_FALSE(HasModalBox());
  EXPECT_EQ(leftover.Get(), nullptr);
  EXPECT_STREQ(GetStringOption(u"GamePlayWindowSize"), "640x480");

  SetStringOption(u"GamePlayWindowSize", u"800x600");
  leftover = OpenLeftoverWindow();
  HandleLoginCompletePacket(std::vector<uint8_t>{0x55});
  EXPECT_EQ(leftover.Get(), nullptr);
  EXPECT_STREQ(GetStringOption(u"GamePlayWindowSize"), "640x480");
}

}  // namespace
