// Pathfinding.
#pragma once

void InitPathfinder();
void ShutdownPathfinder();

#include <cstdint>

struct PathNode {
  float f = 0, h = 0, g = 0;
  int32_t x = 0, y = 0, z = 0;
  PathNode* parent = nullptr;
  // The next node on a found path (the path walker fills it).
  PathNode* successor = nullptr;
  PathNode* children[8] = {};
  PathNode* next = nullptr;
  uint8_t closed = 0;
};
// A path from (x, y, z) to the target within `limit` expanded nodes (never
// more than 5000), reaching it to `tolerance` tiles and 8 z units; the goal
// node (follow parent links back to the start), or null. The nodes of the
// previous search are freed first unless a path walker claimed them.
PathNode* FindPath(int32_t x, int32_t y, int32_t z, int32_t tx, int32_t ty, int32_t tz,
                   int32_t limit, int32_t tolerance);
// A path walker takes the nodes of the last search: they live until
// FreePathNodes, and the next search leaves them alone.
void ClaimPathNodes();
// Frees the nodes of the last search and any claimed ones.
void FreePathNodes();
// Nodes alive now (tests).
int64_t LivePathNodeCount();
// Frees the path being walked, if any.
void FreeFollowPath();
// Walks the found path from its first node.
void StartFollowPath(PathNode* goal, uint8_t direction);
// Links each node of a found path to its successor, from the goal back.
void LinkPathBackwards(PathNode* goal);
// True while a found path is being walked.
bool IsPathActive();
// Drops the path being walked and frees its nodes.
void EndActivePath();
// One step along the path being walked, while the walk queue has room.
void StepAlongPath();
