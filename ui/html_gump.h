// The rich-text view of the whole client: one HTML document in an optional
// nine-piece frame with an optional scroll bar; it scrolls, follows links
// and, unless read-only, is a text field with a caret, a selection and a
// cut buffer of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/html_document.h"
#include "ui/text_window.h"

// The cut buffer shared by every view (not the system clipboard).
extern std::u16string g_HtmlCutBuffer;

inline constexpr int32_t kHtmlMaxViewSide = 4096;
inline constexpr int32_t kHtmlSingleLineLimit = 100;
inline constexpr int32_t kHtmlTextLimit = 30000;

class CHtmlGump : public CPanelGump {
 public:
  CHtmlGump(CGump* parent, int32_t id, uint32_t flags, int32_t tabToParent, bool linkNow);
  ~CHtmlGump() override;

  int32_t id = 0;
  int32_t tabToParent = 0;
  uint8_t highlighted = 0;
  uint8_t clearOnFirstEdit = 1;
  uint8_t dragMoves = 0;
  uint8_t shiftResizes = 0;
  uint8_t resizing = 0, moving = 0;
  uint8_t pageQueueMode = 0;
  int32_t lastMouseX = 0, lastMouseY = 0;
  int32_t scrollMaximum = 0;
  int32_t scrollPosition = 0;
  int32_t caret = -1;
  int32_t selectionEnd = -1;
  int32_t frameArt[9] = {};
  uint32_t flags = 0;
  GumpRect textArea;
  std::unique_ptr<CHtmlDocument> document;
  CScrollBarGump* scrollBar = nullptr;

  // Sizes are capped at 4096 x 4096 (and at least 1).
  void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
  void SetText(std::u16string_view text, int32_t defaultColour);
  void Redraw();
  void ClearSelection();
  // Moves the scroll position (clamped), the thumb follows, then redraws.
  void ScrollTo(int32_t position);

  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleKey(int32_t key) override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  void HandleScrollBarMove(int32_t position, int32_t range, CGump* scrollBar) override;
  void HandleScrollBarButton(int32_t buttonId, CGump* scrollBar) override;
  bool HitTest(int32_t x, int32_t y) override;
  bool HasTransparentPixels() const override { return true; }

 private:
  bool InTextArea(int32_t x, int32_t y) const;
  void ClampCaret();
  bool HasSelection() const;
  void DeleteSelection();
  void InsertText(std::u16string_view text);
  void ReplaceSelection(std::u16string_view text);
  void ScrollToSelectionEnd();
  void EmptyOnFirstEdit();
  void OpenLink(const std::u16string& href, int32_t result);
};

// A right press on a view in page-queue mode opens the page queue's menu
// for it (which may delete the view); the services register it.
void SetPageQueueMenuHandler(void (*handler)(CHtmlGump* view));
// While a target is asked for, a press on a view answers it with the caller
// of the page-queue call shown, so a GM can target the one who paged (the
// answer may close the view); the services register it.
void SetHtmlTargetPressHandler(void (*handler)());
// Where an internal href goes (the messenger service, as command 1); the
// services register it.
void SetInternalHtmlLinkHandler(void (*handler)(std::u16string_view href));

// Opens an external href: only units 0x21..0x7E, then the browser's own
// checks; a refused address says "Web browser not found!". True when the
// browser started.
bool OpenExternalHtmlLink(std::u16string_view href);
// Sends an internal href to the messenger service as command 1 (through the
// handler above); false (nothing sent) for an href with a unit below 0x20.
bool SendInternalHtmlLink(std::u16string_view href);
