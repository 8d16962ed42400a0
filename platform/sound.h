// The sound service: a device with a primary buffer and streaming secondary
// buffers (16-bit PCM rings with play and write cursors, volume, pan and
// frequency), all mixed by one mixer of our own. Two backends share the
// mixer: SDL2 audio pulls it from its device thread, the headless one is
// pulled by tests, which read the mixed samples.
//
// Volumes and pans are hundredths of a decibel: 0 full, -10000 silent; a
// positive pan attenuates the left side by that much, a negative one the
// right.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace platform {

inline constexpr int32_t kVolumeSilent = -10000;
inline constexpr uint32_t kMinFrequency = 100, kMaxFrequency = 200000;

// Buffer status bits.
inline constexpr uint32_t kBufferPlaying = 0x1, kBufferLost = 0x2, kBufferLooping = 0x4;

class SoundDevice;

// Renders into the mix as one more stereo source (the MIDI synthesiser).
// Called with the mixer lock held.
class MixSource {
 public:
  virtual ~MixSource() = default;
  // Adds `frames` stereo frames at `rate` Hz to `out` (interleaved, full
  // scale 1.0).
  virtual void RenderAdd(float* out, int32_t frames, int32_t rate) = 0;
  // Whether the source may add anything audible now; a device whose
  // buffers and sources are all quiet may stop mixing. Mixer lock held.
  virtual bool IsActive() { return true; }
};

// A secondary buffer: a ring of 16-bit samples of 1 or 2 channels.
class SoundBuffer {
 public:
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  int32_t Channels() const { return channels_; }
  uint32_t Rate() const { return rate_; }
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }

  // Locks `bytes` bytes from `offset` (wrapping round the ring) as up to two
  // spans and holds the mixer lock until Unlock. False (nothing held) when
  // the region is out of range or the buffer is lost.
  bool Lock(uint32_t offset, uint32_t bytes, std::span<uint8_t>& first,
            std::span<uint8_t>& second);
  void Unlock();

  bool Play(bool looping);
  bool Stop();
  uint32_t Status() const;
  // A lost buffer gets its memory back (zeroed); false when it cannot.
  bool Restore();
  // Play cursor: how far the mixer has read; write cursor: one mix block
  // ahead of it.
  bool GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  bool SetVolume(int32_t volume);
  int32_t Volume() const;
  bool SetPan(int32_t pan);
  int32_t Pan() const;
  // 0 = the buffer's own rate; otherwise clamped to 100..200000 Hz.
  bool SetFrequency(uint32_t hz);
  uint32_t Frequency() const;

  // Headless tests: the buffer loses its memory, as when another program
  // takes the device.
  void MarkLost();

 private:
  friend class SoundDevice;
  SoundBuffer(SoundDevice& device, int32_t channels, uint32_t rate, uint32_t bytes);
  uint32_t FrameBytes() const { return static_cast<uint32_t>(channels_) * 2; }
  uint32_t LeadBytes() const;
  // Mixes this buffer into `acc`; mixer lock held.
  void MixAdd(float* acc, int32_t frames, int32_t outRate);
  // Moves the play position on by `frames` output frames as a mix would,
  // adding nothing; mixer lock held.
  void Advance(int64_t frames, int32_t outRate);
  // Whether the mix would hear anything of this buffer now; mixer lock held.
  bool Audible() const { return playing_ && !lost_ && loudPages_ > 0; }
  // Marks which pages of [offset, offset + bytes) (wrapping) hold a sample
  // that is not 0; mixer lock held.
  void NoteWritten(uint32_t offset, uint32_t bytes);
  void ClearLoudPages();

  SoundDevice& device_;
  int32_t channels_;
  uint32_t rate_;
  std::vector<uint8_t> bytes_;
  bool playing_ = false, looping_ = false, lost_ = false, locked_ = false;
  int32_t volume_ = 0, pan_ = 0;
  uint32_t frequency_ = 0;
  double position_ = 0;  // in frames, fractional
  // The ring in pages: a page that may hold a sample other than 0 is loud.
  // A ring without a loud page is silence, which the mix need not read.
  static constexpr uint32_t kPageBytes = 1024;
  std::vector<uint8_t> loudPage_;
  uint32_t loudPages_ = 0;
  uint32_t lockOffset_ = 0, lockBytes_ = 0;
};

// The device: primary buffer, secondary buffers, the mixer.
class SoundDevice {
 public:
  virtual ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  virtual bool IsHeadless() const = 0;
  int32_t OutputRate() const { return outputRate_; }

  // The exclusive use of the device by the main window.
  virtual bool SetCooperativeLevel(int32_t level);
  // The primary buffer only records its format and state: its play and
  // stop change nothing audible while other buffers play.
  virtual bool CreatePrimaryBuffer();
  bool HasPrimaryBuffer() const { return hasPrimary_; }
  void SetPrimaryFormat(int32_t channels, uint32_t rate, int32_t bits);
  bool PlayPrimary();
  bool StopPrimary();
  bool IsPrimaryPlaying() const { return primaryPlaying_; }
  uint32_t PrimaryRate() const { return primaryRate_; }

  // Null when the buffer cannot be made (bad format, or refused).
  virtual std::unique_ptr<SoundBuffer> CreateBuffer(int32_t channels, uint32_t rate,
                                                    uint32_t bytes);

  // Extra sources rendered after the buffers.
  void AddSource(MixSource* source);
  void RemoveSource(MixSource* source);

  // Mixes `frames` stereo frames into `out` (16-bit, interleaved). Every
  // buffer's bytes and state are read under the mixer lock.
  void Mix(int16_t* out, int32_t frames);

  // Frames per mix block (about 10 ms of output).
  int32_t BlockFrames() const { return outputRate_ / 100; }

  // Whether the output moves on by itself (a device or a clock), rather
  // than only when a test pulls it.
  bool RunsOnItsOwn() const { return restAllowed_; }
  // The number of Mix calls so far.
  uint64_t MixCount() const { return mixCount_.load(); }
  // Whether the mixing thread is at rest now.
  bool IsResting() const;
  // Ends a rest at once (a source that is about to sound calls it).
  void Wake();
  // Called after every Mix of a device that does not run on its own (so
  // that whoever refills its buffers knows the output moved); outside the
  // mixer lock. An empty function removes it.
  void SetMixListener(std::function<void()> listener);

 protected:
  explicit SoundDevice(int32_t outputRate);
  void SetOutputRate(int32_t rate) { outputRate_ = rate; }
  // The backend's thread may rest in RestIfQuiet. Set before it starts.
  void AllowRest() { restAllowed_ = true; }
  // Called by the mixing thread after Mix: when nothing has been audible
  // for a while, blocks until something is (or StopResting), the play
  // positions following the clock meanwhile. True when it rested.
  bool RestIfQuiet();
  // Ends any rest and refuses later ones: the backend is going away.
  void StopResting();
  // The clock the play positions follow during a rest, in nanoseconds.
  virtual int64_t RestClockNs() const;

 private:
  friend class SoundBuffer;
  // Mixer lock held: brings the play positions of a resting device up to
  // the clock.
  void CatchUpLocked();
  void WakeLocked();
  bool QuietLocked();

  mutable std::mutex mixer_;
  std::condition_variable restCv_;
  bool restAllowed_ = false, resting_ = false, stopping_ = false;
  int64_t quietFrames_ = 0;
  int64_t restFrom_ = 0;
  int64_t restFramesDone_ = 0;
  std::atomic<uint64_t> mixCount_{0};
  std::mutex listenerMutex_;
  std::function<void()> listener_;
  int32_t outputRate_;
  std::vector<SoundBuffer*> buffers_;
  std::vector<MixSource*> sources_;
  std::vector<float> acc_;
  bool hasPrimary_ = false, primaryPlaying_ = false;
  int32_t primaryChannels_ = 0, primaryBits_ = 0;
  uint32_t primaryRate_ = 0;
};

// The amplitude of an attenuation: 10^(cB / 2000); 0 at -10000 and below.
float AttenuationToAmplitude(int32_t volume);

// The device for this run: headless when `headless`, else SDL2 audio; null
// (after one report line) when no audio device can be opened. A headless
// device follows the clock, except under VL_HEADLESS=1 (how the tests run),
// where the caller pulls it.
std::unique_ptr<SoundDevice> CreateSoundDevice(bool headless);

// ---- headless backend --------------------------------------------------------

class HeadlessSoundDevice : public SoundDevice {
 public:
  // With `clockDriven` a thread of its own mixes (and drops) the output as
  // real time passes; otherwise only Pull advances the mix.
  explicit HeadlessSoundDevice(int32_t outputRate = 44100, bool clockDriven = false);
  ~HeadlessSoundDevice() override;
  bool IsHeadless() const override { return true; }
  bool SetCooperativeLevel(int32_t level) override;
  bool CreatePrimaryBuffer() override;
  std::unique_ptr<SoundBuffer> CreateBuffer(int32_t channels, uint32_t rate,
                                            uint32_t bytes) override;

  // Mixes `frames` frames and returns them (interleaved stereo).
  std::vector<int16_t> Pull(int32_t frames);

 private:
  void ClockLoop();
  std::atomic<bool> running_{false};
  std::thread clock_;
};

// The headless device made last and still alive, or null.
HeadlessSoundDevice* GetHeadlessSoundDevice();

// How the next headless devices behave: their output rate and the failures
// they produce, for the error paths.
struct HeadlessSoundSettings {
  int32_t outputRate = 44100;
  bool noDevice = false;           // CreateSoundDevice gives null
  bool cooperativeLevel = false;   // SetCooperativeLevel fails
  bool primaryBuffer = false;      // CreatePrimaryBuffer fails
  int32_t refuseBuffersAfter = -1; // buffers made before the refusals start; -1 none
};
void SetHeadlessSoundSettings(const HeadlessSoundSettings& settings);

}  // namespace platform
