// Mobiles sitting on chairs. The body and its worn layers are decoded from
// their standing frames into a 64 x 128 work image (anchor at column 32, row
// 80), which a remap table bends into the sitting picture.
#include "view/sitting.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/anim_data.h"
#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/remap.h"
#include "ui/gump_image.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/object_draw.h"
#include "view/world_view.h"
#include "world/equip_layers.h"
#include "world/mobile_frames.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/walk.h"
#include "world/world_draw.h"

namespace {

constexpr int32_t kWorkW = 64, kWorkH = 128;
// The anchor is the work pixel that falls on the mobile's standing point; DecodeInto places runs
// from it, and Compose subtracts it to find the picture's corner.
constexpr int32_t kAnchorX = 32, kAnchorY = 80;
constexpr uint16_t kGreyHue = 995;

using RemapTable = std::array<int32_t, kWorkW * kWorkH>;

// One table per facing 0, 2, 4 and 6, picked by facing >> 1. Each maps a picture pixel to the work
// pixel it shows, so bending is a plain lookup. They are built once, on the first call.
const std::array<RemapTable, 4>& RemapTables() {
  static const std::unique_ptr<std::array<RemapTable, 4>> tables = [] {
    auto t = std::make_unique<std::array<RemapTable, 4>>();
    // A source outside the work image becomes entry 0, which Compose keeps blank, so such pixels
    // come out transparent.
    auto entry = [](int32_t r, int32_t c) {
      if (r < 0 || r >= kWorkH || c < 0 || c >= kWorkW) return 0;
      return r * kWorkW + c;
    };
    for (int32_t r = 0; r < kWorkH; ++r) {
      for (int32_t c = 0; c < kWorkW; ++c) {
        // Facings 0 and 6 keep the figure whole: it moves down 26 rows and 3 columns sideways,
        // right in table 0 and left in table 3. Picture pixel (30, 10) of table 0 reads work pixel
        // (4, 7), counted row first.
        const size_t at = size_t(r) * kWorkW + size_t(c);
        (*t)[0][at] = r < 26 ? 0 : entry(r - 26, std::max(c - 3, 0));
        (*t)[3][at] = r < 26 ? 0 : entry(r - 26, std::min(c + 3, 63));
        // Facings 2 and 4 are bent in three zones: the upper body drops 12 rows, a 16-row slanted
        // stretch follows, and the rest drops 8 rows and stands 8 columns to the side.
        for (int32_t side = 0; side < 2; ++side) {
          int32_t v = 0;
          if (r < 56) {
            v = r < 12 ? 0 : entry(r - 12, c);
          } else if (r < 72) {
            // Leaving out a source row after each four shortens this stretch: k = 3 reads row 47
            // and k = 4 reads row 49. The sideways shift grows by one column every two rows, from
            // 0 to 7, and so meets the fixed 8 of the zone below.
            const int32_t k = r - 56;
            const int32_t shift = k / 2;
            v = entry(44 + k + k / 4, std::clamp(side == 0 ? c - shift : c + shift, 0, 63));
          } else {
            v = entry(r - 8, side == 0 ? std::max(c - 8, 0) : std::min(c + 8, 63));
          }
          (*t)[size_t(1 + side)][at] = v;
        }
      }
    }
    return t;
  }();
  return *tables;
}

// Row data shared by several chair graphics. The lists only view arrays that live as long as the
// `groups` local, so ChairTable copies plain numbers out of them.
struct ChairGroup {
  std::initializer_list<int32_t> graphics;
  std::initializer_list<int32_t> masks;  // one per graphic, or one for all
  // The first two are added to the picture's top, so a positive value lowers the mobile: y24 for
  // facings 2 and 4, y06 for 0 and 6. The third widens the strip of chair redrawn over the mobile;
  // 0 means no redraw.
  int32_t y24, y06, overdraw;
};

// Chair rows by graphic, built on first use and unchanged afterwards, so pointers to its rows stay
// good. In a mask, bits 1, 2, 4 and 8 allow facings 0, 2, 4 and 6: 10 allows 2 and 6, and 26 adds
// the 0x10 stance condition to these.
const std::unordered_map<int32_t, ChairRow>& ChairTable() {
  static const std::unordered_map<int32_t, ChairRow> table = [] {
    const ChairGroup groups[] = {
        {{2862, 2863}, {4, 2}, 6, 6, 0},
        {{2894, 2898, 2895, 2899}, {2, 2, 4, 4}, 0, 0, 0},
        {{2902, 2903}, {2, 4}, 4, 4, 0},
        {{2906, 2907}, {2, 4}, 8, 8, 0},
        {{4632, 4633}, {4, 2}, 4, 4, 0},
        {{11743, 11744}, {5, 10}, 2, 2, 0},
        {{11747, 11748, 11749, 11750}, {2, 4, 8, 1}, 4, 4, 0},
        {{11755, 11756, 11757, 11758}, {1, 4, 2, 8}, 4, 4, 0},
        {{11766, 11765}, {4, 2}, 4, 4, 0},
        {{12424, 12425, 12426, 12427}, {5, 5, 10, 10}, 4, 4, 0},
        {{2864}, {8}, -8, 8, 1},
        {{2865}, {1}, 0, 4, 1},
        {{2896, 2900, 2897, 2901}, {1, 1, 8, 8}, 0, 0, 1},
        {{2904, 2905}, {8, 1}, 0, 8, 1},
        {{2908, 2909}, {1, 8}, 0, 8, 1},
        {{4634, 4635}, {1, 8}, 0, 8, 3},
        {{2866, 2867}, {4, 2}, 0, 0, 0},
        {{5415, 10841, 10879, 10880}, {2}, 0, 0, 0},
        {{10840, 10842}, {4}, 0, 0, 0},
        {{10843}, {4}, 10, 10, 0},
        {{1113, 1115, 2861, 15871, 1114, 1116, 2860, 15872}, {5, 5, 5, 5, 10, 10, 10, 10}, 2, 2, 0},
        {{2911, 2912, 2913}, {10}, 3, 14, 0},
        {{2914, 2915, 2916, 7623, 7624, 7625, 7629, 7630, 7631, 7634}, {10}, 3, 10, 0},
        {{2917, 2918, 2919, 2920, 2921, 2922, 7626, 7627, 7628, 7632, 7633}, {5}, 3, 10, 0},
        {{2961, 2962, 2963, 2964}, {4, 4, 2, 2}, 6, 6, 0},
        {{4604}, {15}, 2, 7, 0},
        {{2602}, {15}, -4, -4, 0},
        {{2603}, {15}, -8, -8, 0},
        {{3315, 3316, 3318, 3319}, {26, 26, 21, 21}, 2, 8, 0},
        {{6001, 6006, 6009}, {31}, 0, 0, 0},
    };
    std::unordered_map<int32_t, ChairRow> rows;
    for (const ChairGroup& g : groups) {
      size_t i = 0;
      for (int32_t graphic : g.graphics) {
        // Masks pair with graphics by position, so 2862 gets 4 and 2863 gets 2. A single mask
        // serves the whole group, and a list that is too short repeats its last mask.
        const int32_t mask =
            g.masks.size() == 1 ? *g.masks.begin() : *(g.masks.begin() + std::min(i, g.masks.size() - 1));
        rows.emplace(graphic, ChairRow{graphic, mask, g.y24, g.y06, g.overdraw});
        ++i;
      }
    }
    return rows;
  }();
  return table;
}

// The mobile's standing screen point (world-screen pixels).
void ScreenPoint(const CMobile* m, int32_t& x, int32_t& y) {
  // A tile step is 22 pixels on each axis and a unit of height 4 pixels upwards. For x = 10, y = 4
  // and a draw height of 5, ay is 308 - 20 + 20 = 308.
  const int32_t ax = (m->x - m->y + FacetWidth()) * 22 + 1;
  const int32_t ay = (m->x + m->y) * 22 - 4 * m->GetDrawZ() + 20;
  // The two offsets have opposite signs: the player's step offset is added, while another mobile's
  // pixel offset is taken off.
  if (m->IsPlayer()) {
    int32_t sx = 0, sy = 0;
    GetPlayerStepOffset(sx, sy);
    x = ax + sx;
    y = ay + sy;
  } else {
    x = ax - m->pixelOffsetX;
    y = ay - m->pixelOffsetY;
  }
}

using mobile_frames::GhostMapped;

// The chair the mobile sits on, with its row; false for none.
bool FindChair(CMobile* m, const ChairRow*& row, CStaticObject*& chair) {
  // Sitting is not stored anywhere; it is worked out from the world on each call. `row` and
  // `chair` are written only on success, so callers must test the result before using them.
  if (m == nullptr || !m->placed || m->IsDead()) return false;
  const int32_t own = m->graphic;
  if (own < 400 || own > 999) return false;
  // The remapped body serves only the human test. The range check above and the animation lookup
  // later both use the mobile's own graphic.
  int32_t body = own;
  if (g_BodyDefRemap && g_BodyDefRemap->Contains(body)) body = g_BodyDefRemap->Lookup(body, 0);
  if (g_MobTypeTable == nullptr || !g_MobTypeTable->IsHuman(body)) return false;
  if (m->IsPlayer() && (IsPlayerStepInProgress() || WalkQueueCount() > 0)) return false;
  // Moving or acting mobiles do not sit: the queued steps and the action
  // animation are both zero at rest.
  if (m->queuedSteps != 0 || m->animating != 0) return false;
  // Cells are addressed by the low six bits of the coordinates, so a tile outside the window would
  // land in some other tile's cell.
  if (!IsTileInGridWindow(m->x, m->y)) return false;
  for (CWorldObject* e = CellHead(m->x & 63, m->y & 63); e; e = e->cellNext) {
    // Tiles 64 apart share a cell, as x = 6 and x = 70 do, so the full coordinates are compared
    // too. A height difference of 1 is still accepted.
    if (e == m || e->x != m->x || e->y != m->y || std::abs(e->z - m->z) > 1) continue;
    // The cast below relies on this test. The first chair in the cell's list wins.
    if (!e->IsGameObject() || e->IsMobile()) continue;
    auto* s = static_cast<CStaticObject*>(e);
    const ChairRow* r = FindChairRow(s->graphic);
    if (r == nullptr || r->mask == 0) continue;
    // Chairs marked 0x10 take only mobiles at rest in their stance.
    if ((r->mask & 0x10) && m->standing == 0) continue;
    row = r;
    chair = s;
    return true;
  }
  return false;
}

// Result of Compose: the unbent figure in `work`, with what is needed to bend and place it.
// `mirrored` is set for the body and then governs the decoding of every layer.
struct Composed {
  uint16_t work[kWorkW * kWorkH];
  int32_t facing = 0;
  bool mirrored = false;
  int32_t left = 0, top = 0;  // the picture's world-screen top-left
  int32_t pointX = 0, pointY = 0;
  bool any = false;
};

// The colour of one palette entry under a hue (entry h of the table, as
// the standing draw takes it; past the table the frame's own colours).
inline uint16_t HuedColour(uint16_t colour, uint16_t hue) {
  // The top five colour bits pick one of the hue's 32 entries: 0x7FFF takes entry 31 and 0x03FF
  // entry 0. With 0x8000 set in the hue, only grey colours are replaced and the others stay.
  colour &= 0x7FFF;
  if ((hue & 0x3FFF) == 0) return colour;
  const uint16_t* hc = HueColoursOf(hue & 0x3FFF);
  if (hc == nullptr) return colour;
  if (hue & 0x8000) return IsGreyPixel(colour) ? hc[(colour >> 10) & 31] : colour;
  return hc[(colour >> 10) & 31];
}

// Reads the low ten bits as a two's complement number: 0x1FF gives 511, 0x200 gives -512 and 0x3FF
// gives -1. Higher bits are masked off, so callers need only shift.
inline int32_t Signed10(uint32_t v) { return int32_t(v & 0x3FF) - ((v & 0x200) ? 0x400 : 0); }

// Decodes one checked frame into the work image; false when it has none.
bool DecodeInto(Composed& out, int32_t index, uint16_t hue, AnimFrameView* header) {
  // The index must come from a ComputeSittingAnimationIndex call made just before, since that call
  // also selects the file set this read uses.
  int32_t length = 0;
  const uint8_t* record = GetIndexedRecord(kSlotAnimIdx, kSlotAnim, index, &length, nullptr);
  // Back to the default set before any return, so that a missing record cannot leave the selection
  // to later reads.
  SetAnimFileSetSelector(0);
  if (record == nullptr) return false;
  AnimFrameView view;
  int32_t count = 0;
  if (!ReadAnimationFrame(record, length, 0, view, &count)) return false;
  if (header) *header = view;
  uint16_t colours[256];
  // The hue is applied once per palette entry, and the pixel loop then only looks colours up.
  for (int32_t i = 0; i < 256; ++i) colours[i] = HuedColour(view.palette[i], hue);
  const uint8_t* p = view.pixels;
  const uint8_t* end = view.pixels + view.pixelBytes;
  while (p + 4 <= end) {
    // Each run starts with a four-byte little-endian header: 12 bits of length, 10 bits of signed
    // row and 10 bits of signed column, both relative to the anchor. A row of -10 lands in work
    // row 70.
    const uint32_t h = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    if (h == 0x7FFF7FFFu) break;
    const int32_t n = int32_t(h & 0xFFF);
    const int32_t row = Signed10(h >> 12) + kAnchorY;
    const int32_t x = Signed10(h >> 22);
    // A run longer than the bytes left ends the decoding; what was drawn before it stays and the
    // frame still counts as decoded.
    if (n > end - p) break;
    // A run below the image ends the frame, whereas one above it is only skipped, its pixel bytes
    // still being stepped over.
    if (row >= kWorkH) break;
    if (row >= 0) {
      uint16_t* line = out.work + size_t(row) * kWorkW;
      for (int32_t i = 0; i < n; ++i) {
        // The mirror axis lies between columns 31 and 32: offset 0 goes to column 32 normally and
        // to column 31 when mirrored, and further pixels then run leftwards.
        const int32_t c = out.mirrored ? kAnchorX - 1 - x - i : x + kAnchorX + i;
        if (c < 0 || c >= kWorkW) continue;
        const uint16_t v = colours[p[i]];
        // Colour 0 is transparent, which lets a layer decoded later keep what lies beneath its
        // gaps.
        if (v) line[c] = v;
      }
    }
    p += n;
  }
  out.any = true;
  return true;
}

// A mobile with flag 0x80 is left out unless the player's own graphic is 987. The draw, the screen
// rectangle and the hit test all ask this, so they agree on who is there.
bool HiddenMobileShown(const CMobile* m) {
  return !(m->statusFlags & 0x80) || (g_PlayerObject && g_PlayerObject->graphic == 987);
}

// The hue forced on every part, or -1.
int32_t ForcedHue(CMobile* m) {
  // Later steps override earlier ones: flag 0x80 or the highlight first, then the shard's hue, and
  // last the grey for a living mobile seen by a dead player or the reverse. Seated mobiles are
  // never dead, so for them only the first case arises.
  int32_t forced = -1;
  if (m->statusFlags & 0x80) forced = kGreyHue;
  else if (GetHighlightedObject() == m) forced = GetNotorietyHue(m);
  bool fixed = false;
  ApplyShardForcedHue(m->serial, forced, fixed);
  const bool playerDead = g_PlayerObject && g_PlayerObject->IsDead();
  if (playerDead != m->IsDead()) forced = kGreyHue;
  return forced;
}

// Fallback hue for a body or worn animation whose own hue is 0; without an entry it is 0 as well,
// which keeps the frame's own colours.
uint16_t RemapHue(int32_t id) {
  if (g_BodyDefRemap == nullptr) return 0;
  const DefRemapEntry* e = g_BodyDefRemap->FindEntry(id);
  return e ? uint16_t(e->trailing) : 0;
}

// Composes the work image and the picture's placement; false when the body
// has no frame.
bool Compose(CMobile* m, const ChairRow& row, Composed& out, AnimFrameView* bodyHeader) {
  // Cleared first because the image is reused and decoding writes only opaque pixels; the last
  // mobile would otherwise show through.
  std::memset(out.work, 0, sizeof out.work);
  out.facing = FaceAllowedChairDirection(m->direction & 7, row.mask);
  const int32_t forced = ForcedHue(m);
  int32_t index = 0, frame = 0;
  // This selects the file set as well as the index, so DecodeInto must follow before another index
  // is computed.
  ComputeSittingAnimationIndex(m->graphic, out.facing, index, frame, out.mirrored);
  uint16_t hue = NormalizeHue(m->hue);
  if (hue == 0) hue = RemapHue(m->graphic);
  if (forced >= 0) hue = uint16_t(forced);
  if (!DecodeInto(out, index, hue, bodyHeader)) return false;
  uint8_t order[kLayerOrderLength];
  // Layers are painted in this order, each over the body and the layers before it.
  BuildPaperdollLayerOrder(order, m->layers);
  const bool shroud = m->layers[22] && m->layers[22]->displayGraphic == 8270;
  for (int32_t i = 0; i < kLayerOrderLength; ++i) {
    const int32_t layer = order[i];
    CItem* item = m->layers[layer];
    if (!item || layer == 21 || layer == 25 || IsEquipLayerHidden(layer, m->layers)) continue;
    if (shroud && IsHairItem(item)) continue;
    const int32_t anim = GetItemAnimId(item);
    // The same range as for a seated body; items with other animations have no part in the
    // picture.
    if (anim < 400 || anim > 999) continue;
    uint16_t h = NormalizeHue(item->hue);
    if (h == 0) h = RemapHue(anim);
    // Tile flag 0x40000 limits the hue to the item's grey pixels through bit 0x8000. A forced hue
    // replaces the whole value on the next line, so it colours the entire item.
    if (StaticTileFlags(item->graphic) & 0x40000u) h |= 0x8000;
    if (forced >= 0) h = uint16_t(forced);
    int32_t layerIndex = 0, layerFrame = 0;
    bool mirrored = false;
    // The local `mirrored` can be ignored: it depends on the facing alone and so equals the
    // body's.
    ComputeSittingAnimationIndex(GetConvertedEquipAnim(m->graphic, anim), out.facing, layerIndex,
                                 layerFrame, mirrored);
    // A layer without a frame is simply left out; only a missing body makes Compose fail.
    DecodeInto(out, layerIndex, h, nullptr);
  }
  // Entry 0 of the remap tables must show nothing.
  out.work[0] = 0;
  ScreenPoint(m, out.pointX, out.pointY);
  // The row's offset moves the picture against the seat: with 6 for facing 2 and a standing point
  // at y = 300, the top is 300 - 80 + 6 = 226.
  const bool facing06 = out.facing == 0 || out.facing == 6;
  out.left = out.pointX - kAnchorX;
  out.top = out.pointY - kAnchorY + (facing06 ? row.yFacing06 : row.yFacing24);
  return true;
}

// The sitting picture's pixel at (column, row), 0 for none.
inline uint16_t PicturePixel(const Composed& c, int32_t column, int32_t row) {
  // Neither argument is checked, so callers keep them inside 64 by 128. Halving the facing works
  // because FaceAllowedChairDirection yields an even one for each mask in the chair table.
  const int32_t entry = RemapTables()[size_t(c.facing >> 1)][size_t(row) * kWorkW + size_t(column)];
  return c.work[entry];
}

// Scratch image shared by the screen rectangle and the hit test; each use overwrites it. The draw
// has its own in g_DrawCache, so those two cannot spoil the picture kept there.
thread_local Composed g_Composed;

// The picture the last sitting draw composed, kept for the rest of the
// frame: a mobile is drawn once per dirty rectangle it meets.
struct DrawKey {
  // The pointer is only compared, never followed. Worn items are not part of the key; the frame
  // number makes sure that a change to them shows on the next frame.
  const CMobile* mobile = nullptr;
  uint32_t frame = 0;
  int32_t x = 0, y = 0, z = 0, direction = 0, hue = 0, graphic = 0, flags = 0, forced = 0;
  bool operator==(const DrawKey&) const = default;
};
// The values are listed in the order of DrawKey's fields and must follow any change there.
DrawKey KeyOf(CMobile* m) {
  return DrawKey{m,        WorldViewFrameNumber(), m->x,          m->y,           m->GetDrawZ(),
                 m->direction, m->hue,             m->graphic, m->statusFlags, ForcedHue(m)};
}
struct DrawCache {
  DrawKey key;
  Composed picture;
  // The bent picture itself, and the columns each of its rows uses.
  uint16_t bent[kWorkW * kWorkH];
  // Inclusive bounds of the opaque columns; an empty row holds 64 and -1, so its drawing loop does
  // not run.
  int16_t first[kWorkH], last[kWorkH];
  bool valid = false;
};
thread_local DrawCache g_DrawCache;

}  // namespace

// Null for a graphic that is no chair; otherwise a pointer into the static table, which the caller
// does not own.
const ChairRow* FindChairRow(int32_t graphic) {
  const auto& table = ChairTable();
  const auto it = table.find(graphic);
  return it == table.end() ? nullptr : &it->second;
}

bool IsSittingOnChair(CMobile* mobile) {
  const ChairRow* row = nullptr;
  CStaticObject* chair = nullptr;
  return FindChair(mobile, row, chair);
}

// Turns to the nearest allowed facing, trying the higher one first at equal distance. Facing 3
// with mask 6 gives 4 although 2 is as near; facing 7 with mask 10 gives 6.
int32_t FaceAllowedChairDirection(int32_t facing, int32_t mask) {
  auto allowed = [mask](int32_t d) {
    d &= 7;
    switch (d) {
      case 0: return (mask & 1) != 0;
      case 2: return (mask & 2) != 0;
      case 4: return (mask & 4) != 0;
      case 6: return (mask & 8) != 0;
      default: return false;
    }
  };
  const int32_t d = facing & 7;
  if (allowed(d)) return d;
  for (int32_t step = 1; step <= 3; ++step) {
    if (allowed(d + step)) return (d + step) & 7;
    if (allowed(d - step)) return (d - step + 8) & 7;
  }
  // Three steps either way cover all but the opposite direction. An odd facing has met all four
  // even ones by then, so with any of the low four mask bits set the result is even.
  return (d + 4) & 7;
}

// Yields the record index and leaves its file set selected; the caller reads the record next and
// then puts the selector back to 0.
void ComputeSittingAnimationIndex(int32_t body, int32_t facing, int32_t& index, int32_t& frame,
                                  bool& mirrored) {
  int32_t set = 0;
  if (body >= 0 && body < 2048) {
    const int32_t given = body;
    // The first enabled set that has a replacement for the body wins. Without one, or for a body
    // outside the table, the body stays as given with set 0.
    for (int32_t s = 1; s <= 4; ++s) {
      if (s == 4 && set != 0) break;
      if (!IsAnimFileSetEnabled(s)) continue;
      const int32_t replacement = g_BodyConversionTable[given][s - 1];
      if (replacement != -1) {
        body = replacement;
        set = s;
        if (s < 4) break;
      }
    }
  }
  body = GhostMapped(body);
  static constexpr int32_t kDirection[8] = {3, 2, 1, 0, 1, 2, 3, 4};
  const int32_t f = facing & 7;
  // Facings 0 and 6 use action 25, facings 2 and 4 action 4. Each pair shares a record and differs
  // by mirroring: for a body that stays 400, facings 2 and 4 both give 35000 + 20 + 1 = 35021,
  // mirrored for 2.
  const int32_t action = (f == 0 || f == 6) ? 25 : 4;
  index = body * 175 - 35000 + action * 5 + kDirection[f];
  frame = 0;
  mirrored = f <= 2;
  SetAnimFileSetSelector(uint8_t(set));
}

// Checked access to the remap tables; a position outside them gives 0, the blank entry.
int32_t SittingRemapEntry(int32_t table, int32_t row, int32_t column) {
  if (table < 0 || table > 3 || row < 0 || row >= kWorkH || column < 0 || column >= kWorkW) return 0;
  return RemapTables()[size_t(table)][size_t(row) * kWorkW + size_t(column)];
}

void DrawSittingMobile(CMobile* m, const WorldRect& dirty) {
  const ChairRow* row = nullptr;
  CStaticObject* chair = nullptr;
  if (!FindChair(m, row, chair) || !HiddenMobileShown(m)) return;
  DrawCache& cache = g_DrawCache;
  const DrawKey key = KeyOf(m);
  // Composing and bending happen only when the key changes or the last attempt failed; further
  // dirty rectangles of the same frame just copy from `bent`.
  if (!cache.valid || !(cache.key == key)) {
    cache.valid = Compose(m, *row, cache.picture, nullptr);
    cache.key = key;
    for (int32_t r = 0; cache.valid && r < kWorkH; ++r) {
      cache.first[r] = kWorkW;
      cache.last[r] = -1;
      for (int32_t col = 0; col < kWorkW; ++col) {
        const uint16_t v = PicturePixel(cache.picture, col, r);
        cache.bent[size_t(r) * kWorkW + size_t(col)] = v;
        if (v) {
          cache.first[r] = int16_t(std::min<int32_t>(cache.first[r], col));
          cache.last[r] = int16_t(col);
        }
      }
    }
  }
  if (!cache.valid) return;
  const Composed& c = cache.picture;
  const BlitTarget& target = GetBlitTarget();
  if (target.base == nullptr) return;
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t vx = c.left - corner.x, vy = c.top - corner.y;
  // Clips to the dirty rectangle, the picture and the target at once. The pitch counts 16-bit
  // pixels, so it also serves as the right limit.
  const int32_t x0 = std::max({dirty.left, vx, 0}), x1 = std::min({dirty.right, vx + kWorkW, target.pitch});
  const int32_t y0 = std::max({dirty.top, vy, 0}), y1 = std::min({dirty.bottom, vy + kWorkH, target.height});
  for (int32_t y = y0; y < y1; ++y) {
    const int32_t r = y - vy;
    const int32_t from = std::max(x0, vx + cache.first[r]), to = std::min(x1, vx + cache.last[r] + 1);
    uint16_t* line = target.base + int64_t(y) * target.pitch;
    const uint16_t* src = cache.bent + size_t(r) * kWorkW;
    for (int32_t x = from; x < to; ++x) {
      const uint16_t v = src[x - vx];
      if (v) line[x] = v;
    }
  }
  // Part of the chair is drawn again over the mobile: its right half for facing 6, its left half
  // for facing 0, each widened by `overdraw`. With a chair at 100 to 144, an overdraw of 1 and the
  // corner at 0, that is from 121 on, or up to 123.
  if ((c.facing == 0 || c.facing == 6) && row->overdraw != 0 && chair != nullptr) {
    WorldRect narrowed = dirty;
    const int32_t half = (chair->screenRect.right - chair->screenRect.left) / 2;
    if (c.facing == 6)
      narrowed.left = std::max(narrowed.left, chair->screenRect.left + half - row->overdraw - corner.x);
    else
      narrowed.right = std::min(narrowed.right, chair->screenRect.right - half + row->overdraw - corner.x);
    if (narrowed.left < narrowed.right) DrawWorldObject(chair, narrowed);
  }
}

void UpdateSittingScreenRect(CMobile* m) {
  int32_t px = 0, py = 0;
  ScreenPoint(m, px, py);
  const ChairRow* row = nullptr;
  CStaticObject* chair = nullptr;
  // An empty rectangle at the standing point remains when the mobile is not seated, not shown or
  // has no body frame.
  m->screenRect = WorldRect{px, py, px, py};
  if (!FindChair(m, row, chair) || !HiddenMobileShown(m)) return;
  Composed& c = g_Composed;
  AnimFrameView body;
  if (!Compose(m, *row, c, &body)) return;
  WorldRect r{0, 0, 0, 0};
  bool first = true;
  auto include = [&](const AnimFrameView& f) {
    // Mirroring swaps the distances to either side of the centre: a frame 40 wide with its centre
    // at 15 starts at px - 15, or at px - 25 when mirrored.
    const int32_t left = c.mirrored ? px - (f.width - f.centreX) : px - f.centreX;
    const WorldRect b{left, py - f.centreY - f.height, left + f.width, py - f.centreY};
    if (first) r = b;
    r = WorldRect{std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right),
                  std::max(r.bottom, b.bottom)};
    first = false;
  };
  include(body);
  // Layers that Compose hides are counted here too, which can only enlarge the rectangle.
  for (int32_t layer = 1; layer <= 25; ++layer) {
    CItem* item = m->layers[layer];
    if (!item || layer == 21) continue;
    const int32_t anim = GetItemAnimId(item);
    if (anim < 400 || anim > 999) continue;
    int32_t index = 0, frame = 0;
    bool mirrored = false;
    ComputeSittingAnimationIndex(GetConvertedEquipAnim(m->graphic, anim), c.facing, index, frame, mirrored);
    int32_t length = 0;
    const uint8_t* record = GetIndexedRecord(kSlotAnimIdx, kSlotAnim, index, &length, nullptr);
    SetAnimFileSetSelector(0);
    AnimFrameView view;
    int32_t count = 0;
    if (record && ReadAnimationFrame(record, length, 0, view, &count)) include(view);
  }
  // The union is measured on unbent frames, while the remap moves pixels up to 8 columns sideways
  // and up to 26 rows down; the margin is therefore widest below.
  m->screenRect = WorldRect{r.left - 16, r.top - 16, r.right + 16, r.bottom + 32};
  WidenForAttachedEffects(m, m->screenRect);
}

// Takes world-screen coordinates, the same space as the picture's corner. It composes the figure
// afresh and tests the bent pixel, so a point in a transparent gap misses.
bool SittingHitTest(CMobile* m, int32_t x, int32_t y) {
  const ChairRow* row = nullptr;
  CStaticObject* chair = nullptr;
  if (!FindChair(m, row, chair) || !HiddenMobileShown(m)) return false;
  Composed& c = g_Composed;
  if (!Compose(m, *row, c, nullptr)) return false;
  const int32_t column = x - c.left, r = y - c.top;
  if (column < 0 || column >= kWorkW || r < 0 || r >= kWorkH) return false;
  return PicturePixel(c, column, r) != 0;
}
