// Stand-ins for gump-framework services that later work builds.
#include <algorithm>

#include "ui/fonts.h"
#include "ui/gump.h"
#include "ui/screen.h"
#include "ui/tooltip_gump.h"

// A plain grey box of the stand-in size; the real tooltip renders its text.
CTooltipGump::CTooltipGump(int32_t x, int32_t y, const CWideString&)
    : CGump(x, y, 0, nullptr, 1, TooltipStandInWidth, TooltipStandInHeight) {
  rowStride = width;
  if (GumpImage* image = SetFrameImage(0, width, height))
    std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0x4210));
  Link(nullptr);
}
CTooltipGump::~CTooltipGump() = default;

// Only clears the minimised flag; the minimised-window grid restores places.
void CGump::Restore() { minimized = 0; }
// Only sets the minimised flag; the minimised-window grid places windows.
void CGump::Minimize() { minimized = 1; }

#include <string>

#include "net/pending_calls.h"
#include "ui/dialogs.h"

// Records the query.
void ShowStringQueryGump(uint32_t serial, uint16_t parentId, std::string_view text1, uint8_t,
                         uint8_t, uint32_t, std::string_view text2) {
  NotePendingCall("ShowStringQueryGump:" + std::to_string(serial) + ":" +
                  std::to_string(parentId) + ":" + std::string(text1) + ":" + std::string(text2));
}
// Nothing to select.
void SelectPlainFontStyle() {}
