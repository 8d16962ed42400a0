// The outline a resizable window shows while its resize button is dragged;
// on release it gives the window its new size and deletes itself.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CDumbGump;

class CResizeGump : public CGump {
 public:
  // Sits at (x, y) with the given size and limits (odd width limits are
  // raised by one), takes its first size from the owner's last press point
  // (pressX, pressY) and captures the pointer.
  CResizeGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t minimumWidth,
              int32_t minimumHeight, int32_t maximumWidth, int32_t maximumHeight, CGump* owner,
              int32_t ownerValue);
  ~CResizeGump() override;

  GumpHandle ownerWindow;
  int32_t ownerValue = 0;
  int32_t currentWidth = 0, currentHeight = 0;
  int32_t previousWidth = 0, previousHeight = 0;
  int32_t minimumWidth = 0, minimumHeight = 0;
  int32_t maximumWidth = 0, maximumHeight = 0;

  // Clamps the size to the limits, makes the width even and repaints the
  // four edges around it.
  void SetSize(int32_t width, int32_t height);
  // The edges, top, right, bottom and left.
  CDumbGump* Edge(int32_t index) const { return edges_[index]; }

  void SaveBackground(const GumpRect& rect) override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t, int32_t) override { return false; }
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  bool IsDisposable() const override { return false; }

 private:
  CDumbGump* edges_[4] = {};
};

// The resize handle of the fixed-width windows (call escalation, profile,
// journal, tips): a resize frame over `window`, at its place and size, with
// the width held, a minimum height of 220 and a maximum that leaves 20
// pixels below the window; linked at top level. Nothing for a dead window.
void OnResizeHandlePressed(CGump* window);
// The same frame with the given minimum height. A window that sits so low
// that the room below it is under the minimum gets the minimum as its
// maximum, so the range is never inverted.
void OpenResizeFrame(CGump* window, int32_t minimumHeight);
