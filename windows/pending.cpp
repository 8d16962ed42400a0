// Stand-ins for game-window services that later work builds.
#include "windows/skills.h"

#include "net/pending_calls.h"

#include <string>

#include "net/pending_calls.h"
#include "windows/game_windows.h"

// No container windows yet.
void CloseUnreachableContainerWindows(bool) {}
// No status bars or paperdolls yet.
void RefreshWarModeWindows(CPlayerMobile*, bool) {}

#include "windows/object_windows.h"
#include "world/world_objects.h"

#include "windows/status.h"
// Plain storage until the status bars keep their followed-mobile table.
uint32_t g_FollowedMobiles[20] = {};
// Records the call; no spell icon window is made yet.
CGump* CreateSpellIconGump(int32_t x, int32_t y, int32_t spell) {
  NotePendingCall("CreateSpellIconGump:" + std::to_string(x) + ":" + std::to_string(y) + ":" +
                  std::to_string(spell));
  return nullptr;
}
// Records the call; no ability icon window is made yet.
CGump* CreateAbilityIconGump(int32_t x, int32_t y, int32_t ability) {
  NotePendingCall("CreateAbilityIconGump:" + std::to_string(x) + ":" + std::to_string(y) + ":" +
                  std::to_string(ability));
  return nullptr;
}
// No spell icon windows exist yet.
int32_t SpellIconGumpSpell(const CGump*) { return 0; }
// No ability icon windows exist yet.
int32_t AbilityIconGumpAbility(const CGump*) { return 0; }
