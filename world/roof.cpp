// The roof cut-off, the underground view and each kind's hidden test.
#include <algorithm>

#include "ui/screen.h"
#include "world/view_projection.h"
#include "world/cell_grid.h"
#include "world/environment.h"
#include "world/house_design_manager.h"
#include "world/picking.h"
#include "world/roof.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/world_draw.h"

RoofState g_RoofState;

namespace {
// Stands for "nothing overhead". It is the start value of the search for the lowest cover, so any
// lower piece replaces it.
constexpr int32_t kNoCut = 127;
constexpr uint32_t kRoof = 0x10000000u;

constexpr int32_t kFoliageRanges[][2] = {{3397, 3404}, {3405, 3411}, {3420, 3426},
                                         {3427, 3433}, {3443, 3449}, {3450, 3455},
                                         {3463, 3467}, {3468, 3472}, {4798, 4807}};

// Spreads from a roof piece to roof pieces in neighbouring cells and returns the lowest z met, or
// the given one. The caller must clear the visited table first.
int32_t RoofFloodFill(int32_t lowest, int32_t x, int32_t y, int32_t previousZ) {
  // An explicit stack keeps the recursive visiting order (left, right, up,
  // down, each fully before the next) without deep recursion.
  struct Frame {
    int32_t x, y, z, next;
  };
  std::vector<Frame> stack;
  auto enter = [&](int32_t cx, int32_t cy, int32_t pz) {
    // Coordinates wrap into a 64 x 64 table, so (65, 2) uses slot 2 * 64 + 1 = 129. A cell is
    // marked even when no piece in it matches and is not tried again from another side, which is
    // why the visiting order affects the result.
    const int32_t index = (cy & 63) * 64 + (cx & 63);
    if (g_RoofState.visited[index]) return;
    g_RoofState.visited[index] = 1;
    for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) {
      if (!e->IsGameObject() || e->IsMobile()) continue;
      const auto* s = static_cast<const CStaticObject*>(e);
      if (!(StaticTileFlags(s->graphic + s->increment) & kRoof)) continue;
      // The height is compared with the piece the fill came from, not with the start, so a sloping
      // roof is followed step by step: from z 20 a piece at 26 joins, one at 27 does not.
      if (std::abs(e->z - pz) > 6) continue;
      lowest = std::min<int32_t>(lowest, e->z);
      stack.push_back({cx, cy, e->z, 0});
      return;
    }
  };
  enter(x, y, previousZ);
  static constexpr int32_t kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, -1, 1};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == 4) {
      stack.pop_back();
      continue;
    }
    const int32_t k = f.next++;
    // enter may push onto the stack and move its storage, which would leave f dangling. The frame
    // is advanced and copied before the call.
    const Frame copy = f;
    enter(copy.x + kDx[k], copy.y + kDy[k], copy.z);
  }
  return lowest;
}

// Only entries before the object in its cell list are looked at, so the result depends on the
// order of that list.
bool HasEarlierLandAbove(const CWorldObject* object, int32_t cutZ, bool orEqual) {
  for (CWorldObject* e = CellHead(object->x, object->y); e && e != object; e = e->cellNext)
    if (e->IsLand() && (orEqual ? e->z >= cutZ : e->z > cutZ)) return true;
  return false;
}
}  // namespace

void InitRoofState() { g_RoofState.underground = false; }

// The terrain computes the cut (16 above the player) when the land over the
// player changes.
void SetUndergroundView(bool on, int32_t cutZ) {
  if (on == g_RoofState.underground && cutZ == g_RoofState.undergroundCutZ) return;
  g_RoofState.underground = on;
  g_RoofState.undergroundCutZ = cutZ;
  RequestWorldViewRedraw();
}

bool IsUndergroundViewOn() { return g_RoofState.underground; }
int32_t GetUndergroundCutZ() { return g_RoofState.undergroundCutZ; }

bool IsLowRoofPiece(int32_t graphic) {
  switch (graphic) {
    case 1436: case 1454: case 1466: case 1481: case 1527:
    case 9953: case 9983: case 10425: case 10447:
      return true;
    default:
      return false;
  }
}

int32_t FoliageRangeOf(int32_t graphic) {
  for (int32_t i = 0; i < int32_t(std::size(kFoliageRanges)); ++i)
    if (graphic >= kFoliageRanges[i][0] && graphic <= kFoliageRanges[i][1]) return i;
  return -1;
}

// Looks for the lowest cover more than 14 above the player, first in the player's own cell and
// then among roof pieces one cell further in x and y. With the player at z 0, a piece at 14 is
// ignored and one at 15 counts.
void UpdateRoofCutoff() {
  const int32_t oldCut = g_RoofState.roofCutZ, oldRaw = g_RoofState.rawRoofZ;
  g_RoofState.roofCutZ = g_RoofState.rawRoofZ = kNoCut;
  CPlayerMobile* player = g_PlayerObject;
  if (player == nullptr || !player->placed) return;
  const int32_t pz = player->z;
  for (CWorldObject* e = CellHead(player->x, player->y); e; e = e->cellNext) {
    if (e->IsLand() || e->IsMobile()) continue;
    if (!(e->z > pz + 14 && e->z < g_RoofState.roofCutZ)) continue;
    const uint32_t flags = e->GetTileFlags();
    if (flags & (0x20000u | 0x4u)) continue;
    if ((flags & kRoof) && !(flags & 0x200u)) continue;
    g_RoofState.roofCutZ = e->z;
  }
  g_RoofState.rawRoofZ = g_RoofState.roofCutZ;
  for (CWorldObject* e = CellHead(player->x + 1, player->y + 1); e; e = e->cellNext) {
    if (e->IsLand() || e->IsMobile()) continue;
    if (!(e->z > pz + 14 && e->z < g_RoofState.roofCutZ)) continue;
    const uint32_t flags = e->GetTileFlags();
    if ((flags & (0x4u | 0x200u)) || !(flags & kRoof)) continue;
    g_RoofState.roofCutZ = g_RoofState.rawRoofZ = e->z;
    // Each lower piece found starts a new fill, and marks left by the previous one would block it.
    std::fill(std::begin(g_RoofState.visited), std::end(g_RoofState.visited), uint8_t(0));
    g_RoofState.rawRoofZ = RoofFloodFill(e->z, e->x, e->y, e->z);
  }
  // While this flag is set, IsHiddenFromView works out the see-through state of foliage anew;
  // otherwise it returns the stored one. It must be cleared after the loop. Only foliage whose
  // result changed is redrawn.
  g_RoofState.recompute = true;
  for (CStaticObject* f = g_FoliageListHead; f; f = f->foliageNext) {
    if (!f->placed) continue;
    const uint32_t before = f->seeThrough;
    if (uint32_t(f->IsHiddenFromView()) != before) InvalidateObjectRect(f);
  }
  g_RoofState.recompute = false;
  // The cut never falls below 16 above the player: with the player at z 0, a roof at 15 gives 16
  // and one at 30 gives 30.
  g_RoofState.roofCutZ = std::max(g_RoofState.rawRoofZ, pz + 16);
  if (g_RoofState.roofCutZ != oldCut || g_RoofState.rawRoofZ != oldRaw) RequestWorldViewRedraw();
}

// ---- hidden tests ----

bool CLandTile::IsHiddenFromView() {
  if (!placed) return true;
  // Land exactly at the cut stays visible, while statics at the same z are hidden.
  return g_RoofState.underground && z > g_RoofState.undergroundCutZ;
}

bool CStretchedLandTile::IsHiddenFromView() {
  if (!placed) return true;
  // Hidden only when both triangles have a corner above the cut. If one triangle lies wholly at or
  // below it, the tile is still drawn.
  return g_RoofState.underground && corners[highestA] > g_RoofState.undergroundCutZ &&
         corners[highestB] > g_RoofState.undergroundCutZ;
}

bool CStaticObject::IsHiddenFromView() {
  if (!placed || g_PlayerObject == nullptr) return true;
  const int32_t cut = g_RoofState.roofCutZ;
  if (g_RoofState.underground) {
    if (HasEarlierLandAbove(this, g_RoofState.undergroundCutZ, true) ||
        z >= g_RoofState.undergroundCutZ)
      return true;
  }
  if (z >= cut) return true;
  const int32_t tile = graphic + increment;
  const uint32_t flags = StaticTileFlags(tile);
  HouseDesignManager* design = GetEnvironment().houseDesign;
  if (flags & kRoof) {
    // Roof pieces vanish a little below the cut: with a cut of 40, a low piece goes from z 34 up
    // and any other from 37.
    const int32_t margin = IsLowRoofPiece(tile) ? 6 : 3;
    if (design && design->IsActiveForPlayer()) {
      if (z >= cut - margin) return true;
    } else if (!(flags & 0x10u)) {
      if (IsMultiComponent()) {
        if (z >= cut - margin) return true;
      } else if (cut != kNoCut) {
        return true;
      }
    }
  }
  if ((flags & 0x10000u) || (design && design->IsHiddenAbovePlayer(this))) return true;
  if (!(flags & 0x20000u)) return false;
  // From here on only tiles with flag 0x20000 are left, and for them a true result can also mean
  // see-through.
  if (!g_RoofState.recompute) return seeThrough != 0;
  seeThrough = 0;
  const CPlayerMobile* player = g_PlayerObject;
  const int32_t range = FoliageRangeOf(tile);
  if (range < 0) {
    // A larger x + y lies nearer the viewer. With the player at (100, 100), foliage at (101, 100)
    // is in front, 201 against 200, and counts if the two pictures overlap.
    seeThrough = RectsOverlap(screenRect, player->screenRect) && player->x + player->y < x + y;
    return seeThrough != 0;
  }
  // Foliage made of several pieces changes as a whole: one piece covering the player is enough for
  // the others. Pieces belong together when they share a range and an x + y line and lie as far
  // apart as their graphics differ, so 3397 and 3399 match at distance 2.
  for (CStaticObject* f = g_FoliageListHead; f; f = f->foliageNext) {
    if (!f->placed || FoliageRangeOf(f->graphic + f->increment) != range) continue;
    if (!RectsOverlap(f->screenRect, player->screenRect)) continue;
    const int16_t a[2] = {f->x, f->y}, b[2] = {x, y};
    if (WrappedDistance(a, b) != std::abs((f->graphic + f->increment) - tile)) continue;
    if (!(player->x + player->y < f->x + f->y) || f->x + f->y != x + y) continue;
    seeThrough = 1;
    break;
  }
  return seeThrough != 0;
}

void RedrawRangeChanges(int32_t oldX, int32_t oldY, int32_t oldRange, int32_t newX, int32_t newY,
                        int32_t newRange, bool first) {
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t viewW = ScreenBufferWidth(), viewH = ScreenBufferHeight();
  const uint16_t* order = CellOrder();
  const int32_t baseX = GridWindowX(), baseY = GridWindowY();
  for (int32_t i = 0; i < kCellOrderCount; ++i) {
    // An order value holds x in its low six bits and y above them. With the window at (62, 10),
    // the value 133 means x 5, y 2 and gives cell (3, 12).
    const int32_t cx = (baseX + (order[i] & 63)) & 63;
    const int32_t cy = (baseY + (order[i] >> 6)) & 63;
    for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) {
      if (!e->placed) continue;
      const WorldRect& s = e->screenRect;
      if (s.top > corner.y + viewH || s.bottom < corner.y || s.left > corner.x + viewW ||
          s.right < corner.x)
        continue;
      // Foliage is let through because its hidden result may only mean see-through.
      if (e->IsHiddenFromView() && !(e->IsGameObject() && (e->GetTileFlags() & 0x20000u)))
        continue;
      const bool before = e->IsWithinRange(oldRange, oldX, oldY);
      const bool after = e->IsWithinRange(newRange, newX, newY);
      // Only objects that cross the range edge need redrawing. On the first call, those outside
      // the new range are redrawn as well.
      if (before != after || (first && !after)) InvalidateObjectRect(e);
    }
  }
}
