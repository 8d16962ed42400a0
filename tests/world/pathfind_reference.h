// A direct transcription of the path search with linear open and closed
// lists (sorted insertion, newest first among equal f), to compare path
// lengths with the pathfinder on fixtures.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "world/walk.h"

namespace worldtest {

// Searches for a path over FindStepZ, with each tile and height it meets kept as a node in one of
// two singly linked lists. Search takes the head of the open list, moves it to the closed list and
// passes every legal neighbour to Relax, which makes a node or shortens the route to a known one.
// A node's f is g, the steps so far, plus h, the straight-line distance to the target. The links
// are plain pointers into nodes_, which owns the nodes until the next Search.
struct RefNode {
  float f = 0, h = 0, g = 0;
  int32_t x = 0, y = 0, z = 0;
  RefNode* parent = nullptr;
  // Eight slots are enough, since a node is expanded once and adds at most one child per
  // direction.
  RefNode* children[8] = {};
  RefNode* next = nullptr;
};

class ReferencePathfinder {
 public:
  // The number of steps of the found path, or -1.
  int32_t Search(int32_t x, int32_t y, int32_t z, int32_t tx, int32_t ty, int32_t tz,
                 int32_t limit, int32_t tolerance) {
    // Frees the previous search's nodes. The target is set before the first Make, which measures h
    // against it.
    nodes_.clear();
    tx_ = tx, ty_ = ty, tz_ = tz;
    RefNode open, closed;
    RefNode* start = Make(x, y, z, 0, nullptr);
    open.next = start;
    int32_t count = 0;
    while (open.next) {
      RefNode* n = open.next;
      open.next = n->next;
      n->next = closed.next;
      closed.next = n;
      // Tested before the goal: with limit 20, the 21st node taken ends the search even if it is
      // the goal.
      if (++count > limit || count > 5000) return -1;
      if (std::abs(n->x - tx) <= tolerance && std::abs(n->y - ty) <= tolerance &&
          std::abs(n->z - tz) <= 8) {
        int32_t steps = 0;
        for (RefNode* p = n; p->parent; p = p->parent) ++steps;
        return steps;
      }
      static constexpr int32_t u[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                          {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
      for (int32_t d = 0; d < 8; ++d) {
        int32_t nz = 0, z1 = 0, z2 = 0;
        bool ok = FindStepZ(n->x + u[d][0], n->y + u[d][1], n->z, d, nz);
        // Odd directions are diagonals and also need both straight neighbours to be open: for d =
        // 1, (1, -1), those are 0, (0, -1), and 2, (1, 0).
        if (ok && (d & 1)) {
          const int32_t l = (d + 7) & 7, r = (d + 1) & 7;
          ok = FindStepZ(n->x + u[l][0], n->y + u[l][1], n->z, l, z1) &&
               FindStepZ(n->x + u[r][0], n->y + u[r][1], n->z, r, z2);
        }
        if (ok) Relax(open, closed, n, n->x + u[d][0], n->y + u[d][1], nz);
      }
    }
    return -1;
  }

 private:
  RefNode* Make(int32_t x, int32_t y, int32_t z, float g, RefNode* parent) {
    nodes_.push_back(std::make_unique<RefNode>());
    RefNode* n = nodes_.back().get();
    n->x = x, n->y = y, n->z = z, n->g = g, n->parent = parent;
    const double dx = x - tx_, dy = y - ty_, dz = z - tz_;
    n->h = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    n->f = n->g + n->h;
    return n;
  }
  static void AddChild(RefNode* p, RefNode* c) {
    for (RefNode*& s : p->children)
      if (!s) {
        s = c;
        return;
      }
  }
  static RefNode* Find(RefNode& head, int32_t x, int32_t y, int32_t z) {
    for (RefNode* n = head.next; n; n = n->next)
      if (n->x == x && n->y == y && n->z == z) return n;
    return nullptr;
  }
  void Relax(RefNode& open, RefNode& closed, RefNode* parent, int32_t x, int32_t y, int32_t z) {
    const float g = std::floor(parent->g) + 1;
    if (RefNode* n = Find(open, x, y, z)) {
      AddChild(parent, n);
      if (g < n->g) n->g = g, n->f = g + n->h, n->parent = parent;
      return;
    }
    if (RefNode* n = Find(closed, x, y, z)) {
      AddChild(parent, n);
      if (g < n->g) {
        n->g = g, n->f = g + n->h, n->parent = parent;
        // A shorter route to a closed node also shortens what was reached through it, so the gain
        // is passed down. A child already as near by another parent stops that branch.
        std::vector<RefNode*> stack{n};
        while (!stack.empty()) {
          RefNode* m = stack.back();
          stack.pop_back();
          for (RefNode* c : m->children)
            if (c && c->g > m->g + 1) c->g = m->g + 1, c->f = c->g + c->h, c->parent = m,
                                       stack.push_back(c);
        }
      }
      return;
    }
    RefNode* n = Make(x, y, z, g, parent);
    // Starting at the sentinel lets a new lowest f go in front without a special case.
    RefNode* at = &open;
    while (at->next && at->next->f < n->f) at = at->next;
    n->next = at->next;
    at->next = n;
    AddChild(parent, n);
  }
  std::vector<std::unique_ptr<RefNode>> nodes_;
  int32_t tx_ = 0, ty_ = 0, tz_ = 0;
};

}  // namespace worldtest
