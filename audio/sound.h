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
