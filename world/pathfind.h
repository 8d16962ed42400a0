// Pathfinding.
#pragma once

void InitPathfinder();
void ShutdownPathfinder();

#include <cstdint>

struct PathNode {
  int32_t x = 0, y = 0, z = 0;
  PathNode* parent = nullptr;
  PathNode* next = nullptr;
};
// A path from (x, y, z) to the target within `limit` nodes, reaching it to
// `tolerance` tiles; the goal node (follow parent links back), or null.
PathNode* FindPath(int32_t x, int32_t y, int32_t z, int32_t tx, int32_t ty, int32_t tz,
                   int32_t limit, int32_t tolerance);
// Frees the path being walked, if any.
void FreeFollowPath();
// Walks the found path from its first node.
void StartFollowPath(PathNode* goal, uint8_t direction);
