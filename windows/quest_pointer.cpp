/*
 * Keeps one arrow gump next to a target tile and turns it to match the bearing from the player.
 * ShowQuestPointer creates the gump once and afterwards only moves its target or toggles visible,
 * so both it and HideQuestPointer go through the handle behind GetQuestPointer. On each Update the
 * bearing picks one of eight arts, the gump is placed beside the target within the view, and the
 * art is redrawn into frame 0, which Draw and HitTest then read.
 */
#include "windows/quest_pointer.h"

#include <algorithm>
#include <cmath>

#include "core/window_state.h"
#include "net/builders.h"
#include "core/session.h"
#include "ui/draw.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "view/projection.h"
#include "view/world_view_gump.h"
#include "windows/game_windows.h"
#include "world/player.h"

namespace {

GumpHandle g_Pointer;

// 256 steps per turn, with the half turn taken as 3.14152 rad.
int32_t RadiansToAngle256(double radians) {
  // The cast cuts toward zero, so angles just short of a half turn either way still give 128 or
  // -128.
  return static_cast<int32_t>(radians * 128.0 * 0.31831724770174946);
}

constexpr double kFactorX[8] = {0, -0.75, -1.5, -0.75, 0, 0.75, 1.5, 0.75};
constexpr double kFactorY[8] = {1, 0.75, 0, -1, -2, -1, 0, 0.75};

}  // namespace

int32_t GetBearing256(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t bearing = RadiansToAngle256(std::atan2(double(y2 - y1), double(x2 - x1))) + 64;
  if (bearing > 256) bearing -= 256;
  // The short half turn makes a target just north of due west come out at
  // -64, which names no direction; it is the same angle as 192.
  if (bearing < -63) bearing += 256;
  return bearing;
}

int32_t PointerDirectionFromBearing(int32_t bearing) {
  // Bearing 64 gives 64 / 32 + 1 = 3 and 192 gives 7. Division cuts toward zero, so -31 to -1
  // share direction 1 with north, while -63 to -32 give 0.
  const int32_t d = bearing / 32 + 1;
  return d > 7 ? 0 : std::max(d, 0);
}

CPointerGump* GetQuestPointer() {
  CGump* g = g_Pointer.Get();
  return g && g->IsPointerGump() ? static_cast<CPointerGump*>(g) : nullptr;
}

CPointerGump::CPointerGump(int32_t tx, int32_t ty, int32_t kind_)
    : CGump(0, 0, 0, nullptr, 1, 0, 0), targetX(tx), targetY(ty), kind(kind_) {
  debugName = "pointer gump";
  artId = kBaseArt;
  GetGumpSize(kBaseArt, width, height);
  rowStride = width;
  if (GumpImage* image = SetFrameImage(0, std::max(width, 1), std::max(height, 1)))
    DrawGump(SpanCopy, kBaseArt, 0, 0, image->pixels.data(), image->width, image->height);
}

CPointerGump::~CPointerGump() = default;

void CPointerGump::Update() {
  blinkFrame = false;
  // One update in eleven is a blink frame.
  if (++blinkCounter > 10) {
    blinkCounter = 0;
    blinkFrame = true;
  }
  int32_t px = 0, py = 0;
  if (g_PlayerObject && IsValidObject(g_PlayerObject)) {
    px = g_PlayerObject->x;
    py = g_PlayerObject->y;
  }
  direction = PointerDirectionFromBearing(GetBearing256(px, py, targetX, targetY));
  int32_t sx = 0, sy = 0;
  TileToScreen(targetX, targetY, sx, sy);
  int32_t nx = sx - width / 2 + static_cast<int32_t>(width * kFactorX[direction] / 2);
  int32_t ny = sy - height / 2 + static_cast<int32_t>(height * kFactorY[direction] / 2);
  if (CWorldViewGump* view = GetWorldViewGump()) {
    int32_t left = 0, top = 0;
    view->LocalToScreen(left, top);
    // The inner max keeps the upper bound from falling below the lower one when the arrow is
    // larger than the view, which std::clamp requires.
    nx = std::clamp(nx + left, left, std::max(left, left + GetScreenWidth() - width));
    ny = std::clamp(ny + top, top, std::max(top, top + GetScreenHeight() - height));
  }
  MoveBy(nx - x, ny - y, 1, nullptr, 1);
  GumpImage* image = FrameImage(0);
  if (!image) return;
  // Cleared first because the previous direction's pixels would otherwise remain around the new
  // arrow.
  std::fill(image->pixels.begin(), image->pixels.end(), 0);
  // The hue index is shared by other drawing, so it is put back after the call.
  const int32_t saved = CurrentHueIndex;
  CurrentHueIndex = kBlinkHue - 1;
  DrawGump(blinkFrame ? SpanHue : SpanCopy, kBaseArt + direction, 0, 0, image->pixels.data(),
           image->width, image->height);
  CurrentHueIndex = saved;
}

void CPointerGump::Draw(const GumpRect& rect) {
  if (!visible || !InWorldFlag) return;
  const GumpImage* image = FrameImage(0);
  if (!image) return;
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  if (!RectsOverlapStrict(GumpRect{sx, sy, sx + image->width, sy + image->height}, rect)) return;
  BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
               image->height, sx, sy, rect);
}

bool CPointerGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(0);
  return image && px >= 0 && py >= 0 && px < image->width && py < image->height &&
         image->At(px, py) != 0;
}

void CPointerGump::HandleLeftButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  SendPointerArrowClick(0);
}

void CPointerGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  SendPointerArrowClick(1);
}

void ShowQuestPointer(uint16_t x, uint16_t y, uint8_t show) {
  if (CPointerGump* pointer = GetQuestPointer()) {
    if (show) {
      pointer->targetX = x;
      pointer->targetY = y;
      pointer->visible = 1;
    } else {
      pointer->visible = 0;
    }
    return;
  }
  // A first call with show 0 still creates the gump, but hidden.
  auto* pointer = new CPointerGump(x, y, show);
  pointer->Link(nullptr);
  g_Pointer = pointer;
  pointer->visible = show ? 1 : 0;
}

void HideQuestPointer() {
  if (CPointerGump* pointer = GetQuestPointer()) pointer->visible = 0;
}
