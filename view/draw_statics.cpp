// The draw walk and the drawing of land, statics and items.
#include "view/object_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/config.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/remap.h"
#include "ui/screen.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/land_blit.h"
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

// ---- the walk ----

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
  const uint16_t* order = CellOrder();
  const int32_t baseX = GridWindowX(), baseY = GridWindowY();
  auto meets = [&](const WorldRect& b) {
    return !(b.top > bottom || b.bottom < top || b.left > right || b.right < left);
  };
  // The objects lie scattered in memory: the first one of a cell a few
  // places ahead, and the next one of the list while one is drawn, are
  // asked for early, so that their lines are there when the walk reaches
  // them (hints only; the walk reads the lists as they are). The lines
  // asked for span what the draw of a static reads of it, its tile and hue
  // fields and its draw-mode bits at the end included.
  auto fetch = [](const CWorldObject* e) {
    const char* at = reinterpret_cast<const char*>(e);
    for (size_t line = 0; line < sizeof(CStaticObject); line += 64) __builtin_prefetch(at + line);
    __builtin_prefetch(at + sizeof(CStaticObject) - 1);
  };
  constexpr int32_t kAhead = 6;
  for (int32_t i = 0; i < kCellOrderCount; ++i) {
    if (i + kAhead < kCellOrderCount) {
      const int32_t ax = baseX + (order[i + kAhead] & 63), ay = baseY + (order[i + kAhead] >> 6);
      if (meets(CellBound(ax, ay))) {
        if (const CWorldObject* head = CellHead(ax, ay)) fetch(head);
      }
    }
    const int32_t cx = (baseX + (order[i] & 63)) & 63;
    const int32_t cy = (baseY + (order[i] >> 6)) & 63;
    // A cell none of whose objects meets the rectangle is passed over
    // without reading its list.
    if (!meets(CellBound(cx, cy))) continue;
    for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) {
      if (e->cellNext) fetch(e->cellNext);
      const WorldRect& s = e->screenRect;
      if (s.top > bottom || s.bottom < top || s.left > right || s.right < left) continue;
      if (!e->IsHiddenFromView()) {
        DrawWorldObject(e, r);
        continue;
      }
      if (!e->IsGameObject() || !(e->GetTileFlags() & 0x20000u)) continue;
      auto* object = static_cast<CStaticObject*>(e);
      TileFlagsScope scope(object->displayGraphic + object->increment, TileFlagsScope::kAddTranslucent);
      DrawWorldObject(e, r);
    }
  }
}

// ---- statics and items ----

void DrawStatic(CStaticObject* o, const WorldRect& r) {
  int32_t hue = NormalizeHue(o->displayHue);
  HouseDesignManager* design = GetEnvironment().houseDesign;
  const int32_t designerHue = design ? design->GetMarkerHue(o) : -1;
  if (designerHue != -1) hue = designerHue;
  if (IsIgnoredGraphic(o->displayGraphic)) return;
  const bool gray = (o->IsItem() && (static_cast<const CItem*>(o)->statusFlags & 0x80)) ||
                    PlayerIsDead();
  const int32_t artId = StaticArtId(o);
  const int32_t tile = o->displayGraphic + o->increment;
  const uint32_t tileFlags = StaticTileFlags(tile);
  if (tileFlags & 0x10000u) return;
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t vx = o->screenRect.left - corner.x, vy = o->screenRect.top - corner.y;
  const GumpRect clip = ToClip(r);
  const auto* art = artId >= 0 ? static_cast<const ArtRleImage*>(GetArtImage(artId)) : nullptr;
  if (art == nullptr) {
    if (gray) BlitLandTileGray(0, vx, vy, clip);
    else BlitLandTile(0, vx, vy, clip);
    return;
  }
  if (hue > 60000) return;
  const bool pile = o->IsDrawnAsPile();
  const bool clipped = pile || vx < r.left || vy < r.top ||
                       o->screenRect.right - corner.x > r.right ||
                       o->screenRect.bottom - corner.y > r.bottom;
  if ((IsRangeDisplayOn() && !o->IsInUpdateRange()) || gray) hue = 995;
  const bool highlighted =
      GetHighlightedObject() == o ||
      (o->IsItem() && g_PlayerObject != nullptr && o->serial == g_PlayerObject->hoveredSerial &&
       o->serial != 0);
  CurrentHueIndex = highlighted ? 53 : (hue & 0x3FFF) - 1;
  uint32_t mode = (gray || designerHue != -1) ? 0 : (tileFlags & 0x60008u);
  if (hue != 0 || highlighted) mode |= 2;
  // Blood is told apart only where an option treats it otherwise.
  if (hue == 0 && (g_Config.censorBlood || g_Config.omitBlood) && o->IsBlood()) {
    if (g_Config.censorBlood) mode = 0x10;
    if (g_Config.omitBlood) mode = o->IsBloodRecolouredWhenOmitted() ? 0x10 : 0x20;
  }
  mode |= o->drawModeBits;
  if (mode & 0x4) return;
  const SpanOp op = SpanForMode(mode);
  // The cheap tests first: most statics stand outside the circle.
  const bool circle = op != SpanTranslucentLight && IsInCircleTrans(o) &&
                      GetBoolOption(u"UseCircleTrans") && !(design && design->IsActiveForPlayer());
  auto blit = [&](int32_t x, int32_t y) {
    if (circle) DrawRleSpriteThroughCircle(op, art, clip, x, y);
    else if (clipped) BlitRleImageClipped(op, art, clip, x, y);
    else BlitRleImage(op, art, x, y);
  };
  blit(vx, vy);
  if (pile) blit(vx + 5, vy + 5);
}

// ---- placement preview parts ----

// A part of a tagged preview shows translucent; an untagged one plain, with
// none of its tile's effects.
void DrawPreviewPart(CPreviewPart* p, const WorldRect& r) {
  TileFlagsScope scope(p->displayGraphic + p->increment,
                       p->tag != 0 ? TileFlagsScope::kAddTranslucent : TileFlagsScope::kClear);
  DrawStatic(p, r);
}

// ---- flat land ----

void DrawLand(CLandTile* t, const WorldRect& r) {
  int32_t g = int32_t(t->landGraphic & 0x3FFF);
  if (g_ArtDefRemap && g_ArtDefRemap->Contains(g)) g = g_ArtDefRemap->Lookup(g, 0) & 0x3FFF;
  if (g == 2) return;
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t vx = t->screenRect.left - corner.x, vy = t->screenRect.top - corner.y;
  if (PlayerIsDead() || (IsRangeDisplayOn() && !t->IsInUpdateRange()))
    BlitLandTileGray(g, vx, vy, ToClip(r));
  else
    BlitLandTile(g, vx, vy, ToClip(r));
}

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
