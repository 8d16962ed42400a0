/*
 * Shows small plates with object names over the world and lets the user drag the game area by four
 * strips around it. A plate keeps only its object's serial and looks the object up each time it is
 * needed, so it copes with the object vanishing. Each draw first moves the plate over its object,
 * and a plate whose object is gone or out of view deletes itself there. Mouse handlers share a
 * small click state that tells a single click, a double click and a drag apart. The overlay makes
 * plates for the objects in view at the moment it is switched on and deletes them when it is
 * switched off.
 */
#include "view/name_plate.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "core/clock.h"
#include "core/options.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "core/session.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/display.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "view/land_blit.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "world/properties.h"
#include "world/view_projection.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

namespace {
// Filled only by ShowAllNamePlates, so a plate made elsewhere is not found by serial here. A
// handle in it may have gone empty.
std::map<uint32_t, GumpHandle> g_Labels;
bool g_OverlayOn = false;
constexpr size_t kMaxPlates = 100;
}  // namespace

// The text may still be too wide on return, because cutting stops at four characters. "Alexander"
// becomes "Alexa..." after one turn and "Alex..." after the next, as the dots are rewritten over
// themselves and the character before them goes. The caller's font selection is put back.
std::u16string ShortenNamePlateText(std::u16string text, int32_t maxWidth) {
  const int32_t previous = GetUnicodeFontIndex();
  SelectUnicodeFont(1);
  int32_t w = 0, h = 0, third = 0;
  MeasureUnicodeText(text, w, h, third);
  while (w > maxWidth && text.size() >= 5) {
    text.replace(text.size() - 3, 3, u"...");
    text.erase(text.size() - 4, 1);  // one character shorter, the dots kept
    MeasureUnicodeText(text, w, h, third);
  }
  SelectUnicodeFont(previous);
  return text;
}

CNamePlateGump* FindNameLabel(uint32_t serial) {
  const auto it = g_Labels.find(serial);
  if (it == g_Labels.end()) return nullptr;
  return static_cast<CNamePlateGump*>(it->second.Get());
}

void RemoveNameLabel(uint32_t serial, CGump* plate) {
  const auto it = g_Labels.find(serial);
  // An entry that already names another live plate for the same serial stays.
  if (it != g_Labels.end() && (it->second.Get() == plate || !it->second.Get())) g_Labels.erase(it);
}

// With no object the plate keeps serial 0 and gets no frame. A mobile's plate starts without text:
// a name request goes out and only the frame is coloured by notoriety; SetNamePlateText can fill
// in the name later. Other objects get their text at once.
CNamePlateGump::CNamePlateGump(CItem* object) {
  debugName = "name plate gump";
  width = kWidth;
  height = kHeight;
  objectSerial = object ? object->serial : 0;
  if (!object) return;
  object->namePlate = LiveRef<CGump>(this);
  DrawFrame(0);
  if (object->IsMobile()) {
    PacketBuffer p;
    BuildNameRequest(p, object->serial);
    if (!p.Failed()) SendToMainConnection(p);
    DrawFrame(GetNotorietyHue(static_cast<const CMobile*>(static_cast<const CWorldObject*>(object))));
  } else {
    // The first source that is not empty wins: the property name line, then the wide name, then
    // the 8-bit name, and an empty text if there is none.
    CWideString line;
    GetPropertyNameLine(object->serial, line, false, false);
    if (line.CStr() && line.Length() > 0) {
      SetTextWide(line.CStr());
    } else if (const char16_t* wide = object->GetNameWide(); wide && *wide) {
      SetTextWide(wide);
    } else {
      SetText(object->GetName() ? object->GetName() : "");
    }
  }
}

CNamePlateGump::~CNamePlateGump() {
  if (CItem* o = FindObjectBySerial(objectSerial)) {
    // The object may hold a different plate by now, whose reference must survive.
    if (o->namePlate.Get() == this) o->namePlate.Reset();
  }
  RemoveNameLabel(objectSerial, this);
}

void CNamePlateGump::DrawFrame(int32_t frameHue) {
  if (!SetFrameImage(0, kWidth, kHeight)) return;
  rowStride = kWidth;
  DrawFrameArt(0, 0, kWidth, kHeight, 9400, 9401, 9402, 9403, 9404, 9405, 9406, 9407, 9408, 1,
               frameHue, 0);
}

void CNamePlateGump::SetText(std::string_view text) {
  std::u16string wide;
  // Going through uint8_t keeps bytes above 127 from being sign-extended: 0xE9 becomes U+00E9 and
  // not U+FFE9.
  for (char c : text) wide += static_cast<char16_t>(static_cast<uint8_t>(c));
  SetTextWide(wide);
}

// Text may take 137 of the 142 pixels. It is measured again after shortening, since only the text
// comes back, and then centred: 100 x 14 pixels of text start at x = 21, y = 4.
void CNamePlateGump::SetTextWide(std::u16string_view text) {
  shownText = ShortenNamePlateText(std::u16string(text), kWidth - 5);
  GumpImage* image = FrameImage(0);
  if (!image) {
    DrawFrame(0);
    image = FrameImage(0);
  }
  if (!image) return;
  const int32_t previous = GetUnicodeFontIndex();
  SelectUnicodeFont(1);
  int32_t w = 0, h = 0, third = 0;
  MeasureUnicodeText(shownText, w, h, third);
  DrawUnicodeText(image->pixels.data(), kWidth, shownText, (kWidth - w) / 2, (kHeight - h) / 2 + 1,
                  0x7FFF, GumpRect{0, 0, kWidth, kHeight});
  SelectUnicodeFont(previous);
}

// After false the plate no longer exists, so the caller must return without touching it.
bool CNamePlateGump::UpdatePosition() {
  // A plate under the mouse stays where it is, and is not deleted either, even if its object moves
  // away or disappears.
  if (HoverGump.Get() == this) return true;
  CItem* o = FindObjectBySerial(objectSerial);
  const WorldScreenPoint corner = WorldViewCorner();
  const int32_t w = GetScreenWidth(), h = GetScreenHeight();
  if (o) {
    const WorldRect& r = o->screenRect;
    const bool overlaps = r.right >= corner.x && r.left <= corner.x + w && r.bottom >= corner.y &&
                          r.top <= corner.y + h;
    if (overlaps) {
      // 71 is half of kWidth and 20 is kHeight, so the plate sits centred right above the object.
      // For left 500, right 544, corner 200 and viewport offset 10, the plate's left is 522 - 71 -
      // 200 + 10 = 261.
      const int32_t left = (r.left + r.right) / 2 - 71 - corner.x + ViewportOffset.x;
      const int32_t top = r.top - 20 - corner.y + ViewportOffset.y;
      MoveTo(left, top, 1, nullptr, 1);
      return true;
    }
  }
  delete this;
  return false;
}

void CNamePlateGump::Draw(const GumpRect& rect) {
  if (!UpdatePosition()) return;
  CGump::Draw(rect);
}

// clickState is 0 with no click pending, 1 after a first press and 2 when a second press comes
// while the first is still pending. The time is taken at the first press only, so the double-click
// interval runs from there.
void CNamePlateGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressed = true;
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = ClockNow();
  }
  pressX = px;
  pressY = py;
}

void CNamePlateGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!pressed || clickState <= 0) return;
  // Both tests mean five pixels or more: a move by (4, 4) is still a click. Marking the press
  // consumed keeps the later release from acting as a click.
  if (std::abs(px - pressX) > 4 || std::abs(py - pressY) >= 5) {
    pressConsumed = true;
    clickState = 0;
    CItem* o = FindObjectBySerial(objectSerial);
    if (!o) {
      SetCapturedGump(nullptr);
      delete this;
      return;
    }
    DragMobileToStatusBar(o);
  }
}

// Kind 19 is the cursor HandleMouseOver sets while a target is being chosen, so the click then
// picks the plate's object as the target.
void CNamePlateGump::SingleClick() {
  if (GetCursorKind() == 19) {
    if (CItem* o = FindObjectBySerial(objectSerial)) ApplyTargetToObject(o);
  } else {
    RequestContextMenu(objectSerial);
  }
}

// Settles a lone first press once the double-click time is over. If the button is still down, the
// press is used up and its release does nothing; if it is already up, the delayed single click
// happens now.
void CNamePlateGump::HandleMouseTick() {
  if (clickState != 1 || TickDiff(ClockNow(), pressTime) <= GetDoubleClickTime()) return;
  clickState = 0;
  if (pressed) pressConsumed = true;
  else SingleClick();
}

void CNamePlateGump::HandleLeftButtonUp(int32_t, int32_t) {
  pressed = false;
  // SingleClick can lead to this plate's deletion; the handle tells afterwards whether members may
  // still be used.
  GumpHandle self(this);
  if (pressConsumed) {
    pressConsumed = false;
    clickState = 0;
  } else if (clickState == 2) {
    clickState = 0;
    CItem* o = FindObjectBySerial(objectSerial);
    // This branch returns early, so the capture is dropped here, before the plate is deleted or
    // the double click is acted on.
    SetCapturedGump(nullptr);
    if (!o) {
      delete this;
      return;
    }
    DoubleClickWorldObject(o);
    // A first release (clickState 1) normally matches no branch and waits for HandleMouseTick, as
    // a second press may follow. With the target cursor there is no waiting.
    return;
  } else if (clickState == 0 || GetCursorKind() == 19) {
    clickState = 0;
    SingleClick();
  }
  if (self.Get()) SetCapturedGump(nullptr);
}

void CNamePlateGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  delete this;
}

void CNamePlateGump::HandleMouseOver(int32_t, int32_t) {
  if (TargetingFlag) {
    SetCursorKind(19);
  } else {
    SetCursorKind(0);
    ResetCursorForKind(0);
  }
}

// The gump may be deleted by this call, so the caller must not use the pointer afterwards without
// checking.
void UpdateNamePlatePosition(CGump* gump) {
  if (gump && gump->IsNamePlateGump()) static_cast<CNamePlateGump*>(gump)->UpdatePosition();
}

void SetNamePlateText(uint32_t serial, std::string_view name) {
  if (CNamePlateGump* plate = FindNameLabel(serial)) plate->SetText(name);
}

bool AllNamePlatesShown() { return g_OverlayOn; }

// Repeating the current state does nothing, so objects that come into view while the overlay is on
// get no plate until it is switched off and on again, and a changed `mobilesOnly` has no effect
// meanwhile.
void ShowAllNamePlates(bool on, bool mobilesOnly) {
  if (on == g_OverlayOn) return;
  g_OverlayOn = on;
  if (!on) {
    // Each plate's destructor calls RemoveNameLabel, which would erase entries from the map under
    // this loop; moving the map out first leaves it nothing to find.
    auto labels = std::move(g_Labels);
    g_Labels.clear();
    for (auto& [serial, handle] : labels)
      if (CGump* g = handle.Get()) delete g;
    return;
  }
  const WorldScreenPoint corner = WorldViewCorner();
  const WorldRect view{corner.x, corner.y, corner.x + GetScreenWidth(), corner.y + GetScreenHeight()};
  size_t made = 0;
  for (CStaticObject* s = g_WorldListHead; s && made < kMaxPlates; s = s->worldNext) {
    if (!s->IsItem() && !s->IsMobile()) continue;
    auto* o = static_cast<CItem*>(s);
    const bool mobile = o->IsMobile();
    if (mobilesOnly && !mobile) continue;
    if (!mobile && !o->IsContainer() && !o->IsLiftable()) continue;
    if (o->statusFlags & 0x80) continue;
    if (!mobile && (o->graphic == 0 || IsIgnoredGraphic(o->graphic))) continue;
    // Only objects lying in the world itself get a plate, not those held by another.
    if (o->parent) continue;
    if (!RectsOverlap(o->screenRect, view)) continue;
    if (FindNameLabel(o->serial)) continue;
    auto* plate = new CNamePlateGump(o);
    // The same place UpdatePosition works out, so the first draw does not shift the plate.
    plate->x = (o->screenRect.left + o->screenRect.right) / 2 - plate->width / 2 - corner.x +
               ViewportOffset.x;
    plate->y = o->screenRect.top - plate->height - corner.y + ViewportOffset.y;
    plate->Link(nullptr, true);
    g_Labels[o->serial] = plate;
    ++made;
  }
}

// Letting go of either key, or leaving the world, takes all overlay plates away.
void UpdateNamePlateOverlay() {
  const platform::Display& d = platform::GetDisplay();
  const bool on = GetBoolOption(u"ObjectHandles") && InWorldFlag &&
                  d.IsKeyDown(platform::vk::kControl) && d.IsKeyDown(platform::vk::kShift);
  ShowAllNamePlates(on, false);
}

// ---- game-area edges ----------------------------------------------------------------

GumpHandle g_GameAreaEdges[4];

CGameAreaEdgeGump::CGameAreaEdgeGump(int32_t k) : kind(k) { debugName = "GameAreaEdgeGump"; }

CGameAreaEdgeGump::~CGameAreaEdgeGump() = default;

// The strips lie just outside the game area, and the top and bottom ones also cover the corners.
// With 2700 being 4 high, 2701 being 5 wide and an 800 x 600 area, the top strip is 810 x 4 at
// (-5, -4) and the left one 5 x 600 at (-5, 0).
void CGameAreaEdgeGump::Layout(int32_t k) {
  kind = k;
  int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  GetGumpSize(2700, w0, h0);
  GetGumpSize(2701, w1, h1);
  const int32_t W = GetScreenWidth(), H = GetScreenHeight();
  switch (kind) {
    case 0: x = -w1; y = -h0; width = W + 2 * w1; height = h0; break;
    case 1: x = -w1; y = H; width = W + 2 * w1; height = h0; break;
    case 2: x = -w1; y = 0; width = w1; height = H; break;
    default: x = W; y = 0; width = w1; height = H; break;
  }
  if (width <= 0 || height <= 0) return;
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  rowStride = width;
  const GumpRect clip{0, 0, width, height};
  if (kind <= 1) {
    // The art is repeated along the strip and the last piece is clipped. The test for a size above
    // 0 matters, as a step of 0 would never end the loop.
    for (int32_t cx = 0; w0 > 0 && cx < width; cx += w0)
      DrawGumpClipped(SpanCopy, 2700, clip, cx, 0, image->pixels.data(), width, height);
  } else {
    for (int32_t cy = 0; h1 > 0 && cy < height; cy += h1)
      DrawGumpClipped(SpanCopy, 2701, clip, 0, cy, image->pixels.data(), width, height);
  }
}

// The point comes in relative to the strip; adding the strip's corner gives client coordinates,
// and the grab point is kept relative to the game area's corner.
void CGameAreaEdgeGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  const GumpRect r = ScreenRectangle();
  grabX = px + r.left - ViewportOffset.x;
  grabY = py + r.top - ViewportOffset.y;
  dragging = true;
}

void CGameAreaEdgeGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = false;
  SetCapturedGump(nullptr);
}

void CGameAreaEdgeGump::HandleRightButtonDown(int32_t px, int32_t py) {
  const GumpRect r = ScreenRectangle();
  grabX = px + r.left - ViewportOffset.x;
  grabY = py + r.top - ViewportOffset.y;
}

void CGameAreaEdgeGump::HandleRightButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

void CGameAreaEdgeGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!dragging) return;
  const GumpRect r = ScreenRectangle();
  const int32_t cx = px + r.left, cy = py + r.top;  // client coordinates
  const int32_t areaX = ViewportOffset.x, areaY = ViewportOffset.y;
  int32_t dx = cx - grabX < 0 ? -areaX : cx - grabX - areaX;
  int32_t dy = cy - grabY < 0 ? -areaY : cy - grabY - areaY;
  const int32_t W = GetScreenWidth(), H = GetScreenHeight();
  // The area must stay inside the screen buffer. With a buffer 1024 wide, W = 800 and areaX = 200,
  // a dx of 50 is cut to 24. The checks against 0 come last, so the left and top edges win if the
  // buffer is smaller than the area.
  if (areaX + dx + W > ScreenBufferWidth()) dx = ScreenBufferWidth() - W - areaX;
  if (areaY + dy + H > ScreenBufferHeight()) dy = ScreenBufferHeight() - H - areaY;
  if (areaX + dx < 0) dx = -areaX;
  if (areaY + dy < 0) dy = -areaY;
  if (dx == 0 && dy == 0) return;
  grabX -= dx;
  grabY -= dy;
  ViewportOffset.x += dx;
  ViewportOffset.y += dy;
  RequestFullViewRedraw();
}

// Pieces that still exist are kept, so it can be called again to replace missing ones.
void CreateGameAreaEdges() {
  for (int32_t k = 0; k < 4; ++k) {
    if (g_GameAreaEdges[k].Get()) continue;
    auto* edge = new CGameAreaEdgeGump(k);
    edge->Layout(k);
    edge->Link(nullptr, true);
    g_GameAreaEdges[k] = edge;
  }
}

// Layout reads the screen size itself, so a new size must be in place before this runs.
void RelayoutGameAreaEdges() {
  for (int32_t k = 0; k < 4; ++k)
    if (auto* edge = static_cast<CGameAreaEdgeGump*>(g_GameAreaEdges[k].Get())) edge->Layout(k);
}
