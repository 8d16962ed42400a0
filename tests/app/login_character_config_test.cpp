// The end of the login reads the chosen character's own configuration: a
// character whose vl.cfg asks for another game window size than the
// global file gets its own size, windowed and through the full-screen
// switch alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/window_state.h"
#include "handlers/world_packets.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/app/headless_session.h"
#include "tests/support/shown_messages.h"
#include "ui/gump_list.h"
#include "ui/unicode_font.h"
#include "view/world_view_gump.h"

namespace {

class CharacterConfigAtLogin : public headless::SessionTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSession());
    testsupport::PrepareShownMessages();
    CreateWorldView();
    std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
    std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Hero");
    SetCurrentShardName("Shard");
    ASSERT_FALSE(BuildCharacterFilePath("vl.cfg", false).empty()) << "a character is chosen";
  }
  void TearDown() override {
    SetCurrentShardName("");
    g_Config.playerName[0] = '\0';
    g_Config.acctId[0] = '\0';
    g_Config.showTips = false;
    g_Config.lastTip = 0;
    g_Config.filterWeather = false;
    SetBoolOption(u"FullScreen", false);
    platform::GetDisplay().SetFullScreen(false);
    ShutdownGumpSystem();
    ReleaseUnicodeFonts();
    SetScreenResolution(640, 480);
    EndSession();
    FileManager::shutdown();
    WorldTest::TearDown();
  }
  // A file of the data root (the sandbox is the working directory too).
  static void Write(const std::string& path, const std::string& text) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      ASSERT_TRUE(platform::MakeDirectories(path.substr(0, slash)));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // Names opened before would reopen the paths they found then.
    FileManager::shutdown();
  }
  login_test::ConfigSandbox sandbox_;
};

TEST_F(CharacterConfigAtLogin, TheCharactersOwnWindowSizeWins) {
  struct Case {
    const char* name;
    std::string global, character;
    int width, height;
    bool fullScreen;
  };
  const Case cases[] = {
      {"windowed, the character asks for 800x600", "GamePlayWindowSize=640x480\r\n",
       "GamePlayWindowSize=800x600\r\n", 800, 600, false},
      {"windowed, the character asks for 640x480", "GamePlayWindowSize=800x600\r\n",
       "GamePlayWindowSize=640x480\r\n", 640, 480, false},
      // Full screen is the global file's (a character's own file does not
      // set it while the files are kept locally).
      {"full screen, the character asks for 800x600",
       "GamePlayWindowSize=640x480\r\nFullScreen=on\r\n", "GamePlayWindowSize=800x600\r\n", 800,
       600, true},
      {"full screen, the character asks for 640x480",
       "GamePlayWindowSize=800x600\r\nFullScreen=on\r\n", "GamePlayWindowSize=640x480\r\n", 640,
       480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The display as the start-up's reading of the global file left it
    // (switching saves the settings, so the files are written after).
    SetBoolOption(u"FullScreen", c.fullScreen);
    if (!c.fullScreen) {
      platform::GetDisplay().SetClientSize(640, 480);
      SetScreenResolution(640, 480);
    }
    headless::Drain();
    ASSERT_NO_FATAL_FAILURE(Write("vl.cfg", c.global));
    ASSERT_NO_FATAL_FAILURE(Write(BuildCharacterFilePath("vl.cfg", false), c.character));
    headless::Drain();
    testsupport::ClearShownMessages();
    g_Config.runtimeDebugMsg = true;

    CompleteLogin();
    headless::Drain();
    g_Config.runtimeDebugMsg = false;

    EXPECT_EQ(platform::GetDisplay().IsFullScreen(), c.fullScreen);
    EXPECT_TRUE(testsupport::HasShownMessage(c.fullScreen
                                                 ? "ShowSystemMessage:33:3:Using Full Screen Mode..."
                                                 : "ShowSystemMessage:33:3:Using Windowed Mode..."));
    EXPECT_STREQ(GetStringOption(u"GamePlayWindowSize"), c.width == 800 ? "800x600" : "640x480");
    EXPECT_EQ(GetScreenWidth(), c.width);
    EXPECT_EQ(GetScreenHeight(), c.height);
    if (!c.fullScreen) {
      int w = 0, h = 0;
      platform::GetDisplay().GetClientSize(w, h);
      EXPECT_EQ(w, c.width) << "the window shows the game area one to one";
      EXPECT_EQ(h, c.height);
    }
  }
}

// The full-screen switch saves both files and the login then reads the
// character's own again: what only the character's file says (its tips,
// its last tip, its weather filter, none of them rewritten by a save) is
// what holds after the login, on both branches.
TEST_F(CharacterConfigAtLogin, TheCharactersOwnSettingsHoldAfterTheDisplaySwitch) {
  for (bool fullScreen : {false, true}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
    SetBoolOption(u"FullScreen", fullScreen);
    if (!fullScreen) {
      platform::GetDisplay().SetClientSize(640, 480);
      SetScreenResolution(640, 480);
    }
    headless::Drain();
    ASSERT_NO_FATAL_FAILURE(
        Write("vl.cfg", std::string("ShowTips=on\r\nLastTip=7\r\nFilterWeather=on\r\n") +
                            (fullScreen ? "FullScreen=on\r\n" : "")));
    ASSERT_NO_FATAL_FAILURE(Write(BuildCharacterFilePath("vl.cfg", false),
                                  "ShowTips=off\r\nLastTip=12\r\nFilterWeather=off\r\n"));
    headless::Drain();
    g_Config.showTips = true;
    g_Config.lastTip = 7;
    g_Config.filterWeather = true;

    CompleteLogin();
    headless::Drain();

    EXPECT_EQ(platform::GetDisplay().IsFullScreen(), fullScreen);
    EXPECT_FALSE(g_Config.showTips);
    EXPECT_EQ(g_Config.lastTip, 12);
    EXPECT_FALSE(g_Config.filterWeather);
  }
}

}  // namespace
