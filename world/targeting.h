// Target cycling, automatic spell targeting and the last-used values.
#pragma once

#include <cstdint>
#include <vector>

// Set while a spell cast under "AutoCastSpellTarget" waits for its cursor.
extern bool g_AutoTargetPending;
void TickAutoTarget();
// The wait for a target cursor that macros and the automatic spell
// targeting share: 0 when nothing waits.
extern int32_t MacroTargetWaitCounter;
// Sets the wait-for-target counter to 1 (a spell cast that arms the
// automatic targeting); the counter, 0 when not waiting.
void StartMacroTargetWait();
int32_t GetMacroTargetWait();
void SetMacroTargetWait(int32_t value);
// The serial of the current target that target cycling chose, 0 none.
extern uint32_t g_CurrentTargetSerial;

// With `clear` true closes the target status window and its reticles and
// forgets the current target; `announce` tells the server.
void ClearCurrentTarget(bool clear, bool announce);

class CWorldObject;
// The target-cycling lists see a new or updated object / are built again.
void UpdateTargetLists(CWorldObject* object);
void RebuildTargetLists();
// The party changed: the target lists follow the new members.
void OnPartyChanged();
// The target category of a serial, -1 for none.
int32_t GetTargetCategory(uint32_t serial);
// The last target, read by the macros and written by target answers and
// by OpenLastTargetGump: kind 0 none, 1 an object (serial), 2 a land tile,
// 3 a static (place and graphic).
struct LastTargetRecord {
  int32_t kind = 0;
  uint32_t serial = 0;
  int32_t x = 0, y = 0, z = 0;
  int32_t graphic = 0;
};
extern LastTargetRecord g_LastTarget;
// The skill the player used last (the skills window's use buttons), -1 none.
extern int32_t g_LastSkillUsed;
// The serial of an object last target, 0 otherwise.
uint32_t GetLastTargetSerial();
class CMobile;
// Replaces the kind-1 target gump with one for the mobile, which becomes
// the last target.
void OpenLastTargetGump(CMobile* mobile);
void CloseTargetGumpOfKind(int32_t kind);

// The logout reset of targeting: the status window and reticles closed,
// the target forgotten, the cycling lists emptied.
void ClearTargetingState();
#include <cstdint>
#include <vector>
// The target status window, when it shows the serial, takes the name (null:
// keeps its own) and the hits and is redrawn; the target reticles of the
// serial take the hits.
void UpdateTargetDisplaysHealth(uint32_t serial, const char* name, int32_t hits,
                                int32_t hitsMax);
// Every open target gump of the serial takes the hits.
void UpdateTargetGumpsHealth(uint32_t serial, int32_t hits, int32_t hitsMax);
// Every open target gump is closed.
void CloseAllTargetGumps();

#include <cstdint>
#include <vector>
#include <vector>
// Serial list A (0xDE) and serial list B (0x31), and what runs after the
// server refills them.
std::vector<uint32_t>& TargetSerialListA();
std::vector<uint32_t>& TargetSerialListB();
void OnTargetListAChanged();
void OnTargetListBChanged();
// Escape without a prompt, a target or a focused window closes the target
// displays.
void CloseTargetDisplays();

// ---- target cycling -------------------------------------------------------------

// One listed object: resolved by serial whenever it is used, so an object
// that went without a removal reads as gone.
struct TargetEntry {
  uint32_t serial = 0;
  int32_t distance = -1;  // to the player, truncated; -1 without a player
};
inline constexpr int32_t kTargetCategories = 5;
// -1..4 for an object (null: -1).
int32_t GetTargetCategoryOf(CWorldObject* object);
void RemoveFromTargetLists(uint32_t serial, int category);
bool TargetNextInCategory(int32_t category);
bool TargetPreviousInCategory(int32_t category);
// The first entry with the smallest distance; the cursor does not move.
const TargetEntry* TargetNearestInCategory(int32_t category);
// The entry chosen last in the category, null for none.
const TargetEntry* GetTargetCategoryCursor(int32_t category);
// The entries of a category in list order.
std::vector<TargetEntry> TargetListEntries(int32_t category);
void SetCurrentTargetObject(CWorldObject* object);
// Makes a listed object (or the player) the current target and shows it.
void SetCurrentTarget(CWorldObject* object);
// The current target's serial, 0 for none; the target lost while the status
// window showed it, 0 for none.
uint32_t GetCurrentTargetSerial();
uint32_t GetLostTargetSerial();
void CloseTargetStatusFor(uint32_t serial);
// The system message for an empty list.
void AnnounceTargetCategory(int32_t category);
bool IsTargetableOnScreen(CWorldObject* object, int32_t category);
int32_t DistanceToPlayer(CWorldObject* object);
class CMobile;
bool IsInTargetListB(const CMobile* mobile);

// ---- the displays of the current target (reticles and status window) ----
// The mobiles whose status the bars and the target gumps follow: slots 0-9
// party members, 10-19 others; 0 is a free slot.
extern uint32_t g_FollowedMobiles[20];
void ShowTargetReticles(uint32_t serial);
void DestroyTargetReticles();
// The serial the reticles show, 0 without reticles.
uint32_t GetReticlesSerial();
void ShowTargetStatus(uint32_t serial);
void DestroyTargetStatus();
// The window shows no target from now on and is redrawn.
void SetTargetStatusToNone();
bool TargetStatusExists();
// Where the target status window opens (and the open one stands).
void GetTargetStatusPlace(int32_t& x, int32_t& y);
void SetTargetStatusPlace(int32_t x, int32_t y);
// Retargets the reticles when the mobile is the current target.
void RefreshReticlesForMobile(CMobile* mobile);
class CGump;
// The target gump of the mobile, none when there is none.
CGump* FindTargetGumpForMobile(uint32_t serial);
// What the status window shows (false without a window), and the hits a
// target gump of the serial holds (false without one).
struct TargetStatusState {
  uint32_t serial = 0;
  int32_t hits = 0, hitsMax = 0;
  const char* name = "";
};
bool GetTargetStatusState(TargetStatusState& out);
bool GetTargetGumpHits(uint32_t serial, int32_t& hits, int32_t& hitsMax);
