// Stand-ins for world-model services that later work builds.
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

int32_t g_BodyConversionTable[kBodyConversionCount][4];
namespace {
// Every body starts without a conversion.
struct BodyConversionInit {
  BodyConversionInit() {
    for (auto& row : g_BodyConversionTable)
      for (int32_t& body : row) body = -1;
  }
} g_BodyConversionInit;
StaticTileEntry g_StaticTilesStandIn[0x4000];
}  // namespace
// Group = body in the base set, frame as given (0 for -1), until the index layouts exist.
int32_t ComputeAnimationIndex(int32_t body, uint8_t, int32_t, int32_t frame, int32_t*, int32_t,
                              bool, int32_t* outGroup, int32_t* outFrame, CMobile*,
                              int32_t* outGroupBase) {
  SetAnimFileSetSelector(0);
  if (outGroup) *outGroup = body;
  if (outFrame) *outFrame = body == 0 || frame < 0 ? 0 : frame;
  if (outGroupBase) *outGroupBase = 0;
  return body;
}
// A zeroed table until tiledata.mul is loaded.
StaticTileEntry* GetStaticTileEntry(int32_t graphic) {
  return graphic >= 0 && graphic < 0x4000 ? &g_StaticTilesStandIn[graphic] : nullptr;
}
// Registers the object as live.
CWorldObject::CWorldObject() : cookie(ObjectCookie) { RegisterLiveObject(this); }
// Unregisters it.
CWorldObject::~CWorldObject() {
  cookie = 0;
  UnregisterLiveObject(this);
}
// Only marks the object placed: there is no grid yet.
void CWorldObject::LinkIntoGrid() { placed = 1; }
// Only marks the object unplaced.
void CWorldObject::UnlinkFromGrid() { placed = 0; }
// Hidden while not placed.
bool CWorldObject::IsHiddenFromView() { return placed == 0; }
CStaticObject* g_AnimatedListHead = nullptr;
// Links the object at the head of the animated list.
void AddToAnimatedList(CStaticObject* object) {
  if (!object || object->animatedPrev || object == g_AnimatedListHead) return;
  object->animatedNext = g_AnimatedListHead;
  if (g_AnimatedListHead) g_AnimatedListHead->animatedPrev = object;
  g_AnimatedListHead = object;
}
// Unlinks it.
void RemoveFromAnimatedList(CStaticObject* object) {
  if (!object) return;
  if (object->animatedPrev) object->animatedPrev->animatedNext = object->animatedNext;
  else if (g_AnimatedListHead == object) g_AnimatedListHead = object->animatedNext;
  else return;
  if (object->animatedNext) object->animatedNext->animatedPrev = object->animatedPrev;
  object->animatedNext = object->animatedPrev = nullptr;
}

#include "core/memory.h"
#include "world/walk.h"
#include "world/world_objects.h"
// No walk remembers gumps yet.
void ForgetWalkGump(CGump*) {}
// Not the player.
bool CWorldObject::IsPlayer() const { return false; }
// Not a container.
bool CWorldObject::IsContainer() const { return false; }
// Not a mobile.
bool CWorldObject::IsMobile() const { return false; }
// Not a corpse.
bool CWorldObject::IsCorpse() const { return false; }

// Facet 0 until the terrain state exists.
uint8_t GetCurrentFacet() { return 0; }
// Chebyshev distance without the wrap, until the facet sizes exist.
int32_t WrappedDistance(const int16_t* a, const int16_t* b) {
  const int32_t dx = a[0] > b[0] ? a[0] - b[0] : b[0] - a[0];
  const int32_t dy = a[1] > b[1] ? a[1] - b[1] : b[1] - a[1];
  return dx > dy ? dx : dy;
}
