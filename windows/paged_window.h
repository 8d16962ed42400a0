// What the framed windows share: drawing the frame image and the
// children, hit tests on it, and the end of a press. The pageable ones
// (tips, journal) also share the press handling that drags the window,
// restores it from its minimised form on a double click and pages its
// track while the button is held.
#pragma once

#include <cstdint>

#include "ui/gump.h"

// Blits one of the window's frame images where it meets `rect`; nothing
// when the window has no such image.
void BlitFrameImage(CGump& window, int32_t frame, const GumpRect& rect);
// The release of a press on a window: the capture goes and a drag ends
// the click; true on the release that completes a double click.
bool ReleaseWindowPress(int32_t& pressed, int32_t& dragged, int32_t& clickState);
// Whether a window point falls on a set pixel of the frame image (the
// minimised one while minimised).
bool HitFramePixel(CGump& window, int32_t x, int32_t y);
// A book: its pages and children drawn the plain way, or, minimised, its
// minimised image alone.
void DrawBookWindow(CGump& window, const GumpRect& rect);
// Draws the window's frame image (the minimised one while minimised) where
// it meets `rect`, then, unless minimised, the children back to front.
void DrawFramedWindow(CGump& window, const GumpRect& rect);

class CPagedWindowGump : public CGump {
 public:
  using CGump::CGump;

  int32_t buttonHeld = 0;
  uint32_t pressTime = 0;
  int32_t clickState = 0;
  int32_t moved = 0;
  int32_t pagingTicks = 0;

  // One step of paging on the track at a window point.
  virtual void PageAt(int32_t x, int32_t y) = 0;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
};
