// Stand-ins for login front-end services that later work builds.
#include <string>

#include "frontend/race_change.h"
#include "net/pending_calls.h"
GumpHandle g_RaceChangeGump;
// Records the screen's values; nothing is drawn yet.
CRaceChangeGump::CRaceChangeGump(uint8_t s, uint8_t r) : sex(s), race(r) {
  debugName = "race change gump";
  NotePendingCall("CRaceChangeGump:" + std::to_string(s) + ":" + std::to_string(r));
}
