// The amount selector: how many items of a pile to pick up, chosen with a
// slider or typed as digits; OK (or Enter) picks up that many.
#pragma once

#include <cstdint>
#include <string>

#include "core/memory.h"
#include "ui/gump.h"

class CItem;
class CThumbGump;
class CButtonGump;

class CStackGump : public CGump {
 public:
  CStackGump(int32_t x, int32_t y, CItem* item);
  ~CStackGump() override;

  bool IsStackGump() const override { return true; }
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  // Digits and Backspace edit the amount; Enter accepts. Derived windows
  // pass their keys on to it.
  void HandleKey(int32_t key) override;
  // Draws the art, the amount and, with the keyboard focus, the caret.
  virtual void Redraw();
  // Takes the amount, closes the window and picks up that many (nothing for
  // 0 or an item that has gone).
  virtual void Accept();
  // The item, or null once it has gone.
  CItem* Item() const;

  int32_t held = 0;
  int32_t typed = 0;
  int32_t amount = 0;
  int32_t maximum = 1;
  std::string text;
  CThumbGump* slider = nullptr;
  CButtonGump* okButton = nullptr;
  int32_t pressPointX = 0, pressPointY = 0;
  // Whether the image was last drawn with the keyboard focus (the caret).
  bool drawnWithFocus = false;
};

// The OK button's callback (its parent is the selector).
void OnStackAccept(CGump* selector);
// Registers the amount selector's row of the gump factory.
void RegisterStackWindow();
