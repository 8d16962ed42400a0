// The screen rectangles of mobiles, the player and corpses from their
// animation frames, with shadow, mount and worn layers; the mobiles' hidden
// test and the frames' choice that the world view's drawing shares.
#include "world/mobile_frames.h"

#include <algorithm>
#include <cstdlib>

#include "core/config.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "ui/art_image.h"
#include "world/cell_grid.h"
#include "world/effects.h"
#include "world/equip_layers.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/world_draw.h"

namespace {
SittingRectHandler g_SittingRect = nullptr;
}  // namespace

void SetSittingRectHandler(SittingRectHandler handler) { g_SittingRect = handler; }

namespace mobile_frames {

namespace {

// Turns the rider's action into the one its mount plays. For an animal body, 5, 6 and 25 become 2,
// 23 becomes 0 and 24 becomes 1, while 26 to 29 become 2 or 5 by the body's flag. Other values are
// capped: 12 stays 12, 14 becomes 13.
int32_t MountActionFor(int32_t body, int32_t a) {
  if (IsAnimalBody(body)) {
    if (a == 5 || a == 6 || a == 25) return 2;
    if (a == 23) return 0;
    if (a == 24) return 1;
    // Reading the table without a null test is valid here, because IsAnimalBody returns false when
    // there is no table.
    if (a >= 26 && a <= 29) return g_MobTypeTable->HasFlag4000(body) ? 2 : 5;
    return a > 12 ? 13 : a;
  }
  // Other bodies get just the cap, so rider action 23 gives 13 here where an animal gives 0.
  return a > 12 ? 13 : a;
}

// Gives the mount item graphic that stands for a remapped body, since MountOf continues from a
// graphic and not from a body. A body outside the list becomes 16038.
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

}  // namespace

// Resolves the item on layer 25 in two steps: its graphic gives a body, and a body.def entry for
// that body may replace the graphic before the rider row is looked up. On false, `out` is left
// untouched.
bool MountOf(const CMobile* m, int32_t riderAction, Mount& out) {
  const CItem* item = m->layers[25];
  if (item == nullptr) return false;
  const int32_t mountBody = GetMountBody(item->graphic);
  int32_t g = item->graphic;
  out.hue = NormalizeHue(item->hue);
  if (g_BodyDefRemap && g_BodyDefRemap->Contains(mountBody)) {
    // The substitutes 16031 to 16038 have no row in MountRiderTable, so a remapped mount takes the
    // branch without a row below. For example, 16032 has body 226; remapped to 228 it becomes
    // graphic 16033, whose animation comes from its tile.
    g = SubstituteMountGraphic(g_BodyDefRemap->Lookup(mountBody, 0));
    // The item's own hue wins; the remap entry's hue fills in when the normalized one is 0.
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
    // Without a row the body is the tile's animation, the rider is not raised and the action
    // passes on unchanged, without MountActionFor.
    out.body = TileAnimId(g);
    out.raise = 0;
    out.action = riderAction;
  }
  return true;
}

// The worn item's animation after the remaps, 0 when it is not drawn.
int32_t LayerAnim(int32_t body, int32_t layer, const CItem* item, const CItem* layer3,
                  uint16_t* hueInOut) {
  int32_t a = TileAnimId(item->graphic);
  if (g_BodyDefRemap && g_BodyDefRemap->Contains(a)) {
    // The hue must be taken before the next assignment: the entry is keyed by the animation before
    // the remap. A null hueInOut means the caller needs just the animation.
    if (hueInOut && *hueInOut == 0) {
      if (const DefRemapEntry* e = g_BodyDefRemap->FindEntry(a)) *hueInOut = uint16_t(e->trailing);
    }
    a = g_BodyDefRemap->Lookup(a, 0);
  }
  // The range is tested on the remapped number and before the conversion for the body, so a remap
  // can bring an animation into 400..999 or take it out.
  if (a < 400 || a > 999) return 0;
  // Layer 4 gives way to what layer 3 holds: with animation 476 there, 487 to 489 are shown as
  // 431, in hue 1175 unless a hue is already set. A null layer3 switches this rule off.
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

CItem* CorpseLayerItem(const CCorpse* corpse, int32_t layer) {
  // Serial 0 marks an empty layer. A serial whose item is no longer among the corpse's contents
  // also gives null, so callers must expect that for a filled layer.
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
  // The IsCorpse test must come before the cast, because the lookup returns a plain CItem.
  if (!found || !found->IsCorpse()) return nullptr;
  return CorpseLayerItem(static_cast<const CCorpse*>(found), layer);
}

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
  return frame < count;
}

AnimFrameView& CorpseView() {
  // One view serves all callers, so the next CorpseFrame call into it overwrites the last frame.
  // Take what is needed from it before asking for another frame.
  static AnimFrameView view;
  return view;
}

}  // namespace mobile_frames

using namespace mobile_frames;

namespace {

// Shared by mobiles and the player; `player` selects the player's rules.
void UpdateMobileRect(CMobile* m, bool player) {
  // One step in x or y moves the anchor 22 pixels sideways and 22 down, and each unit of z lifts
  // it 4. With x 100, y 90 and draw z 5, anchorY is 190 * 22 - 20 + 20 = 4180.
  const int32_t ax = (m->x - m->y + FacetWidth()) * 22 + 1;
  // Set before the early returns below, since the player's GetScreenAnchor reads it even when the
  // rectangle comes from the sitting handler. The walking offset is kept out of it.
  m->anchorY = (m->x + m->y) * 22 - 4 * m->GetDrawZ() + 20;
  if (g_SittingRect && g_SittingRect(m)) return;
  int32_t stepX = 0, stepY = 0;
  if (player) GetPlayerStepOffset(stepX, stepY);
  // The two offsets have opposite signs: the player's step offset is added, another mobile's pixel
  // offset is subtracted.
  const int32_t X = player ? ax + stepX : ax - m->pixelOffsetX;
  const int32_t Y = player ? m->anchorY + stepY : m->anchorY - m->pixelOffsetY;
  const int32_t body = GhostMapped(m->graphic);
  // Such bodies get an empty rectangle at the anchor, while a missing frame further down leaves
  // the previous rectangle and cellShift in place.
  if (body >= 1000) {
    m->screenRect = WorldRect{X, Y, X, Y};
    return;
  }
  Pose pose = PoseOf(m);
  const AnimFrameView* f = FrameOf(m, body, pose, nullptr, true);
  if (f == nullptr) return;
  const int32_t cx = f->centreX, cy = f->centreY, w = f->width, h = f->height;
  const bool mir = Mirrored(pose.direction);
  // The mount's rectangle, measured after the body's frame values are kept.
  // Its rider raise is the one the drawing uses (the row of the graphic
  // drawn, none for a graphic outside the table), so that the rectangle
  // covers the rider where it is drawn.
  Mount mount;
  bool hasMount = false;
  WorldRect mountRect;
  if (MountOf(m, pose.action, mount)) {
    const AnimFrameView* mf = FrameOf(m, mount.body, MountPose(pose, mount.action), nullptr, false);
    if (mf != nullptr) {
      hasMount = true;
      const int32_t ew = mount.row ? mount.row->extraWidth : 0;
      const int32_t eh = mount.row ? mount.row->extraHeight : 0;
      // Mirroring measures the centre from the other edge: a frame 60 wide with centreX 20 and no
      // extra width starts at X - 20, or at X - 40 when mirrored. The right edge then gets half
      // the width more, here left + 90.
      mountRect.left = X - (mir ? mf->width + ew - mf->centreX : mf->centreX);
      mountRect.right = mountRect.left + mf->width + ew + (mf->width + ew) / 2;
      mountRect.bottom = Y - mf->centreY + eh;
      mountRect.top = Y - mf->centreY - mf->height - eh;
    }
  }
  // A mount without a frame does not raise its rider, so body and layers stay at the standing
  // height.
  const int32_t r = hasMount ? mount.raise : 0;
  const int32_t Yr = Y - r;
  WorldRect& s = m->screenRect;
  int32_t shadowH = h;
  if (player) {
    s.bottom = Yr - cy;
    s.top = s.bottom - h;
    s.left = X - (mir ? w - cx : cx);
  } else {
    s.bottom = Yr - cy - 1;
    s.top = s.bottom - h;
    s.left = X - (mir ? w - cx : cx) - 1;
  }
  s.right = s.left + w;
  // A frame that ends above the anchor has its rectangle stretched down to it. With Yr 500,
  // centreY 10 and height 60, the player's top stays 430, the bottom goes from 490 to 500 and the
  // shadow height becomes 70.
  if (cy >= 0) {
    s.bottom = Yr;
    shadowH = h + cy;
  }
  // Measured on the body frame alone, before shadow, mount and layers widen the rectangle. A right
  // edge at X + 70 gives 92 / 44 = 2 cells; at X + 22 the sum is 44, which still gives 0.
  const int32_t shift = s.right - X + 22;
  m->cellShift = shift > 44 ? shift / 44 : 0;
  // Status bit 0x80 or death removes the player's shadow; for other mobiles the body alone
  // decides.
  const bool shadowed = HasShadow(body) && (!player || (!(m->statusFlags & 0x80) && !m->IsDead()));
  if (shadowed) {
    const int32_t half = int16_t(shadowH) >> 1;
    s.right += half;
    if (!player) s.left -= 20;
  }
  if (hasMount) Include(s, mountRect.left, mountRect.top, mountRect.right, mountRect.bottom);
  // A body that is not human ends the loop at once, so its worn items add nothing. Layer 25 is
  // left out because the mount was measured above.
  for (int32_t layer = 1; layer <= 24 && IsHumanBody(body); ++layer) {
    if (layer == 21) continue;
    const CItem* item = m->layers[layer];
    // Hidden layers are skipped for the player alone, and the corpse's items are borrowed for
    // other mobiles alone.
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
  // Comes last because effects are compared with the finished size, mount and layers included.
  WidenForAttachedEffects(m, s);
}

}  // namespace

void WidenForAttachedEffects(const CMobile* m, WorldRect& r) {
  // Each effect is measured against the rectangle as already widened by those before it, so a
  // smaller one adds nothing. The first effect without art ends the walk.
  for (const CMissileGump* e = FirstAttachedEffect(m); e; e = e->nextAttached) {
    const auto* art = static_cast<const ArtRleImage*>(GetArtImage(e->currentGraphic + 0x4000));
    if (art == nullptr) break;
    // The growth is split between both sides to keep the centre: art 80 wide over a rectangle 50
    // wide adds 15 left and 15 right.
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

bool MobileMakesSlices(const CMobile* m) {
  if (!g_MobTypeTable) return false;
  if (g_MobTypeTable->IsAnimalLike(GhostMapped(m->graphic))) return true;
  // Reading layer 25 without a null test relies on IsMounted being true only when that layer is
  // filled.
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
  // The vertical part is the anchorY stored by the last UpdateScreenRect, while the horizontal
  // part is computed afresh from x and y.
  ay = anchorY + stepY;
}

void CMobile::UpdateScreenRect() { UpdateMobileRect(this, false); }
void CPlayerMobile::UpdateScreenRect() { UpdateMobileRect(this, true); }

bool CMobile::IsHiddenFromView() {
  if (!placed) return true;
  if (z >= g_RoofState.roofCutZ) return true;
  if (g_RoofState.underground) {
    // The walk stops at the mobile itself, so land counts only when it comes earlier in the cell's
    // chain.
    for (CWorldObject* e = CellHead(x, y); e && e != this; e = e->cellNext)
      if (e->IsLand() && e->z > g_RoofState.undergroundCutZ) return true;
    return false;
  }
  // Above ground a mobile is hidden only if all five of these cells are covered; the first open
  // one ends the test with false.
  static constexpr int32_t kCells[5][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 2}};
  for (const auto& c : kCells) {
    bool covered = false;
    for (CWorldObject* e = CellHead(x + c[0], y + c[1]); e && !covered; e = e->cellNext) {
      // A cover must be at least 20 above the mobile: for z 0, an object at 20 counts and one at
      // 19 does not. Skipping mobiles also keeps the nested visibility test below from asking
      // another mobile the same question.
      if (e->z < z + 20 || e->IsMobile() || e->IsLand() || e->IsDrawSlice()) continue;
      if (!(e->GetTileFlags() & (0x10000000u | 0x200u))) continue;
      // A cover that is itself hidden, such as a roof already cut away, does not hide the mobile.
      covered = !e->IsHiddenFromView();
    }
    if (!covered) return false;
  }
  return true;
}

// The player skips the roof and cover tests, so standing under a roof does not hide it.
bool CPlayerMobile::IsHiddenFromView() { return placed == 0; }

// ---- corpses ----

void CCorpse::UpdateScreenRect() {
  const int32_t X = (x - y + FacetWidth()) * 22 + 1;
  anchorY = (x + y) * 22 - 4 * z + 20;
  const int32_t Y = anchorY;
  // A corpse item carries the number of its body in `amount`.
  const int32_t body = amount;
  AnimFrameView& view = CorpseView();
  if (body >= 1000 || !CorpseFrame(body, direction, view)) {
    screenRect = WorldRect{X, Y, X, Y};
    return;
  }
  const bool mir = Mirrored(direction);
  // With centreY 10 the rectangle reaches down to the anchor Y; with centreY -6 the frame hangs
  // below it and the bottom is Y + 6.
  screenRect.bottom = view.centreY >= 0 ? Y : Y - view.centreY;
  screenRect.top = Y - view.centreY - view.height;
  screenRect.left = X - (mir ? view.width - view.centreX : view.centreX);
  screenRect.right = screenRect.left + view.width;
  const int32_t shift = screenRect.right - X + 22;
  cellShift = shift > 44 ? shift / 44 : 0;
  if (!IsHumanBody(body)) return;
  for (int32_t layer = 1; layer <= 24; ++layer) {
    if (layer == 21) continue;
    const CItem* item = CorpseLayerItem(this, layer);
    if (!item) continue;
    const int32_t a = TileAnimId(item->graphic);
    // This reuses the shared view, which is possible because the body's values are already in
    // screenRect. Worn items use the plain tile animation here, without LayerAnim's remaps.
    if (a < 400 || a >= 1000 || !CorpseFrame(a, direction, view)) continue;
    const int32_t left = X - (mir ? view.width - view.centreX : view.centreX);
    const int32_t bottom = Y - view.centreY;
    Include(screenRect, left, bottom - view.height, left + view.width, bottom);
  }
}


int32_t GetNotorietyHue(const CMobile* mobile) {
  if (mobile == nullptr) return 0;
  static constexpr int32_t kHues[9] = {0, 89, 63, 946, 946, 144, 34, 53, 0};
  const int32_t n = mobile->GetNotoriety();
  // The range test guards the array index; a notoriety outside 0..8 gets hue 0, as does a null
  // mobile.
  return n >= 0 && n <= 8 ? kHues[n] : 0;
}

bool IsHairItem(const CItem* item) {
  if (item == nullptr) return false;
  const StaticTileEntry* e = GetStaticTileEntry(item->graphic);
  // The layer byte of the tile record is the quality field.
  return e && (e->quality == 11 || e->quality == 16);
}
