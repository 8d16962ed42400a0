// Music: which track plays and starting it. A track 0..66 is offered to the
// digital-music player first and played from its MIDI file otherwise; a
// stack of music requests (region, war, forced) decides the track in the
// world.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class MidiService;
}

void InitMusic();
void ShutdownMusic();
void MusicTick();

// Music on or off.
void EnableMusic(bool on);
bool IsMusicEnabled();
// MIDI and digital music volume 0..255.
void SetMusicVolume(int32_t volume);

inline constexpr int32_t kMusicTrackCount = 67;
inline constexpr uint16_t kNoMusicTrack = 0xFFFF;

// Plays a track (0xFFFF stops all music); a track started less than 10 s
// ago stays unless `force`. Returns the success flag.
int32_t PlayMusic(uint16_t track, int32_t restart, int32_t force);
void StopMusic();
// Every MIDI completion notice that reaches the main window.
void OnMidiTrackEnded();
// The music packet: its low 12 bits (0xFFF as -1) and its high 4 bits.
void OnServerMusicRequest(int16_t track, int32_t status);

enum MusicRequestKind : int32_t { kMusicRegion = 0, kMusicWar = 1, kMusicForced = 2 };
struct MusicRequest {
  int32_t kind = kMusicRegion;
  int16_t track = -1;  // -1: silence
};

// The combat track of war mode at a place: 51 on facet 4 and in two areas
// of facet 3, else one of 38..40 at random.
int32_t CombatMusicTrack(int32_t facet, int32_t x, int32_t y);
void UpdateMusicRequests();
void PlayTopMusicRequest();
// The lowest entry of the kind; the stack's size when there is none.
size_t FindMusicRequest(int32_t kind);
bool StartMidiTrack(const char* fileName, int32_t restart);
// The MIDI file's path: under the data root when it can be read there, else
// under the install directory; empty when neither can be read.
std::string BuildMusicPath(const char* fileName);
// The track table's file name of a track; null for an empty entry.
const char* GetMusicTrackFileName(int32_t track);

// Reading the state, for tests.
const std::vector<MusicRequest>& GetMusicRequests();
uint16_t GetCurrentMusicTrack();
uint16_t GetNextMusicTrack();
platform::MidiService* GetMidiService();
// Whether force may cut a young track when the top changes from `played`
// to `next`.
bool MusicForceTable(int32_t played, int32_t next);
// Forgets every request and the played entry; the cycle and the countdown
// start again.
void ResetMusicRequestsForTests();
