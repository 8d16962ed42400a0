// Music.
#pragma once

void InitMusic();
void ShutdownMusic();
void MusicTick();
