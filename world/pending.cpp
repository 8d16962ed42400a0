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


// The spell table stays empty.
void BuildSpellTable() {}
// The list is empty.
void ClearAbilityMobileList() {}
// No abilities to update.
void UpdateWeaponAbilities() {}
// No weather.
void InitWeather() {}
// Nothing to release.
void ShutdownWeather() {}
// No weather to advance.
void TickWeather() {}

// No view range to resend.
void TickViewRange() {}
// Records the call; the server's view range is not applied yet.
void ApplyServerViewRange(int32_t range, int32_t fromServer) {
  NotePendingCall("ApplyServerViewRange:" + std::to_string(range) + ":" +
                  std::to_string(fromServer));
}
// No range display yet.
void SetRangeDisplay(bool) {}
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

// No spellbook table yet.
int32_t GetSpellbookType(int32_t) { return 0; }
// A plain container until spellbooks exist.
CContainerItem* CreateSpellbook(uint32_t serial, int32_t graphic, int8_t increment) {
  return new CContainerItem(serial, static_cast<uint16_t>(graphic), increment);
}
#include "world/weather.h"
// No weather to end.
void ClearWeather() {}



// The view range stays as it is.
void ResetViewRange() {}

#include "world/world_state.h"
// No range display yet: never on.
bool IsRangeDisplayOn() { return false; }
// Records the request; there are no context menus yet.
void RequestContextMenu(uint32_t serial) { NotePendingCall("RequestContextMenu:" + std::to_string(serial)); }

#include <cstddef>
#include <span>

#include "world/context_menu.h"
// Records the packet and position until context menus are built.
void HandleContextMenuResponse(std::span<const uint8_t> packet, size_t position) {
  NotePendingPacket("HandleContextMenuResponse:" + std::to_string(position), packet);
}
// Records the packet and position until spellbooks are built.
void SetSpellbookContent(std::span<const uint8_t> packet, size_t position) {
  NotePendingPacket("SetSpellbookContent:" + std::to_string(position), packet);
}
// Records the packet and position until spell toggles are built.
void SetSpellToggleState(std::span<const uint8_t> packet, size_t position) {
  NotePendingPacket("SetSpellToggleState:" + std::to_string(position), packet);
}
// Records the call until combat abilities are built.
void ClearActiveAbility() { NotePendingCall("ClearActiveAbility"); }
#include "world/weather.h"
// Records the weather; none is drawn yet.
void SetWeather(uint8_t type, uint8_t count, uint8_t temperature) {
  NotePendingCall("SetWeather:" + std::to_string(type) + ":" + std::to_string(count) + ":" +
                  std::to_string(temperature));
}

