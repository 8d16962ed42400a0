// What the choice lists share when they lay out and paint their rows: the
// row metrics of a font, the hit test and clip of an inclusive rectangle,
// and the colour of a Unicode row.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ui/ascii_font.h"
#include "ui/gump_image.h"
#include "ui/unicode_input.h"

namespace choice_rows {

struct TextSize {
  int32_t width = 0, height = 0, above = 0;
};
// The size of "Aq" in an 8-bit font: a row's height and ascent.
inline TextSize MeasureAq(int32_t font) {
  TextSize s;
  if (!MeasureAsciiText(font, "Aq", s.width, s.height, s.above)) return TextSize{};
  return s;
}
inline bool Inside(const GumpRect& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
// The exclusive clip of an inclusive rectangle, kept inside the image.
inline GumpRect ClipOf(const GumpRect& r, const GumpImage& image) {
  return GumpRect{std::clamp<int32_t>(r.left, 0, image.width),
                  std::clamp<int32_t>(r.top, 0, image.height),
                  std::clamp<int32_t>(r.right + 1, 0, image.width),
                  std::clamp<int32_t>(r.bottom + 1, 0, image.height)};
}
inline bool Usable(const GumpRect& clip) { return clip.right > clip.left && clip.bottom > clip.top; }
// The Unicode rows take the colour of their hue (a 1-based hue number).
inline uint16_t WideColour(int32_t hue) { return UnicodeControlColourOfHue(hue - 1); }

}  // namespace choice_rows
