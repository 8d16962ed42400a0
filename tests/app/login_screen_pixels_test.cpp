// The login screen as the player first sees it, drawn headless from the
// sample data set: the panel's picture, its frame, the labels' text, the
// login arrow and the side buttons. A mismatch writes the frame as PNG.
#include <gtest/gtest.h>

#include "core/data_files.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/login_screens.h"
#include "platform/display.h"
#include "tests/support/data_writers.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"

namespace {

uint16_t Presented(int32_t x, int32_t y) {
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
}

TEST(LoginScreenPixels, PictureFrameTextArrowAndSideButtons) {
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
  InitGumpSystem();
  EnsureBackBuffer();
  login_test::ResetLoginState();

  ShowMainMenuGump();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  bool ok = true;
  auto expect = [&](int32_t x, int32_t y, int32_t art, int32_t ax, int32_t ay) {
    const uint16_t want = GetGumpPixel(art, ax, ay);
    EXPECT_NE(want, 0) << "art " << art;
    EXPECT_EQ(Presented(x, y), want) << "at " << x << "," << y << " art " << art;
    ok = ok && Presented(x, y) == want;
  };
  expect(300, 100, 9001, 300, 100);  // the panel's picture
  expect(128, 288, 5054, 0, 0);      // the frame's corner
  expect(300, 6, 5536, 300, 2);      // the strip over the picture
  expect(615, 440, 5540, 5, 5);      // the login arrow
  expect(560, 10, 5513, 5, 6);       // exit
  expect(20, 335, 5507, 6, 5);       // credits
  // Text inside the "Account Name" label's box.
  int text = 0;
  const uint16_t centre = GetGumpPixel(5058, 2, 2);
  for (int32_t y = 343; y < 373; ++y)
    for (int32_t x = 180; x < 320; ++x) text += Presented(x, y) != centre;
  EXPECT_GT(text, 0);
  ok = ok && text > 0;
  if (!ok) ADD_FAILURE() << "frame written to " << front_end_test::WriteStageFrame("login-screen");

  login_test::ResetLoginState();
  ShutdownGumpSystem();
  ShutdownAsciiFonts();
  ShutdownDataFiles();
  SetBoolOption(u"UseToolTips", true);
  testsupport::UseDataRoot("");
  platform::ResetDisplay();
}

}  // namespace
