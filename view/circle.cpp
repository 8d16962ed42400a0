// The see-through circle: statics in front of the player that reach above
// the player's head fade out inside a circle around a point of the view.
#include <algorithm>
#include <cmath>

#include "core/window_state.h"
#include "ui/gump_image.h"
#include "ui/art_image.h"
#include "view/circle_trans.h"
#include "ui/pixel_scratch.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/view_projection.h"

namespace {

// Starts for the 640 x 480 view that the client opens with, so that no
// other file's state is read before main.
CircleTransRecord g_Circle = [] {
  // Only the chosen fields are set here. radiusSquared, shift, box and blend keep their empty
  // defaults until RebuildCircleTrans derives them.
  CircleTransRecord c;
  c.radius = 64;
  c.centreX = 320;
  c.centreY = 240;
  return c;
}();
// Turns true at the first rebuild. Until then the derived fields of g_Circle must not be read
// directly.
bool g_CircleBuilt = false;

// Returns log2 of a power of two, so 4096 gives 12. Other values give 0, which callers take as
// "divide instead of shift"; the value 1 gives 0 as well.
int32_t PowerOfTwoShift(int32_t value) {
  if (value <= 0 || (value & (value - 1)) != 0) return 0;
  int32_t s = 0;
  while ((1 << s) < value) ++s;
  return s;
}

// Builds the derived fields on first use, so a reader that comes before either setter still gets a
// consistent record.
CircleTransRecord& Circle() {
  if (!g_CircleBuilt) RebuildCircleTrans();
  return g_Circle;
}

// Exact floor of the square root. The double result may be off by rounding, so the two loops step
// it to the largest r with r * r <= v; 4095 gives 63.
int64_t IntSqrt(int64_t v) {
  if (v <= 0) return 0;
  int64_t r = int64_t(std::sqrt(double(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Blends pixels [from, to) of a run piece; `dx0` is the view x of d[0]
// less the centre's.
template <bool kShift>
void BlendInside(SpanOp op, uint16_t* d, const uint16_t* s, int32_t from, int32_t to, int64_t dx0,
                 int64_t dy2, const CircleTransRecord& c) {
  const int32_t r2 = c.radiusSquared, shift = c.shift, q = std::max(r2, 1);
  // The caller must pass only columns inside the circle. With d2 above r2, `keep` would wrap to a
  // huge unsigned number.
  for (int32_t i = from; i < to; ++i) {
    const int64_t dx = dx0 + i;
    const int32_t d2 = int32_t(dx * dx + dy2);
    uint16_t over = s[i];
    // Operations other than a plain copy run on a copy of the destination pixel, so they see the
    // real background. Where one leaves the pixel alone, `over` equals `t` and the blend gives `t`
    // back.
    if (op != SpanCopy) {
      over = d[i];
      op(&over, s + i, 1);
    }
    // The two weights add up to r2, so a channel stays within 31 after the division. With radius
    // 64 and d2 1024, a source channel of 31 over 0 gives 31 * 1024 >> 12 = 7.
    const uint32_t t = d[i], keep = uint32_t(r2 - d2), w = uint32_t(d2);
    const uint32_t rr = ((over >> 10) & 31) * w + ((t >> 10) & 31) * keep;
    const uint32_t gg = ((over >> 5) & 31) * w + ((t >> 5) & 31) * keep;
    const uint32_t bb = (over & 31u) * w + (t & 31) * keep;
    if constexpr (kShift)
      d[i] = uint16_t((rr >> shift) << 10 | (gg >> shift) << 5 | (bb >> shift));
    else
      d[i] = uint16_t((rr / uint32_t(q)) << 10 | (gg / uint32_t(q)) << 5 | (bb / uint32_t(q)));
  }
}

}  // namespace

// Must run after any change of radius or centre, because the drawing code reads only the derived
// values for its tests and weights.
void RebuildCircleTrans() {
  CircleTransRecord& c = g_Circle;
  c.radiusSquared = c.radius * c.radius;
  c.shift = PowerOfTwoShift(c.radiusSquared);
  // Right and bottom serve as exclusive edges in IsInCircleTrans, so they need the extra 1 to
  // cover the column and row at centre + radius. The starting circle gives 255, 175, 385, 305.
  c.box = GumpRect{c.centreX - c.radius - 1, c.centreY - c.radius - 1, c.centreX + c.radius + 1,
                   c.centreY + c.radius + 1};
  c.blend = c.shift != 0 ? BlendCircleTransPixelShift : BlendCircleTransPixelDiv;
  g_CircleBuilt = true;
}

const CircleTransRecord& GetCircleTrans() { return Circle(); }

// The lower bound keeps radiusSquared above zero. The upper one holds it to 65536, so the weighted
// channel sums, at most 31 * 65536, fit in 32 bits.
void SetCircleTransRadius(int32_t radius) {
  g_Circle.radius = std::clamp(radius, 2, 256);
  RebuildCircleTrans();
}

// The inner max keeps the upper bound from falling below 0 when the screen size is 0, which
// std::clamp does not allow.
void SetCircleTransPos(int32_t x, int32_t y) {
  g_Circle.centreX = std::clamp(x, 0, std::max(GetScreenWidth() - 1, 0));
  g_Circle.centreY = std::clamp(y, 0, std::max(GetScreenHeight() - 1, 0));
  RebuildCircleTrans();
}

// Reads g_Circle without building it, so the record must have been built before the call; taking
// the pointer from GetCircleTrans() ensures that. d2 must lie between 0 and radiusSquared.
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

// Decides whether an object is to be drawn through the circle. It compares rectangles only;
// DrawRleSpriteThroughCircle works out the exact circle row by row.
bool IsInCircleTrans(const CWorldObject* object) {
  if (object == nullptr || g_PlayerObject == nullptr) return false;
  // The box first, from fields alone: most objects a redraw asks about lie
  // outside it. View coordinates, also while a rectangle is drawn from its
  // own origin.
  const WorldScreenPoint corner = WorldViewCorner();
  const WorldScreenPoint origin = WorldViewDrawOrigin();
  const int32_t dx = origin.x - corner.x, dy = origin.y - corner.y;
  const GumpRect r{object->screenRect.left + dx, object->screenRect.top + dy,
                   object->screenRect.right + dx, object->screenRect.bottom + dy};
  const GumpRect& box = Circle().box;
  // The comparisons are strict, so a rectangle that merely touches the box edge does not count.
  if (!(r.right > box.left && r.left < box.right && r.bottom > box.top && r.top < box.bottom))
    return false;
  // This test must come before the cast below: what passes it is a game object that is not
  // dynamic.
  if (object->IsDynamic() || !object->IsGameObject()) return false;
  const auto* s = static_cast<const CStaticObject*>(object);
  if (s->graphic >= 6038 && s->graphic <= 6066) return false;
  // With the player at z 0, a static at z 0 needs a height of at least 6 to fade; a height of 5
  // fails the comparison.
  return object->z + object->GetHeight() > g_PlayerObject->z + 5;
}

// Draws one run-length sprite with its top left corner at x, y of the blit target, and splits each
// visible run into the parts outside and inside the circle.
void DrawRleSpriteThroughCircle(SpanOp op, const ArtRleImage* image, const GumpRect& clip,
                                int32_t x, int32_t y) {
  const BlitTarget& target = GetBlitTarget();
  if (image == nullptr || target.base == nullptr || op == nullptr) return;
  const CircleTransRecord& c = Circle();
  const GumpRect cut{std::max(clip.left, 0), std::max(clip.top, 0),
                     std::min(clip.right, target.pitch), std::min(clip.bottom, target.height)};
  // The clip in the sprite's own columns and rows: with x at -10 and a cut starting at 0, drawing
  // starts at column 10. The 64-bit sums keep far-off positions from overflowing.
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
      // Runs come in order from left to right, so nothing later on this row can be visible.
      if (start >= cr) break;
      if (end <= cl) continue;
      const int32_t a = int32_t(std::max(start, cl));
      const int32_t b = int32_t(std::min(end, cr));
      uint16_t* d = line + (int64_t(x) + a);
      uint16_t* pixels = scratch.Get(b - a);
      LoadPixels(pixels, run.pixels + size_t(a - run.start) * 2, b - a);
      // The row misses the circle, so the whole piece is drawn normally. This also keeps the
      // argument of IntSqrt below from going negative.
      if (dy2 > r2) {
        op(d, pixels, b - a);
        continue;
      }
      // The columns inside the circle on this row; the rest go to the span
      // operation in one piece each side.
      const int64_t half = IntSqrt(r2 - dy2);
      const int64_t runX = int64_t(x) + a + origin.x;  // view x of d[0]
      // Both ends are clamped to the piece. For centre 320, half 64 and a piece of 100 pixels from
      // view x 300, in0 is 0 and in1 is 85, so pixels 85 to 99 go to the plain operation. A piece
      // beside the circle gets in0 equal to in1 and no blend.
      const int32_t in0 = int32_t(std::clamp<int64_t>(c.centreX - half - runX, 0, b - a));
      const int32_t in1 = int32_t(std::clamp<int64_t>(c.centreX + half + 1 - runX, in0, b - a));
      if (in0 > 0) op(d, pixels, in0);
      if (in1 < b - a) op(d + in1, pixels + in1, b - a - in1);
      if (c.shift != 0)
        BlendInside<true>(op, d, pixels, in0, in1, runX - c.centreX, dy2, c);
      else
        BlendInside<false>(op, d, pixels, in0, in1, runX - c.centreX, dy2, c);
    }
  }
}
