// The quest pointer: a blinking arrow that points the player at a place the
// server chose, kept inside the game view.
#pragma once

#include <cstdint>

#include "ui/gump.h"

// The bearing from (x1, y1) to (x2, y2) in 256 steps per turn, 0 straight
// up the screen's north and 64 east; always within 0..255 except for
// bearings from -63 to -1 (north-west of north).
int32_t GetBearing256(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The arrow's direction 0..7 for a bearing.
int32_t PointerDirectionFromBearing(int32_t bearing);

class CPointerGump : public CGump {
 public:
  static constexpr int32_t kBaseArt = 4500;
  static constexpr int32_t kBlinkHue = 34;
  CPointerGump(int32_t targetX, int32_t targetY, int32_t kind);
  ~CPointerGump() override;

  int32_t targetX = 0, targetY = 0;
  int32_t kind = 0;
  int32_t blinkCounter = 0;
  // The last direction drawn and whether that frame was a blink frame.
  int32_t direction = 0;
  bool blinkFrame = false;

  void Update() override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  bool IsDisposable() const override { return false; }
  bool IsPointerGump() const override { return true; }
};
// The one quest pointer, or null.
CPointerGump* GetQuestPointer();
