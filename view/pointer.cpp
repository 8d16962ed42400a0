// Mouse buttons, the wheel and the per-frame hover, dispatched to the
// captured gump or the gump under the pointer, and the object help that
// the pointer resting on an object asks for.
#include <cstdint>

#include "core/clock.h"
#include "core/language.h"
#include "core/options.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/display.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/popup_help.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "world/cell_grid.h"
#include "world/context_menu.h"
#include "world/environment.h"
#include "world/player.h"
#include "world/window_manager.h"
#include "view/object_draw.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

namespace {

struct PointerState {
  int32_t pressX = 0, pressY = 0;
  uint32_t pressedSerial = 0;
  bool leftHeld = false, rightHeld = false;
  bool shiftAtRelease = false;
  int32_t prevHoverX = -1, prevHoverY = -1;
  // Object help.
  int32_t helpState = 0;
  LiveRef<CWorldObject> helpCandidate;
  uint32_t helpStamp = 0;
  int32_t helpStillX = -1, helpStillY = -1;
  uint32_t helpSentAt = 0;
};
PointerState p;

void ToLocal(const CGump* gump, int32_t x, int32_t y, int32_t& lx, int32_t& ly) {
  lx = x;
  ly = y;
  gump->ScreenToLocal(lx, ly);
}

// Stores the position (the hot spot taken off) and reads the logical one back.
void StoreAndRead(int32_t& x, int32_t& y) {
  OnMouseMove(x, y);
  GetMousePosition(x, y);
}

bool IsInside(const CGump* child, const CGump* ancestor) {
  for (int depth = 0; child && depth < 256; ++depth, child = child->parent)
    if (child == ancestor) return true;
  return false;
}

// A window that lights up a world object while the pointer rests on it (a
// status bar its mobile) gives the light up once the pointer is elsewhere,
// or once the window is gone.
void DropObjectHighlightOutside(const CGump* underPointer) {
  CPlayerMobile* player = g_PlayerObject;
  if (!player || player->hoveredSerial == 0) return;
  const CGump* owner = player->hoverOwner.Get();
  if (owner && IsInside(underPointer, owner)) return;
  const uint32_t serial = player->hoveredSerial;
  player->hoveredSerial = 0;
  player->hoverOwner.Reset();
  if (CItem* object = FindObjectBySerial(serial)) InvalidateObjectRect(object);
}

bool IsChildOfHelpPopup(const CGump* gump) {
  CGump* popup = PopupHelpGump.Get();
  return popup && gump && IsInside(gump, popup);
}

// The dynamic game object drawn under a screen point, or null.
CWorldObject* DynamicObjectAt(int32_t x, int32_t y) {
  CWorldObject* o = PickWorldObjectAt(x - ViewportOffset.x, y - ViewportOffset.y, true, false);
  if (!o || !o->IsGameObject() || !o->IsDynamic()) return nullptr;
  return o;
}

bool PointInGump(CGump* gump, int32_t x, int32_t y) {
  int32_t lx = 0, ly = 0;
  ToLocal(gump, x, y, lx, ly);
  return gump->HitTest(lx, ly);
}

}  // namespace

void GetLastPressPosition(int32_t& x, int32_t& y) {
  x = p.pressX;
  y = p.pressY;
}
uint32_t GetPressedObjectSerial() { return p.pressedSerial; }
bool IsLeftButtonHeld() { return p.leftHeld; }
bool IsRightButtonHeld() { return p.rightHeld; }
bool WasShiftDownAtLastRelease() { return p.shiftAtRelease; }

void GetTileAtScreenPoint(int32_t x, int32_t y, int32_t& tileX, int32_t& tileY) {
  tileX = tileY = -1;
  if (CWorldObject* land = PickLandTileAt(x - ViewportOffset.x, y - ViewportOffset.y)) {
    tileX = land->x;
    tileY = land->y;
  }
}

CGump* FindTopGumpAtPoint(int32_t x, int32_t y) {
  if (CGump* modal = ModalGump.Get()) {
    int32_t lx = 0, ly = 0;
    ToLocal(modal, x, y, lx, ly);
    if (!modal->HitTest(lx, ly)) return nullptr;
    return modal->ChildAtPoint(lx, ly, nullptr);
  }
  for (CGump* g = TopLevelHead(); g; g = g->next) {
    if (!IsValidObject(g)) return nullptr;
    if (!g->visible) continue;
    if (g->IsBarkGump() && !g->IsEquipInfoGump()) continue;
    int32_t lx = 0, ly = 0;
    ToLocal(g, x, y, lx, ly);
    if (!g->HitTest(lx, ly)) continue;
    return g->ChildAtPoint(lx, ly, nullptr);
  }
  return nullptr;
}

namespace {
// Every press, release and wheel turn outside the open context menu closes
// it, whichever window it reaches.
void CloseContextMenuOutsidePoint(int32_t x, int32_t y) {
  if (IsContextMenuOpen() && !ContextMenuHitTest(x, y)) CloseContextMenu();
}
}  // namespace

void OnLeftButtonDown(int32_t x, int32_t y) {
  p.pressedSerial = 0;
  p.leftHeld = true;
  StoreAndRead(x, y);
  CloseContextMenuOutsidePoint(x, y);
  GumpHandle target = CapturedGump.Get();
  if (!target) target = FindGumpAtPoint(x, y, nullptr, true);
  CapturedGump = target.Get();
  const bool hitGump = target.Get() != nullptr;
  int32_t lx = 0, ly = 0;
  if (CGump* t = target.Get()) {
    ToLocal(t, x, y, lx, ly);
    t->HandleLeftButtonDown(lx, ly);
  } else {
    CapturedGump.Reset();
  }
  p.pressX = x;
  p.pressY = y;
  // The press handler may have closed the window: only a live gump is asked
  // for the item under the point.
  if (!hitGump) {
    if (CWorldObject* o = DynamicObjectAt(x, y)) p.pressedSerial = o->serial;
  } else if (CGump* t = target.Get(); t && t->IsContainerGump()) {
    ToLocal(t, x, y, lx, ly);
    if (WindowManager* windows = GetEnvironment().windows)
      if (CItem* item = windows->ContainerItemAt(t, lx, ly)) p.pressedSerial = item->serial;
  }
}

void OnLeftButtonUp(int32_t x, int32_t y) {
  p.leftHeld = false;
  p.shiftAtRelease = platform::GetDisplay().IsKeyDown(platform::vk::kShift);
  StoreAndRead(x, y);
  CloseContextMenuOutsidePoint(x, y);
  CGump* captured = CapturedGump.Get();
  if (!captured) {
    CapturedGump.Reset();
    return;
  }
  int32_t lx = x, ly = y;
  if (!IsChildOfHelpPopup(captured)) captured->ScreenToLocal(lx, ly);
  captured->HandleLeftButtonUp(lx, ly);
}

void OnRightButtonDown(int32_t x, int32_t y) {
  StoreAndRead(x, y);
  CloseContextMenuOutsidePoint(x, y);
  p.rightHeld = true;
  CGump* target = CapturedGump.Get();
  if (!target) target = FindTopGumpAtPoint(x, y);
  CapturedGump = target;
  if (!target) return;
  int32_t lx = 0, ly = 0;
  ToLocal(target, x, y, lx, ly);
  target->HandleRightButtonDown(lx, ly);
}

void OnRightButtonUp(int32_t x, int32_t y) {
  StoreAndRead(x, y);
  CloseContextMenuOutsidePoint(x, y);
  p.rightHeld = false;
  CGump* captured = CapturedGump.Get();
  if (captured && IsChildOfHelpPopup(captured)) {
    CapturedGump.Reset();
  } else if (captured) {
    int32_t lx = 0, ly = 0;
    ToLocal(captured, x, y, lx, ly);
    captured->HandleRightButtonUp(lx, ly);
  } else {
    CapturedGump.Reset();
  }
  if (CGump* popup = PopupHelpGump.Get(); popup && PointInGump(popup, x, y)) delete popup;
}

void OnMouseWheel(int32_t notches) {
  int32_t x = 0, y = 0;
  GetMousePosition(x, y);
  CloseContextMenuOutsidePoint(x, y);
  CGump* target = CapturedGump.Get();
  if (!target) target = FindTopGumpAtPoint(x, y);
  // The target may take the capture again.
  CapturedGump.Reset();
  if (!target) return;
  int32_t lx = 0, ly = 0;
  ToLocal(target, x, y, lx, ly);
  target->HandleMouseWheel(lx, ly, notches);
}

void UpdateMouseHover() {
  UpdatePopupHelp();
  int32_t x = 0, y = 0;
  GetMousePosition(x, y);
  int32_t lx = 0, ly = 0;
  if (CGump* captured = CapturedGump.Get()) {
    ToLocal(captured, x, y, lx, ly);
    captured->HandleCapturedMouseMove(lx, ly);
  } else {
    CapturedGump.Reset();
  }
  // The pointer mostly rests where it was: then one walk finds both.
  const std::pair<CGump*, CGump*> found =
      x == p.prevHoverX && y == p.prevHoverY
          ? FindGumpAtPointBothWays(x, y)
          : std::pair{FindGumpAtPoint(x, y, nullptr, false),
                      FindGumpAtPoint(p.prevHoverX, p.prevHoverY, nullptr, true)};
  GumpHandle now = found.first;
  {
    GumpHandle before = found.second;
    CGump* b = before.Get();
    if (b && b != now.Get() && b->IsGenericGump()) b->HandleMouseOver(-1, -1);
  }
  p.prevHoverX = x;
  p.prevHoverY = y;
  DropObjectHighlightOutside(now.Get());
  CGump* before = HoverGump.Get();
  if (before && before != now.Get()) before->HandleMouseLeave();
  HoverGump = now.Get();
  if (CGump* hovered = now.Get()) {
    ToLocal(hovered, x, y, lx, ly);
    hovered->HandleMouseOver(lx, ly);
    if ((hovered = now.Get())) hovered->HandleMouseTick();
  }
  // A captured gump that is also the hovered one ticks once per frame, so
  // auto-repeat and walking keep their pace.
  if (CGump* captured = CapturedGump.Get(); captured && captured != now.Get())
    captured->HandleMouseTick();
}

void UpdatePopupHelp() {
  int32_t x = 0, y = 0;
  GetMousePosition(x, y);
  CWorldObject* under = DynamicObjectAt(x, y);
  if (!under) p.helpCandidate.Reset();
  const uint32_t now = ClockNow();
  switch (p.helpState) {
    case 0:
      p.helpStamp = now;
      if (under && under != p.helpCandidate.Get()) p.helpCandidate = LiveRef<CWorldObject>(under);
      p.helpState = 1;
      break;
    case 1:
      if (x == p.helpStillX && y == p.helpStillY &&
          TickDiff(now, p.helpStamp) >= uint32_t(PopupHelpSettings.delayMs)) {
        p.helpState = 2;
      } else {
        p.helpStillX = x;
        p.helpStillY = y;
      }
      break;
    case 2:
      // Whether help is asked for at all follows the client's language
      // (settled once a run): an English client asks for none.
      DetectNonEnglishClient();
      if (CWorldObject* candidate = p.helpCandidate.Get();
          candidate && PopupHelpSettings.enabled) {
        PacketBuffer packet;
        BuildObjectHelpRequest(packet, candidate->serial, 0, GetLanguageCode());
        SendToMainConnection(packet);
      }
      p.helpSentAt = now;
      p.helpState = 3;
      break;
    case 3:
      if (PopupHelpGump.Get() || TickDiff(now, p.helpSentAt) >= 2000) p.helpState = 4;
      break;
    default:
      if (!PopupHelpSettings.persistent || !PopupHelpGump.Get()) p.helpState = 0;
      break;
  }
  CGump* popup = PopupHelpGump.Get();
  if (popup && !PointInGump(popup, x, y) && !PopupHelpSettings.sticky &&
      !IsChildOfHelpPopup(CapturedGump.Get()))
    delete popup;
}

void ResetPointerState() {
  p = PointerState{};
  CapturedGump.Reset();
  HoverGump.Reset();
}
