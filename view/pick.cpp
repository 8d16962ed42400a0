// The world object under a view point, front to back, by its pixels.
#include "view/object_draw.h"

#include <array>
#include <cstdlib>

#include "core/options.h"
#include "ui/art_image.h"
#include "view/land_blit.h"
#include "view/world_view.h"
#include "world/cell_grid.h"
#include "world/environment.h"
#include "world/house_design_manager.h"
#include "world/view_projection.h"
#include "world/world_draw.h"

namespace {
bool InDiamond(int32_t x, int32_t y, const WorldRect& s) {
  const uint16_t dx = uint16_t(x - s.left), dy = uint16_t(y - s.top);
  const int32_t sum = dx + dy, diff = dy - dx + 43;
  return sum > 20 && sum < 66 && diff > 20 && diff < 66;
}

bool StaticHit(CStaticObject* s, int32_t x, int32_t y) {
  if (IsIgnoredGraphic(s->displayGraphic)) return false;
  const int32_t artId = StaticArtId(s);
  const auto* art = artId >= 0 ? static_cast<const ArtRleImage*>(GetArtImage(artId)) : nullptr;
  if (art == nullptr) return InDiamond(x, y, s->screenRect);
  const int32_t dx = x - s->screenRect.left, dy = y - s->screenRect.top;
  if (RlePixelAt(art, dx, dy) != 0) return true;
  return s->IsDrawnAsPile() && RlePixelAt(art, dx - 5, dy - 5) != 0;
}
// The cells that may hold an object under a point, in the walk's order
// (cy * 64 + cx): those whose bound, the union of their objects' screen
// rectangles, meets the point (edges included, so a bound ending at the
// point comes too; its objects are looked at one by one). The pick looks
// at the whole grid, most of it nowhere near the point.
using PickCells = std::array<uint16_t, kCellOrderCount>;
int32_t CellsAt(int32_t x, int32_t y, PickCells& cells) {
  return CellsMeetingInWalkOrder(WorldRect{x, y, x, y}, cells.data());
}

// Whether the pick takes `e`, whose screen rectangle holds the point.
bool HitsAt(CWorldObject* e, int32_t x, int32_t y, bool skipLand, bool anyHit, bool circle) {
  const WorldRect& s = e->screenRect;
  if (e->IsDrawSlice() || e->IsEffect() || e->IsHiddenFromView()) return false;
  if (e->IsLand()) {
    if (skipLand) return false;
    if (g_RoofState.underground && e->z > g_RoofState.undergroundCutZ) return false;
    return InDiamond(x, y, s);
  }
  if (!e->IsGameObject()) return false;
  auto* object = static_cast<CStaticObject*>(e);
  if (circle && IsInCircleTrans(e)) return false;
  if (object->drawModeBits == 4 || object->drawModeBits == 8) return false;
  if (anyHit) return true;
  if (e->IsCorpse()) return CorpseHitTest(static_cast<CCorpse*>(e), x, y);
  if (e->IsMobile()) return MobileHitTest(static_cast<CMobile*>(e), x, y);
  return StaticHit(object, x, y);
}
}  // namespace

CWorldObject* PickWorldObjectAt(int32_t vx, int32_t vy, bool skipLand, bool anyHit) {
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t x = vx + corner.x, y = vy + corner.y;
  HouseDesignManager* design = GetEnvironment().houseDesign;
  static const CachedBoolOption useCircle(u"UseCircleTrans");
  const bool circle = !(design && design->IsActiveForPlayer()) && useCircle.Get();
  PickCells cells;
  for (int32_t i = CellsAt(x, y, cells) - 1; i >= 0; --i) {
    const int32_t cx = cells[size_t(i)] & 63, cy = cells[size_t(i)] >> 6;
    // The cell's list runs back to front; the frontmost object hit is the
    // last hit on the way along it, which one walk finds.
    CWorldObject* hit = nullptr;
    for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) {
      const WorldRect& s = e->screenRect;
      if (x < s.left || x >= s.right || y < s.top || y >= s.bottom) continue;
      if (HitsAt(e, x, y, skipLand, anyHit, circle)) hit = e;
    }
    if (hit) return hit;
  }
  return nullptr;
}

CWorldObject* PickLandTileAt(int32_t vx, int32_t vy) {
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t x = vx + corner.x, y = vy + corner.y;
  CWorldObject* best = nullptr;
  int32_t bestDistance = 9999;
  PickCells cells;
  for (int32_t i = CellsAt(x, y, cells) - 1; i >= 0; --i) {
    const int32_t cx = cells[size_t(i)] & 63, cy = cells[size_t(i)] >> 6;
    for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) {
      if (!e->IsLand()) continue;
      const WorldRect& s = e->screenRect;
      if (x < s.left || x >= s.right || y < s.top || y >= s.bottom) continue;
      const int32_t d = std::abs(x - (s.left + s.right) / 2) + std::abs(y - (s.top + s.bottom) / 2);
      if (d < bestDistance) {
        bestDistance = d;
        best = e;
      }
    }
  }
  return best;
}
