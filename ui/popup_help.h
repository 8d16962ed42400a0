// Two small framed text windows of the text-window family: the object-help
// popup that shows the server's help text for an object at the pointer, and
// the "Party Chat" window that collects the party's messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/text_window.h"

class CButtonGump;

// Once per run: popup help runs for a client whose language is not English
// and not for an English one, unless the configuration switched it off
// (which keeps it off).
void DetectNonEnglishClient();
// Opens the object-help popup for a help text at the pointer: nothing while
// popup help is off or a persistent popup is open; otherwise the open popup
// is replaced, and the new one centred on the pointer unless it is sticky.
void ShowObjectHelpPopup(std::u16string_view text);
// Forgets the language check and the remembered popup position (a new run).
void ResetPopupHelpState();
// Where the last popup was left, when one was moved.
bool GetRememberedPopupPosition(int32_t& x, int32_t& y);

class CPopupHelpGump : public CPanelGump {
 public:
  // Linked at top level; a sticky popup opens at the remembered position.
  CPopupHelpGump(int32_t x, int32_t y, int32_t width, int32_t height, std::u16string_view text);
  ~CPopupHelpGump() override;

  CTextLineListGump* lineList = nullptr;
  CScrollBarGump* scrollBar = nullptr;
  CPanelGump* topStrip = nullptr;
  CPanelGump* bottomStrip = nullptr;
  CPanelGump* leftStrip = nullptr;
  CPanelGump* rightStrip = nullptr;
  uint8_t dragging = 0;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleContentSizeChanged(int32_t position, int32_t range, int32_t tag) override;
  void HandleScrollBarMove(int32_t position, int32_t range, CGump* scrollBar) override;
  void HandleScrollBarButton(int32_t buttonId, CGump* scrollBar) override;
};

class CPartyChatGump : public CPanelGump {
 public:
  // Linked at top level; becomes the client's party chat window.
  CPartyChatGump(int32_t x, int32_t y, int32_t width, int32_t height,
                 std::u16string_view firstLine);
  ~CPartyChatGump() override;

  CTextLineListGump* lineList = nullptr;
  CScrollBarGump* scrollBar = nullptr;
  CPanelGump* topStrip = nullptr;
  CPanelGump* bottomStrip = nullptr;
  CPanelGump* leftStrip = nullptr;
  CPanelGump* rightStrip = nullptr;
  CButtonGump* resizeButton = nullptr;
  uint8_t dragging = 0;

  // One party message in "PartyMessageColor".
  void AddLine(std::u16string_view text);
  void Relayout();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleContentSizeChanged(int32_t position, int32_t range, int32_t tag) override;
  void HandleScrollBarMove(int32_t position, int32_t range, CGump* scrollBar) override;
  void HandleScrollBarButton(int32_t buttonId, CGump* scrollBar) override;
};
