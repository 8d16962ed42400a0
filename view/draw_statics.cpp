// The draw walk and the drawing of land, statics and items.
#include "view/object_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/config.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/remap.h"
#include "ui/screen.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/land_blit.h"
#include "view/draw_walk_testing.h"
#include "view/pixel_coverage.h"
#include "ui/sprite.h"
#include "view/world_view.h"
#include "world/cell_grid.h"
#include "world/multi_preview.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/view_range.h"
#include "world/environment.h"
#include "world/house_design_manager.h"
#include "world/walk.h"
#include "world/world_draw.h"

namespace {

GumpRect ToClip(const WorldRect& r) { return GumpRect{r.left, r.top, r.right, r.bottom}; }

bool PlayerIsDead() { return g_PlayerObject != nullptr && g_PlayerObject->IsDead(); }

SpanOp SpanForMode(uint32_t mode) {
  switch (mode) {
    case 0x2: case 0x20002: return SpanHueByRed;
    case 0x8: case 0x40008: return SpanTranslucent;
    case 0xA: return SpanHueTranslucent;
    case 0x10: return SpanTintReddish;
    case 0x20: return NoOp;
    case 0x20008: case 0x60008: return SpanTranslucentLight;
    case 0x40002: case 0x60002: return SpanPartialHue;
    case 0x4000A: return SpanPartialHueTranslucent;
    default: return SpanCopy;
  }
}

// Gives a graphic's tile record other flags while it lives (0x8 added:
// translucent); the flags come back on every path out.
class TileFlagsScope {
 public:
  enum Change { kAddTranslucent, kClear };
  TileFlagsScope(int32_t graphic, Change change) : entry_(GetStaticTileEntry(graphic)) {
    SuspendZRangeCache();
    if (entry_) {
      saved_ = entry_->flags;
      entry_->flags = change == kAddTranslucent ? entry_->flags | 0x8u : 0u;
    }
  }
  ~TileFlagsScope() {
    if (entry_) entry_->flags = saved_;
    ResumeZRangeCache();
  }
  TileFlagsScope(const TileFlagsScope&) = delete;
  TileFlagsScope& operator=(const TileFlagsScope&) = delete;

 private:
  StaticTileEntry* entry_;
  uint32_t saved_ = 0;
};

}  // namespace


// ---- one object ----

// The model's own kinds are drawn here without a second virtual call; the
// kinds of the floors above (the designer's placeholders, moving effects)
// draw themselves.
void DrawWorldObject(CWorldObject* e, const WorldRect& r) {
  switch (e->DrawKind()) {
    case WorldDrawKind::kLand: DrawLand(static_cast<CLandTile*>(e), r); return;
    case WorldDrawKind::kStretchedLand:
      DrawStretchedLand(static_cast<CStretchedLandTile*>(e), r);
      return;
    case WorldDrawKind::kStatic: DrawStatic(static_cast<CStaticObject*>(e), r); return;
    case WorldDrawKind::kPreviewPart: DrawPreviewPart(static_cast<CPreviewPart*>(e), r); return;
    case WorldDrawKind::kCorpse: DrawCorpse(static_cast<CCorpse*>(e), r); return;
    case WorldDrawKind::kMobile: DrawMobile(static_cast<CMobile*>(e), r); return;
    case WorldDrawKind::kPlayer: DrawPlayerMobile(static_cast<CPlayerMobile*>(e), r); return;
    case WorldDrawKind::kDrawSlice: DrawSlice(static_cast<CDrawSliceProxy*>(e), r); return;
    case WorldDrawKind::kOwn: e->Draw(r); return;
  }
}

// ---- plans: what a draw of a static or of flat land will do ----

namespace {

// The decisions a draw of a static, an item or flat land takes before it
// writes a pixel, so that the walk can see what the draw will write before
// drawing it; drawing the plan is the draw.
struct PlannedDraw {
  enum Kind : uint8_t { kNothing, kLandArt, kRleArt };
  Kind kind = kNothing;
  bool gray = false;     // land art: its grey form
  bool clipped = false;  // art: cut to the rectangle (else only to the target)
  bool circle = false;   // art: through the see-through circle
  bool pile = false;     // art: a second time 5 pixels right and down
  bool setsHue = false;  // CurrentHueIndex becomes hueIndex
  int32_t hueIndex = 0;
  int32_t landArt = 0;
  int32_t x = 0, y = 0;  // top-left in the blit target
  SpanOp op = nullptr;
  const ArtRleImage* art = nullptr;
};

PlannedDraw PlanStatic(CStaticObject* o, const WorldRect& r) {
  PlannedDraw p;
  int32_t hue = NormalizeHue(o->displayHue);
  HouseDesignManager* design = GetEnvironment().houseDesign;
  const int32_t designerHue = design ? design->GetMarkerHue(o) : -1;
  if (designerHue != -1) hue = designerHue;
  if (IsIgnoredGraphic(o->displayGraphic)) return p;
  const bool gray = (o->IsItem() && (static_cast<const CItem*>(o)->statusFlags & 0x80)) ||
                    PlayerIsDead();
  const int32_t artId = StaticArtId(o);
  const int32_t tile = o->displayGraphic + o->increment;
  const uint32_t tileFlags = StaticTileFlags(tile);
  if (tileFlags & 0x10000u) return p;
  const WorldScreenPoint corner = WorldViewCorner();
  p.x = o->screenRect.left - corner.x;
  p.y = o->screenRect.top - corner.y;
  const auto* art = artId >= 0 ? static_cast<const ArtRleImage*>(GetArtImage(artId)) : nullptr;
  if (art == nullptr) {
    p.kind = PlannedDraw::kLandArt;
    p.gray = gray;
    p.landArt = 0;
    return p;
  }
  if (hue > 60000) return p;
  p.pile = o->IsDrawnAsPile();
  p.clipped = p.pile || p.x < r.left || p.y < r.top || o->screenRect.right - corner.x > r.right ||
              o->screenRect.bottom - corner.y > r.bottom;
  if ((IsRangeDisplayOn() && !o->IsInUpdateRange()) || gray) hue = 995;
  const bool highlighted =
      GetHighlightedObject() == o ||
      (o->IsItem() && g_PlayerObject != nullptr && o->serial == g_PlayerObject->hoveredSerial &&
       o->serial != 0);
  p.setsHue = true;
  p.hueIndex = highlighted ? 53 : (hue & 0x3FFF) - 1;
  uint32_t mode = (gray || designerHue != -1) ? 0 : (tileFlags & 0x60008u);
  if (hue != 0 || highlighted) mode |= 2;
  // Blood is told apart only where an option treats it otherwise.
  if (hue == 0 && (g_Config.censorBlood || g_Config.omitBlood) && o->IsBlood()) {
    if (g_Config.censorBlood) mode = 0x10;
    if (g_Config.omitBlood) mode = o->IsBloodRecolouredWhenOmitted() ? 0x10 : 0x20;
  }
  mode |= o->drawModeBits;
  if (mode & 0x4) return p;
  p.op = SpanForMode(mode);
  // The cheap tests first: the circle is mostly off, and most statics
  // stand outside it.
  static const CachedBoolOption useCircle(u"UseCircleTrans");
  p.circle = p.op != SpanTranslucentLight && useCircle.Get() && IsInCircleTrans(o) &&
             !(design && design->IsActiveForPlayer());
  p.kind = PlannedDraw::kRleArt;
  p.art = art;
  return p;
}

PlannedDraw PlanLand(CLandTile* t) {
  PlannedDraw p;
  int32_t g = int32_t(t->landGraphic & 0x3FFF);
  if (g_ArtDefRemap && g_ArtDefRemap->Contains(g)) g = g_ArtDefRemap->Lookup(g, 0) & 0x3FFF;
  if (g == 2) return p;
  const WorldScreenPoint corner = WorldViewCorner();
  p.kind = PlannedDraw::kLandArt;
  p.landArt = g;
  p.x = t->screenRect.left - corner.x;
  p.y = t->screenRect.top - corner.y;
  p.gray = PlayerIsDead() || (IsRangeDisplayOn() && !t->IsInUpdateRange());
  return p;
}

void DrawPlanned(const PlannedDraw& p, const WorldRect& r) {
  if (p.setsHue) CurrentHueIndex = p.hueIndex;
  const GumpRect clip = ToClip(r);
  if (p.kind == PlannedDraw::kLandArt) {
    if (p.gray) BlitLandTileGray(p.landArt, p.x, p.y, clip);
    else BlitLandTile(p.landArt, p.x, p.y, clip);
    return;
  }
  if (p.kind != PlannedDraw::kRleArt) return;
  auto blit = [&](int32_t x, int32_t y) {
    if (p.circle) DrawRleSpriteThroughCircle(p.op, p.art, clip, x, y);
    else if (p.clipped) BlitRleImageClipped(p.op, p.art, clip, x, y);
    else BlitRleImage(p.op, p.art, x, y);
  };
  blit(p.x, p.y);
  if (p.pile) blit(p.x + 5, p.y + 5);
}

GumpRect Intersect(const GumpRect& a, const GumpRect& b) {
  return GumpRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
}

// The bounds of the pixels a plan may write, within `cut` (the rectangle
// cut to the target); for art drawn uncut, within `target` instead.
GumpRect PlannedBounds(const PlannedDraw& p, const GumpRect& cut, const GumpRect& target) {
  if (p.kind == PlannedDraw::kLandArt) return Intersect(GumpRect{p.x, p.y, p.x + 44, p.y + 43}, cut);
  if (p.kind != PlannedDraw::kRleArt) return GumpRect{};
  const int32_t grow = p.pile ? 5 : 0;
  const GumpRect art{p.x, p.y, p.x + p.art->width + grow, p.y + p.art->height + grow};
  return Intersect(art, p.clipped || p.circle ? cut : target);
}

// Adds rows [top, bottom) to `coverage`, row y writing columns
// [rowLeft(y), rowRight(y)) cut to `c`; rows that write the same columns
// one after the other go in as one rectangle.
template <class Left, class Right>
void AddRows(PixelCoverage& coverage, const GumpRect& c, Left rowLeft, Right rowRight) {
  int32_t from = c.top, left = 0, right = 0;
  for (int32_t y = c.top; y < c.bottom; ++y) {
    const int32_t l = std::max(rowLeft(y), c.left), r = std::min(rowRight(y), c.right);
    if (y != from && (l != left || r != right)) {
      coverage.AddRect(left, from, right, y);
      from = y;
    }
    left = l;
    right = r;
  }
  if (from < c.bottom) coverage.AddRect(left, from, right, c.bottom);
}

// Records in `coverage` the pixels the plan writes whatever lies under them,
// when they are known exactly: land art (its stored diamond, grey or not)
// and art copied plainly whose rows are one run each (every pixel of a run is
// stored, zeros too). Anything else records nothing. Only rows [top,
// bottom) are recorded: the caller knows the others covered already.
void AddPlannedCover(const PlannedDraw& p, const GumpRect& cut, const GumpRect& target,
                     int32_t top, int32_t bottom, PixelCoverage& coverage) {
  const GumpRect rows{cut.left, top, cut.right, bottom};
  if (p.kind == PlannedDraw::kLandArt) {
    if (GetArtWithFallback(p.landArt) == nullptr) return;  // draws nothing
    const GumpRect c = Intersect(Intersect(GumpRect{p.x, p.y, p.x + 44, p.y + 43}, cut), rows);
    AddRows(coverage, c, [&](int32_t y) { return p.x + LandRowStart[y - p.y]; },
            [&](int32_t y) { return p.x + LandRowEnd[y - p.y]; });
    return;
  }
  if (p.kind != PlannedDraw::kRleArt || p.op != SpanCopy || p.circle || p.pile ||
      p.art->singleRuns == nullptr)
    return;
  GumpRect c = Intersect(GumpRect{p.x, p.y, p.x + p.art->width, p.y + p.art->height},
                         p.clipped ? cut : target);
  c.top = std::max(c.top, top);
  c.bottom = std::min(c.bottom, bottom);
  const RleSingleRun* runs = p.art->singleRuns;
  AddRows(coverage, c, [&](int32_t y) { return p.x + runs[y - p.y].start; },
          [&](int32_t y) { return p.x + runs[y - p.y].start + runs[y - p.y].length; });
}

bool g_Occlusion = true;
int32_t g_PassedOver = 0;

// One object the walk meets, in walk order.
struct DrawStep {
  enum How : uint8_t {
    kAsItDraws,  // drawn by its kind's drawing when its turn comes
    kHiddenTranslucent,  // hidden, shown translucent: drawn with its tile's flags changed
    kPlanned,    // drawn from `plan`
    kBounded,    // drawn by its kind's drawing, within `bounds`
  };
  CWorldObject* object = nullptr;
  How how = kAsItDraws;
  bool skip = false;
  // Rows [top, bottom) of the target the plan is drawn in: the rows outside
  // hold nothing that a later draw leaves showing.
  int32_t top = 0, bottom = 0;
  PlannedDraw plan;
  GumpRect bounds;  // kBounded: holds every pixel the draw may write
};

// Stretched land writes only within the box of its corners' screen points,
// which lie at most a pixel above its screen rectangle's top and below its
// bottom, and two right of its right (the box is taken a little wider all
// round). Its draw keeps nothing but a cache of drawn tiles keyed by all
// that they depend on, so passing it over changes no other draw.
GumpRect StretchedLandBounds(const CStretchedLandTile* t, const GumpRect& cut) {
  const WorldScreenPoint corner = WorldViewCorner();
  const WorldRect& s = t->screenRect;
  return Intersect(GumpRect{s.left - corner.x - 2, s.top - corner.y - 2, s.right - corner.x + 4,
                            s.bottom - corner.y + 3},
                   cut);
}

// Whether a plan's draw writes each row as it would with the rows above
// and below cut away: the plain copies of art and land.
bool DrawsRowByRow(const PlannedDraw& p) {
  return p.kind == PlannedDraw::kLandArt ||
         (p.kind == PlannedDraw::kRleArt && p.op == SpanCopy && !p.circle && !p.pile);
}

// Below this many pixels (the small rectangles a moving object or a changed
// tile marks) gathering the walk first costs more than passing over can
// save: the walk draws every object as it meets it.
constexpr int64_t kMinCoveredArea = 64 * 64;

}  // namespace

void SetDrawWalkOcclusion(bool on) { g_Occlusion = on; }
bool DrawWalkOcclusion() { return g_Occlusion; }
int32_t DrawWalkPassedOver() { return g_PassedOver; }

// ---- the walk ----

// Every object meeting the rectangle is drawn back to front (the cell
// order, then each cell's list), but one whose every pixel a later draw of
// the same walk overwrites regardless of what lies under it is passed over:
// the picture is the same, and most of a dense scene's writes go. Of a
// plain copy, only the rows with something left showing are written. Only
// statics, items and land are passed over, and only plain copies of art and
// flat land count as overwriting; the other kinds draw as they always do,
// and a kind that draws itself turns the passing over off for the walk
// (every object is then drawn as it draws when its turn comes), as nothing
// tells what its draw changes. Small rectangles are drawn plainly.
void DrawWorldObjectsInRect(const WorldRect& r, bool setTarget) {
  if (setTarget) {
    EnsureBackBuffer();
    SetBlitTarget(ScreenBufferPixels(), ScreenBufferWidth(), ScreenBufferHeight());
  }
  const BlitTarget& target = GetBlitTarget();
  if (g_RoofState.underground && target.base != nullptr) {
    const int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, target.height);
    const int32_t left = std::max(r.left, 0), right = std::min(r.right, target.pitch);
    for (int32_t row = top; row < bottom && left < right; ++row)
      std::fill_n(target.base + size_t(row) * size_t(target.pitch) + size_t(left), right - left,
                  uint16_t(0));
  }
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t top = r.top + corner.y, bottom = r.bottom + corner.y;
  const int32_t left = r.left + corner.x, right = r.right + corner.x;
  const GumpRect targetRect{0, 0, target.pitch, target.height};
  const GumpRect cut = Intersect(ToClip(r), targetRect);
  // A walk started from within a draw (none does today) draws plainly: the
  // steps of the outer walk are kept in one place.
  static bool walking = false;
  const bool plan = g_Occlusion && !walking && target.base != nullptr &&
                    int64_t(cut.right - cut.left) * int64_t(cut.bottom - cut.top) >= kMinCoveredArea;
  static std::vector<DrawStep> steps;
  if (plan) steps.clear();
  if (!walking) g_PassedOver = 0;
  bool foreign = false;
  // The objects lie scattered in memory: the first one of a cell a few
  // places ahead, and the next one of the list while one is drawn, are
  // asked for early, so that their lines are there when the walk reaches
  // them (hints only; the walk reads the lists as they are). The lines
  // asked for span what the draw of a static reads of it, its tile and hue
  // fields and its draw-mode bits at the end included.
  // Of a strip (the edge a scroll uncovers) most objects of the cells it
  // meets lie beside it: only the lines its list link and its rectangle
  // stand in are asked for.
  const bool strip = std::min(cut.right - cut.left, cut.bottom - cut.top) < 64;
  auto fetch = [strip](const CWorldObject* e) {
    const char* at = reinterpret_cast<const char*>(e);
    if (strip) {
      __builtin_prefetch(&e->cellNext);
      __builtin_prefetch(&e->screenRect);
      return;
    }
    for (size_t line = 0; line < sizeof(CStaticObject); line += 64) __builtin_prefetch(at + line);
    __builtin_prefetch(at + sizeof(CStaticObject) - 1);
  };
  constexpr int32_t kAhead = 6;
  // Only the cells whose bound meets the rectangle are visited: a cell
  // none of whose objects meets it would be passed over whole. Nothing a
  // walk draws links or cuts an object, so the cells found first serve.
  std::array<uint16_t, kCellOrderCount> cells;
  const int32_t cellCount = CellsMeetingInWalkOrder(WorldRect{left, top, right, bottom}, cells.data());
  for (int32_t i = 0; i < cellCount; ++i) {
    if (i + kAhead < cellCount) {
      const uint16_t ahead = cells[size_t(i + kAhead)];
      if (const CWorldObject* head = CellHead(ahead & 63, ahead >> 6)) fetch(head);
    }
    const int32_t cx = cells[size_t(i)] & 63, cy = cells[size_t(i)] >> 6;
    for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) {
      if (e->cellNext) fetch(e->cellNext);
      const WorldRect& s = e->screenRect;
      if (s.top > bottom || s.bottom < top || s.left > right || s.right < left) continue;
      DrawStep::How how = DrawStep::kAsItDraws;
      if (e->IsHiddenFromView()) {
        if (!e->IsGameObject() || !(e->GetTileFlags() & 0x20000u)) continue;
        how = DrawStep::kHiddenTranslucent;
      }
      if (!plan) {
        if (how == DrawStep::kAsItDraws) {
          DrawWorldObject(e, r);
          continue;
        }
        auto* object = static_cast<CStaticObject*>(e);
        TileFlagsScope scope(object->displayGraphic + object->increment, TileFlagsScope::kAddTranslucent);
        DrawWorldObject(e, r);
        continue;
      }
      DrawStep& step = steps.emplace_back();
      step.object = e;
      step.how = how;
      if (how != DrawStep::kAsItDraws) continue;
      switch (e->DrawKind()) {
        case WorldDrawKind::kStatic:
          step.how = DrawStep::kPlanned;
          step.plan = PlanStatic(static_cast<CStaticObject*>(e), r);
          break;
        case WorldDrawKind::kLand:
          step.how = DrawStep::kPlanned;
          step.plan = PlanLand(static_cast<CLandTile*>(e));
          break;
        case WorldDrawKind::kStretchedLand:
          step.how = DrawStep::kBounded;
          step.bounds = StretchedLandBounds(static_cast<CStretchedLandTile*>(e), cut);
          break;
        case WorldDrawKind::kOwn: foreign = true; break;
        default: break;
      }
    }
  }
  if (!plan) return;
  walking = true;
  // From the last draw back: a planned draw none of whose pixels is left
  // uncovered is passed over; the others add what they overwrite whole.
  if (!foreign) {
    static PixelCoverage coverage;
    coverage.Reset(cut);
    for (size_t i = steps.size(); i-- > 0;) {
      DrawStep& step = steps[i];
      if (step.how == DrawStep::kBounded) {
        if (coverage.Covers(step.bounds)) {
          step.skip = true;
          ++g_PassedOver;
        }
        continue;
      }
      if (step.how != DrawStep::kPlanned || step.plan.kind == PlannedDraw::kNothing) continue;
      const GumpRect bounds = PlannedBounds(step.plan, cut, targetRect);
      int32_t top = 0, bottom = 0;
      if (!coverage.UncoveredRows(bounds, &top, &bottom)) {
        step.skip = true;
        ++g_PassedOver;
        continue;
      }
      // Rows outside [top, bottom) are covered: what the plan would write
      // there needs no recording, and a plain copy need not write it (cut
      // to the rectangle, which is what the draw's own cut amounts to
      // there).
      AddPlannedCover(step.plan, cut, targetRect, top, bottom, coverage);
      if (DrawsRowByRow(step.plan) && (top > bounds.top || bottom < bounds.bottom)) {
        step.plan.clipped = true;
        step.top = top;
        step.bottom = bottom;
      } else {
        step.top = r.top;
        step.bottom = r.bottom;
      }
    }
  }
  for (const DrawStep& step : steps) {
    const bool planned = step.how == DrawStep::kPlanned || step.how == DrawStep::kBounded;
    switch (foreign && planned ? DrawStep::kAsItDraws : step.how) {
      case DrawStep::kPlanned:
        if (!step.skip) {
          WorldRect rows = r;
          rows.top = std::max(r.top, step.top);
          rows.bottom = std::min(r.bottom, step.bottom);
          DrawPlanned(step.plan, rows);
        } else if (step.plan.setsHue) CurrentHueIndex = step.plan.hueIndex;
        break;
      case DrawStep::kBounded:
        if (!step.skip) DrawWorldObject(step.object, r);
        break;
      case DrawStep::kAsItDraws: DrawWorldObject(step.object, r); break;
      case DrawStep::kHiddenTranslucent: {
        auto* object = static_cast<CStaticObject*>(step.object);
        TileFlagsScope scope(object->displayGraphic + object->increment, TileFlagsScope::kAddTranslucent);
        DrawWorldObject(step.object, r);
        break;
      }
    }
  }
  walking = false;
}

// ---- statics and items ----

void DrawStatic(CStaticObject* o, const WorldRect& r) { DrawPlanned(PlanStatic(o, r), r); }

// ---- placement preview parts ----

// A part of a tagged preview shows translucent; an untagged one plain, with
// none of its tile's effects.
void DrawPreviewPart(CPreviewPart* p, const WorldRect& r) {
  TileFlagsScope scope(p->displayGraphic + p->increment,
                       p->tag != 0 ? TileFlagsScope::kAddTranslucent : TileFlagsScope::kClear);
  DrawStatic(p, r);
}

// ---- flat land ----

void DrawLand(CLandTile* t, const WorldRect& r) { DrawPlanned(PlanLand(t), r); }

// ---- stretched land ----

void DrawStretchedLand(CStretchedLandTile* t, const WorldRect& r) {
  int32_t g = int32_t(t->landGraphic & 0x3FFF);
  if (g_TexErrDefRemap && g_TexErrDefRemap->Contains(g)) g = g_TexErrDefRemap->Lookup(g, 0) & 0x3FFF;
  if (t->backFacing || g == 2) return;
  const LandTileEntry* entry = GetLandTileEntry(g);
  if (entry == nullptr || entry->textureId == 0 || entry->textureId >= 0x4000) return;
  int32_t length = 0;
  const uint8_t* texture = GetIndexedRecord(kSlotTexIdx, kSlotTexMaps, entry->textureId, &length, nullptr);
  // The record's length tells the texture's size; any other length is no texture.
  int32_t sizeIndex = -1;
  if (texture && length == 64 * 64 * 2) sizeIndex = 0;
  else if (texture && length == 128 * 128 * 2) sizeIndex = 1;
  if (sizeIndex < 0) return;
  const uint8_t* texels = texture;
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t L = t->screenRect.left - corner.x, D = t->depthKey * 22 - corner.y;
  StretchedVertex v[4] = {{L + 22, D - 4 * t->corners[0] - 1, 1},
                          {L + 46, D - 4 * t->corners[1] + 22, 2},
                          {L + 23, D - 4 * t->corners[2] + 45, 3},
                          {L, D - 4 * t->corners[3] + 22, 4}};
  const bool gray = PlayerIsDead() || (IsRangeDisplayOn() && !t->IsInUpdateRange());
  const BlitTarget& target = GetBlitTarget();
  const GumpRect clip = ToClip(r);
  auto draw = [&](const int32_t* tri) {
    const StretchedVertex vs[3] = {v[tri[0]], v[tri[1]], v[tri[2]]};
    const int32_t levels[3] = {t->cornerLight[tri[0]], t->cornerLight[tri[1]], t->cornerLight[tri[2]]};
    if (gray) DrawStretchedLandTriangleGray(target.base, texels, sizeIndex, vs, levels, clip);
    else DrawStretchedLandTriangle(target.base, texels, sizeIndex, vs, levels, clip);
  };
  if (g_RoofState.underground) {
    if (t->corners[t->highestA] <= g_RoofState.undergroundCutZ) draw(t->triangleA);
    if (t->corners[t->highestB] <= g_RoofState.undergroundCutZ) draw(t->triangleB);
    return;
  }
  const StretchedVertex a[3] = {v[t->triangleA[0]], v[t->triangleA[1]], v[t->triangleA[2]]};
  const int32_t levelsA[3] = {t->cornerLight[t->triangleA[0]], t->cornerLight[t->triangleA[1]],
                              t->cornerLight[t->triangleA[2]]};
  if (t->corners[0] == t->corners[1] && t->corners[1] == t->corners[2] && t->corners[3] - t->corners[0] > 20) v[0].x += 1;
  const StretchedVertex b[3] = {v[t->triangleB[0]], v[t->triangleB[1]], v[t->triangleB[2]]};
  const int32_t levelsB[3] = {t->cornerLight[t->triangleB[0]], t->cornerLight[t->triangleB[1]],
                              t->cornerLight[t->triangleB[2]]};
  DrawStretchedLandTile(target.base, texels, sizeIndex, gray, a, levelsA, b, levelsB, clip);
}
