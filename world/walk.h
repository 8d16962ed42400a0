// Walking and z resolution, and the walk-request queue.
#pragma once

#include <cstdint>

void UpdatePlayerWalk();
class CWorldObject;

// ---- z resolution ----------------------------------------------------------------------

// No member initialisers: the step check keeps 257 of them on the stack per
// call, and only the collected ones are read.
struct ZRange {
  uint16_t kind;  // bit 0 solid, bit 1 surface, bit 2 bridge
  int16_t bottom, top, height;
  const CWorldObject* object;  // none for a mobile
};
inline constexpr int32_t kMaxZRanges = 256;
// Movement modes: 0 walking, 1 ghost, 3 carried by a mount that needs flag 0x80.
int32_t PlayerMovementMode();
int32_t CollectZRanges(ZRange* records, int32_t x, int32_t y, int32_t mode);
void FindReachableZ(int32_t& low, int32_t& high, int32_t x, int32_t y, int32_t z,
                    int32_t direction, int32_t mode);
// The step rule over records already collected (sorted and ended here);
// `records` must hold count + 1 entries.
bool ResolveStepZ(ZRange* records, int32_t count, int32_t low, int32_t high, int32_t z,
                  int32_t& out);
// Can one stand on x, y coming in `direction` from z, and at which z.
// FindStepZ keeps each tile's ranges (by movement mode) while the z-range
// generation below stays; the other mobiles of the first facet are asked
// afresh every time.
bool FindStepZ(int32_t x, int32_t y, int32_t z, int32_t direction, int32_t& out);

// Every change that can alter a tile's z ranges moves the generation on:
// a cell list gaining or losing an object that has ranges, the grid window
// or the facet's wrap moving, an in-place change of a placed object's
// graphic, increment or status flags, and any change of the tile data.
extern uint64_t g_ZRangeGeneration;
inline void NoteZRangesChanged() { ++g_ZRangeGeneration; }
// What the z-range walk found an object's class to be has no ranges (a
// mobile, an effect, a draw slice): its coming and going changes nothing.
inline constexpr uint8_t kZClassWithoutRanges = 1;
inline void NoteCellListChange(uint8_t zClass) {
  if (zClass != kZClassWithoutRanges) NoteZRangesChanged();
}
// While a drawing lends a tile record other flags for a moment, the kept
// ranges are not used (nor filled); each suspension is resumed.
void SuspendZRangeCache();
void ResumeZRangeCache();
// The check behind every move request; a blocked diagonal may become straight.
bool CanMoveInDirection(int32_t& direction, int32_t& outZ, bool moving);
// The draw z on a tile for a walking mobile by phase (stairs and slopes).
int32_t DrawZOnTile(int32_t x, int32_t y, int32_t z, int32_t direction, int32_t phase,
                    bool falling, int32_t fallStart, int32_t fallEnd, int32_t passed,
                    int32_t total);

// ---- the walk-request queue --------------------------------------------------------------

struct WalkStepRecord {
  uint8_t direction = 0;
  uint8_t previousFacing = 0;
  uint8_t sequence = 0;
  uint32_t acknowledged = 0;
  uint8_t running = 0;
  uint8_t falling = 0;
  uint32_t sendTime = 0;
  int8_t newZ = 0;
};
inline constexpr int32_t kWalkQueueSize = 4;

// The mouse's and the keyboard's walking (direction + 1).
void WalkStep(int32_t directionPlusOne, int32_t run);
void WalkInDirection(int32_t directionPlusOne, uint32_t keyFlags, int32_t run);
// Asks to step or turn toward direction + 1; `run` -1 chooses automatically.
void RequestMove(int32_t directionPlusOne, int32_t run, int32_t moving);
void HandleWalkAck(uint8_t sequence);
// Resets the walk queue; x of -1 keeps the player where it is.
void ResetWalkQueue(int32_t sequence, int32_t x, int32_t y, int32_t z);
void QueueServerStep(uint8_t direction);
void StartPathfindTo(int32_t x, int32_t y, int32_t z);
// Clears the walk frame, counters and resynchronisation state.
void ResetWalkState();
// Everything the walk keeps, the queue, its counters, the pathfinding count
// and the step scroll, as it was when the client started.
void ClearWalkState();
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
// The server's follow notices.
void SetFollowedByServer(bool on);
// The frame counter of the player's walking animation.
extern int32_t g_PlayerWalkFrame;
// Whether the player is shown running: the running flag of the walk state,
// taken from each step as it ends. The player's pictures read it (the
// mobile's own running field comes only from other mobiles' records).
bool IsPlayerShownRunning();

// The queue as it stands (tests and the path walker).
int32_t WalkQueueCount();
const WalkStepRecord& WalkQueueAt(int32_t index);
int32_t WalkShownIndex();
int32_t NextWalkSequence();
bool IsWalkResyncPending();
int32_t UnacknowledgedWalkCount();
void GetPlayerStepOffset(int32_t& x, int32_t& y);
// Recomputes the player's draw z and sets the view scroll that keeps the
// player in the middle of the game area: a change smaller than the view's
// width and half its height scrolls the picture, a larger one redraws it
// all; weather, effects and the windows anchored to the world follow.
void FollowPlayerWithView();
