// The modal yes/no question: a small centred window with a wrapped message
// and two buttons whose actions the caller supplies.
#pragma once

#include <string_view>

#include "ui/button.h"
#include "ui/gump.h"

class CYesNoGump : public CGump {
 public:
  // Becomes the modal gump; `yes` and `no` receive the prompt (pass
  // DeleteGump for a "no" that only closes it).
  CYesNoGump(std::string_view message, ButtonCallback yes, ButtonCallback no, CGump* owner);
  ~CYesNoGump() override;

  int32_t dragging = 0;
  GumpHandle ownerGump;
  // What the caller asks about (a serial, for instance); the prompt only
  // keeps it for the callbacks.
  uint32_t subject = 0;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleEnterKey() override {}
  void HandleEscapeKey() override {}
  bool IsDisposable() const override { return false; }
};
