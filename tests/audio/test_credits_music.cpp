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

void Post(uint32_t kind) {
  platform::Message m;
  m.kind = kind;
  platform::GetDisplay().PostMessage(m);
}

// The music code sleeps too: sleeping only moves the fake clock.
void FakeSleep(uint32_t ms) { audiotest::g_FakeNow += ms; }

class CreditsMusicTest : public audiotest::MusicTest {
 protected:
  void SetUp() override {
    MusicTest::SetUp();
    g_midi = midi_;
    platform::SetSleepSource(&FakeSleep);
  }
  void TearDown() override {
    platform::SetSleepSource(nullptr);
    g_midi = nullptr;
    MusicTest::TearDown();
  }
};

TEST_F(CreditsMusicTest, TheFirstSongPlaysAndEachNoticeMovesThePlaylistOn) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("credits.dat"), "! song 5 song 7\nThe team\n"));
  // Two completion notices, then a key: each is taken in a step of its own.
  Post(platform::kMsgMciNotify);
  Post(platform::kMsgMciNotify);
  Post(platform::kMsgKeyDown);
  CCreditsScreen credits;
  ASSERT_TRUE(credits.Run());
  const std::vector<int> opened = Opened();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened[0], 5);
  // 5, then 7, then 5 again.
  EXPECT_EQ(credits.playlist.Current(), 5);
  CCreditsScreen once;
  const std::string text = "! song 5 song 7\nx\n";
  ASSERT_TRUE(once.LoadFrom(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  EXPECT_EQ(once.playlist.Next(), 7);
  EXPECT_EQ(once.playlist.Next(), 5);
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
