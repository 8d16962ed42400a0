// Speech out and the speech entry line.
#pragma once

#include <cstdint>

#include "core/session.h"

void FlushSpeechQueue();
// Pushes the current speech hue and font to the speech entry line.
void RefreshSpeechHues();

// The player's speech hue and font are session state (core/session.h).

// The speech budget shared with the speech throttle: spent amount (never
// below 0) and the clock value of its last decay; the rate is "SpamLimit".
struct SpeechBudget {
  int32_t spent = 0;
  uint32_t lastDecay = 0;
};
extern SpeechBudget g_SpeechBudget;
// Reduces the spent budget by the time since the last decay times the rate.
void DecaySpeechBudget(uint32_t now, uint32_t ratePerSecond);

class CSpeechEntry {
 public:
  CSpeechEntry();
  virtual ~CSpeechEntry();
  // A key-down for the speech line; non-zero when the line used the key.
  virtual int32_t HandleKeyDown(uint32_t virtualKey, uint32_t keyData);
  // A typed character for the line.
  virtual void HandleChar(int32_t ch);
};
extern CSpeechEntry* g_SpeechEntry;

// Typed-character dispatch: -1..-8 walk, other codes go to the focused gump
// or the speech line.
void HandleKeyCommand(int32_t command);
// A system message line in the game view and the journal.
void ShowSystemMessage(int32_t hue, int32_t font, const char* text);
#include <span>
#include <string_view>

// Speech sent as Unicode on the main connection.
void SendAsciiSpeechAsUnicode(std::string_view text);
void HandleUnicodeSpeechPacket(std::span<const uint8_t> packet);
// The same for UTF-16 text; `language` may be null.
void ShowSystemMessageWide(int32_t hue, int32_t font, const char16_t* text, const char* language);

// The help request 0x9B (the help menu command and the help buttons).
void SendHelpRequest();
