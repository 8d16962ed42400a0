// Stand-ins for player-tool services that later work builds.
#include <string>

#include "net/pending_calls.h"

#include "tools/option_hues.h"
// Records the field and the hue.
void StoreOptionsWindowHue(int32_t field, uint16_t hue) {
  NotePendingCall("StoreOptionsWindowHue:" + std::to_string(field) + ":" + std::to_string(hue));
}

