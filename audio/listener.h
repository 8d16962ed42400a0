// Where the client hears from: the player's place, facet and war mode, and
// the distance between two tiles on the current facet. The world model sits
// above audio and answers both at start-up (in its hooks.cpp); until it does
// there is no listener and distances are plain tile distances.
#pragma once

#include <cstdint>
#include <functional>

struct AudioListener {
  bool present = false;  // a player object exists
  bool warMode = false;
  int16_t x = 0, y = 0;
  uint8_t facet = 0;
};

void SetAudioListenerQuery(std::function<AudioListener()> listener);
// The distance in tiles between two points {x, y}, as the facet counts it.
void SetAudioDistanceQuery(std::function<int32_t(const int16_t* a, const int16_t* b)> distance);

AudioListener CurrentAudioListener();
int32_t AudioDistance(const int16_t* a, const int16_t* b);
