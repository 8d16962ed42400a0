// The item carried under the pointer: its picture, the paperdoll slot it
// would fill, and where it goes when the left button is released.
#include <algorithm>
#include <cstdlib>

#include "audio/sound.h"
#include "core/config.h"
#include "core/features.h"
#include "core/hues.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "ui/sprite.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "world/environment.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/window_manager.h"
#include "view/object_draw.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

// Set by the constructor and cleared by the destructor. CreateDragGump deletes the old gump before
// it makes a new one.
GumpHandle DragGump;

namespace {

constexpr uint32_t kStackable = 0x800;
constexpr uint32_t kSurface = 0x200;
constexpr uint32_t kImpassable = 0x40;
constexpr uint32_t kWearable = 0x400000;
constexpr uint32_t kPartialHue = 0x40000;
constexpr int32_t kRefusalSound = 81;

// Returns null for absent, empty or oversized art, so the constructor has one test for choosing
// its fallback picture.
const ArtRleImage* ArtFitting(int32_t artId) {
  const auto* art = static_cast<const ArtRleImage*>(GetArtImage(artId));
  if (!art) return nullptr;
  // Art larger than the screen is treated as missing.
  const int32_t w = std::max(ScreenBufferWidth(), GetScreenWidth());
  const int32_t h = std::max(ScreenBufferHeight(), GetScreenHeight());
  if (art->width <= 0 || art->height <= 0 || art->width > w || art->height > h) return nullptr;
  return art;
}

// Callers pass 0xFFFF for x and y when the item goes to a mobile or into a container with no
// chosen spot, and 0xFFFFFFFF as container for the ground. A negative z travels as its two's
// complement byte, -5 as 251.
void SendDrop(uint32_t serial, uint16_t x, uint16_t y, int32_t z, uint32_t container) {
  PacketBuffer p;
  BuildDropItem(p, serial, x, y, static_cast<uint8_t>(z), container);
  SendToMainConnection(p);
}

bool Dragging() { return g_PickedUpItem.serial != 0; }

// The gump under a screen point other than the drag gump.
CGump* GumpUnder(int32_t x, int32_t y, CGump* self, bool barksClickThrough) {
  return FindGumpAtPoint(x, y, self, barksClickThrough);
}

}  // namespace

// The layer an item would take on a paperdoll. Some graphics have fixed layers unless the feature
// bit or direct server mode is on; the rest use the tile entry's quality field, and 0 stands for
// no entry. The result can exceed the mobile's layer array, so callers check the range.
int32_t DraggedItemLayer(int32_t graphic) {
  if (!GetCharacterListFlags().bit5 && !IsDirectServerMode()) {
    if (graphic == 529) return 24;
    if (graphic >= 921 && graphic <= 925) return 5;
    if (graphic == 926) return 23;
  }
  const StaticTileEntry* entry = GetStaticTileEntry(graphic);
  return entry ? entry->quality : 0;
}

// Renders the picture of the carried item once, centres it on the pointer and takes the mouse
// capture. g_PickedUpItem must be filled in before this runs, because graphic, hue and amount are
// read from it here.
CDragGump::CDragGump() {
  debugName = "drag gump";
  const PickedUpItemState& s = g_PickedUpItem;
  const int32_t display = s.displayGraphic != 0 ? s.displayGraphic : s.graphic;
  const uint32_t flags = StaticTileFlags(s.graphic + s.increment);
  int32_t w = 0, h = 0;
  if (display >= 13700 && display <= 13729) {
    // These graphics are drawn from gump art instead of item art: 13700 maps to gump 2331 and
    // 13729 to 2360.
    gumpArt = display - 11369;
    GetGumpSizeCapped(gumpArt, w, h);
    if (GumpImage* image = SetFrameImage(0, w, h))
      DrawGump(SpanCopyTransparent, gumpArt, 0, 0, image->pixels.data(), image->width,
               image->height);
  } else {
    int32_t artId = display + 0x4000;
    if (IsCoinGraphic(display)) {
      // Coins have three pictures: one coin uses the first, 2 to 5 the second, 6 or more the
      // third.
      artId = s.amount <= 1 ? display + 0x4000 : s.amount > 5 ? display + 0x4002 : display + 0x4001;
    } else if (g_Config.censorFlesh && IsFleshGraphic(display)) {
      artId = 24871;
    }
    // A stack is shown as the same picture twice, 5 pixels apart, which is why the frame grows by
    // 5 each way. Coins are left out because their pictures already depend on the amount.
    const bool pile = !IsCoinGraphic(display) && s.amount > 1 && (flags & kStackable);
    const ArtRleImage* art = ArtFitting(artId);
    if (!art) art = ArtFitting(0x4000);
    SpanOp op = SpanCopy;
    if (g_Config.censorBlood && IsBloodGraphic(display)) {
      op = SpanTintReddish;
    } else if (s.hue != 0) {
      CurrentHueIndex = s.hue - 1;  // hue numbers count from 1
      op = (flags & kPartialHue) ? SpanPartialHue : SpanHueByRed;
    }
    if (art) {
      w = art->width + (pile ? 5 : 0);
      h = art->height + (pile ? 5 : 0);
      if (GumpImage* image = SetFrameImage(0, w, h)) {
        // The blitter draws into the current target, so that is pointed at this gump's image for a
        // moment. Without the restore, later drawing would land in the image and not on the
        // screen.
        const BlitTarget saved = GetBlitTarget();
        SetBlitTarget(image->pixels.data(), image->width, image->height);
        const GumpRect clip{0, 0, w, h};
        BlitRleImageClipped(op, art, clip, 0, 0);
        if (pile) BlitRleImageClipped(op, art, clip, 5, 5);
        SetBlitTarget(saved.base, saved.pitch, saved.height);
      }
    }
  }
  if (GumpImage* image = FrameImage(0)) {
    width = image->width;
    height = image->height;
    // Converts in place after all drawing is done. It must happen just once, since a second pass
    // would take converted pixels for unconverted ones.
    if (IsUse565())
      for (uint16_t& p : image->pixels) p = ConvertTo565(p);
  }
  rowStride = width;
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  x = px - width / 2;
  y = py - height / 2;
  Link(nullptr, true);
  DragGump = this;
  SetCapturedGump(this);
  ResetCursorForKind(0);
  // The move handler expects a local point, and the conversion needs the position set above.
  // Calling it now lights a paperdoll slot already under the pointer without waiting for a mouse
  // move.
  int32_t lx = px, ly = py;
  ScreenToLocal(lx, ly);
  HandleCapturedMouseMove(lx, ly);
}

// Undoes what the gump set up elsewhere: the global handle, the mouse capture and the lit
// paperdoll slot, which would otherwise stay lit after the item is gone.
CDragGump::~CDragGump() {
  if (DragGump.Get() == this) DragGump.Reset();
  ForgetCapturedGump(this);
  WindowManager* windows = GetEnvironment().windows;
  if (CGump* doll = highlightedPaperdoll.Get(); doll && windows)
    windows->HighlightPaperdollSlot(doll, -1, true);
}

// The old gump goes first so that its destructor clears its own capture and highlight before the
// new one claims them.
void CreateDragGump() {
  if (CGump* old = DragGump.Get()) delete old;
  new CDragGump();
}

void DeleteDraggedItemGump() {
  if (CGump* g = DragGump.Get()) delete g;
}

bool CDragGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(0);
  if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
  // Pixel value 0 is the transparent colour, so the pointer hits the drawn shape and not its whole
  // rectangle.
  return image->At(px, py) != 0;
}

void CDragGump::Draw(const GumpRect& rect) {
  const GumpImage* image = FrameImage(0);
  if (!visible || !image) return;
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
               image->height, sx, sy, rect);
}

namespace {
uint32_t g_Refusals = 0;
}
uint32_t DropRefusalCount() { return g_Refusals; }

// Counts the refusal and plays the sound but keeps the gump, so the item stays in hand for another
// try.
void CDragGump::Refuse() {
  ++g_Refusals;
  PlaySound(kRefusalSound, 0, 0, 0, 0, 0);
}

// Deletes the gump, so a caller must return without touching members. It sends nothing itself; any
// packet has to go out before.
void CDragGump::Close() {
  SetCapturedGump(nullptr);
  delete this;
}

// Recentres the picture on the pointer, then updates the paperdoll highlight for whatever lies
// beneath. The point is local to the gump. Calls into other windows may delete this gump, hence
// the handle tests after them.
void CDragGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  GumpHandle self(this);
  MoveBy(px - width / 2, py - height / 2, 1, nullptr, 0);
  int32_t sx = px, sy = py;
  // The local point before the move, back in screen coordinates.
  sx += x - (px - width / 2);
  sy += y - (py - height / 2);
  GumpHandle under = GumpUnder(sx, sy, this, false);
  CGump* newDoll = nullptr;
  int32_t layer = -1;
  if (Dragging()) {
    CGump* u = under.Get();
    const int32_t base = g_PickedUpItem.graphic;
    const int32_t l = DraggedItemLayer(base);
    // A slot lights up only for a wearable item whose layer is in range and still empty on the
    // paperdoll's owner. HandleLeftButtonUp relies on this when it equips.
    if (u && u->IsPaperdollGump() && (StaticTileFlags(base) & kWearable) && l >= 0 &&
        l < kMobileLayers) {
      CWorldObject* owner = u->owner.Get();
      if (owner && owner->IsMobile() && !static_cast<CMobile*>(owner)->layers[l]) {
        newDoll = u;
        layer = l;
      }
    }
  }
  CGump* oldDoll = highlightedPaperdoll.Get();
  // Runs on a change only, so moving about within one paperdoll does not redo the highlight. The
  // old slot is cleared before the new one is lit.
  if (oldDoll != newDoll || layer != highlightLayer) {
    WindowManager* windows = GetEnvironment().windows;
    if (oldDoll && windows) windows->HighlightPaperdollSlot(oldDoll, -1, true);
    if (!self.Get()) return;
    highlightedPaperdoll = LiveRef<CGump>(newDoll);
    highlightLayer = layer;
    if (newDoll && windows) windows->HighlightPaperdollSlot(newDoll, layer, true);
    if (!self.Get()) return;
  }
  // While the right button is down, the world view under the pointer still gets the moves, though
  // this gump holds the capture.
  if (rightHeld) {
    if (CGump* view = under.Get(); view && view->IsWorldViewGump()) {
      int32_t lx = sx, ly = sy;
      view->ScreenToLocal(lx, ly);
      view->HandleCapturedMouseMove(lx, ly);
    }
  }
}

// Passes the press on to the world view under the pointer, in that view's local coordinates. The
// hover call comes first so the view knows the point, and the handle is tested because that call
// might delete the view.
void CDragGump::HandleRightButtonDown(int32_t px, int32_t py) {
  rightHeld = 1;
  int32_t sx = px, sy = py;
  LocalToScreen(sx, sy);
  GumpHandle self(this);
  if (CGump* view = GumpUnder(sx, sy, this, false); view && view->IsWorldViewGump()) {
    GumpHandle v(view);
    int32_t lx = sx, ly = sy;
    view->ScreenToLocal(lx, ly);
    view->HandleMouseOver(lx, ly);
    if (v.Get()) view->HandleRightButtonDown(lx, ly);
  }
  // The world view must not keep the capture while the item hangs here.
  if (self.Get()) SetCapturedGump(this);
}

void CDragGump::HandleRightButtonUp(int32_t px, int32_t py) {
  // Stops HandleCapturedMouseMove from passing further moves to the world view.
  rightHeld = 0;
  int32_t sx = px, sy = py;
  LocalToScreen(sx, sy);
  GumpHandle self(this);
  if (CGump* view = GumpUnder(sx, sy, this, false); view && view->IsWorldViewGump()) {
    GumpHandle v(view);
    int32_t lx = sx, ly = sy;
    view->ScreenToLocal(lx, ly);
    view->HandleMouseOver(lx, ly);
    if (v.Get()) view->HandleRightButtonUp(lx, ly);
  }
  if (self.Get()) SetCapturedGump(this);
}

// The captured gump gets the ticks, so they are handed on to keep the world view running during a
// drag.
void CDragGump::HandleMouseTick() {
  if (CGump* view = WorldViewGump.Get()) view->HandleMouseTick();
}

void CDragGump::HandleMouseOver(int32_t px, int32_t py) {
  SetCapturedGump(this);
  HandleCapturedMouseMove(px, py);
}

// Returns true when the drop is settled, sent or refused, and false when the caller may try
// something else. After a true result the gump may be deleted, so callers must not touch it.
bool CDragGump::DropOnObject(CWorldObject* object) {
  if (!object) return false;
  if (object->IsLand()) return false;
  const bool reachable = !object->IsItem() || static_cast<CItem*>(object)->IsReachable();
  if (object->IsDynamic() && !reachable) {
    Refuse();
    return true;
  }
  const PickedUpItemState& s = g_PickedUpItem;
  // Mobiles and containers take the item whole, so no position is chosen and no z is needed.
  if (object->IsMobile() || (object->IsDynamic() && object->IsContainer())) {
    SendDrop(s.serial, 0xFFFF, 0xFFFF, 0, object->serial);
    Close();
    return true;
  }
  if (!object->IsGameObject()) return false;
  auto* target = static_cast<CStaticObject*>(object);
  const uint32_t targetFlags = StaticTileFlags(target->graphic + target->increment);
  // Joins two piles: both must be stackable with nonzero amounts and agree in graphic and hue. The
  // target pile's serial goes in the container field.
  if (object->IsDynamic() && target->amount != 0 && (targetFlags & kStackable) &&
      (StaticTileFlags(s.graphic + s.increment) & kStackable) && s.amount != 0 &&
      target->graphic == s.graphic && NormalizeHue(target->hue) == s.hue) {
    SendDrop(s.serial, static_cast<uint16_t>(target->x), static_cast<uint16_t>(target->y),
             target->z, object->serial);
    Close();
    return true;
  }
  // A surface is left to DropOnWorld, which puts the item on top of it. Anything else in the way
  // refuses the drop.
  if (targetFlags & kSurface) return false;
  Refuse();
  return true;
}

// Moves from the pointer, the middle of the picture, to its bottom right corner and back 22 pixels
// each way. A 44 x 44 picture gives the pointer itself; one of 60 x 80 gives 8 right and 18 down.
void CDragGump::TilePoint(int32_t lx, int32_t ly, int32_t& tx, int32_t& ty) const {
  tx = lx + width / 2 - 22;
  ty = ly + height / 2 - 22;
}

// Tries the object under the pointer first, then the tile beneath the picture's foot. When nothing
// is picked there, the item simply stays in hand.
void CDragGump::DropOnWorld(int32_t sx, int32_t sy, CGump* view) {
  int32_t lx = sx, ly = sy;
  view->ScreenToLocal(lx, ly);
  GumpHandle self(this);
  // (a) The object drawn under the pointer.
  if (CWorldObject* o = PickGameObjectAt(lx, ly, false); o && DropOnObject(o)) return;
  if (!self.Get()) return;
  // (b) The world object at the tile point, land included: the picture
  // hangs centred on the pointer, and the item goes where its foot is.
  int32_t tx = 0, ty = 0;
  TilePoint(lx, ly, tx, ty);
  CWorldObject* tile = PickWorldObjectAt(tx, ty, false, false);
  if (!tile) return;
  CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  // (c) Within 3 tiles and in sight.
  if (std::abs(tile->x - player->x) > 3 || std::abs(tile->y - player->y) > 3 ||
      !LineOfSight(player->x, player->y, player->z + 12, tile->x, tile->y, 0, 0x40)) {
    Refuse();
    return;
  }
  // (d) The z: land by its corners, else the first surface below.
  int32_t z = 0;
  bool found = false;
  int32_t guard = 0;
  // Walks back through the cell list until something decides the height. Objects of other tiles,
  // mobiles and things that are neither surface nor obstacle are passed over. The guard ends the
  // walk after 4096 steps whatever the links hold.
  for (CWorldObject* o = tile; o && guard < 4096; o = o->cellPrev, ++guard) {
    if (o->x != tile->x || o->y != tile->y) continue;
    if (o->IsLand()) {
      const int8_t* c = GetLandCornerHeights(o->x, o->y);
      // The mean of two of the land's corner heights, cut toward zero: 5 and 8 give 6.
      z = (c[1] + c[3]) / 2;
      found = true;
      break;
    }
    if (!o->IsGameObject() || o->IsMobile()) continue;
    const uint32_t flags = o->GetTileFlags();
    // Tested before the surface flag, so an object that has both refuses the drop.
    if (flags & kImpassable) {
      Refuse();
      return;
    }
    if (flags & kSurface) {
      z = o->z + o->GetHeight();
      found = true;
      break;
    }
  }
  if (!found) z = 0;
  // (e) Down it goes.
  SendDrop(g_PickedUpItem.serial, static_cast<uint16_t>(tile->x), static_cast<uint16_t>(tile->y), z,
           0xFFFFFFFFu);
  Close();
}

// Chooses what a release means from the kind of gump below. A target that takes no drops leaves
// the item in hand without a sound. Since a drop may delete this gump, each branch returns right
// after it.
void CDragGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  int32_t sx = px, sy = py;
  LocalToScreen(sx, sy);
  GumpHandle self(this);
  CGump* target = GumpUnder(sx, sy, this, true);
  if (!target || !target->IsDropTarget()) return;
  const PickedUpItemState& s = g_PickedUpItem;
  // With no item in hand only the picture is left, so a release over the world just closes it and
  // sends nothing.
  if (!Dragging()) {
    if (target->IsWorldViewGump()) {
      int32_t lx = sx, ly = sy;
      target->ScreenToLocal(lx, ly);
      int32_t tx = 0, ty = 0;
      TilePoint(lx, ly, tx, ty);
      if (PickWorldObjectAt(tx, ty, false, false)) Close();
    }
    return;
  }
  if (target->IsWorldViewGump()) {
    DropOnWorld(sx, sy, target);
    return;
  }
  int32_t lx = sx, ly = sy;
  target->ScreenToLocal(lx, ly);
  WindowManager* windows = GetEnvironment().windows;
  if (target->IsPaperdollGump() && windows) {
    CGump* doll = target;
    GumpHandle d(doll);
    CItem* worn = windows->PaperdollItemAt(doll, lx, ly, true);
    if (!self.Get() || !d.Get()) return;
    // A worn container is tried before equipping, so an item released on it goes inside.
    if (worn && worn->IsContainer()) {
      // Cleared before the gump is closed, so the destructor does not reset the same highlight
      // again.
      highlightedPaperdoll.Reset();
      windows->HighlightPaperdollSlot(doll, -1, false);
      SendDrop(s.serial, 0xFFFF, 0xFFFF, 0, worn->serial);
      Close();
      return;
    }
    const int32_t layer = DraggedItemLayer(s.graphic);
    CWorldObject* mobile = doll->owner.Get();
    // The highlight stands for the checks made during the last move: wearable item, free layer.
    // Without it the release is refused.
    if (highlightedPaperdoll.Get() == doll && mobile && layer >= 0 && layer < kMobileLayers) {
      highlightedPaperdoll.Reset();
      windows->HighlightPaperdollSlot(doll, -1, false);
      PacketBuffer p;
      BuildEquipRequest(p, s.serial, static_cast<uint8_t>(layer), mobile->serial);
      SendToMainConnection(p);
      Close();
      return;
    }
    Refuse();
    return;
  }
  if (target->IsNamePlateGump()) {
    // The result is ignored: for a surface DropOnObject returns false, and the item stays in hand
    // with no refusal sound.
    if (CWorldObject* o = target->owner.Get()) DropOnObject(o);
    return;
  }
  if (target->IsContainerGump() && windows) {
    CGump* window = target;
    CWorldObject* container = window->owner.Get();
    const bool reachable =
        container && container->IsItem() && static_cast<CItem*>(container)->IsReachable();
    if (reachable && windows->DropIntoContainer(window, lx, ly)) {
      // The call may already have deleted this gump, so the handle is tested before closing, and
      // likewise before the refusal below.
      if (self.Get()) Close();
      return;
    }
    if (self.Get()) Refuse();
    return;
  }
  if (target->IsSpellbookGump()) {
    CWorldObject* book = target->owner.Get();
    // The book takes only graphics that pass this test; anything else is refused and stays in
    // hand.
    if (book && IsScrollOrSpecialGraphic(s.graphic)) {
      SendDrop(s.serial, 0xFFFF, 0xFFFF, 0, book->serial);
      Close();
      return;
    }
    Refuse();
    return;
  }
  Refuse();
}
