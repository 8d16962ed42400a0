#include <SDL.h>

#include <cstdio>
#include <memory>

#include "platform/sound.h"

namespace platform {
namespace {

// SDL2 audio: one output device whose thread pulls the mixer.
class SdlSoundDevice : public SoundDevice {
 public:
  SdlSoundDevice() : SoundDevice(44100) {}
  ~SdlSoundDevice() override {
    // A callback at rest holds the device's lock, which the close takes.
    StopResting();
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool IsHeadless() const override { return false; }

  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "sound: no audio device (%s)\n", SDL_GetError());
      return false;
    }
    started_ = true;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // About 46 ms a block: the device's thread wakes some 22 times a second
    // while something plays. The channels are written a mix block ahead of
    // what has been mixed, so a sound starts with the next block.
    want.samples = 2048;
    want.callback = &SdlSoundDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts the format and channel count; the rate we take as given.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      std::fprintf(stderr, "sound: no audio device (%s)\n", SDL_GetError());
      return false;
    }
    SetOutputRate(have.freq);
    AllowRest();
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlSoundDevice*>(user);
    self->Mix(reinterpret_cast<int16_t*>(stream), len / 4);
    // With nothing to hear, the device's thread waits here instead of
    // mixing silence: the block just mixed is silence, and the next one is
    // mixed as soon as a sound or the music starts.
    self->RestIfQuiet();
  }

  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
};

}  // namespace

namespace detail {
std::unique_ptr<SoundDevice> CreateSdlSoundDevice() {
  auto device = std::make_unique<SdlSoundDevice>();
  if (!device->Open()) return nullptr;
  return device;
}
}  // namespace detail

}  // namespace platform
