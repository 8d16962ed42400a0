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
