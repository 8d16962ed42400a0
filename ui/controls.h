// Small controls many windows share: the scroll thumb, the check box with
// its label, and the draw, hit-test and right-button operations that most
// controls use.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/gump.h"

// ---- shared control operations ----------------------------------------------------
// Blits frame 0 at the gump's screen place, colour 0 transparent, when the
// gump is visible and overlaps the rectangle.
void DrawControlImage(CGump& gump, const GumpRect& rect);
// Inside frame 0's image; visibility is not tested.
bool HitTestControlImage(const CGump& gump, int32_t x, int32_t y);
// The hit test of windows drawn from one image (the skills and journal
// windows): a non-transparent pixel of `image` (the minimised image while
// minimised), else any child that reports a hit.
bool HitTestWindowImage(CGump& gump, const GumpImage* image, int32_t x, int32_t y);
// Inside the gump's width and height.
bool HitTestGumpRect(const CGump& gump, int32_t x, int32_t y);
// Releases the pointer capture, then hands the same local point to the
// parent's right-button release.
void ForwardRightButtonUp(CGump& gump, int32_t x, int32_t y);

// What a thumb that follows a journal view reads of it. Journal windows
// derive from it next to CGump.
class JournalTextView {
 public:
  virtual ~JournalTextView() = default;
  // The text area's left and right edges (the text is right - left + 1 wide).
  virtual int32_t TextLeft() const = 0;
  virtual int32_t TextRight() const = 0;
  // The entries' texts, oldest first.
  virtual int32_t EntryCount() const = 0;
  virtual std::string_view EntryText(int32_t index) const = 0;
  // The entry's drawn height at the text width; by default the text
  // measured in ASCII font 0. Windows that draw their entries otherwise
  // answer with the height they draw.
  virtual int32_t EntryHeight(int32_t index) const;
  // The index of the first shown entry and the scroll offset in pixels.
  virtual int32_t FirstShownEntry() const = 0;
  virtual int32_t ScrollOffset() const = 0;
};

class CThumbGump : public CGump {
 public:
  // The owner links the thumb to the parent.
  CThumbGump(int32_t x, int32_t y, int32_t vertical, int32_t trackEnd, CGump* parent,
             int32_t art);
  ~CThumbGump() override;

  int32_t vertical = 1;
  int32_t hovered = 0;
  int32_t minimumX = 0, maximumX = 0;
  int32_t minimumY = 0, maximumY = 0;
  uint16_t hoverArt = 0;
  int32_t dragging = 0;

  // Places the thumb for the first visible line of a list.
  void SetPosition(int32_t position, int32_t range);
  // Places a vertical thumb from the text heights of its journal-view parent.
  void PositionFromTextLines();

  // The position along the axis, counted from the minimum, and the span.
  int32_t Offset() const;
  int32_t Span() const;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  bool IsThumbGump() const override { return true; }
};

class CToggleControlGump : public CGump {
 public:
  CToggleControlGump(int32_t x, int32_t y, int32_t ignored, int32_t uncheckedArt,
                     int32_t checkedArt, int32_t font, int32_t hue, std::string_view label,
                     int32_t initialChecked, int32_t disabledUncheckedArt,
                     int32_t disabledCheckedArt);
  ~CToggleControlGump() override;

  int32_t checkedArt = 0;
  int32_t disabledUncheckedArt = 0;
  int32_t disabledCheckedArt = 0;
  int32_t hoverUncheckedArt = 0;
  int32_t hoverCheckedArt = 0;
  int32_t pressed = 0;
  int32_t hovered = 0;
  uint8_t checked = 0;
  int32_t disabled = 0;

  // Repaints the art area for the current look.
  void Redraw();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  bool IsToggleControl() const override { return true; }
};
