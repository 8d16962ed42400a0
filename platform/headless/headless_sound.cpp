#include <atomic>

#include "platform/sound.h"

namespace platform {

namespace {
HeadlessSoundSettings g_Settings;
std::atomic<HeadlessSoundDevice*> g_Current{nullptr};
int32_t g_BuffersMade = 0;
}  // namespace

void SetHeadlessSoundSettings(const HeadlessSoundSettings& settings) { g_Settings = settings; }

HeadlessSoundDevice::HeadlessSoundDevice(int32_t outputRate) : SoundDevice(outputRate) {
  g_BuffersMade = 0;
  g_Current.store(this);
}

HeadlessSoundDevice::~HeadlessSoundDevice() {
  HeadlessSoundDevice* self = this;
  g_Current.compare_exchange_strong(self, nullptr);
}

HeadlessSoundDevice* GetHeadlessSoundDevice() { return g_Current.load(); }

bool HeadlessSoundDevice::SetCooperativeLevel(int32_t) { return !g_Settings.cooperativeLevel; }

bool HeadlessSoundDevice::CreatePrimaryBuffer() {
  if (g_Settings.primaryBuffer) return false;
  return SoundDevice::CreatePrimaryBuffer();
}

std::unique_ptr<SoundBuffer> HeadlessSoundDevice::CreateBuffer(int32_t channels, uint32_t rate,
                                                               uint32_t bytes) {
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
    return std::make_unique<HeadlessSoundDevice>(g_Settings.outputRate);
  }
  return detail::CreateSdlSoundDevice();
}

}  // namespace platform
