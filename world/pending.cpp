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

#include "core/memory.h"
#include "world/walk.h"
#include "world/world_objects.h"
// No walk remembers gumps yet.
void ForgetWalkGump(CGump*) {}
// A bare object that registers its liveness; no kinds yet.
CWorldObject::CWorldObject() { RegisterLiveObject(this); }
CWorldObject::~CWorldObject() { UnregisterLiveObject(this); }
// Not the player.
bool CWorldObject::IsPlayer() const { return false; }
// Not a container.
bool CWorldObject::IsContainer() const { return false; }
// Not a mobile.
bool CWorldObject::IsMobile() const { return false; }
// Not a corpse.
bool CWorldObject::IsCorpse() const { return false; }
