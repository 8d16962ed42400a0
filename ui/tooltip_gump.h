// The hover tooltip: a stippled box with the text as centred HTML, sized to
// a wide shape. It exists while the screen redraw shows it.
#pragma once

#include <string>
#include <string_view>

#include "ui/gump.h"

class CWideString;
class CHtmlGump;

class CTooltipGump : public CGump {
 public:
  // Links itself at the front of the top-level list.
  CTooltipGump(int32_t x, int32_t y, const CWideString& text);
  ~CTooltipGump() override;

  int32_t backgroundX = 0, backgroundY = 0;
  int32_t backgroundWidth = 0, backgroundHeight = 0;
  CHtmlGump* htmlView = nullptr;

  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  bool IsTooltipGump() const override { return true; }

  // The window size for an HTML text: a trial width from 65 in steps of 16
  // until it is at least twice the height, or passes the game area's width.
  static void ComputeSize(std::u16string_view html, int32_t& width, int32_t& height);
  void BuildBackground();
};

// The HTML a tooltip shows: texts below 1000 units centred, in the size
// that "ToolTipFont" chooses; longer ones unchanged.
std::u16string TooltipHtml(std::u16string_view text);
