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


// Records the call; the target lists do not follow the party yet.
void OnPartyChanged() { NotePendingCall("OnPartyChanged"); }
bool g_AutoTargetPending = false;
// Plain storage until target cycling chooses targets.
uint32_t g_CurrentTargetSerial = 0;
// Clears the pending flag: there is no cursor to answer yet.
void TickAutoTarget() { g_AutoTargetPending = false; }

// No target to forget.
void ClearCurrentTarget(bool, bool) {}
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

#include "world/world_state.h"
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

#include <cstddef>
#include <span>

#include "world/context_menu.h"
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
// Records the mobile; no target gump is made yet.
void OpenLastTargetGump(CMobile* mobile) {
  NotePendingCall("OpenLastTargetGump:" + std::to_string(mobile ? mobile->serial : 0));
}
namespace {
std::string EffectRequestText(const char* what, const EffectRequest& r, bool hued) {
  std::string s(what);
  const auto add = [&s](const std::string& part) {
    s += ':';
    s += part;
  };
  add(std::to_string(r.type));
  add(EffectEnd(r.source));
  add(EffectEnd(r.target));
  add(std::to_string(r.graphic));
  add(EffectEnd(r.from));
  add(EffectEnd(r.to));
  for (uint8_t b : r.params) add(std::to_string(b));
  if (hued) {
    add(std::to_string(r.hue));
    add(std::to_string(r.renderMode));
  }
  return s;
}
}  // namespace
// Records the request; no effect is made yet.
void CreateEffectFromPacket(const EffectRequest& request) {
  NotePendingCall(EffectRequestText("CreateEffectFromPacket", request, false));
}
// Records the strike; no effect is made yet.
void CreateLightningAtLocation(int32_t x, int32_t y, int32_t z) {
  NotePendingCall("CreateLightningAtLocation:" + std::to_string(x) + "," + std::to_string(y) + "," +
                  std::to_string(z));
}
// Records the request; no effect is made yet.
void CreateEffectFromHuedPacket(const EffectRequest& request) {
  NotePendingCall(EffectRequestText("CreateEffectFromHuedPacket", request, true));
}
bool g_EffectSequenceRecording = false;
CEffectSequence* g_RecordingSequence = nullptr;
// Keeps the record; nothing is replayed yet.
void CEffectSequence::Append(int32_t type, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  records.push_back({type, std::vector<uint8_t>(bytes, bytes + length)});
}
// Records the replay; with nothing to play the sequence ends at once.
void CEffectSequence::Play(size_t index) {
  NotePendingCall("CEffectSequence::Play:" + std::to_string(index) + ":" +
                  std::to_string(repeatCount) + ":" + std::to_string(records.size()));
  delete this;
}

// ---- target cycling (stand-ins until the cycling lists are built) ----
// Records the call; no list holds anything to move to.
bool TargetNextInCategory(int32_t category) {
  NotePendingCall("TargetNextInCategory:" + std::to_string(category));
  return false;
}
// Records the call; no list holds anything to move to.
bool TargetPreviousInCategory(int32_t category) {
  NotePendingCall("TargetPreviousInCategory:" + std::to_string(category));
  return false;
}
// Records the call; no list holds anything.
const TargetEntry* TargetNearestInCategory(int32_t category) {
  NotePendingCall("TargetNearestInCategory:" + std::to_string(category));
  return nullptr;
}
// No list: no position.
const TargetEntry* GetTargetCategoryCursor(int32_t) { return nullptr; }
// Stores the serial as the current target.
void SetCurrentTargetObject(CWorldObject* object) {
  g_CurrentTargetSerial = object ? dynamic_cast<CItem*>(object) ? static_cast<CItem*>(object)->serial : 0 : 0;
}
// Stores the serial as the current target.
void SetCurrentTarget(CWorldObject* object) { SetCurrentTargetObject(object); }
// Reads the plain storage.
uint32_t GetCurrentTargetSerial() { return g_CurrentTargetSerial; }
// Records the call.
void AnnounceTargetCategory(int32_t category) {
  NotePendingCall("AnnounceTargetCategory:" + std::to_string(category));
}
// Everything counts as on screen until the lists are built.
bool IsTargetableOnScreen(CWorldObject* object, int32_t) { return object != nullptr; }
// Records the call.
void ShowTargetReticles(uint32_t serial) {
  NotePendingCall("ShowTargetReticles:" + std::to_string(serial));
}
// Records the call.
void ShowTargetStatus(uint32_t serial) {
  NotePendingCall("ShowTargetStatus:" + std::to_string(serial));
}

#include "ui/gump.h"
#include "ui/gump_list.h"
// The first top-level gump that answers IsTargetGump for the serial; no
// target gump class exists yet.
CGump* FindTargetGumpForMobile(uint32_t serial) {
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->IsTargetGump() && g->ownerSerial == serial) return g;
  return nullptr;
}
