// The MIDI service: one sequencer that opens a MIDI file, plays it with a
// completion notice and closes it, with an output volume of its own. The
// completion notice is a kMsgMciNotify message posted to the main window
// when a play ends or a close cuts it.
//
// Backends: FluidSynth, rendering into the sound mixer as one more stereo
// source (so its player advances as the mixer renders), and a headless one
// that records the calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SoundDevice;

class MidiService {
 public:
  virtual ~MidiService() = default;
  // Opens a file; false (nothing open) when it cannot be played.
  virtual bool Open(const std::string& path) = 0;
  virtual bool IsOpen() const = 0;
  // The open file is being played (the sequencer's play mode).
  virtual bool IsPlaying() const = 0;
  // Plays the open file from its start; its end posts the notice.
  virtual bool Play() = 0;
  // Closes the open file; a play it cuts posts the notice.
  virtual void Close() = 0;
  // Our synthesiser's output volume: the left level in the low 16 bits, the
  // right one in the high 16 bits.
  virtual bool HasVolumeControl() const = 0;
  virtual uint32_t GetVolume() const = 0;
  virtual void SetVolume(uint32_t volume) = 0;
};

// The sound font the FluidSynth backend loads.
inline constexpr const char* kGeneralMidiSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
bool HasGeneralMidiSoundFont();

// FluidSynth rendering into `device` (which must outlive the service).
std::unique_ptr<MidiService> CreateFluidSynthMidi(SoundDevice& device);

// Where the synthesiser's log lines go (the client's report functions);
// stderr until set.
void SetMidiLogHandler(std::function<void(std::string_view)> handler);

// ---- headless backend ------------------------------------------------------------

class RecordingMidi : public MidiService {
 public:
  RecordingMidi();
  ~RecordingMidi() override;
  bool Open(const std::string& path) override;
  bool IsOpen() const override { return open_; }
  bool IsPlaying() const override { return playing_; }
  bool Play() override;
  void Close() override;
  bool HasVolumeControl() const override { return true; }
  uint32_t GetVolume() const override { return volume_; }
  void SetVolume(uint32_t volume) override;

  // Test controls.
  // "open PATH", "play", "close", "volume HEX" (on a change) in call order.
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Opens fail while set.
  void SetFailOpen(bool fail) { failOpen_ = fail; }
  // The playing file reaches its end: the play stops and the notice is posted.
  void EndPlaying();
  const std::string& OpenPath() const { return path_; }

 private:
  std::vector<std::string> calls_;
  std::string path_;
  bool open_ = false, playing_ = false, failOpen_ = false;
  uint32_t volume_ = 0xFFFFFFFF;
};

// The recording service made last and still alive, or null.
RecordingMidi* GetRecordingMidi();

// Posts the completion notice to the main window.
void PostMidiNotice();

}  // namespace platform
