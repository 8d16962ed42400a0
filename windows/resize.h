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
