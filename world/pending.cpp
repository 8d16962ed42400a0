// Stand-ins for world-model services that later work builds.
#include <string>

#include "net/pending_calls.h"
#include "core/data_files.h"
#include "core/memory.h"
#include "world/abilities.h"
#include "world/cell_grid.h"
#include "world/multi_preview.h"
#include "world/multicache.h"
#include "world/pathfind.h"
#include "world/picking.h"
#include "world/player.h"
#include "world/properties.h"
#include "world/spells.h"
#include "world/targeting.h"
#include "world/terrain.h"
#include "world/timers.h"
#include "world/view_range.h"
#include "world/walk.h"
#include "world/weather.h"
#include "world/view_projection.h"
#include "world/world_objects.h"


#include <string>

#include "net/connection.h"
#include "net/pending_calls.h"
#include "net/shards.h"
#include "world/shard_state.h"



#include "world/walk.h"
#include "world/world_objects.h"
// No walk remembers gumps yet.
void ForgetWalkGump(CGump*) {}


#include "net/pending_calls.h"
#include "world/animating.h"
#include "world/multi.h"
#include "world/pathfind.h"
#include "world/properties.h"
#include "world/spells.h"
#include "world/targeting.h"
#include "world/terrain.h"


// ---- drawing (later work) ----


// ---- target lists, spells, multis, animations, properties ----


#include "world/world_state.h"
#include "world/effects.h"

#include <cstddef>
#include <span>

#include "world/context_menu.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
