// The splash in the running client: the display switch it makes and what
// follows it.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "core/config.h"
#include "core/options.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/splash.h"
#include "frontend/video.h"
#include "platform/display.h"
#include "platform/named_objects.h"
#include "tests/support/process_helpers.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"

namespace {

// Gives each test a real main window on the headless display, starting windowed and outside the
// world. The flags and options are process globals, so they are set before the window is made and
// put back afterwards.
class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.Ok());
    platform::SetNamedObjectDirectory(locks_.Path());
    platform::InitDisplay(true);
    display_ = platform::GetHeadlessDisplay();
    ASSERT_NE(display_, nullptr);
    InstallApplicationHooks();
    SetBoolOption(u"FullScreen", false);
    SetBoolOption(u"MouseThread$", false);
    FullScreenFlag = false;
    DisplaySwitchFlag = false;
    InWorldFlag = false;
    MainWindowDestroyedFlag = false;
    ResetSplashForTests();
    ASSERT_TRUE(CreateMainWindow(nullptr, nullptr, 1));
    // Discards the messages left from creating the window, so that a test starts with an empty
    // queue.
    platform::Message m;
    while (display_->PeekMessage(m)) {
    }
  }
  // Leaves full screen while the display still exists; ResetDisplay must come after that. The lock
  // directory is unset before locks_ is destroyed.
  void TearDown() override {
    ResetSplashForTests();
    KillCursorTimer();
    if (FullScreenFlag) SwitchToWindowed();
    FullScreenFlag = false;
    InWorldFlag = false;
    SetBoolOption(u"MouseThread$", true);
    SetStringOption(u"FullScreenRes", u"640x480");
    platform::ResetDisplay();
    platform::SetNamedObjectDirectory("");
  }
  testsupport::TempDir locks_;
  testsupport::ScopedWorkingDir root_;
  platform::HeadlessDisplay* display_ = nullptr;
};

// Stands in for the step after the splash, so the first test sees just what ShowSplash itself
// does.
void Ignore(int32_t) {}

TEST_F(SplashTest, StartedFullScreenAt800x600TheDisplayEndsAt640x480FullScreen) {
  display_->SetDesktopSize(1280, 1024);
  // Set so that the final check proves ShowSplash cleared it; SetUp leaves it false.
  InWorldFlag = true;
  SetStringOption(u"FullScreenRes", u"800x600");
  SetScreenResolution(800, 600);
  SwitchToFullScreen();
  ASSERT_TRUE(FullScreenFlag);
  // Pins the starting size: without it, the 640x480 checks could pass though no switch took place.
  ASSERT_EQ(ScreenBufferWidth(), 800);
  ShowSplash(271, 5000, &Ignore);
  EXPECT_TRUE(FullScreenFlag);
  EXPECT_TRUE(display_->IsFullScreen());
  EXPECT_EQ(GetScreenWidth(), 640);
  EXPECT_EQ(GetScreenHeight(), 480);
  EXPECT_EQ(ScreenBufferWidth(), 640);
  EXPECT_EQ(ScreenBufferHeight(), 480);
  EXPECT_FALSE(InWorldFlag);
}

TEST_F(SplashTest, WithoutAnIntroFileTheSplashLeadsToTheLoginScreen) {
  SetBoolOption(u"ShowIntroAnim", true);
  // Empties the handle first, so a login screen found at the end was made by this path.
  LoginScreen.Reset();
  OnSplashDone(271);
  // The video screen found no file: it goes at the next update.
  UpdateGumpsPerFrame();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  UpdateGumpsPerFrame();
  EXPECT_NE(LoginScreen.Get(), nullptr);
  EXPECT_FALSE(IsVideoPlaying());
  SetBoolOption(u"ShowIntroAnim", false);
  // The test deletes the screen itself, before TearDown resets the display.
  delete LoginScreen.Get();
}

}  // namespace
