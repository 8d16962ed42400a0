// The digital-music player, built without its worker and serviced by hand
// on the fake clock, mostly with a fake PCM source; the MPEG decoder plays
// the MP3 files of the last tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "audio/digital_music.h"
#include "audio/music.h"
#include "core/options.h"
#include "core/features.h"
#include "core/session.h"
#include "platform/midi.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/data_writers.h"
#include "tests/support/mpeg_writers.h"

namespace {

using audiotest::AudioTest;

// Constant stereo frames, `total` bytes of them (0: endless).
struct FakeLog {
  std::vector<std::string> paths;
  // Atomic because in the worker test the player's thread may bump it inside Read while the test
  // thread polls it; the other two fields are plain.
  std::atomic<int> reads{0};
  int rewinds = 0;
};

// Each stream gets a fresh FakeSource from the factory, and all of them write to the one log they
// hold by reference, so the log must outlive every source.
class FakeSource : public CAudioSource {
 public:
  FakeSource(FakeLog& log, size_t total) : log_(log), total_(total) {}
  bool Open(const std::string& path) override {
    log_.paths.push_back(path);
    // The path is already logged here, so a refused "missing" file still shows that the open was
    // attempted.
    if (path.find("missing") != std::string::npos) return false;
    sampleRate = 44100;
    return true;
  }
  int32_t Read(uint8_t* buffer, int32_t bytes) override {
    ++log_.reads;
    // Rounds down to whole 4-byte frames of 16-bit stereo: a request for 4410 bytes yields 4408.
    // The clamp below keeps frames whole only while total_ is itself a multiple of 4, as 8000 is.
    size_t n = static_cast<size_t>(bytes) & ~size_t{3};
    // done_ never passes total_, so the subtraction cannot wrap; once they are equal, Read gives 0
    // until Rewind.
    if (total_ != 0) n = std::min(n, total_ - done_);
    // Little-endian samples: bytes 00 08 make 0x0800, which is 2048.
    for (size_t i = 0; i + 1 < n; i += 2) {
      buffer[i] = 0x00;
      buffer[i + 1] = 0x08;  // 2048
    }
    done_ += n;
    return static_cast<int32_t>(n);
  }
  void Rewind() override {
    ++log_.rewinds;
    done_ = 0;
  }

 private:
  FakeLog& log_;
  size_t total_;
  size_t done_ = 0;
};

class DigitalMusicTest : public AudioTest {
 protected:
  // The same rate that FakeSource reports when opened.
  int32_t OutputRate() const override { return 44100; }
  void SetUp() override {
    AudioTest::SetUp();
    // The lambda reads sourceBytes_ each time a source is made, so a test may still set it after
    // SetUp, as long as it does so before PlayById.
    SetAudioSourceFactory([this] { return std::make_unique<FakeSource>(log_, sourceBytes_); });
    // Without this bit only index 0 plays, and the tests need 1 and 2 as well.
    SetClientFeatureFlags(0x8);
    player_ = std::make_unique<CDigitalMusicPlayer>(GetSoundDevice(), false);
    player_->SetConfig({{0, {"intro"}}, {1, {"one"}}, {2, {"two,loop"}}});
    player_->SetVolume(255);
  }
  void TearDown() override {
    // The player was built on the sound device, so it goes before the base fixture is torn down.
    player_.reset();
    SetAudioSourceFactory(nullptr);
    SetClientFeatureFlags(0);
    AudioTest::TearDown();
  }
  // Lets the mixer move on, then services the streams, at `ms` after `base`.
  void ServiceAt(uint32_t base, uint32_t ms) {
    // 441 frames are 10 ms at 44100 Hz, whatever `ms` says: the fake clock drives the fades, while
    // the pulls alone drive how much sound is consumed.
    Device().Pull(441);
    audiotest::g_FakeNow = base + ms;
    player_->ServiceStreams();
  }
  // Only compares `s` with the live streams and never dereferences it, so it may be asked about a
  // stream that has already been removed. The volumes expected by the tests are negative, so 1
  // cannot be mistaken for one.
  int32_t VolumeOf(const CMusicStream* s) {
    for (const auto& info : player_->Streams())
      if (info.stream == s) return info.bufferVolume;
    return 1;  // gone
  }

  FakeLog log_;
  size_t sourceBytes_ = 0;
  std::unique_ptr<CDigitalMusicPlayer> player_;
};

TEST(DigitalMusicConfig, ParsesTheConfigurationFile) {
  std::string text =
      "# a comment line\n"
      "0 intro\n"
      "\n"
      "1 a,loop b,lop  c,once\r\n"
      "2 x\ty\n"
      "   3   spaced   out   \n"
      "4\n"
      "+5x z\n"
      "1 e\n"
      "6 song\x80\x01 \r\n"
      "7 s\xC3\xA9\n";
  // "8 " and 509 letters make 511 characters, the most taken as one line; the rest is parsed as a
  // line of its own, which is why "9 tail" becomes index 9 without a newline before it.
  text += "8 " + std::string(509, 'a') + "9 tail\n";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const DigitalMusicConfig config = ParseDigitalMusicConfig(bytes);
  // A repeated index adds to its list (1 gains "e"), an index without names leaves no entry (4),
  // and "+5x" reads as 5. Only spaces part the names, so the tab stays inside "x\ty", while the
  // bytes from 0x80 up after "song" and "s" are dropped.
  const DigitalMusicConfig expected = {
      {0, {"intro"}},
      {1, {"a,loop", "b,lop", "c,once", "e"}},
      {2, {"x\ty"}},
      {3, {"spaced", "out"}},
      {5, {"z"}},
      {6, {"song"}},
      {7, {"s"}},
      {8, {std::string(509, 'a')}},
      {9, {"tail"}},
  };
  EXPECT_EQ(config, expected);
  EXPECT_TRUE(ParseDigitalMusicConfig({}).empty());
}

TEST_F(DigitalMusicTest, SpecificationsNamesAndRefusals) {
  struct Case {
    const char* trackEntry;
    bool plays;
    // Null means that the entry must be refused before the source is asked to open anything.
    const char* fileEnd;  // the opened path's end
    int loop;
  };
  // A name without a dot gets ".mp3", an existing extension keeps its case, and any other dot is
  // refused. "lop" loops just as "loop" does. "missing" is the one row that reaches the source and
  // fails there.
  const Case cases[] = {
      {"song", true, "MUSIC/DIGITAL/song.mp3", 0},
      {"song.MP3", true, "MUSIC/DIGITAL/song.MP3", 0},
      {"ab", true, "MUSIC/DIGITAL/ab.mp3", 0},
      {"sub/deep", true, "MUSIC/DIGITAL/sub/deep.mp3", 0},
      {"theme,loop", true, "theme.mp3", 1},
      {"theme,lop", true, "theme.mp3", 1},
      {"theme,once", true, "theme.mp3", 0},
      {"song.wav", false, nullptr, 0},
      {"song.ogg", false, nullptr, 0},
      {"a.b", false, nullptr, 0},
      {"missing", false, "missing.mp3", 0},
      {"../up", false, nullptr, 0},
      {"sub/../../up", false, nullptr, 0},
      {"sub\\..\\up", false, nullptr, 0},
      {"/etc/passwd", false, nullptr, 0},
      {"\\root", false, nullptr, 0},
      {"C:song", false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trackEntry);
    log_.paths.clear();
    CMusicStream stream(GetSoundDevice());
    ASSERT_TRUE(stream.HasBuffer());
    EXPECT_EQ(stream.Open(c.trackEntry), c.plays);
    if (c.fileEnd) {
      ASSERT_EQ(log_.paths.size(), 1u);
      const std::string& p = log_.paths[0];
      const std::string end = c.fileEnd;
      // The min keeps the start from wrapping when the path is shorter than the expected end; the
      // comparison then simply fails.
      EXPECT_EQ(p.substr(p.size() - std::min(p.size(), end.size())), end);
    } else {
      EXPECT_TRUE(log_.paths.empty()) << "refused before any file is opened";
    }
    if (c.plays) {
      EXPECT_EQ(stream.source->loop, c.loop);
    }
  }
}

TEST_F(DigitalMusicTest, CrossFadeVolumes) {
  uint32_t t = audiotest::g_FakeNow;
  ASSERT_TRUE(player_->PlayById(1));
  const CMusicStream* first = player_->MostRecent();
  ServiceAt(t, 0);
  // Volume 255 gives a target of -10, and a fade-in starts 1000 below it.
  EXPECT_EQ(VolumeOf(first), -10 - 1000);
  ServiceAt(t, 2002);
  EXPECT_EQ(VolumeOf(first), -10) << "steady after 2000 ms";

  // ServiceAt has moved the clock, so the second fade needs a new base.
  t = audiotest::g_FakeNow;
  ASSERT_TRUE(player_->PlayById(2));
  const CMusicStream* second = player_->MostRecent();
  ASSERT_NE(second, first);
  struct Point {
    uint32_t ms;
    int32_t oldVolume, newVolume;
  };
  // The new stream climbs 1000 in 2000 ms: after 200 ms it has gained 100, from -1010 to -910. The
  // old one falls 5 per ms: -10 - 1000 = -1010 after 200 ms, and at 2000 ms -10010 is held at
  // -10000. At 2002 it is gone, hence the 1.
  for (const Point& p : {Point{0, -10, -1010}, Point{200, -1010, -910}, Point{2000, -10000, -10},
                         Point{2002, 1, -10}}) {
    SCOPED_TRACE(p.ms);
    ServiceAt(t, p.ms);
    EXPECT_EQ(VolumeOf(first), p.oldVolume);
    EXPECT_EQ(VolumeOf(second), p.newVolume);
  }
  ASSERT_EQ(player_->Streams().size(), 1u);
  EXPECT_EQ(player_->Streams()[0].state, CMusicStream::kSteady);
  // While streams fade in they keep their volume; steady ones follow.
  player_->SetVolume(0);
  // Seen without another service call: SetVolume reaches a steady stream at once, and volume 0
  // maps to -2500.
  EXPECT_EQ(VolumeOf(second), -2500);
  EXPECT_TRUE(player_->IsPlaying());
  player_->StopAll();
  EXPECT_FALSE(player_->IsPlaying());
  EXPECT_EQ(player_->MostRecent(), nullptr);
}

TEST_F(DigitalMusicTest, AStreamThatEndsIsRemovedAndALoopingOneRewinds) {
  // Far less than the ring holds, so a source that does not loop runs dry while the ring is being
  // filled.
  sourceBytes_ = 8000;
  ASSERT_TRUE(player_->PlayById(1));
  ServiceAt(audiotest::g_FakeNow, 0);
  EXPECT_TRUE(player_->Streams().empty());
  EXPECT_EQ(player_->MostRecent(), nullptr);

  ASSERT_TRUE(player_->PlayById(2));  // ",loop"
  ServiceAt(audiotest::g_FakeNow, 0);
  EXPECT_EQ(player_->Streams().size(), 1u);
  EXPECT_GE(log_.rewinds, 10) << "8000 bytes fill the 128-KB ring some 16 times";
}

TEST_F(DigitalMusicTest, OnlyIndexZeroPlaysWithoutFeatureBit8) {
  SetClientFeatureFlags(0);
  EXPECT_FALSE(player_->PlayById(1));
  EXPECT_TRUE(player_->PlayById(0));
  EXPECT_FALSE(player_->PlayById(3)) << "not configured";
}

TEST_F(DigitalMusicTest, StreamsAreHeardThroughTheMixer) {
  ASSERT_TRUE(player_->PlayById(0));
  ServiceAt(audiotest::g_FakeNow, 0);
  // Past the 2000 ms fade, so the level is steady when the output is measured.
  ServiceAt(audiotest::g_FakeNow, 2002);
  const auto out = Device().Pull(4410);
  const float expected = 2048.0f * platform::AttenuationToAmplitude(-10);
  EXPECT_NEAR(out[out.size() - 1], expected, 1.0f);
}

TEST_F(DigitalMusicTest, AnMp3ThatDoesNotDecodeFallsBackToMidi) {
  // Clearing the factory puts the MPEG decoder back in place of FakeSource for the streams opened
  // from here on.
  SetAudioSourceFactory(nullptr);
  ASSERT_TRUE(platform::MakeDirectories(dir_.File("MUSIC/DIGITAL")));
  // All other bytes stay zero, so no later 0xFF can offer a second header.
  std::vector<uint8_t> frame(400, 0);
  frame[0] = 0x12;  // a tag, skipped up to the first 0xFF
  frame[1] = 0xFF;
  frame[2] = 0xFB;
  frame[3] = 0xF0;  // bitrate index 15: not a valid header
  ASSERT_TRUE(testsupport::WriteBytes(dir_.File("MUSIC/DIGITAL/intro.mp3"), frame));
  EXPECT_FALSE(player_->PlayById(0));
  EXPECT_TRUE(player_->Streams().empty());
}

TEST_F(DigitalMusicTest, TheDecoderPlaysAnMp3OfOurOwn) {
  SetAudioSourceFactory(nullptr);
  ASSERT_TRUE(platform::MakeDirectories(dir_.File("MUSIC/DIGITAL")));
  auto mp3 = testsupport::EncodeMpegAudio(testsupport::MakeToneMixture(44100, 2, 2.0), {});
  ASSERT_FALSE(mp3.empty());
  mp3.insert(mp3.begin(), {'T', 'A', 'G', 0x00});  // leading bytes before the first 0xFF
  ASSERT_TRUE(testsupport::WriteBytes(dir_.File("MUSIC/DIGITAL/intro.mp3"), mp3));
  ASSERT_TRUE(player_->PlayById(0));
  ASSERT_EQ(player_->Streams().size(), 1u);
  ServiceAt(audiotest::g_FakeNow, 0);
  ServiceAt(audiotest::g_FakeNow, 2002);
  EXPECT_EQ(player_->Streams().size(), 1u);
  const auto out = Device().Pull(4410);
  // The encoding is lossy, so the test asks only for audible output, not for exact samples.
  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 100.0f);
}

// The music that plays at start-up fades in to the music volume, as every
// later track does, rather than to the volume of a player that has not yet
// been told it (and jumping there once the fade is over).
TEST_F(DigitalMusicTest, TheStartUpTrackFadesInToTheMusicVolume) {
  player_.reset();
  ASSERT_TRUE(platform::MakeDirectories(dir_.File("MUSIC/DIGITAL")));
  // Only the configuration is written: FakeSource is still installed and needs no MP3 file.
  ASSERT_TRUE(testsupport::WriteLines(dir_.File("MUSIC/DIGITAL/CONFIG.TXT"), {"0 intro"}));
  SetBoolOption(u"Music", true);
  for (const int32_t musicVol : {255, 128, 0}) {
    SCOPED_TRACE(musicVol);
    SetIntOption(u"MusicVol", musicVol);
    InitMusic();
    CDigitalMusicPlayer* p = GetDigitalMusicPlayer();
    ASSERT_NE(p, nullptr);
    const CMusicStream* s = p->MostRecent();
    ASSERT_NE(s, nullptr) << "the start-up track plays digitally";
    // `volume` is the level the fade ends at, not the buffer's present volume, which starts lower.
    EXPECT_EQ(s->volume, DigitalStreamVolume(musicVol));
    // Each round needs a player built anew under its own MusicVol.
    ShutdownMusic();
  }
  SetIntOption(u"MusicVol", 255);
}

TEST_F(DigitalMusicTest, TheWorkerStartsAndStopsCleanly) {
  player_.reset();
  ASSERT_TRUE(StartDigitalMusicPlayer(GetSoundDevice()));
  CDigitalMusicPlayer* p = GetDigitalMusicPlayer();
  ASSERT_NE(p, nullptr);
  p->SetConfig({{0, {"intro"}}});
  ASSERT_TRUE(p->PlayById(0));
  while (log_.reads.load() == 0) std::this_thread::yield();
  p->StopAll();
  StopDigitalMusicPlayer();
  EXPECT_EQ(GetDigitalMusicPlayer(), nullptr);
  // Again, stopped while a stream is still playing.
  ASSERT_TRUE(StartDigitalMusicPlayer(GetSoundDevice()));
  GetDigitalMusicPlayer()->SetConfig({{0, {"intro"}}});
  ASSERT_TRUE(GetDigitalMusicPlayer()->PlayById(0));
  // The sources write to log_, which dies with the fixture, so the worker must be done with them
  // when this returns.
  StopDigitalMusicPlayer();
}

}  // namespace
