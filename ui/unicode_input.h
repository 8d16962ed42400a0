// The UTF-16 text field (CUnicodeInputControlGump), drawn in Unicode font 1
// in a 16-bit colour, and the growing list of such fields with a trailing
// empty row (CUnicodeEditListGump).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/gump.h"
#include "ui/input_control.h"
#include "ui/list_drag.h"
#include "ui/text_edit.h"

class CButtonGump;

// Unicode font 1's measures; each one selects font 1 around itself, so a
// field measures what it draws whatever font is current.
struct UnicodeEditMetrics {
  int32_t Width(std::u16string_view text) const;
  int32_t PrefixWidth(int32_t count, std::u16string_view text) const;
  int32_t CharsFitting(std::u16string_view text, int32_t width) const;
  int32_t Advance(char16_t c) const;
  bool HasGlyph(int32_t key) const;
  int32_t WrappedHeight(std::u16string_view text, int32_t width) const;
  int32_t FitToBox(std::u16string_view text, int32_t wrapWidth, int32_t x, int32_t y) const;
};

// The most units a UTF-16 field holds.
inline constexpr int32_t kUnicodeInputTextCapacity = 181;

// Colour 1 of hue entry `hue` (counted from 0) in the display's format; a
// hue outside the table takes hue 902's.
uint16_t UnicodeControlColourOfHue(int32_t hue);

class CUnicodeInputControlGump : public CGump {
 public:
  using Core = text_edit::TextEditCore<char16_t, UnicodeEditMetrics>;

  CUnicodeInputControlGump(int32_t x, int32_t y, int32_t ignored, int32_t width, int32_t height,
                           int32_t mode, int32_t maximum, int32_t font, int32_t hue,
                           int32_t editable, int32_t dropDownLook, int32_t flag);
  struct WidthForm {};
  CUnicodeInputControlGump(WidthForm, int32_t x, int32_t y, int32_t ignored,
                           int32_t backgroundArt, int32_t lockedArt, int32_t mode,
                           int32_t maximum, int32_t font, int32_t hue, int32_t editable,
                           int32_t dropDownLook, int32_t width);
  ~CUnicodeInputControlGump() override;

  ClickState click;
  int32_t editable = 0;
  int32_t dropDownLook = 0;
  int32_t threePieceBackground = 0;
  int32_t transparentBackground = 0;
  int32_t hovered = 0;
  int32_t selected = 0;
  uint16_t emptyArt = 0;
  uint16_t hoverArt = 0;
  uint16_t selectedArt = 0;
  uint8_t leftMargin = 3;
  uint8_t topMargin = 2;
  int32_t lockedArt = 0;
  // An ASCII font, used only by the cropped drawing of the drop-down look.
  uint16_t font = 0;
  // The text colour, written unchanged.
  uint16_t colour = 0;
  void* rowLink = nullptr;
  Core edit{kUnicodeInputTextCapacity};

  void SetText(std::u16string_view text) { edit.SetText(text); }
  const std::u16string& Text() const { return edit.Text(); }
  void SetMaximum(int32_t maximum) { edit.SetMaximum(maximum); }
  bool IsFocused() const { return FocusedGump.Get() == this; }
  UnicodeEditMetrics Metrics() const { return {}; }

  void Redraw();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleMouseTick() override;
  void HandleKey(int32_t key) override;
  bool IsUnicodeInputControl() const override { return true; }

 private:
  void Init(int32_t mode, int32_t maximum, int32_t font, int32_t hue, int32_t editable,
            int32_t dropDownLook);
  int32_t BackgroundArt() const;
};

// The colour a selected row of a UTF-16 edit list is drawn in.
inline constexpr int32_t kUnicodeEditListSelectedHue = 88;

class CUnicodeEditListGump : public CGump {
 public:
  struct Row {
    CUnicodeInputControlGump* control = nullptr;
    Row* next = nullptr;
    Row* previous = nullptr;
  };

  CUnicodeEditListGump(int32_t x, int32_t y, int32_t ignored1, int32_t ignored2, int32_t listArt,
                       int32_t maximumRows, int32_t rowTextLimit);
  ~CUnicodeEditListGump() override;

  CButtonGump* upButton = nullptr;
  CButtonGump* downButton = nullptr;
  ListDrag drag;
  int32_t mobileList = 0;
  Row* firstRow = nullptr;
  Row* lastRow = nullptr;
  Row* firstShownRow = nullptr;
  Row* selectedRow = nullptr;
  uint16_t savedColour = 0;
  uint16_t rowX = 10;
  int32_t rowCount = 0;
  int32_t maximumRows = 0;
  int32_t firstShownIndex = 0;
  int32_t rowTextLimit = 0;

  void AddRow(std::u16string_view text, int32_t value);
  void AddRowAscii(std::string_view text, int32_t value);
  void RemoveRow(Row* row);
  static void ScrollUp(CGump* list);
  static void ScrollDown(CGump* list);
  void Unselect();
  void DrawBackground();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleKey(int32_t key) override;
  void HandleChildChanged(CGump* child) override;
  void HandleTabKey() override;
  void HandleChildMouseDown(CGump* child) override;
  bool IsUnicodeEditListGump() const override { return true; }

 private:
  Row* RowOf(CGump* control) const;
  void PlaceRows();
};
