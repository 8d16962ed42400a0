// Buttons: push, toggle and auto-repeat buttons drawn from gump art with
// normal, pressed, hover, blink and disabled looks, and the same button with
// a centred UTF-16 caption. A button reports to its window through a plain
// function that receives the window.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "ui/gump.h"

// The callback of a button: it receives the button's parent window.
using ButtonCallback = void (*)(CGump* owner);

// The common close-box callback: destroys the gump when it is alive.
void DeleteGump(CGump* gump);

// The grey hue of a disabled button.
inline constexpr int32_t kDisabledButtonHue = 960;

class CButtonGump : public CGump {
 public:
  enum Kind : int32_t { kPush = 0, kToggle = 1, kAutoRepeat = 2 };

  // Sized from the normal art, or from the pressed art when there is none.
  CButtonGump(int32_t x, int32_t y, int32_t ignored, int32_t kind, int32_t initialState,
              ButtonCallback callback, int32_t normalArt, int32_t pressedArt,
              int32_t minimizedStateButton);
  // A button of explicit size without art (bounds inclusive); its width is
  // rounded up to an even number.
  struct RectangleForm {};
  CButtonGump(RectangleForm, int32_t left, int32_t top, int32_t right, int32_t bottom,
              int32_t ignored, int32_t kind, int32_t initialState, ButtonCallback callback,
              int32_t minimizedStateButton);
  ~CButtonGump() override;

  int32_t kind = kPush;
  int32_t repeatCountdown = 0;
  int32_t idValue = 0;
  int32_t pressedArt = 0;
  int32_t hoverArt = 0;
  int32_t blinkPeriod = 10;
  int32_t blinkDuty = 1;
  int32_t blinkArt = 0;
  int32_t storeId = 0;
  int32_t disabled = 0;
  int32_t selfDrawn = 0;
  int32_t hovered = 0;
  int32_t pixelExactHit = 1;
  ButtonCallback callback = nullptr;
  int32_t held = 0;
  int32_t blinkOn = 0;
  int32_t blinkCounter = 0;

  // A button of the parent's minimised look keeps that flag in the base's
  // minimised field, which hit-testing compares with the parent's.
  bool IsMinimizedStateButton() const { return minimized != 0; }
  // The state: 0 up, 1 down (pressed, or checked for a toggle).
  int32_t State() const { return currentFrame; }
  void SetState(int32_t state) { currentFrame = state; }

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleMouseTick() override;
  void Update() override;
  bool IsButtonGump() const override { return true; }

 protected:
  // Writes the id into the parent when asked and runs the callback; false
  // when the call destroyed the button or its window.
  bool Fire();
};

class CCaptionButtonGump : public CButtonGump {
 public:
  CCaptionButtonGump(int32_t x, int32_t y, int32_t ignored, int32_t kind, int32_t initialState,
                     ButtonCallback callback, int32_t normalArt, int32_t pressedArt,
                     int32_t minimizedStateButton);
  ~CCaptionButtonGump() override;

  enum Look : uint8_t { kNoLook = 0, kNormalLook = 1, kHoverLook = 2, kPressedLook = 3 };

  int32_t captionX = 0;
  int32_t captionY = 0;
  int32_t captionColor = 1;
  CWideString caption;
  uint8_t renderedLook = kNoLook;

  // Stores the caption and centres it in Unicode font 1.
  void SetCaption(const char16_t* text);
  void SetCaptionCliloc(int32_t messageNumber);
  void SetCaptionColor(int32_t colour) { captionColor = colour; }

  void Draw(const GumpRect& rect) override;
  void Update() override;

  // How many times the image was rendered (the look cache's misses).
  int32_t RenderCount() const { return renderCount_; }

 private:
  int32_t renderCount_ = 0;
};
