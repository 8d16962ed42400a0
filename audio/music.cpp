/*
 * Turns music requests into one playing track. Region, war and forced requests enter a stack,
 * PlayTopMusicRequest compares its top with the entry handled last, and PlayMusic then stops both
 * players and tries the digital one before MIDI. MusicTick drives the polling that drops ended
 * forced music and follows war mode, while OnMidiTrackEnded moves a separate cycle of tracks on.
 * InitMusic creates the MIDI service on the sound device, so the device has to exist before it and
 * outlive ShutdownMusic.
 */
#include "audio/music.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/audio_lock.h"
#include "audio/digital_music.h"
#include "audio/listener.h"
#include "audio/sound.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/process.h"
#include "core/report.h"
#include "core/session.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "platform/sound.h"

namespace {

// Our own MIDI files: 49 different names; 49..56 repeat the files of 3, 19,
// 5, 2, 1, 41, 40 and 29; 57..66 are empty.
const std::array<std::string, kMusicTrackCount> kTrackFiles = [] {
  std::array<std::string, kMusicTrackCount> names{};
  char name[16];
  for (int i = 0; i < 49; ++i) {
    std::snprintf(name, sizeof name, "music%02d.mid", i);
    names[i] = name;
  }
  constexpr int kRepeats[8] = {3, 19, 5, 2, 1, 41, 40, 29};
  for (int i = 0; i < 8; ++i) names[49 + i] = names[kRepeats[i]];
  return names;
}();

constexpr uint32_t kKeepYoungTrackMs = 10000;
// Counted in calls of UpdateMusicRequests, not in milliseconds.
constexpr int32_t kRequestInterval = 36;

bool g_MusicEnabled = false;
int32_t g_MusicVolume = 255;
uint16_t g_CurrentTrack = kNoMusicTrack;
uint32_t g_TrackStart = 0;
uint16_t g_NextTrack = 0;
std::unique_ptr<platform::MidiService> g_Midi;
uint32_t g_SavedMidiVolume = 0xFFFFFFFF;
bool g_SavedMidiVolumeRead = false;
// False until the first track starts; PlayMusic then reads the volume option once more and hands
// it to the players.
bool g_VolumeApplied = false;
int32_t g_RequestCountdown = 0;

// The back is the top. Region and forced entries are replaced rather than doubled, and a war entry
// is added only when none exists.
std::vector<MusicRequest> g_Requests;
int32_t g_PlayedKind = kMusicRegion;
int16_t g_PlayedTrack = -1;

// Rows are the kind handled last, columns the new top. Only region to region and war to war are
// false, so those changes leave a track younger than ten seconds alone.
constexpr bool kForceTable[3][3] = {
    {false, true, true},
    {true, false, true},
    {true, true, true},
};

bool MidiIsOpen() { return g_Midi && g_Midi->IsOpen(); }

void CloseMidi() {
  if (MidiIsOpen()) g_Midi->Close();
}

void FadeDigital() {
  if (CDigitalMusicPlayer* p = GetDigitalMusicPlayer()) p->StopAll();
}

bool MusicIsPlaying() {
  CDigitalMusicPlayer* p = GetDigitalMusicPlayer();
  return (p && p->IsPlaying()) || (g_Midi && g_Midi->IsPlaying());
}

bool TopIsForced() { return !g_Requests.empty() && g_Requests.back().kind == kMusicForced; }

void SetOutputVolumes() {
  const uint32_t v = static_cast<uint32_t>(std::clamp(g_MusicVolume, 0, 255));
  // The multiplication puts the level into the high byte of both 16-bit halves: 128 becomes
  // 0x80008000 and 255 becomes 0xFF00FF00.
  if (g_Midi && g_Midi->HasVolumeControl()) g_Midi->SetVolume(v * 0x01000100u);
  if (CDigitalMusicPlayer* p = GetDigitalMusicPlayer()) p->SetVolume(static_cast<int32_t>(v));
}

void RemoveRequest(size_t index) {
  // FindMusicRequest returns the size when it finds nothing, so its result can be passed here
  // unchecked and nothing is removed.
  if (index < g_Requests.size()) g_Requests.erase(g_Requests.begin() + static_cast<long>(index));
}

// Stops every track: both players, and the current track is none.
void StopAllTracks() {
  FadeDigital();
  CloseMidi();
  g_CurrentTrack = kNoMusicTrack;
}

}  // namespace

bool MusicForceTable(int32_t played, int32_t next) {
  // A kind outside the table counts as forced.
  if (played < 0 || played > 2 || next < 0 || next > 2) return true;
  return kForceTable[played][next];
}

const char* GetMusicTrackFileName(int32_t track) {
  if (track < 0 || track >= kMusicTrackCount || kTrackFiles[track].empty()) return nullptr;
  return kTrackFiles[track].c_str();
}

const std::vector<MusicRequest>& GetMusicRequests() { return g_Requests; }
uint16_t GetCurrentMusicTrack() { return g_CurrentTrack; }
uint16_t GetNextMusicTrack() { return g_NextTrack; }
platform::MidiService* GetMidiService() { return g_Midi.get(); }

void InitMusic() {
  g_CurrentTrack = kNoMusicTrack;
  g_NextTrack = 0;
  g_TrackStart = 0;
  g_VolumeApplied = false;
  g_SavedMidiVolume = 0xFFFFFFFF;
  g_SavedMidiVolumeRead = false;
  g_RequestCountdown = 0;
  g_MusicEnabled = GetBoolOption(u"Music");
  g_MusicVolume = GetIntOption(u"MusicVol");
  SeedRandom(static_cast<uint32_t>(platform::CalendarSeconds()));
  platform::SetMidiLogHandler([](std::string_view line) {
    ReportMessage("%.*s\n", static_cast<int>(line.size()), line.data());
  });
  platform::SoundDevice* device = GetSoundDevice();
  if (device && !device->IsHeadless()) {
    g_Midi = platform::CreateFluidSynthMidi(*device);
  } else {
    g_Midi = std::make_unique<platform::RecordingMidi>();
  }
  if (g_Midi->HasVolumeControl()) {
    // Kept so that ShutdownMusic can put back the volume that was set before this module changed
    // it.
    g_SavedMidiVolume = g_Midi->GetVolume();
    g_SavedMidiVolumeRead = true;
  }
  StartDigitalMusicPlayer(device);
  // A new player's volume is 0: told nothing, it would fade the start-up
  // track in 25 dB below the music volume and jump up once the fade ends.
  if (CDigitalMusicPlayer* p = GetDigitalMusicPlayer())
    p->SetVolume(std::clamp(g_MusicVolume, 0, 255));
  if (g_MusicEnabled) PlayMusic(0, 1, 0);
}

void ShutdownMusic() {
  StopDigitalMusicPlayer();
  if (g_Midi) {
    // The track is closed before the old volume returns, so it is not heard at that level, and the
    // service is released last.
    CloseMidi();
    if (g_Midi->HasVolumeControl() && g_SavedMidiVolumeRead)
      g_Midi->SetVolume(g_SavedMidiVolume);
    g_Midi.reset();
  }
  g_CurrentTrack = kNoMusicTrack;
}

std::string BuildMusicPath(const char* fileName) {
  if (!fileName) return {};
  const std::string relative = std::string("music\\") + fileName;
  std::string path = MakeDataFilePath(relative.c_str());
  if (platform::FileExists(path)) return path;
  path = MakeMusicFilePath(relative.c_str());
  if (platform::FileExists(path)) return path;
  return {};
}

bool StartMidiTrack(const char* fileName, int32_t restart) {
  // With music off this reports success without opening anything.
  if (!g_MusicEnabled) return true;
  if (!fileName || !*fileName || !g_Midi) return false;
  if (MidiIsOpen()) {
    if (!restart) return false;
    g_Midi->Close();
  }
  const std::string path = BuildMusicPath(fileName);
  if (path.empty()) return false;
  if (!g_Midi->Open(platform::ResolvePath(path))) return false;
  if (!g_Midi->Play()) {
    g_Midi->Close();
    return false;
  }
  return true;
}

int32_t PlayMusic(uint16_t track, int32_t restart, int32_t force) {
  if (IsExiting()) return 0;
  // This test comes before the range check, so while a young track plays, an unforced call returns
  // 1 whatever it asks for, even for silence.
  if (MusicIsPlaying() && !force && TickDiff(ClockNow(), g_TrackStart) < kKeepYoungTrackMs)
    return 1;
  if (track >= kMusicTrackCount && track != kNoMusicTrack) return 0;
  if (!g_MusicEnabled || track == g_CurrentTrack) return 1;

  AudioLock();
  // Both players stop and the current track becomes none before the new one is tried. If the start
  // then fails, g_CurrentTrack stays none and the same track can be asked for again.
  StopAllTracks();
  if (track == kNoMusicTrack) {
    AudioUnlock();
    return 1;
  }
  int32_t result = 0;
  CDigitalMusicPlayer* player = GetDigitalMusicPlayer();
  if (player && player->PlayById(track)) {
    g_MusicVolume = GetIntOption(u"MusicVol");
    SetOutputVolumes();
    result = 1;
  } else {
    // Without a digital version, track 0 stands for any of 0..8 unless a forced request is on top.
    // At 1000 calendar seconds, 1000 % 9 gives track 1, and that number is what g_CurrentTrack
    // records.
    if (track == 0 && !TopIsForced())
      track = static_cast<uint16_t>(platform::CalendarSeconds() % 9);
    result = StartMidiTrack(GetMusicTrackFileName(track), restart) ? 1 : 0;
  }
  AudioUnlock();
  if (result == 0) return 0;
  if (!g_VolumeApplied) {
    g_MusicVolume = GetIntOption(u"MusicVol");
    SetOutputVolumes();
    g_VolumeApplied = true;
  }
  g_CurrentTrack = track;
  // Start of the ten seconds in which unforced calls leave this track playing.
  g_TrackStart = ClockNow();
  return result;
}

void StopMusic() { StopAllTracks(); }

void EnableMusic(bool on) {
  g_MusicEnabled = on;
  if (!on) {
    CloseMidi();
    FadeDigital();
  }
}

bool IsMusicEnabled() { return g_MusicEnabled; }

void SetMusicVolume(int32_t volume) {
  g_MusicVolume = volume;
  SetOutputVolumes();
}

void MusicTick() {
  UpdateMusicRequests();
  SetOutputVolumes();
}

void OnMidiTrackEnded() {
  // A forced track does not feed the cycle; UpdateMusicRequests removes its request once nothing
  // plays.
  if (TopIsForced()) return;
  if (PlayMusic(g_NextTrack, 0, 0) == 0) return;
  // The number moves on only after PlayMusic reports success. In war mode with combat music on, 41
  // wraps to 38; otherwise 9 wraps to 0.
  ++g_NextTrack;
  const AudioListener listener = CurrentAudioListener();
  if (listener.present) {
    if (listener.warMode && GetBoolOption(u"CombatMusic")) {
      if (g_NextTrack > 40) g_NextTrack = 38;
    } else if (g_NextTrack > 8) {
      g_NextTrack = 0;
    }
  } else if (g_NextTrack > 66) {
    // Kept for a client without a player object; ours makes it at start-up.
    g_NextTrack = 0;
  }
}

int32_t CombatMusicTrack(int32_t facet, int32_t x, int32_t y) {
  // The lower bounds are inclusive and the upper ones exclusive: on facet 3, x 279 with y 0 gives
  // 51, while x 280 with y 0 falls through to the random choice.
  if (facet == 4 || (facet == 3 && ((x >= 0 && x < 280 && y >= 0 && y < 712) ||
                                    (x >= 263 && x < 460 && y >= 623 && y < 1176))))
    return 51;
  return 38 + NextRandom() % 3;
}

size_t FindMusicRequest(int32_t kind) {
  for (size_t i = 0; i < g_Requests.size(); ++i)
    if (g_Requests[i].kind == kind) return i;
  return g_Requests.size();
}

void PlayTopMusicRequest() {
  if (g_Requests.empty()) {
    // Region and -1 are also the starting values, so the next request is judged as if nothing had
    // been played.
    g_PlayedKind = kMusicRegion;
    g_PlayedTrack = -1;
    StopAllTracks();
    return;
  }
  const MusicRequest top = g_Requests.back();
  // A new top with the same track leaves the music running; only the recorded kind changes.
  if (top.track != g_PlayedTrack) {
    if (top.track == -1) {
      StopAllTracks();
    } else {
      PlayMusic(static_cast<uint16_t>(top.track), 1, MusicForceTable(g_PlayedKind, top.kind));
    }
  }
  // Recorded whatever PlayMusic returns, so these two describe the last top handled, not
  // necessarily the track being heard.
  g_PlayedKind = top.kind;
  g_PlayedTrack = top.track;
}

void OnServerMusicRequest(int16_t track, int32_t status) {
  if (status == 0) {
    const size_t i = FindMusicRequest(kMusicRegion);
    if (i < g_Requests.size()) {
      // Changed in place, so a region request keeps its position under a war or forced one and is
      // heard when those are gone.
      g_Requests[i].track = track;
    } else {
      g_Requests.push_back({kMusicRegion, track});
    }
    PlayTopMusicRequest();
  } else if (status == 1 && track == -1) {
    // Status 1 with -1 ends the forced music and lets the entry below return. With no forced entry
    // it silences the region instead.
    const size_t forced = FindMusicRequest(kMusicForced);
    if (forced < g_Requests.size()) {
      RemoveRequest(forced);
    } else {
      const size_t i = FindMusicRequest(kMusicRegion);
      if (i < g_Requests.size()) {
        g_Requests[i].track = -1;
      } else {
        g_Requests.push_back({kMusicRegion, -1});
      }
    }
    PlayTopMusicRequest();
  } else if (status == 1) {
    // PlayTopMusicRequest ignores an unchanged track, so a silent forced entry is played first. If
    // the top is region 5 and a forced 5 arrives, the -1 entry stops the music and clears the
    // current track, and 5 then starts from its beginning.
    if (!g_Requests.empty() && g_Requests.back().track == track) {
      RemoveRequest(FindMusicRequest(kMusicForced));
      g_Requests.push_back({kMusicForced, -1});
      PlayTopMusicRequest();
    }
    RemoveRequest(FindMusicRequest(kMusicForced));
    g_Requests.push_back({kMusicForced, track});
    PlayTopMusicRequest();
  }
}

void UpdateMusicRequests() {
  // The countdown starts at 0, so the first call does the work and after that every 36th.
  if (--g_RequestCountdown > 0) return;
  g_RequestCountdown = kRequestInterval;
  if (!g_MusicEnabled) return;
  // With nothing playing, the forced track on top is over, and the entry below it takes its place.
  if (!MusicIsPlaying() && TopIsForced()) {
    g_Requests.pop_back();
    PlayTopMusicRequest();
  }
  const AudioListener listener = CurrentAudioListener();
  if (!listener.present) return;
  const size_t war = FindMusicRequest(kMusicWar);
  if (war < g_Requests.size()) {
    // The war entry is removed wherever it lies in the stack. The return below applies in war mode
    // too, so the combat track is chosen once per war entry and a second one is never pushed.
    if (!listener.warMode) {
      RemoveRequest(war);
      PlayTopMusicRequest();
    }
    return;
  }
  if (listener.warMode && GetBoolOption(u"CombatMusic")) {
    const int16_t combat =
        static_cast<int16_t>(CombatMusicTrack(listener.facet, listener.x, listener.y));
    g_Requests.push_back({kMusicWar, combat});
    PlayTopMusicRequest();
  }
}

// For tests: forget every request, the played entry, the cycle and the countdown.
void ResetMusicRequestsForTests() {
  g_Requests.clear();
  g_NextTrack = 0;
  g_RequestCountdown = 0;
  g_PlayedKind = kMusicRegion;
  g_PlayedTrack = -1;
}
