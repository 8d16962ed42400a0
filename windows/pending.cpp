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
