// Stand-ins for world-view, speech and input services that later work builds.
#include "core/window_state.h"
#include "view/art_image.h"
#include "ui/gump.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/journal.h"
#include "view/light.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "world/world_objects.h"

#include <string>

#include "core/text.h"
#include "net/pending_calls.h"

// No cursor state yet.
void InitCursors() {}
// Nothing to free.
void FreeCursors() {}
// No cursor images.
void BuildCursorImages() {}
// The flag is not used yet.
void SetSoftwareCursorEnabled(int) {}
// No light shapes.
void LoadLightData() {}
// Nothing to unmap.
void FreeLightData() {}
// No world view yet.
void CreateWorldView() {}
// No world view yet: redraws the gumps over the whole screen and presents.
void RenderFrame() { RedrawScreenRect(ScreenRect{0, 0, GetClientWidth(), GetClientHeight()}, 1); }
// No path to walk.
void StepAlongPath() {}
// No effects.
void TickMovingEffects() {}

// No circle yet.
void SetCircleTransRadius(int32_t) {}
// No circle yet.
void SetCircleTransPos(int32_t, int32_t) {}


namespace {
int32_t g_CursorKindStandIn = 17;
int32_t g_PointerXStandIn = 0, g_PointerYStandIn = 0;
}  // namespace
// Keeps the kind.
void SetCursorKind(int32_t kind) { g_CursorKindStandIn = kind; }
namespace {
int32_t g_BusyCountStandIn = 0;
}  // namespace
// Counts the nesting; no cursor image changes yet.
void BeginBusyCursor() { ++g_BusyCountStandIn; }
// As above.
void EndBusyCursor() {
  if (g_BusyCountStandIn > 0) --g_BusyCountStandIn;
}
// The kept kind, or the busy cursor while one runs.
int32_t GetCursorKind() { return g_BusyCountStandIn > 0 ? 20 : g_CursorKindStandIn; }
// The position OnMouseMove kept (no hot spot yet).
void GetMousePosition(int32_t& x, int32_t& y) {
  x = g_PointerXStandIn;
  y = g_PointerYStandIn;
}
// No cursor images to choose from.
void UpdateCursorShape() {}
// Keeps the position; nothing is drawn.
void OnMouseMove(int32_t x, int32_t y) {
  g_PointerXStandIn = x;
  g_PointerYStandIn = y;
}
// Nothing to draw.
void DrawCursorToScreen(int32_t) {}
// Never pending.
bool IsCursorRedrawPending() { return false; }

// No item hangs on the pointer.
void DeleteDraggedItemGump() {}
// No cursor kinds yet: keeps the kind.
void ResetCursorForKind(int32_t kind) { g_CursorKindStandIn = kind; }
// No cursor images yet.
void GetCursorImageSize(int32_t& width, int32_t& height) { width = height = 0; }
// No cursor image to draw.
void CompositeCursor() {}
// Nothing drawn, nothing to restore.
void RestoreUnderCursor() {}
// The world view does not scroll yet.
int32_t ViewRingOffset = 0;
// Records the request; there is no world view to redraw yet.
void RequestFullViewRedraw() { NotePendingCall("RequestFullViewRedraw"); }

#include "world/player.h"
#include "world/world_objects.h"
// No dirty list yet: the view redraws whole.
void AddDirtyRect(int32_t, int32_t, int32_t, int32_t) {}
// No highlighted object yet.
void ForgetHighlightedObject(const CWorldObject*) {}
// No seasonal art: the graphic stays.
int32_t SeasonalStaticGraphic(int32_t graphic) { return graphic; }
// No lights drawn yet.
void InvalidateObjectLight(CWorldObject*) {}
// ---- minimal pointer routing until the pointer input is built ----------------------
#include "ui/gump_manager.h"

// Keeps the captured gump.
void SetCapturedGump(CGump* gump) { CapturedGump = gump; }

namespace {
// The captured gump, else the one under the point, which becomes captured.
CGump* PressTarget(int32_t x, int32_t y) {
  CGump* target = CapturedGump.Get();
  if (!target) target = FindGumpAtPoint(x, y, nullptr, true);
  CapturedGump = target;
  return target;
}
void ToLocal(const CGump* gump, int32_t x, int32_t y, int32_t& lx, int32_t& ly) {
  lx = x;
  ly = y;
  gump->ScreenToLocal(lx, ly);
}
}  // namespace

// A press goes to the captured gump or the gump under the point, in its coordinates.
void OnLeftButtonDown(int32_t x, int32_t y) {
  OnMouseMove(x, y);
  if (CGump* target = PressTarget(x, y)) {
    int32_t lx = 0, ly = 0;
    ToLocal(target, x, y, lx, ly);
    target->HandleLeftButtonDown(lx, ly);
  }
}
// A release goes to the captured gump only; the gump lets go itself.
void OnLeftButtonUp(int32_t x, int32_t y) {
  OnMouseMove(x, y);
  if (CGump* target = CapturedGump.Get()) {
    int32_t lx = 0, ly = 0;
    ToLocal(target, x, y, lx, ly);
    target->HandleLeftButtonUp(lx, ly);
  }
}
// As the left press.
void OnRightButtonDown(int32_t x, int32_t y) {
  OnMouseMove(x, y);
  if (CGump* target = PressTarget(x, y)) {
    int32_t lx = 0, ly = 0;
    ToLocal(target, x, y, lx, ly);
    target->HandleRightButtonDown(lx, ly);
  }
}
// As the left release.
void OnRightButtonUp(int32_t x, int32_t y) {
  OnMouseMove(x, y);
  if (CGump* target = CapturedGump.Get()) {
    int32_t lx = 0, ly = 0;
    ToLocal(target, x, y, lx, ly);
    target->HandleRightButtonUp(lx, ly);
  }
}
// The wheel goes to the gump under the pointer.
void OnMouseWheel(int32_t notches) {
  int32_t x = 0, y = 0;
  GetMousePosition(x, y);
  if (CGump* target = FindGumpAtPoint(x, y, nullptr, true)) {
    int32_t lx = 0, ly = 0;
    ToLocal(target, x, y, lx, ly);
    target->HandleMouseWheel(lx, ly, notches);
  }
}
// The captured gump follows the pointer; the hovered gump hears of entering
// and leaving; both get one tick (a gump that is both gets one).
void UpdateMouseHover() {
  int32_t x = 0, y = 0;
  GetMousePosition(x, y);
  int32_t lx = 0, ly = 0;
  if (CGump* captured = CapturedGump.Get()) {
    ToLocal(captured, x, y, lx, ly);
    captured->HandleCapturedMouseMove(lx, ly);
  }
  GumpHandle now(FindGumpAtPoint(x, y, nullptr, false));
  CGump* before = HoverGump.Get();
  if (before && before != now.Get()) before->HandleMouseLeave();
  HoverGump = now.Get();
  if (CGump* hovered = now.Get()) {
    ToLocal(hovered, x, y, lx, ly);
    hovered->HandleMouseOver(lx, ly);
    if ((hovered = now.Get())) hovered->HandleMouseTick();
  }
  CGump* captured = CapturedGump.Get();
  if (captured && captured != now.Get()) captured->HandleMouseTick();
}

// The pointer never lies outside the walk ellipse yet: steps walk.
bool IsPointerOutsideWalkEllipse() { return false; }
// No death screen yet.
bool IsDeathScreenShown() { return false; }
namespace {
int32_t g_SeasonModeStandIn = 0;
}  // namespace
// Keeps the mode; the view draws no seasons yet.
void SetSeasonMode(int32_t mode) { g_SeasonModeStandIn = mode; }
// The kept mode.
int32_t GetSeasonMode() { return g_SeasonModeStandIn; }
// The kept mode; desolation reads as summer from x 6144 on. No seasonal art yet.
int32_t GetEffectiveSeason() {
  if (g_SeasonModeStandIn == 4 && g_PlayerObject && g_PlayerObject->x >= 6144) return 1;
  return g_SeasonModeStandIn;
}
// No dirty list yet.
void ClearDirtyRectangles() {}
// No highlighted mobile yet.
void ForgetHighlightedMobile() {}
int32_t DeathFadeStep = 0;
#include "view/sprite.h"
// No circle yet: nothing is seen through it.
bool IsInCircleTrans(const CWorldObject*) { return false; }
// No circle yet: draws the art clipped, without the circle.
void DrawRleSpriteThroughCircle(SpanOp op, const ArtRleImage* image, const GumpRect& clip,
                                int32_t x, int32_t y) {
  BlitRleImageClipped(op, image, clip, x, y);
}
// No highlight yet.
const CWorldObject* GetHighlightedObject() { return nullptr; }
// No triangle rasteriser yet: sloped land draws nothing.
void DrawStretchedLandTriangle(uint16_t*, const uint8_t*, int32_t, const StretchedVertex[3],
                               const int32_t[3], const GumpRect&) {}
// As above.
void DrawStretchedLandTriangleGray(uint16_t*, const uint8_t*, int32_t, const StretchedVertex[3],
                                   const int32_t[3], const GumpRect&) {}
// No light shapes yet.
void InvalidateLightSourceRect(CWorldObject*) {}
// Records the object; the world view's double click is not built yet.
void DoubleClickWorldObject(CWorldObject* object) {
  NotePendingCall("DoubleClickWorldObject:" + std::to_string(object ? object->serial : 0));
}
// Records the object and the point; the world view's targeting is not built yet.
void ApplyTargetToObject(CWorldObject* object, int32_t x, int32_t y) {
  NotePendingCall("ApplyTargetToObject:" + std::to_string(object ? object->serial : 0) + ":" +
                  std::to_string(x) + ":" + std::to_string(y));
}
// Records the object; no status bar is dragged out yet.
void DragMobileToStatusBar(CWorldObject* object) {
  NotePendingCall("DragMobileToStatusBar:" + std::to_string(object ? object->serial : 0));
}
