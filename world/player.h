// The player object and war mode.
#pragma once

#include <cstdint>

class CPlayerMobile {
 public:
  virtual ~CPlayerMobile();
  uint32_t serial = 0;
};
extern CPlayerMobile* g_PlayerObject;
// The player serial the server gave.
extern uint32_t g_PlayerSerial;
void CreatePlayerObject();
void DeletePlayerObject();
