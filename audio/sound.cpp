/*
 * Plays sound effects by copying their samples piecemeal into looping ring buffers, one for each
 * channel. PlaySound picks a channel and CSoundChannel::Play fills its ring; after that
 * ServiceSound must be called regularly to refill the rings, free finished channels and step the
 * ambient fades. InitSoundDefaults reads the options and clears the state, InitSound then creates
 * the device and channels, and ReleaseSound takes them down. The ambient slots refer to channels
 * by index, so PlaySound clears a slot whose channel it gives to another sound.
 */
#include "audio/sound.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "audio/audio_lock.h"
#include "audio/digital_music.h"
#include "audio/listener.h"
#include "audio/music.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/remap.h"
#include "core/session.h"
#include "platform/display.h"
#include "platform/sound.h"

namespace {

constexpr const char* kErrorCaption = "DirectSound Error";
constexpr int32_t kSoundHeaderBytes = 40;
constexpr int32_t kAmbientTop = -2200;
// At 20 per call, the way from here up to kAmbientTop takes 140 calls of ServiceSound.
constexpr int32_t kAmbientStart = -5000;

bool g_SoundEnabled = false;
uint8_t g_MasterVolume = 255;
std::unique_ptr<platform::SoundDevice> g_Device;
// True once the primary buffer exists. The channels are created right after it, but one of them
// may still lack a buffer.
bool g_HavePrimary = false;
// Owning raw pointers, deleted in ReleaseSound.
std::array<CSoundChannel*, kSoundChannelCount> g_Channels{};
// g_Current is the wanted ambient sound and g_Fading the one it replaced. A channel of -1 means
// the slot has nothing to step.
AmbientSlot g_Current;
AmbientSlot g_Fading;

void ShowSoundError(const char* text) {
  platform::ShowMessageBox(kErrorCaption, std::string(text) + " ",
                           platform::MessageBoxIcon::Error);
}

float MasterFactor() { return static_cast<float>(g_MasterVolume) / 255.0f; }

void ClearFading() {
  g_Fading.id = 0;
  g_Fading.channel = -1;
  g_Fading.volume = -10000;
}

bool ValidChannel(int32_t index) {
  return index >= 0 && index < kSoundChannelCount && g_Channels[index] &&
         g_Channels[index]->buffer;
}

// Sets a channel's buffer volume from a volume before the master factor.
void SetChannelVolume(int32_t index, int32_t volume) {
  // The index must have passed ValidChannel; neither the channel nor its buffer is checked here.
  CSoundChannel* c = g_Channels[index];
  c->startVolume = volume;
  c->buffer->SetVolume(ChannelVolume(volume, c->masterFactor));
}

void ApplyMasterFactorToChannels() {
  for (CSoundChannel* c : g_Channels)
    if (c && c->buffer) c->ApplyMasterFactor(MasterFactor());
}

}  // namespace

// At factor 0.5 a volume of 0 becomes -2500 and one of -2500 becomes -3750. Factor 0 gives -5000
// for every volume.
int32_t ChannelVolume(int32_t volume, float masterFactor) {
  // The same value as (1 - (1 + volume / 5000) * factor) * -5000, in the form
  // that gives the volume back exactly at factor 1.
  const double v = -5000.0 + static_cast<double>(masterFactor) * (volume + 5000.0);
  return static_cast<int32_t>(v);
}

// ---- channels ---------------------------------------------------------------------------

CSoundChannel::CSoundChannel() {
  if (g_Device) buffer = g_Device->CreateBuffer(1, kSoundRate, kSoundRingBytes);
  if (!buffer) {
    ShowSoundError("Failed to create sound buffer");
    return;
  }
  std::span<uint8_t> a, b;
  // The ring starts looping before any sound is copied in, so it has to hold silence first.
  if (buffer->Lock(0, kSoundRingBytes, a, b)) {
    std::memset(a.data(), 0, a.size());
    if (!b.empty()) std::memset(b.data(), 0, b.size());
    buffer->Unlock();
  }
  buffer->Play(true);
}

CSoundChannel::~CSoundChannel() = default;

// Only the bookkeeping is reset. The ring keeps its bytes, and Service resets the loop flag and
// the frequency itself.
void CSoundChannel::MakeFree() {
  soundId = kFreeChannel;
  samples = nullptr;
  sampleLength = 0;
  readPosition = 0;
  silenceCount = 0;
}

void CSoundChannel::ApplyMasterFactor(float factor) {
  masterFactor = factor;
  if (buffer) buffer->SetVolume(ChannelVolume(startVolume, factor));
}

void CSoundChannel::Play(int32_t id, int32_t pan, int32_t volume, int32_t loopFlag,
                         int32_t frequency) {
  // These early returns, and those for a missing or too short record, leave the channel's previous
  // sound untouched.
  if (id == kFreeChannel || id < 0 || !buffer) return;
  int32_t length = 0;
  const uint8_t* record = GetIndexedRecord(kSlotSoundIdx, kSlotSound, id, &length, nullptr);
  if (!record || length <= kSoundHeaderBytes) return;
  soundId = id;
  // The channel keeps a pointer into the record and copies from it on each Stream, so the record
  // must stay in memory while the sound plays.
  samples = record + kSoundHeaderBytes;
  // Whole samples only: an odd trailing byte is no sample.
  sampleLength = static_cast<uint32_t>(length - kSoundHeaderBytes) & ~1u;
  readPosition = 0;
  silenceCount = 0;

  AudioLock();
  // Read once before the changes; the test further down uses it to start a buffer that was not
  // playing.
  const uint32_t status = buffer->Status();
  if (status & platform::kBufferLost) buffer->Restore();
  loop = loopFlag;
  const char* failure = nullptr;
  // The first failing setter ends the chain. Its message waits until the lock is released, so the
  // message box does not hold up other users of the lock.
  if (!buffer->SetPan(pan)) {
    failure = "DirectSound SetPan failed.";
  } else if (startVolume = volume; !buffer->SetVolume(ChannelVolume(volume, masterFactor))) {
    failure = "DirectSound SetVolume failed.";
  } else if (!buffer->SetFrequency(static_cast<uint32_t>(std::max(frequency, 0)))) {
    failure = "DirectSound SetFrequency failed.";
  }
  if (!failure) {
    uint32_t write = 0;
    buffer->GetCurrentPosition(nullptr, &write);
    // Filling starts at the write cursor, the first place where new data can still be heard. With
    // play at 1000 and write at 2000, Stream fills 64536 bytes, up to the play cursor.
    fillPosition = write;
    Stream();
    if (!(status & platform::kBufferPlaying)) buffer->Play(true);
  }
  AudioUnlock();
  if (failure) ShowSoundError(failure);
}

void CSoundChannel::Stream() {
  uint32_t play = 0;
  if (!buffer->GetCurrentPosition(&play, nullptr)) return;
  const uint32_t size = buffer->Size();
  // The room runs from the fill position forward to the play cursor, across the ring's end if
  // needed. With fill at 60000 and play at 4464 it is 10000 bytes, 5536 before the end and 4464
  // after it.
  const uint32_t free = play >= fillPosition ? play - fillPosition : play + size - fillPosition;
  if (free == 0) return;
  std::span<uint8_t> a, b;
  if (!buffer->Lock(fillPosition, free, a, b)) return;
  CopySamples(a.data(), static_cast<uint32_t>(a.size()));
  if (!b.empty()) CopySamples(b.data(), static_cast<uint32_t>(b.size()));
  // The ring is now full up to the play cursor, so the next call finds only what has been played
  // since.
  fillPosition = play;
  buffer->Unlock();
}

void CSoundChannel::CopySamples(uint8_t* destination, uint32_t bytes) {
  // Without samples the ring is left as it is.
  if (!samples || sampleLength == 0) return;
  while (bytes > 0) {
    // A looping sound of 100 bytes fills 250 as 100, 100 and 50, leaving readPosition at 50.
    // Without looping, 100 bytes are copied and the other 150 become counted silence.
    if (readPosition >= sampleLength) {
      if (loop) {
        readPosition = 0;
      } else {
        std::memset(destination, 0, bytes);
        silenceCount += bytes;
        return;
      }
    }
    const uint32_t n = std::min(sampleLength - readPosition, bytes);
    std::memcpy(destination, samples + readPosition, n);
    readPosition += n;
    destination += n;
    bytes -= n;
  }
}

void CSoundChannel::Service() {
  if (soundId == kFreeChannel || !buffer) return;
  AudioLock();
  const uint32_t status = buffer->Status();
  if (status & platform::kBufferLost) {
    buffer->Restore();
    // After a loss the sound is dropped, not resumed. The ring is cleared so that no leftover
    // bytes loop.
    MakeFree();
    std::span<uint8_t> a, b;
    if (buffer->Lock(0, buffer->Size(), a, b)) {
      std::memset(a.data(), 0, a.size());
      if (!b.empty()) std::memset(b.data(), 0, b.size());
      buffer->Unlock();
    }
    buffer->Play(true);
  } else if (!(status & platform::kBufferPlaying)) {
    // EnableSound(false) stops the buffers without freeing their channels; this starts them again
    // once ServiceSound runs.
    buffer->Play(true);
  }
  Stream();
  // The end of a sound stays in the ring after its last sample is copied. Only when a whole ring
  // of silence has followed has it been overwritten and the channel can be freed. The samples test
  // also frees a new channel, whose soundId starts at 0 and not at kFreeChannel.
  if (silenceCount >= static_cast<uint32_t>(kSoundRingBytes) || !samples || sampleLength == 0 ||
      soundId == kFreeChannel) {
    MakeFree();
    loop = 0;
    // Takes back a frequency set by jitter; as in DirectSound, 0 selects the buffer's original
    // rate.
    buffer->SetFrequency(0);
  }
  AudioUnlock();
}

// ---- the module ---------------------------------------------------------------------------

void InitSoundDefaults() {
  // Must come before the array is filled with null, which would otherwise lose the channels to be
  // deleted.
  ReleaseSound();
  g_SoundEnabled = GetBoolOption(u"Sound");
  g_MasterVolume = static_cast<uint8_t>(std::clamp(GetIntOption(u"SoundVol"), 0, 255));
  g_Channels.fill(nullptr);
  g_Current = AmbientSlot{};
  g_Fading = AmbientSlot{};
  g_Device.reset();
  g_HavePrimary = false;
}

void InitSound() {
  // A device is kept even when a later step of this function fails, so calling again does not
  // retry until ReleaseSound has run.
  if (g_Device) return;
  g_Device = platform::CreateSoundDevice(platform::GetDisplay().IsHeadless());
  if (!g_Device) return;  // no audio device: sound stays silent
  if (!g_Device->SetCooperativeLevel(3)) {
    ShowSoundError("Failed to set cooperative level");
    return;
  }
  if (!g_Device->CreatePrimaryBuffer()) {
    ShowSoundError("Failed to create primary sound buffer");
    return;
  }
  g_HavePrimary = true;
  g_Device->SetPrimaryFormat(2, kSoundRate, 16);
  for (auto& c : g_Channels) c = new CSoundChannel();
  if (g_SoundEnabled) {
    for (CSoundChannel* c : g_Channels) {
      if (!c->buffer) continue;
      c->masterFactor = MasterFactor();
      // The buffer's own volume becomes the start volume, so later changes of the master factor
      // have a base to work from.
      const int32_t v = c->buffer->Volume();
      c->startVolume = v;
      c->buffer->SetVolume(ChannelVolume(v, c->masterFactor));
    }
    if (!g_Device->PlayPrimary()) ShowSoundError("Failed to start playing primary buffer");
  }
}

void ReleaseSound() {
  // The music renders through the device: it goes first.
  if (GetMidiService() || GetDigitalMusicPlayer()) ShutdownMusic();
  if (g_HavePrimary) {
    // Channels hold buffers made by the device, so they are deleted before it.
    for (auto& c : g_Channels) {
      delete c;
      c = nullptr;
    }
    g_HavePrimary = false;
  }
  g_Device.reset();
}

platform::SoundDevice* GetSoundDevice() { return g_Device.get(); }
CSoundChannel* GetSoundChannel(int32_t index) {
  return index >= 0 && index < kSoundChannelCount ? g_Channels[index] : nullptr;
}
const AmbientSlot& CurrentAmbient() { return g_Current; }
const AmbientSlot& FadingAmbient() { return g_Fading; }
bool IsSoundEnabled() { return g_SoundEnabled; }

int32_t PlaySound(int32_t id, int32_t pan, int32_t volume, int32_t loop, int32_t jitter,
                  int32_t allowDuplicate) {
  // The remap reseeds the shared random sequence, as every remapped id does.
  if (g_SoundDefRemap && g_SoundDefRemap->Contains(id)) id = g_SoundDefRemap->Lookup(id, 0);
  if (!g_SoundEnabled || id < 0 || id >= kSoundIdCount || !g_HavePrimary) return -1;
  // When the sound already plays, its channel is returned with its old pan, volume and loop flag;
  // the new arguments are ignored.
  if (!allowDuplicate) {
    for (int32_t i = 0; i < kSoundChannelCount; ++i)
      if (g_Channels[i] && g_Channels[i]->soundId == id) return i;
  }
  int32_t chosen = -1;
  for (int32_t i = 0; i < kSoundChannelCount; ++i) {
    if (ValidChannel(i) && g_Channels[i]->soundId == kFreeChannel) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) {
    // With no free channel the quietest one is taken over, except the current ambient. The
    // comparison accepts equal values, so a channel at full volume 0 qualifies and the last of
    // several equals wins: -500, -2000, -2000 picks the third.
    int32_t quietest = 0;
    for (int32_t i = 0; i < kSoundChannelCount; ++i) {
      if (!ValidChannel(i) || i == g_Current.channel) continue;
      const int32_t v = g_Channels[i]->buffer->Volume();
      if (v <= quietest) {
        quietest = v;
        chosen = i;
      }
    }
  }
  // No channel can be chosen (the others have no buffer or hold the ambient).
  if (chosen < 0) return -1;
  // The record is checked before the channel is touched, so a bad id does not cut off the sound
  // that would have been replaced.
  const uint8_t* entryBytes = GetFixedRecord(kSlotSoundIdx, id);
  if (!entryBytes) return -1;
  const MulIndexEntry entry = ReadMulIndexEntry(entryBytes);
  if (entry.offset == -1 || entry.length <= kSoundHeaderBytes) return -1;
  // A record the data file does not hold would leave the channel silent
  // while the caller believes it plays.
  if (!GetIndexedRecord(kSlotSoundIdx, kSlotSound, id, nullptr, nullptr)) return -1;
  int32_t frequency = 0;
  if (jitter != 0) {
    // Jitter is an exclusive limit in percent. With jitter 10 and r 5, d is 1102 and the frequency
    // is 23150 or 20946.
    const int32_t r = NextRandom() % jitter;
    const int32_t d = static_cast<int32_t>(static_cast<float>(r) * 0.01f * 22048.0f);
    frequency = (NextRandom() & 1) ? 22048 + d : 22048 - d;
  }
  // A slot whose channel is taken must forget it, or the fade steps would change the volume of the
  // new sound.
  if (chosen == g_Fading.channel) g_Fading.channel = -1;
  if (chosen == g_Current.channel) g_Current.channel = -1;
  g_Channels[chosen]->Play(id, pan, volume, loop, frequency);
  return chosen;
}

SoundPlacement ComputeSoundPlacement(int32_t distance, int32_t dx, int32_t dy, float gain,
                                     bool reverseSpeakers) {
  SoundPlacement p;
  const float share = std::min(static_cast<float>(distance) / 18.0f, 1.0f);
  // Gain scales the attenuation, not the loudness: 0 removes the falloff and larger values make
  // distant sounds quieter. Distance 9 at gain 1 gives -1250, and from 18 tiles on it stays at
  // -2500.
  p.volume = static_cast<int32_t>(-2500.0f * gain * share);
  // Only the difference counts, so equal dx and dy are centred. With dx 9 and dy -9, x is 0.5 and
  // the pan 1250.
  const float x = std::clamp(static_cast<float>(dx - dy) * 0.5f / 18.0f, -1.0f, 1.0f);
  p.pan = static_cast<int32_t>(x * 2500.0f);
  if (reverseSpeakers) p.pan = -p.pan;
  return p;
}

int32_t PlaySoundAt(int32_t id, const int16_t* position, float gain, int32_t loop,
                    int32_t jitter, int32_t allowDuplicate) {
  if (!position) return -1;
  // Without a listener the position is measured from world 0, 0.
  int16_t player[2] = {0, 0};
  const AudioListener listener = CurrentAudioListener();
  if (listener.present) {
    player[0] = listener.x;
    player[1] = listener.y;
  }
  const int32_t distance = AudioDistance(position, player);
  const SoundPlacement p =
      ComputeSoundPlacement(distance, position[0] - player[0], position[1] - player[1], gain,
                            GetBoolOption(u"ReverseSpeakers$"));
  return PlaySound(id, p.pan, p.volume, loop, jitter, allowDuplicate);
}

void PlaySoundIfEnabled(int32_t id, int32_t pan, int32_t volume) {
  if (g_SoundEnabled) PlaySound(id, pan, volume, 0, 0, 0);
}

void SetAmbientSound(uint16_t id) {
  if (id == g_Current.id) return;
  if (id == g_Fading.id && id != 0 && id != 0xFFFF && g_Fading.channel != -1) {
    // Going back to the sound that is fading out swaps the slots, so it rises again from its
    // present volume without restarting.
    std::swap(g_Current, g_Fading);
    return;
  }
  // The sound that was fading before is no longer tracked; its channel
  // loops on at its last volume until it is reused.
  g_Fading = g_Current;
  // The id is stored even if PlaySound then returns -1, as it does with sound off; EnableSound
  // uses it to start the ambient later.
  g_Current.id = id;
  g_Current.volume = kAmbientStart;
  if (id == 0 || id == 0xFFFF) {
    g_Current.channel = -1;
    return;
  }
  g_Current.channel = PlaySound(id, 0, kAmbientStart, 1, 0, 0);
  // PlaySound can return the old ambient's channel when it already plays the resulting id. The
  // fade is dropped then, or it would lower and stop the channel now in use.
  if (g_Current.channel != -1 && g_Current.channel == g_Fading.channel) ClearFading();
}

void ServiceSound() {
  if (!g_SoundEnabled || !g_HavePrimary) return;
  for (CSoundChannel* c : g_Channels)
    if (c) c->Service();
  // The fades step once per call, not per unit of time.
  if (g_Fading.channel != -1) {
    g_Fading.volume -= 20;
    if (ValidChannel(g_Fading.channel)) {
      // From kAmbientTop the first 139 steps lower the volume to -4980; the 140th reaches -5000
      // and stops the buffer.
      if (g_Fading.volume > kAmbientStart) {
        SetChannelVolume(g_Fading.channel, g_Fading.volume);
      } else {
        g_Channels[g_Fading.channel]->buffer->Stop();
        ClearFading();
      }
    } else {
      ClearFading();
    }
  }
  if (g_Current.channel != -1 && ValidChannel(g_Current.channel)) {
    g_Current.volume = std::min(g_Current.volume + 20, kAmbientTop);
    SetChannelVolume(g_Current.channel, g_Current.volume);
  }
}

int32_t SoundServiceDueInMs() {
  // The same condition as in ServiceSound: when that would return at once, no call is due.
  if (!g_SoundEnabled || !g_HavePrimary) return -1;
  // A fade steps once per call: the loop keeps its old pace of a call
  // about every millisecond until it ends.
  if (g_Fading.channel != -1) return 1;
  if (g_Current.channel != -1 && ValidChannel(g_Current.channel) &&
      g_Current.volume < kAmbientTop)
    return 1;
  return -1;
}

void EnableSound(bool on) {
  g_SoundEnabled = on;
  if (on) {
    if (g_HavePrimary) {
      for (CSoundChannel* c : g_Channels)
        if (c && c->buffer) c->masterFactor = MasterFactor();
      ApplyMasterFactorToChannels();
      if (!g_Device->PlayPrimary()) ShowSoundError("Failed to start playing primary buffer");
    }
    // An ambient sound requested while sound was off has an id but no channel, so it starts here.
    if (g_Current.id != 0 && g_Current.id != 0xFFFF && g_Current.channel == -1)
      g_Current.channel = PlaySound(g_Current.id, 0, g_Current.volume, 1, 0, 0);
    return;
  }
  g_Fading.id = 0;
  g_Fading.volume = -10000;
  if (g_HavePrimary && g_Fading.channel != -1) {
    if (ValidChannel(g_Fading.channel)) g_Channels[g_Fading.channel]->buffer->Stop();
    g_Fading.channel = -1;
  }
  // The current ambient keeps its id and channel and fades in from the bottom when sound is turned
  // on again.
  g_Current.volume = kAmbientStart;
  if (g_HavePrimary) {
    for (CSoundChannel* c : g_Channels)
      if (c && c->buffer) c->buffer->Stop();
    // The primary buffer's stop is recorded only: the music streams play on.
    if (!g_Device->StopPrimary()) ShowSoundError("Failed to stop playing primary buffer");
  }
}

int32_t SoundMasterVolume() { return g_MasterVolume; }

void SetSoundMasterVolume(int32_t volume) {
  // Stored even without a primary buffer; InitSound or EnableSound brings it to the channels
  // later.
  g_MasterVolume = static_cast<uint8_t>(std::clamp(volume, 0, 255));
  if (g_HavePrimary) ApplyMasterFactorToChannels();
}
