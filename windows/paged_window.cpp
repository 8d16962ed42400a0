/*
 * Draws windows whose frame image 0 is the full form and image 1 the minimised one, and runs the
 * press handling of windows that page while the button is held. A press moves clickState to 1 or
 * 2, movement or a long hold sets moved, and the release reads both to decide whether a minimised
 * window is restored. In between, each tick may call PageAt, supplied by subclasses, with the
 * stored press point.
 */
#include "windows/paged_window.h"

#include <cstdlib>

#include "core/clock.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"

void BlitFrameImage(CGump& window, int32_t frame, const GumpRect& rect) {
  const GumpImage* image = window.FrameImage(frame);
  if (!image) return;
  int32_t sx = 0, sy = 0;
  window.LocalToScreen(sx, sy);
  if (RectsOverlapStrict(GumpRect{sx, sy, sx + image->width, sy + image->height}, rect))
    BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
                 image->height, sx, sy, rect);
}

bool ReleaseWindowPress(int32_t& pressed, int32_t& dragged, int32_t& clickState) {
  pressed = 0;
  SetCapturedGump(nullptr);
  if (dragged) {
    dragged = 0;
    clickState = 0;
    return false;
  }
  // A first click leaves clickState at 1, so the next press can still make it 2.
  if (clickState != 2) return false;
  clickState = 0;
  return true;
}

bool HitFramePixel(CGump& window, int32_t px, int32_t py) {
  const GumpImage* image = window.FrameImage(window.minimized ? 1 : 0);
  return image && px >= 0 && py >= 0 && px < image->width && py < image->height &&
         image->At(px, py) != 0;
}

void DrawBookWindow(CGump& window, const GumpRect& rect) {
  if (!window.visible) return;
  if (!window.minimized) {
    window.DrawSimple(rect);
    return;
  }
  BlitFrameImage(window, 1, rect);
}

void DrawFramedWindow(CGump& window, const GumpRect& rect) {
  if (!window.visible) return;
  BlitFrameImage(window, window.minimized ? 1 : 0, rect);
  if (window.minimized) return;
  for (CGump* c = window.lastChild; c && IsValidObject(c);) {
    // The previous sibling is read before Draw, so the walk does not depend on c afterwards.
    CGump* p = c->prev;
    c->Draw(rect);
    c = p;
  }
}

void CPagedWindowGump::Draw(const GumpRect& rect) { DrawFramedWindow(*this, rect); }

bool CPagedWindowGump::HitTest(int32_t px, int32_t py) {
  return HitTestWindowImage(*this, FrameImage(minimized ? 1 : 0), px, py);
}

void CPagedWindowGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressX = px;
  pressY = py;
  buttonHeld = 1;
  pagingTicks = 0;
  // BringToFront may end the window, so no member is touched until the handle confirms it.
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = ClockNow();
  }
}

void CPagedWindowGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // From a press at 100, 104 still counts as a click and 105 as a drag.
  if (buttonHeld && clickState == 1 && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4))
    moved = 1;
  if (buttonHeld) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
  ResetCursorForKind(0);
}

void CPagedWindowGump::HandleMouseTick() {
  // A hold longer than the double-click time counts as a drag, so its release clears clickState.
  if (clickState == 1 && ClockNow() - pressTime > GetDoubleClickTime() && buttonHeld) moved = 1;
  if (!buttonHeld || minimized) return;
  // The first tick after the press pages, then every second one.
  if (pagingTicks++ % 2 == 0) PageAt(pressX, pressY);
}

void CPagedWindowGump::HandleLeftButtonUp(int32_t, int32_t) {
  buttonHeld = 0;
  if (moved) {
    moved = 0;
    clickState = 0;
  } else if (clickState == 2) {
    clickState = 0;
    if (minimized) {
      GumpHandle self(this);
      Restore();
      // Once Restore has destroyed the window, the rest of the release is skipped.
      if (!self.Get()) return;
    }
  }
  SetCapturedGump(nullptr);
}

void CPagedWindowGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  delete this;
}
