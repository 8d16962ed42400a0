// The status window's mouse handling and the docking of bars into groups:
// a dragged bar snaps to a free side of another bar and joins its group on
// release; a group moves as one, closes as one on a right-click, and loses
// a member on an Alt-release or a double click.
#include <cstdlib>

#include "core/clock.h"
#include "platform/display.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "windows/status.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

// Null, a gump that is no longer valid and a gump of another class all give null, so callers can
// pass a list entry or an expired handle's result and test once.
CStatusGump* AsStatus(CGump* g) {
  return g && IsValidObject(g) && g->IsStatusGump() ? static_cast<CStatusGump*>(g) : nullptr;
}

CMobile* MobileOf(const CStatusGump* g) {
  CWorldObject* o = g->owner.Get();
  return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

void SetLink(CStatusGump*& from, CStatusGump* to) { from = to; }

}  // namespace

// The two bars must overlap on both axes, and the axis with the larger offset picks the side; a
// tie goes to above or below. With bars of 100 by 40, dx 60 and dy 10 gives 1, while dx 10 and dy
// -30 gives 8. If that side of `other` is taken the answer is 0; the next best side is not tried.
int32_t CStatusGump::DockSideTo(const CStatusGump* other) const {
  if (!other || !other->visible) return 0;
  const int32_t dx = x - other->x, dy = y - other->y;
  if (std::abs(dx) >= BarWidth() || std::abs(dy) >= BarHeight()) return 0;
  if (std::abs(dy) < std::abs(dx)) {
    if (dx < 0) return other->left ? 0 : 2;
    return other->right ? 0 : 1;
  }
  if (dy < 0) return other->top ? 0 : 8;
  return other->bottom ? 0 : 4;
}

// The rectangle holds the positions of the outermost members, not their outer edges: its right and
// bottom values do not include a bar's width or height. False, with `extremes` untouched, outside
// a group.
bool CStatusGump::DockedGroupExtremes(GumpRect& extremes) const {
  const CStatusGump* head = group;
  if (!head || !head->leftmost || !head->rightmost || !head->topmost || !head->bottommost)
    return false;
  extremes = GumpRect{head->leftmost->x, head->topmost->y, head->rightmost->x,
                      head->bottommost->y};
  return true;
}

// Must run on the head, because the walk starts at this window and the results are read from the
// head. On equal coordinates the earlier member keeps the place.
void CStatusGump::RecomputeExtremes() {
  leftmost = rightmost = topmost = bottommost = this;
  for (CStatusGump* m = this; m; m = m->nextMember) {
    if (m->x < leftmost->x) leftmost = m;
    if (m->x > rightmost->x) rightmost = m;
    if (m->y < topmost->y) topmost = m;
    if (m->y > bottommost->y) bottommost = m;
  }
}

// Expects this window to have no links yet and to sit at its snapped position already, since the
// extremes are compared with its current x and y.
void CStatusGump::JoinCandidate(CStatusGump* k) {
  switch (dockSide) {
    case 1:
      SetLink(k->right, this), SetLink(left, k);
      // The bar to the right of the one above `k` lies directly above this window, so the two
      // become neighbours as well; the next step does the same below. The other sides follow this
      // pattern.
      if (CStatusGump* t = k->top ? k->top->right : nullptr) SetLink(top, t), SetLink(t->bottom, this);
      if (CStatusGump* b = k->bottom ? k->bottom->right : nullptr)
        SetLink(bottom, b), SetLink(b->top, this);
      break;
    case 2:
      SetLink(k->left, this), SetLink(right, k);
      if (CStatusGump* t = k->top ? k->top->left : nullptr) SetLink(top, t), SetLink(t->bottom, this);
      if (CStatusGump* b = k->bottom ? k->bottom->left : nullptr)
        SetLink(bottom, b), SetLink(b->top, this);
      break;
    case 4:
      SetLink(k->bottom, this), SetLink(top, k);
      if (CStatusGump* l = k->left ? k->left->bottom : nullptr) SetLink(left, l), SetLink(l->right, this);
      if (CStatusGump* r = k->right ? k->right->bottom : nullptr)
        SetLink(right, r), SetLink(r->left, this);
      break;
    case 8:
      SetLink(k->top, this), SetLink(bottom, k);
      if (CStatusGump* l = k->left ? k->left->top : nullptr) SetLink(left, l), SetLink(l->right, this);
      if (CStatusGump* r = k->right ? k->right->top : nullptr) SetLink(right, r), SetLink(r->left, this);
      break;
    default:
      return;
  }
  if (CStatusGump* head = k->group) {
    CStatusGump* last = head;
    while (last->nextMember) last = last->nextMember;
    last->nextMember = this;
    nextMember = nullptr;
    group = head;
    // The head's extremes already cover the older members, so only the newcomer can push them
    // outwards.
    if (x < head->leftmost->x) head->leftmost = this;
    if (x > head->rightmost->x) head->rightmost = this;
    if (y < head->topmost->y) head->topmost = this;
    if (y > head->bottommost->y) head->bottommost = this;
  } else {
    // `k` was alone and becomes the head of a new pair. Docked below, both share one x, so `k` is
    // leftmost, rightmost and topmost, and this window is bottommost.
    k->group = k;
    k->nextMember = this;
    group = k;
    k->leftmost = x < k->x ? this : k;
    k->rightmost = x > k->x ? this : k;
    k->topmost = y < k->y ? this : k;
    k->bottommost = y > k->y ? this : k;
  }
}

void CStatusGump::LeaveGroup() {
  CStatusGump* head = group;
  if (!head) return;
  CStatusGump* newHead = head;
  if (head == this) {
    // The extremes live on the head, so the next member takes over as head, every remaining member
    // is pointed at it, and the old head's extremes are dropped.
    newHead = nextMember;
    for (CStatusGump* m = newHead; m; m = m->nextMember) m->group = newHead;
    leftmost = rightmost = topmost = bottommost = nullptr;
  } else {
    for (CStatusGump* m = head; m; m = m->nextMember)
      if (m->nextMember == this) {
        m->nextMember = nextMember;
        break;
      }
  }
  // Counted after the removal: from a group of three, two stay and get new extremes; from a pair,
  // the one left is released completely.
  int32_t remaining = 0;
  for (CStatusGump* m = newHead; m; m = m->nextMember) ++remaining;
  if (remaining >= 2) {
    newHead->RecomputeExtremes();
  } else if (remaining == 1) {
    // A group of one is no group: the last member loses every link.
    CStatusGump* last = newHead;
    last->group = nullptr;
    last->nextMember = nullptr;
    last->left = last->right = last->top = last->bottom = nullptr;
    last->leftmost = last->rightmost = last->topmost = last->bottommost = nullptr;
  }
  // The neighbours' links back are cut before this window's own are cleared, as they are reached
  // through them. The test leaves alone a neighbour that no longer points here.
  if (left && left->right == this) left->right = nullptr;
  if (right && right->left == this) right->left = nullptr;
  if (top && top->bottom == this) top->bottom = nullptr;
  if (bottom && bottom->top == this) bottom->top = nullptr;
  nextMember = nullptr;
  group = nullptr;
  left = right = top = bottom = nullptr;
}

// ---- the mouse -------------------------------------------------------------------------

void CStatusGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  held = 1;
  pressX = px;
  pressY = py;
  // Applying the target or raising the windows may delete this one, so the handle is checked
  // before members are touched again.
  GumpHandle self(this);
  if (GetCursorKind() == 19 || GetCursorKind() == 19 + 23) {
    ApplyTargetToObject(MobileOf(this));
    if (!self.Get()) return;
  }
  if (group) {
    for (CStatusGump* m = group; m; m = m->nextMember) m->BringToFront(0);
  } else {
    BringToFront(0);
  }
  if (!self.Get()) return;
  // A second press while state 1 still stands makes it 2, which the release treats as a double
  // click. Otherwise this press starts the timing.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    clickTime = ClockNow();
  }
}

void CStatusGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // An offset of 4 on both axes is still a click; 5 on either one makes it a drag and cancels the
  // pending double click. The window follows the mouse below this limit too.
  if (held && clickState != 0 && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
    moved = 1;
    clickState = 0;
  }
  if (!held) return;
  const int32_t oldX = x, oldY = y;
  MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
  if (group) {
    // The others move by the distance this window really covered, not by the mouse offset, so the
    // group keeps its shape even if the move came out different.
    const int32_t mx = x - oldX, my = y - oldY;
    for (CStatusGump* m = group; m; m = m->nextMember)
      if (m != this) m->MoveBy(mx, my, 1, nullptr, 0);
    return;
  }
  if (!IsBarForm()) return;
  // The candidate is chosen afresh on each move, so dragging away from a bar drops it. The first
  // match in the top-level list wins.
  dockCandidate.Reset();
  dockSide = 0;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next) {
    CStatusGump* other = AsStatus(g);
    if (!other || other == this || !other->IsBarForm()) continue;
    const int32_t side = DockSideTo(other);
    if (side == 0) continue;
    dockCandidate = other;
    dockSide = uint8_t(side);
    switch (side) {
      // With `other` at x 200 and bars 100 wide, side 1 places this bar at 300 and side 2 at 100.
      case 1: x = other->x + other->BarWidth(), y = other->y; break;
      case 2: x = other->x - BarWidth(), y = other->y; break;
      case 4: x = other->x, y = other->y + other->BarHeight(); break;
      default: x = other->x, y = other->y - BarHeight(); break;
    }
    break;
  }
}

void CStatusGump::HandleLeftButtonUp(int32_t, int32_t) {
  // Leaving comes before joining, so that a join starts without old links.
  if (platform::GetDisplay().IsKeyDown(platform::vk::kMenu)) LeaveGroup();
  // A candidate closed meanwhile joins nothing.
  if (CStatusGump* k = AsStatus(dockCandidate.Get()); k && k != this) JoinCandidate(k);
  dockCandidate.Reset();
  dockSide = 0;
  ForgetCapturedGump(this);
  held = 0;
  if (moved) {
    moved = 0;
    clickState = 0;
    return;
  }
  // After a single click state 1 is kept, for the next press or the mouse tick to settle.
  if (clickState != 2) return;
  clickState = 0;
  // The double click.
  const bool isPlayer = g_PlayerObject && ownerSerial == g_PlayerObject->serial;
  if (IsBarForm() && isPlayer) {
    Restore();
    // `Redraw` clears only the part of frame 2 that the window's own drawing reached, so the whole
    // frame is zeroed first.
    if (GumpImage* text = FrameImage(2))
      std::fill(text->pixels.begin(), text->pixels.end(), uint16_t(0));
    LeaveGroup();
    Redraw(1);
  } else if (IsBarForm()) {
    if (CMobile* m = MobileOf(this); m && GetWorldViewGump()) DoubleClickWorldObject(m);
  } else {
    LeaveGroup();
  }
}

// Ends the wait for a second press once more than the double-click time has passed. If the button
// is still down, the long press counts as a drag, so its release does nothing further.
void CStatusGump::HandleMouseTick() {
  if (clickState != 1) return;
  if (TickDiff(ClockNow(), clickTime) <= GetDoubleClickTime()) return;
  clickState = 0;
  if (held) moved = 1;
}

void CStatusGump::HandleRightButtonUp(int32_t, int32_t) {
  ForgetCapturedGump(this);
  if (!group) {
    delete this;
    return;
  }
  // Every member goes, this one included: the next member is taken before
  // each deletion, and nothing of this window is touched afterwards.
  GumpHandle member = group;
  // Each destructor runs `LeaveGroup`, which relinks the rest. With members A, B and C, deleting B
  // strips C of its group, but the handle already holds C, whose null `nextMember` then ends the
  // loop.
  while (CStatusGump* m = AsStatus(member.Get())) {
    member = m->nextMember;
    delete m;
  }
}

void CStatusGump::HandleMouseOver(int32_t, int32_t) {
  // Kind 0 would ask for the walking arrow: the bar shows the pointer.
  if (TargetingFlag) SetCursorKind(19);
  else ResetCursorForKind(0);
  CMobile* m = MobileOf(this);
  // While the same mobile stays hovered nothing is marked dirty again; a change records this
  // window as the hover's owner and repaints the mobile's area in the world.
  if (!m || !g_PlayerObject || m->serial == g_PlayerObject->hoveredSerial) return;
  g_PlayerObject->hoveredSerial = m->serial;
  g_PlayerObject->hoverOwner = LiveRef<CGump>(this);
  const WorldRect& r = m->screenRect;
  AddDirtyRect(r.left, r.top, r.right, r.bottom);
}
