// A* over tiles with the step rules of walking: every step costs 1, the
// heuristic is the straight-line distance to the goal (z included). The
// open set is a binary heap and the known nodes a hash map by position, so
// a search of 5000 expansions stays linear-logarithmic.
#include "world/pathfind.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <queue>
#include <unordered_map>
#include <vector>

#include "world/walk.h"

namespace {

constexpr int32_t kUnit[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                 {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
constexpr int32_t kHardLimit = 5000;

// The nodes of one search, freed together. Chunks are raw storage: a node
// is built when it is handed out, and a reset keeps the chunks for the next
// search.
struct Arena {
  static constexpr size_t kChunk = 256;
  struct Free {
    void operator()(PathNode* p) const { ::operator delete(p); }
  };
  std::vector<std::unique_ptr<PathNode, Free>> chunks;
  size_t chunk = 0;  // the chunk being filled
  size_t used = 0;   // nodes handed out of it
  PathNode* Make() {
    if (used == kChunk) ++chunk, used = 0;
    if (chunk == chunks.size())
      chunks.emplace_back(static_cast<PathNode*>(::operator new(sizeof(PathNode) * kChunk)));
    return new (chunks[chunk].get() + used++) PathNode();
  }
  // Forgets every node; the storage stays for reuse.
  void Reset() { chunk = used = 0; }
  int64_t Count() const {
    return chunks.empty() ? 0 : static_cast<int64_t>(chunk * kChunk + used);
  }
};

Arena g_search;   // the last search, freed by the next one unless claimed
Arena g_claimed;  // the walker's
std::vector<PathNode*>* g_stack = nullptr;

struct Key {
  int32_t x, y, z;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    return (static_cast<size_t>(static_cast<uint32_t>(k.x)) * 73856093u) ^
           (static_cast<size_t>(static_cast<uint32_t>(k.y)) * 19349663u) ^
           (static_cast<size_t>(static_cast<uint32_t>(k.z)) * 83492791u);
  }
};

struct OpenEntry {
  float f;
  uint64_t order;  // newer entries first among equal f
  PathNode* node;
  bool operator<(const OpenEntry& o) const {
    if (f != o.f) return f > o.f;
    return order < o.order;
  }
};

bool CanStepDiagonal(const PathNode* node, int32_t d, int32_t& z) {
  int32_t z1 = 0, z2 = 0;
  const int32_t l = (d + 7) & 7, r = (d + 1) & 7;
  return FindStepZ(node->x + kUnit[d][0], node->y + kUnit[d][1], node->z, d, z) &&
         FindStepZ(node->x + kUnit[l][0], node->y + kUnit[l][1], node->z, l, z1) &&
         FindStepZ(node->x + kUnit[r][0], node->y + kUnit[r][1], node->z, r, z2);
}

void AddChild(PathNode* parent, PathNode* child) {
  for (PathNode*& c : parent->children) {
    if (c == child) return;
    if (!c) {
      c = child;
      return;
    }
  }
}

}  // namespace

void InitPathfinder() {
  FreePathNodes();
  if (!g_stack) g_stack = new std::vector<PathNode*>();
}

void ShutdownPathfinder() {
  FreePathNodes();
  delete g_stack;
  g_stack = nullptr;
}

void FreePathNodes() {
  g_search = Arena{};
  g_claimed = Arena{};
}

void ClaimPathNodes() {
  g_claimed = std::move(g_search);
  g_search = Arena{};
}

int64_t LivePathNodeCount() { return g_search.Count() + g_claimed.Count(); }

PathNode* FindPath(int32_t x, int32_t y, int32_t z, int32_t tx, int32_t ty, int32_t tz,
                   int32_t limit, int32_t tolerance) {
  // The previous search's nodes die here unless a walker claimed them.
  g_search.Reset();
  if (!g_stack) g_stack = new std::vector<PathNode*>();
  const auto heuristic = [&](int32_t nx, int32_t ny, int32_t nz) {
    const double dx = nx - tx, dy = ny - ty, dz = nz - tz;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
  };
  std::unordered_map<Key, PathNode*, KeyHash> known;
  std::priority_queue<OpenEntry> open;
  uint64_t order = 0;
  PathNode* start = g_search.Make();
  start->x = x;
  start->y = y;
  start->z = z;
  start->h = heuristic(x, y, z);
  start->f = start->h;
  known.emplace(Key{x, y, z}, start);
  open.push({start->f, order++, start});
  const int32_t cap = limit < kHardLimit ? limit : kHardLimit;
  int32_t expanded = 0;

  const auto propagate = [&](PathNode* from) {
    std::vector<PathNode*>& stack = *g_stack;
    stack.clear();
    stack.push_back(from);
    while (!stack.empty()) {
      PathNode* n = stack.back();
      stack.pop_back();
      for (PathNode* c : n->children) {
        if (!c || c->g <= n->g + 1) continue;
        c->g = n->g + 1;
        c->f = c->g + c->h;
        c->parent = n;
        if (!c->closed) open.push({c->f, order++, c});
        stack.push_back(c);
      }
    }
  };
  const auto relax = [&](PathNode* parent, int32_t nx, int32_t ny, int32_t nz) {
    const float g = std::floor(parent->g) + 1;
    const auto it = known.find(Key{nx, ny, nz});
    if (it != known.end()) {
      PathNode* n = it->second;
      AddChild(parent, n);
      if (g < n->g) {
        n->g = g;
        n->f = g + n->h;
        n->parent = parent;
        if (n->closed) propagate(n);
        else open.push({n->f, order++, n});
      }
      return;
    }
    PathNode* n = g_search.Make();
    n->x = nx;
    n->y = ny;
    n->z = nz;
    n->g = g;
    n->h = heuristic(nx, ny, nz);
    n->f = g + n->h;
    n->parent = parent;
    known.emplace(Key{nx, ny, nz}, n);
    open.push({n->f, order++, n});
    AddChild(parent, n);
  };

  while (!open.empty()) {
    const OpenEntry top = open.top();
    open.pop();
    PathNode* node = top.node;
    // Stale heap entries: the node was improved or already closed.
    if (node->closed || top.f != node->f) continue;
    node->closed = 1;
    if (++expanded > cap) return nullptr;
    if (std::abs(node->x - tx) <= tolerance && std::abs(node->y - ty) <= tolerance &&
        std::abs(node->z - tz) <= 8)
      return node;
    for (int32_t d = 0; d < 8; ++d) {
      int32_t nz = 0;
      const bool ok = (d & 1) == 0
                          ? FindStepZ(node->x + kUnit[d][0], node->y + kUnit[d][1], node->z, d, nz)
                          : CanStepDiagonal(node, d, nz);
      if (ok) relax(node, node->x + kUnit[d][0], node->y + kUnit[d][1], nz);
    }
  }
  return nullptr;
}

// ---- the path being walked ------------------------------------------------------------------

namespace {

// The path being walked: its goal owns the nodes until it ends.
struct ActivePath {
  PathNode* goal = nullptr;
  PathNode* current = nullptr;
  int32_t arrival = 0;
};
ActivePath g_path;

constexpr int32_t kPathStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t kPathStepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

}  // namespace

bool IsPathActive() { return g_path.goal != nullptr; }

void EndActivePath() { FreeFollowPath(); }

void FreeFollowPath() {
  g_path = ActivePath{};
  FreePathNodes();
}

void StartFollowPath(PathNode* goal, uint8_t direction) {
  if (!goal) {
    FreeFollowPath();
    return;
  }
  // The caller claimed the nodes of this search for the walker.
  LinkPathBackwards(goal);
  PathNode* start = goal;
  for (int32_t guard = 0; start->parent && guard < 100000; ++guard) start = start->parent;
  g_path.goal = goal;
  g_path.current = start;
  g_path.arrival = direction & 7;
}

void LinkPathBackwards(PathNode* goal) {
  int32_t guard = 0;
  for (PathNode* n = goal; n && n->parent && guard < 100000; n = n->parent, ++guard)
    n->parent->successor = n;
}

void StepAlongPath() {
  if (!g_path.goal || !g_path.current) return;
  if (WalkQueueCount() - WalkShownIndex() >= 3) return;
  PathNode* next = g_path.current->successor;
  if (!next || g_path.current == g_path.goal) {
    EndActivePath();
    return;
  }
  int32_t d = -1;
  for (int32_t i = 0; i < 8; ++i)
    if (g_path.current->x + kPathStepX[i] == next->x && g_path.current->y + kPathStepY[i] == next->y) d = i;
  if (d == g_path.arrival) g_path.current = next;
  g_path.arrival = d;
  // The wire direction d is screen direction d + 1.
  if (d >= 0) RequestMove(d + 1, -1, 1);
}
