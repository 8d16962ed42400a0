// Until the login screens exist the main menu is a framed box with a line
// of text, drawn by the gump framework from the sample data's art and fonts.
#include <gtest/gtest.h>

#include "core/data_files.h"
#include "core/options.h"
#include "core/session.h"
#include "core/process.h"
#include "platform/display.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"

namespace {

TEST(MainMenuStandIn, PresentsAFramedBoxFromTheSampleArt) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir.Path()));
  testsupport::UseDataRoot(dir.Path());
  InitCacheFilePath();
  OpenAllDataFiles();
  InitAsciiFonts();
  LoadAsciiFonts();
  platform::InitDisplay(true);
  SetBoolOption(u"DisableMenubar", true);
  SetBoolOption(u"UseToolTips", false);
  InitGumpSystem();

  ShowMainMenuGump();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->LastFrameWidth(), 640);
  auto at = [d](int x, int y) { return d->LastFrame()[size_t(y) * 640 + x]; };
  const uint16_t corner = at(170, 190), edge = at(300, 190), centre = at(400, 240);
  EXPECT_NE(corner, 0);
  EXPECT_NE(edge, 0);
  EXPECT_NE(centre, 0);
  EXPECT_NE(corner, edge);
  EXPECT_NE(edge, centre);
  EXPECT_EQ(at(169, 190), 0);  // outside the box the (empty) world shows
  EXPECT_EQ(at(470, 290), 0);
  bool text = false;  // the line of text differs from the centre art
  for (int x = 194; x < 300 && !text; ++x)
    for (int y = 230; y < 250 && !text; ++y) text = at(x, y) != centre && at(x, y) != 0;
  EXPECT_TRUE(text);

  ShutdownGumpSystem();
  ShutdownAsciiFonts();
  ShutdownDataFiles();
  SetBoolOption(u"UseToolTips", true);
  testsupport::UseDataRoot("");
}

}  // namespace
