// The base of the small windows that stand on the screen as shortcuts
// (spell, skill and ability icons, and the icons of other windows): a press
// drags the window at once, a double click activates it on the second
// release, a press held past the double-click time only ends a drag, and a
// right click closes it. The close-all sweeps leave icons open.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CIconGump : public CGump {
 public:
  // Places the window at (x, y) with one empty frame image; the caller
  // links it.
  CIconGump(int32_t x, int32_t y);
  ~CIconGump() override;

  // Called on the release that completes a double click, in the window's
  // own coordinates; nothing in the base.
  virtual void Activate(int32_t x, int32_t y);

  // Replaces the frame image with a cleared one of that size and makes it
  // the window's size; a size of 0 leaves no image (a 0 x 0 window). The
  // image, null when there is none.
  GumpImage* ResetIconImage(int32_t width, int32_t height);
  // The frame image, null when the window has none.
  GumpImage* IconImage() const { return FrameImage(0); }

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool IsDisposable() const override { return false; }

  // The press still held has outlasted the double-click time: its release
  // only ends the drag.
  int32_t dragged = 0;
  // The left button went down on the icon and is still down.
  int32_t pressed = 0;
  // The clock at the first press of a click.
  uint32_t pressTime = 0;
  // 0 idle, 1 one press seen, 2 a second press within the double-click time.
  int32_t clickState = 0;
  // 1 at a press, stepped each frame while pressed (1, 0, 1, ...).
  int32_t pressCounter = 0;
};
