// The world-view gump: clicks, double clicks, drags, targeting, walking by
// the right button and pathfinding over the game area.
#include "view/world_view_gump.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "core/clock.h"
#include "core/config.h"
#include "core/features.h"
#include "core/language.h"
#include "core/options.h"
#include "core/window_state.h"
#include "ui/dialogs.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "world/target_request.h"
#include "platform/display.h"
#include "ui/button.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "view/name_plate.h"
#include "view/world_view.h"
#include "world/party_table.h"
#include "world/properties.h"
#include "world/cell_grid.h"
#include "world/environment.h"
#include "world/house_design_manager.h"
#include "world/window_manager.h"
#include "world/context_menu.h"
#include "world/multi_preview.h"
#include "world/pathfind.h"
#include "world/picking.h"
#include "world/targeting.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/walk.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

// Turns mouse input over the game area into clicks, double clicks, drags, targeting and walking. A
// press is only recorded at first; a second press, the release, pointer movement, the pointer
// leaving or the tick then decides what it becomes. Clicks go to the pending target callback or to
// the object under the pointer, and a right double click starts a path that StepAlongPath walks.
// The path, the follow offsets and the callback awaiting a prompt are shared at file level.
// Handlers whose calls may delete the gump hold a GumpHandle to it and stop once that is empty.
GumpHandle WorldViewGump;

namespace {

// The path being walked: its goal owns the nodes until it ends.
struct ActivePath {
  // Non-null exactly while a path is active; IsPathActive tests nothing else.
  PathNode* goal = nullptr;
  // The node the walk has reached; its successor is the next tile to request.
  PathNode* current = nullptr;
  // Direction of the last requested step, at first the player's facing. StepAlongPath compares the
  // next step with it to tell a turn from a move.
  int32_t arrival = 0;
};
ActivePath g_path;
// Player position minus followed mobile position, taken when following starts: a player at x 105
// following a mobile at x 100 gives 5.
int32_t g_followDx = 0, g_followDy = 0;
// The target callback a criminal-action prompt answers for.
TargetCallback g_confirmCallback = nullptr;

// Tile offsets by direction 0..7: 0 is (0, -1), 2 is (1, 0), 3 is (1, 1). Indexes must be masked
// with 7 first.
constexpr int32_t kStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t kStepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

uint32_t DoubleClickTime() { return platform::GetDisplay().DoubleClickTimeMs(); }
bool KeyDown(uint32_t key) { return platform::GetDisplay().IsKeyDown(key); }

void SendSerialPacket(void (*build)(PacketBuffer&, uint32_t), uint32_t serial) {
  PacketBuffer p;
  build(p, serial);
  SendToMainConnection(p);
}

void ShowOverPlayer(const char* text) {
  if (g_PlayerObject) g_PlayerObject->AddOverheadText(text, 0, 3, 0, false);
}

// Accepts null, so callers can pass the result of an emptied reference directly.
void Redraw(CWorldObject* object) {
  if (object) InvalidateObjectRect(object);
}

bool ContextMenusEnabled() { return GetCharacterListFlags().bit3 || IsDirectServerMode(); }

// ---- the prompts' buttons ----
void OnCriminalTargetYes(CGump* prompt) {
  auto* p = static_cast<CYesNoGump*>(prompt);
  // The serial and callback are copied out before the prompt is deleted. The object is then looked
  // up again, since it may have vanished while the prompt was open; in that case the callback is
  // not run.
  const uint32_t serial = p->subject;
  const TargetCallback callback = g_confirmCallback;
  g_confirmCallback = nullptr;
  DeleteGump(prompt);
  CItem* object = FindObjectBySerial(serial);
  if (object && callback) callback(object);
}
void OnCriminalTargetNo(CGump* prompt) {
  g_confirmCallback = nullptr;
  // The request is answered, so the server stops waiting for a target.
  SendTargetCancel();
  DeleteGump(prompt);
}
void OnAttackYes(CGump* prompt) {
  // Read before DeleteGump, as the prompt must not be touched afterwards.
  const uint32_t serial = static_cast<CYesNoGump*>(prompt)->subject;
  DeleteGump(prompt);
  SendSerialPacket(&BuildAttackRequest, serial);
}

}  // namespace

CWorldViewGump* GetWorldViewGump() { return static_cast<CWorldViewGump*>(WorldViewGump.Get()); }

// Land comes back only when asked for, and anything else must be a game object; otherwise the
// result is null even though something was hit.
CWorldObject* PickGameObjectAt(int32_t x, int32_t y, bool includeLand) {
  CWorldObject* o = PickWorldObjectAt(x, y, !includeLand, false);
  if (!o) return nullptr;
  if (o->IsLand()) return includeLand ? o : nullptr;
  return o->IsGameObject() ? o : nullptr;
}

CWorldViewGump::CWorldViewGump() {
  debugName = "map gump";
  // Kept visible: the hit test skips invisible gumps, and a size of zero
  // draws nothing.
  visible = 1;
  width = height = 0;
  Link(nullptr, true);
  // From here on GetWorldViewGump finds this gump.
  WorldViewGump = this;
  if (g_Config.allowWindowResize) CreateGameAreaEdges();
}

CWorldViewGump::~CWorldViewGump() = default;

// Tests against the screen size because the gump's own size is zero. Right and bottom are
// exclusive: at width 800, x 799 hits and x 800 does not.
bool CWorldViewGump::HitTest(int32_t px, int32_t py) {
  return px >= 0 && py >= 0 && px < GetScreenWidth() && py < GetScreenHeight();
}

// Besides picking, this asks the server for help text on a dynamic object, so it is no substitute
// for PickGameObjectAt where a plain lookup is wanted.
CWorldObject* CWorldViewGump::PickObjectAtPoint(int32_t px, int32_t py) {
  CWorldObject* o = PickGameObjectAt(px, py, false);
  if (o && o->IsDynamic()) {
    PacketBuffer p;
    BuildObjectHelpRequest(p, o->serial, 0, GetLanguageCode());
    SendToMainConnection(p);
  }
  return o;
}

void CWorldViewGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  ReleaseFocus();
  // A press that ends the placement preview is used up here: no click state is recorded, so it
  // cannot become a click or drag later.
  if (g_MultiPreview && g_MultiPreview->loaded && g_MultiPreview->End()) return;
  leftHeld = 1;
  // leftClickState is 0 with no press waiting, 1 after a first press and 2 when another press
  // comes before the first was resolved. The first press's time is kept, so the wait is measured
  // from there.
  if (leftClickState == 1) {
    leftClickState = 2;
  } else {
    leftClickState = 1;
    leftPressTime = ClockNow();
  }
  pressX = px;
  pressY = py;
  lastX = px;
  lastY = py;
  // The designer's placement tools place on the press itself.
  HouseDesignManager* design = GetEnvironment().houseDesign;
  if (!dragging && design && design->PlacesOnPress()) {
    design->UpdateCursorPreview(false);
    design->TargetPicked(nullptr);
  }
}

void CWorldViewGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  // A click or double click can lead to this gump being deleted; the handle shows that before any
  // field is touched again.
  GumpHandle self(this);
  leftHeld = 0;
  // The release that ends a drag is never a click, so all press state is cleared and the handler
  // stops.
  if (dragging) {
    dragging = 0;
    leftClickState = 0;
    swallowRelease = 0;
    if (CapturedGump.Get() == this) SetCapturedGump(nullptr);
    return;
  }
  // A release in state 1 normally does nothing here: HandleMouseTick makes it a click once no
  // second press can follow. With cursor kind 19, set while targeting, the click is made at once
  // instead of waiting.
  if (leftClickState == 2) {
    leftClickState = 0;
    DoubleClickAtPoint(px, py);
  } else if ((swallowRelease == 0 && leftClickState == 0) || GetCursorKind() == 19) {
    leftClickState = 0;
    HandleClick(px, py);
  }
  if (!self.Get()) return;
  swallowRelease = 0;
  // A drag gump that took the capture during the click keeps it; otherwise the capture ends with
  // the button.
  CGump* captured = CapturedGump.Get();
  if (!captured || !captured->IsDragGump()) SetCapturedGump(nullptr);
}

void CWorldViewGump::HandleRightButtonDown(int32_t px, int32_t py) {
  rightHeld = 1;
  if (rightClickState == 1) {
    rightClickState = 2;
  } else {
    rightClickState = 1;
    rightPressTime = ClockNow();
  }
  rightPressX = px;
  rightPressY = py;
  // Lets a brief press still produce one step: either the next tick takes it, or the release does
  // if no tick came between.
  rightWalkArmed = 1;
}

void CWorldViewGump::HandleRightButtonUp(int32_t px, int32_t py) {
  GumpHandle self(this);
  rightHeld = 0;
  if (rightClickState == 2) {
    rightClickState = 0;
    PathfindToPoint(px, py);
  } else if (rightWalkArmed && rightClickState == 0) {
    // No step is added while queued ones are still to be shown. Returning here leaves
    // rightWalkArmed and the capture as they are, so a later tick can still take the step.
    if (IsWalkResyncPending() || WalkQueueCount() > WalkShownIndex()) return;
    rightWalkArmed = 0;
    // A negative direction means there is no step to take.
    if (const int32_t d = GetPointerDirection(0); d >= 0) WalkStep(d, -1);
  }
  if (!self.Get()) return;
  CGump* captured = CapturedGump.Get();
  if (!captured || !captured->IsDragGump()) SetCapturedGump(nullptr);
}

void CWorldViewGump::HandleMouseWheel(int32_t, int32_t, int32_t) { SetCapturedGump(this); }

void CWorldViewGump::HandleMouseOver(int32_t px, int32_t py) {
  CWorldObject* oldMobile = highlightedMobile.Get();
  if (!oldMobile) highlightedMobile.Reset();
  SetCursorKind(TargetingFlag ? 19 : 0);
  lastX = px;
  lastY = py;
  CWorldObject* object = PickGameObjectAt(px, py, false);
  const bool war = g_PlayerObject && g_PlayerObject->warMode;
  if (war || TargetingFlag) {
    // Only mobiles other than the player are highlighted, and only in war mode or while targeting.
    // On a change both the old and the new one are redrawn, since each looks different afterwards.
    CWorldObject* mobile = object && object->IsMobile() && !object->IsPlayer() ? object : nullptr;
    if (mobile != oldMobile) {
      Redraw(oldMobile);
      highlightedMobile = LiveRef<CWorldObject>(mobile);
      Redraw(mobile);
    }
  }
  CWorldObject* candidate = nullptr;
  // Only dynamic items that can be lifted become the hovered item; others leave the candidate
  // null, which clears the previous one below.
  if (object && object->IsDynamic() && object->IsItem() &&
      static_cast<CItem*>(object)->IsLiftable())
    candidate = object;
  // Objects that carry a property list show it in the properties popup.
  if (object && (candidate || object->IsMobile() || object->IsCorpse() ||
                 AlwaysHasProperties(object))) {
    WindowManager* windows = GetEnvironment().windows;
    // Asked only when the serial changes, so a pointer moving over one object does not request the
    // same popup again.
    if (windows && object->serial != windows->ItemPropertiesSerial()) {
      GumpHandle self(this);
      windows->ShowItemProperties(object->serial, false, 1);
      if (!self.Get()) return;
    }
  } else if (WindowManager* windows = GetEnvironment().windows) {
    windows->HideItemProperties();
  }
  CWorldObject* oldItem = hoveredItem.Get();
  if (candidate != oldItem) {
    Redraw(oldItem);
    hoveredItem = LiveRef<CWorldObject>(candidate);
    Redraw(candidate);
  }
  if (HouseDesignManager* design = GetEnvironment().houseDesign) design->UpdateCursorPreview(false);
}

void CWorldViewGump::HandleMouseLeave() {
  GumpHandle self(this);
  Redraw(highlightedMobile.Get());
  Redraw(hoveredItem.Get());
  highlightedMobile.Reset();
  hoveredItem.Reset();
  if (WindowManager* windows = GetEnvironment().windows) windows->HideItemProperties();
  if (HouseDesignManager* design = GetEnvironment().houseDesign) design->UpdateCursorPreview(false);
  // A waiting press cannot wait for the tick once the pointer has left: a held button starts a
  // drag, a released one clicks at the press point. The state is zeroed first so that it is not
  // resolved twice.
  if (leftClickState == 1) {
    leftClickState = 0;
    if (leftHeld) StartDrag();
    else HandleClick(pressX, pressY);
  }
}

void CWorldViewGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // Movement of up to 4 pixels still counts as the same click: from x 100, 104 keeps the right
  // click and 105 cancels it. Walking goes on, as it depends on rightHeld.
  if (rightClickState != 0 && (std::abs(px - rightPressX) > 4 || std::abs(py - rightPressY) > 4))
    rightClickState = 0;
  // Dragging a placement tool lays a piece on each tile crossed; it starts
  // no drag of the object under the press.
  HouseDesignManager* design = GetEnvironment().houseDesign;
  if (leftHeld && !dragging && design && design->PlacesOnPress()) {
    lastX = px;
    lastY = py;
    design->UpdateCursorPreview(false);
    design->TargetPicked(nullptr);
    return;
  }
  // The same 4 pixel tolerance turns a held left press into a drag without waiting for the
  // double-click time.
  if (leftHeld && leftClickState == 1 &&
      (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
    leftClickState = 0;
    lastX = px;
    lastY = py;
    StartDrag();
    return;
  }
  lastX = px;
  lastY = py;
}

void CWorldViewGump::HandleMouseTick() {
  GumpHandle self(this);
  if (rightHeld || rightWalkArmed) {
    // Cleared before stepping, so the release does not add another step for the same press.
    rightWalkArmed = 0;
    WalkStep(GetPointerDirection(1), -1);
    if (!self.Get()) return;
  }
  const uint32_t now = ClockNow();
  const uint32_t d = DoubleClickTime();
  if (rightClickState == 1 && TickDiff(now, rightPressTime) > d) rightClickState = 0;
  // The comparison is strict: with a double-click time of 500, a difference of 500 still waits and
  // 501 resolves the press, as a drag if held or a click if released.
  if (leftClickState == 1 && TickDiff(now, leftPressTime) > d) {
    leftClickState = 0;
    // A held placement tool keeps placing; it never drags.
    HouseDesignManager* design = GetEnvironment().houseDesign;
    if (leftHeld && !(design && design->PlacesOnPress())) StartDrag();
    else if (!leftHeld) HandleClick(pressX, pressY);
  }
}

void CWorldViewGump::StartDrag() {
  dragging = 1;
  // Keeps the coming release from counting as a click, even when picking up an item has already
  // cleared the dragging flag.
  swallowRelease = 1;
  CWorldObject* object = nullptr;
  // The object noted at the press comes first, as it may have moved since; the fallback picks at
  // the press point, not at the current pointer position.
  if (const uint32_t serial = GetPressedObjectSerial(); serial != 0)
    object = FindObjectBySerial(serial);
  if (!object) object = PickGameObjectAt(pressX, pressY, false);
  if (object) DragMobileToStatusBar(object);
}

void CWorldViewGump::DragMobileToStatusBar(CWorldObject* object) {
  GumpHandle self(this);
  CPlayerMobile* player = g_PlayerObject;
  const bool alive = player && !player->IsDead();
  // A dead or absent player can still drag out the status bars of party members, but nothing else.
  const bool partyMobile = object && object->IsMobile() && CPartyTable::Contains(object->serial);
  if (!object || (!alive && !partyMobile)) {
    dragging = 0;
    leftClickState = 0;
    return;
  }
  if (object->IsMobile()) {
    auto* mobile = static_cast<CMobile*>(object);
    WindowManager* windows = GetEnvironment().windows;
    // When no bar drag begins, dragging stays set and HandleLeftButtonUp clears it on release.
    if (!windows || !windows->BeginStatusBarDrag(mobile)) return;
    // The bar takes the release: the press is over for the world view.
    dragging = 0;
    leftClickState = 0;
    swallowRelease = 0;
    PacketBuffer p;
    BuildStatusRequest(p, 4, mobile->serial);
    SendToMainConnection(p);
    return;
  }
  // An item is picked up only when nothing hangs on the pointer already.
  if (!DragGump.Get() && object->IsItem() && static_cast<CItem*>(object)->IsLiftable()) {
    PickUpItem(static_cast<CItem*>(object), 0);
    if (!self.Get()) return;
    dragging = 0;
    leftClickState = 0;
  }
}

void CWorldViewGump::HandleClick(int32_t px, int32_t py) {
  // While a target is pending the click answers it and never reaches ClickObject. The object may
  // be null, and ApplyTargetToObject passes that on to the callback.
  if (TargetingFlag && GetPendingTargetCallback()) {
    CWorldObject* object = nullptr;
    if (const uint32_t serial = GetPressedObjectSerial(); serial != 0)
      object = FindObjectBySerial(serial);
    // Land answers only a ground target; statics and dynamic objects any.
    if (!object) object = PickGameObjectAt(px, py, GetPendingTargetType() == 1);
    ApplyTargetToObject(object);
    return;
  }
  ClickObject(PickGameObjectAt(px, py, false));
}

void CWorldViewGump::ClickObject(CWorldObject* object) {
  if (!object) return;
  CPlayerMobile* player = g_PlayerObject;
  // Alt without Ctrl on a mobile controls following: oneself stops it and ends any active path,
  // another mobile starts it. No click is sent to the server in either case.
  if (KeyDown(platform::vk::kMenu) && !KeyDown(platform::vk::kControl) && object->IsMobile()) {
    if (!player) return;
    if (object == player) {
      ShowOverPlayer(player->following ? "Stopped following." : "Not following.");
      player->following = 0;
      EndActivePath();
    } else {
      ShowOverPlayer("Now following.");
      player->following = 1;
      player->followedSerial = object->serial;
      g_followDx = player->x - object->x;
      g_followDy = player->y - object->y;
    }
    return;
  }
  // Land and statics are named locally; only dynamic objects go on to the requests below.
  if (!object->IsDynamic()) {
    ShowStaticNameOverhead(object);
    return;
  }
  // The equality makes the option choose the gesture: with ShiftForContext on, Shift must have
  // been down at the release; with it off, Shift must have been up. The single click is sent
  // either way.
  if (WasShiftDownAtLastRelease() == GetBoolOption(u"ShiftForContext") && ContextMenusEnabled())
    RequestContextMenu(object->serial);
  SendSingleClick(object->serial);
}

void CWorldViewGump::DoubleClickAtPoint(int32_t px, int32_t py) {
  CWorldObject* object = PickGameObjectAt(px, py, false);
  if (object && object->IsDynamic() && object->IsMobile() && !TargetingFlag &&
      !GetBoolOption(u"CurrentStatusGump")) {
    CPlayerMobile* player = g_PlayerObject;
    const bool mounted = player && player->IsMounted();
    const auto* mobile = static_cast<const CMobile*>(object);
    // Not oneself while riding, nor a mount in reach that one could ride.
    const bool ownMount = object->IsPlayer() && mounted;
    // Reach is the larger of the two axis distances: offsets 2 and 1 count as 2 and are in reach,
    // an offset of 3 is not.
    const bool mountInReach = player && !mounted && IsMountableBody(mobile->graphic) &&
                              IsInTargetListB(mobile) &&
                              std::max(std::abs(mobile->x - player->x),
                                       std::abs(mobile->y - player->y)) <= 2;
    if (!ownMount && !mountInReach) SetCurrentTarget(object);
  }
  // Runs whether or not a current target was set; a null object is turned away there.
  DoubleClickWorldObject(object);
}

void GetFollowOffsets(int32_t& dx, int32_t& dy) {
  dx = g_followDx;
  dy = g_followDy;
}

// ---- targets and double clicks -----------------------------------------------------------------

void ApplyTargetToObject(CWorldObject* object) {
  const TargetCallback callback = GetPendingTargetCallback();
  const uint8_t kind = GetPendingTargetKind();
  // Kind 0 never asks. ConfirmCriminalTarget sets that kind, so a target already being confirmed
  // raises no further question.
  if (GetBoolOption(u"NotorietyQuery") && object && object->IsMobile() && kind != 0) {
    const auto* mobile = static_cast<const CMobile*>(object);
    const int32_t noto = mobile->GetNotoriety();
    bool ask = false;
    // Kind 1 asks about a mobile of notoriety 1 unless the player's own is 4; with no player
    // object it asks as well. Kind 2 asks for 4, 5 and 6.
    if (kind == 1) ask = (!g_PlayerObject || g_PlayerObject->GetNotoriety() != 4) && noto == 1;
    else if (kind == 2) ask = noto >= 4 && noto <= 6;
    if (ask) {
      ConfirmCriminalTarget(object->serial);
      if (CWorldViewGump* view = GetWorldViewGump()) view->highlightedMobile.Reset();
      Redraw(object);
      return;
    }
  }
  if (callback) callback(object);
  Redraw(FindObjectBySerial(object ? object->serial : 0) == object ? object : nullptr);
}

void ConfirmCriminalTarget(uint32_t serial) {
  // The target waits for the answer: its cursor goes and its kind is
  // cleared; Yes gives the object to the callback it had.
  const TargetCallback callback = GetPendingTargetCallback();
  // The prompt carries only a serial, so the callback waits here until Yes or No clears it.
  g_confirmCallback = callback;
  SetTargetCursorOff();
  SetPendingTargetCallback(callback, 0);
  auto* prompt = new CYesNoGump("This may flag you criminal!", &OnCriminalTargetYes,
                                &OnCriminalTargetNo, nullptr);
  prompt->subject = serial;
  prompt->Link(nullptr, true);
}

// Nothing is sent until Yes, so No merely deletes the prompt, unlike the criminal target prompt,
// which has a server request to cancel.
void ConfirmAttack(uint32_t serial) {
  auto* prompt = new CYesNoGump(
      g_FirstNotorietyFlag ? "This may flag you criminal!" : "This will lower notoriety !",
      &OnAttackYes, &DeleteGump, nullptr);
  prompt->subject = serial;
  prompt->Link(nullptr, true);
}

bool IsInnocentTargetOnRuleFacet(CWorldObject* object) {
  if (!object || !object->IsMobile()) return false;
  return CurrentFacetUsesCriminalWarning() && GetBoolOption(u"NotorietyQuery") &&
         GetNotorietyHue(static_cast<const CMobile*>(object)) == 89;
}

void DragMobileToStatusBar(CWorldObject* object) {
  if (CWorldViewGump* view = GetWorldViewGump()) view->DragMobileToStatusBar(object);
}

void RequestOwnPaperdoll() {
  const uint32_t player = g_PlayerObject ? g_PlayerObject->serial : g_PlayerSerial;
  PacketBuffer packet;
  // The top bit sets this apart from a plain use of the player's own serial, which
  // DoubleClickWorldObject sends while riding: 0x1234 becomes 0x80001234.
  BuildUseRequest(packet, player | 0x80000000u);
  SendToMainConnection(packet);
}

// The order of the tests matters: the player first, then mobiles outside war mode, then serials
// with the item bit. A mobile that gets past all three is there because of war mode, and is
// attacked.
void DoubleClickWorldObject(CWorldObject* object) {
  if (!object || !object->IsDynamic() || TargetingFlag) return;
  CPlayerMobile* player = g_PlayerObject;
  if (object->IsPlayer()) {
    if (player && player->IsMounted()) SendSerialPacket(&BuildUseRequest, object->serial);
    else RequestOwnPaperdoll();
    return;
  }
  const bool war = player && player->warMode;
  if (object->IsMobile() && !war) {
    SendSerialPacket(&BuildUseRequest, object->serial);
    return;
  }
  if (object->serial & 0x40000000u) {
    if (object->IsCorpse()) {
      // Every corpse of the pile: the same place in the same cell chain.
      CWorldObject* first = object;
      while (first->cellPrev) first = first->cellPrev;
      for (CWorldObject* o = first; o; o = o->cellNext)
        if (o->IsCorpse() && o->x == object->x && o->y == object->y && o->z == object->z)
          SendSerialPacket(&BuildUseRequest, o->serial);
      return;
    }
    UseObject(object);
    return;
  }
  if (!object->IsMobile()) return;
  if (IsInnocentTargetOnRuleFacet(object)) ConfirmAttack(object->serial);
  else SendSerialPacket(&BuildAttackRequest, object->serial);
}

// ---- paths -----------------------------------------------------------------------------------

bool IsPathActive() { return g_path.goal != nullptr; }

void EndActivePath() { FreeFollowPath(); }

void FreeFollowPath() {
  // The pointers are dropped before the nodes are freed, so g_path never refers to freed nodes.
  g_path = ActivePath{};
  FreePathNodes();
}

void StartFollowPath(PathNode* goal, uint8_t direction) {
  if (!goal) {
    FreeFollowPath();
    return;
  }
  // The caller claimed the nodes of this search for the walker.
  LinkPathBackwards(goal);
  PathNode* start = goal;
  // The guard bounds the walk back to the start, should the parent links ever form a loop.
  for (int32_t guard = 0; start->parent && guard < 100000; ++guard) start = start->parent;
  g_path.goal = goal;
  g_path.current = start;
  // Starting from the given facing, a first step in that same direction counts as a move, not a
  // turn.
  g_path.arrival = direction & 7;
}

// The search links each node to its parent, while walking needs the other way. For a goal C with
// parents B and A, this sets B's successor to C and A's to B; the goal's own successor is left
// alone.
void LinkPathBackwards(PathNode* goal) {
  int32_t guard = 0;
  for (PathNode* n = goal; n && n->parent && guard < 100000; n = n->parent, ++guard)
    n->parent->successor = n;
}

void PathfindToPoint(int32_t px, int32_t py) {
  if (!GetBoolOption(u"AllowPathfind") || IsWalkResyncPending()) return;
  CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  CWorldObject* goal = PickWorldObjectAt(px, py, false, false);
  if (!goal) return;
  int32_t x = player->x, y = player->y, z = player->z;
  for (int32_t i = WalkShownIndex(); i < WalkQueueCount(); ++i) {
    const WalkStepRecord& r = WalkQueueAt(i);
    // The search starts where the queued steps will end. A record whose direction differs from the
    // previous facing is only a turn and moves no tile: from (10, 10), a turn to 2 and two steps
    // that way give (12, 10).
    if ((r.direction & 7) == (r.previousFacing & 7)) {
      x += kStepX[r.direction & 7];
      y += kStepY[r.direction & 7];
      z = r.newZ;
    }
  }
  // The old path goes before the new search, whose nodes are claimed only once a route is found.
  EndActivePath();
  PathNode* found = FindPath(x, y, z, goal->x, goal->y, goal->z, 500, 0);
  if (!found) found = FindPath(x, y, z, goal->x, goal->y, goal->z, 500, 1);
  if (!found) {
    ShowOverPlayer("Can't get there");
    return;
  }
  ClaimPathNodes();
  StartFollowPath(found, player->direction);
  ShowOverPlayer("Pathfinding!");
  SetCapturedGump(nullptr);
}

void StepAlongPath() {
  if (!g_path.goal || !g_path.current) return;
  // At most three requested steps may be waiting to be shown; the path resumes on a later call.
  if (WalkQueueCount() - WalkShownIndex() >= 3) return;
  PathNode* next = g_path.current->successor;
  if (!next || g_path.current == g_path.goal) {
    EndActivePath();
    return;
  }
  int32_t d = -1;
  for (int32_t i = 0; i < 8; ++i)
    if (g_path.current->x + kStepX[i] == next->x && g_path.current->y + kStepY[i] == next->y) d = i;
  // A request in a new direction only turns the player, so the node is kept and the same step
  // asked for again. Facing 0 with the next tile at direction 2, the first call turns and the
  // second moves on.
  if (d == g_path.arrival) g_path.current = next;
  g_path.arrival = d;
  // The wire direction d is screen direction d + 1.
  if (d >= 0) RequestMove(d + 1, -1, 1);
}

// ---- what the world view highlights ---------------------------------------------------------

void ForgetHighlightedObject(const CWorldObject* object) {
  // Matches by pointer and redraws nothing, unlike ForgetHighlightedMobile, which redraws the
  // mobile it lets go.
  CWorldViewGump* view = GetWorldViewGump();
  if (!view || !object) return;
  if (view->hoveredItem.Get() == object) view->hoveredItem.Reset();
  if (view->highlightedMobile.Get() == object) view->highlightedMobile.Reset();
}

void ForgetHighlightedMobile() {
  CWorldViewGump* view = GetWorldViewGump();
  if (!view) return;
  Redraw(view->highlightedMobile.Get());
  view->highlightedMobile.Reset();
}

// Reports only the hovered liftable item; the highlighted mobile is kept separately and is not
// returned here.
const CWorldObject* GetHighlightedObject() {
  CWorldViewGump* view = GetWorldViewGump();
  return view ? view->hoveredItem.Get() : nullptr;
}
