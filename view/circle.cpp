// The see-through circle: statics in front of the player that reach above
// the player's head fade out inside a circle around a point of the view.
#include <algorithm>

#include "core/window_state.h"
#include "ui/gump_image.h"
#include "view/art_image.h"
#include "view/circle_trans.h"
#include "view/pixel_scratch.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/view_projection.h"

namespace {

// Starts for the 640 x 480 view that the client opens with, so that no
// other file's state is read before main.
CircleTransRecord g_Circle = [] {
  CircleTransRecord c;
  c.radius = 64;
  c.centreX = 320;
  c.centreY = 240;
  return c;
}();
bool g_CircleBuilt = false;

int32_t PowerOfTwoShift(int32_t value) {
  if (value <= 0 || (value & (value - 1)) != 0) return 0;
  int32_t s = 0;
  while ((1 << s) < value) ++s;
  return s;
}

CircleTransRecord& Circle() {
  if (!g_CircleBuilt) RebuildCircleTrans();
  return g_Circle;
}

}  // namespace

void RebuildCircleTrans() {
  CircleTransRecord& c = g_Circle;
  c.radiusSquared = c.radius * c.radius;
  c.shift = PowerOfTwoShift(c.radiusSquared);
  c.box = GumpRect{c.centreX - c.radius - 1, c.centreY - c.radius - 1, c.centreX + c.radius + 1,
                   c.centreY + c.radius + 1};
  c.blend = c.shift != 0 ? BlendCircleTransPixelShift : BlendCircleTransPixelDiv;
  g_CircleBuilt = true;
}

const CircleTransRecord& GetCircleTrans() { return Circle(); }

void SetCircleTransRadius(int32_t radius) {
  g_Circle.radius = std::clamp(radius, 2, 256);
  RebuildCircleTrans();
}

void SetCircleTransPos(int32_t x, int32_t y) {
  g_Circle.centreX = std::clamp(x, 0, std::max(GetScreenWidth() - 1, 0));
  g_Circle.centreY = std::clamp(y, 0, std::max(GetScreenHeight() - 1, 0));
  RebuildCircleTrans();
}

uint16_t BlendCircleTransPixelShift(uint16_t source, uint16_t destination, int32_t d2) {
  const CircleTransRecord& c = g_Circle;
  const int32_t keep = c.radiusSquared - d2;
  const int32_t r = (((source >> 10) & 31) * d2 + ((destination >> 10) & 31) * keep) >> c.shift;
  const int32_t g = (((source >> 5) & 31) * d2 + ((destination >> 5) & 31) * keep) >> c.shift;
  const int32_t b = ((source & 31) * d2 + (destination & 31) * keep) >> c.shift;
  return uint16_t(r << 10 | g << 5 | b);
}

uint16_t BlendCircleTransPixelDiv(uint16_t source, uint16_t destination, int32_t d2) {
  const CircleTransRecord& c = g_Circle;
  const int32_t keep = c.radiusSquared - d2, q = std::max(c.radiusSquared, 1);
  const int32_t r = (((source >> 10) & 31) * d2 + ((destination >> 10) & 31) * keep) / q;
  const int32_t g = (((source >> 5) & 31) * d2 + ((destination >> 5) & 31) * keep) / q;
  const int32_t b = ((source & 31) * d2 + (destination & 31) * keep) / q;
  return uint16_t(r << 10 | g << 5 | b);
}

bool IsInCircleTrans(const CWorldObject* object) {
  if (object == nullptr || object->IsDynamic() || !object->IsGameObject()) return false;
  const auto* s = static_cast<const CStaticObject*>(object);
  if (s->graphic >= 6038 && s->graphic <= 6066) return false;
  if (g_PlayerObject == nullptr) return false;
  if (object->z + object->GetHeight() <= g_PlayerObject->z + 5) return false;
  // View coordinates, also while a rectangle is drawn from its own origin.
  const WorldScreenPoint corner = WorldViewCorner();
  const WorldScreenPoint origin = WorldViewDrawOrigin();
  const int32_t dx = origin.x - corner.x, dy = origin.y - corner.y;
  const GumpRect r{object->screenRect.left + dx, object->screenRect.top + dy,
                   object->screenRect.right + dx, object->screenRect.bottom + dy};
  const GumpRect& box = Circle().box;
  return r.right > box.left && r.left < box.right && r.bottom > box.top && r.top < box.bottom;
}

void DrawRleSpriteThroughCircle(SpanOp op, const ArtRleImage* image, const GumpRect& clip,
                                int32_t x, int32_t y) {
  const BlitTarget& target = GetBlitTarget();
  if (image == nullptr || target.base == nullptr || op == nullptr) return;
  const CircleTransRecord& c = Circle();
  const GumpRect cut{std::max(clip.left, 0), std::max(clip.top, 0),
                     std::min(clip.right, target.pitch), std::min(clip.bottom, target.height)};
  const int64_t cl = std::max<int64_t>(int64_t(cut.left) - x, 0);
  const int64_t cr = std::min<int64_t>(int64_t(cut.right) - x, image->width);
  const int64_t ct = std::max<int64_t>(int64_t(cut.top) - y, 0);
  const int64_t cb = std::min<int64_t>(int64_t(cut.bottom) - y, image->height);
  if (cl >= cr || ct >= cb) return;
  const WorldScreenPoint origin = WorldViewDrawOrigin();
  const int32_t r2 = c.radiusSquared;
  PixelScratch scratch;
  for (int32_t row = int32_t(ct); row < int32_t(cb); ++row) {
    const int32_t ty = y + row;
    uint16_t* line = target.base + int64_t(ty) * target.pitch;
    const int64_t dyv = int64_t(ty + origin.y - c.centreY);
    const int64_t dy2 = dyv * dyv;
    RleRowReader reader(*image, row);
    RleRun run;
    while (reader.Next(run)) {
      const int64_t start = run.start, end = int64_t(run.start) + run.length;
      if (start >= cr) break;
      if (end <= cl) continue;
      const int32_t a = int32_t(std::max(start, cl));
      const int32_t b = int32_t(std::min(end, cr));
      uint16_t* d = line + (int64_t(x) + a);
      uint16_t* pixels = scratch.Get(b - a);
      LoadPixels(pixels, run.pixels + size_t(a - run.start) * 2, b - a);
      if (dy2 > r2) {
        op(d, pixels, b - a);
        continue;
      }
      for (int32_t i = 0; i < b - a; ++i) {
        const int64_t dxv = int64_t(x + a + i + origin.x - c.centreX);
        const int64_t d2 = dxv * dxv + dy2;
        if (d2 > r2) {
          op(d + i, pixels + i, 1);
          continue;
        }
        uint16_t over = pixels[i];
        if (op != SpanCopy) {
          over = d[i];
          op(&over, pixels + i, 1);
        }
        d[i] = c.blend(over, d[i], int32_t(d2));
      }
    }
  }
}
