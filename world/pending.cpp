// Stand-ins for world-model services that later work builds.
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

// No grid yet: nothing to invalidate.
void InvalidateLandTilesWithGraphic(int32_t) {}
// No grid yet: nothing to relink.
void RelinkObjectsWithGraphic(int32_t) {}

// No terrain yet.
void InitTerrainModule() {}
// Nothing to release.
void ShutdownTerrainModule() {}
// The world centre stays at 0.
void InitWorldCenter() {}
// No body conversions loaded.
void LoadBodyConversions() {}
// The spell table stays empty.
void BuildSpellTable() {}
// The grid is empty already.
void ClearCellGrid() {}
// No roof state to set.
void InitRoofState() {}
// No pools yet.
void InitWorldObjects() {}
// Nothing to free.
void FreeTileData() {}
// No objects to tick.
void TickWorldObjects() {}
// Leaves the text as it is.
void FilterObscenityWide(char16_t*) {}
// No saved texts.
void AgeSavedOverheadTexts() {}
// No pathfinder state.
void InitPathfinder() {}
// Nothing to release.
void ShutdownPathfinder() {}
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
// An empty preview.
CMultiPreview::CMultiPreview() = default;
CMultiPreview::~CMultiPreview() = default;
// Nothing to reset.
void CMultiPreview::Reset() {}
CMultiPreview* g_MultiPreview = nullptr;

// A bare player object holding only its serial.
CPlayerMobile::~CPlayerMobile() = default;
CPlayerMobile* g_PlayerObject = nullptr;
uint32_t g_PlayerSerial = 0;
// Creates the bare player object.
void CreatePlayerObject() {
  if (!g_PlayerObject) g_PlayerObject = new CPlayerMobile();
}
// Deletes it.
void DeletePlayerObject() {
  delete g_PlayerObject;
  g_PlayerObject = nullptr;
}
// No walking yet.
void UpdatePlayerWalk() {}
// No view range to resend.
void TickViewRange() {}
bool g_AutoTargetPending = false;
// Clears the pending flag: there is no cursor to answer yet.
void TickAutoTarget() { g_AutoTargetPending = false; }
// No property requests.
void TickPropertyRequests() {}
// No timers to check.
void CTimerManager::CheckTimers(int64_t) {}
CTimerManager g_TimerManager;

// A zero projection until the world view keeps it.
ViewProjection ViewProjectionOffset;
// No target to forget.
void ClearCurrentTarget(bool, bool) {}
// No range display yet.
void SetRangeDisplay(bool) {}
// No house designs cached yet.
void CMulticache::TrimToCapacity() {}
int32_t g_RequestedWarMode = -1;
// Remembers the request; nothing is sent yet.
void RequestWarMode(int32_t on) {
  if (on == -1) on = g_PlayerObject && g_PlayerObject->warMode ? 0 : 1;
  g_RequestedWarMode = on;
}
// Sets the player's flag and ends a matching request.
void SetWarModeState(int32_t on) {
  if (on == g_RequestedWarMode) g_RequestedWarMode = -1;
  if (g_PlayerObject) g_PlayerObject->warMode = on != 0;
}
#include <string>

#include "net/connection.h"
#include "net/pending_calls.h"
#include "net/shards.h"
#include "world/shard_state.h"

// Records the call.
void SaveShardState() { NotePendingCall("SaveShardState"); }
// Makes the entry's connection the main connection; the player is not restored.
void SwitchToShard(ShardEntry* entry) {
  NotePendingCall("SwitchToShard:" + (entry ? entry->name : std::string()));
  if (entry != nullptr && entry->connection != nullptr) SetMainConnection(entry->connection);
}
// Records the call.
void CloseAllShardObjects() { NotePendingCall("CloseAllShardObjects"); }
// No mobiles exist yet.
bool IsMobileSerial(uint32_t) { return false; }
// Records the call.
void InvalidateObjectRect(uint32_t serial) {
  NotePendingCall("InvalidateObjectRect:" + std::to_string(serial));
}
// Records the call.
void OpenTargetGumpKind2(uint32_t serial) {
  NotePendingCall("OpenTargetGumpKind2:" + std::to_string(serial));
}
// Records the call.
void StartMobileDeath(uint32_t serial, uint32_t corpse, uint32_t) {
  NotePendingCall("StartMobileDeath:" + std::to_string(serial) + ":" + std::to_string(corpse));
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
// Records the call.
void EnableMapBlockCheck() { NotePendingCall("EnableMapBlockCheck"); }
