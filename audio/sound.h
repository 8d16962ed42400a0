// Sound effects: eight channels, each a looping 64-KB ring into which the
// channel streams its sound (or silence) as the play cursor moves on; pan
// and volume from the source's place relative to the player; one looping
// ambient sound faded in while the one it replaces fades out.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class SoundBuffer;
class SoundDevice;
}  // namespace platform

void InitSoundDefaults();
void InitSound();
void ReleaseSound();
void ServiceSound();
// Milliseconds until ServiceSound has work again, for the frame loop's
// rest: 1 while an ambient sound fades (its steps are per call), -1 when
// nothing needs it before the next step (the channels' rings hold more
// than a second).
int32_t SoundServiceDueInMs();

// Sound effects on or off.
void EnableSound(bool on);
// Master volume 0..255.
void SetSoundMasterVolume(int32_t volume);
// The master volume the mixer applies now, 0-255.
int32_t SoundMasterVolume();

// Plays a sound on a free channel; the channel 0..7, or -1.
int32_t PlaySound(int32_t id, int32_t pan, int32_t volume, int32_t loop, int32_t jitter,
                  int32_t allowDuplicate);
// The same with pan and volume from the source's world x and y.
int32_t PlaySoundAt(int32_t id, const int16_t* position, float gain, int32_t loop,
                    int32_t jitter, int32_t allowDuplicate);
void PlaySoundIfEnabled(int32_t id, int32_t pan, int32_t volume);
// The looping ambient sound; 0 or 0xFFFF ends it.
void SetAmbientSound(uint16_t id);

// The attenuation handed to a channel's buffer: -5000 + factor * (volume + 5000).
int32_t ChannelVolume(int32_t volume, float masterFactor);

// Pan and volume of a source `distance` tiles away and (dx, dy) tiles from
// the player.
struct SoundPlacement {
  int32_t pan = 0;
  int32_t volume = 0;
};
SoundPlacement ComputeSoundPlacement(int32_t distance, int32_t dx, int32_t dy, float gain,
                                     bool reverseSpeakers);

inline constexpr int32_t kSoundChannelCount = 8;
inline constexpr int32_t kSoundIdCount = 1488;
inline constexpr int32_t kSoundRingBytes = 65536;
inline constexpr uint32_t kSoundRate = 22048;
inline constexpr int32_t kFreeChannel = 0xFFFF;

class CSoundChannel {
 public:
  CSoundChannel();
  ~CSoundChannel();
  CSoundChannel(const CSoundChannel&) = delete;
  CSoundChannel& operator=(const CSoundChannel&) = delete;

  void Play(int32_t id, int32_t pan, int32_t volume, int32_t loop, int32_t frequency);
  void Service();
  void Stream();
  void CopySamples(uint8_t* destination, uint32_t bytes);
  // Brings a new master factor to the playing sound.
  void ApplyMasterFactor(float factor);

  std::unique_ptr<platform::SoundBuffer> buffer;
  const uint8_t* samples = nullptr;
  uint32_t readPosition = 0;
  uint32_t sampleLength = 0;
  int32_t soundId = 0;
  uint32_t silenceCount = 0;
  uint32_t fillPosition = 0;
  int32_t loop = 0;
  float masterFactor = 1.0f;
  // The volume the sound was started with (before the master factor), so
  // that a new factor is applied to it and never on top of an older one.
  int32_t startVolume = 0;

 private:
  void MakeFree();
};

// One slot of the ambient state.
struct AmbientSlot {
  uint16_t id = 0;
  int32_t channel = -1;
  int32_t volume = 0;
};

// Reading the state, for the music player and tests.
platform::SoundDevice* GetSoundDevice();
CSoundChannel* GetSoundChannel(int32_t index);
const AmbientSlot& CurrentAmbient();
const AmbientSlot& FadingAmbient();
bool IsSoundEnabled();
