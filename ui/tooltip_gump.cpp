/*
 * Turns a text into a small stippled window that shows it as HTML. The constructor wraps the text,
 * gets the window size, creates the HTML child, tiles the background and links the window last, so
 * the list receives it complete. Sizing lays the HTML out at growing widths, so its result goes
 * into a one-entry cache, reused while the text and the sampled font and screen state stay the
 * same.
 */
#include "ui/tooltip_gump.h"

#include <algorithm>

#include "core/options.h"
#include "core/wide_string.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/html_document.h"
#include "ui/html_gump.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"

std::u16string TooltipHtml(std::u16string_view text) {
  if (text.size() >= 1000) return std::u16string(text);
  const char16_t* prefix = ToolTipFontSetting == 0   ? u"<CENTER><BASEFONT SIZE 7>"
                           : ToolTipFontSetting == 1 ? u"<CENTER><BASEFONT SIZE 4>"
                                                     : u"<CENTER><BASEFONT SIZE 1>";
  std::u16string html(prefix);
  html.append(text);
  html.append(u"</CENTER>");
  return html;
}

void CTooltipGump::ComputeSize(std::u16string_view html, int32_t& w, int32_t& h) {
  CHtmlDocument document(html, 0x8086, 0x7FFF);
  // Forced lines keep the height up; past the game area's width a wider
  // trial only costs time.
  const int32_t widest = std::max(GetGameAreaWidth(), 65);
  int32_t lw = 0, lh = 0;
  for (int32_t trial = 65;; trial += 16) {
    document.Measure(trial, lw, lh);
    // Integer division makes this trial >= 2 * lh: a height of 40 fails at 65 (65 / 40 is 1) and
    // passes at 81. Testing lh first keeps a layout without height from dividing by zero.
    if (lh > 0 && trial / lh >= 2) break;
    if (trial > widest) break;
  }
  // The upper bound is raised to 5 because std::clamp needs it no lower than the lower bound.
  w = std::clamp(lw + 6, 5, std::max(ScreenBufferWidth(), 5));
  h = std::clamp(lh + 2, 5, std::max(ScreenBufferHeight(), 5));
}

namespace {

// The tooltip is rebuilt on every redraw while it shows: the last text's
// size is kept, keyed by the text and what its measuring depends on.
struct SizeCache {
  std::u16string html;
  int32_t probe[5] = {};
  int32_t width = 0, height = 0;
  bool valid = false;
};
SizeCache g_TooltipSize;

// Sampling selects each font in turn, so the current one is selected back afterwards. A reloaded
// or restyled font whose advances differ changes the probe and forces a new measurement.
void MeasureProbe(int32_t (&probe)[5]) {
  const int32_t saved = GetUnicodeFontIndex();
  for (int32_t f = 0; f < 3; ++f) {
    SelectUnicodeFont(f);
    probe[f] = UnicodeGlyphAdvance(u'W') * 64 + UnicodeGlyphAdvance(u'i');
  }
  SelectUnicodeFont(saved);
  probe[3] = GetSpaceWidth() * 2 + (GetTextShadow() ? 1 : 0);
  // Packs both sizes into one number: 800 by 600 gives 800 * 8192 + 600 = 6554200.
  probe[4] = ScreenBufferWidth() * 8192 + ScreenBufferHeight();
}

void CachedSize(const std::u16string& html, int32_t& w, int32_t& h) {
  int32_t probe[5];
  MeasureProbe(probe);
  SizeCache& c = g_TooltipSize;
  if (c.valid && c.html == html && std::equal(probe, probe + 5, c.probe)) {
    w = c.width;
    h = c.height;
    return;
  }
  CTooltipGump::ComputeSize(html, w, h);
  c.html = html;
  std::copy(probe, probe + 5, c.probe);
  c.width = w;
  c.height = h;
  c.valid = true;
}

}  // namespace

CTooltipGump::CTooltipGump(int32_t px, int32_t py, const CWideString& text)
    : CGump(px, py, 0, nullptr, 1, 1, 1) {
  debugName = "tooltip gump";
  const char16_t* units = text.CStr();
  const std::u16string html =
      TooltipHtml(units ? std::u16string_view(units, size_t(std::max(text.Length(), 0)))
                        : std::u16string_view());
  CachedSize(html, width, height);
  rowStride = width;
  backgroundWidth = width;
  backgroundHeight = height;
  htmlView = new CHtmlGump(this, 0, 0x8086, 0, true);
  htmlView->SetText(html, GetColourOption(u"ToolTipTextColor"));
  BuildBackground();
  htmlView->SetRect(2, 2, width - 4, height - 4);
  Link(nullptr);
}

CTooltipGump::~CTooltipGump() {
  delete htmlView;
  htmlView = nullptr;
}

void CTooltipGump::BuildBackground() {
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  int32_t aw = 0, ah = 0;
  GetGumpSizeCapped(9274, aw, ah);
  // Art without a size would leave the loops below without progress.
  if (aw <= 0 || ah <= 0) return;
  const GumpRect area{backgroundX, backgroundY, backgroundX + backgroundWidth,
                      backgroundY + backgroundHeight};
  for (int32_t ty = area.top; ty < area.bottom; ty += ah)
    for (int32_t tx = area.left; tx < area.right; tx += aw)
      DrawGumpClipped(SpanStipple, 9274, area, tx, ty, image->pixels.data(), image->width,
                      image->height);
}

void CTooltipGump::HandleLeftButtonDown(int32_t, int32_t) { BringToFront(0); }
// The object is gone after this statement, so no member may be used behind it.
void CTooltipGump::HandleRightButtonUp(int32_t, int32_t) { delete this; }
void CTooltipGump::HandleMouseLeave() { DeleteGump(this); }
