// The paperdoll window: drawing the body and its worn layers in their order,
// hit-testing the worn items, the click machine that tells clicks, double
// clicks and drags apart, and the command buttons of the player's own
// paperdoll.
#include "windows/paperdoll.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/config.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/options.h"
#include "core/remap.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "world/target_request.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "windows/desktop_records.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/art_image.h"
#include "view/bark.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "ui/sprite.h"
#include "view/world_view_gump.h"
#include "world/equip_layers.h"
#include "windows/game_windows.h"
#include "windows/item_props.h"
#include "windows/menu_bar.h"
#include "windows/paged_window.h"
#include "windows/party.h"
#include "core/session_end.h"
#include "windows/skills.h"
#include "windows/status.h"
#include "world/cell_grid.h"
#include "world/context_menu.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

// Tested on an item's tile flags: when set, the hue goes through the partial-hue span operations,
// otherwise through those that hue the whole picture or by red.
constexpr uint32_t kPartialHueFlag = 0x40000;
constexpr int32_t kOwnBackground = 2000, kOtherBackground = 2001, kMinimizedArt = 2030;
constexpr int32_t kScrollArt = 2002, kVirtueArt = 113, kSlotArt = 9028, kSlotFill = 9274;
constexpr int32_t kAbilityBookArt = 11060;
// The mobile layers shown in the five item slots, paired by index with kSlotTops. Redraw and
// LayerIndexAt both walk the pair, so a change here moves the picture and its hit area together.
constexpr int32_t kSlotLayers[5] = {6, 18, 10, 8, 14};
constexpr int32_t kSlotTops[5] = {75, 96, 117, 138, 159};

bool GumpExists(int32_t id) { return id > 0 && GumpArtWidth(id) > 0; }

uint32_t Now() { return ClockNow(); }

bool NewerFeaturesOn() { return GetCharacterListFlags().bit5 || IsDirectServerMode(); }
bool ContextMenusOn() { return GetCharacterListFlags().bit3 || IsDirectServerMode(); }

// A graphic without a tile entry gives animation 0.
int32_t AnimIdOfGraphic(int32_t graphic) {
  const StaticTileEntry* e = GetStaticTileEntry(graphic);
  return e ? e->animId : 0;
}

// How a body is drawn: the base body that picks the worn items' pictures,
// the background picture, and whether it is female or a ghost.
struct BodyKind {
  int32_t base = 400;
  int32_t background = 12;
  bool female = false;
  bool ghost = false;
  bool listed = true;  // a body of the table: its hue is a partial hue
  int32_t hue = -1;    // a fixed hue, -1 for the mobile's
};

// Listed bodies fix the sex themselves, except 987, which reads the status flag. The flag is added
// as 0 or 1, so a female unlisted body gets base 400 + 1 = 401 and background 12 + 1 = 13, while
// race byte 2 gives 606 and 15.
BodyKind ClassifyBody(const CMobile& mobile, int32_t body) {
  const bool femaleFlag = (mobile.statusFlags & 0x02) != 0;
  BodyKind k;
  switch (body) {
    case 400: case 744: k = {400, 12, false, false, true, -1}; break;
    case 401: case 745: k = {401, 13, true, false, true, -1}; break;
    case 605: k = {605, 14, false, false, true, -1}; break;
    case 606: k = {606, 15, true, false, true, -1}; break;
    case 402: k = {400, 12, false, true, true, -1}; break;
    case 403: k = {401, 13, true, true, true, -1}; break;
    case 607: k = {605, 14, false, true, true, -1}; break;
    case 608: k = {606, 15, true, true, true, -1}; break;
    case 987:
      // Redraw uses this fixed hue for the background in place of the mobile's when the body hue
      // is not 0; the extra picture 50987 drawn over it takes the mobile's own hue.
      k = {400 + femaleFlag, 12 + femaleFlag, femaleFlag, false, true, 1002};
      break;
    default:
      if (mobile.raceByte == 2) k = {605 + femaleFlag, 14 + femaleFlag, femaleFlag, false, false, -1};
      else k = {400 + femaleFlag, 12 + femaleFlag, femaleFlag, false, false, -1};
      break;
  }
  return k;
}

// Layer 4 has its own pictures under a layer-3 item of animation 476.
int32_t SubstituteUnderRobe(int32_t gump) {
  // The last five keys are the first five plus 10000, their female forms. WornGump therefore has
  // to add the female offset before it calls this.
  static constexpr int32_t kPairs[][2] = {{50423, 59992}, {50487, 59991}, {50488, 59990},
                                          {50489, 59989}, {50552, 59988}, {60423, 59998},
                                          {60487, 59997}, {60488, 59996}, {60489, 59995},
                                          {60552, 59994}};
  for (const auto& p : kPairs)
    if (p[0] == gump) return p[1];
  return gump;
}

// The gump picture of a worn graphic. Drawing applies the female and the
// layer-4 rules and may take a hue from the gump remap table; hit-testing
// uses the conversion and the remap only.
int32_t WornGump(int32_t baseBody, bool female, int32_t animId, bool drawing, bool underRobe,
                 int32_t& hue) {
  int32_t gump = GetConvertedEquipGump(baseBody, animId);
  // The female picture lies 10000 above the base one, so 50423 becomes 60423; if that art does not
  // exist, the base picture stays.
  if (drawing && female && GumpExists(gump + 10000)) gump += 10000;
  if (drawing && underRobe) gump = SubstituteUnderRobe(gump);
  // The remap table is consulted only when the picture chosen so far has no art. An item with its
  // own hue keeps it; the entry's hue fills in only for hue 0.
  if (!GumpExists(gump) && g_GumpDefRemap) {
    if (const DefRemapEntry* e = g_GumpDefRemap->FindEntry(gump)) {
      int32_t sub = g_GumpDefRemap->Lookup(gump, 0);
      if (drawing) {
        if (hue == 0) hue = e->trailing;
        // A substitute of 60000 or more is left as it is, so the female offset is not added to a
        // number already in that range.
        if (sub < 60000 && female && GumpExists(sub + 10000)) sub += 10000;
      }
      gump = sub;
    }
  }
  return gump;
}

// Keeps the low 14 bits and makes the hue zero-based: 0x8001 becomes 1 and then index 0. Hue 0
// would come out as -1, so the callers test for 0 first.
void SetHue(int32_t hue) { CurrentHueIndex = (hue & 0x3FFF) - 1; }

// The item slot: its frame, and the worn item's art centred by its opaque
// bounds.
void DrawItemSlot(GumpImage& image, int32_t x, int32_t y, const CItem* item) {
  int32_t w = 0, h = 0;
  GetGumpSize(kSlotArt, w, h);
  const GumpRect slot{x, y, x + w, y + h};
  DrawGumpClipped(SpanCopyTransparent, kSlotFill, slot, x, y, image.pixels.data(), image.width,
                  image.height);
  DrawGump(SpanCopyTransparent, kSlotArt, x, y, image.pixels.data(), image.width, image.height);
  if (!item) return;
  const int32_t artId = item->GetArt();
  // Art ids below 0x4000 are not looked up, and the slot then shows its frame alone.
  const auto* art = artId >= 0x4000 ? static_cast<const ArtRleImage*>(GetArtImage(artId)) : nullptr;
  // The size limits also bound the scratch buffer allocated below.
  if (!art || art->width <= 0 || art->height <= 0 || art->width > kMaxGumpImageSide ||
      art->height > kMaxGumpImageSide)
    return;
  const int32_t aw = art->width, ah = art->height;
  std::vector<uint16_t> scratch(size_t(aw) * size_t(ah), 0);
  SpanOp op = SpanCopy;
  const uint16_t hue = item->displayHue ? item->displayHue : item->hue;
  if (hue != 0) {
    // Hues above 60000 take the fixed index 1 and do not go through the masking in SetHue.
    if (hue > 60000) CurrentHueIndex = 1;
    else SetHue(hue);
    op = (item->GetTileFlags() & kPartialHueFlag) ? SpanPartialHue : SpanHueByRed;
  }
  // The blit target is shared state. It is pointed at the scratch buffer for this one blit and put
  // back at once, because the buffer is gone when the function returns.
  const BlitTarget saved = GetBlitTarget();
  SetBlitTarget(scratch.data(), aw, ah);
  BlitRleImageClipped(op, art, GumpRect{0, 0, aw, ah}, 0, 0);
  SetBlitTarget(saved.base, saved.pitch, saved.height);
  // The bounds start inverted, so art without a single opaque pixel leaves maxX at -1 and is
  // dropped after the scan.
  int32_t minX = aw, minY = ah, maxX = -1, maxY = -1;
  for (int32_t r = 0; r < ah; ++r)
    for (int32_t c = 0; c < aw; ++c)
      if (scratch[size_t(r) * size_t(aw) + size_t(c)] != 0) {
        minX = std::min(minX, c);
        maxX = std::max(maxX, c);
        minY = std::min(minY, r);
        maxY = std::max(maxY, r);
      }
  if (maxX < 0) return;
  // Centres the opaque part, not the whole art. With x = 2, a slot 20 wide and opaque columns 10
  // to 29, dx is 2 + 10 - 9 - 10 = -7, which puts the first opaque column at 3.
  int32_t dx = x + w / 2 - (maxX - minX) / 2 - minX;
  const int32_t dy = y + h / 2 - (maxY - minY) / 2 - minY;
  // Opaque art wider than the slot could start left of the image; this shifts it so its first
  // opaque column lands on column 0.
  if (dx + minX < 0) dx = -minX;
  BlitImage(SpanCopyTransparent, scratch.data(), aw, ah, dx, dy, image.pixels.data(), image.width,
            image.height);
}

// The id stored here is the one OnPaperdollButton tells its buttons apart by, which lets them
// share a single callback.
CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                       int32_t hover, int32_t id, ButtonCallback callback) {
  auto* b = new CButtonGump(x, y, 0, CButtonGump::kPush, 0, callback, normal, pressed, 0);
  b->hoverArt = hover;
  b->idValue = id;
  b->storeId = 1;
  b->Link(parent, false);
  return b;
}

void SayDeadNotice() {
  if (CPlayerMobile* player = g_PlayerObject)
    player->AddOverheadText("I am dead and cannot do that.", 995, 3, 0, false);
}

bool PlayerDead() { return g_PlayerObject && g_PlayerObject->IsDead(); }

// The labels the profile and party scrolls show, kept so that the window
// can take them with it.
std::vector<std::pair<const CGump*, GumpHandle>>& Labels() {
  // The window pointer serves only as a key. The label is held through a handle, so one that has
  // already gone reads as null and is not deleted twice.
  static std::vector<std::pair<const CGump*, GumpHandle>> labels;
  return labels;
}

void OnLogoutConfirmed(CGump*) {
  // Every window closes, the prompt included: nothing is touched after it.
  LogoutToLoginScreen();
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

CPaperdollGump::CPaperdollGump() { debugName = "paperdoll gump"; }

CPaperdollGump::CPaperdollGump(int32_t x_, int32_t y_, CMobile* mobile, std::string_view title_,
                               bool warFlag)
    : CGump(x_, y_, 0, mobile, 2, 0, 0) {
  debugName = "paperdoll gump";
  own = mobile && mobile->IsPlayer() ? 1 : 0;
  DesktopPendingRecord record;
  // A pending desktop record overrides the position passed in. Its minimised state is only noted
  // here and applied at the end of the constructor, once the images and buttons exist.
  if (TakeDesktopPendingRecord(0, record)) {
    x = record.x;
    y = record.y;
    if (record.minimized) minimized = 1;
  }
  GetGumpSizeCapped(kOwnBackground, width, height);
  rowStride = width;
  GetGumpSizeCapped(kMinimizedArt, minimizedWidth, minimizedHeight);
  // Sides are raised to at least 1, so missing art does not ask for an empty image.
  SetFrameImage(0, std::max(width, 1), std::max(height, 1));
  // The minimised picture is painted once, here; image 0 is painted by Redraw whenever it is out
  // of date.
  if (GumpImage* small = SetFrameImage(1, std::max(minimizedWidth, 1), std::max(minimizedHeight, 1)))
    DrawGump(SpanCopyTransparent, kMinimizedArt, 0, 0, small->pixels.data(), small->width,
             small->height);
  // At most 59 bytes of the title are kept.
  title = std::string(title_.substr(0, 59));
  if (mobile) mobile->openGump = this;

  // This button is on every paperdoll and has its own callback; the command buttons below are for
  // the player's own.
  AddButton(this, 185, 233, 2027, 2028, 2029, 0, &OnPaperdollStatusClicked);
  if (own) {
    warButton = AddButton(this, 185, 205, 2021, 2022, 2023, kPaperdollWar, &OnPaperdollButton);
    SetWarArt(warFlag);
    AddButton(this, 185, 124, 22453, 22455, 22454, kPaperdollQuest, &OnPaperdollButton);
    AddButton(this, 185, 151, 2015, 2016, 2017, kPaperdollSkills, &OnPaperdollButton);
    AddButton(this, 185, 179, 22450, 22452, 22451, kPaperdollGuild, &OnPaperdollButton);
    AddButton(this, 185, 71, 2006, 2007, 2008, kPaperdollOptions, &OnPaperdollButton);
    AddButton(this, 185, 44, 2031, 2032, 2033, kPaperdollHelp, &OnPaperdollButton);
    AddButton(this, 185, 98, 2009, 2010, 2011, kPaperdollLogout, &OnPaperdollButton);
    // A button given as a rectangle, 223 to 245 across and 258 to 280 down, with no art numbers of
    // its own.
    auto* minimise = new CButtonGump(CButtonGump::RectangleForm{}, 223, 258, 245, 280, 0,
                                     CButtonGump::kPush, 0, &OnPaperdollButton, 0);
    minimise->idValue = kPaperdollMinimize;
    minimise->storeId = 1;
    minimise->Link(this, false);
  }
  if (minimized) {
    // A saved minimised paperdoll opens minimised where it was saved.
    minimizedX = x;
    minimizedY = y;
    Minimize();
  }
}

CPaperdollGump::~CPaperdollGump() {
  auto& labels = Labels();
  for (auto it = labels.begin(); it != labels.end();) {
    if (it->first != this) {
      ++it;
      continue;
    }
    CGump* label = it->second.Get();
    // The entry leaves the list before its label is deleted, so the list does not hold a label
    // that is being destroyed.
    it = labels.erase(it);
    if (label) delete label;
  }
}

// Null when the owner has gone or is not a mobile. The window can outlive its mobile, so callers
// have to check the result.
CMobile* CPaperdollGump::Mobile() const {
  CWorldObject* o = owner.Get();
  return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// Only sets the flag. The next Draw, or a HitTest on the full form, does the rendering, so several
// changes in a row cost one redraw.
void CPaperdollGump::MarkDirty() { needsRedraw = 1; }

void CPaperdollGump::SetSlotHighlight(int32_t layer) { highlightedLayer = layer; }

void CPaperdollGump::SetWarArt(bool war) {
  // The button may be missing, as on another mobile's paperdoll, or already destroyed. The war
  // pictures are the normal, pressed and hover ones plus 3: 2021 becomes 2024.
  if (!warButton || !IsValidObject(warButton)) return;
  warButton->artId = war ? 2024 : 2021;
  warButton->pressedArt = war ? 2025 : 2022;
  warButton->hoverArt = war ? 2026 : 2023;
}

// ---- drawing --------------------------------------------------------------------------------

void CPaperdollGump::Redraw() {
  // Cleared before the early returns, so a paperdoll whose mobile has gone is blanked once and not
  // rendered again on every draw. What follows paints from back to front; moving a step changes
  // what covers what.
  needsRedraw = 0;
  GumpImage* image = FrameImage(0);
  if (!image) return;
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  CMobile* mobile = Mobile();
  if (!mobile) return;
  uint16_t* px = image->pixels.data();
  const int32_t pitch = image->width, rows = image->height;

  int32_t body = mobile->graphic;
  int32_t bodyHue = mobile->hue;
  // The remap entry's hue is used only when the mobile has none. The replaced body number, not the
  // mobile's graphic, decides everything below.
  if (g_BodyDefRemap) {
    if (const DefRemapEntry* e = g_BodyDefRemap->FindEntry(body)) {
      if (bodyHue == 0) bodyHue = e->trailing;
      body = g_BodyDefRemap->Lookup(body, 0);
    }
  }
  DrawGump(SpanCopyTransparent, own ? kOwnBackground : kOtherBackground, 0, 0, px, pitch, rows);
  DrawAsciiTextWrapped(39, own ? 264 : 263, 1, 902, title, 186, px, pitch,
                       GumpRect{0, 0, pitch, std::max(rows - 22, 0)}, 0, 13, false);
  DrawGump(SpanCopyTransparent, kScrollArt, 23, 196, px, pitch, rows);
  if (own) DrawGump(SpanCopyTransparent, kScrollArt, 37, 196, px, pitch, rows);
  DrawGump(SpanCopyTransparent, kVirtueArt, 80, 4, px, pitch, rows);

  const BodyKind kind = ClassifyBody(*mobile, body);
  // A ghost shows no item slots, even on the player's own paperdoll.
  if (own && !kind.ghost)
    for (int32_t i = 0; i < 5; ++i) DrawItemSlot(*image, 2, kSlotTops[i], mobile->layers[kSlotLayers[i]]);

  if (bodyHue == 0) {
    DrawGump(SpanCopyTransparent, kind.background, 8, 19, px, pitch, rows);
  } else {
    SetHue(kind.hue >= 0 ? kind.hue : bodyHue);
    DrawGump(kind.listed ? SpanPartialHueTransparent : SpanHueGump, kind.background, 8, 19, px,
             pitch, rows);
  }
  if (body == 987) {
    // This tests the mobile's own hue and not bodyHue, which may have come from the remap table.
    if (mobile->hue != 0) {
      SetHue(mobile->hue);
      DrawGump(SpanPartialHueTransparent, 50987, 8, 19, px, pitch, rows);
    } else {
      DrawGump(SpanCopyTransparent, 50987, 8, 19, px, pitch, rows);
    }
  }

  // The equipment, with the dragged item previewed on a free layer.
  CItem* layers[kMobileLayers];
  // The preview goes into a copy, so the mobile's equipment stays untouched while the order and
  // hiding rules treat the dragged item as if it were worn.
  std::copy(std::begin(mobile->layers), std::end(mobile->layers), layers);
  std::unique_ptr<CItem> preview;
  const PickedUpItemState& dragged = g_PickedUpItem;
  // A layer that already holds an item gets no preview. The range check comes first because
  // highlightedLayer is -1 when nothing is highlighted and must not be used as an index.
  const bool previewing = highlightedLayer >= 1 && highlightedLayer <= 24 &&
                          !layers[highlightedLayer] && dragged.serial != 0;
  if (previewing) {
    CItem* held = FindObjectBySerial(dragged.serial);
    // When the dragged serial no longer resolves to an object, a temporary item is built from the
    // drag state. The unique_ptr keeps it alive until the end of the function, as the layer copy
    // points to it.
    if (!held) {
      preview = std::make_unique<CItem>(0, dragged.graphic, dragged.increment, false);
      preview->hue = dragged.hue;
      held = preview.get();
    }
    layers[highlightedLayer] = held;
  }
  uint8_t order[kLayerOrderLength];
  BuildPaperdollLayerOrder(order, layers);
  // Taken from the copy, so dragging an item of animation 476 over a free layer 3 already changes
  // the layer 4 picture in the preview.
  const bool underRobe = layers[3] && AnimIdOfGraphic(layers[3]->graphic) == 476;
  for (int32_t i = 0; i < kLayerOrderLength; ++i) {
    const int32_t layer = order[i];
    if (layer == 25 || layer < 1 || layer > 24) continue;
    // Worn items come from the mobile and not from the copy. A previewed layer is therefore null
    // here and falls to the translucent branch, while hiding is still judged with the preview
    // included.
    CItem* worn = mobile->layers[layer];
    const bool hidden = IsEquipLayerHidden(layer, layers);
    if (worn && !hidden) {
      // Layer 22 is the only one drawn on a ghost.
      if (kind.ghost && layer != 22) continue;
      int32_t itemHue = worn->hue;
      const int32_t gump = WornGump(kind.base, kind.female, AnimIdOfGraphic(worn->graphic), true,
                                    layer == 4 && underRobe, itemHue);
      // Layer 21 sits five pixels further left than the rest. LayerIndexAt uses the same offsets,
      // and the two must change together or clicks miss the picture.
      const int32_t gx = layer == 21 ? 3 : 8;
      if (itemHue != 0) {
        SetHue(itemHue);
        const bool partial = (StaticTileFlags(worn->graphic) & kPartialHueFlag) != 0;
        DrawGump(partial ? SpanPartialHueTransparent : SpanHueGump, gump, gx, 19, px, pitch, rows);
      } else {
        DrawGump(SpanCopyTransparent, gump, gx, 19, px, pitch, rows);
      }
    } else if (layer == highlightedLayer && previewing && !hidden) {
      if (kind.ghost && layer != 22) continue;
      // A local copy, because WornGump may replace a hue of 0 with one from the remap table.
      int32_t itemHue = dragged.hue;
      const int32_t gump = WornGump(kind.base, kind.female, AnimIdOfGraphic(dragged.graphic),
                                    true, layer == 4 && underRobe, itemHue);
      const int32_t gx = layer == 21 ? 3 : 8;
      if (itemHue != 0) {
        SetHue(itemHue);
        const bool partial = (StaticTileFlags(dragged.graphic) & kPartialHueFlag) != 0;
        DrawGump(partial ? SpanPartialHueTranslucentTransparent : SpanHueTranslucentTransparent,
                 gump, gx, 19, px, pitch, rows);
      } else {
        DrawGump(SpanTranslucentTransparent, gump, gx, 19, px, pitch, rows);
      }
    }
  }
  if (own && NewerFeaturesOn())
    DrawGump(SpanCopyTransparent, kAbilityBookArt, 156, 198, px, pitch, rows);
  InvalidateObjectRect(mobile);
}

void CPaperdollGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  // Rendering comes first, since DrawFramedWindow only copies the finished image to the screen.
  if (needsRedraw) Redraw();
  DrawFramedWindow(*this, rect);
}

bool CPaperdollGump::HitTest(int32_t px, int32_t py) {
  // The hit test reads image pixels, so an outdated full image is rendered first. The minimised
  // one does not change after construction and needs no such step.
  if (needsRedraw && !minimized) Redraw();
  return HitTestWindowImage(*this, FrameImage(minimized ? 1 : 0), px, py);
}

// ---- hit-testing ----------------------------------------------------------------------------

int32_t CPaperdollGump::LayerIndexAt(int32_t px, int32_t py, bool includeBackpack) {
  // Finds the topmost item at a window point: the item slots first, then the worn pictures. The
  // result is a layer number, or -1 for no item, a missing mobile or the minimised form.
  if (minimized) return -1;
  CMobile* mobile = Mobile();
  if (!mobile) return -1;
  if (own) {
    int32_t w = 0, h = 0;
    GetGumpSize(kSlotArt, w, h);
    if (px >= 4 && px <= w) {
      for (int32_t i = 0; i < 5; ++i) {
        const int32_t top = kSlotTops[i] + 2;
        // The hit area is a little smaller than the slot. With slot art 20 high, the first slot
        // accepts py from 75 + 2 = 77 to 20 + 77 - 4 = 93. An empty slot does not count, and the
        // search goes on to the worn pictures.
        if (py >= top && py <= h + top - 4 && mobile->layers[kSlotLayers[i]]) return kSlotLayers[i];
      }
    }
  }
  int32_t body = mobile->graphic;
  if (g_BodyDefRemap && g_BodyDefRemap->FindEntry(body)) body = g_BodyDefRemap->Lookup(body, 0);
  const BodyKind kind = ClassifyBody(*mobile, body);
  uint8_t order[kLayerOrderLength];
  BuildPaperdollLayerOrder(order, mobile->layers);
  // Walks the drawing order backwards, so the first picture hit is the one drawn last and lying on
  // top.
  for (int32_t i = kLayerOrderLength - 1; i >= 0; --i) {
    const int32_t layer = order[i];
    if (layer == 25 || layer == 11 || layer == 16 || layer < 0 || layer >= kMobileLayers) continue;
    if (layer == 21 && !includeBackpack) continue;
    CItem* worn = mobile->layers[layer];
    if (!worn) continue;
    int32_t unusedHue = 0;
    const int32_t gump =
        WornGump(kind.base, kind.female, AnimIdOfGraphic(worn->graphic), false, false, unusedHue);
    // Only gump numbers from 50001 to 115525 are tested.
    if (gump - 50000 <= 0 || gump - 50000 >= 65526) continue;
    if (px < 8 || py < 19) continue;
    const int32_t gx = layer == 21 ? 3 : 8;
    // Transparent pixels do not count, so a click through a gap in one item reaches the item
    // beneath it.
    if (GetGumpPixel(gump, px - gx, py - 19) != 0) return layer;
  }
  return -1;
}

CItem* CPaperdollGump::LayerAt(int32_t px, int32_t py, bool includeBackpack) {
  const int32_t layer = LayerIndexAt(px, py, includeBackpack);
  CMobile* mobile = Mobile();
  return layer >= 0 && mobile ? mobile->layers[layer] : nullptr;
}

// ---- the mouse ------------------------------------------------------------------------------

void CPaperdollGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  buttonHeld = 1;
  pressPointX = px;
  pressPointY = py;
  // The key is sampled at the press because the single click is resolved later, from the tick or
  // the mouse leaving, when shift may already be up.
  shiftAtPress = platform::GetDisplay().IsKeyDown(platform::vk::kShift);
  BringToFront(0);
  // clickState is 0 when idle, 1 while a click waits to be resolved and 2 after a second press.
  // The time is taken on the first press only.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    clickTime = Now();
  }
  // The backpack is left out, so a press on it gives -1 unless another item is hit there, and a
  // drag from that point moves the window.
  highlightedLayer = LayerIndexAt(px, py, false);
}

void CPaperdollGump::StartItemDrag() {
  CMobile* mobile = Mobile();
  const int32_t layer = highlightedLayer;
  // Only a real layer holds an item: -1 (nothing pressed) is no index.
  if (!mobile || layer < 0 || layer >= kMobileLayers) return;
  CItem* item = mobile->layers[layer];
  // Items come off the player's own paperdoll, or off another's when allowItemDrag is set, but not
  // while the player is dead.
  if (!item || !(own || allowItemDrag) || PlayerDead()) return;
  GumpHandle self(this);
  PickUpItem(item, 0);
  if (!self.Get()) return;
  // The pick-up ends the press: with the button, drag and click state cleared, the following
  // release does not act as a click and further movement does not move the window.
  needsRedraw = 1;
  buttonHeld = 0;
  dragPending = 0;
  clickState = 0;
}

void CPaperdollGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!buttonHeld) return;
  // More than 4 pixels on either axis makes a drag: from 100, 104 is still a click and 105 is not.
  // Clearing clickState also stops the tick from resolving the same press.
  if (clickState == 1 && (std::abs(px - pressPointX) > 4 || std::abs(py - pressPointY) > 4)) {
    dragPending = 1;
    clickState = 0;
    GumpHandle self(this);
    StartItemDrag();
    if (!self.Get()) return;
  }
  // buttonHeld is tested again because StartItemDrag clears it after a pick-up. A press on an item
  // that could not be picked up does not move the window either, as its layer is not -1.
  if (buttonHeld && highlightedLayer == -1 && (px != pressPointX || py != pressPointY))
    MoveBy(px - pressPointX, py - pressPointY, 1, nullptr, 1);
}

void CPaperdollGump::ResolveWaitingClick() {
  // Decides what a waiting first press was: released by now, it is a single click at the press
  // point; still held, it becomes a drag. The state is cleared before acting, so the same press is
  // not resolved twice.
  clickState = 0;
  if (!buttonHeld) {
    SingleClickAt(pressPointX, pressPointY);
  } else {
    dragPending = 1;
    StartItemDrag();
  }
}

void CPaperdollGump::HandleMouseTick() {
  if (clickState != 1) return;
  // A single click is held back until the double-click time has passed, because a second press may
  // still turn it into a double click.
  if (Now() - clickTime <= platform::GetDisplay().DoubleClickTimeMs()) return;
  ResolveWaitingClick();
}

void CPaperdollGump::HandleMouseLeave() {
  GumpHandle self(this);
  // Leaving the window settles a waiting click at once, without the double-click delay. The handle
  // is needed because the click or pick-up may end the window before the base class is called.
  if (clickState == 1) ResolveWaitingClick();
  if (!self.Get()) return;
  CGump::HandleMouseLeave();
}

void CPaperdollGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  buttonHeld = 0;
  GumpHandle self(this);
  // A drag swallows the release. With clickState still 1 nothing is decided here, and the tick or
  // the mouse leaving resolves the click later.
  if (dragPending) {
    dragPending = 0;
    clickState = 0;
  } else if (clickState == 2) {
    clickState = 0;
    DoubleClickAt(px, py);
    // A double click can open windows or send requests, so the window is checked before its
    // members are written again.
    if (!self.Get()) return;
  }
  highlightedLayer = -1;
  ForgetCapturedGump(this);
}

void CPaperdollGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture is given up while the window still exists; after the delete no member may be
  // touched.
  ForgetCapturedGump(this);
  delete this;
}

void CPaperdollGump::HandleMouseOver(int32_t px, int32_t py) {
  if (TargetingFlag) SetCursorKind(19);
  else ResetCursorForKind(0);
  // The backpack shows its properties on the player's own paperdoll only.
  CItem* item = LayerAt(px, py, own != 0);
  // The popup itself says what it shows: another window or the world may
  // have shown something else since this paperdoll last asked.
  if (item) {
    if (item->serial != ItemPropertiesSerial()) ShowItemProperties(item->serial, false, 1);
  } else {
    HideItemProperties();
  }
}

// ---- clicks ---------------------------------------------------------------------------------

void CPaperdollGump::ShowLabel(const char* text) {
  // A label hangs on the player's backpack: without one there is none.
  CPlayerMobile* player = g_PlayerObject;
  CItem* backpack = player ? player->layers[21] : nullptr;
  if (!backpack) return;
  auto* label = new CBarkGump(backpack, text, 995, 3, 0, false);
  Labels().emplace_back(this, GumpHandle(label));
}

void CPaperdollGump::SingleClickAt(int32_t px, int32_t py) {
  if (CItem* item = LayerAt(px, py, true)) {
    // While a target is awaited, the click answers it and is not sent as a normal click. Without a
    // pending callback it falls through to the usual handling.
    if (TargetingFlag && GetPendingTargetCallback()) {
      ApplyTargetToObject(item);
      return;
    }
    const uint32_t serial = item->serial;
    // With the option on, shift must have been down at the press; with it off, shift must have
    // been up. The single click below is sent in either case.
    if (shiftAtPress == GetBoolOption(u"ShiftForContext") && ContextMenusOn())
      RequestContextMenu(serial);
    SendSingleClick(serial);
    return;
  }
  int32_t w = 0, h = 0;
  GetGumpSize(kScrollArt, w, h);
  // The hit width is 5 less than the art. With a scroll 30 wide, w is 25: the first scroll takes
  // px 23 to 48, the second, on the player's own paperdoll, 38 to 62.
  w -= 5;
  GumpHandle self(this);
  if (px >= 23 && px <= w + 23 && py >= 196 && py <= h + 196) ShowLabel("Character Profile");
  if (!self.Get()) return;
  if (own && px > 37 && px <= w + 37 && py >= 196 && py <= h + 196) ShowLabel("Party Manifest");
}

void CPaperdollGump::DoubleClickAt(int32_t px, int32_t py) {
  if (TargetingFlag) return;
  if (minimized) {
    Restore();
    return;
  }
  CMobile* mobile = Mobile();
  // The areas are tried in a fixed order, and the first that matches ends the double click: this
  // picture, the ability book, items, then the scrolls.
  if (px >= 80 && px <= 112 && py >= 4 && py <= 36) {
    // The packet names both the player and the mobile shown, so it is not sent when either is
    // missing.
    if (!g_PlayerObject || !mobile) return;
    PacketBuffer p;
    BeginPacket(p, 0xB1);
    WriteUInt32BE(p, g_PlayerObject->serial);
    WriteUInt32BE(p, 461);
    WriteUInt32BE(p, 1);
    WriteUInt32BE(p, 1);
    WriteUInt32BE(p, mobile->serial);
    SendToMainConnection(p);
    return;
  }
  // The same condition and position as in Redraw, so the book can be opened only where it is
  // drawn.
  if (own && NewerFeaturesOn()) {
    int32_t w = 0, h = 0;
    GetGumpSize(kAbilityBookArt, w, h);
    if (px >= 156 && px < 156 + w && py >= 198 && py < 198 + h) {
      OpenGumpByArtId(nullptr, 11010, nullptr, 0, 0);
      return;
    }
  }
  if (CItem* item = LayerAt(px, py, true)) {
    // A dead player may use only an item of graphic 0x33; anything else brings the notice.
    if (PlayerDead() && item->graphic != 0x33) {
      SayDeadNotice();
      return;
    }
    // Items whose serial lacks this bit are not used, yet the double click still ends here.
    if (item->serial & 0x40000000u) UseObject(item);
    return;
  }
  int32_t w = 0, h = 0;
  GetGumpSize(kScrollArt, w, h);
  w -= 5;
  // Tested before the party scroll, so the profile wins where the two areas overlap.
  if (px >= 23 && px <= w + 23 && py >= 196 && py <= h + 196) {
    if (mobile && IsMainConnectionOpen()) {
      PacketBuffer request;
      RequestProfile(request, mobile->serial);
      SendToMainConnection(request);
    }
    return;
  }
  if (own && px > 37 && px <= w + 37 && py >= 196 && py <= h + 196) OpenPartyGump();
}

// ---- the buttons ----------------------------------------------------------------------------

void OnPaperdollButton(CGump* window) {
  // The cast below depends on the IsPaperdollGump test, and that in turn on the window still being
  // valid.
  if (!window || !IsValidObject(window) || !window->IsPaperdollGump()) return;
  auto* doll = static_cast<CPaperdollGump*>(window);
  CMobile* mobile = doll->Mobile();
  switch (doll->pressedButtonId) {
    case kPaperdollWar:
      if (mobile && mobile->IsPlayer()) RequestWarMode(-1);
      break;
    case kPaperdollQuest:
      RequestQuestLog();
      break;
    case kPaperdollSkills: {
      if (!g_PlayerObject) break;
      PacketBuffer p;
      BuildStatusRequest(p, 5, g_PlayerObject->serial);
      SendToMainConnection(p);
      // No window is opened here: the request goes out, and this flag records that the skills were
      // asked for.
      SetSkillGumpRequested(1);
      break;
    }
    case kPaperdollGuild:
      RequestGuildGump();
      break;
    case kPaperdollOptions:
      OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0);
      break;
    case kPaperdollHelp:
      SendHelpRequest();
      break;
    case kPaperdollLogout: {
      // The layout is saved while the windows are still open, since a confirmed logout closes them
      // all. It stays saved if the prompt is declined.
      SaveDesktopNow();
      auto* prompt =
          new CYesNoGump("Quit         Veltra Online?", &OnLogoutConfirmed, &DeleteGump, nullptr);
      prompt->Link(nullptr);
      break;
    }
    case kPaperdollMinimize:
      doll->Minimize();
      break;
    default:
      break;
  }
}

void OnPaperdollStatusClicked(CGump* window) {
  if (!window || !IsValidObject(window) || !window->IsPaperdollGump()) return;
  CWorldObject* object = window->owner.Get();
  // The mobile may have gone while the window stayed.
  if (!object || !IsValidObject(object) || !object->IsMobile()) return;
  auto* mobile = static_cast<CMobile*>(object);
  const bool player = mobile->IsPlayer();
  // An open bar for this mobile is reused, so a click does not pile up a second one. The status
  // request at the end is sent for a new bar and a reused one alike.
  CGump* bar = FindGumpForObject(mobile, false, false, TopLevelHead(), true);
  if (!bar) {
    auto* status = new CStatusGump(mobile, player ? 0 : 1);
    status->Link(nullptr);
  } else {
    auto* status = static_cast<CStatusGump*>(bar);
    // Only the player's own bar is brought back from its minimised form.
    if (status->minimized && player) status->Restore();
    if (CPartyTable::Contains(mobile->serial)) status->MoveToPartyBars();
    // No redraw step of its own: the bar's frames are rendered again
    // whenever its status changes (the answer to the request below
    // included), and every drawing pass draws the windows anew.
    status->ClampToScreen();
    status->ClampToScreen();
    status->BringToFront(0);
    status->LeaveGroup();
  }
  PacketBuffer p;
  BuildStatusRequest(p, 4, mobile->serial);
  SendToMainConnection(p);
}

// ---- opening --------------------------------------------------------------------------------

bool RaisePaperdoll(uint32_t serial) {
  // Returns false when the serial is not a mobile or has no open paperdoll, which tells the caller
  // that nothing was raised.
  CItem* object = FindObjectBySerial(serial);
  if (!object || !object->IsMobile()) return false;
  CGump* doll = FindGumpForObject(object, true, false, TopLevelHead(), false);
  if (!doll || !doll->IsPaperdollGump()) return false;
  if (doll->minimized) doll->Restore();
  doll->ClampToScreen();
  doll->BringToFront(0);
  return true;
}

void OpenPaperdoll(uint32_t serial, int x, int y, std::string_view title, bool warFlag,
                   bool allowItemDrag) {
  // The lookup returns a CItem pointer for mobiles too, so IsMobile must pass before the cast. An
  // open paperdoll is not looked for here; RaisePaperdoll does that.
  CItem* object = FindObjectBySerial(serial);
  if (!object || !object->IsMobile()) return;
  auto* doll = new CPaperdollGump(x, y, static_cast<CMobile*>(object), title, warFlag);
  doll->Link(nullptr);
  doll->SetAllowItemDrag(allowItemDrag);
}

namespace {
// Builds a paperdoll from a factory request, with an empty title and the war state read from the
// mobile. Returns null when the request has no mobile.
CGump* CreatePaperdollWindow(const GumpCreateRequest& request) {
  CWorldObject* object = request.object;
  if (!object || !object->IsMobile()) return nullptr;
  auto* mobile = static_cast<CMobile*>(object);
  const bool war = mobile->warMode != 0;
  return new CPaperdollGump(request.x, request.y, mobile, "", war);
}
}  // namespace

void RegisterPaperdollWindow() { RegisterGumpCreator(GumpFactoryRow::kPaperdoll, &CreatePaperdollWindow); }
