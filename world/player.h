// The player object and war mode.
#pragma once

#include <cstdint>

class CPlayerMobile {
 public:
  virtual ~CPlayerMobile();
  uint32_t serial = 0;
  // The player's war flag.
  bool warMode = false;
  // World position in tiles.
  int16_t x = 0, y = 0, z = 0;
};
extern CPlayerMobile* g_PlayerObject;
// The player serial the server gave.
extern uint32_t g_PlayerSerial;
void CreatePlayerObject();
void DeletePlayerObject();

// The last requested war state: -1 when no request is pending, else 0 or 1.
extern int32_t g_RequestedWarMode;
// Asks the server for war (1), peace (0) or the opposite of the player's
// war flag (-1).
void RequestWarMode(int32_t on);
// The server's answer: sets the player's war flag.
void SetWarModeState(int32_t on);
