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
// No roof state to set.
void InitRoofState() {}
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

// No walking yet.
void UpdatePlayerWalk() {}
// No view range to resend.
void TickViewRange() {}
bool g_AutoTargetPending = false;
// Clears the pending flag: there is no cursor to answer yet.
void TickAutoTarget() { g_AutoTargetPending = false; }

// No target to forget.
void ClearCurrentTarget(bool, bool) {}
// No range display yet.
void SetRangeDisplay(bool) {}
int32_t g_RequestedWarMode = -1;
uint8_t g_WarModeEchoBytes[3] = {};
// Remembers and records the request with the echo bytes; nothing is sent yet.
void RequestWarMode(int32_t on) {
  if (on == -1) on = g_PlayerObject && g_PlayerObject->warMode ? 0 : 1;
  g_RequestedWarMode = on;
  NotePendingCall("RequestWarMode:" + std::to_string(on) + ":" +
                  std::to_string(g_WarModeEchoBytes[0]) + ":" +
                  std::to_string(g_WarModeEchoBytes[1]) + ":" +
                  std::to_string(g_WarModeEchoBytes[2]));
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

// ---- terrain and walking (their issue builds them) ----

WorldCentre g_WorldCentre;
// Facet 0's size until the facets are loaded.
int32_t FacetWidth() { return 6144; }
// One neutral name for every known facet until the facet table is built.
const char* GetFacetName(int32_t facet) { return facet >= 0 && facet < 6 ? "facet" : ""; }
// Facet 0's size until the facets are loaded.
int32_t FacetHeight() { return 4096; }
// Facet 0's wrap size until the facets are loaded.
int32_t FacetWrapWidth() { return 5120; }
// Facet 0's wrap size until the facets are loaded.
int32_t FacetWrapHeight() { return 4096; }
// Sets the world centre and scrolls the grid to it; no terrain is loaded.
void SetPlayerPosition(int32_t x, int32_t y, int32_t z, int32_t) {
  if (x == -1) return;
  g_WorldCentre = {x, y, z};
  ScrollCellGrid();
}
// Flat land at 0.
int32_t GetLandZ(int32_t, int32_t) { return 0; }
// No map: every tile reads as graphic 0x8001.
int32_t GetLandGraphic(int32_t, int32_t) { return 0x8001; }
// Nothing blocks without terrain.
int32_t LineOfSight(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; }
// Drawn at its own z without terrain.
int32_t CMobile::GetDrawZ() const { return z; }
// Drawn at its own z without terrain.
int32_t CPlayerMobile::GetDrawZ() const { return z; }
int32_t g_PlayerWalkFrame = 0;
// Records the request; the walk queue is not built.
void RequestMove(int32_t direction, int32_t run, int32_t moving) {
  NotePendingCall("RequestMove:" + std::to_string(direction) + ":" + std::to_string(run) + ":" +
                  std::to_string(moving));
}
// Records the acknowledgement.
void HandleWalkAck(uint8_t sequence) { NotePendingCall("HandleWalkAck:" + std::to_string(sequence)); }
// Records the reset.
void ResetWalkQueue(int32_t sequence, int32_t x, int32_t y, int32_t z) {
  NotePendingCall("ResetWalkQueue:" + std::to_string(sequence) + ":" + std::to_string(x) + ":" +
                  std::to_string(y) + ":" + std::to_string(z));
}
// Records the step.
void QueueServerStep(uint8_t direction) {
  NotePendingCall("QueueServerStep:" + std::to_string(direction));
}
// Records the target.
void StartPathfindTo(int32_t x, int32_t y, int32_t z) {
  NotePendingCall("StartPathfindTo:" + std::to_string(x) + ":" + std::to_string(y) + ":" +
                  std::to_string(z));
}
// The player never steps yet.
bool IsPlayerStepInProgress() { return false; }
// No move requests yet.
bool IsMoveRequestPending() { return false; }
// No move requests yet.
int64_t LastMoveRequestSeconds() { return 0; }
// No pending step yet.
void ClearPendingStepFlag() {}
// No resync state yet.
void ClearResyncSentFlag() {}
// No pathfinder: never a path.
PathNode* FindPath(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return nullptr;
}
// No path is walked.
void FreeFollowPath() {}
// No path is walked.
void StartFollowPath(PathNode*, uint8_t) {}
// Zeroes the lights, releases all objects but the player; no facet or walk state yet.
void ClearWorldState() {
  GlobalLightLevel = 0;
  PersonalLightLevel = 0;
  if (g_PlayerObject) g_PlayerObject->lightContribution = 0;
  ReleaseAllWorldObjects();
}
// Records the command; nothing is targeted or sent.
void BeginTargetedCommand(const char* name, int32_t kind, int32_t code) {
  NotePendingCall(std::string("BeginTargetedCommand:") + (name ? name : "") + ":" +
                  std::to_string(kind) + ":" + std::to_string(code));
}
// No statuette table yet.
int32_t GetStatuetteArt(int32_t) { return 0; }

// ---- drawing (later work) ----

// An empty rectangle and no cell shift until the kinds are drawn.
void CWorldObject::UpdateScreenRect() {
  screenRect = WorldRect{};
  cellShift = 0;
}

// ---- target lists, spells, multis, animations, properties ----

// No target lists yet.
void UpdateTargetLists(CWorldObject*) {}
// No target lists yet.
void RebuildTargetLists() {}
// No target categories yet.
int32_t GetTargetCategory(uint32_t) { return -1; }
// No last target yet.
uint32_t GetLastTargetSerial() { return 0; }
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
// Marks the mobile listed; nothing steps its action yet.
void AddToAnimatingList(CMobile* mobile) {
  if (mobile) mobile->listed = 1;
}
// Clears the action state; never releases.
bool EndMobileAnimation(CMobile* mobile, bool) {
  if (mobile) {
    mobile->animating = 0;
    mobile->listed = -1;
  }
  return false;
}
#include "world/weather.h"
// No weather to end.
void ClearWeather() {}

// Facet 0 until the terrain state exists.
uint8_t GetCurrentFacet() { return 0; }
// Chebyshev distance without the wrap, until the facet sizes exist.
int32_t WrappedDistance(const int16_t* a, const int16_t* b) {
  const int32_t dx = a[0] > b[0] ? a[0] - b[0] : b[0] - a[0];
  const int32_t dy = a[1] > b[1] ? a[1] - b[1] : b[1] - a[1];
  return dx > dy ? dx : dy;
}

#include "world/world_state.h"
// Records the call; there is no world model to clear yet.
void ResetWorldState() { NotePendingCall("ResetWorldState"); }
// Records the call; no targeting state is kept yet.
void ClearTargetingState() { NotePendingCall("ClearTargetingState"); }
#include "world/effects.h"
namespace {
std::string EffectEnd(const CWorldObject* o) { return "obj" + std::to_string(o ? o->serial : 0); }
std::string EffectEnd(EffectPoint p) {
  return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}
std::string EffectArgs(int32_t graphic, const std::string& a, const std::string& b, int32_t speed,
                       int32_t loops, int32_t flag) {
  return std::to_string(graphic) + ":" + a + ":" + b + ":" + std::to_string(speed) + ":" +
         std::to_string(loops) + ":" + std::to_string(flag);
}
}  // namespace
// Records the effect; no effect is made yet.
void CreateDragEffectObjToObj(int32_t graphic, CWorldObject* source, CWorldObject* target,
                              int32_t speed, int32_t loops, int32_t flag) {
  NotePendingCall("CreateDragEffectObjToObj:" +
                  EffectArgs(graphic, EffectEnd(source), EffectEnd(target), speed, loops, flag));
}
// Records the effect; no effect is made yet.
void CreateDragEffectObjToLoc(int32_t graphic, CWorldObject* source, EffectPoint target,
                              int32_t speed, int32_t loops, int32_t flag) {
  NotePendingCall("CreateDragEffectObjToLoc:" +
                  EffectArgs(graphic, EffectEnd(source), EffectEnd(target), speed, loops, flag));
}
// Records the effect; no effect is made yet.
void CreateDragEffectLocToObj(int32_t graphic, EffectPoint source, CWorldObject* target,
                              int32_t speed, int32_t loops, int32_t flag) {
  NotePendingCall("CreateDragEffectLocToObj:" +
                  EffectArgs(graphic, EffectEnd(source), EffectEnd(target), speed, loops, flag));
}
// Records the effect; no effect is made yet.
void CreateDragEffectLocToLoc(int32_t graphic, EffectPoint source, EffectPoint target,
                              int32_t speed, int32_t loops, int32_t flag) {
  NotePendingCall("CreateDragEffectLocToLoc:" +
                  EffectArgs(graphic, EffectEnd(source), EffectEnd(target), speed, loops, flag));
}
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
