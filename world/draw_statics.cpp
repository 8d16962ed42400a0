// The draw walk and the drawing of land, statics and items.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/config.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/remap.h"
#include "tools/house_designer.h"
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
#include "world/walk.h"
#include "world/world_draw.h"

namespace {

constexpr int32_t kCensoredFleshArt = 24871;

GumpRect ToClip(const WorldRect& r) { return GumpRect{r.left, r.top, r.right, r.bottom}; }

bool PlayerIsDead() { return g_PlayerObject != nullptr && g_PlayerObject->IsDead(); }

// The art id a static or item shows, -1 for none.
int32_t StaticArtId(const CStaticObject* object) {
  if (g_Config.censorFlesh && object->IsFlesh()) return kCensoredFleshArt;
  return object->GetArt();
}

// Matches whole values, not single bits, so a combination without its own case, such as 0x40000
// alone, gets the plain copy.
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
    // Suspended before the flags change and resumed after they are restored, so the cache is not
    // in use while the record holds temporary flags.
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
  // A copy would write the saved flags back and resume the cache a second time.
  TileFlagsScope(const TileFlagsScope&) = delete;
  TileFlagsScope& operator=(const TileFlagsScope&) = delete;

 private:
  StaticTileEntry* entry_;
  uint32_t saved_ = 0;
};

}  // namespace


// ---- the base ----

void CWorldObject::UpdateScreenRect() {}
void CWorldObject::Draw(const WorldRect&) {}

void CWorldObject::GetScreenAnchor(int32_t& ax, int32_t& ay) const {
  ax = screenRect.left + ((screenRect.right - screenRect.left) >> 1);
  ay = screenRect.top + ((screenRect.bottom - screenRect.top) >> 1);
}

// ---- the walk ----

void DrawWorldObjectsInRect(const WorldRect& r, bool setTarget) {
  // With setTarget false, the walk draws into whatever blit target the caller has set.
  if (setTarget) {
    EnsureBackBuffer();
    SetBlitTarget(ScreenBufferPixels(), ScreenBufferWidth(), ScreenBufferHeight());
  }
  const BlitTarget& target = GetBlitTarget();
  // Underground, stretched land above the cut is left out, so nothing may cover those pixels;
  // zeroing them first keeps the previous picture from showing through. The rectangle is clamped
  // to the target because the fill writes straight into memory.
  if (g_RoofState.underground && target.base != nullptr) {
    const int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, target.height);
    const int32_t left = std::max(r.left, 0), right = std::min(r.right, target.pitch);
    for (int32_t row = top; row < bottom && left < right; ++row)
      std::fill_n(target.base + size_t(row) * size_t(target.pitch) + size_t(left), right - left,
                  uint16_t(0));
  }
  // The rectangle r is relative to the view, while screenRect and the cell bounds are in world
  // screen coordinates. Adding the corner allows them to be compared: with corner.x = 1000, a left
  // edge of 50 becomes 1050. Draw still gets the original r and subtracts the corner itself.
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t top = r.top + corner.y, bottom = r.bottom + corner.y;
  const int32_t left = r.left + corner.x, right = r.right + corner.x;
  // Each entry packs a window offset, x in the low six bits and y above: 130 is x 2, y 2. The
  // sequence is also the painting order, so later cells cover earlier ones.
  const uint16_t* order = CellOrder();
  const int32_t baseX = GridWindowX(), baseY = GridWindowY();
  // Edges that merely touch count as meeting. A cell's bound has to enclose the screenRect of each
  // object in it, or the walk skips objects that should be drawn.
  auto meets = [&](const WorldRect& b) {
    return !(b.top > bottom || b.bottom < top || b.left > right || b.right < left);
  };
  // The objects lie scattered in memory: the first one of a cell a few
  // places ahead, and the next one of the list while one is drawn, are
  // asked for early, so that their lines are there when the walk reaches
  // them (hints only; the walk reads the lists as they are).
  auto fetch = [](const CWorldObject* e) {
    __builtin_prefetch(e);
    __builtin_prefetch(reinterpret_cast<const char*>(e) + 64);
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
        e->Draw(r);
        continue;
      }
      // A hidden object is still shown, but translucent, if its tile carries 0x20000; other hidden
      // ones are left out.
      if (!e->IsGameObject() || !(e->GetTileFlags() & 0x20000u)) continue;
      auto* object = static_cast<CStaticObject*>(e);
      // Draw looks up the flags under this same number, so the scope must live until it returns.
      // For an unhued, ungrayed object 0x20000 and 0x8 combine to 0x20008, which SpanForMode turns
      // into SpanTranslucentLight.
      TileFlagsScope scope(object->displayGraphic + object->increment, TileFlagsScope::kAddTranslucent);
      e->Draw(r);
    }
  }
}

// ---- statics and items ----

void CStaticObject::UpdateScreenRect() {
  const int32_t artId = StaticArtId(this);
  const auto* art = artId >= 0 ? static_cast<const ArtRleImage*>(GetArtImage(artId)) : nullptr;
  if (art != nullptr) {
    int32_t w = art->width, h = art->height;
    // Draw paints a pile twice, the second time 5 pixels right and down, so the rectangle grows to
    // hold both.
    if (IsDrawnAsPile()) {
      w += 5;
      h += 5;
    }
    // The sprite stands on the bottom of its tile and grows upwards, centred on the column. With
    // depthKey 10, z 5 and height 60, bottom is 220 - 20 + 43 = 243 and top is 183. One step of z
    // lifts it by 4 pixels.
    screenRect.bottom = depthKey * 22 - z * 4 + 43;
    screenRect.top = screenRect.bottom - h;
    screenRect.left = columnKey * 22 - (w >> 1);
    screenRect.right = screenRect.left + w;
  } else {
    // Without art the object takes a 44 by 44 square, the height of the land tile that Draw shows
    // in its place.
    screenRect.top = depthKey * 22 - z * 4;
    screenRect.bottom = screenRect.top + 44;
    screenRect.left = columnKey * 22;
    screenRect.right = screenRect.left + 44;
  }
}

void CStaticObject::Draw(const WorldRect& r) {
  int32_t hue = NormalizeHue(displayHue);
  const int32_t designerHue = CHouseDesigner::GetMarkerHue(this);
  // A designer marker hue replaces the object's own hue, and further down it also drops the tile's
  // translucent and partial hue flags.
  if (designerHue != -1) hue = designerHue;
  if (IsIgnoredGraphic(displayGraphic)) return;
  const bool gray = (IsItem() && (static_cast<const CItem*>(this)->statusFlags & 0x80)) ||
                    PlayerIsDead();
  const int32_t artId = StaticArtId(this);
  const int32_t tile = displayGraphic + increment;
  const uint32_t tileFlags = StaticTileFlags(tile);
  if (tileFlags & 0x10000u) return;
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t vx = screenRect.left - corner.x, vy = screenRect.top - corner.y;
  const GumpRect clip = ToClip(r);
  const auto* art = artId >= 0 ? static_cast<const ArtRleImage*>(GetArtImage(artId)) : nullptr;
  // Missing art shows land tile 0. This comes before the hue limit below, so an object with such a
  // hue still gets the placeholder.
  if (art == nullptr) {
    if (gray) BlitLandTileGray(0, vx, vy, clip);
    else BlitLandTile(0, vx, vy, clip);
    return;
  }
  if (hue > 60000) return;
  const bool pile = IsDrawnAsPile();
  // The unclipped blit gets no clip rectangle, so it is used only when screenRect lies wholly
  // inside r. That makes an up-to-date screenRect a precondition: one computed for smaller art
  // would let pixels land outside r.
  const bool clipped = pile || vx < r.left || vy < r.top ||
                       screenRect.right - corner.x > r.right ||
                       screenRect.bottom - corner.y > r.bottom;
  // Gray and out-of-range objects override even the designer's hue. The step follows the 60000
  // test, so it cannot bring back an object that was left out there.
  if ((IsRangeDisplayOn() && !IsInUpdateRange()) || gray) hue = 995;
  // The serial != 0 test keeps an item without a serial from matching a hoveredSerial of 0.
  const bool highlighted =
      GetHighlightedObject() == this ||
      (IsItem() && g_PlayerObject != nullptr && serial == g_PlayerObject->hoveredSerial &&
       serial != 0);
  // Hues count from 1 and the index from 0, so 995 becomes 994. Hue 0 gives -1, and in that case
  // the hue bit is not set below.
  CurrentHueIndex = highlighted ? 53 : (hue & 0x3FFF) - 1;
  // Gray objects start from 0, so the hue covers the whole sprite: a tile with 0x40000 normally
  // ends at 0x40002, partial hue, but when gray at 0x2.
  uint32_t mode = (gray || designerHue != -1) ? 0 : (tileFlags & 0x60008u);
  if (hue != 0 || highlighted) mode |= 2;
  // Blood is told apart only where an option treats it otherwise.
  if (hue == 0 && (g_Config.censorBlood || g_Config.omitBlood) && IsBlood()) {
    if (g_Config.censorBlood) mode = 0x10;
    // Omitting is tested last and so wins over censoring. Mode 0x20 selects NoOp, which leaves the
    // blood undrawn; recoloured kinds keep the reddish tint. Either value replaces the mode,
    // including a highlight's hue bit.
    if (g_Config.omitBlood) mode = IsBloodRecolouredWhenOmitted() ? 0x10 : 0x20;
  }
  // The object's own bits are added after the blood choice, so they can alter it; 0x4 among them
  // suppresses drawing altogether.
  mode |= drawModeBits;
  if (mode & 0x4) return;
  const SpanOp op = SpanForMode(mode);
  // The cheap tests first: most statics stand outside the circle.
  const bool circle = op != SpanTranslucentLight && IsInCircleTrans(this) &&
                      GetBoolOption(u"UseCircleTrans") && !CHouseDesigner::IsActiveForPlayer();
  // The circle takes precedence over the other two routes and clips by itself, so it also serves
  // sprites that cross the edge of r.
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
void CPreviewPart::Draw(const WorldRect& r) {
  // Both the flags and their restoring must enclose the base Draw, which reads them from the tile
  // record. Clearing also removes 0x10000, so an untagged part shows even where that flag would
  // have stopped it.
  TileFlagsScope scope(displayGraphic + increment,
                       tag != 0 ? TileFlagsScope::kAddTranslucent : TileFlagsScope::kClear);
  CStaticObject::Draw(r);
}

// ---- flat land ----

void CLandTile::Init(uint32_t graphicIn, int16_t tx, int16_t ty, int16_t tz) {
  landGraphic = graphicIn;
  x = tx;
  y = ty;
  z = tz;
}

void CLandTile::UpdateScreenRect() {
  // Flat land is a 44 by 44 square centred on its column: depthKey 10 and z 5 give top 200 and
  // bottom 244, columnKey 3 gives left 44 and right 88.
  screenRect.top = depthKey * 22 - z * 4;
  screenRect.bottom = screenRect.top + 44;
  screenRect.left = columnKey * 22 - 22;
  screenRect.right = screenRect.left + 44;
}

void CLandTile::Draw(const WorldRect& r) {
  int32_t g = int32_t(landGraphic & 0x3FFF);
  if (g_ArtDefRemap && g_ArtDefRemap->Contains(g)) g = g_ArtDefRemap->Lookup(g, 0) & 0x3FFF;
  // Tested after the remap, so a graphic that is remapped to 2 is left out as well.
  if (g == 2) return;
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t vx = screenRect.left - corner.x, vy = screenRect.top - corner.y;
  if (PlayerIsDead() || (IsRangeDisplayOn() && !IsInUpdateRange()))
    BlitLandTileGray(g, vx, vy, ToClip(r));
  else
    BlitLandTile(g, vx, vy, ToClip(r));
}

// ---- stretched land ----

void CStretchedLandTile::Init(uint32_t graphicIn, int16_t tx, int16_t ty, int16_t tz,
                              const int8_t cornersIn[4]) {
  // Corner heights of the 3 by 3 block around the tile, row by row: index 4 is the tile itself, 1
  // the one at ty - 1. They serve the lighting only; the shape comes from cornersIn.
  int8_t neighbours[9][4];
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i) {
      const int8_t* heights = GetLandCornerHeights(tx - 1 + i, ty - 1 + j);
      for (int32_t k = 0; k < 4; ++k) neighbours[j * 3 + i][k] = heights[k];
    }
  InitFromNeighbourhood(graphicIn, tx, ty, tz, cornersIn, neighbours);
}

void CStretchedLandTile::InitFromNeighbourhood(uint32_t graphicIn, int16_t tx, int16_t ty,
                                               int16_t tz, const int8_t cornersIn[4],
                                               const int8_t n[9][4]) {
  CLandTile::Init(graphicIn, tx, ty, tz);
  for (int32_t i = 0; i < 4; ++i) corners[i] = cornersIn[i];
  const int32_t h0 = corners[0], h1 = corners[1], h2 = corners[2], h3 = corners[3];
  // Corner 2 lies 44 pixels below corner 0 on flat ground, and each height step lifts it by 4. At
  // 11 steps the two meet on one screen row and the tile folds over, so Draw leaves it out.
  backFacing = h2 >= h0 + 11 ? 1 : 0;
  int32_t face[9][3];
  for (int32_t t = 0; t < 9; ++t) {
    // A direction standing upright on each tile, taken from the height differences along its two
    // diagonals. A level tile gives (0, 0, 968), straight up.
    face[t][0] = 88 * (n[t][3] - n[t][1]);
    face[t][1] = -88 * (n[t][2] - n[t][0]);
    face[t][2] = 968;
  }
  // The four tiles sharing each corner, as indexes of the 3 x 3 block.
  static constexpr int32_t kShared[4][4] = {{0, 1, 3, 4}, {1, 2, 4, 5}, {4, 5, 7, 8}, {3, 4, 6, 7}};
  // Averages the directions of the four tiles around the corner. Neighbouring tiles use the same
  // four for a shared corner, so their light agrees along the common edge.
  for (int32_t c = 0; c < 4; ++c) {
    int32_t v[3] = {0, 0, 0};
    for (int32_t a = 0; a < 3; ++a) {
      int32_t sum = 0;
      for (int32_t t : kShared[c]) sum += face[t][a];
      v[a] = sum >> 2;
    }
    const double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (length > 0) {
      // Scales the average to a length of about 256, so that light depends on direction and not on
      // steepness alone. The third part stays 968 before this, so the length is not zero.
      for (int32_t& component : v) component = int32_t(component * (256.0 / length));
    }
    // Level ground comes to 23 * 256 / 1000, cut to 5. Slopes move it up or down, and the clamp
    // keeps it within levels 0 to 15.
    const int32_t light = (100 * v[0] - 30 * v[1] + 23 * v[2]) / 1000;
    cornerLight[c] = std::clamp(light, 0, 15);
  }
  // Splits along the diagonal whose ends differ less in height, with 0-2 taken on a tie. Heights
  // 0, 10, 0, 0 compare 0 with 10, so the fold runs from corner 0 to corner 2.
  if (std::abs(h0 - h2) <= std::abs(h1 - h3)) {
    const int32_t a[3] = {0, 1, 2}, b[3] = {2, 3, 0};
    std::copy(a, a + 3, triangleA);
    std::copy(b, b + 3, triangleB);
    // Finds the highest corner of each triangle for the underground cut in Draw. On equal heights
    // the earlier candidate stays, which does no harm since only the height is used.
    highestA = 0;
    if (h1 > h0) highestA = 1;
    if (h2 > corners[highestA]) highestA = 2;
    highestB = 2;
    if (h3 > h2) highestB = 3;
    if (h0 > corners[highestB]) highestB = 0;
  } else {
    // Here the fold runs from corner 1 to corner 3, so both triangles hold those two corners.
    const int32_t a[3] = {0, 1, 3}, b[3] = {1, 2, 3};
    std::copy(a, a + 3, triangleA);
    std::copy(b, b + 3, triangleB);
    highestA = 0;
    if (h1 > h0) highestA = 1;
    if (h3 > corners[highestA]) highestA = 3;
    highestB = 2;
    if (h3 > h2) highestB = 3;
    if (h1 > corners[highestB]) highestB = 1;
  }
}

void CStretchedLandTile::UpdateScreenRect() {
  screenRect.left = columnKey * 22 - 22;
  screenRect.right = screenRect.left + 44;
  // Corners run top, right, bottom, left. Any of them may end up outermost once raised: with
  // depthKey 10 and heights 0, 10, 0, 0 the rows are 220, 202, 264 and 242, so top comes from
  // corner 1.
  const int32_t ys[4] = {depthKey * 22 - 4 * corners[0], depthKey * 22 + 22 - 4 * corners[1],
                         depthKey * 22 + 44 - 4 * corners[2], depthKey * 22 + 22 - 4 * corners[3]};
  screenRect.top = *std::min_element(ys, ys + 4);
  screenRect.bottom = *std::max_element(ys, ys + 4);
}

void CStretchedLandTile::Draw(const WorldRect& r) {
  int32_t g = int32_t(landGraphic & 0x3FFF);
  if (g_TexErrDefRemap && g_TexErrDefRemap->Contains(g)) g = g_TexErrDefRemap->Lookup(g, 0) & 0x3FFF;
  if (backFacing || g == 2) return;
  const LandTileEntry* entry = GetLandTileEntry(g);
  // Such a tile has no usable texture and is left undrawn, with no flat tile in its place.
  if (entry == nullptr || entry->textureId == 0 || entry->textureId >= 0x4000) return;
  int32_t length = 0;
  const uint8_t* texture = GetIndexedRecord(kSlotTexIdx, kSlotTexMaps, entry->textureId, &length, nullptr);
  // The record's length tells the texture's size; any other length is no texture.
  int32_t sizeIndex = -1;
  // Two bytes per texel: 8192 bytes make a 64 by 64 texture, 32768 a 128 by 128 one.
  if (texture && length == 64 * 64 * 2) sizeIndex = 0;
  else if (texture && length == 128 * 128 * 2) sizeIndex = 1;
  if (sizeIndex < 0) return;
  const uint8_t* texels = texture;
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t L = screenRect.left - corner.x, D = depthKey * 22 - corner.y;
  // Kept in the order of corners and cornerLight, so one triangle index picks position and light
  // together. The last number is the corner counted from 1. The points reach slightly past the 44
  // pixel width of screenRect, with the right one at L + 46.
  StretchedVertex v[4] = {{L + 22, D - 4 * corners[0] - 1, 1},
                          {L + 46, D - 4 * corners[1] + 22, 2},
                          {L + 23, D - 4 * corners[2] + 45, 3},
                          {L, D - 4 * corners[3] + 22, 4}};
  const bool gray = PlayerIsDead() || (IsRangeDisplayOn() && !IsInUpdateRange());
  const BlitTarget& target = GetBlitTarget();
  const GumpRect clip = ToClip(r);
  auto draw = [&](const int32_t* tri) {
    const StretchedVertex vs[3] = {v[tri[0]], v[tri[1]], v[tri[2]]};
    const int32_t levels[3] = {cornerLight[tri[0]], cornerLight[tri[1]], cornerLight[tri[2]]};
    if (gray) DrawStretchedLandTriangleGray(target.base, texels, sizeIndex, vs, levels, clip);
    else DrawStretchedLandTriangle(target.base, texels, sizeIndex, vs, levels, clip);
  };
  // Each half is judged by its own highest corner, so a tile crossing the cut may show just one
  // triangle.
  if (g_RoofState.underground) {
    if (corners[highestA] <= g_RoofState.undergroundCutZ) draw(triangleA);
    if (corners[highestB] <= g_RoofState.undergroundCutZ) draw(triangleB);
    return;
  }
  // Triangle A copies its points before the shift below, so only B can receive it.
  const StretchedVertex a[3] = {v[triangleA[0]], v[triangleA[1]], v[triangleA[2]]};
  const int32_t levelsA[3] = {cornerLight[triangleA[0]], cornerLight[triangleA[1]],
                              cornerLight[triangleA[2]]};
  // Heights such as 0, 0, 0, 21 pass this test. Corners 0 and 2 are then equal, so the fold is 0-2
  // and B holds corner 0: its point moves one pixel right in B while A keeps the old place.
  if (corners[0] == corners[1] && corners[1] == corners[2] && corners[3] - corners[0] > 20) v[0].x += 1;
  const StretchedVertex b[3] = {v[triangleB[0]], v[triangleB[1]], v[triangleB[2]]};
  const int32_t levelsB[3] = {cornerLight[triangleB[0]], cornerLight[triangleB[1]],
                              cornerLight[triangleB[2]]};
  DrawStretchedLandTile(target.base, texels, sizeIndex, gray, a, levelsA, b, levelsB, clip);
}
