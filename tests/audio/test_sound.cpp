// Sound effect channels on the headless mixer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "audio/audio_lock.h"
#include "core/session.h"
#include "tests/audio/audio_fixture.h"
#include "world/player.h"

namespace {

using audiotest::AudioTest;

// Drives the sound effect calls on a headless device, then checks the channel table, the buffer
// settings and the mixed samples that come out. A sound goes from PlaySound into a numbered
// channel, ServiceSound steps fades and repairs lost buffers, and the pulled output is interleaved
// left and right. The tests share channel and ambient state through the fixture, and many count on
// channels being handed out from 0 upwards, so the order of the plays matters. The derived
// fixtures change the device settings before the test body runs, to bring about startup failures
// or another output rate.
class SoundTest : public AudioTest {};

// Fills every channel with a sound of its own at the given volumes.
void FillChannels(const std::vector<int32_t>& volumes) {
  // Every id differs, because an id that is already playing would give back its old channel
  // instead of filling a new one. The list needs one volume per channel.
  for (int32_t i = 0; i < kSoundChannelCount; ++i)
    ASSERT_EQ(PlaySound(2 + i, 0, volumes[i], 0, 0, 0), i);
}

TEST_F(SoundTest, PlaySoundTable) {
  // A sound plays on the lowest free channel.
  ASSERT_EQ(PlaySound(2, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(GetSoundChannel(0)->soundId, 2);
  // The same id without duplicates gives its channel and restarts nothing.
  Run(512);
  // A restart would move the read position, so an unchanged value shows that the second call left
  // the buffer alone.
  const uint32_t read = GetSoundChannel(0)->readPosition;
  EXPECT_EQ(PlaySound(2, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(GetSoundChannel(0)->readPosition, read);
  // With duplicates allowed it takes another channel.
  EXPECT_EQ(PlaySound(2, 0, 0, 0, 0, 1), 1);

  struct Case {
    int32_t id;
    const char* why;
  };
  // None of these refusals may use up a channel: channels 0 and 1 are taken by now, and the next
  // successful play below still has to land on 2.
  for (const Case& c : {Case{1488, "past the last id"}, Case{-1, "negative"},
                        Case{13, "offset -1"}, Case{14, "only the header"},
                        Case{15, "past the data file's end"}, Case{0, "absent"}})
    EXPECT_EQ(PlaySound(c.id, 0, 0, 0, 0, 1), -1) << c.why;

  // A remapped id plays its substitute.
  EXPECT_EQ(PlaySound(20, 0, 0, 0, 0, 1), 2);
  // The channel records the substitute's id, not the 20 that was asked for.
  EXPECT_EQ(GetSoundChannel(2)->soundId, 3);

  EnableSound(false);
  EXPECT_EQ(PlaySound(4, 0, 0, 0, 0, 1), -1) << "sound off";
}

TEST_F(SoundTest, OutputIsTheSamplesAfterTheHeaderAndTheChannelFreesAfterItsTail) {
  ASSERT_EQ(PlaySound(1, 0, 0, 0, 0, 0), 0);
  // Long enough for the whole life of the sound: 3000 samples plus 65536 bytes of 16-bit silence,
  // at most 32768 frames, end well before frame 66144.
  const std::vector<int16_t> out = Run(22048 * 3);
  const auto samples = audiotest::RampSamples(3000);
  // The sound starts one mix block after the play cursor (the write cursor).
  const size_t lead = Device().BlockFrames();
  // Frame n has its left sample at out[2 * n] and its right one at out[2 * n + 1]. The effect is
  // mono, so both sides must carry the same value, unscaled at volume 0.
  for (size_t k = 0; k < samples.size(); ++k) {
    ASSERT_EQ(out[2 * (lead + k)], samples[k]) << k;
    ASSERT_EQ(out[2 * (lead + k) + 1], samples[k]) << k;
  }
  EXPECT_EQ(out[2 * (lead + samples.size())], 0);
  // 65536 bytes of silence later the channel is free.
  EXPECT_EQ(GetSoundChannel(0)->soundId, kFreeChannel);
  EXPECT_EQ(GetSoundChannel(0)->buffer->Frequency(), kSoundRate);
}

TEST_F(SoundTest, ResamplesToTheOutputRate) {
  // Twice the channel's rate: each sample comes out twice, interpolated
  // in between.
  CSoundChannel* c = GetSoundChannel(0);
  ASSERT_EQ(PlaySound(1, 0, 0, 0, 0, 0), 0);
  // Halved only after the play has started. Each output frame then advances half a source sample.
  c->buffer->SetFrequency(kSoundRate / 2);
  const auto out = Run(4000);
  const auto samples = audiotest::RampSamples(3000);
  // Find the first non-zero sample and check the interpolation from there.
  size_t first = 0;
  while (first < out.size() / 2 && out[2 * first] == 0) ++first;
  ASSERT_LT(first, out.size() / 2);
  // The first one lies half way from the silence before to the first sample.
  EXPECT_EQ(out[2 * first], samples[0] / 2);
  // Steps over the half-way frame, so that first now stands on samples[0] itself.
  ++first;
  // Even frames carry a source sample and odd ones the mean of two neighbours. For k = 3, frame
  // first + 6 is samples[3] and frame first + 7 lies between samples[3] and samples[4]. The
  // tolerances leave room for rounding.
  for (size_t k = 0; k + 1 < 500; ++k) {
    const int expected = (samples[k] + samples[k + 1]) / 2;
    EXPECT_NEAR(out[2 * (first + 2 * k)], samples[k], 1);
    EXPECT_NEAR(out[2 * (first + 2 * k + 1)], expected, 2);
  }
}

TEST_F(SoundTest, ALoopingSoundNeverFrees) {
  ASSERT_EQ(PlaySound(5, 0, 0, 1, 0, 0), 0);
  // 88192 frames; the last left sample must still be the sound's 5000, so it is being mixed right
  // up to the end.
  const auto out = Run(22048 * 4);
  EXPECT_EQ(GetSoundChannel(0)->soundId, 5);
  EXPECT_EQ(out[out.size() - 2], 5000);
}

TEST_F(SoundTest, StealsTheQuietestChannelOtherThanTheAmbient) {
  // All channels must be busy, or the new sound would take a free one. Channels 2 and 4 tie at
  // -300, and 4 wins.
  FillChannels({-100, -200, -300, -50, -300, -10, 0, 0});
  // Among equal volumes the highest index wins.
  EXPECT_EQ(PlaySound(12, 0, 0, 0, 0, 0), 4);
  EXPECT_EQ(GetSoundChannel(4)->soundId, 12);
}

TEST_F(SoundTest, StealingSkipsTheAmbientChannel) {
  SetAmbientSound(2);  // channel 0 at -5000, the quietest
  ASSERT_EQ(CurrentAmbient().channel, 0);
  // The ids start at 3, clear of the ambient's 2. The seven channels tie at -100, so with channel
  // 0 left out the highest index, 7, is the one stolen.
  for (int32_t i = 1; i < kSoundChannelCount; ++i) ASSERT_EQ(PlaySound(2 + i, 0, -100, 0, 0, 0), i);
  EXPECT_EQ(PlaySound(12, 0, 0, 0, 0, 0), 7);
  EXPECT_EQ(CurrentAmbient().channel, 0);
}

class OneBufferSoundTest : public AudioTest {
  // The one buffer that is granted goes to channel 0. Once the ambient sits there, no channel is
  // left that may be stolen.
  void ConfigureDevice(platform::HeadlessSoundSettings& s) override { s.refuseBuffersAfter = 1; }
};

TEST_F(OneBufferSoundTest, NoChannelToChooseGivesMinusOne) {
  // Seven channels were refused their buffers, each with a box.
  const auto& boxes = platform::GetHeadlessDisplay()->MessageBoxes();
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[0].caption, "DirectSound Error");
  EXPECT_EQ(boxes[0].text, "Failed to create sound buffer ");
  SetAmbientSound(2);
  ASSERT_EQ(CurrentAmbient().channel, 0);
  EXPECT_EQ(PlaySound(3, 0, 0, 0, 0, 0), -1);
}

TEST_F(SoundTest, JitterStaysWithinItsRange) {
  // The fixed seed makes the 400 draws repeatable, which the exact checks on both extremes depend
  // on.
  SeedRandom(1234);
  uint32_t low = kSoundRate, high = kSoundRate;
  for (int i = 0; i < 400; ++i) {
    const int32_t ch = PlaySound(2, 0, 0, 0, 14, 1);
    ASSERT_GE(ch, 0);
    // Read straight after the play, since a later play may steal this channel and change its
    // frequency.
    const uint32_t f = GetSoundChannel(ch)->buffer->Frequency();
    low = std::min(low, f);
    high = std::max(high, f);
  }
  EXPECT_GE(low, 22048u - 2866u);
  EXPECT_LE(high, 22048u + 2866u);
  // 2866 is 13 percent of 22048 (2866.24) cut to a whole number, so a jitter argument of 14
  // reaches 13 percent either way.
  EXPECT_EQ(low, 22048u - 2866u);
  EXPECT_EQ(high, 22048u + 2866u);
}

TEST(SoundPlacement, VolumeByDistanceAndPanByScreenOffset) {
  struct Case {
    int32_t distance, volume;
  };
  // The volume falls in a straight line to -2500 at distance 18 and stays there: 9 is half way, at
  // -1250.
  for (const Case& c : {Case{0, 0}, Case{9, -1250}, Case{18, -2500}, Case{30, -2500},
                        Case{9999, -2500}})
    EXPECT_EQ(ComputeSoundPlacement(c.distance, 0, 0, 1.0f, false).volume, c.volume) << c.distance;
  // The pan follows x minus y and reaches 2500 at an offset of 36: 10 * 2500 / 36 = 694. An offset
  // of 40 would give 2777 and is held at 2500; reversed speakers flip the sign.
  EXPECT_EQ(ComputeSoundPlacement(10, 10, 0, 1.0f, false).pan, 694);
  EXPECT_EQ(ComputeSoundPlacement(10, 10, 0, 1.0f, true).pan, -694);
  EXPECT_EQ(ComputeSoundPlacement(40, 40, 0, 1.0f, false).pan, 2500);
  EXPECT_EQ(ComputeSoundPlacement(40, 0, 40, 1.0f, false).pan, -2500);
}

class SoundAtTest : public AudioTest {
 protected:
  int32_t OutputRate() const override { return 44100; }
};

TEST_F(SoundAtTest, TenTilesEastIsLouderOnTheRight) {
  // Remembers whether the player was created here, so that only such a player is deleted at the
  // end.
  const bool made = g_PlayerObject == nullptr;
  if (made) CreatePlayerObject();
  ASSERT_NE(g_PlayerObject, nullptr);
  g_PlayerObject->x = 100;
  g_PlayerObject->y = 100;
  // Ten tiles east in x and none in y, which gives pan 694 and volume -10 * 2500 / 18 = -1388.
  const int16_t source[2] = {110, 100};
  for (bool reverse : {false, true}) {
    SetBoolOption(u"ReverseSpeakers$", reverse);
    const int32_t ch = PlaySoundAt(6, source, 1.0f, 1, 0, 1);
    ASSERT_GE(ch, 0);
    EXPECT_EQ(GetSoundChannel(ch)->buffer->Pan(), reverse ? -694 : 694);
    EXPECT_EQ(GetSoundChannel(ch)->buffer->Volume(), -1388);
    const auto out = Run(4410);
    const float l = out[out.size() - 2], r = out[out.size() - 1];
    // Pan is in hundredths of a decibel, so 694 means the far side is 6.94 dB down, an amplitude
    // ratio of about 0.45. The -1388 applies to both sides and cancels out of the ratio.
    const float ratio = std::pow(10.0f, -694.0f / 2000.0f);
    if (reverse) {
      EXPECT_NEAR(r / l, ratio, 0.002f);
    } else {
      EXPECT_NEAR(l / r, ratio, 0.002f);
    }
    // Frees the channel by hand. Otherwise the first pass would still sound in the second, with
    // the opposite pan, and spoil the ratio.
    GetSoundChannel(ch)->buffer->Stop();
    GetSoundChannel(ch)->loop = 0;
    GetSoundChannel(ch)->soundId = kFreeChannel;
  }
  SetBoolOption(u"ReverseSpeakers$", false);
  if (made) DeletePlayerObject();
}

TEST_F(SoundTest, ChannelVolumeAndMasterChangesThatDoNotCompound) {
  // The master factor moves a volume towards -5000 rather than scaling it: -1000 at 0.5 covers
  // half of the remaining 4000 and gives -3000.
  EXPECT_EQ(ChannelVolume(-1000, 1.0f), -1000);
  EXPECT_EQ(ChannelVolume(-2500, 1.0f), -2500);
  EXPECT_EQ(ChannelVolume(0, 0.0f), -5000);
  EXPECT_EQ(ChannelVolume(-1000, 0.0f), -5000);
  EXPECT_EQ(ChannelVolume(0, 0.5f), -2500);
  EXPECT_EQ(ChannelVolume(-1000, 0.5f), -3000);

  ASSERT_EQ(PlaySound(2, 0, -1000, 1, 0, 0), 0);
  platform::SoundBuffer& b = *GetSoundChannel(0)->buffer;
  EXPECT_EQ(b.Volume(), -1000);
  SetSoundMasterVolume(127);
  const int32_t once = ChannelVolume(-1000, 127.0f / 255.0f);
  EXPECT_EQ(b.Volume(), once);
  // Setting the same master again must start from the channel's own -1000. Starting from the
  // buffer's present value, about -3008, would sink it to about -4008.
  SetSoundMasterVolume(127);
  EXPECT_EQ(b.Volume(), once);
  SetSoundMasterVolume(255);
  EXPECT_EQ(b.Volume(), -1000);
  // A sound started after the change takes the factor too.
  SetSoundMasterVolume(0);
  ASSERT_EQ(PlaySound(3, 0, -1000, 0, 0, 0), 1);
  EXPECT_EQ(GetSoundChannel(1)->buffer->Volume(), -5000);
}

TEST_F(SoundTest, AmbientRisesSwapsBackAndFadesOut) {
  SetAmbientSound(2);
  const int32_t ch = CurrentAmbient().channel;
  ASSERT_EQ(ch, 0);
  EXPECT_EQ(CurrentAmbient().volume, -5000);
  // The fade steps once per call: 140 calls from -5000 to -2200.
  for (int i = 0; i < 139; ++i) ServiceSound();
  EXPECT_EQ(CurrentAmbient().volume, -2220);
  ServiceSound();
  EXPECT_EQ(CurrentAmbient().volume, -2200);
  ServiceSound();
  EXPECT_EQ(CurrentAmbient().volume, -2200);
  EXPECT_EQ(GetSoundChannel(ch)->buffer->Volume(), -2200);

  // The same id changes nothing.
  SetAmbientSound(2);
  EXPECT_EQ(CurrentAmbient().channel, ch);

  // A new ambient pushes the current one into the fading slot.
  SetAmbientSound(3);
  EXPECT_EQ(FadingAmbient().id, 2);
  EXPECT_EQ(CurrentAmbient().id, 3);
  // The fading slot loses 20 per call: -2200 - 200 = -2400.
  for (int i = 0; i < 10; ++i) ServiceSound();
  EXPECT_EQ(FadingAmbient().volume, -2400);
  // The fading id swaps back from its present volume.
  SetAmbientSound(2);
  EXPECT_EQ(CurrentAmbient().id, 2);
  EXPECT_EQ(CurrentAmbient().volume, -2400);
  EXPECT_EQ(FadingAmbient().id, 3);

  // 0 fades the current one out and starts nothing.
  SetAmbientSound(0);
  EXPECT_EQ(CurrentAmbient().channel, -1);
  EXPECT_EQ(FadingAmbient().id, 2);
  // From -2400 down to -5000 takes at most 130 steps, so the limit of 200 only keeps a fade that
  // never ends from hanging the test.
  for (int i = 0; i < 200 && FadingAmbient().channel != -1; ++i) ServiceSound();
  EXPECT_EQ(FadingAmbient().channel, -1);
  // Kept as it is: the faded sound still holds its channel and loops on
  // quietly (its buffer restarts at the next service) until it is reused.
  EXPECT_EQ(GetSoundChannel(ch)->soundId, 2);
  ServiceSound();
  EXPECT_TRUE(GetSoundChannel(ch)->buffer->Status() & platform::kBufferPlaying);
  EXPECT_LE(GetSoundChannel(ch)->buffer->Volume(), -4980);
}

TEST_F(SoundTest, OffAndOnRestartsARememberedAmbient) {
  EnableSound(false);
  // While sound is off only the id is kept, with channel -1; switching on gives it a channel.
  SetAmbientSound(4);
  EXPECT_EQ(CurrentAmbient().id, 4);
  EXPECT_EQ(CurrentAmbient().channel, -1);
  EnableSound(true);
  EXPECT_EQ(CurrentAmbient().channel, 0);
  EXPECT_EQ(GetSoundChannel(0)->soundId, 4);
  EXPECT_TRUE(Device().IsPrimaryPlaying());
}

TEST_F(SoundTest, OffStopsTheChannelsAndOnResumesThem) {
  ASSERT_EQ(PlaySound(5, 0, 0, 1, 0, 0), 0);
  Run(1000);
  EnableSound(false);
  EXPECT_FALSE(GetSoundChannel(0)->buffer->Status() & platform::kBufferPlaying);
  EXPECT_FALSE(Device().IsPrimaryPlaying());
  auto silent = Device().Pull(256);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t s) { return s == 0; }));
  EnableSound(true);
  // No new PlaySound call: the looping sound kept its channel while sound was off.
  const auto out = Run(1000);
  EXPECT_EQ(out[out.size() - 2], 5000);
}

TEST_F(SoundTest, SoundOffLeavesAMusicStreamAudible) {
  // Created on the device itself, outside the channel table, so EnableSound does not stop it as it
  // does the channels.
  auto stream = Device().CreateBuffer(2, 44100, 0x20000);
  ASSERT_NE(stream, nullptr);
  std::span<uint8_t> a, b;
  ASSERT_TRUE(stream->Lock(0, stream->Size(), a, b));
  // Little-endian 16-bit samples, low byte first: 0x1000 is 4096. A constant level stays the same
  // through resampling.
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    a[i] = 0x00;
    a[i + 1] = 0x10;  // 4096
  }
  stream->Unlock();
  stream->Play(true);
  EnableSound(false);
  const auto out = Device().Pull(512);
  EXPECT_EQ(out[1000], 4096);
  EXPECT_EQ(out[1001], 4096);
}

TEST_F(SoundTest, ALostChannelIsRestoredEmptiedAndFreed) {
  ASSERT_EQ(PlaySound(5, 0, 0, 1, 0, 0), 0);
  GetSoundChannel(0)->buffer->MarkLost();
  ServiceSound();
  EXPECT_EQ(GetSoundChannel(0)->soundId, kFreeChannel);
  // The freed channel's buffer goes on playing, but its contents were cleared, so the output below
  // is silent.
  EXPECT_TRUE(GetSoundChannel(0)->buffer->Status() & platform::kBufferPlaying);
  const auto out = Run(2000);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
  // A lost buffer is restored before a new sound starts on it.
  GetSoundChannel(0)->buffer->MarkLost();
  ASSERT_EQ(PlaySound(6, 0, 0, 0, 0, 0), 0);
  EXPECT_FALSE(GetSoundChannel(0)->buffer->Status() & platform::kBufferLost);
}

class CooperativeLevelFails : public AudioTest {
  void ConfigureDevice(platform::HeadlessSoundSettings& s) override { s.cooperativeLevel = true; }
};
// The single box shows that no further error is reported after the first failing step.
TEST_F(CooperativeLevelFails, ShowsTheBoxAndPlaysNothing) {
  const auto& boxes = platform::GetHeadlessDisplay()->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Failed to set cooperative level ");
  EXPECT_EQ(PlaySound(2, 0, 0, 0, 0, 0), -1);
  ServiceSound();
}

class PrimaryBufferFails : public AudioTest {
  void ConfigureDevice(platform::HeadlessSoundSettings& s) override { s.primaryBuffer = true; }
};
TEST_F(PrimaryBufferFails, ShowsTheBoxAndPlaysNothing) {
  const auto& boxes = platform::GetHeadlessDisplay()->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Failed to create primary sound buffer ");
  EXPECT_EQ(PlaySound(2, 0, 0, 0, 0, 0), -1);
}

class NoSoundDevice : public AudioTest {
  void ConfigureDevice(platform::HeadlessSoundSettings& s) override { s.noDevice = true; }
};
TEST_F(NoSoundDevice, IsSilentWithoutABox) {
  EXPECT_TRUE(platform::GetHeadlessDisplay()->MessageBoxes().empty());
  EXPECT_EQ(PlaySound(2, 0, 0, 0, 0, 0), -1);
  // From here on nothing is checked; the calls just have to return without a device.
  ServiceSound();
  EnableSound(false);
  EnableSound(true);
  SetSoundMasterVolume(3);
}

TEST(AudioLockTest, TheCursorTimerOnlyTriesAndAudioWaits) {
  AudioLock();
  EXPECT_FALSE(TryTakeBusyFlag());
  AudioUnlock();
  ASSERT_TRUE(TryTakeBusyFlag());
  // Audio work waits while the timer holds the flag.
  std::atomic<bool> acquired{false};
  std::thread audio([&] {
    AudioLock();
    acquired.store(true);
    AudioUnlock();
  });
  // Holds whether or not the thread has reached AudioLock yet, because this thread still has the
  // flag.
  EXPECT_FALSE(acquired.load());
  // Must come before the join, or both threads would wait for each other for good.
  ReleaseBusyFlag();
  audio.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_TRUE(TryTakeBusyFlag());
  ReleaseBusyFlag();
}

}  // namespace
