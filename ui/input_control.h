// The 8-bit text field, label and drop-down selector (CInputControlGump),
// its framed variant of the login screens (CInputFieldGump), the shared
// double-click timer of the input controls, and the field that fills itself
// with a mobile picked with the target cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/gump.h"
#include "ui/text_edit.h"

class CWorldObject;

// The ASCII font measures of an 8-bit field.
struct AsciiEditMetrics {
  int32_t font = 0;
  int32_t Width(std::string_view text) const;
  int32_t PrefixWidth(int32_t count, std::string_view text) const;
  int32_t CharsFitting(std::string_view text, int32_t width) const;
  int32_t Advance(char c) const;
  bool HasGlyph(int32_t key) const;
  int32_t WrappedHeight(std::string_view text, int32_t width) const;
  int32_t FitToBox(std::string_view text, int32_t wrapWidth, int32_t x, int32_t y) const;
};

// The most characters an 8-bit field holds.
inline constexpr int32_t kInputTextCapacity = 183;

// The click state the input controls share: a press counts 1, a second
// press within the system double-click time 2.
struct ClickState {
  int32_t heldLong = 0;
  int32_t pressed = 0;
  uint32_t firstClickTime = 0;
  int32_t clickCount = 0;
  // Counts a press (1, or 2 after a first one).
  void Press();
};
// The mouse tick of the input controls: a first click older than the
// double-click time is forgotten, and marked held long when still held.
void DoubleClickTimerTick(ClickState& state);
uint32_t GetDoubleClickTime();

class CInputControlGump : public CGump {
 public:
  using Core = text_edit::TextEditCore<char, AsciiEditMetrics>;

  // The plain form: transparent background.
  CInputControlGump(int32_t x, int32_t y, int32_t ignored, int32_t width, int32_t height,
                    int32_t mode, int32_t maximum, int32_t font, int32_t hue, int32_t editable,
                    int32_t dropDownLook, int32_t flag);
  // The art form: sized from the background art (one row taller); a
  // non-zero width stretches the art as a three-piece bar.
  struct ArtForm {};
  CInputControlGump(ArtForm, int32_t x, int32_t y, int32_t ignored, int32_t backgroundArt,
                    int32_t lockedArt, int32_t mode, int32_t maximum, int32_t font, int32_t hue,
                    int32_t editable, int32_t dropDownLook, int32_t width);
  ~CInputControlGump() override;

  ClickState click;
  int32_t editable = 0;
  int32_t dropDownLook = 0;
  int32_t threePieceBackground = 0;
  int32_t transparentBackground = 0;
  int32_t targetMobileMode = 0;
  int32_t hovered = 0;
  int32_t selected = 0;
  uint16_t emptyArt = 0;
  uint16_t hoverArt = 0;
  uint16_t selectedArt = 0;
  uint8_t leftMargin = 3;
  uint8_t topMargin = 2;
  int32_t lockedArt = 0;
  uint16_t font = 0;
  uint16_t hue = 0;
  // The edit list's row node that holds this control, or null.
  void* rowLink = nullptr;
  // Text, caret, scroll position, mode, value, maximum and the edit flags.
  Core edit{kInputTextCapacity};

  // Owners' settings.
  void SetText(std::string_view text) { edit.SetText(text); }
  const std::string& Text() const { return edit.Text(); }
  void SetMaximum(int32_t maximum) { edit.SetMaximum(maximum); }

  AsciiEditMetrics Metrics() const { return AsciiEditMetrics{font}; }
  bool IsFocused() const { return FocusedGump.Get() == this; }

  // Re-renders the image from the fields.
  virtual void Redraw();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleMouseTick() override;
  void HandleKey(int32_t key) override;
  bool IsInputControl() const override { return true; }

 protected:
  // The background art of the current state.
  int32_t BackgroundArt() const;
  // Draws the text, caret and arrow of the current state in `textHue`.
  void RenderText(int32_t textHue);
  // Whether hovering changes the look.
  virtual bool HoverChangesLook() const { return hoverArt != 0; }
};

class CInputFieldGump : public CInputControlGump {
 public:
  CInputFieldGump(int32_t x, int32_t y, int32_t ignored, int32_t width, int32_t height,
                  int32_t mode, int32_t maximum, int32_t font, int32_t hue, int32_t editable,
                  int32_t dropDownLook, int32_t flag);
  ~CInputFieldGump() override;

  int32_t rightArt = -1;
  uint16_t hoverHue = 0;
  uint16_t selectedHue = 0;

  void Redraw() override;

 protected:
  bool HoverChangesLook() const override { return hoverArt != 0 || hoverHue != 0; }
};

// The target callback of target-mobile mode.
void OnTargetMobileForInput(CWorldObject* picked);
// The control that waits for the name of the mobile it picked, or null
// (DeliverNameToWaitingInput and ForgetWaitingNameInput are in ui/dialogs.h).
CInputControlGump* PendingTargetNameControl();
