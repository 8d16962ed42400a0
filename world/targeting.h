// Target cycling, automatic spell targeting and the last-used values.
#pragma once

// Set while a spell cast under "AutoCastSpellTarget" waits for its cursor.
extern bool g_AutoTargetPending;
void TickAutoTarget();

// With `clear` true closes the target status window and its reticles and
// forgets the current target; `announce` tells the server.
void ClearCurrentTarget(bool clear, bool announce);

class CWorldObject;
// The target-cycling lists see a new or updated object / are built again.
void UpdateTargetLists(CWorldObject* object);
void RebuildTargetLists();
// The target category of a serial, -1 for none.
int32_t GetTargetCategory(uint32_t serial);
uint32_t GetLastTargetSerial();
void CloseTargetGumpOfKind(int32_t kind);

// The logout reset of targeting: the status window and reticles closed,
// the target forgotten, the cycling lists emptied.
void ClearTargetingState();
#include <cstdint>
// The target status window, when it shows the serial, takes the name (null:
// keeps its own) and the hits and is redrawn; the target reticles of the
// serial take the hits.
void UpdateTargetDisplaysHealth(uint32_t serial, const char* name, int32_t hits,
                                int32_t hitsMax);
// Every open target gump of the serial takes the hits.
void UpdateTargetGumpsHealth(uint32_t serial, int32_t hits, int32_t hitsMax);
// Every open target gump is closed.
void CloseAllTargetGumps();

// The skill the player used last (the skills window's use buttons), -1 none.
extern int32_t g_LastSkillUsed;
