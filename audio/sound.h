// Sound effects.
#pragma once

void InitSoundDefaults();
void InitSound();
void ReleaseSound();
void ServiceSound();

#include <cstdint>

// Sound effects on or off.
void EnableSound(bool on);
// Master volume 0..255.
void SetSoundMasterVolume(int32_t volume);

// Plays a sound on a free channel; the channel 0..7, or -1.
int32_t PlaySound(int32_t id, int32_t pan, int32_t volume, int32_t loop, int32_t jitter,
                  int32_t allowDuplicate);
// The same with pan and volume from the source's world x and y.
int32_t PlaySoundAt(int32_t id, const int16_t* position, float gain, int32_t loop,
                    int32_t jitter, int32_t allowDuplicate);
