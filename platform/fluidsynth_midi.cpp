/*
 * Plays MIDI files through FluidSynth as one source of the sound mixer. Open loads a song into a
 * new player, Play starts it and wakes the device, and the mixer then pulls samples through
 * RenderAdd, which also moves the song forward and notices its end. The synthesiser is built at
 * the first Open and kept for later songs, while the player is replaced with each one. Callers and
 * the mixer's thread share this state under one mutex, apart from the volume, which is atomic. Log
 * lines go to a handler common to the process, or to stderr.
 */
#include <fluidsynth.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/midi.h"
#include "platform/sound.h"

namespace platform {

namespace {

std::mutex g_LogMutex;
std::function<void(std::string_view)> g_LogHandler;
std::atomic<bool> g_NoFontNoted{false};

// The handler runs with g_LogMutex held, so it must not log through here or set a new handler. It
// may also run under the service's own lock, during Open, and must not call back into the service.
void LogLine(std::string_view line) {
  std::lock_guard lock(g_LogMutex);
  if (g_LogHandler) {
    g_LogHandler(line);
  } else {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
}

void FluidLog(int level, const char* message, void*) {
  const char* kind = level <= FLUID_ERR ? "error" : level == FLUID_WARN ? "warning" : "info";
  std::string line = std::string("midi ") + kind + ": " + (message ? message : "");
  LogLine(line);
}

// The synthesiser and its player. Render runs on the mixer's thread with the
// mixer lock held and takes our own lock after it; every other call takes
// only our own lock, so the two are never taken the other way round.
class FluidSynthMidi : public MidiService, public MixSource {
 public:
  // The mixer may ask for sound from here on; until a synthesiser exists, IsActive answers false
  // and RenderAdd adds nothing.
  explicit FluidSynthMidi(SoundDevice& device) : device_(device) { device_.AddSource(this); }

  ~FluidSynthMidi() override {
    // Leaves the mixer before taking our lock, in keeping with the lock order. After that the
    // player goes before the synth it plays on, and the synth before the settings it was made
    // from.
    device_.RemoveSource(this);
    std::lock_guard lock(mutex_);
    DropPlayer(false);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }

  // The previous song is dropped first, so it is gone even when the new file is refused. Success
  // only loads the song; Play starts it.
  bool Open(const std::string& path) override {
    std::lock_guard lock(mutex_);
    DropPlayer(true);
    if (!EnsureSynth()) return false;
    if (path.empty() || !fluid_is_midifile(path.c_str())) return false;
    fluid_player_t* player = new_fluid_player(synth_);
    if (!player) return false;
    if (fluid_player_add(player, path.c_str()) != FLUID_OK) {
      delete_fluid_player(player);
      return false;
    }
    player_ = player;
    return true;
  }

  bool IsOpen() const override {
    std::lock_guard lock(mutex_);
    return player_ != nullptr;
  }

  bool IsPlaying() const override {
    std::lock_guard lock(mutex_);
    return playing_;
  }

  bool Play() override {
    {
      std::lock_guard lock(mutex_);
      if (!player_ || fluid_player_play(player_) != FLUID_OK) return false;
      playing_ = true;
    }
    // Outside our lock: the mixer's lock comes first.
    device_.Wake();
    return true;
  }

  void Close() override {
    std::lock_guard lock(mutex_);
    DropPlayer(true);
  }

  bool HasVolumeControl() const override { return true; }
  uint32_t GetVolume() const override { return volume_.load(); }
  void SetVolume(uint32_t volume) override { volume_.store(volume); }

  // A song that plays, or notes that still ring out after it.
  bool IsActive() override {
    std::lock_guard lock(mutex_);
    return synth_ && (playing_ || fluid_synth_get_active_voice_count(synth_) > 0);
  }

  void RenderAdd(float* out, int32_t frames, int32_t rate) override {
    std::lock_guard lock(mutex_);
    if (!synth_ || frames <= 0) return;
    if (rate != rate_) return;  // made for another output rate
    scratch_.assign(static_cast<size_t>(frames) * 2, 0.0f);
    // Writes left samples to even and right samples to odd places. The call overwrites its target,
    // hence the scratch buffer: out already holds other sources and may only be added to.
    fluid_synth_write_float(synth_, frames, scratch_.data(), 0, 2, scratch_.data(), 1, 2);
    // The low 16 bits are the left volume and the high 16 bits the right: 0x8000FFFF gives left
    // 1.0 and right about 0.5.
    const uint32_t v = volume_.load();
    const float left = static_cast<float>(v & 0xFFFF) / 65535.0f;
    const float right = static_cast<float>(v >> 16) / 65535.0f;
    for (int32_t i = 0; i < frames; ++i) {
      out[2 * i] += scratch_[2 * i] * left;
      out[2 * i + 1] += scratch_[2 * i + 1] * right;
    }
    // The song's end shows up only after rendering, as the player counts samples. The player is
    // kept, so IsOpen stays true, and the notice is posted with our lock held.
    if (playing_ && player_ && fluid_player_get_status(player_) == FLUID_PLAYER_DONE) {
      playing_ = false;
      PostMidiNotice();
    }
  }

 private:
  // Tried once per service: after a failure each later Open fails at once, without loading the
  // font again.
  bool EnsureSynth() {
    if (synth_) return true;
    if (triedSynth_) return false;
    triedSynth_ = true;
    // Set before any other FluidSynth call here, so that trouble with the settings or the font
    // reaches FluidLog. A null function silences the debug level.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
      fluid_set_log_function(level, level == FLUID_DBG ? nullptr : FluidLog, nullptr);
    if (!HasGeneralMidiSoundFont()) {
      if (!g_NoFontNoted.exchange(true)) {
        const std::string line = std::string("midi: no General MIDI sound font at ") +
                                 kGeneralMidiSoundFont + "; MIDI music is silent";
        std::fprintf(stderr, "%s\n", line.c_str());
        LogLine(line);
      }
      return false;
    }
    settings_ = new_fluid_settings();
    if (!settings_) return false;
    // The rate is fixed when the synth is made; RenderAdd stays silent if asked for another.
    rate_ = device_.OutputRate();
    fluid_settings_setnum(settings_, "synth.sample-rate", rate_);
    // The player follows the samples rendered, not a timer of its own.
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    // The default gain leaves General MIDI music some 30 dB below full scale.
    fluid_settings_setnum(settings_, "synth.gain", 0.6);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return false;
    if (fluid_synth_sfload(synth_, kGeneralMidiSoundFont, 1) == FLUID_FAILED) {
      delete_fluid_synth(synth_);
      synth_ = nullptr;
      return false;
    }
    return true;
  }

  // Our lock held.
  void DropPlayer(bool notify) {
    if (!player_) return;
    if (playing_) {
      playing_ = false;
      fluid_player_stop(player_);
      if (notify) PostMidiNotice();
    }
    delete_fluid_player(player_);
    player_ = nullptr;
    if (synth_) fluid_synth_all_sounds_off(synth_, -1);
  }

  SoundDevice& device_;
  mutable std::mutex mutex_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  bool triedSynth_ = false, playing_ = false;
  int32_t rate_ = 0;
  std::atomic<uint32_t> volume_{0xFFFFFFFF};
  std::vector<float> scratch_;
};

}  // namespace

void SetMidiLogHandler(std::function<void(std::string_view)> handler) {
  std::lock_guard lock(g_LogMutex);
  g_LogHandler = std::move(handler);
}

std::unique_ptr<MidiService> CreateFluidSynthMidi(SoundDevice& device) {
  return std::make_unique<FluidSynthMidi>(device);
}

}  // namespace platform
