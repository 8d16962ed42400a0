// Stand-ins for gump-framework services that later work builds.
#include <algorithm>

#include "platform/display.h"
#include "ui/fonts.h"
#include "ui/gump.h"
#include "ui/screen.h"
#include "ui/tooltip_gump.h"

int32_t ToolTipFontSetting = 1;

// A plain grey box of the stand-in size; the real tooltip renders its text.
CTooltipGump::CTooltipGump(int32_t x, int32_t y, const CWideString&)
    : CGump(x, y, 0, nullptr, 1, TooltipStandInWidth, TooltipStandInHeight) {
  rowStride = width;
  if (GumpImage* image = SetFrameImage(0, width, height))
    std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0x4210));
  Link(nullptr);
}
CTooltipGump::~CTooltipGump() = default;

// Shows the text in a platform message box; no gump yet.
CGump* ShowMessageBox(const char* text, CGump*, int32_t, int32_t, int32_t, int32_t) {
  platform::ShowMessageBox("", text ? text : "");
  return nullptr;
}
