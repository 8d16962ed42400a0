/*
 * Gives small shortcut windows their shared dragging, double-click and closing behaviour, along
 * with a single frame image that also sets their size. A press starts or completes a click, the
 * tick lets an unfinished click expire, and the release decides whether Activate runs.
 */
#include "windows/icon_gump.h"

#include "core/clock.h"
#include "ui/draw.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/paged_window.h"

CIconGump::CIconGump(int32_t x_, int32_t y_) : CGump(x_, y_, 0, nullptr, 1, 0, 0) {
  debugName = "icon gump";
}

CIconGump::~CIconGump() = default;

void CIconGump::Activate(int32_t, int32_t) {}

GumpImage* CIconGump::ResetIconImage(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) {
    // Dropping the old image matters because HitTest and Draw go by the image, not by the width
    // and height.
    if (frames && frameCount > 0) frames[0].reset();
    width = height = 0;
    rowStride = 0;
    return nullptr;
  }
  GumpImage* image = SetFrameImage(0, w, h);
  width = image ? w : 0;
  height = image ? h : 0;
  rowStride = width;
  return image;
}

void CIconGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  BlitFrameImage(*this, 0, rect);
}

bool CIconGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(0);
  return image && px >= 0 && py >= 0 && px < image->width && py < image->height;
}

void CIconGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  dragAnchorX = px;
  dragAnchorY = py;
  BringToFront(0);
  pressed = 1;
  pressCounter = 1;
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = ClockNow();
  }
}

void CIconGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!pressed) return;
  MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}

void CIconGump::HandleMouseTick() {
  if (pressed) pressCounter = pressCounter >= 1 ? 0 : pressCounter + 1;
  // Only a first press expires; after that the next press counts as a first one again. If the
  // button is still down, the press is marked as a drag.
  if (clickState == 1 && TickDiff(ClockNow(), pressTime) > GetDoubleClickTime()) {
    clickState = 0;
    if (pressed) dragged = 1;
  }
}

void CIconGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  // Activation may close the window (or others); nothing here touches
  // this window after it.
  if (ReleaseWindowPress(pressed, dragged, clickState)) Activate(px, py);
}

void CIconGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture is released while the window still exists; no member may be used after the delete.
  SetCapturedGump(nullptr);
  delete this;
}
