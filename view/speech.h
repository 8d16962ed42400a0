// Speech out and the speech entry line.
#pragma once

#include <cstdint>

void FlushSpeechQueue();

struct PlayerSpeechStyleT {
  uint16_t hue = 0;
  uint16_t font = 0;
};
extern PlayerSpeechStyleT PlayerSpeechStyle;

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
