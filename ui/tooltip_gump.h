// The hover tooltip: a framed text window that exists during one redraw.
#pragma once

#include "ui/gump.h"

class CWideString;

class CTooltipGump : public CGump {
 public:
  // Links itself at the front of the top-level list.
  CTooltipGump(int32_t x, int32_t y, const CWideString& text);
  ~CTooltipGump() override;
  bool IsTooltipGump() const override { return true; }
};
// The size the tooltip stand-in takes (the real one measures its text).
extern int32_t TooltipStandInWidth;
extern int32_t TooltipStandInHeight;
