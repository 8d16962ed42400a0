/*
 * Measures, wraps and draws UTF-16 text with bitmap fonts read from mapped files or from bytes the
 * caller supplies. One shared state holds the current font, style, space width, shadow and
 * colour-code switch, and measuring and drawing both read it, so a text must be drawn under the
 * settings it was measured with. Glyph lookup checks the font bytes and feeds one advance rule,
 * which the wrapping, measuring and drawing code shares. Wrapped text goes through Layout, which
 * splits it into lines that are then measured or drawn one by one. The fonts load on first use.
 */
#include "ui/unicode_font.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "core/hues.h"
#include "core/language.h"
#include "core/window_state.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/session.h"
#include "core/text.h"
#include "ui/draw.h"

struct UnicodeFont {
  // A view, not a copy: it is valid as long as the mapping below or the caller's buffer lives.
  std::span<const uint8_t> bytes;
  std::unique_ptr<CMappedFile> mapping;  // null when the bytes belong to the caller
};

namespace {
// One 32-bit offset for each UTF-16 code unit, 262144 bytes in all.
constexpr size_t kOffsetTableBytes = 65536 * 4;
constexpr int32_t kUnderlineRow = 14;

struct RendererState {
  bool loaded = false;
  int32_t current = 0;
  uint32_t style = 0;
  int32_t savedFont = 0;
  uint32_t savedStyle = 0;
  int32_t spaceWidth = kStartSpaceWidth;
  bool shadow = false;
  bool colourCodes = false;
  std::set<int32_t> warnedSpaceWidths;
};

std::array<std::unique_ptr<UnicodeFont>, kUnicodeFontCount> g_fonts;
RendererState g_state;

void EnsureLoaded() {
  if (!g_state.loaded) LoadUnicodeFonts();
}

// Null when the current slot holds no font. FindGlyph accepts that, so text then measures as its
// spaces alone and draws no glyphs.
const UnicodeFont* Current() {
  EnsureLoaded();
  if (g_state.current < 0 || g_state.current >= kUnicodeFontCount) return nullptr;
  return g_fonts[size_t(g_state.current)].get();
}

// One set bit of a mask is enough. The bold and underline masks share 0x100, so that bit turns on
// both.
bool Italic() { return (g_state.style & 0x1048) != 0; }
bool Bold() { return (g_state.style & 0x0B90) != 0; }
bool Underline() { return (g_state.style & 0x10120) != 0; }

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Glyph {
  int32_t xOffset = 0, yOffset = 0, width = 0, height = 0;
  const uint8_t* rows = nullptr;
  // Rows hold one bit per pixel and are padded to whole bytes, so a width of 9 takes 2 bytes.
  int32_t RowBytes() const { return (width + 7) / 8; }
};

// A glyph whose header or rows lie outside the file is missing.
bool FindGlyph(const UnicodeFont* font, char16_t character, Glyph& g) {
  if (font == nullptr) return false;
  const std::span<const uint8_t> bytes = font->bytes;
  // This read needs no bounds check because MakeFont refuses files shorter than the offset table.
  // Offsets count from the start of the file, and 0 marks a missing glyph.
  const size_t offset = ReadU32(bytes.data() + size_t(character) * 4);
  // The offset is compared with the size before the subtraction, which would otherwise wrap around
  // in unsigned arithmetic.
  if (offset == 0 || offset > bytes.size() || bytes.size() - offset < 4) return false;
  const uint8_t* p = bytes.data() + offset;
  g.xOffset = int8_t(p[0]);
  g.yOffset = int8_t(p[1]);
  g.width = p[2];
  g.height = p[3];
  // A glyph 10 wide and 12 high needs 2 * 12 = 24 bytes behind its 4-byte header.
  if (bytes.size() - offset - 4 < size_t(g.RowBytes()) * size_t(g.height)) return false;
  g.rows = p + 4;
  return true;
}

// Advance of a character: the space width, or x offset + width + 1 with the
// style and edge adjustments; 0 without a glyph.
int32_t GlyphAdvance(const Glyph& g, bool withShadow) {
  // With x offset 1, width 7, bold and shadow on, the advance is 1 + 7 + 1 + 1 - 1 = 9.
  return g.xOffset + g.width + 1 + (Italic() ? 1 : 0) + (Bold() ? 1 : 0) -
         (withShadow && g_state.shadow ? 1 : 0);
}

int32_t Advance(const UnicodeFont* font, char16_t c, bool withShadow) {
  // Italic, bold and shadow do not change a space; its width comes from the shared setting, not
  // from the font.
  if (c == u' ') return g_state.spaceWidth;
  Glyph g;
  return FindGlyph(font, c, g) ? GlyphAdvance(g, withShadow) : 0;
}

int32_t StringWidth(const UnicodeFont* font, std::u16string_view text) {
  int32_t w = 0;
  for (char16_t c : text) w += Advance(font, c, true);
  return w;
}

int32_t LineHeight(const UnicodeFont* font, std::u16string_view text) {
  // Fonts 0 to 2 use a fixed height, even for an empty line. For the others the first character
  // decides, with '!' measured in place of a space.
  if (g_state.current >= 0 && g_state.current <= 2) return 18;
  if (text.empty()) return 0;
  Glyph g;
  const char16_t first = text[0] == u' ' ? u'!' : text[0];
  return FindGlyph(font, first, g) ? g.height + 1 : 1;
}

// Returns the index of the last character that stays on the line, -1 when the text starts with a
// line break, or -2 when the whole text is one line. With every advance 8 and a width of 40, "ab
// cd ef" overflows at index 5 (48 > 40); the space there has just made 4 the candidate, so the
// result is 4.
int32_t WrapPosition(const UnicodeFont* font, std::u16string_view text, int32_t width) {
  int32_t candidate = -1, sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (i > 1) {
      // The candidate is set before the width test, so a space that itself overflows still offers
      // the break in front of it.
      if (c == u' ' || CanBreakLineBetween(text[i - 1], c)) candidate = int32_t(i) - 1;
    }
    if (c == u'\n' || c == u'\r') return int32_t(i) - 1;
    sum += Advance(font, c, true);
    if (sum > width) {
      if (candidate >= 0) return candidate;
      // Without a candidate the word is cut before the overflowing character. When the first
      // character alone is too wide the result is -2, which puts the rest on one line and ends
      // Layout's loop.
      return i > 0 ? int32_t(i) - 1 : -2;
    }
  }
  return -2;
}

struct Line {
  size_t start = 0, length = 0;
  size_t next = 0;  // the characters [start, next) belong to the line
  int32_t width = 0, height = 0;
};

// The result holds at least one line, even for empty text, and LineOf relies on that. "a\n\nb"
// gives three lines, the middle one empty, and a text ending in a line break gets an empty last
// line.
std::vector<Line> Layout(const UnicodeFont* font, std::u16string_view text, int32_t width) {
  std::vector<Line> lines;
  size_t pos = 0;
  for (;;) {
    const std::u16string_view rest = text.substr(pos);
    const int32_t b = WrapPosition(font, rest, width);
    Line line;
    line.start = pos;
    line.length = b == -2 ? rest.size() : size_t(b + 1);
    const std::u16string_view shown = rest.substr(0, line.length);
    line.width = StringWidth(font, shown);
    line.height = LineHeight(font, shown);
    size_t next = pos + line.length;
    // One space or line break at the cut is swallowed: it belongs to this line's range but is not
    // shown. After a result of -1 this step is the only progress, since the line's length is 0.
    if (b != -2 && next < text.size() &&
        (text[next] == u' ' || text[next] == u'\n' || text[next] == u'\r')) {
      ++next;
    }
    line.next = b == -2 ? text.size() : next;
    lines.push_back(line);
    if (b == -2) return lines;
    pos = next;
  }
}

// Index of the line holding character `index` (the last line past the end).
size_t LineOf(const std::vector<Line>& lines, int32_t index) {
  const size_t at = size_t(std::max(index, 0));
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (at < lines[i].next) return i;
  }
  return lines.size() - 1;
}

// ---- the renderer ----------------------------------------------------------

struct Canvas {
  uint16_t* pixels;
  int32_t pitch;
  GumpRect clip;  // kept inside the destination's columns
  void Put(int64_t x, int64_t y, uint16_t c) const {
    if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) {
      pixels[y * pitch + x] = c;
    }
  }
};

// Left, top and right are brought inside the destination, but its height is not known here, so the
// caller must keep the clip's bottom within the buffer. The pitch counts pixels, not bytes.
Canvas MakeCanvas(uint16_t* destination, int32_t pitch, const GumpRect& clip) {
  return Canvas{destination, pitch,
                GumpRect{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, pitch),
                         clip.bottom}};
}

void DrawUnderline(const Canvas& canvas, int64_t fromX, int64_t toX, int64_t y, uint16_t c) {
  for (int64_t x = fromX; x < toX; ++x) canvas.Put(x, y + kUnderlineRow, c);
}

// Every ink pixel inside the clip is drawn; italic moves it right, bold
// doubles it, and neither passes the clip's right edge.
void DrawGlyph(const Canvas& canvas, const Glyph& g, int64_t x, int64_t y, uint16_t c,
               bool shadow) {
  const bool italic = Italic(), bold = Bold();
  const uint16_t edge = uint16_t((c >> 1) & (PixelFormatConstants.halfMask >> 1));
  const GumpRect& clip = canvas.clip;
  const int32_t rowBytes = g.RowBytes();
  for (int32_t r = 0; r < g.height; ++r) {
    const int64_t py = y + g.yOffset + r;
    if (py < clip.top || py >= clip.bottom) continue;
    const uint8_t* bits = g.rows + size_t(r) * size_t(rowBytes);
    uint16_t* row = canvas.pixels + py * canvas.pitch;
    // The slant falls from top to bottom by one pixel every two rows: at height 10 the top row
    // moves 4 pixels and the bottom row none.
    const int64_t shift = italic ? (g.height - r - 1) / 2 : 0;
    bool first = true;
    for (int32_t col = 0; col < g.width; ++col) {
      if ((bits[col >> 3] & (0x80 >> (col & 7))) == 0) continue;
      const uint16_t colour = (shadow && first) ? edge : c;
      // Cleared before the clip test, so when a row's first ink pixel is clipped away the edge
      // colour does not pass to the next one.
      first = false;
      const int64_t px = x + g.xOffset + col;
      if (px < clip.left || px >= clip.right) continue;
      const int64_t qx = px + shift;
      // The slant is never negative, so the left test on px also covers qx; only the right edge
      // needs testing again, and once more for the bold copy.
      if (qx < clip.right) row[qx] = colour;
      if (bold && qx + 1 < clip.right) row[qx + 1] = colour;
    }
  }
}

// Letters that are not codes keep the current colour, and 'n' goes back to the colour the line
// started with.
uint16_t CodeColour(char16_t letter, uint16_t current, uint16_t original) {
  const bool use565 = IsUse565();
  switch (letter) {
    case u'F':
      return use565 ? 0x633B : 0x319B;
    case u'L':
      return use565 ? 0xFFE0 : 0x7FE0;
    case u'M':
      return use565 ? 0xF800 : 0x7C00;
    case u'R':
      return use565 ? 0x94B2 : 0x4A52;
    case u'n':
      return original;
    default:
      return current;
  }
}

struct Highlight {
  uint16_t colour = 0;
  int64_t first = 0, last = -1;
};

void RenderLine(const Canvas& canvas, std::u16string_view text, int64_t x, int64_t y,
                uint16_t colour, bool codes, const Highlight& highlight) {
  const UnicodeFont* font = Current();
  const bool underline = Underline();
  const uint16_t codeBlock = HueTable[53].colours[30];
  uint16_t c = colour;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    // Both ends are inclusive; the default range 0 to -1 lights nothing.
    const bool lit = int64_t(i) >= highlight.first && int64_t(i) <= highlight.last;
    if (ch == u' ') {
      const int64_t from = x;
      x += g_state.spaceWidth;
      // Spaces are underlined too, so the line runs on between words.
      if (underline) DrawUnderline(canvas, from, x, y, lit ? highlight.colour : c);
      continue;
    }
    // While the text has this one hue colour, '^' is drawn as an ordinary character.
    if (codes && ch == u'^' && c != codeBlock) {
      const char16_t letter = i + 1 < text.size() ? text[i + 1] : u'\0';
      const uint16_t next = CodeColour(letter, c, colour);
      c = next;
      // The pair is skipped for 'n' or when the resulting colour differs from the starting one;
      // otherwise the '^' is drawn. So "^x" shows in a line still in its starting colour but is
      // swallowed after "^M".
      if (letter == u'n' || next != colour) {
        ++i;
        continue;
      }
    }
    Glyph g;
    if (!FindGlyph(font, ch, g)) continue;
    const uint16_t drawn = lit ? highlight.colour : c;
    DrawGlyph(canvas, g, x, y, drawn, g_state.shadow);
    const int64_t from = x;
    // The same advance that StringWidth adds up, which keeps drawn positions in step with measured
    // ones.
    x += GlyphAdvance(g, true);
    if (underline) DrawUnderline(canvas, from, x, y, drawn);
  }
}

// A font file must hold its offset table.
std::unique_ptr<UnicodeFont> MakeFont(std::span<const uint8_t> bytes) {
  if (bytes.size() < kOffsetTableBytes) return nullptr;
  auto font = std::make_unique<UnicodeFont>();
  font->bytes = bytes;
  return font;
}
}  // namespace

// Fills every slot anew; a file that cannot be mapped or is too short leaves its slot empty. Font
// and glyph row pointers obtained earlier are invalid afterwards.
void LoadUnicodeFonts() {
  for (int32_t i = 0; i < kUnicodeFontCount; ++i) {
    char name[32];
    if (i == 0) {
      std::snprintf(name, sizeof name, "unifont.mul");
    } else {
      std::snprintf(name, sizeof name, "unifont%d.mul", i);
    }
    auto mapping = std::make_unique<CMappedFile>(MakeDataFilePath(name));
    const uint8_t* view = mapping->Map(false);
    g_fonts[size_t(i)].reset();
    if (view == nullptr) continue;
    auto font = MakeFont(std::span<const uint8_t>(view, size_t(std::max(mapping->Size(), 0))));
    if (!font) continue;
    // The font takes over the mapping, so its bytes stay mapped until the font is destroyed.
    // Moving the pointer does not move the mapped view.
    font->mapping = std::move(mapping);
    g_fonts[size_t(i)] = std::move(font);
  }
  g_state.loaded = true;
  if (!g_fonts[size_t(g_state.current)]) g_state.current = 0;
}

// The current index, style and other settings survive, and the next call that needs a font loads
// the files again.
void ReleaseUnicodeFonts() {
  for (auto& font : g_fonts) font.reset();
  g_state.loaded = false;
  // Fonts loaded again warn again about the space widths they are given.
  g_state.warnedSpaceWidths.clear();
}

bool InstallUnicodeFont(int32_t index, std::span<const uint8_t> file) {
  if (index < 0 || index >= kUnicodeFontCount) return false;
  // Counts as loaded from now on, so a later lazy load does not replace the installed font; the
  // other slots stay as they are. The caller's bytes must outlive the font.
  g_state.loaded = true;
  g_fonts[size_t(index)] = MakeFont(file);
  return g_fonts[size_t(index)] != nullptr;
}

bool AreUnicodeFontsLoaded() { return g_state.loaded; }

const UnicodeFont* SelectUnicodeFont(int32_t index) {
  EnsureLoaded();
  const int language = GetLanguageIndex();
  // In these two languages an index above 2 is replaced by the font option's default.
  if ((language == 1 || language == 2) && index > 2) {
    index = GetFontOptionDefault(u"BarkFontNumber");
  }
  const bool present = index >= 0 && index < kUnicodeFontCount && g_fonts[size_t(index)];
  // A missing font falls back to 0, but slot 0 may be empty as well, so the returned pointer can
  // be null.
  g_state.current = present ? index : 0;
  return g_fonts[size_t(g_state.current)].get();
}

int32_t GetUnicodeFontIndex() { return g_state.current; }

// Saves one level only: a second call before RestoreUnicodeFontStyle overwrites the saved font and
// style.
void SetUnicodeFontStyle(uint32_t style) {
  EnsureLoaded();
  g_state.savedFont = g_state.current;
  g_state.savedStyle = g_state.style;
  g_state.style = style;
  // Bit 0x2 wins over the 0x704 group. A style of 0x100 picks font 0, and a style of 0 picks font
  // 1.
  const int32_t font = (style & 0x2) ? 2 : (style & 0x704) ? 0 : 1;
  g_state.current = g_fonts[size_t(font)] ? font : 0;
}

void RestoreUnicodeFontStyle() {
  // Goes through the normal selection, so the language rule and the check for a missing font apply
  // again.
  SelectUnicodeFont(g_state.savedFont);
  g_state.style = g_state.savedStyle;
}

uint32_t GetUnicodeFontStyle() { return g_state.style; }
bool IsUnicodeStyleBit14Set() { return (g_state.style & 0x4000) != 0; }
bool IsUnicodeStyleBit15Set() { return (g_state.style & 0x8000) != 0; }
bool IsUnicodeItalic() { return Italic(); }
bool IsUnicodeBold() { return Bold(); }
bool IsUnicodeUnderline() { return Underline(); }

int32_t GetSpaceWidth() { return g_state.spaceWidth; }

void SetSpaceWidth(int32_t width) {
  // Text lists set the space width on every measure: warn once per value.
  if ((width < 1 || width > 20) && g_state.warnedSpaceWidths.size() < 64 &&
      g_state.warnedSpaceWidths.insert(width).second) {
    ShowMessageA("Unreasonable width of space character.", "Error", 0);
  }
  g_state.spaceWidth = width;
}

void SetTextShadow(bool on) { g_state.shadow = on; }
bool GetTextShadow() { return g_state.shadow; }
void SetUnicodeColorCodes(bool on) { g_state.colourCodes = on; }

// A null result with a nonzero width means a space; null with all zeros means no glyph. The rows
// belong to the font and last only until it is replaced or released.
const uint8_t* GetUnicodeGlyph(char16_t character, int32_t& xOffset, int32_t& yOffset,
                               int32_t& width, int32_t& height) {
  xOffset = yOffset = width = height = 0;
  if (character == u' ') {
    width = g_state.spaceWidth;
    return nullptr;
  }
  Glyph g;
  if (!FindGlyph(Current(), character, g)) return nullptr;
  xOffset = g.xOffset;
  yOffset = g.yOffset;
  width = g.width;
  height = g.height;
  return g.rows;
}

bool UnicodeFontHasGlyph(char16_t character) {
  Glyph g;
  return character == u' ' || FindGlyph(Current(), character, g);
}

int32_t UnicodeGlyphAdvance(char16_t character) { return Advance(Current(), character, true); }

int32_t MeasureUnicodeString(std::u16string_view text) { return StringWidth(Current(), text); }

int32_t MeasureUnicodeStringPrefix(int32_t count, std::u16string_view text) {
  // Also keeps a negative count from becoming a huge size_t in the next line.
  if (count <= 0) return 0;
  return StringWidth(Current(), text.substr(0, std::min(text.size(), size_t(count))));
}

void MeasureUnicodeText(std::u16string_view text, int32_t& width, int32_t& height, int32_t& third) {
  const UnicodeFont* font = Current();
  width = StringWidth(font, text);
  height = LineHeight(font, text);
  third = 0;
}

int32_t CountUnicodeCharsFitting(std::u16string_view text, int32_t width) {
  const UnicodeFont* font = Current();
  int32_t count = 0, remaining = width;
  for (char16_t c : text) {
    const int32_t advance = Advance(font, c, true);
    // A character that would use up the width exactly does not count: with advances of 10 and a
    // width of 20 the result is 1.
    if (advance >= remaining) break;
    remaining -= advance;
    ++count;
  }
  return count;
}

int32_t FindUnicodeWrapPosition(std::u16string_view text, int32_t width) {
  return WrapPosition(Current(), text, width);
}

void MeasureWrappedUnicodeText(std::u16string_view text, int32_t width, int32_t& widest,
                               int32_t& totalHeight, int32_t& third) {
  widest = totalHeight = third = 0;
  for (const Line& line : Layout(Current(), text, width)) {
    widest = std::max(widest, line.width);
    totalHeight += line.height;
  }
}

// Gives the pixel position in front of character `index`, relative to the text's corner. For "ab
// cd ef" with advances of 8 and a width of 40, index 5, the swallowed space, gives x 40 on the
// first line, and index 6 gives x 0 on the second.
void MeasureWrappedUnicodeTextEx(int32_t index, std::u16string_view text, int32_t width, int32_t& x,
                                 int32_t& y) {
  const UnicodeFont* font = Current();
  const std::vector<Line> lines = Layout(font, text, width);
  const size_t n = LineOf(lines, index);
  y = 0;
  for (size_t i = 0; i < n; ++i) y += lines[i].height;
  const Line& line = lines[n];
  const size_t upTo = std::min(size_t(std::max(index, 0)), line.start + line.length);
  x = upTo > line.start ? StringWidth(font, text.substr(line.start, upTo - line.start)) : 0;
}

// Walks back from the end and returns the largest character count whose end position lies within
// maxX and whose line starts no lower than maxY, or 0 when there is none.
int32_t FitUnicodeTextToBox(std::u16string_view text, int32_t wrapWidth, int32_t maxX,
                            int32_t maxY) {
  const UnicodeFont* font = Current();
  const std::vector<Line> lines = Layout(font, text, wrapWidth);
  std::vector<int32_t> tops(lines.size(), 0);
  for (size_t i = 1; i < lines.size(); ++i) tops[i] = tops[i - 1] + lines[i - 1].height;
  for (int32_t n = int32_t(std::min<size_t>(text.size(), INT32_MAX)); n > 0; --n) {
    const size_t l = LineOf(lines, n);
    const Line& line = lines[l];
    const size_t upTo = std::min(size_t(n), line.start + line.length);
    const int32_t x =
        upTo > line.start ? StringWidth(font, text.substr(line.start, upTo - line.start)) : 0;
    if (x <= maxX && tops[l] <= maxY) return n;
  }
  return 0;
}

void DrawUnicodeText(uint16_t* destination, int32_t pitch, std::u16string_view text, int32_t x,
                     int32_t y, uint16_t colour, const GumpRect& clip) {
  if (destination == nullptr) return;
  RenderLine(MakeCanvas(destination, pitch, clip), text, x, y, colour, g_state.colourCodes,
             Highlight{});
}

// Colour codes are off here whatever the shared switch says, so a '^' is drawn and the highlight
// indices match the characters shown.
void DrawUnicodeTextHighlighted(uint16_t* destination, int32_t pitch, std::u16string_view text,
                                int32_t x, int32_t y, uint16_t colour, const GumpRect& clip,
                                uint16_t highlightColour, int32_t first, int32_t last) {
  if (destination == nullptr) return;
  RenderLine(MakeCanvas(destination, pitch, clip), text, x, y, colour, false,
             Highlight{highlightColour, first, last});
}

void DrawUnicodeTextCropped(uint16_t* destination, int32_t pitch, std::u16string_view text,
                            int32_t x, int32_t y, uint16_t colour, const GumpRect& clip) {
  if (destination == nullptr) return;
  const UnicodeFont* font = Current();
  // A text that fits takes the normal path, with shadow and colour codes as set.
  if (int64_t(clip.right) - x >= StringWidth(font, text)) {
    DrawUnicodeText(destination, pitch, text, x, y, colour, clip);
    return;
  }
  // Without the edge effect and colour codes; dots replace the characters
  // from the first one that leaves no room for them.
  const Canvas canvas = MakeCanvas(destination, pitch, clip);
  const bool underline = Underline();
  const int32_t dots = 3 * Advance(font, u'.', false);
  Glyph dot;
  const bool hasDot = FindGlyph(font, u'.', dot);
  int64_t px = x;
  int32_t dotsDrawn = 0;
  for (char16_t ch : text) {
    Glyph g;
    const bool space = ch == u' ';
    const bool found = !space && FindGlyph(font, ch, g);
    if (dotsDrawn == 0) {
      const int64_t xOffset = found ? g.xOffset : 0;
      const int64_t width = space ? g_state.spaceWidth : (found ? g.width : 0);
      // Room for all three dots is kept behind each character. With dots of 4 each and a right
      // edge of 100, a glyph with offset 1 and width 7 still fits at 80 (80 + 8 + 12 = 100) but
      // not at 81.
      if (px + xOffset + width + dots <= clip.right) {
        if (found) DrawGlyph(canvas, g, px, y, colour, false);
        const int64_t from = px;
        px += Advance(font, ch, false);
        if (underline && (found || space)) DrawUnderline(canvas, from, px, y, colour);
        continue;
      }
    }
    // From the first dot on, each dot uses up one character of the text, so fewer than three
    // appear when fewer characters are left.
    if (hasDot) DrawGlyph(canvas, dot, px, y, colour, false);
    const int64_t from = px;
    px += Advance(font, u'.', false);
    if (underline) DrawUnderline(canvas, from, px, y, colour);
    if (++dotsDrawn == 3) break;
  }
}

void DrawWrappedUnicodeText(uint16_t* destination, int32_t width, int32_t pitch,
                            std::u16string_view text, int32_t x, int32_t y, uint16_t colour,
                            const GumpRect& clip, bool centred) {
  if (destination == nullptr) return;
  int32_t top = y;
  for (const Line& line : Layout(Current(), text, width)) {
    // Centring uses the wrap width, not the clip: a line of 120 in a width of 200 starts 40 to the
    // right of x.
    const int32_t lineX = centred ? x + (width - line.width) / 2 : x;
    DrawUnicodeText(destination, pitch, text.substr(line.start, line.length), lineX, top, colour,
                    clip);
    top += line.height;
  }
}

void DrawWrappedUnicodeTextHighlighted(uint16_t* destination, int32_t width, int32_t pitch,
                                       std::u16string_view text, int32_t x, int32_t y,
                                       uint16_t colour, const GumpRect& clip,
                                       uint16_t highlightColour, int32_t first, int32_t last) {
  if (destination == nullptr) return;
  int32_t top = y;
  for (const Line& line : Layout(Current(), text, width)) {
    // The range counts from the start of the whole text, so it is moved for each line: 4 to 8
    // becomes -2 to 2 on a line starting at 6, and its first three characters light up.
    const int32_t shift = int32_t(line.start);
    DrawUnicodeTextHighlighted(destination, pitch, text.substr(line.start, line.length), x, top,
                               colour, clip, highlightColour, first - shift, last - shift);
    top += line.height;
  }
}

// ---- colour texts ------------------------------------------------------------

int32_t ParseUnicodeColorName(std::u16string_view text) {
  struct Named {
    std::u16string_view name;
    int32_t colour;
  };
  static constexpr Named kNames[] = {
      {u"BLACK", 0x0001},       {u"RED", 0x7C00},        {u"LIME", 0x03E0},
      {u"BLUE", 0x001F},        {u"YELLOW", 0x7FE0},     {u"MAGENTA", 0x7C1F},
      {u"FUCHSIA", 0x7C1F},     {u"CYAN", 0x03FF},       {u"AQUA", 0x03FF},
      {u"WHITE", 0x7BDE},       {u"DARKRED", 0x3C00},    {u"MAROON", 0x3C00},
      {u"GREEN", 0x01E0},       {u"DARKGREEN", 0x0168},  {u"DARKBLUE", 0x000F},
      {u"NAVY", 0x000F},        {u"DARKYELLOW", 0x3DE0}, {u"OLIVE", 0x3DE0},
      {u"DARKMAGENTA", 0x3C0F}, {u"PURPLE", 0x3C0F},     {u"DARKCYAN", 0x01EF},
      {u"TEAL", 0x01EF},        {u"GRAY", 0x3DEF},       {u"GREY", 0x3DEF},
  };
  auto upper = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
  for (const Named& n : kNames) {
    // Only the beginning of the text has to match, so "redwood" gives RED; a text shorter than the
    // name is passed over, which also keeps text[i] in range.
    if (text.size() < n.name.size()) continue;
    bool match = true;
    for (size_t i = 0; i < n.name.size() && match; ++i) match = upper(text[i]) == n.name[i];
    if (match) return n.colour;
  }
  return -1;
}

int32_t ParseColorNumber(std::u16string_view text) {
  auto hex = [](char16_t c) -> int32_t {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  if (text.empty()) return -1;
  if (text[0] == u'#') {
    int32_t v[6];
    for (size_t i = 0; i < 6; ++i) {
      v[i] = i + 1 < text.size() ? hex(text[i + 1]) : -1;
      if (v[i] < 0) return -1;  // fewer than six hexadecimal digits
    }
    const int32_t r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
    // Keeps the top five bits of each channel: "#FF8000" gives 31 << 10 | 16 << 5 | 0 = 0x7E00.
    // Characters after the sixth digit are ignored.
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
  }
  if (text[0] < u'0' || text[0] > u'9') return -1;
  int64_t value = 0;
  bool negative = false;
  for (char16_t c : text) {
    if (c == u'-') {
      negative = !negative;
    } else if (c == u'+') {
      continue;
    } else if (c >= u'0' && c <= u'9') {
      // Holding the value at the int32_t maximum on every digit keeps the multiplication from
      // overflowing, however long the number is.
      value = std::min<int64_t>(value * 10 + (c - u'0'), std::numeric_limits<int32_t>::max());
    } else {
      break;
    }
  }
  return int32_t(negative ? -value : value);
}
