/*
 * Runs the popup that lists an object's properties. ShowItemProperties takes a hover or click and,
 * depending on the mode, either arms a delay or opens the popup; TickItemProperties finishes what
 * a delay started and ends a timed display. RefreshItemProperties is the step that fetches texts,
 * measures them, sizes and places the window, and HideItemProperties folds it up again. The
 * serial, the deadlines and the remembered place live in g_State, outside the window, so the free
 * functions and the window's handlers work on the same values. SetItemPropsMode ties these
 * together when the mode changes.
 */
#include "windows/item_props.h"

#include <algorithm>
#include <cstdlib>

#include "core/clock.h"
#include "core/config.h"
#include "core/features.h"
#include "core/options.h"
#include "core/wide_string.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/html_document.h"
#include "ui/html_gump.h"
#include "ui/input_control.h"
#include "view/cursor.h"
#include "windows/item_props_icon.h"
#include "world/properties.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

// Change it through SetItemPropsMode, which keeps it within 0 to 3; the value indexes kModeTexts.
int32_t ItemPropsMode = 2;

namespace {

constexpr uint32_t kHoverDelay = 400;
// Used both for measuring and for the two views, so a text is measured with the same flags it is
// shown with.
constexpr uint32_t kViewFlags = 0x8086;
constexpr int32_t kWhite = 0x7FFF;

// The remembered place outlives the window: its destructor clears the serials and deadlines here
// but leaves the position for the next popup.
struct PopupState {
  int32_t rememberedX = 2000, rememberedY = 2000;
  uint8_t fullName = 1;
  uint32_t current = 0;
  // The object a hover is waiting on; a different serial restarts the delay.
  uint32_t pendingSerial = 0;
  uint32_t pendingDeadline = 0;  // 0: none
  // Used in mode 3, where it holds off HideItemProperties until it passes; 0 means no limit is
  // running.
  uint32_t hideDeadline = 0;
};
PopupState g_State;

const char16_t* const kModeTexts[] = {u"At Icon", u"Always Up", u"Follow Mouse", u"Single Click"};

// The signed difference keeps this right when the 32-bit clock wraps: deadline 0xFFFFFF00 and now
// 0x10 differ by 0x110, so it has passed. Clock and deadline must be less than half the range
// apart.
bool Passed(uint32_t deadline) { return int32_t(ClockNow() - deadline) >= 0; }
// Zero means "no deadline", so a computed time that lands on 0 is moved to 1.
uint32_t NonZero(uint32_t t) { return t == 0 ? 1 : t; }
bool IconOption() { return GetBoolOption(u"ItemPropsIcon"); }
bool FollowingMode() { return ItemPropsMode == 2 || ItemPropsMode == 3; }

std::u16string Text(const CWideString& w) {
  return w.CStr() ? std::u16string(w.CStr(), size_t(std::max(w.Length(), 0))) : std::u16string();
}

// Longer lists stay up longer: 4 properties give 3000 + 2000 = 5000 ticks from now. A negative
// count is taken as 0.
uint32_t HideDeadlineFor(uint32_t serial) {
  return NonZero(ClockNow() + 3000u + 500u * uint32_t(std::max(GetPropertyCount(serial), 0)));
}

void MeasureHtml(const std::u16string& text, int32_t& w, int32_t& h) {
  CHtmlDocument document(text, kViewFlags, kWhite);
  w = h = 0;
  document.Measure(640, w, h);
}

void OnMinimizeButton(CGump* owner) {
  if (owner && IsValidObject(owner) && owner->IsItemPropGump()) owner->ResetPropertiesView();
}

// The icon window goes; the popup takes its place, which is remembered.
void DropIconWindow(CItemPropGump* popup) {
  CGump* icon = popup->iconWindow.Get();
  if (!icon) return;
  popup->MoveTo(icon->x, icon->y, 1, nullptr, 0);
  g_State.rememberedX = icon->x;
  g_State.rememberedY = icon->y;
  // Cleared before the delete, so the icon's destructor finds no link to itself in the popup. The
  // position has to be read before this point too.
  popup->iconWindow.Reset();
  DeleteGump(icon);
}

int32_t MinimisedArt() {
  if (ItemPropsMode == 2) return CItemPropGump::kFollowArt;
  if (ItemPropsMode == 3) return CItemPropGump::kClickArt;
  return CItemPropGump::kMinimisedArt;
}

}  // namespace

bool ItemPropertiesEnabled() { return GetCharacterListFlags().bit5 || IsDirectServerMode(); }
uint32_t ItemPropertiesSerial() { return g_State.current; }

void GetItemPropsRememberedPosition(int32_t& x, int32_t& y) {
  x = g_State.rememberedX;
  y = g_State.rememberedY;
}
void SetItemPropsRememberedPosition(int32_t x, int32_t y) {
  g_State.rememberedX = x;
  g_State.rememberedY = y;
}

// Searches on every call instead of keeping a pointer, so a deleted popup leaves nothing stale
// behind. The walk stops at the first invalid entry, as its next pointer cannot be followed.
CItemPropGump* FindItemPropGump() {
  for (CGump* g = TopLevelHead(); g && IsValidObject(g); g = g->next)
    if (g->IsItemPropGump()) return static_cast<CItemPropGump*>(g);
  return nullptr;
}

void CreateItemPropGumpIfMissing() {
  if (!FindItemPropGump()) new CItemPropGump(-1, -1);
}

// ---- the popup -------------------------------------------------------------------

CItemPropGump::CItemPropGump(int32_t px, int32_t py) : CGump(px, py, 0, nullptr, 2, 270, 120) {
  debugName = "new item Prop gump";
  // Minimised it is as large as the art it shows in this mode.
  GetGumpSize(MinimisedArt(), minimizedWidth, minimizedHeight);
  // Frame 0 is the expanded picture and frame 1 the minimised one. Width and height still hold the
  // expanded size here; the minimised size replaces them just below.
  SetFrameImage(0, width, height);
  SetFrameImage(1, std::max(minimizedWidth, 1), std::max(minimizedHeight, 1));
  minimized = 1;
  width = minimizedWidth;
  height = minimizedHeight;
  // The remembered place overrides the coordinates passed in. Clamping needs the final size, and
  // the result is written back so that the initial 2000, 2000 becomes a real screen position.
  x = g_State.rememberedX;
  y = g_State.rememberedY;
  ClampToScreen();
  g_State.rememberedX = x;
  g_State.rememberedY = y;
  titleView = new CHtmlGump(this, 0, kViewFlags, 0, true);
  bodyView = new CHtmlGump(this, 0, kViewFlags, 0, true);
  for (CHtmlGump* view : {titleView, bodyView}) {
    view->SetText(u" ", kWhite);
    view->visible = 0;
  }
  minimizeButton = new CButtonGump(width - 21, 0, 0, CButtonGump::kPush, 0, &OnMinimizeButton,
                                   2710, 2711, 0);
  minimizeButton->Link(this, false);
  Link(nullptr, true);
  // Mode 1 has no minimised state, so it opens at once. RefreshItemProperties looks the popup up
  // in the top-level list and uses both views, so this must follow the linking and the creation of
  // the views.
  if (ItemPropsMode == 1) {
    minimized = 0;
    RefreshItemProperties(false);
  }
  if (!ItemPropertiesEnabled()) visible = 0;
  Redraw();
}

CItemPropGump::~CItemPropGump() {
  // The icon goes with its popup; unhooking it first keeps the icon's destructor from writing to a
  // half-destroyed owner.
  if (CGump* icon = iconWindow.Get()) {
    iconWindow.Reset();
    DeleteGump(icon);
  }
  g_State.current = 0;
  g_State.pendingSerial = 0;
  g_State.pendingDeadline = 0;
  g_State.hideDeadline = 0;
}

CItemPropertiesIconGump* CItemPropGump::Icon() const {
  return static_cast<CItemPropertiesIconGump*>(iconWindow.Get());
}

// Objects that are missing or not mobiles share the default colour with notoriety hues not listed
// here.
uint16_t CItemPropGump::TitleColour(uint32_t serial) {
  CItem* object = FindObjectBySerial(serial);
  if (!object || !object->IsMobile()) return 0x7FE0;
  switch (GetNotorietyHue(static_cast<const CMobile*>(object))) {
    case 89: return 0x03FF;
    case 63: return 0x03E0;
    case 946: return 0x5AD6;
    case 144: return 0x7DE0;
    case 34: return 0x5C00;
    case 53: return 0x7FE0;
    default: return 0x7FE0;
  }
}

void CItemPropGump::Redraw() {
  const bool feature = ItemPropertiesEnabled();
  if (minimizeButton) {
    minimizeButton->visible = ItemPropsMode == 1 && feature ? 1 : 0;
    minimizeButton->x = width - 21;
  }
  // A minimised popup shows just its art, so the texts are not handed to the views until it is
  // expanded again.
  if (minimized) {
    currentFrame = 1;
    const int32_t art = MinimisedArt();
    int32_t aw = 0, ah = 0;
    GetGumpSize(art, aw, ah);
    GumpImage* image = SetFrameImage(1, std::max(aw, 1), std::max(ah, 1));
    if (!image) return;
    rowStride = image->width;
    DrawGumpClipped(SpanCopy, art, GumpRect{0, 0, image->width, image->height}, 0, 0,
                    image->pixels.data(), image->width, image->height);
    return;
  }
  currentFrame = 0;
  GumpImage* image = SetFrameImage(0, std::max(width, 1), std::max(height, 1));
  if (!image) return;
  rowStride = image->width;
  // Modes 2 and 3 draw a flat panel without borders. The other modes have a 20-pixel title bar and
  // 4-pixel edges, which is where the extra 8 and 24 pixels in RefreshItemProperties go: a 278 by
  // 144 window leaves 270 by 120 inside.
  if (FollowingMode()) {
    TileGumpRect(0, 0, width, 20, 9274, *image, 0);
    if (hasBody) TileGumpRect(0, 20, width, height - 20, 9274, *image, 0);
  } else {
    TileGumpRect(4, 20, width - 8, height - 24, 9274, *image, 0);
    TileGumpRect(0, 0, width, 20, 9204, *image, 0);
    TileGumpRect(4, height - 4, width - 8, 4, 9204, *image, 0);
    TileGumpRect(0, 20, 4, height - 20, 9203, *image, 0);
    TileGumpRect(width - 4, 20, 4, height - 20, 9203, *image, 0);
  }
  if (titleView) titleView->SetText(titleText, TitleColour(g_State.current));
  if (bodyView) bodyView->SetText(bodyText, kWhite);
}

// Touches neither the shown serial nor the position nor the popup's own visibility; the callers
// settle those.
void CItemPropGump::Collapse() {
  minimized = 1;
  if (titleView) titleView->visible = 0;
  if (bodyView) bodyView->visible = 0;
  GetGumpSize(MinimisedArt(), minimizedWidth, minimizedHeight);
  width = minimizedWidth;
  height = minimizedHeight;
  Redraw();
}

void CItemPropGump::GetSavedPosition(int32_t& ox, int32_t& oy) {
  CItemPropGump* popup = FindItemPropGump();
  if (!popup) {
    ox = g_State.rememberedX;
    oy = g_State.rememberedY;
    return;
  }
  // While an icon window exists the popup stands beside the pointer, so its own coordinates are
  // not a place worth saving.
  CGump* icon = popup->iconWindow.Get();
  if (FollowingMode() && icon) {
    ox = icon->x;
    oy = icon->y;
  } else {
    ox = popup->x;
    oy = popup->y;
  }
}

void CItemPropGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  CGump::Draw(rect);
}

bool CItemPropGump::HitTest(int32_t px, int32_t py) {
  if (!visible) return false;
  // Expanded beside the pointer, it lets the pointer through to the world.
  if (!minimized && ItemPropsMode != 1) return false;
  const GumpImage* image = FrameImage(currentFrame);
  if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
  // Expanded, the whole rectangle takes the mouse. Minimised, zero pixels of the art let it
  // through.
  if (!minimized) return px < width && py < height;
  return image->At(px, py) != 0;
}

void CItemPropGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // Bringing a window forward may destroy it, so the handle is checked before any member is used
  // again.
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  press.Down(px, py);
}

void CItemPropGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // Read before Move, which shifts the window; the remembered place is the old position plus the
  // same offset.
  const int32_t oldX = x, oldY = y;
  if (press.Move(*this, px, py)) {
    g_State.rememberedX = oldX + (px - press.pressX);
    g_State.rememberedY = oldY + (py - press.pressY);
  }
}

void CItemPropGump::HandleLeftButtonUp(int32_t, int32_t) {
  // The mode may go one too high here: from 3 it asks for 4, which SetItemPropsMode turns into 0,
  // closing the cycle.
  if (press.Up()) SetItemPropsMode(ItemPropsMode + 1, true);
}

void CItemPropGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  if (!minimized) ResetPropertiesView();
}

void CItemPropGump::ResetPropertiesView() {
  Collapse();
  // The mode switch finds the popup minimised already, so it does not
  // come back here.
  if (ItemPropsMode == 1) SetItemPropsMode(2, true);
  // Repeated because the mode may just have gone from 1 to 2, and the minimised art and its size
  // depend on the mode.
  Collapse();
  MoveTo(g_State.rememberedX, g_State.rememberedY, 1, nullptr, 0);
  ClampToScreen();
  Redraw();
}

// ---- the operations ---------------------------------------------------------------

void ItemPropsPressState::Down(int32_t px, int32_t py) {
  pressed = 1;
  pressX = px;
  pressY = py;
  const uint32_t now = ClockNow();
  // A second press within the system's double-click time becomes state 2, but Up reports it on
  // release. A late second press counts as a new first click with its own time.
  if (clickState == 1 && now - clickTime <= GetDoubleClickTime()) {
    clickState = 2;
  } else {
    clickState = 1;
    clickTime = now;
  }
}

bool ItemPropsPressState::Move(CGump& gump, int32_t px, int32_t py) {
  if (!pressed) return false;
  const int32_t dx = px - pressX, dy = py - pressY;
  // An offset of 4 is still a click, 5 on either axis starts the drag. Clearing clickState means
  // the release cannot complete a double click.
  if (!dragging && clickState != 0 && (std::abs(dx) > 4 || std::abs(dy) > 4)) {
    dragging = 1;
    clickState = 0;
  }
  if (!dragging) return false;
  // The coordinates are relative to the window, which moves along, so the offset is measured from
  // the original press point each time and pressX and pressY stay unchanged.
  gump.MoveBy(dx, dy, 1, nullptr, 1);
  return true;
}

bool ItemPropsPressState::Up() {
  pressed = 0;
  SetCapturedGump(nullptr);
  if (dragging) {
    dragging = 0;
    clickState = 0;
    return false;
  }
  if (clickState == 2) {
    clickState = 0;
    return true;
  }
  return false;
}

void ShowItemProperties(uint32_t serial, bool singleClick, uint8_t fullName) {
  if (!ItemPropertiesEnabled()) return;
  g_State.fullName = fullName;
  const int32_t mode = ItemPropsMode;
  // Clicks count in mode 3 alone and hovers in the other modes. Mode 1 goes straight on, while
  // modes 0 and 2 must first wait out the hover delay.
  if (singleClick) {
    if (mode != 3) return;
  } else if (mode == 3) {
    return;
  } else if (mode == 0 || mode == 2) {
    // The first call for an object arms the delay and leaves; a later call with the same serial
    // gets through once it has passed. Hovering one object at 1000 sets 1400; reaching another at
    // 1300 starts over with 1700.
    if (g_State.pendingDeadline == 0 || serial != g_State.pendingSerial) {
      g_State.pendingSerial = serial;
      g_State.pendingDeadline = NonZero(ClockNow() + kHoverDelay);
      return;
    }
    if (!Passed(g_State.pendingDeadline)) return;
  }
  if (mode == 3) {
    // The object under the last press takes precedence over the serial passed in. A stale list is
    // requested, but the popup opens without waiting for the answer.
    if (const uint32_t last = GetPressedObjectSerial(); last != 0) serial = last;
    if (IsPropertyListStale(serial)) QueuePropertyRequest(serial);
  }
  CItem* object = FindObjectBySerial(serial);
  CItemPropGump* popup = FindItemPropGump();
  // Without an object, or with a button held, nothing opens, except that mode 1 still expands a
  // missing or minimised popup. The pending deadline is left set on this return, so
  // TickItemProperties tries again on the next frame.
  if (!object || IsLeftButtonHeld() || IsRightButtonHeld()) {
    if (mode != 1 || (popup && !popup->minimized)) return;
  }
  if (!popup) popup = new CItemPropGump(-1, -1);
  GumpHandle alive(popup);
  // The popup takes no keys: coming forward under a hover leaves the focus
  // with the window being typed into.
  popup->BringToFront(1);
  if (!alive.Get()) return;
  // Must be set before the refresh, which reads the serial from g_State.
  g_State.current = serial;
  RefreshItemProperties(false);
  if (mode == 3) g_State.hideDeadline = HideDeadlineFor(serial);
  g_State.pendingDeadline = 0;
}

void HideItemProperties() {
  if (!ItemPropertiesEnabled()) return;
  g_State.pendingDeadline = 0;
  // In mode 3 the popup stays for its full time even after the pointer leaves; TickItemProperties
  // makes the call that gets past this test.
  if (ItemPropsMode == 3 && g_State.hideDeadline != 0 && !Passed(g_State.hideDeadline)) return;
  if (CItemPropGump* popup = FindItemPropGump()) {
    // Mode 1 keeps its window and serial. In the other modes the popup folds up and stays visible
    // only if the icon option is on.
    if (ItemPropsMode != 1 && !popup->minimized) {
      popup->Collapse();
      g_State.current = 0;
      popup->visible = IconOption() ? 1 : 0;
    }
    DropIconWindow(popup);
  }
  g_State.pendingSerial = 0;
}

void RefreshItemProperties(bool contentOnly) {
  if (!ItemPropertiesEnabled()) return;
  CItemPropGump* popup = FindItemPropGump();
  const int32_t mode = ItemPropsMode;
  const uint32_t serial = g_State.current;
  if (mode == 3) g_State.hideDeadline = HideDeadlineFor(serial);
  if (!popup || (contentOnly && popup->minimized)) return;

  const bool compact = FollowingMode();
  const bool full = g_State.fullName != 0;
  CItem* object = FindObjectBySerial(serial);
  CWideString name, plainName, body, plainBody;
  // Both texts are fetched twice: the marked-up form is displayed, the plain form is measured and
  // tells whether there is any text at all.
  GetPropertyNameLine(serial, name, true, full);
  GetPropertyNameLine(serial, plainName, false, full);
  popup->titleText = Text(name);
  std::u16string titleMeasure = Text(plainName);
  // The centred form is never empty: its markup stays.
  if (titleMeasure.empty()) popup->titleText = titleMeasure = u"...";
  std::u16string bodyMeasure;
  if (!object) {
    popup->bodyText = bodyMeasure = u"No Data";
    // The text is set yet hasBody is false, so "No Data" shows in modes 0 and 1 but not in the
    // compact layout.
    popup->hasBody = false;
  } else {
    BuildPropertyTooltip(serial, body, true, compact);
    BuildPropertyTooltip(serial, plainBody, false, compact);
    popup->bodyText = Text(body);
    bodyMeasure = Text(plainBody);
    popup->hasBody = !bodyMeasure.empty();
  }
  int32_t tw = 0, th = 0, bw = 0, bh = 0;
  MeasureHtml(titleMeasure, tw, th);
  MeasureHtml(bodyMeasure, bw, bh);
  // For a text 200 wide and a body 60 high, W is 220: mode 0 gives 228 by 84, mode 1 its minimum
  // of 278 by 144, modes 2 and 3 give 220 by 82.
  const int32_t W = std::max(tw, bw) + 20, H = bh;

  int32_t w = 0, h = 0;
  if (mode == 1) {
    w = std::max(W, 270) + 8;
    h = std::max(H, 120) + 24;
  } else if (mode == 0) {
    w = W + 8;
    h = H + 24;
  } else {
    w = W;
    h = H + 22;
    // The popup is about to leave its place, so an icon window is put there to hold it. This must
    // happen while x and y still have the minimised position, hence before the placement below.
    if (IconOption() && !popup->iconWindow.Get() && popup->minimized) {
      auto* icon = new CItemPropertiesIconGump(popup, popup->x, popup->y);
      icon->Link(nullptr, true);
      popup->iconWindow = icon;
      GumpHandle alive(popup);
      popup->BringToFront(1);  // as in ShowItemProperties: the focus stays
      if (!alive.Get()) return;
    }
  }
  popup->width = w;
  popup->height = h;
  popup->minimized = 0;
  // An expanded popup gives back the cell it held while minimised; column and row both 0 mean it
  // had none.
  if (popup->minimizedCellColumn != 0 || popup->minimizedCellRow != 0) {
    FreeMinimizedSlot(popup->minimizedCellColumn, popup->minimizedCellRow);
    popup->minimizedCellColumn = popup->minimizedCellRow = 0;
  }

  if (!contentOnly) {
    if (compact) {
      int32_t px = 0, py = 0;
      // Mode 3 uses the place of the press, since the mouse may have moved on by the time of a
      // refresh.
      if (mode == 2) GetMousePosition(px, py);
      else GetLastPressPosition(px, py);
      // The first choice is left of and below the pointer. If clamping pushed the window back over
      // the pointer, it flips to the other side: with w 220 and the pointer at x 100, x starts at
      // -130; clamped to 0 it exceeds -120, so it becomes 110. The vertical test works the same
      // way and moves it above.
      popup->x = px - w - 10;
      popup->y = py + 10;
      popup->ClampToScreen();
      bool moved = false;
      if (popup->x > px - w) {
        popup->x = px + 10;
        moved = true;
      }
      if (popup->y < py + 10) {
        popup->y = py - h;
        moved = true;
      }
      if (moved) popup->ClampToScreen();
    } else {
      popup->x = g_State.rememberedX;
      popup->y = g_State.rememberedY;
      popup->ClampToScreen();
    }
  } else if (mode == 1) {
    // A longer list must not push the window past the screen's edge.
    popup->ClampToScreen();
  }

  popup->titleView->SetRect(4, 4, w - 8, 24);
  popup->titleView->visible = 1;
  popup->bodyView->SetRect(4, 20, w - 8, h - 24);
  popup->bodyView->visible = (popup->hasBody || mode == 0 || mode == 1) && h - 24 >= 1 ? 1 : 0;
  popup->visible = 1;
  // Comes last, because it draws from the size, texts and hasBody set above.
  popup->Redraw();
}

void TickItemProperties() {
  if (!ItemPropertiesEnabled()) return;
  if (CItemPropGump* popup = FindItemPropGump()) {
    if (FollowingMode() && popup->minimized && !IconOption()) popup->visible = 0;
    else popup->visible = 1;
  }
  if (ItemPropsMode == 3) {
    if (g_State.hideDeadline != 0 && Passed(g_State.hideDeadline)) {
      // Cleared so that the timed hide runs once and not on every following frame.
      g_State.hideDeadline = 0;
      HideItemProperties();
    }
  } else if (g_State.pendingDeadline != 0 && Passed(g_State.pendingDeadline)) {
    ShowItemProperties(g_State.pendingSerial, false, 1);
  }
}

void SetItemPropsMode(int32_t mode, bool save) {
  // Writing the option runs its setting handler, which lands here again.
  static bool writing = false;
  if (writing) return;
  // Also set when the feature is off, so the choice is kept although no window is touched.
  ItemPropsMode = mode < 0 || mode > 3 ? 0 : mode;
  if (ItemPropsMode == 3) StalePendingPropertyRequests();
  else QueueStalePropertyLists();
  if (save) {
    writing = true;
    SetStringOption(u"ItemPropsMode", kModeTexts[ItemPropsMode]);
    writing = false;
  }
  if (!ItemPropertiesEnabled()) return;
  if (CItemPropGump* popup = FindItemPropGump()) {
    GumpHandle alive(popup);
    if (ItemPropsMode == 1) {
      g_State.pendingDeadline = NonZero(ClockNow());
      ShowItemProperties(g_State.current, false, 1);
    } else if (popup->minimized) {
      popup->Redraw();
    } else {
      popup->ResetPropertiesView();
    }
    // Showing or resetting may have destroyed the popup, hence the handle. Dropping the icon moves
    // the popup to the icon's place.
    if (alive.Get()) DropIconWindow(popup);
  }
  if (ItemPropsMode == 0) g_State.current = 0;
}
