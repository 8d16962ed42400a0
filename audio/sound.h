// Sound effects.
#pragma once

void InitSoundDefaults();
void InitSound();
void ReleaseSound();
void ServiceSound();
