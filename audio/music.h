// Music.
#pragma once

void InitMusic();
void ShutdownMusic();
void MusicTick();

#include <cstdint>

// Music on or off.
void EnableMusic(bool on);
// MIDI and digital music volume 0..255.
void SetMusicVolume(int32_t volume);
