// The session core: configuration in order, word lists, data paths.
#pragma once

void InitClientSession();
void ShutdownClientSession();
void LoadWordLists();
// The data root joined with a file name, in one static buffer that the
// next call overwrites.
const char* MakeDataFilePath(const char* fileName);
void ShowMainMenuGump();

#include <cstdint>

// The session's speech colours: the current speech and emote hues, the
// party-message hue, and the per-slot speech and emote hues (indexed by the
// character slot, "DefaultChar") that the character data keeps.
extern uint16_t g_SpeechHue;
extern uint16_t g_EmoteHue;
extern uint16_t g_PartyMessageHue;
extern uint16_t g_SlotSpeechHues[6];
extern uint16_t g_SlotEmoteHues[6];
// Writes the per-character "chardata.mul".
void SaveCharData();
