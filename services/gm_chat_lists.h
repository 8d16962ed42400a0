// The parts the GM chat window is built from: a frame-strip panel, a list
// of coloured lines whose newest line can be edited, and a scroll bar. They
// report to their parent's panel operations like the text-window family.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "ui/text_window.h"

class CGmChatPanelGump : public CPanelGump {
 public:
  explicit CGmChatPanelGump(CGump* parent);
  bool IsGmChatPart() const override { return true; }
  bool IsTextWindowPart() const override { return false; }
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
};

// One line of the GM chat list.
struct ChatLine {
  std::u16string text;
  int32_t colour = 0, secondColour = 0;
  int32_t extra1 = -1, extra2 = -1;
  int32_t height = 18;
  char tag[4] = {};
};

class CGmChatLineListGump : public CGmChatPanelGump {
 public:
  // `background`: a 15-bit colour, or minus a gump art tiled over the list.
  CGmChatLineListGump(CGump* parent, int32_t wrap, int32_t hover, int32_t maximumLines,
                      int32_t ownerCode, int32_t background);

  int32_t wrap = 0, hover = 0, maximumLines = 1, ownerCode = 0;
  int32_t lineCount = 0;
  int32_t contentHeight = 0;
  // Content height up to the bottom of the view; equal to the content
  // height when the newest line is at the bottom.
  int32_t scrollPosition = 0;
  int32_t caret = -1;
  int32_t background = 0;

  void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
  void AddLine(std::u16string_view text, int32_t colour, int32_t secondColour, int32_t extra1,
               int32_t extra2, const char* tag);
  void RemeasureAll();
  void RemeasureNewest();
  void AppendToNewest(std::u16string_view text);
  void Redraw();
  // The line under the pointer and its top, or null.
  const ChatLine* LineAtCursor(int32_t* topOut);
  const std::list<ChatLine>& Lines() const { return lines_; }  // oldest first

  void HandleKey(int32_t key) override;
  void HandleFocusLost() override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;

 private:
  int32_t Measure(std::u16string_view text) const;
  void Notify();
  std::list<ChatLine> lines_;
};

class CGmChatScrollBarGump : public CScrollBarGump {
 public:
  explicit CGmChatScrollBarGump(CGump* parent);
  void SetRect(int32_t x, int32_t y, int32_t height);
  bool IsGmChatPart() const override { return true; }
  bool IsTextWindowPart() const override { return false; }
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  void HandleButtonPressed(int32_t buttonId) override;
};
