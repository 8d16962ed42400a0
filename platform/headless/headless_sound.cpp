/*
 * Mixes sound with no audio hardware behind it and drops or hands back the samples.
 * CreateSoundDevice picks this device or the SDL one. A headless device either runs a clock thread
 * that mixes at the pace of real time and discards the result, or has no thread and mixes when
 * Pull is called. The settings are shared state: the device setting and output rate are read at
 * creation, the failure switches at each call, so they must be set before the call they should
 * affect.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/clock.h"
#include "platform/sound.h"

namespace platform {

namespace {
HeadlessSoundSettings g_Settings;
std::atomic<HeadlessSoundDevice*> g_Current{nullptr};
int32_t g_BuffersMade = 0;
}  // namespace

void SetHeadlessSoundSettings(const HeadlessSoundSettings& settings) { g_Settings = settings; }

HeadlessSoundDevice::HeadlessSoundDevice(int32_t outputRate, bool clockDriven)
    : SoundDevice(outputRate) {
  g_BuffersMade = 0;
  g_Current.store(this);
  if (clockDriven) {
    AllowRest();
    running_.store(true);
    clock_ = std::thread([this] { ClockLoop(); });
  }
}

// The flag is cleared before StopResting and the join, so the clock loop finds it false at its
// next test. The exchange clears the current device only if it is still this one; a device made
// later stays registered.
HeadlessSoundDevice::~HeadlessSoundDevice() {
  running_.store(false);
  StopResting();
  if (clock_.joinable()) clock_.join();
  HeadlessSoundDevice* self = this;
  g_Current.compare_exchange_strong(self, nullptr);
}

void HeadlessSoundDevice::ClockLoop() {
  std::vector<int16_t> scratch;
  uint64_t mixed = 0;
  auto start = std::chrono::steady_clock::now();
  while (running_.load()) {
    platform::SleepMs(10);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // Frames are derived from the total elapsed time, so rounding does not add up: at 22050 Hz, 10
    // ms gives 220 frames and 20 ms gives 441, making the second step 221.
    const uint64_t due = static_cast<uint64_t>(elapsed.count()) * OutputRate() / 1000;
    // A long stall is not caught up: at most a tenth of a second at once.
    const int32_t frames = static_cast<int32_t>(std::min<uint64_t>(due - mixed, OutputRate() / 10));
    mixed = due;
    if (frames <= 0) continue;
    scratch.resize(static_cast<size_t>(frames) * 2);
    Mix(scratch.data(), frames);
    if (RestIfQuiet()) {
      // The rest's time was followed by the play positions: the mix goes
      // on from now.
      start = std::chrono::steady_clock::now();
      mixed = 0;
    }
  }
}

HeadlessSoundDevice* GetHeadlessSoundDevice() { return g_Current.load(); }

bool HeadlessSoundDevice::SetCooperativeLevel(int32_t) { return !g_Settings.cooperativeLevel; }

bool HeadlessSoundDevice::CreatePrimaryBuffer() {
  if (g_Settings.primaryBuffer) return false;
  return SoundDevice::CreatePrimaryBuffer();
}

std::unique_ptr<SoundBuffer> HeadlessSoundDevice::CreateBuffer(int32_t channels, uint32_t rate,
                                                               uint32_t bytes) {
  // A negative limit turns the refusal off, 0 refuses from the start, and 2 lets two buffers
  // through. Only successful creations count, and destroying a buffer does not lower the count.
  if (g_Settings.refuseBuffersAfter >= 0 && g_BuffersMade >= g_Settings.refuseBuffersAfter)
    return nullptr;
  auto buffer = SoundDevice::CreateBuffer(channels, rate, bytes);
  if (buffer) ++g_BuffersMade;
  return buffer;
}

std::vector<int16_t> HeadlessSoundDevice::Pull(int32_t frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0) * 2);
  Mix(out.data(), frames);
  return out;
}

namespace detail {
std::unique_ptr<SoundDevice> CreateSdlSoundDevice();
}

std::unique_ptr<SoundDevice> CreateSoundDevice(bool headless) {
  if (headless) {
    if (g_Settings.noDevice) return nullptr;
    // Only the exact value "1" leaves the clock thread out; an unset variable or other text starts
    // it.
    const char* env = std::getenv("VL_HEADLESS");
    const bool pulledByTests = env && std::string_view(env) == "1";
    return std::make_unique<HeadlessSoundDevice>(g_Settings.outputRate, !pulledByTests);
  }
  return detail::CreateSdlSoundDevice();
}

}  // namespace platform
