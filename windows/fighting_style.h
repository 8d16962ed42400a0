// The fighting-style window: edits the mode and the two values that the
// war-mode packet carries, and sends them back with a war-mode request.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CButtonGump;
class CThumbGump;

class CFightingStyleGump : public CGump {
 public:
  // Button ids the shared callback tells apart.
  enum ButtonId : int32_t {
    kStepDown1 = 1, kStepUp1, kStepDown2, kStepUp2, kApply, kDefault, kOk
  };
  CFightingStyleGump(int32_t x, int32_t y);
  ~CFightingStyleGump() override;

  int32_t held = 0;
  uint32_t clickTime = 0;
  int32_t clickState = 0;
  int32_t dragFlag = 0;
  CThumbGump* slider1 = nullptr;
  CThumbGump* slider2 = nullptr;
  CButtonGump* mode0Toggle = nullptr;
  CButtonGump* mode1Toggle = nullptr;

  // 0..100 from a slider's place on its track.
  static int32_t SliderValue(const CThumbGump* slider);
  // Stores the controls' mode and values in the kept bytes and sends them.
  void StoreAndSend();

  void HandleChildChanged(CGump* child) override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool IsFightingStyleGump() const override { return true; }
};
// The open fighting-style window, or null.
extern CFightingStyleGump* g_FightingStyleGump;

// A war-mode request with the player's current war flag and the three bytes.
void SendFightingStyleSettings(uint8_t mode, uint8_t value1, uint8_t value2);
// The window's apply, default, OK and step buttons (by the pressed id).
void OnFightingStyleButton(CGump* owner);
