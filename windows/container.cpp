// The container window: drawing the contents over the container's art,
// finding the item under a point, the click machine, and the drops into the
// window, onto a pile or into a container inside it.
#include "windows/container.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "audio/sound.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/features.h"
#include "core/options.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/status_record.h"
#include "world/target_request.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "ui/sprite.h"
#include "view/world_view_gump.h"
#include "windows/game_windows.h"
#include "windows/item_props.h"
#include "windows/object_windows.h"
#include "world/cell_grid.h"
#include "world/context_menu.h"
#include "world/player.h"
#include "world/world_objects.h"

// Paints a container's art and contents into frame 0, and Draw merely copies the finished frame to
// the screen. Hovering, dropping and moving items repaint just the rectangles they touch, through
// RedrawItems. Presses, moves, ticks and releases share clickState, held and dragStarted, which
// together decide between a single click, a double click and a drag. Constructors enter each
// window in a set of live windows and the destructor takes it out; that set is how a plain CGump
// is recognised as a container window. Calls that may close the window are followed by a check
// through a handle.
GumpHandle BankWindowGump;

namespace {

constexpr uint32_t kStackableFlag = 0x800, kWearableFlag = 0x400000, kPartialHueFlag = 0x40000;
constexpr int32_t kGumpItemBase = 11369;
constexpr int32_t kGoreArt = 24871;

// Set while a window releases its container's contents: the releases must
// not redraw the window that is going away.
bool g_ReleasingContents = false;

uint32_t Now() { return ClockNow(); }
bool PlayerDead() { return g_PlayerObject && g_PlayerObject->IsDead(); }
bool ContextMenusOn() { return GetCharacterListFlags().bit3 || IsDirectServerMode(); }

// Hair and facial hair that a container holds are not shown; nor are
// graphics 0 and 1.
bool IsSkipped(const CItem* item) {
  if (item->graphic == 0 || item->graphic == 1) return true;
  const int32_t g = item->graphic + item->increment;
  // Quality is looked at just for wearable tiles, so another tile that happens to have 11 or 16
  // there is still shown.
  if (item->displayGraphic < 0x4000 && (StaticTileFlags(g) & kWearableFlag)) {
    const StaticTileEntry* e = GetStaticTileEntry(g);
    if (e && (e->quality == 11 || e->quality == 16)) return true;
  }
  return false;
}

// What an item in the window is drawn with: a gump art (gump-art
// containers) or its static art.
struct Picture {
  // After a successful PictureOf either gump or art is set, never both; the size applies to one
  // copy, without the second copy of a pile.
  int32_t gump = -1;
  const ArtRleImage* art = nullptr;
  int32_t width = 0, height = 0;
  bool pile = false;
};

// Drawing, hit testing, repaint rectangles and clamping all take an item's size from here, so they
// agree. False means the item has no picture and is neither drawn nor hit.
bool PictureOf(const CItem* item, bool gumpArtContainer, Picture& out) {
  out = Picture{};
  if (gumpArtContainer) {
    // Graphics below the base would name negative or foreign gump ids.
    const int32_t gump = int32_t(item->graphic) - kGumpItemBase;
    // Graphic 11400 gives gump 31, while 11369 itself gives 0 and is refused.
    if (gump <= 0) return false;
    int32_t w = 0, h = 0;
    GetGumpSizeCapped(gump, w, h);
    if (w <= 0 || h <= 0) return false;
    out.gump = gump;
    out.width = w;
    out.height = h;
  } else {
    int32_t artId = item->GetArt();
    // The substitute is chosen before the size is read, so clicks match the picture that is shown.
    if (g_Config.censorFlesh && item->IsFlesh()) artId = kGoreArt;
    if (artId < 0x4000) return false;
    const auto* art = static_cast<const ArtRleImage*>(GetArtImage(artId));
    if (!art || art->width <= 0 || art->height <= 0) return false;
    out.art = art;
    out.width = art->width;
    out.height = art->height;
  }
  out.pile = item->IsDrawnAsPile();
  return true;
}

// Only the low byte of z is sent, so -1 travels as 255.
void SendDrop(uint32_t serial, uint16_t x, uint16_t y, int32_t z, uint32_t container) {
  PacketBuffer p;
  BuildDropItem(p, serial, x, y, static_cast<uint8_t>(z), container);
  SendToMainConnection(p);
}

void OnContainerMinimize(CGump* window) {
  if (window && IsValidObject(window)) window->Minimize();
}

// The pointers are compared and do not own the windows. Being a local static, the set exists from
// its first use.
std::unordered_set<const CGump*>& LiveContainerWindows() {
  static std::unordered_set<const CGump*> windows;
  return windows;
}

int32_t g_AnimationThreshold = 20;
uint32_t g_AnimationSeed = 12345;
// Unsigned arithmetic wraps by rule, and the upper half of the seed is reduced to a number from 0
// to 19.
int32_t NextAnimationRandom() {
  g_AnimationSeed = g_AnimationSeed * 1103515245u + 12345u;
  return int32_t((g_AnimationSeed >> 16) % 20u);
}

}  // namespace

// Picks the sound by the container's art, with separate numbers for opening and closing; 0 means
// silence and callers skip the call.
int32_t GetContainerSound(int32_t art, bool opening) {
  if (art == 60 || art == 61) return opening ? 72 : 88;
  if (art == 62 || art == 72 || art == 77 || art == 81 || (art >= 260 && art <= 263) ||
      (art >= 268 && art <= 270))
    return opening ? 47 : 46;
  if (art == 63 || art == 65 || art == 258 || art == 264) return opening ? 79 : 88;
  if ((art >= 66 && art <= 68) || (art >= 73 && art <= 76) || art == 78 || art == 79 ||
      (art >= 265 && art <= 267))
    return opening ? 45 : 44;
  if (art == 10851) return opening ? 391 : 457;
  return 0;
}

// ---- construction ---------------------------------------------------------------------------

CContainerGump* AsContainerWindow(CGump* window) {
  // Checks null, then life, then membership in the set, and casts only after all three.
  if (!window || !IsValidObject(window) || !LiveContainerWindows().count(window)) return nullptr;
  return static_cast<CContainerGump*>(window);
}

CContainerGump::CContainerGump() {
  debugName = "container gump";
  LiveContainerWindows().insert(this);
}

// Members are set before the first repaint, which reads artId, topMargin and the owner. The size
// is at least one pixel each way even when the art has none.
CContainerGump::CContainerGump(int32_t x_, int32_t y_, CGump* trade, CItem* container,
                               int32_t frames_, int32_t w, int32_t h, int32_t art,
                               bool wholeRectangle)
    : CGump(x_, y_, 0, container, std::max(frames_, 1), 0, 0) {
  debugName = "container gump";
  LiveContainerWindows().insert(this);
  artId = art;
  tradeWindow = trade;
  wholeRectangleHit = wholeRectangle ? 1 : 0;
  // Art 2330 is drawn 20 rows down and the window is made that much taller.
  topMargin = art == 2330 ? 20 : 0;
  if (container && container->IsContainer()) container->openContainerGump = this;
  width = std::max(w, 1);
  height = std::max(h, 1) + topMargin;
  rowStride = width;
  SetFrameImage(0, width, height);
  // This art alone gets a minimised form: art 80 goes into the second frame, and an invisible
  // rectangle serves as the minimise button. The creator below asks for two frames for it.
  if (art == 60) {
    GetGumpSizeCapped(80, minimizedWidth, minimizedHeight);
    if (GumpImage* small =
            SetFrameImage(1, std::max(minimizedWidth, 1), std::max(minimizedHeight, 1)))
      DrawGump(SpanCopyTransparent, 80, 0, 0, small->pixels.data(), small->width, small->height);
    auto* minimise = new CButtonGump(CButtonGump::RectangleForm{}, 103, 161, 123, 180, 0,
                                     CButtonGump::kPush, 0, &OnContainerMinimize, 0);
    minimise->Link(this, false);
  }
  RedrawItems(GumpRect{0, 0, width, height});
  // The container on the player's layer 29 is remembered, because its window takes that item away
  // on closing.
  if (container && g_PlayerObject && g_PlayerObject->layers[29] == container)
    BankWindowGump = this;
  if (const int32_t sound = GetContainerSound(art, true)) PlaySound(sound, 0, 0, 0, 0, 0);
}

CContainerGump::~CContainerGump() {
  // Taken out first, so redraws caused by the releases below no longer find this window.
  LiveContainerWindows().erase(this);
  CItem* container = Container();
  if (container && container->IsContainer() && !container->IsCorpse()) {
    // The old value is restored instead of false, because releasing the contents can close another
    // container window inside this one, and its end must not switch redrawing back on here.
    const bool saved = g_ReleasingContents;
    g_ReleasingContents = true;
    static_cast<CContainerItem*>(container)->ReleaseContents();
    g_ReleasingContents = saved;
  }
  // Read again, as releasing the contents may have changed what the owner reference leads to.
  container = Container();
  if (BankWindowGump.Get() == this) {
    BankWindowGump.Reset();
    if (container) {
      // Both links between window and item are cut before Release, so the item's removal does not
      // lead back to a window already being destroyed.
      if (container->openContainerGump == this) container->openContainerGump = nullptr;
      owner.Reset();
      // The world model's removal takes the item off the player's layer and
      // out of the serial lookup with it.
      container->Release();
    }
  }
  if (const int32_t sound = GetContainerSound(artId, false)) PlaySound(sound, 0, 0, 0, 0, 0);
}

CItem* CContainerGump::Container() const {
  CWorldObject* o = owner.Get();
  return o && o->IsItem() ? static_cast<CItem*>(o) : nullptr;
}

CItem* CContainerGump::HoveredItem() const {
  CWorldObject* o = hoveredItem.Get();
  return o && o->IsItem() ? static_cast<CItem*>(o) : nullptr;
}

// In a trade, a container that is not the trade's first one counts as the partner's, and so does
// one that is gone. Pick-ups and drops are refused there.
bool CContainerGump::IsPartnerSide() const {
  CGump* trade = tradeWindow.Get();
  if (!trade || !trade->IsTradeGump()) return false;
  CItem* container = Container();
  const auto* t = static_cast<const CTradeGump*>(trade);
  return !container || container->serial != t->firstContainer;
}

// ---- drawing --------------------------------------------------------------------------------

void CContainerGump::RedrawItems(const GumpRect& rect) {
  if (g_ReleasingContents) return;
  GumpImage* image = FrameImage(0);
  if (!image) return;
  const int32_t pitch = image->width, rows = image->height;
  GumpRect clip;
  // A window with a top margin is repainted whole, whatever rectangle was asked for.
  if (topMargin) {
    clip = GumpRect{0, 0, pitch, rows};
  } else {
    IntersectRect(rect, GumpRect{0, 0, pitch, rows}, clip);
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  }
  // The art is copied with transparency, so old item pixels would show through wherever it has
  // none.
  for (int32_t r = clip.top; r < clip.bottom; ++r)
    std::fill_n(image->pixels.begin() + ptrdiff_t(r) * pitch + clip.left, clip.right - clip.left,
                uint16_t(0));
  DrawGumpClipped(SpanCopyTransparent, artId, clip, 0, topMargin, image->pixels.data(), pitch,
                  rows);
  CItem* container = Container();
  // Without a container the bare art remains, already painted.
  if (!container || !container->IsContainer()) return;

  const bool use565 = IsUse565();
  std::vector<uint16_t> scratch;
  uint16_t* target = image->pixels.data();
  // Items are drawn into an empty buffer of their own first, because they have to be converted to
  // the 565 format before they join the window's image.
  if (use565) {
    scratch.assign(image->pixels.size(), 0);
    target = scratch.data();
  }
  // The blit target is shared by all drawing, so it is put back after the items.
  const BlitTarget saved = GetBlitTarget();
  SetBlitTarget(target, pitch, rows);
  const bool gumpArt = IsGumpArtContainer();
  CItem* hovered = HoveredItem();
  // Walks to the tail and draws backwards, so the head of the list ends up on top. ItemAt searches
  // from the head and therefore finds the item seen uppermost.
  CItem* last = static_cast<CContainerItem*>(container)->contents;
  while (last && last->contentNext) last = last->contentNext;
  for (CItem* item = last; item; item = item->contentPrev) {
    if (IsSkipped(item)) continue;
    Picture pic;
    if (!PictureOf(item, gumpArt, pic)) continue;
    const int32_t ix = item->x, iy = item->y;
    // A pile is drawn twice, the second copy 5 pixels right and down, so its area grows by 5 each
    // way.
    const GumpRect area{ix, iy, ix + pic.width + (pic.pile ? 5 : 0),
                        iy + pic.height + (pic.pile ? 5 : 0)};
    if (!RectsOverlapStrict(area, clip)) continue;
    const bool isHovered = item == hovered;
    const uint16_t hue = item->hue;
    const bool blood = g_Config.censorBlood && item->IsBlood();
    const uint32_t flags = item->GetTileFlags();
    SpanOp first = SpanCopy, second = SpanCopy;
    if (hue == 0 && !isHovered) {
      first = blood ? SpanTintReddish : SpanCopy;
    } else {
      // The hue index must be set before the span operations run. The hover colour comes first, so
      // a hovered item is shown in it whatever its own hue; otherwise the top two bits are masked
      // off and one is subtracted, so 0x8021 becomes 32.
      if (isHovered) CurrentHueIndex = 53;
      else if (item->displayHue > 60000) CurrentHueIndex = 1;
      else if (item->IsMobile()) CurrentHueIndex = (hue & 0x3FFF) - 1;
      else CurrentHueIndex = (hue & 0x3FFF) - 1;
      if (gumpArt) first = SpanHueGump;
      else if (blood) first = SpanTintReddish;
      else if (!isHovered && (flags & kPartialHueFlag)) first = SpanPartialHue;
      else if (!isHovered && item->IsMobile() && (hue & 0x4000)) first = SpanCopy;
      else first = SpanHueByRed;
      // Used for the second copy of a pile.
      if (blood) second = SpanTintReddish;
      else if (!isHovered && (flags & kPartialHueFlag)) second = SpanPartialHue;
      else second = SpanHueByRed;
    }
    if (gumpArt) {
      // Gump pixels of 0 have to stay see-through, so the plain copy is replaced.
      if (first == SpanCopy) first = SpanCopyTransparent;
      DrawGumpClipped(first, pic.gump, clip, ix, iy, target, pitch, rows);
      if (pic.pile)
        DrawGumpClipped(second == SpanCopy ? SpanCopyTransparent : SpanHueGump, pic.gump, clip,
                        ix + 5, iy + 5, target, pitch, rows);
    } else {
      BlitRleImageClipped(first, pic.art, clip, ix, iy);
      if (pic.pile) BlitRleImageClipped(second, pic.art, clip, ix + 5, iy + 5);
    }
  }
  SetBlitTarget(saved.base, saved.pitch, saved.height);
  if (use565) {
    for (int32_t r = clip.top; r < clip.bottom; ++r)
      for (int32_t c = clip.left; c < clip.right; ++c) {
        const uint16_t p = scratch[size_t(r) * size_t(pitch) + size_t(c)];
        // Zero marks a pixel no item touched, and the container's art stays there.
        if (p) image->pixels[size_t(r) * size_t(pitch) + size_t(c)] = ConvertTo565(p);
      }
  }
}

void CContainerGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  const GumpImage* image = FrameImage(minimized ? 1 : 0);
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  if (image && RectsOverlapStrict(GumpRect{sx, sy, sx + image->width, sy + image->height}, rect))
    BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
                 image->height, sx, sy, rect);
}

bool CContainerGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(minimized ? 1 : 0);
  if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
  // Clicks on empty pixels fall through the window unless it was made to take its whole rectangle.
  return wholeRectangleHit || image->At(px, py) != 0;
}

// ---- items under points ---------------------------------------------------------------------

GumpRect CContainerGump::ItemRect(CItem* item) const {
  Picture pic;
  if (!item || !PictureOf(item, IsGumpArtContainer(), pic)) return GumpRect{0, 0, 0, 0};
  const int32_t extra = pic.pile ? 5 : 0;
  return GumpRect{item->x, item->y, item->x + pic.width + extra, item->y + pic.height + extra};
}

CItem* CContainerGump::ItemAt(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(0);
  if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return nullptr;
  CItem* container = Container();
  if (!container || !container->IsContainer()) return nullptr;
  const bool gumpArt = IsGumpArtContainer();
  for (CItem* item = static_cast<CContainerItem*>(container)->contents; item;
       item = item->contentNext) {
    const int32_t dx = px - item->x, dy = py - item->y;
    // Nothing of an item lies above or left of its position.
    if (dx < 0 || dy < 0) continue;
    if (IsSkipped(item)) continue;
    Picture pic;
    if (!PictureOf(item, gumpArt, pic)) continue;
    const int32_t extra = pic.pile ? 5 : 0;
    if (dx >= pic.width + extra || dy >= pic.height + extra) continue;
    // Tests one copy of the picture. For a pile 20 pixels wide, a point 23 to the right misses the
    // first copy and is tested at 18 in the second.
    auto hit = [&](int32_t ox, int32_t oy) {
      if (ox < 0 || oy < 0 || ox >= pic.width || oy >= pic.height) return false;
      return gumpArt ? GetGumpPixel(pic.gump, ox, oy) != 0 : RlePixelAt(pic.art, ox, oy) != 0;
    };
    if (hit(dx, dy) || (pic.pile && hit(dx - 5, dy - 5))) return item;
  }
  return nullptr;
}

CWorldObject* CContainerGump::PickObjectAtPoint(int32_t px, int32_t py) { return ItemAt(px, py); }

// ---- drops ----------------------------------------------------------------------------------

bool CContainerGump::DropDraggedItem(int32_t px, int32_t py) {
  if (CGump* trade = tradeWindow.Get()) trade->BringToFront(0);
  else BringToFront(0);
  CGump* drag = DragGump.Get();
  // Raised last, so the dragged picture stays above the window just brought forward.
  if (drag) drag->BringToFront(0);
  if (IsPartnerSide()) return false;
  CItem* container = Container();
  if (!container) return false;
  const PickedUpItemState& s = g_PickedUpItem;
  CItem* target = ItemAt(px, py);
  const int32_t w = drag ? drag->width : 0, h = drag ? drag->height : 0;
  if (target && target->IsContainer() && !target->IsMobile()) {
    GumpRect area;
    GetContainerItemArea(GetContainerGumpArt(target->graphic), area);
    // The dragged picture must fit the inner container's item area, or nothing is sent.
    if (area.right - area.left < w || area.bottom - area.top < h) return false;
    SendDrop(s.serial, 0xFFFF, 0xFFFF, 0, target->serial);
    return true;
  }
  // Stacking needs both sides stackable with an amount, the same graphic and the same normalised
  // hue. The pile's own serial is then sent as the destination.
  if (target && target->amount != 0 &&
      (StaticTileFlags(target->graphic + target->increment) & kStackableFlag) && s.amount != 0 &&
      (s.tileFlags & kStackableFlag) && s.graphic == target->graphic &&
      s.hue == NormalizeHue(target->hue)) {
    SendDrop(s.serial, uint16_t(target->x), uint16_t(target->y), target->z, target->serial);
    return true;
  }
  GumpRect area;
  GetContainerItemArea(artId, area);
  // Centres the item on the pointer, then pushes it into the area. With a width of 40 and a
  // pointer at 100 it starts at 80; if the area ends at 110 it moves to 70. Left and top are
  // applied last, so an item too large for the area starts at its upper left corner.
  int32_t dx = px - w / 2, dy = py - h / 2;
  if (dx + w > area.right) dx = area.right - w;
  if (dy + h > area.bottom) dy = area.bottom - h;
  dx = std::max(dx, area.left);
  dy = std::max(dy, area.top);
  SendDrop(s.serial, uint16_t(dx), uint16_t(dy), 0, container->serial);
  return true;
}

void CContainerGump::ClampItemPosition(CItem* item) {
  if (!item) return;
  Picture pic;
  if (!PictureOf(item, IsGumpArtContainer(), pic)) return;
  GumpRect area;
  GetContainerItemArea(artId, area);
  int32_t ix = item->x, iy = item->y;
  // Keeps the item at least one pixel inside the area. From 40 to 180, an item at 40 goes to 41,
  // and one 30 wide at 160 goes to 149.
  if (area.left >= ix) ix = area.left + 1;
  if (ix + pic.width >= area.right) ix = area.right - pic.width - 1;
  if (area.top >= iy) iy = area.top + 1;
  if (iy + pic.height >= area.bottom) iy = area.bottom - pic.height - 1;
  // Taken before the move, so the repaint covers the old place as well as the new one.
  const GumpRect before = ItemRect(item);
  item->x = static_cast<int16_t>(ix);
  item->y = static_cast<int16_t>(iy);
  InvalidateObjectRect(item);
  // While contents arrive in bulk the repaint for each item is skipped.
  if (!g_BulkContentsFlag) {
    GumpRect r = ItemRect(item);
    UnionRect(r, before);
    RedrawItems(r);
  }
}

// ---- the mouse ------------------------------------------------------------------------------

CItem* CContainerGump::ActedItem() const {
  // The item that was pressed comes before the one now under the pointer; if its serial no longer
  // finds an object, the hovered item is used.
  if (const uint32_t serial = GetPressedObjectSerial(); serial != 0)
    if (CItem* item = FindObjectBySerial(serial)) return item;
  return HoveredItem();
}

void CContainerGump::SetHovered(CItem* item) {
  CItem* old = HoveredItem();
  if (old == item) return;
  // Set before the repaints, since RedrawItems reads it to choose the highlight; the old item
  // loses its colour and the new one gains it.
  hoveredItem = LiveRef<CWorldObject>(item);
  if (old) RedrawItems(ItemRect(old));
  if (item) RedrawItems(ItemRect(item));
}

void CContainerGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  if (CGump* trade = tradeWindow.Get()) trade->BringToFront(0);
  else BringToFront(0);
  held = 1;
  // State 0 is idle, 1 a first press still waiting, 2 a second press before the wait ended. The
  // clock starts with the first press alone.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    clickTime = Now();
  }
  pressX = px;
  pressY = py;
  // Remembered now because the single click may be decided later, when the key could be up again.
  shiftAtPress = platform::GetDisplay().IsKeyDown(platform::vk::kShift);
  SetHovered(minimized ? nullptr : ItemAt(px, py));
}

void CContainerGump::PickUpActedItem() {
  if (IsPartnerSide()) {
    SetHovered(nullptr);
    return;
  }
  if (DragGump.Get() || PlayerDead()) return;
  CItem* item = ActedItem();
  if (!item) return;
  // Picking up may close this window, so its members are touched afterwards only if the handle
  // still finds it.
  GumpHandle self(this);
  PickUpItem(item, 0);
  if (!self.Get()) return;
  held = 0;
  clickState = 0;
}

void CContainerGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (ActedItem()) {
    // More than 4 pixels either way makes a drag: from 100, a move to 104 is still a click and 105
    // is not.
    if (held && clickState == 1 && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
      dragStarted = 1;
      clickState = 0;
      PickUpActedItem();
    }
    return;
  }
  if (!held) return;
  // Inside a trade the whole trade window moves, not this part alone.
  CGump* moving = tradeWindow.Get() ? tradeWindow.Get() : this;
  moving->MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CContainerGump::SingleClick() {
  CItem* item = ActedItem();
  if (!item) return;
  // A pending target request takes the click, and no click is sent to the server.
  if (TargetingFlag && GetPendingTargetCallback()) {
    ApplyTargetToObject(item);
    return;
  }
  const uint32_t serial = item->serial;
  // The Shift state must equal the option: with it on Shift has to be held, with it off it has to
  // be up. The plain click is sent in both cases.
  if (shiftAtPress == GetBoolOption(u"ShiftForContext") && ContextMenusOn())
    RequestContextMenu(serial);
  SendSingleClick(serial);
}

void CContainerGump::HandleMouseTick() {
  if (clickState != 1) return;
  // Until the double-click time has passed, the first press could still become a double click.
  if (Now() - clickTime <= platform::GetDisplay().DoubleClickTimeMs()) return;
  clickState = 0;
  // A button still held after the wait picks the item up; a released one was a single click.
  if (held) {
    dragStarted = 1;
    PickUpActedItem();
  } else {
    SingleClick();
  }
}

void CContainerGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = 0;
  GumpHandle self(this);
  // The release that ends a drag must not count as a click.
  if (dragStarted) {
    dragStarted = 0;
    clickState = 0;
  } else if (clickState == 2) {
    clickState = 0;
    if (!TargetingFlag) {
      if (minimized) {
        Restore();
      } else if (CItem* item = ActedItem(); item && !PlayerDead()) {
        UseObject(item);
      }
    }
  } else if (clickState == 0) {
    SingleClick();
  }
  // Using or clicking an item may have closed the window, so the handle is asked first.
  if (self.Get()) ForgetCapturedGump(this);
}

void CContainerGump::HandleMouseLeave() {
  GumpHandle self(this);
  // From here on only the pressed object's serial can name the item for the pending click handled
  // below.
  SetHovered(nullptr);
  HideItemProperties();
  if (clickState == 1) {
    clickState = 0;
    if (held) {
      dragStarted = 1;
      PickUpActedItem();
    } else {
      SingleClick();
    }
  }
  if (self.Get()) CGump::HandleMouseLeave();
}

void CContainerGump::HandleMouseOver(int32_t px, int32_t py) {
  if (TargetingFlag && !minimized) SetCursorKind(19);
  else ResetCursorForKind(0);
  CItem* item = minimized ? nullptr : ItemAt(px, py);
  // Staying on the same item causes no repaint and no new property request.
  if (item == HoveredItem()) return;
  SetHovered(item);
  if (item) ShowItemProperties(item->serial, false, 1);
  else HideItemProperties();
}

void CContainerGump::HandleRightButtonUp(int32_t px, int32_t py) {
  if (CGump* trade = tradeWindow.Get()) {
    // The trade window closes both sides together, so the point goes through screen coordinates
    // into its own.
    int32_t sx = px, sy = py;
    LocalToScreen(sx, sy);
    trade->ScreenToLocal(sx, sy);
    trade->HandleRightButtonUp(sx, sy);
    return;
  }
  ForgetCapturedGump(this);
  delete this;
}

void CContainerGump::Update() {
  if (artId != 9) return;
  // Only art 9 is animated. The counter runs to a limit shared by all windows, then a new limit
  // from 5 to 24 is drawn and the picture flips between arts 69 and 70.
  if (++animationCounter != g_AnimationThreshold) return;
  g_AnimationThreshold = 5 + NextAnimationRandom();
  animationCounter = 0;
  animationFrame ^= 1;
  if (GumpImage* image = FrameImage(0))
    DrawGump(SpanCopyTransparent, 69 + animationFrame, 45, 30, image->pixels.data(), image->width,
             image->height);
}

// ---- the factory's row and the contents packets' redraw --------------------------------------

void RedrawContainerWindowItems(CGump* window) {
  CContainerGump* c = AsContainerWindow(window);
  if (!c) return;
  c->RedrawItems(GumpRect{0, 0, c->width, c->height});
}

void RedrawContainerWindowsWhereItemWas(CItem* container, CItem* item) {
  if (!container || !item || g_ReleasingContents) return;
  // Redrawing makes and closes no window, so the set stays as it is.
  for (const CGump* g : LiveContainerWindows()) {
    CContainerGump* window = AsContainerWindow(const_cast<CGump*>(g));
    if (!window || window->Container() != container) continue;
    // The item is out of the contents already, so it is not drawn again;
    // an item without a picture left nothing to cover.
    const GumpRect r = window->ItemRect(item);
    if (r.right > r.left && r.bottom > r.top) window->RedrawItems(r);
  }
}

namespace {
CGump* CreateContainerWindow(const GumpCreateRequest& request) {
  CWorldObject* object = request.object;
  if (!object || !object->IsItem()) return nullptr;
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(request.artId, w, h);
  // The window is made without a trade window and takes clicks by its visible pixels.
  return new CContainerGump(request.x, request.y, nullptr, static_cast<CItem*>(object),
                            request.artId == 60 ? 2 : 1, w, h, request.artId, false);
}
}  // namespace

void CloseUnreachableContainerWindows(bool layer29First) {
  // With layer29First set, the window of the layer 29 container closes before the others are
  // looked at, whether it is reachable or not.
  CGump* bank = layer29First ? BankWindowGump.Get() : nullptr;
  if (bank) delete bank;
  // Collected first: closing a window may close others with it.
  std::vector<GumpHandle> outOfReach;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (CContainerGump* window = AsContainerWindow(g)) {
      // A container the server removed is out of reach for good.
      CItem* item = window->Container();
      if (!item || !item->IsReachable()) outOfReach.emplace_back(g);
    }
  // A handle gives null for a window that an earlier deletion already closed, so none is deleted
  // twice.
  for (GumpHandle& h : outOfReach)
    if (CGump* g = h.Get()) delete g;
}

// Has to run before the factory can open container windows through this row.
void RegisterContainerWindow() {
  RegisterGumpCreator(GumpFactoryRow::kContainer, &CreateContainerWindow);
}
