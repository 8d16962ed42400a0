// Until the login screens exist the main menu is a message box with a line
// of text, drawn by the gump framework from the sample data's art and fonts.
#include <gtest/gtest.h>

#include "core/data_files.h"
#include "core/options.h"
#include "core/session.h"
#include "core/process.h"
#include "frontend/front_end.h"
#include "platform/display.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/simple_gumps.h"

namespace {

TEST(MainMenuStandIn, PresentsAMessageBoxFromTheSampleArt) {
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
  CGump* box = ModalGump.Get();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->IsWaitingGump());
  EXPECT_EQ(static_cast<CWaitingGump*>(box)->TextUtf8(), "Welcome");
  // A large box: 2 x 24 + 320 by 2 x 24 + 200, centred on (320, 240).
  EXPECT_EQ(box->width, 368);
  EXPECT_EQ(box->height, 248);
  EXPECT_EQ(box->x, 136);
  EXPECT_EQ(box->y, 116);

  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->LastFrameWidth(), 640);
  auto at = [d](int x, int y) { return d->LastFrame()[size_t(y) * 640 + x]; };
  const uint16_t rim = at(136, 116), edge = at(300, 130), centre = at(320, 200);
  EXPECT_NE(rim, 0);
  EXPECT_NE(edge, 0);
  EXPECT_NE(centre, 0);
  EXPECT_NE(rim, edge);
  EXPECT_NE(edge, centre);
  EXPECT_EQ(at(135, 116), 0);  // outside the box the (empty) world shows
  EXPECT_EQ(at(504, 364), 0);
  bool text = false;  // the line of text differs from the centre art
  for (int x = 136 + 44; x < 136 + 356 && !text; ++x)
    for (int y = 116 + 44; y < 116 + 60 && !text; ++y) text = at(x, y) != centre && at(x, y) != 0;
  EXPECT_TRUE(text);
  // The button at ((368 - 40) / 2, 248 - 2 x 20) in the box: its dark rim.
  int32_t bw = 0, bh = 0;
  GetGumpSize(1153, bw, bh);
  EXPECT_EQ(bw, 40);
  EXPECT_EQ(at(136 + 164, 116 + 208), at(136 + 164 + 39, 116 + 208 + 19));
  EXPECT_NE(at(136 + 164, 116 + 208), centre);
  EXPECT_NE(at(136 + 170, 116 + 212), centre);

  ShutdownGumpSystem();
  ShutdownAsciiFonts();
  ShutdownDataFiles();
  SetBoolOption(u"UseToolTips", true);
  testsupport::UseDataRoot("");
}

}  // namespace
