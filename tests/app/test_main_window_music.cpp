// The main window hands every MIDI completion notice to the music.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "tests/audio/music_fixture.h"


namespace {

using audiotest::MusicTest;

TEST_F(MusicTest, TheMainWindowHandsEveryNoticeToTheMusic) {
  ASSERT_EQ(PlayMusic(5, 1, 1), 1);
  platform::Message notice;
  notice.kind = platform::kMsgMciNotify;
  EXPECT_EQ(MainWindowProc(notice), 0);
  EXPECT_EQ(GetNextMusicTrack(), 1);
  EXPECT_EQ(MainWindowProc(notice), 0);
  EXPECT_EQ(GetNextMusicTrack(), 2);
}

}  // namespace
