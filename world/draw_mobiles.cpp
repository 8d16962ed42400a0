// Screen rectangles and drawing of mobiles, the player and corpses from
// their animation frames, with shadow, mount and worn layers.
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
#include "services/page_queue.h"
#include "view/anim_blit.h"
#include "ui/art_image.h"
#include "view/cursor.h"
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
#include "view/sitting.h"

// Measures, draws and hit-tests mobiles, the player and corpses from their animation frames.
// UpdateScreenRect must run before Draw: it stores anchorY, the screen line of the feet, and the
// rectangle on which attached effects are centred. CMobile and CPlayerMobile share the same
// functions, with a flag choosing the player's rules. Measuring, drawing and hit testing each work
// out the anchor, mount and worn layers again, so a change to one usually needs the same change in
// the others. While this flag is false, slice-making mobiles and corpses are cut off at the anchor
// line.
bool g_SliceDrawing = false;

namespace {

constexpr uint16_t kGreyHue = 995;
// Mobiles the shard flagged (0xC4); the hue stays even on the dead.
constexpr uint16_t kFlaggedHue = 8;
// The page-queue caller on show; the flagged caller.
constexpr uint16_t kCallerHue = 53;
constexpr uint16_t kFlaggedCallerHue = 368;

bool PlayerIsDead() { return g_PlayerObject != nullptr && g_PlayerObject->IsDead(); }

// Maps four bodies to the one two numbers lower, so 402 uses the frames of 400; other bodies pass
// unchanged. The hue remap still looks up the unmapped graphic.
int32_t GhostMapped(int32_t body) {
  switch (body) {
    case 402: return 400;
    case 403: return 401;
    case 607: return 605;
    case 608: return 606;
    default: return body;
  }
}

// Asked both when measuring and when drawing, so a body without a shadow does not get the extra
// width for one either.
bool HasShadow(int32_t body) {
  switch (body) {
    case 21: case 52: case 95: case 150: case 151: case 221: return false;
    default: return true;
  }
}

// Without the type table no body counts as human, and then worn layers are neither measured, drawn
// nor hit.
bool IsHumanBody(int32_t body) { return g_MobTypeTable && g_MobTypeTable->IsHuman(body); }
bool IsAnimalBody(int32_t body) { return g_MobTypeTable && g_MobTypeTable->IsAnimal(body); }

// A missing tile entry gives 0, which the callers' lower limit of 400 for worn animations rejects.
int32_t TileAnimId(int32_t graphic) {
  const StaticTileEntry* e = GetStaticTileEntry(graphic);
  return e ? e->animId : 0;
}

// Directions 0 to 2 are drawn mirrored. The mask drops the higher bits: 0x82 counts as direction
// 2.
bool Mirrored(uint8_t direction) { return (direction & 7) <= 2; }

// The pose of a mobile or the player, as GetAnimationFrame takes it.
struct Pose {
  uint8_t direction = 0;
  int32_t walkCounter = 0;
  int32_t actionFrame = -1;
  int32_t action = 0;
  bool running = false;
};

Pose PoseOf(CMobile* m) {
  Pose p;
  // The top bit is dropped here; the running state travels in its own field.
  p.direction = uint8_t(m->direction & 0x7F);
  p.actionFrame = m->GetActionFrame();
  p.action = m->action;
  if (m->IsPlayer()) {
    // The player's walk counter is a global, where other mobiles carry their own.
    p.walkCounter = g_PlayerWalkFrame;
    p.running = m->running != 0;
  } else {
    p.walkCounter = m->walkFrame;
    p.running = m->running != 0;
  }
  return p;
}

const AnimFrameView* FrameOf(CMobile* m, int32_t body, const Pose& pose, int32_t* actionOut,
                             bool fallback) {
  // Works on copies, since GetAnimationFrame may change body, action and frame; the caller's pose
  // stays fit for the next layer. A caller that needs the action really used takes it from
  // actionOut. The returned view is shared, so its values must be used or copied before the next
  // fetch.
  int32_t b = body, action = pose.action, frame = pose.actionFrame;
  const AnimFrameRequest request{pose.direction, pose.walkCounter, 0, pose.running};
  const AnimFrameView* f = GetAnimationFrame(b, action, frame, request, m, nullptr, fallback);
  if (actionOut) *actionOut = action;
  return f;
}

// The mount's body, action and rider raise; false without a mount.
struct Mount {
  int32_t body = 0, action = 0, raise = 0;
  uint16_t hue = 0;
  const MountRiderRow* row = nullptr;
};

// Turns a rider's action into the mount's. For an animal body 23, 24 and 25 become 0, 1 and 2,
// while 30 becomes 13 and 7 stays 7. DrawMobileBody and MobileHitTest take 13 as a mount that is
// not shown.
int32_t MountActionFor(int32_t body, int32_t a) {
  if (IsAnimalBody(body)) {
    if (a == 5 || a == 6 || a == 25) return 2;
    if (a == 23) return 0;
    if (a == 24) return 1;
    // The table needs no null test here, because IsAnimalBody is true just when it exists.
    if (a >= 26 && a <= 29) return g_MobTypeTable->HasFlag4000(body) ? 2 : 5;
    return a > 12 ? 13 : a;
  }
  return a > 12 ? 13 : a;
}

// Gives the item graphic under which the rider row of a remapped body is looked up; bodies not
// listed share 16038.
int32_t SubstituteMountGraphic(int32_t remappedBody) {
  switch (remappedBody) {
    case 200: return 16031;
    case 226: return 16032;
    case 228: return 16033;
    case 204: return 16034;
    case 210: return 16035;
    case 218: return 16036;
    case 219: return 16037;
    default: return 16038;
  }
}

// The mount is the item on layer 25. Its graphic leads to a row with body and rider raise; without
// a row the tile's own animation is used, with no raise and the rider's action unchanged.
bool MountOf(const CMobile* m, int32_t riderAction, Mount& out) {
  const CItem* item = m->layers[25];
  if (item == nullptr) return false;
  const int32_t mountBody = GetMountBody(item->graphic);
  int32_t g = item->graphic;
  out.hue = NormalizeHue(item->hue);
  if (g_BodyDefRemap && g_BodyDefRemap->Contains(mountBody)) {
    g = SubstituteMountGraphic(g_BodyDefRemap->Lookup(mountBody, 0));
    // The remap's hue fills in for an uncoloured item alone; a hue of its own is kept.
    if (out.hue == 0) {
      if (const DefRemapEntry* e = g_BodyDefRemap->FindEntry(mountBody))
        out.hue = uint16_t(e->trailing);
    }
  }
  out.row = FindMountRiderRow(g);
  if (out.row) {
    out.body = out.row->body;
    out.raise = out.row->riderRaise;
    out.action = MountActionFor(out.body, riderAction);
  } else {
    out.body = TileAnimId(g);
    out.raise = 0;
    out.action = riderAction;
  }
  return true;
}

Pose MountPose(const Pose& rider, int32_t mountAction) {
  Pose p = rider;
  // Mount frames stop at 4: a rider on action frame 6 shows the mount's frame 4, while -1 passes
  // through.
  if (p.actionFrame > 4) p.actionFrame = 4;
  p.action = mountAction;
  return p;
}

// Grows the rectangle to the union of both and does not shrink it, so the order of calls does not
// matter.
void Include(WorldRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  r.left = std::min(r.left, left);
  r.top = std::min(r.top, top);
  r.right = std::max(r.right, right);
  r.bottom = std::max(r.bottom, bottom);
}

// The worn item's animation after the remaps, 0 when it is not drawn.
int32_t LayerAnim(int32_t body, int32_t layer, const CItem* item, const CItem* layer3,
                  uint16_t* hueInOut) {
  int32_t a = TileAnimId(item->graphic);
  if (g_BodyDefRemap && g_BodyDefRemap->Contains(a)) {
    // Callers that just measure pass no hue. An item's own hue goes before the remap's.
    if (hueInOut && *hueInOut == 0) {
      if (const DefRemapEntry* e = g_BodyDefRemap->FindEntry(a)) *hueInOut = uint16_t(e->trailing);
    }
    a = g_BodyDefRemap->Lookup(a, 0);
  }
  // Tested after the remap, so an animation moved into 400 to 999 is drawn and one moved out is
  // not.
  if (a < 400 || a > 999) return 0;
  // A layer 4 item of animation 487 to 489 changes to 431 when layer 3 shows 476, with hue 1175 if
  // it has none. The player's callers pass no layer 3 item, so this does not happen there.
  if (layer == 4 && layer3 && TileAnimId(layer3->graphic) == 476 && a >= 487 && a <= 489) {
    a = 431;
    if (hueInOut && *hueInOut == 0) *hueInOut = 1175;
  }
  return GetConvertedEquipAnim(body, a);
}

// A cloak of animation 921..925 is drawn right after the mount, before the
// rest, while the server speaks the newer protocol (or a direct server).
bool CloakTakesSecondOrder(const CItem* cloak) {
  if (!cloak) return false;
  const int32_t a = TileAnimId(cloak->graphic);
  return a >= 921 && a <= 925 && (GetCharacterListFlags().bit5 || IsDirectServerMode());
}

bool UsesSecondLayerOrder(const CMobile* m) { return CloakTakesSecondOrder(m->layers[13]); }

// The corpse keeps serials by layer; the item itself is searched in its contents. An item that has
// left the contents gives null, as does layer 0, which a draw order may hold.
CItem* CorpseLayerItem(const CCorpse* corpse, int32_t layer) {
  if (layer < 1 || layer > 26 || corpse->layerSerials[layer] == 0) return nullptr;
  for (CItem* c = corpse->contents; c; c = c->contentNext)
    if (c->serial == corpse->layerSerials[layer]) return c;
  return nullptr;
}

// While a mobile dies (serial bit 31) its corpse already holds what it
// wore: a layer it no longer has shows the corpse's item.
CItem* BorrowedFromCorpse(const CMobile* m, int32_t layer) {
  if (!(m->serial & 0x80000000u)) return nullptr;
  CItem* found = FindCorpseForDyingMobile(m->serial);
  if (!found || !found->IsCorpse()) return nullptr;
  return CorpseLayerItem(static_cast<const CCorpse*>(found), layer);
}

// When nothing has set the current shard entry, the main connection's
// becomes current.
void AdoptMainShardEntry() {
  if (g_CurrentShardEntry == nullptr) g_CurrentShardEntry = MainShardEntry();
}

GumpRect ToClip(const WorldRect& r) { return GumpRect{r.left, r.top, r.right, r.bottom}; }

// Shared by mobiles and the player; `player` selects the player's rules.
void UpdateMobileRect(CMobile* m, bool player) {
  // One tile is 22 pixels per step along each axis and one z unit is 4 pixels. At x 100, y 90,
  // draw z 10 the anchor line is 190 * 22 - 40 + 20 = 4160.
  const int32_t ax = (m->x - m->y + FacetWidth()) * 22 + 1;
  // Stored before the sitting case returns, because drawing reads it later.
  m->anchorY = (m->x + m->y) * 22 - 4 * m->GetDrawZ() + 20;
  if (IsSittingOnChair(m)) {
    UpdateSittingScreenRect(m);
    return;
  }
  int32_t stepX = 0, stepY = 0;
  if (player) GetPlayerStepOffset(stepX, stepY);
  // The signs differ: the player's step offset is added, other mobiles' pixel offsets are
  // subtracted. Drawing and hit testing must keep the same signs.
  const int32_t X = player ? ax + stepX : ax - m->pixelOffsetX;
  const int32_t Y = player ? m->anchorY + stepY : m->anchorY - m->pixelOffsetY;
  const int32_t body = GhostMapped(m->graphic);
  if (body >= 1000) {
    // Bodies from 1000 up are not drawn, so they get an empty rectangle at the anchor.
    m->screenRect = WorldRect{X, Y, X, Y};
    return;
  }
  Pose pose = PoseOf(m);
  const AnimFrameView* f = FrameOf(m, body, pose, nullptr, true);
  // Without a frame the previous rectangle and cell shift stay.
  if (f == nullptr) return;
  // Copied now, because the mount's fetch below reuses the shared view.
  const int32_t cx = f->centreX, cy = f->centreY, w = f->width, h = f->height;
  const bool mir = Mirrored(pose.direction);
  // The mount's rectangle, measured after the body's frame values are kept.
  Mount mount;
  bool hasMount = false;
  WorldRect mountRect;
  if (MountOf(m, pose.action, mount)) {
    const AnimFrameView* mf = FrameOf(m, mount.body, MountPose(pose, mount.action), nullptr, false);
    if (mf != nullptr) {
      hasMount = true;
      const int32_t ew = mount.row ? mount.row->extraWidth : 0;
      const int32_t eh = mount.row ? mount.row->extraHeight : 0;
      // The mount stands at the unraised anchor. Its width is extended by half again to the right:
      // a frame 60 wide with 10 extra gives 70 + 35 = 105.
      mountRect.left = X - (mir ? mf->width + ew - mf->centreX : mf->centreX);
      mountRect.right = mountRect.left + mf->width + ew + (mf->width + ew) / 2;
      mountRect.bottom = Y - mf->centreY + eh;
      mountRect.top = Y - mf->centreY - mf->height - eh;
    }
  }
  const int32_t r = hasMount ? mount.raise : 0;
  const int32_t Yr = Y - r;
  WorldRect& s = m->screenRect;
  int32_t shadowH = h;
  if (player) {
    s.bottom = Yr - cy;
    s.top = s.bottom - h;
    s.left = X - (mir ? w - cx : cx);
  } else {
    // Other mobiles' rectangles lie one pixel further up and left than the player's.
    s.bottom = Yr - cy - 1;
    s.top = s.bottom - h;
    s.left = X - (mir ? w - cx : cx) - 1;
  }
  s.right = s.left + w;
  // A frame ending above the anchor has its bottom brought down to it. With the raised anchor at
  // 500, centre 10 and height 60, the player's bottom goes from 490 to 500, the top stays at 430
  // and the shadow height becomes 70.
  if (cy >= 0) {
    s.bottom = Yr;
    shadowH = h + cy;
  }
  // Counts the 44 pixel columns the body reaches to the right: an edge 70 past the anchor gives 92
  // / 44 = 2, an edge 22 past it gives 0. Taken before shadow, mount and layers widen the
  // rectangle, so these do not count.
  const int32_t shift = s.right - X + 22;
  m->cellShift = shift > 44 ? shift / 44 : 0;
  // The same condition as in DrawMobileBody: a hidden or dead player casts no shadow.
  const bool shadowed = HasShadow(body) && (!player || (!(m->statusFlags & 0x80) && !m->IsDead()));
  if (shadowed) {
    // The shadow leans to the right by half its height, so a height of 70 adds 35 pixels.
    const int32_t half = int16_t(shadowH) >> 1;
    s.right += half;
    if (!player) s.left -= 20;
  }
  if (hasMount) Include(s, mountRect.left, mountRect.top, mountRect.right, mountRect.bottom);
  // Layer 25, the mount, is covered above, and 21 is skipped here as in the draw and hit test
  // loops.
  for (int32_t layer = 1; layer <= 24 && IsHumanBody(body); ++layer) {
    if (layer == 21) continue;
    const CItem* item = m->layers[layer];
    // For other mobiles hidden layers are still measured, which can only make the rectangle larger
    // than the picture.
    if (player && item && IsEquipLayerHidden(layer, m->layers)) continue;
    if (!item && !player) item = BorrowedFromCorpse(m, layer);
    if (!item) continue;
    const int32_t a = LayerAnim(body, layer, item, player ? nullptr : m->layers[3], nullptr);
    if (a == 0) continue;
    const AnimFrameView* lf = FrameOf(m, a, pose, nullptr, false);
    if (!lf) continue;
    const int32_t left = X - (mir ? lf->width - lf->centreX : lf->centreX);
    const int32_t bottom = Yr - lf->centreY - std::abs(r);
    Include(s, left, bottom - lf->height, left + lf->width, bottom);
  }
  // Comes last, since the effects are compared with the finished size.
  WidenForAttachedEffects(m, s);
}

// Draws the mobile's picture; false when the drawing ended early (no frame,
// or a worn layer's frame without runs), which leaves out the effects too.
bool DrawMobileBody(CMobile* m, const WorldRect& dirty, bool player);

// The effects attached to the mobile, in creation order, each centred on
// the middle of its screen rectangle; a missing art ends the walk.
void DrawAttachedEffects(const CMobile* m, const WorldRect& dirty) {
  const int32_t cx = (m->screenRect.left + m->screenRect.right) >> 1;
  const int32_t cy = (m->screenRect.top + m->screenRect.bottom) >> 1;
  for (const CMissileGump* e = FirstAttachedEffect(m); e; e = e->nextAttached) {
    // Static art follows the land art, 0x4000 entries further on.
    const auto* art = static_cast<const ArtRleImage*>(GetArtImage(e->currentGraphic + 0x4000));
    if (art == nullptr) break;
    const int32_t left = cx - (art->width >> 1), top = cy - (art->height >> 1);
    const WorldRect dest{left, top, left + art->width, top + art->height};
    DrawStaticArtCentered(e->currentGraphic, e->angle, dest, dirty, e->hue, e->renderMode);
  }
}

void DrawMobile(CMobile* m, const WorldRect& dirty, bool player) {
  if (DrawMobileBody(m, dirty, player)) DrawAttachedEffects(m, dirty);
}

bool DrawMobileBody(CMobile* m, const WorldRect& dirty, bool player) {
  int32_t baseHue = NormalizeHue(m->hue);
  const int32_t body = GhostMapped(m->graphic);
  // An uncoloured mobile takes the hue of its body's remap entry; the player keeps 0.
  if (!player && baseHue == 0 && g_BodyDefRemap) {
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
    // The object under the cursor is highlighted in war mode or while targeting. The attack target
    // and the hovered serial, which an open context menu also sets, need neither. Serial 0 is left
    // out so that unset values do not match.
    const bool warOrTarget = TargetingFlag || (g_PlayerObject && g_PlayerObject->warMode);
    if ((warOrTarget && GetHighlightedObject() == m) ||
        (m->serial != 0 && m->serial == GetAttackTargetSerial()) ||
        (g_PlayerObject && m->serial != 0 && g_PlayerObject->hoveredSerial == m->serial))
      chosen = GetNotorietyHue(m);
    // Later steps win: grey for a hidden mobile replaces the notoriety hue, and the shard's forced
    // hue replaces both. A hidden flagged mobile thus gets 8, not 995.
    if (hidden) chosen = kGreyHue;
    ApplyShardForcedHue(m->serial, chosen, fixedHue);
  }
  const int32_t ax = (m->x - m->y + FacetWidth()) * 22 + 1;
  int32_t stepX = 0, stepY = 0;
  if (player) GetPlayerStepOffset(stepX, stepY);
  const int32_t X = player ? ax + stepX : ax - m->pixelOffsetX;
  const int32_t Y = player ? m->anchorY + stepY : m->anchorY - m->pixelOffsetY;
  WorldRect K = dirty;
  // The dirty rectangle is in view coordinates, so the view corner is taken off the anchor: anchor
  // 4160 with the corner at 3900 cuts at 260.
  if (!g_SliceDrawing && MobileMakesSlices(m))
    K.bottom = std::min(K.bottom, m->anchorY - WorldViewCorner().y);
  const GumpRect clip = ToClip(K);
  Pose pose = PoseOf(m);
  const bool mir = Mirrored(pose.direction);
  int32_t riderAction = pose.action;
  const AnimFrameView* f = FrameOf(m, body, pose, &riderAction, true);
  // Stops before the mount and layers, so a mobile without a body picture shows nothing, its
  // effects included.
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
  // Shadows go first, so that the body and mount cover them.
  if (shadowed) DrawAnimFrameShadow(mir, X, Y, clip, *f);
  int32_t r = 0;
  Mount mount;
  if (MountOf(m, riderAction, mount)) {
    // The raise applies even when the mount itself is not drawn, as with action 13.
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
  // The rider and the worn layers are lifted by the raise; the mount and the shadows stay at Y.
  DrawAnimFrameHued(mir, uint16_t(H), X, Y - r, clip, *f);
  // Still a complete drawing, so the caller goes on to the effects.
  if (!IsHumanBody(body)) return true;
  const uint8_t* order = LayerDrawOrder(pose.direction, UsesSecondLayerOrder(m));
  // The dead, and a player wearing graphic 8270 on layer 22, show layer 22 and no other worn item.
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
      // A forced hue survives death on the worn layers, mounted or not, unlike the rider's body
      // after a mount.
      if ((PlayerIsDead() || dead) && !fixedHue) hue = kGreyHue;
    }
    // Tile flag 0x40000 is handed to the blitter as bit 15 of the hue: 33 becomes 0x8021. Grey
    // goes without it.
    if (hue != kGreyHue && (StaticTileFlags(item->displayGraphic) & 0x40000u)) hue |= 0x8000;
    DrawAnimFrameHued(mir, uint16_t(hue), X, Y - r, clip, *lf);
  }
  return true;
}

}  // namespace

// Forces a hue over what the caller chose: 8 for a flagged serial, 53 for the page-queue caller,
// 368 for both. With neither, both outputs stay as they were.
void ApplyShardForcedHue(uint32_t serial, int32_t& chosen, bool& fixed) {
  if (serial == 0) return;
  if (IsInObjectFlagSet(serial)) {
    chosen = kFlaggedHue;
    fixed = true;
  }
  if (PageQueueCallerSerial != kNoPageQueueCaller && serial == PageQueueCallerSerial) {
    // A value of 8 here tells that the flag matched, as neither the notoriety hues nor the grey
    // one use 8.
    chosen = chosen == kFlaggedHue ? kFlaggedCallerHue : kCallerHue;
    fixed = true;
  }
}

// Grows the rectangle evenly about its middle, where the effects are drawn: 40 wide with art 60
// wide gains 10 on each side. A missing art ends the walk, as it does when drawing.
void WidenForAttachedEffects(const CMobile* m, WorldRect& r) {
  for (const CMissileGump* e = FirstAttachedEffect(m); e; e = e->nextAttached) {
    const auto* art = static_cast<const ArtRleImage*>(GetArtImage(e->currentGraphic + 0x4000));
    if (art == nullptr) break;
    const int32_t d = art->width - (r.right - r.left);
    if (d > 0) {
      r.left -= d >> 1;
      r.right += d >> 1;
    }
    const int32_t h = art->height - (r.bottom - r.top);
    if (h > 0) {
      r.top -= h >> 1;
      r.bottom += h >> 1;
    }
  }
}

// A rider counts as soon as either its own body or its mount is animal-like.
bool MobileMakesSlices(const CMobile* m) {
  if (!g_MobTypeTable) return false;
  if (g_MobTypeTable->IsAnimalLike(GhostMapped(m->graphic))) return true;
  return m->IsMounted() && g_MobTypeTable->IsAnimalLike(GetMountBody(m->layers[25]->graphic));
}

void CMobile::GetScreenAnchor(int32_t& ax, int32_t& ay) const {
  ax = (x - y + FacetWidth()) * 22 + 1 - pixelOffsetX;
  ay = (x + y) * 22 - 4 * GetDrawZ() - pixelOffsetY + 20;
}

void CPlayerMobile::GetScreenAnchor(int32_t& ax, int32_t& ay) const {
  int32_t stepX = 0, stepY = 0;
  GetPlayerStepOffset(stepX, stepY);
  ax = (x - y + FacetWidth()) * 22 + 1 + stepX;
  // Uses the stored anchorY, so after the player moves UpdateScreenRect must run first; the
  // version for other mobiles works it out from the tile.
  ay = anchorY + stepY;
}

void CMobile::UpdateScreenRect() { UpdateMobileRect(this, false); }
void CPlayerMobile::UpdateScreenRect() { UpdateMobileRect(this, true); }
void CMobile::Draw(const WorldRect& dirty) { DrawMobile(this, dirty, false); }
void CPlayerMobile::Draw(const WorldRect& dirty) { DrawMobile(this, dirty, true); }

bool CMobile::IsHiddenFromView() {
  if (!placed) return true;
  // The cut itself is hidden: with a cut at 40, z 40 is not shown and z 39 goes on to the tests
  // below.
  if (z >= g_RoofState.roofCutZ) return true;
  if (g_RoofState.underground) {
    // Looks just at what comes before the mobile in its cell's list; high land there hides it.
    for (CWorldObject* e = CellHead(x, y); e && e != this; e = e->cellNext)
      if (e->IsLand() && e->z > g_RoofState.undergroundCutZ) return true;
    return false;
  }
  // Outside, the mobile is hidden when all five of these cells are covered. A single open one is
  // enough to show it.
  static constexpr int32_t kCells[5][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 2}};
  for (const auto& c : kCells) {
    bool covered = false;
    for (CWorldObject* e = CellHead(x + c[0], y + c[1]); e && !covered; e = e->cellNext) {
      // A cover lies at least 20 above: over a mobile at z 0, an item at z 20 counts and one at 19
      // does not. Mobiles are passed over, so the recursive call below does not come back to one.
      if (e->z < z + 20 || e->IsMobile() || e->IsLand() || e->IsDrawSlice()) continue;
      if (!(e->GetTileFlags() & (0x10000000u | 0x200u))) continue;
      // A cover that is itself hidden, for instance by the roof cut, does not hide what is under
      // it.
      covered = !e->IsHiddenFromView();
    }
    if (!covered) return false;
  }
  return true;
}

// The roof and cover rules do not apply to the player, who stays visible under any roof.
bool CPlayerMobile::IsHiddenFromView() { return placed == 0; }

// ---- corpses ----

namespace {
// The frame a corpse of `body` shows; false when it is missing.
bool CorpseFrame(int32_t body, uint8_t direction, AnimFrameView& view) {
  int32_t group = 0, frame = 0;
  ComputeCorpseAnimationIndex(body, direction, &group, &frame);
  int32_t length = 0;
  const uint8_t* record = GetIndexedRecord(kSlotAnimIdx, kSlotAnim, group, &length, nullptr);
  if (record == nullptr) return false;
  // Corpses keep their rule: a frame at or beyond the count is missing.
  int32_t count = 0;
  if (!ReadAnimationFrame(record, length, frame, view, &count)) return false;
  // With a count of 10, frames 0 to 9 exist and frame 10 is missing.
  return frame < count;
}

// One view serves the corpse functions, and each CorpseFrame call may overwrite it. The body's
// values must be used before a layer is fetched.
AnimFrameView& CorpseView() {
  static AnimFrameView view;
  return view;
}
}  // namespace

void CCorpse::UpdateScreenRect() {
  const int32_t X = (x - y + FacetWidth()) * 22 + 1;
  // Stored for Draw. Corpses use their plain z and no pixel offsets.
  anchorY = (x + y) * 22 - 4 * z + 20;
  const int32_t Y = anchorY;
  // A corpse carries the body it shows in its amount field.
  const int32_t body = amount;
  AnimFrameView& view = CorpseView();
  if (body >= 1000 || !CorpseFrame(body, direction, view)) {
    screenRect = WorldRect{X, Y, X, Y};
    return;
  }
  const bool mir = Mirrored(direction);
  // The bottom reaches at least the anchor: a centre of 12 gives Y, a centre of -5 gives Y + 5.
  screenRect.bottom = view.centreY >= 0 ? Y : Y - view.centreY;
  screenRect.top = Y - view.centreY - view.height;
  screenRect.left = X - (mir ? view.width - view.centreX : view.centreX);
  screenRect.right = screenRect.left + view.width;
  // The same 44 pixel column count as for mobiles, again from the body alone before the worn items
  // are included.
  const int32_t shift = screenRect.right - X + 22;
  cellShift = shift > 44 ? shift / 44 : 0;
  if (!IsHumanBody(body)) return;
  for (int32_t layer = 1; layer <= 24; ++layer) {
    if (layer == 21) continue;
    const CItem* item = CorpseLayerItem(this, layer);
    if (!item) continue;
    const int32_t a = TileAnimId(item->graphic);
    if (a < 400 || a >= 1000 || !CorpseFrame(a, direction, view)) continue;
    const int32_t left = X - (mir ? view.width - view.centreX : view.centreX);
    const int32_t bottom = Y - view.centreY;
    Include(screenRect, left, bottom - view.height, left + view.width, bottom);
  }
}

void CCorpse::Draw(const WorldRect& dirty) {
  const int32_t body = amount;
  int32_t hue = NormalizeHue(this->hue);
  // An uncoloured corpse takes its hue from the corpse table, where living mobiles use the body
  // table.
  if (hue == 0 && g_CorpseDefRemap) {
    if (const DefRemapEntry* e = g_CorpseDefRemap->FindEntry(body)) hue = e->trailing;
  }
  if (body >= 1000 || IsInDeathRemap(serial, 0)) return;
  if (statusFlags & 0x80) hue = kGreyHue;
  const int32_t X = (x - y + FacetWidth()) * 22 + 1, Y = anchorY;
  WorldRect K = dirty;
  // Corpses are cut at the anchor line without asking what kind of body they show, unlike mobiles.
  if (!g_SliceDrawing) K.bottom = std::min(K.bottom, anchorY - WorldViewCorner().y);
  const GumpRect clip = ToClip(K);
  AnimFrameView& view = CorpseView();
  if (!CorpseFrame(body, direction, view)) return;
  const bool mir = Mirrored(direction);
  DrawAnimFrameHued(mir, uint16_t(PlayerIsDead() ? kGreyHue : hue), X, Y, clip, view);
  if (!IsHumanBody(body)) return;
  const uint8_t* order = LayerDrawOrder(direction, CloakTakesSecondOrder(CorpseLayerItem(this, 13)));
  for (int32_t position = 0; position < 25; ++position) {
    const int32_t layer = order[position];
    // A corpse draws no mount, so layer 25 is passed over along with 21.
    if (layer == 21 || layer == 25) continue;
    const CItem* item = CorpseLayerItem(this, layer);
    if (!item) continue;
    int32_t a = TileAnimId(item->graphic);
    int32_t E = NormalizeHue(item->hue);
    if (g_BodyDefRemap && g_CorpseDefRemap && g_CorpseDefRemap->Contains(a)) {
      if (E == 0) {
        if (const DefRemapEntry* e = g_CorpseDefRemap->FindEntry(a)) E = e->trailing;
      }
      a = g_BodyDefRemap->Lookup(a, 0);
    }
    if (a < 400 || a > 999 || !CorpseFrame(a, direction, view)) continue;
    int32_t layerHue = E;
    // A dead player sees the worn items in plain grey, without the bit that the tile flag would
    // add.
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
    // Hidden layers cannot be hit. Items borrowed from a dying mobile's corpse are drawn but not
    // tested here.
    if (!item || IsEquipLayerHidden(layer, m->layers)) continue;
    const AnimFrameView* lf = nullptr;
    int32_t ay = Y - r;
    if (layer == 25) {
      // A mount with action 13 is not drawn, so it cannot be hit; otherwise it is tested at the
      // unraised anchor, where it is drawn.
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

// The corpse's body picture alone is tested; a point on a worn item outside it does not count.
bool CorpseHitTest(CCorpse* c, int32_t wx, int32_t wy) {
  if (c->amount >= 1000) return false;
  AnimFrameView& view = CorpseView();
  if (!CorpseFrame(c->amount, c->direction, view)) return false;
  const int32_t X = (c->x - c->y + FacetWidth()) * 22 + 1;
  const int32_t Y = (c->x + c->y) * 22 - 4 * c->z + 20;
  return AnimFrameHitTest(wx, wy, Mirrored(c->direction), X, Y, view);
}

// Notoriety 6 gives hue 34, for example. Null and values outside 0 to 8 give 0, which
// DrawMobileBody still treats as a chosen hue in place of the mobile's own.
int32_t GetNotorietyHue(const CMobile* mobile) {
  if (mobile == nullptr) return 0;
  static constexpr int32_t kHues[9] = {0, 89, 63, 946, 946, 144, 34, 53, 0};
  const int32_t n = mobile->GetNotoriety();
  return n >= 0 && n <= 8 ? kHues[n] : 0;
}

bool IsHairItem(const CItem* item) {
  if (item == nullptr) return false;
  const StaticTileEntry* e = GetStaticTileEntry(item->graphic);
  // The layer byte of the tile record is the quality field.
  return e && (e->quality == 11 || e->quality == 16);
}

void InvalidateMobileLights(CMobile* mobile) {
  // A mobile that is not placed has nothing on screen to refresh.
  if (mobile == nullptr || !mobile->placed) return;
  for (int32_t layer = 0; layer <= 25; ++layer) {
    CItem* item = mobile->layers[layer];
    // Just the worn items now in the light list have a lit area that must be drawn again.
    if (item && item->inLightList) InvalidateLightSourceRect(item);
  }
  // The see-through circle moves with the player.
  if (mobile->IsPlayer() && GetBoolOption(u"UseCircleTrans")) {
    const GumpRect& box = GetCircleTrans().box;
    AddDirtyRect(box.left, box.top, box.right, box.bottom);
  }
}
