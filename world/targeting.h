// Target cycling and automatic spell targeting.
#pragma once

// Set while a spell cast under "AutoCastSpellTarget" waits for its cursor.
extern bool g_AutoTargetPending;
void TickAutoTarget();

// With `clear` true closes the target status window and its reticles and
// forgets the current target; `announce` tells the server.
void ClearCurrentTarget(bool clear, bool announce);

// The logout reset of targeting: the status window and reticles closed,
// the target forgotten, the cycling lists emptied.
void ClearTargetingState();
