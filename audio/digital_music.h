// Digital music: tracks played from MP3 files listed in a configuration
// file, decoded and streamed into looping stereo buffers of their own by a
// worker thread that services every stream each 15 ms. A new stream fades
// in while the previous one fades out, both over about two seconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "audio/mpeg_audio.h"
#include "platform/files.h"

namespace platform {
class SoundBuffer;
class SoundDevice;
}  // namespace platform

// A PCM source: 16-bit interleaved stereo.
class CAudioSource {
 public:
  virtual ~CAudioSource() = default;
  virtual bool Open(const std::string& path) = 0;
  // The bytes produced; 0 at the end, negative on error.
  virtual int32_t Read(uint8_t* buffer, int32_t bytes) = 0;
  virtual void Rewind() = 0;

  int32_t sampleRate = -1;
  int32_t loop = 0;
};

// An MP3 file, mapped whole; the bytes before the first 0xFF (a tag) are
// skipped. A mono file is widened to both sides so it plays at its speed.
class CMp3FileSource : public CAudioSource {
 public:
  CMp3FileSource();
  ~CMp3FileSource() override;
  bool Open(const std::string& path) override;
  // The same from bytes in memory (kept until the source is destroyed).
  bool OpenBytes(std::span<const uint8_t> bytes);
  int32_t Read(uint8_t* buffer, int32_t bytes) override;
  void Rewind() override;

 private:
  std::optional<platform::MappedFile> file_;
  std::vector<uint8_t> copy_;
  CMp3StreamDecoder decoder_;
  size_t dataSize_ = 0;
  size_t skipCount_ = 0;
  int32_t channels_ = 2;
  std::vector<uint8_t> mono_;
};

class CDigitalMusicPlayer;

// One playing file.
class CMusicStream {
 public:
  enum State : int32_t { kSteady = 0, kFadingIn = 1, kFadingOut = 2 };
  explicit CMusicStream(platform::SoundDevice* device);
  ~CMusicStream();
  CMusicStream(const CMusicStream&) = delete;
  CMusicStream& operator=(const CMusicStream&) = delete;

  bool HasBuffer() const { return buffer != nullptr; }
  bool Open(const std::string& trackEntry);
  // One refill and volume step (player's lock held); true when the stream
  // has ended and must be removed.
  bool Refill();

  int32_t state = kSteady;
  int32_t writePosition = -1;
  std::unique_ptr<platform::SoundBuffer> buffer;
  uint32_t fadeStart = 0xFFFFFFFF;
  std::unique_ptr<CAudioSource> source;
  int32_t volume = -2500;
};

// One configuration line's worth of parsing: track index to the file
// track entries, in file order.
using DigitalMusicConfig = std::map<int32_t, std::vector<std::string>>;
DigitalMusicConfig ParseDigitalMusicConfig(std::span<const uint8_t> text);
// The steady volume of a player volume 0..255.
int32_t DigitalStreamVolume(int32_t playerVolume);
// The path a track entry's name leads to under the data root, ".mp3"
// appended when its last four characters hold no "."; empty for a name
// that is absolute, has a drive letter or a ".." part.
std::string DigitalMusicPath(const std::string& name);

class CDigitalMusicPlayer {
 public:
  // Reads the configuration; with `startWorker` starts the worker thread
  // (tests call ServiceStreams themselves). Throws std::system_error when
  // the thread cannot be started.
  CDigitalMusicPlayer(platform::SoundDevice* device, bool startWorker);
  ~CDigitalMusicPlayer();
  CDigitalMusicPlayer(const CDigitalMusicPlayer&) = delete;
  CDigitalMusicPlayer& operator=(const CDigitalMusicPlayer&) = delete;

  bool PlayById(int32_t index);
  bool StartStream(const std::string& trackEntry, bool isIndexZero);
  void StopAll();
  bool IsPlaying();
  void SetVolume(int32_t volume);
  int32_t Volume();
  void ServiceStreams();
  void LoadConfig();
  void SetConfig(DigitalMusicConfig config) { config_ = std::move(config); }
  const DigitalMusicConfig& Config() const { return config_; }

  // What tests read, under the lock: each stream's state and buffer volume.
  struct StreamInfo {
    int32_t state;
    int32_t bufferVolume;
    const CMusicStream* stream;
  };
  std::vector<StreamInfo> Streams();
  const CMusicStream* MostRecent();

 private:
  // The lock held: erases and deletes the stream.
  void RemoveStreamLocked(CMusicStream* stream);
  void WorkerLoop();

  // Lock held: whether a pass could move anything (a stream exists and its
  // output has moved on, or moves by itself).
  bool WorthAPassLocked() const;

  platform::SoundDevice* device_;
  std::atomic<bool> running_{true};
  std::mutex mutex_;
  // Rings when the worker may have something to do: a stream started, the
  // output of a pulled device moved, or the player goes.
  std::condition_variable work_;
  uint64_t mixesServiced_ = 0;
  CMusicStream* mostRecent_ = nullptr;
  int32_t volume_ = 0;
  std::vector<std::unique_ptr<CMusicStream>> streams_;
  DigitalMusicConfig config_;
  std::thread worker_;
};

bool StartDigitalMusicPlayer(platform::SoundDevice* device);
void StopDigitalMusicPlayer();
CDigitalMusicPlayer* GetDigitalMusicPlayer();
// Tests: puts a player of their own in place (null removes it).
void SetDigitalMusicPlayer(std::unique_ptr<CDigitalMusicPlayer> player);

// The source each stream opens its file with; tests give a fake. Null
// restores the MP3 source.
using AudioSourceFactory = std::function<std::unique_ptr<CAudioSource>()>;
void SetAudioSourceFactory(AudioSourceFactory factory);
