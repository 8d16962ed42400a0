// Walking and z resolution, and the walk-request queue.
#pragma once

#include <cstdint>

void UpdatePlayerWalk();
class CGump;
// The walking code forgets a gump that goes away.
void ForgetWalkGump(CGump* gump);

// Asks to step or turn; `run` -1 chooses automatically.
void RequestMove(int32_t direction, int32_t run, int32_t moving);
void HandleWalkAck(uint8_t sequence);
// Resets the walk queue; x of -1 keeps the player where it is.
void ResetWalkQueue(int32_t sequence, int32_t x, int32_t y, int32_t z);
void QueueServerStep(uint8_t direction);
void StartPathfindTo(int32_t x, int32_t y, int32_t z);
// True while the player's current step is being shown.
bool IsPlayerStepInProgress();
// True while a move request waits for its acknowledgement.
bool IsMoveRequestPending();
// Calendar seconds of the last move request.
int64_t LastMoveRequestSeconds();
// The player update took the pending step.
void ClearPendingStepFlag();
// The resync request may be sent again.
void ClearResyncSentFlag();
// The frame counter of the player's walking animation.
extern int32_t g_PlayerWalkFrame;
// The player's drawn offset during a step, in pixels.
extern int32_t g_PlayerStepOffsetX, g_PlayerStepOffsetY;
