// The credits' songs on the recording MIDI backend: the first plays at the
// start and every completion notice moves the playlist on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/credits.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "tests/audio/music_fixture.h"
#include "tests/support/data_writers.h"

namespace {

platform::RecordingMidi* g_midi = nullptr;
int g_sleeps = 0;

// Sleeping moves the fake clock; the music ends now and then, and a key
// ends the credits.
void FakeSleep(uint32_t ms) {
  audiotest::g_FakeNow += ms;
  ++g_sleeps;
  // Two sleeps a 33-ms step: each track has played for more than the 10 s
  // a young track is kept.
  if (g_sleeps == 800 || g_sleeps == 1600) {
    platform::Message notice;
    notice.kind = platform::kMsgMciNotify;
    platform::GetDisplay().PostMessage(notice);
  }
  if (g_sleeps == 1800) {
    platform::Message key;
    key.kind = platform::kMsgKeyDown;
    platform::GetDisplay().PostMessage(key);
  }
}

class CreditsMusicTest : public audiotest::MusicTest {
 protected:
  void SetUp() override {
    MusicTest::SetUp();
    g_midi = midi_;
    g_sleeps = 0;
    platform::SetSleepSource(&FakeSleep);
  }
  void TearDown() override {
    platform::SetSleepSource(nullptr);
    g_midi = nullptr;
    MusicTest::TearDown();
  }
};

TEST_F(CreditsMusicTest, SongsPlayInTurnAsEachEnds) {
  std::string file = "! song 5 song 7\n";
  for (int i = 0; i < 40; ++i) file += "Line " + std::to_string(i) + "\n";
  ASSERT_TRUE(testsupport::WriteText(dir_.File("credits.dat"), file));
  CCreditsScreen credits;
  ASSERT_TRUE(credits.Run());
  EXPECT_EQ(g_sleeps, 1800);
  // 5 first, 7 at the first notice; the second notice turns the playlist
  // back to 5.
  const std::vector<int> opened = Opened();
  ASSERT_GE(opened.size(), 2u);
  EXPECT_EQ(opened[0], 5);
  EXPECT_EQ(opened[1], 7);
  EXPECT_EQ(credits.playlist.Current(), 5);
}

TEST_F(CreditsMusicTest, AMissingFileTouchesNoMusic) {
  PlayMusic(3, 1, 1);
  Opened();
  CCreditsScreen credits;
  EXPECT_FALSE(credits.Run());
  EXPECT_TRUE(Opened().empty());
  EXPECT_TRUE(midi_->IsPlaying());
}

}  // namespace
