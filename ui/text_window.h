// The text-window family: a panel whose children report to their owner, a
// scroll bar with repeating arrows and a draggable thumb, a list of coloured
// UTF-16 lines that follows its newest line and can edit its last one, and a
// framed list box. Every chat-like window is built from them.
#pragma once

#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <string_view>

#include "ui/gump.h"

class CButtonGump;
class CThumbGump;

// While set, every measuring and drawing of a line list uses the popup
// help's font instead of the chat font.
extern bool PopupTextFlag;

// Copies of the art along a row (column) of the image from x (y) for
// `length` pixels, colour 0 copied too; the last copy is clipped to the
// length and to the image.
void TileGumpHorizontally(GumpImage& image, int32_t art, int32_t x, int32_t y, int32_t length);
void TileGumpVertically(GumpImage& image, int32_t art, int32_t x, int32_t y, int32_t length);

class CPanelGump : public CGump {
 public:
  // Linked to the parent (at top level when null); derived classes place
  // and size it.
  explicit CPanelGump(CGump* parent) : CPanelGump(parent, true) {}
  // With link false the panel is left out of every list; its owner links it
  // later (a panel linked with a null parent would be a top-level window).
  CPanelGump(CGump* parent, bool link);
  ~CPanelGump() override;

  // Makes the panel one frame edge: moved to (x, y), its image the art's
  // size with the length replacing the height (vertical) or the width, and
  // the art tiled along it. A length of 0 or less leaves it without image.
  void BuildFrameStrip(int32_t vertical, int32_t art, int32_t x, int32_t y, int32_t length);

  // ---- the family's own operations ----
  // Passes (argument, this panel) on to the parent panel.
  virtual void HandleChildEvent(std::u16string_view argument, CGump* child);
  virtual void HandleContentSizeChanged(int32_t position, int32_t range, int32_t tag);
  // True accepts the entered line.
  virtual bool HandleLineEntered(std::u16string_view text, CGump* lineList);
  virtual void HandleScrollBarMove(int32_t position, int32_t range, CGump* scrollBar);
  virtual void HandleScrollBarButton(int32_t buttonId, CGump* scrollBar);
  // Used only by the chat's text-entry dialog.
  virtual void HandleChatDialogValue(int32_t value);
  virtual void HandleChatDialogChoice(int32_t first, int32_t second, int32_t third);
  // The keyboard focus left this part.
  virtual void HandleFocusLost();
  // A text-entry dialog owned by this panel closed: cancelled, or accepted
  // with its field texts (the second null when it has one field).
  virtual void HandleDialogCancelled(CGump* dialog);
  virtual void HandleDialogAccepted(CGump* dialog, const char16_t* text1, const char16_t* text2);

  // Set while the panel is being destroyed: children that report to their
  // owner from their destructors check it and stay silent.
  int32_t closing = 0;

  // The parent when it belongs to the family, else null.
  CPanelGump* OwnerPanel() const;

  // Presses, releases, captured moves and right releases go to the parent
  // in its coordinates; mouse ticks go to the parent.
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  bool HasTransparentPixels() const override { return false; }
  bool IsTextWindowPart() const override { return true; }

 protected:
  // The local point in the parent's coordinates.
  void ToParent(int32_t& x, int32_t& y) const;
};

// Draws only the children, each with the redraw rectangle.
void DrawChildrenOnly(CGump& gump, const GumpRect& rect);
// True when a child accepts the point in its own coordinates.
bool HitTestChildren(CGump& gump, int32_t x, int32_t y);

class CScrollBarGump : public CPanelGump {
 public:
  explicit CScrollBarGump(CGump* parent);
  ~CScrollBarGump() override;

  CButtonGump* upButton = nullptr;
  CButtonGump* downButton = nullptr;
  CThumbGump* thumb = nullptr;
  // The arrow a press on the track went to.
  GumpHandle trackButton;
  uint8_t trackPressed = 0;

  // Moves the bar to (x, y) with the given height, tiles the track and
  // rebuilds the thumb between the arrows.
  void Relayout(int32_t x, int32_t y, int32_t height);
  // The thumb for the first visible line (a count of 0 counts as 1).
  void SetThumbFromIndex(int32_t index, int32_t count);

  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  void HandleButtonPressed(int32_t buttonId) override;
};

// One line of a line list.
struct TextLine {
  std::u16string text;
  int32_t colour = 0;
  int32_t highlightColour = 0;
  int32_t highlightStart = -1, highlightEnd = -1;  // -1, -1: no highlighted range
  int32_t height = 18;                              // measured, at least 18
  char tag[4] = {};                                 // language tag
};

class CTextLineListGump : public CPanelGump {
 public:
  // `background`: negative for minus a gump art tiled over the image, else
  // a 15-bit colour.
  CTextLineListGump(CGump* parent, int32_t wrapped, int32_t selectable, int32_t maximumLines,
                    int32_t tag, int32_t background);
  ~CTextLineListGump() override;

  int32_t tag = 0;
  int32_t wrapped = 0;
  int32_t selectable = 0;
  int32_t maximumLines = 0;
  int32_t lineCount = 0;
  // Total line height - view height (may be negative).
  int32_t scrollRange = 0;
  // 0 shows the first line at the top, the scroll range the last at the bottom.
  int32_t scrollPosition = 0;
  // -1 none, else a character index in the last line, the edited one.
  int32_t caret = -1;
  int32_t background = 0;

  void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
  void AddLine(std::u16string_view text, int32_t colour, int32_t highlightColour,
               int32_t highlightStart, int32_t highlightEnd, const char* tag);
  void UpdateLine(std::u16string_view text, int32_t colour, int32_t highlightColour,
                  int32_t highlightStart, int32_t highlightEnd, const char* tag);
  void RemoveLine(std::u16string_view text);
  void Clear();
  void SetScrollPos(int32_t position);
  void ScrollToFraction(int32_t position, int32_t range);
  void ScrollStep(int32_t down);
  void MoveCaretToEnd();
  // Replace / extend the last line; a text ending in '$' is entered at once
  // without it.
  void SetEditText(std::u16string_view text);
  void AppendEditText(std::u16string_view text);
  std::u16string GetEditText() const;
  int32_t GetEditLineHeight() const;
  int32_t MeasureEditText();
  void RecomputeHeights();
  void RemeasureLastLine();
  void Redraw();
  // The line under the pointer and its top, or null.
  const TextLine* LineAtCursor(int32_t* yOut);

  const std::list<TextLine>& Lines() const { return lines_; }

  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleKey(int32_t key) override;
  void HandleFocusLost() override;

 private:
  int32_t MeasureLine(std::u16string_view text) const;
  void NotifyOwner();
  std::list<TextLine> lines_;
};

class CTextListBoxGump : public CPanelGump {
 public:
  CTextListBoxGump(CGump* parent, std::span<const std::u16string> lines, int32_t background);
  ~CTextListBoxGump() override;

  CPanelGump* topStrip = nullptr;
  CPanelGump* bottomStrip = nullptr;
  CPanelGump* leftStrip = nullptr;
  CPanelGump* rightStrip = nullptr;
  CTextLineListGump* lineList = nullptr;
  CScrollBarGump* scrollBar = nullptr;

  // Shrinks to the parent's width and its height less the arrow and edge.
  void FitToParent();
  void Relayout();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleContentSizeChanged(int32_t position, int32_t range, int32_t tag) override;
  void HandleScrollBarMove(int32_t position, int32_t range, CGump* scrollBar) override;
  void HandleScrollBarButton(int32_t buttonId, CGump* scrollBar) override;
};

// The frame layout of a framed text window of width W and height H: edges of
// art 2700 (top, bottom) and 2701 (left, right), the bar beside the left
// edge, the list right of the bar. Lengths never go below 0.
void LayoutFramedTextWindow(int32_t width, int32_t height, CPanelGump* top, CPanelGump* bottom,
                            CPanelGump* left, CPanelGump* right, CScrollBarGump* bar,
                            CTextLineListGump* list);

// Adds "speaker: text" (or the text alone) in "ChatColorText" with the
// client's language code as tag; nothing when both are null.
void AppendSpeakerLine(CTextLineListGump* list, const char16_t* speaker, const char16_t* text);
