// The mixer at rest: a ring of silence is not read, a device whose output
// runs on its own stops mixing while nothing can be heard and starts again
// at the first sound, and the play positions follow the clock meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sound.h"

namespace {

using platform::SoundBuffer;

// A device whose output runs on its own, on a clock the test moves.
class ClockedDevice : public platform::SoundDevice {
 public:
  ClockedDevice() : SoundDevice(44100) { AllowRest(); }
  ~ClockedDevice() override { StopResting(); }
  bool IsHeadless() const override { return true; }
  using SoundDevice::RestIfQuiet;
  using SoundDevice::StopResting;

  void MoveClockMs(int64_t ms) { nowNs_.fetch_add(ms * 1'000'000); }
  std::vector<int16_t> MixFrames(int32_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    Mix(out.data(), frames);
    return out;
  }

 protected:
  int64_t RestClockNs() const override { return nowNs_.load(); }

 private:
  std::atomic<int64_t> nowNs_{5'000'000'000};
};

// A device only the test pulls.
class PulledDevice : public platform::SoundDevice {
 public:
  PulledDevice() : SoundDevice(44100) {}
  bool IsHeadless() const override { return true; }
  using SoundDevice::RestIfQuiet;
  std::vector<int16_t> MixFrames(int32_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    Mix(out.data(), frames);
    return out;
  }
};

void Write(SoundBuffer& b, uint32_t offset, const std::vector<int16_t>& samples) {
  std::span<uint8_t> first, second;
  ASSERT_TRUE(b.Lock(offset, static_cast<uint32_t>(samples.size() * 2), first, second));
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  std::memcpy(first.data(), bytes.data(), first.size());
  if (!second.empty()) std::memcpy(second.data(), bytes.data() + first.size(), second.size());
  b.Unlock();
}

uint32_t PlayCursor(const SoundBuffer& b) {
  uint32_t play = 0;
  b.GetCurrentPosition(&play, nullptr);
  return play;
}

// Until the mixing thread has gone to rest (it surely does: nothing sounds).
void AwaitRest(const platform::SoundDevice& device) {
  while (!device.IsResting()) std::this_thread::yield();
}

// A mono ring at the output's own rate: every output frame takes one of
// its samples, unchanged at full volume and centre pan.
TEST(SoundRest, ASilentRingIsSkippedYetItsPositionMovesAsAMixWould) {
  PulledDevice device;
  auto buffer = device.CreateBuffer(1, 44100, 8192);
  ASSERT_NE(buffer, nullptr);
  ASSERT_TRUE(buffer->Play(true));
  struct Case {
    int32_t silentFrames;  // mixed before the sound is written
  } cases[] = {{1}, {441}, {1000}, {4095}, {4096}, {7000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silentFrames);
    const uint32_t before = PlayCursor(*buffer);
    const std::vector<int16_t> silence = device.MixFrames(c.silentFrames);
    for (int16_t s : silence) ASSERT_EQ(s, 0);
    const uint32_t at = PlayCursor(*buffer);
    EXPECT_EQ(at, (before + 2 * static_cast<uint32_t>(c.silentFrames)) % 8192);
    // A ramp at the play cursor is the next thing heard, sample for sample.
    std::vector<int16_t> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(100 * i + 7);
    Write(*buffer, at, ramp);
    const std::vector<int16_t> heard = device.MixFrames(static_cast<int32_t>(ramp.size()));
    for (size_t i = 0; i < ramp.size(); ++i) {
      ASSERT_EQ(heard[2 * i], ramp[i]) << i;
      ASSERT_EQ(heard[2 * i + 1], ramp[i]) << i;
    }
    // Silence written over it makes the ring silent again.
    Write(*buffer, at, std::vector<int16_t>(ramp.size(), 0));
  }
}

TEST(SoundRest, APulledDeviceNeverRests) {
  PulledDevice device;
  auto buffer = device.CreateBuffer(1, 22048, 65536);
  ASSERT_TRUE(buffer->Play(true));
  device.MixFrames(44100);
  EXPECT_FALSE(device.RestIfQuiet());
  EXPECT_FALSE(device.IsResting());
}

TEST(SoundRest, TheOutputRestsWhileSilentFollowsTheClockAndWakesAtTheFirstSound) {
  ClockedDevice device;
  auto buffer = device.CreateBuffer(1, 44100, 65536);
  ASSERT_TRUE(buffer->Play(true));
  // Something audible keeps the output running however long it lasts.
  Write(*buffer, 0, std::vector<int16_t>(100, 5000));
  device.MixFrames(44100);
  EXPECT_FALSE(device.RestIfQuiet());
  // Silent throughout, but not yet for a quarter of a second of output.
  Write(*buffer, 0, std::vector<int16_t>(100, 0));
  device.MixFrames(11024);
  EXPECT_FALSE(device.RestIfQuiet());
  device.MixFrames(1);
  const uint32_t restStart = PlayCursor(*buffer);

  std::atomic<bool> rested{false}, back{false};
  std::thread mixer([&] {
    rested = device.RestIfQuiet();
    back = true;
  });
  AwaitRest(device);
  // 1.5 s pass: 66150 frames of two bytes go by in the 65536-byte ring.
  device.MoveClockMs(1500);
  EXPECT_EQ(PlayCursor(*buffer), (restStart + 66150u * 2u) % 65536u);
  // Silence written does not wake the output, nor does a stopped buffer.
  Write(*buffer, 4096, std::vector<int16_t>(64, 0));
  auto stopped = device.CreateBuffer(1, 44100, 4096);
  Write(*stopped, 0, std::vector<int16_t>(64, 3000));
  EXPECT_TRUE(device.IsResting());
  EXPECT_FALSE(back.load());
  // A sound does, and mixing starts where the clock has got to.
  device.MoveClockMs(100);
  const uint32_t now = PlayCursor(*buffer);
  EXPECT_EQ(now, (restStart + 70560u * 2u) % 65536u);
  Write(*buffer, now, std::vector<int16_t>(64, 1234));
  mixer.join();
  EXPECT_TRUE(rested.load());
  EXPECT_FALSE(device.IsResting());
  const std::vector<int16_t> heard = device.MixFrames(64);
  EXPECT_EQ(heard[0], 1234);
  EXPECT_EQ(heard[127], 1234);
}

TEST(SoundRest, PlayingALoudBufferWakesTheOutputAndGoingAwayEndsTheRest) {
  for (bool playIt : {true, false}) {
    SCOPED_TRACE(playIt ? "a loud buffer starts" : "the device goes away");
    ClockedDevice device;
    auto loud = device.CreateBuffer(2, 44100, 4096);
    Write(*loud, 0, std::vector<int16_t>(32, -700));
    device.MixFrames(22050);
    std::atomic<bool> rested{false};
    std::thread mixer([&] { rested = device.RestIfQuiet(); });
    AwaitRest(device);
    if (playIt) {
      ASSERT_TRUE(loud->Play(false));
    } else {
      device.StopResting();
    }
    mixer.join();
    EXPECT_TRUE(rested.load());
    EXPECT_FALSE(device.IsResting());
    // After going away the device does not rest again.
    if (!playIt) {
      EXPECT_FALSE(device.RestIfQuiet());
    }
  }
}

}  // namespace
