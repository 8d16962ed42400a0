// The race-change screen the server opens (0xBF 0x2A).
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CRaceChangeGump : public CGump {
 public:
  // Sex 0 or 1 and race 0 or 1 (after the server's value is lowered).
  CRaceChangeGump(uint8_t sex, uint8_t race);
  bool IsRaceChangeGump() const override { return true; }
  uint8_t sex = 0;
  uint8_t race = 0;
};
// The open screen; the next request deletes it.
extern GumpHandle g_RaceChangeGump;
