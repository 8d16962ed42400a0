// The credits' songs on the recording MIDI backend: the first plays at the
// start and every completion notice moves the playlist on.
#include <gtest/gtest.h>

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
  // Each track has played for more than the 10 s a young track is kept.
  if (g_sleeps == 400 || g_sleeps == 800) g_midi->EndPlaying();
  if (g_sleeps == 1000) {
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
  ASSERT_TRUE(testsupport::WriteText(dir_.File("credits.dat"), "! song 5 song 7\nThe team\nand\nfriends\n"));
  CCreditsScreen credits;
  ASSERT_TRUE(credits.Run());
  EXPECT_EQ(g_sleeps, 1000);
  EXPECT_EQ(Opened(), (std::vector<int>{5, 7, 5}));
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
