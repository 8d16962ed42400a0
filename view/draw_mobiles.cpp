// Drawing and hit tests of mobiles, the player and corpses from their
// animation frames, with shadow, mount and worn layers.
#include "view/object_draw.h"

#include <algorithm>
#include <cstdlib>

#include "core/config.h"
#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/options.h"
#include "core/remap.h"
#include "net/login_state.h"
#include "net/shards.h"
#include "view/anim_blit.h"
#include "ui/art_image.h"
#include "ui/cursor.h"
#include "view/world_view.h"
#include "ui/blit.h"
#include "view/circle_trans.h"
#include "world/equip_layers.h"
#include "world/animation_frames.h"
#include "world/cell_grid.h"
#include "world/picking.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/walk.h"
#include "world/world_draw.h"
#include "world/effects.h"
#include "world/mobile_frames.h"
#include "view/sitting.h"

using namespace mobile_frames;

bool g_SliceDrawing = false;
uint32_t PageQueueCallerSerial = kNoPageQueueCaller;

namespace {

constexpr uint16_t kGreyHue = 995;
// Mobiles the shard flagged (0xC4); the hue stays even on the dead.
constexpr uint16_t kFlaggedHue = 8;
// The page-queue caller on show; the flagged caller.
constexpr uint16_t kCallerHue = 53;
constexpr uint16_t kFlaggedCallerHue = 368;

bool PlayerIsDead() { return g_PlayerObject != nullptr && g_PlayerObject->IsDead(); }

// When nothing has set the current shard entry, the main connection's
// becomes current.
void AdoptMainShardEntry() {
  if (g_CurrentShardEntry == nullptr) g_CurrentShardEntry = MainShardEntry();
}

GumpRect ToClip(const WorldRect& r) { return GumpRect{r.left, r.top, r.right, r.bottom}; }

// Draws the mobile's picture; false when the drawing ended early (no frame,
// or a worn layer's frame without runs), which leaves out the effects too.
bool DrawMobileBody(CMobile* m, const WorldRect& dirty, bool player);

// The effects attached to the mobile, in creation order, each centred on
// the middle of its screen rectangle; a missing art ends the walk.
void DrawAttachedEffects(const CMobile* m, const WorldRect& dirty) {
  const int32_t cx = (m->screenRect.left + m->screenRect.right) >> 1;
  const int32_t cy = (m->screenRect.top + m->screenRect.bottom) >> 1;
  for (const CMissileGump* e = FirstAttachedEffect(m); e; e = e->nextAttached) {
    const auto* art = static_cast<const ArtRleImage*>(GetArtImage(e->currentGraphic + 0x4000));
    if (art == nullptr) break;
    const int32_t left = cx - (art->width >> 1), top = cy - (art->height >> 1);
    const WorldRect dest{left, top, left + art->width, top + art->height};
    DrawStaticArtCentered(e->currentGraphic, e->angle, dest, dirty, e->hue, e->renderMode);
  }
}

void DrawMobileOrPlayer(CMobile* m, const WorldRect& dirty, bool player) {
  if (DrawMobileBody(m, dirty, player)) DrawAttachedEffects(m, dirty);
}

bool DrawMobileBody(CMobile* m, const WorldRect& dirty, bool player) {
  int32_t baseHue = NormalizeHue(m->hue);
  const int32_t body = GhostMapped(m->graphic);
  // A body that body.def substitutes shows the entry's hue, the player's as
  // well as every other mobile's.
  if (baseHue == 0 && g_BodyDefRemap) {
    if (const DefRemapEntry* e = g_BodyDefRemap->FindEntry(m->graphic)) baseHue = e->trailing;
  }
  if (body >= 1000) return false;
  if (!player) AdoptMainShardEntry();
  if (IsSittingOnChair(m)) {
    DrawSittingMobile(m, dirty);
    return true;
  }
  const bool hidden = (m->statusFlags & 0x80) != 0;
  const bool dead = m->IsDead();
  int32_t chosen = -1;
  bool fixedHue = false;
  if (!player) {
    const bool warOrTarget = TargetingFlag || (g_PlayerObject && g_PlayerObject->warMode);
    if ((warOrTarget && GetHighlightedObject() == m) ||
        (m->serial != 0 && m->serial == GetAttackTargetSerial()) ||
        (g_PlayerObject && m->serial != 0 && g_PlayerObject->hoveredSerial == m->serial))
      chosen = GetNotorietyHue(m);
    if (hidden) chosen = kGreyHue;
    ApplyShardForcedHue(m->serial, chosen, fixedHue);
  }
  const int32_t ax = (m->x - m->y + FacetWidth()) * 22 + 1;
  int32_t stepX = 0, stepY = 0;
  if (player) GetPlayerStepOffset(stepX, stepY);
  const int32_t X = player ? ax + stepX : ax - m->pixelOffsetX;
  const int32_t Y = player ? m->anchorY + stepY : m->anchorY - m->pixelOffsetY;
  WorldRect K = dirty;
  if (!g_SliceDrawing && MobileMakesSlices(m))
    K.bottom = std::min(K.bottom, m->anchorY - WorldViewCorner().y);
  const GumpRect clip = ToClip(K);
  Pose pose = PoseOf(m);
  const bool mir = Mirrored(pose.direction);
  int32_t riderAction = pose.action;
  const AnimFrameView* f = FrameOf(m, body, pose, &riderAction, true);
  if (f == nullptr || !AnimFrameHasRuns(*f)) return false;
  // After a mount the rider's hue takes the death rule even when fixed.
  auto bodyHue = [&](bool afterMount) -> int32_t {
    if (player) return hidden ? kGreyHue : baseHue;
    int32_t h = chosen >= 0 ? chosen : baseHue;
    if ((PlayerIsDead() || dead) && (!fixedHue || afterMount)) h = kGreyHue;
    return h;
  };
  int32_t H = bodyHue(false);
  const bool shadowed = HasShadow(body) && (!player || (!hidden && !dead));
  if (shadowed) DrawAnimFrameShadow(mir, X, Y, clip, *f);
  int32_t r = 0;
  Mount mount;
  if (MountOf(m, riderAction, mount)) {
    r = mount.raise;
    if (mount.action != 13) {
      if (const AnimFrameView* mf = FrameOf(m, mount.body, MountPose(pose, mount.action), nullptr, false)) {
        DrawAnimFrameShadow(mir, X, Y, clip, *mf);
        int32_t mountHue = chosen >= 0 ? chosen : mount.hue;
        if (player) mountHue = hidden ? kGreyHue : mount.hue;
        DrawAnimFrameHued(mir, uint16_t(mountHue), X, Y, clip, *mf);
      }
    }
    // The frame view is shared: fetch the rider's frame again.
    f = FrameOf(m, body, pose, nullptr, true);
    if (f == nullptr) return false;
    H = bodyHue(true);
  }
  DrawAnimFrameHued(mir, uint16_t(H), X, Y - r, clip, *f);
  if (!IsHumanBody(body)) return true;
  const uint8_t* order = LayerDrawOrder(pose.direction, UsesSecondLayerOrder(m));
  const bool onlyShroud =
      dead || (player && m->layers[22] && m->layers[22]->graphic == 8270);
  for (int32_t position = 1; position < 25; ++position) {
    const int32_t layer = order[position];
    if (layer == 21) continue;
    if (onlyShroud && layer != 22) continue;
    CItem* item = m->layers[layer];
    if (item && IsEquipLayerHidden(layer, m->layers)) continue;
    if (!item && !player) item = BorrowedFromCorpse(m, layer);
    if (!item) continue;
    uint16_t E = NormalizeHue(item->hue);
    const int32_t a = LayerAnim(body, layer, item, player ? nullptr : m->layers[3], &E);
    if (a == 0) continue;
    const AnimFrameView* lf = FrameOf(m, a, pose, nullptr, false);
    if (!lf) continue;
    if (!AnimFrameHasRuns(*lf)) return false;
    int32_t hue;
    if (player) {
      hue = hidden ? kGreyHue : E;
    } else {
      hue = chosen >= 0 ? chosen : E;
      if ((PlayerIsDead() || dead) && !fixedHue) hue = kGreyHue;
    }
    if (hue != kGreyHue && (StaticTileFlags(item->displayGraphic) & 0x40000u)) hue |= 0x8000;
    DrawAnimFrameHued(mir, uint16_t(hue), X, Y - r, clip, *lf);
  }
  return true;
}

}  // namespace

void ApplyShardForcedHue(uint32_t serial, int32_t& chosen, bool& fixed) {
  if (serial == 0) return;
  if (IsInObjectFlagSet(serial)) {
    chosen = kFlaggedHue;
    fixed = true;
  }
  if (PageQueueCallerSerial != kNoPageQueueCaller && serial == PageQueueCallerSerial) {
    chosen = chosen == kFlaggedHue ? kFlaggedCallerHue : kCallerHue;
    fixed = true;
  }
}

void DrawMobile(CMobile* mobile, const WorldRect& dirty) { DrawMobileOrPlayer(mobile, dirty, false); }
void DrawPlayerMobile(CPlayerMobile* player, const WorldRect& dirty) {
  DrawMobileOrPlayer(player, dirty, true);
}

// ---- draw slices ----

void DrawSlice(CDrawSliceProxy* slice, const WorldRect& dirty) {
  if (slice->target == nullptr) return;
  const WorldScreenPoint corner = WorldViewCorner();
  WorldRect r = dirty;
  r.top = std::max(r.top, slice->bandTop - corner.y);
  r.bottom = std::min(r.bottom, slice->bandBottom - corner.y);
  if (r.top >= r.bottom) return;
  const bool saved = g_SliceDrawing;
  g_SliceDrawing = true;
  DrawWorldObject(slice->target, r);
  g_SliceDrawing = saved;
}

// ---- corpses ----

void DrawCorpse(CCorpse* c, const WorldRect& dirty) {
  const int32_t body = c->amount;
  int32_t hue = NormalizeHue(c->hue);
  if (hue == 0 && g_CorpseDefRemap) {
    if (const DefRemapEntry* e = g_CorpseDefRemap->FindEntry(body)) hue = e->trailing;
  }
  if (body >= 1000 || IsInDeathRemap(c->serial, 0)) return;
  if (c->statusFlags & 0x80) hue = kGreyHue;
  const int32_t X = (c->x - c->y + FacetWidth()) * 22 + 1, Y = c->anchorY;
  WorldRect K = dirty;
  if (!g_SliceDrawing) K.bottom = std::min(K.bottom, c->anchorY - WorldViewCorner().y);
  const GumpRect clip = ToClip(K);
  AnimFrameView& view = CorpseView();
  if (!CorpseFrame(body, c->direction, view)) return;
  const bool mir = Mirrored(c->direction);
  DrawAnimFrameHued(mir, uint16_t(PlayerIsDead() ? kGreyHue : hue), X, Y, clip, view);
  if (!IsHumanBody(body)) return;
  const uint8_t* order = LayerDrawOrder(c->direction, CloakTakesSecondOrder(CorpseLayerItem(c, 13)));
  for (int32_t position = 0; position < 25; ++position) {
    const int32_t layer = order[position];
    if (layer == 21 || layer == 25) continue;
    const CItem* item = CorpseLayerItem(c, layer);
    if (!item) continue;
    int32_t a = TileAnimId(item->graphic);
    int32_t E = NormalizeHue(item->hue);
    if (g_BodyDefRemap && g_CorpseDefRemap && g_CorpseDefRemap->Contains(a)) {
      if (E == 0) {
        if (const DefRemapEntry* e = g_CorpseDefRemap->FindEntry(a)) E = e->trailing;
      }
      a = g_BodyDefRemap->Lookup(a, 0);
    }
    if (a < 400 || a > 999 || !CorpseFrame(a, c->direction, view)) continue;
    int32_t layerHue = E;
    if (PlayerIsDead()) layerHue = kGreyHue;
    else if (StaticTileFlags(item->displayGraphic) & 0x40000u) layerHue |= 0x8000;
    DrawAnimFrameHued(mir, uint16_t(layerHue), X, Y, clip, view);
  }
}

// ---- hit tests ----

bool MobileHitTest(CMobile* m, int32_t wx, int32_t wy) {
  if (IsSittingOnChair(m)) return SittingHitTest(m, wx, wy);
  const int32_t body = GhostMapped(m->graphic);
  if (body >= 1000) return false;
  const bool player = m->IsPlayer();
  const int32_t ax = (m->x - m->y + FacetWidth()) * 22 + 1;
  int32_t stepX = 0, stepY = 0;
  if (player) GetPlayerStepOffset(stepX, stepY);
  const int32_t X = player ? ax + stepX : ax - m->pixelOffsetX;
  const int32_t Y = player ? m->anchorY + stepY : m->anchorY - m->pixelOffsetY;
  const Pose pose = PoseOf(m);
  const bool mir = Mirrored(pose.direction);
  int32_t riderAction = pose.action;
  Mount mount;
  const bool mounted = MountOf(m, pose.action, mount);
  const int32_t r = mounted ? mount.raise : 0;
  const AnimFrameView* f = FrameOf(m, body, pose, &riderAction, true);
  if (f && AnimFrameHitTest(wx, wy, mir, X, Y - r, *f)) return true;
  if (!IsHumanBody(body)) return false;
  const uint8_t* order = LayerDrawOrder(pose.direction, UsesSecondLayerOrder(m));
  for (int32_t position = 0; position < 25; ++position) {
    const int32_t layer = order[position];
    if (layer == 21) continue;
    CItem* item = m->layers[layer];
    if (!item || IsEquipLayerHidden(layer, m->layers)) continue;
    const AnimFrameView* lf = nullptr;
    int32_t ay = Y - r;
    if (layer == 25) {
      if (!mounted || mount.action == 13) continue;
      lf = FrameOf(m, mount.body, MountPose(pose, mount.action), nullptr, false);
      ay = Y;
    } else {
      const int32_t a = LayerAnim(body, layer, item, player ? nullptr : m->layers[3], nullptr);
      if (a == 0) continue;
      lf = FrameOf(m, a, pose, nullptr, false);
    }
    if (lf && AnimFrameHitTest(wx, wy, mir, X, ay, *lf)) return true;
  }
  return false;
}

bool CorpseHitTest(CCorpse* c, int32_t wx, int32_t wy) {
  if (c->amount >= 1000) return false;
  AnimFrameView& view = CorpseView();
  if (!CorpseFrame(c->amount, c->direction, view)) return false;
  const int32_t X = (c->x - c->y + FacetWidth()) * 22 + 1;
  const int32_t Y = (c->x + c->y) * 22 - 4 * c->z + 20;
  return AnimFrameHitTest(wx, wy, Mirrored(c->direction), X, Y, view);
}

void InvalidateMobileLights(CMobile* mobile) {
  if (mobile == nullptr || !mobile->placed) return;
  for (int32_t layer = 0; layer <= 25; ++layer) {
    CItem* item = mobile->layers[layer];
    if (item && item->inLightList) InvalidateLightSourceRect(item);
  }
  // The see-through circle moves with the player.
  static const CachedBoolOption useCircle(u"UseCircleTrans");
  if (mobile->IsPlayer() && useCircle.Get()) {
    const GumpRect& box = GetCircleTrans().box;
    AddDirtyRect(box.left, box.top, box.right, box.bottom);
  }
}
