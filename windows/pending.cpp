// Stand-ins for game-window services that later work builds.
#include "windows/skills.h"

#include "net/pending_calls.h"

#include <string>

#include "net/pending_calls.h"
#include "windows/game_windows.h"

#include "windows/object_windows.h"
#include "world/world_objects.h"
