// Graphical effects: missiles, standing effects, lightning, and the world
// part that draws each of them in depth order.
#include "world/effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/anim_data.h"
#include "core/session.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "ui/sprite.h"
#include "world/animating.h"
#include "world/terrain.h"
#include "world/view_projection.h"

namespace {

// A double as an integer; NaN and infinities count as 0 and the rest is
// clamped, so no cast is ever undefined.
int32_t Truncate(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::trunc(v);
  // Both int32 limits are exact as doubles, and the fraction is already gone, so 2147483647.9
  // becomes 2147483647 and passes this test unclamped.
  if (v > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v < double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// The list is allocated on first use and not freed, so code that runs late at program exit can
// still search it.
std::vector<const CWorldObject*>& MobilesBeingDestroyed() {
  static auto* list = new std::vector<const CWorldObject*>();
  return *list;
}

// Turns a screen step into a direction on a circle of 256 units. The half turn of 128 is added
// before the mask, which wraps the sum: 200 + 128 = 328 becomes 72.
uint8_t AngleOf(double stepX, double stepY) {
  const double a = std::atan2(stepY, stepX);
  return uint8_t((RadiansToAngle256(float(a)) + 128) & 255);
}

// Returns the head as a reference so that callers can walk the chain by the address of a link; the
// head and each nextAttached are then changed in the same way.
CMissileGump*& AttachedHead(CMobile* m) {
  return *reinterpret_cast<CMissileGump**>(&m->attachedEffects);
}

// A mobile that is not placed stays out of the grid, so calling this for a change in its effects
// cannot put it there.
void RelinkMobile(CMobile* m) {
  if (m == nullptr || !m->placed) return;
  m->UnlinkFromGrid();
  m->LinkIntoGrid();
}

// The static art of an id + 0x4000, null when missing.
const ArtRleImage* EffectArt(int32_t graphic) {
  return static_cast<const ArtRleImage*>(GetArtImage(graphic + 0x4000));
}

void DrawArtVariant(const ArtRleImage* art, int32_t vx, int32_t vy, int32_t angle, uint32_t hue,
                    uint32_t renderMode, const GumpRect& clip) {
  // Just the low byte selects the blend mode; the higher bits of renderMode have no effect here.
  const int mode = int(renderMode & 0xFF);
  const bool blend = !IsOpaqueBlendMode(mode);
  if (blend) SelectEffectBlendMode(mode);
  // Hue 0 means unhued, so hue numbers start at 1 and table indices at 0: hue 33 uses index 32.
  // The two top bits of a 16-bit hue are masked off first.
  const int32_t hueIndex = int32_t(hue & 0x3FFF) - 1;
  if (angle == 0) {
    SpanOp op = nullptr;
    if (hue == 0) {
      op = blend ? SpanBlend : SpanCopy;
    } else {
      // BlitRleImageClipped has no hue argument, so the index has to be in this global before the
      // call. The rotated routines below take it as a parameter instead.
      CurrentHueIndex = hueIndex;
      op = blend ? SpanHueBlend : SpanHue;
    }
    BlitRleImageClipped(op, art, clip, vx, vy);
    return;
  }
  const GumpRect whole{0, 0, art->width, art->height};
  if (hue == 0) {
    if (blend) BlitRotatedSpriteRectBlend(art, whole, vx, vy, angle, clip);
    else BlitRotatedSpriteRect(art, whole, vx, vy, angle, clip);
  } else {
    if (blend) BlitRotatedSpriteRectHueBlend(art, whole, vx, vy, angle, clip, hueIndex);
    else BlitRotatedSpriteRectHue(art, whole, vx, vy, angle, clip, hueIndex);
  }
}

}  // namespace

// One tile in x moves the point 22 pixels right and 22 down, one tile in y moves it 22 left and 22
// down, and each unit of z lifts it by 4. The closing 43 lowers the point from the tile's top
// corner; MakeLightning takes it off again.
void TileScreenPoint(int32_t x, int32_t y, int32_t z, int32_t& sx, int32_t& sy) {
  const WorldScreenPoint corner = WorldViewCorner();
  sx = (x - y + FacetWidth()) * 22 - corner.x;
  sy = (x + y) * 22 - 4 * z - corner.y + 43;
}

// Gives the middle of the object's screenRect. That rectangle is kept in world pixels, so the view
// corner is subtracted to get view pixels; the result is only as current as the rectangle.
void ObjectScreenPoint(const CWorldObject* o, int32_t& sx, int32_t& sy) {
  const WorldScreenPoint corner = WorldViewCorner();
  sx = ((o->screenRect.left + o->screenRect.right) >> 1) - corner.x;
  sy = ((o->screenRect.top + o->screenRect.bottom) >> 1) - corner.y;
}

// Compares addresses and does not look into the object, so it can be asked about a mobile whose
// teardown is under way.
bool IsMobileBeingDestroyed(const CWorldObject* mobile) {
  const auto& list = MobilesBeingDestroyed();
  return std::find(list.begin(), list.end(), mobile) != list.end();
}

// ---- the world part ---------------------------------------------------------------

CMissileWorldPart::CMissileWorldPart(CMissileGump* o, double px, double py, double pz)
    : owner(o), fx(px), fy(py), fz(pz) {
  // The grid position is the whole-number part of the exact one: 100.9 is stored as 100, while fx
  // keeps the fraction for later steps.
  x = int16_t(Truncate(px));
  y = int16_t(Truncate(py));
  z = int16_t(Truncate(pz));
}

CMissileWorldPart::~CMissileWorldPart() {
  if (placed) UnlinkFromGrid();
  // The owner's pointer is cleared only if it still names this part, so a part that was replaced
  // does not wipe out its successor.
  if (owner && owner->worldPart == this) owner->worldPart = nullptr;
}

// The part leaves the grid while its old coordinates still stand, and enters again after the new
// ones are set. Changing x, y or z while it is linked would leave it filed under a place it no
// longer has.
void CMissileWorldPart::Relink() {
  if (placed) UnlinkFromGrid();
  x = int16_t(Truncate(fx));
  y = int16_t(Truncate(fy));
  z = int16_t(Truncate(fz));
  LinkIntoGrid();
}

// Steps add up in the doubles, so slow effects still cross tiles: from 10.0 with a step of 0.3, x
// stays 10 for three updates and becomes 11 on the fourth, at 11.2.
void CMissileWorldPart::Advance() {
  fx += stepX;
  fy += stepY;
  fz += stepZ;
  Relink();
}

void CMissileWorldPart::UpdateScreenRect() {
  if (owner == nullptr) {
    screenRect = WorldRect{};
    return;
  }
  // When the picture is missing both sizes stay 0, which leaves an empty rectangle at the owner's
  // point.
  int32_t w = 0, h = 0;
  if (owner->randomFrames) {
    GetGumpSize(owner->currentGraphic, w, h);
  } else if (const ArtRleImage* art = EffectArt(owner->currentGraphic)) {
    w = art->width;
    h = art->height;
  }
  // The owner's point is the bottom centre of the picture. At x 100, y 200, art of 44 by 60 covers
  // 78 to 122 across and 140 to 200 down.
  GumpRect r{owner->x - w / 2, owner->y - h, 0, owner->y};
  r.right = r.left + w;
  if (owner->angle != 0 && w > 0) RotatedRectBounds(owner->angle, r);
  // The owner works in view pixels and screenRect in world pixels, so the corner is added here and
  // subtracted again when drawing.
  const WorldScreenPoint corner = WorldViewCorner();
  screenRect = WorldRect{r.left + corner.x, r.top + corner.y, r.right + corner.x,
                         r.bottom + corner.y};
}

void CMissileWorldPart::Draw(const WorldRect& dirty) {
  if (owner == nullptr) return;
  const GumpRect clip{dirty.left, dirty.top, dirty.right, dirty.bottom};
  // Effects with randomFrames take their pictures from the gumps, the others from static art.
  // UpdateScreenRect makes the same choice, and the two must agree or the rectangle will not fit
  // what is drawn.
  if (owner->randomFrames) {
    int32_t w = 0, h = 0;
    GetGumpSize(owner->currentGraphic, w, h);
    if (w == 0) return;
    const BlitTarget& t = GetBlitTarget();
    const WorldScreenPoint corner = WorldViewCorner();
    DrawGumpClipped(SpanCopyTransparent, owner->currentGraphic, clip,
                    screenRect.left - corner.x, screenRect.top - corner.y, t.base, t.pitch,
                    t.height);
    return;
  }
  const ArtRleImage* art = EffectArt(owner->currentGraphic);
  if (art == nullptr) return;
  // Rotated art turns about the centre of the unrotated picture.
  const int32_t vx = owner->x - art->width / 2, vy = owner->y - art->height;
  DrawArtVariant(art, vx, vy, owner->angle, owner->hue, owner->renderMode, clip);
}

// The art goes with its top left corner at the destination's left and top; nothing is centred
// here, and the destination's right and bottom are not read. The destination is in world pixels,
// while clip is passed on unchanged. Returns 0 when the art is missing, otherwise 1.
int32_t DrawStaticArtCentered(int32_t graphic, int32_t angle, const WorldRect& destination,
                              const WorldRect& clip, uint32_t hue, uint32_t renderMode) {
  const ArtRleImage* art = EffectArt(graphic);
  if (art == nullptr) return 0;
  const WorldScreenPoint corner = WorldViewCorner();
  DrawArtVariant(art, destination.left - corner.x, destination.top - corner.y, angle & 255, hue,
                 renderMode, GumpRect{clip.left, clip.top, clip.right, clip.bottom});
  return 1;
}

// ---- the effect gump --------------------------------------------------------------------

CMissileGump::CMissileGump() { debugName = "missile gump"; }

// Null both when the referenced object is gone and when it is not a mobile.
CMobile* CMissileGump::Target() const {
  CWorldObject* o = target.Get();
  return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// The exact point is kept beside the whole one used for drawing. Adding steps to x and y directly
// would lose the fraction on each update, and a step of 0.4 would never move at all.
void CMissileGump::SetScreenPoint(double sx, double sy) {
  screenX = sx;
  screenY = sy;
  x = Truncate(sx);
  y = Truncate(sy);
}

// The destination shifts by the same amount as the effect, so the remaining distance and the steps
// worked out from it stay right.
void CMissileGump::ShiftMissileScreen(int32_t dx, int32_t dy) {
  SetScreenPoint(screenX + dx, screenY + dy);
  destScreenX += dx;
  destScreenY += dy;
}

void CMissileGump::SetFrameRange(uint16_t g, bool singleFrame) {
  graphic = g;
  const AnimDataEntry* entry = GetAnimDataEntry(g);
  if (entry && entry->frameCount > 0) {
    animated = true;
    // With animation data, lastGraphic does not hold a graphic but the index into frameOffsets;
    // StepFrame relies on this.
    lastGraphic = 0;  // the frame index
    currentGraphic = uint16_t(g + entry->frameOffsets[0]);
    frameDelay = entry->startDelay;
    firstGraphic = g;
    return;
  }
  firstGraphic = currentGraphic = g;
  const StaticTileEntry* tile = GetStaticTileEntry(g);
  // Without animation data the tile's quality serves as the number of frames: graphic 500 with
  // quality 8 runs from 500 to 507.
  const int32_t quality = tile ? tile->quality : 0;
  // A quality of 0 or 1 is a range of one graphic.
  lastGraphic = singleFrame || quality <= 1 ? g : uint16_t(std::min(g + quality - 1, 0xFFFF));
}

// With a target the missile homes in on it and ends when near; without one it flies a fixed number
// of steps. The source only supplies the starting point and is not remembered, so its later moves
// do not matter.
CMissileGump* CMissileGump::Moving(uint16_t g, CMobile* source, Place from, CMobile* tgt,
                                   Place to, uint8_t speed, bool fixedDirection, bool explode,
                                   Look look) {
  auto* e = new CMissileGump();
  e->hue = look.hue;
  e->renderMode = look.renderMode;
  int32_t sx = 0, sy = 0, dx = 0, dy = 0;
  Place start = from;
  if (source) {
    ObjectScreenPoint(source, sx, sy);
    start = Place{source->x, source->y, source->z};
  } else {
    TileScreenPoint(from.x, from.y, from.z, sx, sy);
  }
  e->SetScreenPoint(sx, sy);
  e->pixelSpeed = uint8_t((speed + 3) * 2);
  e->SetFrameRange(g, fixedDirection);
  // StepFrame counts up to frameDelay, so 1 means a new frame on each update.
  if (!e->animated) e->frameDelay = 1;
  e->directional = !fixedDirection;
  e->explode = explode;
  Place end = to;
  double partStepX = 0, partStepY = 0, partStepZ = 0;
  if (tgt) {
    e->target = LiveRef<CWorldObject>(tgt);
    end = Place{tgt->x, tgt->y, tgt->z};
    ObjectScreenPoint(tgt, dx, dy);
    const double ddx = double(dx) - sx, ddy = double(dy) - sy;
    const double len = std::sqrt(ddx * ddx + ddy * ddy);
    // A target on the start point has arrived: it does not move.
    if (len > 0) {
      // The screen step is pixelSpeed long, and the tile steps are scaled by the same ratio so
      // both positions arrive together. With speed 7, pixelSpeed is 20; over 200 pixels and 5
      // tiles, the part moves 0.5 tile per update for 10 updates.
      e->stepScreenX = ddx / len * e->pixelSpeed;
      e->stepScreenY = ddy / len * e->pixelSpeed;
      partStepX = double(end.x - start.x) * e->pixelSpeed / len;
      partStepY = double(end.y - start.y) * e->pixelSpeed / len;
      partStepZ = double(end.z - start.z) * e->pixelSpeed / len;
    }
    e->stepsLeft = 0;
  } else {
    TileScreenPoint(to.x, to.y, to.z, dx, dy);
    const double ddx = double(dx) - sx, ddy = double(dy) - sy;
    // Each step covers at least 2 * speed + 10 pixels, because the division rounds down. With
    // speed 7 and 300 pixels, 300 / 24 gives 12 steps of 25 pixels.
    const int64_t n = int64_t(std::trunc(std::sqrt(ddx * ddx + ddy * ddy))) / (2 * speed + 10);
    // No steps: the effect ends at its first update without moving.
    if (n > 0) {
      e->stepScreenX = ddx / double(n);
      e->stepScreenY = ddy / double(n);
      partStepX = double(end.x - start.x) / double(n);
      partStepY = double(end.y - start.y) / double(n);
      partStepZ = double(end.z - start.z) / double(n);
    }
    // The extra one is the update that ends the flight: with 12 steps the missile reaches its
    // destination on the 12th update and is deleted on the 13th.
    e->stepsLeft = uint8_t(n + 1);
  }
  // For a homing missile these hold the target's last known tile; Update compares against them to
  // notice that it has moved.
  e->destX = int16_t(end.x);
  e->destY = int16_t(end.y);
  e->destZ = int16_t(end.z);
  e->destScreenX = dx;
  e->destScreenY = dy;
  e->angle = fixedDirection ? 0 : AngleOf(e->stepScreenX, e->stepScreenY);
  e->worldPart = new CMissileWorldPart(e, start.x, start.y, start.z);
  e->worldPart->stepX = partStepX;
  e->worldPart->stepY = partStepY;
  e->worldPart->stepZ = partStepZ;
  // Linked only now, because the part's rectangle and drawing read the owner's point, graphic and
  // angle, all of which are set above.
  e->worldPart->LinkIntoGrid();
  e->Link(nullptr);
  return e;
}

namespace {
void SetUpFixed(CMissileGump* e, uint8_t duration, bool reverse, bool pingPong,
                CMissileGump::Look look) {
  e->hue = look.hue;
  e->renderMode = look.renderMode;
  // Update takes one off each time, so a duration of 9 ends the effect on its ninth update.
  e->stepsLeft = duration;
  e->stationary = true;
  e->backwards = reverse;
  e->pingPong = pingPong;
  e->angle = 0;
}
}  // namespace

CMissileGump* CMissileGump::FixedAt(uint16_t g, Place at, uint8_t speed, uint8_t duration,
                                    bool reverse, bool pingPong, Look look) {
  auto* e = new CMissileGump();
  SetUpFixed(e, duration, reverse, pingPong, look);
  int32_t sx = 0, sy = 0;
  TileScreenPoint(at.x, at.y, at.z, sx, sy);
  e->SetScreenPoint(sx, sy);
  e->SetFrameRange(g, false);
  // A higher speed means a shorter wait between frames: 10 gives a delay of 1 and 7 gives 4.
  // Graphics with animation data keep the delay from that data.
  if (!e->animated) e->frameDelay = uint8_t(11 - speed);
  e->destX = int16_t(at.x);
  e->destY = int16_t(at.y);
  e->destZ = int16_t(at.z);
  e->worldPart = new CMissileWorldPart(e, at.x, at.y, at.z);
  e->worldPart->LinkIntoGrid();
  e->Link(nullptr);
  return e;
}

// The effect gets no world part of its own. It joins the mobile's chain, and target refers to the
// host, which Update needs to keep it alive and the destructor needs to take it off the chain.
// Returns null without a mobile.
CMissileGump* CMissileGump::FixedOn(CMobile* mobile, uint16_t g, uint8_t speed, uint8_t duration,
                                    bool reverse, bool pingPong, Look look) {
  if (mobile == nullptr) return nullptr;
  auto* e = new CMissileGump();
  SetUpFixed(e, duration, reverse, pingPong, look);
  int32_t sx = 0, sy = 0;
  ObjectScreenPoint(mobile, sx, sy);
  e->SetScreenPoint(sx, sy);
  e->SetFrameRange(g, false);
  if (!e->animated) e->frameDelay = uint8_t(11 - speed);
  e->target = LiveRef<CWorldObject>(mobile);
  // Walks to the last link, so effects stay in the order they were made.
  CMissileGump** link = &AttachedHead(mobile);
  while (*link) link = &(*link)->nextAttached;
  *link = e;
  e->Link(nullptr);
  RelinkMobile(mobile);
  return e;
}

namespace {
// Callers set the hue and render mode first, if they have one. The flash picks a random picture
// from 20000 to 20009 on each update and is deleted on its sixth.
CMissileGump* MakeLightning(CMissileGump* e, CMissileGump::Place at) {
  e->stepsLeft = 6;
  e->frameDelay = 1;
  e->firstGraphic = 20000;
  e->lastGraphic = 20009;
  e->graphic = 20000;
  e->currentGraphic = uint16_t(20000 + RandomBelow(10));
  e->randomFrames = true;
  e->stationary = true;
  int32_t sx = 0, sy = 0;
  TileScreenPoint(at.x, at.y, at.z, sx, sy);
  // Lightning stands on the tile's top corner.
  e->x = sx;
  e->y = sy - 43;
  e->screenX = e->x;
  e->screenY = e->y;
  e->destX = int16_t(at.x);
  e->destY = int16_t(at.y);
  e->destZ = int16_t(at.z);
  e->worldPart = new CMissileWorldPart(e, at.x, at.y, at.z);
  e->worldPart->LinkIntoGrid();
  e->Link(nullptr);
  return e;
}
}  // namespace

// Only the mobile's present place is used. No target is set, so the flash stays on that tile when
// the mobile walks on and is not part of its effect chain.
CMissileGump* CMissileGump::LightningOn(CMobile* mobile, Look look) {
  if (mobile == nullptr) return nullptr;
  auto* e = new CMissileGump();
  e->hue = look.hue;
  e->renderMode = look.renderMode;
  return MakeLightning(e, Place{mobile->x, mobile->y, mobile->z});
}

CMissileGump* CMissileGump::LightningAt(Place at) { return MakeLightning(new CMissileGump(), at); }

void CreateLightningAtLocation(int32_t x, int32_t y, int32_t z) { CMissileGump::LightningAt({x, y, z}); }

CMissileGump::~CMissileGump() {
  delete worldPart;
  worldPart = nullptr;
  // A homing missile also has a target but is not on its chain, so only stationary effects look
  // for themselves there.
  if (stationary) {
    if (CMobile* host = Target()) {
      CMissileGump** link = &AttachedHead(host);
      while (*link && *link != this) link = &(*link)->nextAttached;
      if (*link) *link = nextAttached;
      // A host in teardown is left as it is, since it should not be linked into the grid again
      // while it is going away.
      if (!hostDying) RelinkMobile(host);
    }
  }
  nextAttached = nullptr;
  // This comes last, when the effect has left the grid and the chain, because Advance may start
  // the next effect at once or delete the sequence. The pointer is copied and cleared first so
  // nothing reaches the sequence through this effect afterwards.
  if (CEffectSequence* s = sequence) {
    sequence = nullptr;
    s->Advance();
  }
}

void CMissileGump::StepFrame() {
  if (++frameCounter < frameDelay) return;
  frameCounter = 0;
  if (animated) {
    const AnimDataEntry* entry = GetAnimDataEntry(graphic);
    if (entry == nullptr) return;
    // The start delay applies only to the first frame; from the second on, the interval does.
    frameDelay = entry->frameInterval;
    // The count is capped at the size of the offset table so the index cannot run past it.
    const int32_t count = std::min<int32_t>(entry->frameCount, kAnimFrameOffsets);
    int32_t index = lastGraphic + 1;
    if (index >= count) index = 0;
    lastGraphic = uint16_t(index);
    currentGraphic = uint16_t(graphic + entry->frameOffsets[index]);
    return;
  }
  if (randomFrames) {
    // The range includes both ends, hence the + 1.
    currentGraphic = uint16_t(firstGraphic + RandomBelow(lastGraphic - firstGraphic + 1));
    return;
  }
  // A range under two graphics has nothing to step to.
  if (lastGraphic <= firstGraphic) return;
  if (backwards) {
    // For a range of 100 to 103, playing backwards starts at 100 and goes on with 103, 102, 101,
    // 100. With pingPong the direction flips at the end and the next graphic is 101, so the end
    // graphic is not shown twice.
    if (currentGraphic <= firstGraphic) {
      if (pingPong) {
        backwards = false;
        currentGraphic = uint16_t(firstGraphic + 1);
      } else {
        currentGraphic = lastGraphic;
      }
    } else {
      --currentGraphic;
    }
  } else {
    if (currentGraphic >= lastGraphic) {
      if (pingPong) {
        backwards = true;
        currentGraphic = uint16_t(lastGraphic - 1);
      } else {
        currentGraphic = firstGraphic;
      }
    } else {
      ++currentGraphic;
    }
  }
}

// Moves the effect, then steps its frame, then counts down or refreshes the grid. Each delete here
// is followed by a return, since no member may be touched after it.
void CMissileGump::Update() {
  const bool homing = !stationary && target.Get() != nullptr;
  if (worldPart == nullptr) {
    // An effect without a world part is drawn with its host, so it ends as soon as the host is
    // gone.
    if (!(stationary && Target())) {
      delete this;
      return;
    }
  } else if (!stationary) {
    if (homing) {
      CMobile* t = Target();
      if (t == nullptr) {
        delete this;
        return;
      }
      // The course is worked out again only when the target has changed tile; otherwise the old
      // steps still lead to it.
      if (t->x != destX || t->y != destY || t->z != destZ) {
        destX = t->x;
        destY = t->y;
        destZ = t->z;
        ObjectScreenPoint(t, destScreenX, destScreenY);
        // These first hold the whole remaining distance in tiles; the factor pixelSpeed / len
        // below cuts it down to one update's share.
        worldPart->stepX = destX - worldPart->fx;
        worldPart->stepY = destY - worldPart->fy;
        worldPart->stepZ = destZ - worldPart->fz;
        const double ddx = destScreenX - screenX, ddy = destScreenY - screenY;
        const double len = std::sqrt(ddx * ddx + ddy * ddy);
        if (len > 0) {
          stepScreenX = ddx / len * pixelSpeed;
          stepScreenY = ddy / len * pixelSpeed;
          worldPart->stepX *= pixelSpeed / len;
          worldPart->stepY *= pixelSpeed / len;
          worldPart->stepZ *= pixelSpeed / len;
        } else {
          stepScreenX = stepScreenY = 0;
          worldPart->stepX = worldPart->stepY = worldPart->stepZ = 0;
        }
        if (directional) angle = AngleOf(stepScreenX, stepScreenY);
      }
      // Near means within 24 pixels on both axes, tested before the move. A tight test could be
      // jumped over, as one update may cover 20 pixels or more.
      if (std::abs(destScreenX - x) <= 24 && std::abs(destScreenY - y) <= 24) {
        // The explosion is made before the delete because it reads this effect's destination and
        // look. It is not given the sequence, so the sequence goes on when the missile ends and
        // does not wait for the explosion.
        if (explode)
          FixedAt(14027, Place{destX, destY, destZ + 1}, 10, 9, false, false,
                  Look{hue, renderMode});
        delete this;
        return;
      }
      SetScreenPoint(screenX + stepScreenX, screenY + stepScreenY);
    } else {
      SetScreenPoint(screenX + stepScreenX, screenY + stepScreenY);
      if (--stepsLeft == 0) {
        if (explode)
          FixedAt(14001, Place{destX, destY, destZ}, 10, 13, false, false, Look{hue, renderMode});
        delete this;
        return;
      }
    }
  }
  // Kept so that a stationary effect is relinked only when its picture changed, as the new one may
  // have another size.
  const uint16_t before = currentGraphic;
  StepFrame();
  if (!stationary) {
    // Moving effects are relinked on every update through Advance, so they need no check for a
    // changed picture.
    if (worldPart) worldPart->Advance();
    return;
  }
  if (--stepsLeft == 0) {
    delete this;
    return;
  }
  if (currentGraphic != before) {
    if (worldPart) worldPart->Relink();
    else RelinkMobile(Target());
  }
}

// ---- mobiles and their effects ------------------------------------------------------------

CMissileGump* FirstAttachedEffect(const CMobile* mobile) {
  // Gives the head of the chain that FixedOn builds; the rest follow through nextAttached.
  return mobile ? static_cast<CMissileGump*>(mobile->attachedEffects) : nullptr;
}

// Must come before DestroyEffectsOfMobile: effects deleted there can advance a sequence, and its
// records skip a mobile only if it is on this list.
void BeginMobileTeardown(const CWorldObject* mobile) { MobilesBeingDestroyed().push_back(mobile); }

void EndMobileTeardown(const CWorldObject* mobile) {
  auto& list = MobilesBeingDestroyed();
  const auto it = std::find(list.begin(), list.end(), mobile);
  // Removes one entry per call and does nothing when the mobile is not listed, so each begin needs
  // its own end.
  if (it != list.end()) list.erase(it);
}

// Searches all top-level gumps instead of the mobile's chain, because missiles homing in on it
// must go as well.
void DestroyEffectsOfMobile(CMobile* mobile) {
  if (mobile == nullptr) return;
  // Destroying an effect may advance a sequence that makes new effects:
  // collect first, then destroy those still alive.
  std::vector<GumpHandle> doomed;
  for (CGump* g = TopLevelHead(); g; g = g->next) {
    if (!IsValidObject(g)) break;
    if (!g->IsMissileGump()) continue;
    if (static_cast<CMissileGump*>(g)->target.Get() == mobile) doomed.emplace_back(g);
  }
  for (const GumpHandle& h : doomed) {
    // The handle gives null if destroying an earlier effect already took this one with it.
    if (CGump* g = h.Get()) {
      // Set before the delete so the destructor does not relink the host.
      static_cast<CMissileGump*>(g)->hostDying = true;
      delete g;
    }
  }
  // Clears the head so the mobile keeps no pointer to a deleted effect.
  mobile->attachedEffects = nullptr;
}

// ---- creation from requests -----------------------------------------------------------------

namespace {
CMobile* AsMobile(CWorldObject* o) {
  return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}
CMissileGump::Place PlaceOf(EffectPoint p) { return {p.x, p.y, p.z}; }
// An end that is no mobile stands at its object's place.
CMissileGump::Place PlaceOf(const CWorldObject* o) {
  return o ? CMissileGump::Place{o->x, o->y, o->z} : CMissileGump::Place{};
}
}  // namespace


// Each end is passed both as a mobile and as a place. Moving uses the mobile if there is one; an
// object of another kind gives just its present place, so the missile flies there without
// following it.
void CreateDragEffectObjToObj(int32_t graphic, CWorldObject* source, CWorldObject* target,
                              int32_t speed, int32_t fixedDirection, int32_t explode) {
  CMissileGump::Moving(uint16_t(graphic), AsMobile(source), PlaceOf(source), AsMobile(target),
                       PlaceOf(target), uint8_t(speed), fixedDirection != 0, explode != 0);
}
void CreateDragEffectObjToLoc(int32_t graphic, CWorldObject* source, EffectPoint target,
                              int32_t speed, int32_t fixedDirection, int32_t explode) {
  CMissileGump::Moving(uint16_t(graphic), AsMobile(source), PlaceOf(source), nullptr,
                       PlaceOf(target),
                       uint8_t(speed), fixedDirection != 0, explode != 0);
}
// A target that is a mobile is followed; any other target is reached in a fixed number of steps.
void CreateDragEffectLocToObj(int32_t graphic, EffectPoint source, CWorldObject* target,
                              int32_t speed, int32_t fixedDirection, int32_t explode) {
  CMissileGump::Moving(uint16_t(graphic), nullptr, PlaceOf(source), AsMobile(target),
                       PlaceOf(target),
                       uint8_t(speed), fixedDirection != 0, explode != 0);
}
// With no mobile at either end the flight is fully settled at creation, by the distance and the
// speed.
void CreateDragEffectLocToLoc(int32_t graphic, EffectPoint source, EffectPoint target,
                              int32_t speed, int32_t fixedDirection, int32_t explode) {
  CMissileGump::Moving(uint16_t(graphic), nullptr, PlaceOf(source), nullptr, PlaceOf(target),
                       uint8_t(speed), fixedDirection != 0, explode != 0);
}
