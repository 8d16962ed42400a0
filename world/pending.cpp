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
// Records the call; the target lists do not follow the party yet.
void OnPartyChanged() { NotePendingCall("OnPartyChanged"); }
bool g_AutoTargetPending = false;
// Clears the pending flag: there is no cursor to answer yet.
void TickAutoTarget() { g_AutoTargetPending = false; }

// No target to forget.
void ClearCurrentTarget(bool, bool) {}
// No range display yet.
void SetRangeDisplay(bool) {}
#include <string>

#include "net/connection.h"
#include "net/pending_calls.h"
#include "net/shards.h"
#include "world/shard_state.h"

// Records the call.
void OpenTargetGumpKind2(uint32_t serial) {
  NotePendingCall("OpenTargetGumpKind2:" + std::to_string(serial));
}
// Records the call.
void RemoveFromTargetLists(uint32_t serial, int category) {
  NotePendingCall("RemoveFromTargetLists:" + std::to_string(serial) + ":" +
                  std::to_string(category));
}
// Records the call.
void CloseTargetStatusFor(uint32_t serial) {
  NotePendingCall("CloseTargetStatusFor:" + std::to_string(serial));
}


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

// No target lists yet.
void UpdateTargetLists(CWorldObject*) {}
// No target lists yet.
void RebuildTargetLists() {}
// No target categories yet.
int32_t GetTargetCategory(uint32_t) { return -1; }
// Records the call.
void CloseTargetGumpOfKind(int32_t kind) {
  NotePendingCall("CloseTargetGumpOfKind:" + std::to_string(kind));
}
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
// Records the call; no targeting state is kept yet.
void ClearTargetingState() { NotePendingCall("ClearTargetingState"); }
// Records the call.
void UpdateTargetDisplaysHealth(uint32_t serial, const char*, int32_t hits, int32_t hitsMax) {
  NotePendingCall("UpdateTargetDisplaysHealth:" + std::to_string(serial) + ":" +
                  std::to_string(hits) + ":" + std::to_string(hitsMax));
}
// Records the call.
void UpdateTargetGumpsHealth(uint32_t serial, int32_t hits, int32_t hitsMax) {
  NotePendingCall("UpdateTargetGumpsHealth:" + std::to_string(serial) + ":" +
                  std::to_string(hits) + ":" + std::to_string(hitsMax));
}
// Records the call.
void CloseAllTargetGumps() { NotePendingCall("CloseAllTargetGumps"); }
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
namespace {
std::vector<uint32_t> g_TargetListAStandIn, g_TargetListBStandIn;
}  // namespace
// Plain storage until target cycling is built.
std::vector<uint32_t>& TargetSerialListA() { return g_TargetListAStandIn; }
// Plain storage until target cycling is built.
std::vector<uint32_t>& TargetSerialListB() { return g_TargetListBStandIn; }
// Records the call with the list's size.
void OnTargetListAChanged() {
  NotePendingCall("OnTargetListAChanged:" + std::to_string(g_TargetListAStandIn.size()));
}
// Records the call with the list's size.
void OnTargetListBChanged() {
  NotePendingCall("OnTargetListBChanged:" + std::to_string(g_TargetListBStandIn.size()));
}
// Records the call; the target displays are not built yet.
void CloseTargetDisplays() { NotePendingCall("CloseTargetDisplays"); }
#include "world/weather.h"
// Records the weather; none is drawn yet.
void SetWeather(uint8_t type, uint8_t count, uint8_t temperature) {
  NotePendingCall("SetWeather:" + std::to_string(type) + ":" + std::to_string(count) + ":" +
                  std::to_string(temperature));
}
// Records the mobile; no target gump is made yet.
void OpenLastTargetGump(CMobile* mobile) {
  NotePendingCall("OpenLastTargetGump:" + std::to_string(mobile ? mobile->serial : 0));
}

