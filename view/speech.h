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
};
extern CSpeechEntry* g_SpeechEntry;

#include <span>
#include <string_view>

// A message to the player in the journal and on screen.
void ShowSystemMessage(uint16_t hue, uint16_t font, std::string_view text);
// Speech sent as Unicode on the main connection.
void SendAsciiSpeechAsUnicode(std::string_view text);
void HandleUnicodeSpeechPacket(std::span<const uint8_t> packet);
