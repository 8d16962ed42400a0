// Target cycling and automatic spell targeting.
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
