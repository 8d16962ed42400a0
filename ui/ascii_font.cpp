/*
 * Loads the bitmap fonts into g_fonts and draws, measures and wraps text with them. The public
 * functions look a font up through FontAt and hand it to helpers that work on one AsciiFont.
 * Wrapped drawing, wrapped measuring and the caret functions all take their lines from Layout, so
 * they agree on where text breaks as long as they get the same width and indent. Drawing goes from
 * DrawLine through DrawGlyph, which checks columns, to DrawGlyphRows, which checks rows and
 * colours the pixels. InstallAsciiFonts must have filled the slots first; until then each font
 * counts as absent.
 */
#include "ui/ascii_font.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/hues.h"
#include "core/window_state.h"
#include "core/options.h"
#include "core/report.h"
#include "ui/draw.h"
#include "ui/blit.h"

namespace {
constexpr int32_t kFirstChar = 32;
constexpr int32_t kGlyphCount = 224;
constexpr size_t kMaxFontFileBytes = size_t(64) << 20;
constexpr size_t kLayoutLimit = 255;
constexpr size_t kCroppedLimit = 254;
constexpr size_t kCroppedWideLimit = 256;
// Indexed by font slot: 0 to 3 and 7 are set. Slots from 9 up get 0 in InstallAsciiFonts.
constexpr int32_t kGreyOnly[9] = {1, 1, 1, 1, 0, 0, 0, 1, 0};

struct AsciiFont {
  int32_t greyOnly = 0;
  std::array<GumpImage, kGlyphCount> glyphs;
  // The number of glyph rows below the baseline, by glyph index (character - 32).
  std::array<uint8_t, kGlyphCount> descents{};
};

// A null entry is an absent font. A font is put here only once all its glyphs have been read, so
// drawing never meets a partly read one.
std::array<std::unique_ptr<AsciiFont>, kAsciiFontSlots> g_fonts;
std::set<int32_t> g_reportedMissing;

const AsciiFont* FontAt(int32_t font) {
  if (font < 0 || font >= kAsciiFontSlots) return nullptr;
  return g_fonts[size_t(font)].get();
}

// An absent font, once per font number: a server-chosen number must not
// raise a message box on every frame.
void ReportMissingFont(int32_t font) {
  // The set stops growing at 64 numbers, after which no further font is reported.
  // InstallAsciiFonts empties it, so a font still missing after a reload is reported again.
  if (g_reportedMissing.size() >= 64 || !g_reportedMissing.insert(font).second) return;
  ShowMessageA("Missing Font!", "Error", 0);
}

const GumpImage* GlyphOf(const AsciiFont& f, int32_t character) {
  if (character < kFirstChar || character > 255) return nullptr;
  return &f.glyphs[size_t(character - kFirstChar)];
}

int32_t WidthOf(const AsciiFont& f, uint8_t c) {
  const GumpImage* g = GlyphOf(f, c);
  return g ? g->width : 0;
}

int32_t WidthOf(const AsciiFont& f, std::string_view text) {
  int32_t w = 0;
  for (char c : text) w += WidthOf(f, uint8_t(c));
  return w;
}

// The baseline is a row counted from the top of the line, so a caller adds it to the line's top to
// get the row to draw on.
struct Metrics {
  int32_t width = 0, height = 0, baseline = 0;
};

// Height is the tallest part above the baseline plus the deepest part below it, which may come
// from different glyphs. Heights 10 and 8 with descents 2 and 3 give above = 8, below = 3, so
// height 11 and baseline 7. Empty text gives height 0 and baseline -1.
Metrics Measure(const AsciiFont& f, std::string_view text) {
  int32_t above = 0, below = 0;
  Metrics m;
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    if (c < kFirstChar) continue;
    const GumpImage& g = f.glyphs[c - kFirstChar];
    const int32_t descent = f.descents[c - kFirstChar];
    m.width += g.width;
    above = std::max(above, int32_t(g.height) - descent);
    below = std::max(below, descent);
  }
  m.height = above + below;
  m.baseline = above - 1;
  return m;
}

// The last character of the first line, or -1 when no break is needed: a
// space after the second character offers a break before it; the first
// character alone too wide is not broken.
int32_t FindBreak(const AsciiFont& f, std::string_view text, int32_t width) {
  // With all characters 8 wide, "ab cd" in width 30 passes the limit at index 3 (sum 32); the
  // space at 2 had set the candidate to 1, so "ab" is the first line. "abcde" has no candidate and
  // breaks at 3 - 1 = 2, after "abc".
  int32_t candidate = -1, sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && i > 1) candidate = int32_t(i) - 1;
    sum += WidthOf(f, uint8_t(text[i]));
    if (sum > width) {
      if (i == 0) return -1;
      return candidate >= 0 ? candidate : int32_t(i) - 1;
    }
  }
  return -1;
}

struct Line {
  std::string text;
  Metrics metrics;
  size_t start = 0;  // original characters [start, next) belong to the line
  size_t next = 0;
};

// Splits at most 255 characters into lines. With an indent, continuation
// lines begin with that many spaces; a break that would fall inside those
// spaces makes the rest the last line, so every line takes at least one
// character of the text and the layout always ends.
std::vector<Line> Layout(const AsciiFont& f, std::string_view text, int32_t width, int32_t indent) {
  const std::string_view original = text.substr(0, std::min(text.size(), kLayoutLimit));
  std::vector<Line> lines;
  size_t pos = 0, prefix = 0;
  for (;;) {
    std::string work(prefix, ' ');
    work.append(original.substr(pos));
    const int32_t b = FindBreak(f, work, width);
    // Past this test b points at a character of the text and not at an indent space, so pos moves
    // on in each round. Without it an indent wider than the line would loop for ever.
    if (b < 0 || size_t(b) < prefix) {
      lines.push_back(Line{work, Measure(f, work), pos, original.size()});
      return lines;
    }
    // b counts the indent spaces too, so they are taken off: with prefix 2 and b = 5, four
    // characters of the text are used up.
    size_t next = pos + (size_t(b) + 1 - prefix);
    Line line{work.substr(0, size_t(b) + 1), {}, pos, 0};
    line.metrics = Measure(f, line.text);
    // One space at the break is dropped from the drawn text but still belongs to this line's
    // [start, next), which CaretIn relies on. If it was the last character, the next round adds an
    // empty last line.
    if (next < original.size() && original[next] == ' ') ++next;
    line.next = next;
    lines.push_back(std::move(line));
    pos = next;
    prefix = indent > 0 ? size_t(indent) : 0;
  }
}

// "ShadedFonts", read once per drawing call.
bool Shaded() { return GetBoolOption(u"ShadedFonts"); }

void DrawGlyphRows(const AsciiFont& f, const GumpImage& g, int32_t descent, int32_t x,
                   int32_t baseline, int32_t hue, uint16_t* destination, int32_t pitch,
                   const GumpRect& clip, bool shaded) {
  const bool use565 = IsUse565();
  const uint16_t* hueColours = hue > 0 ? HueColoursOf(hue - 1) : nullptr;
  // The glyph's last row lands at baseline + descent: baseline 20, descent 2 and height 10 give
  // top 13 and rows 13 to 22.
  const int32_t top = baseline + descent - g.height + 1;
  int32_t k = 0;
  for (int32_t r = 0; r < g.height; ++r) {
    // Only rows are clipped here; DrawGlyph has already made sure that the whole width fits. The
    // 64-bit row keeps py * pitch from overflowing.
    const int64_t py = int64_t(top) + r;
    if (py < clip.top || py >= clip.bottom) continue;
    const uint16_t* src = g.Row(r);
    uint16_t* dst = destination + (py * pitch + x);
    if (!shaded) {
      if (hue == 0) {
        SpanCopyTransparent(dst, src, g.width);
      } else if (f.greyOnly == 0) {
        // SpanHueGump takes no hue argument, so the index is set in this global before the call.
        // Hues are 1-based here and the table index is 0-based.
        CurrentHueIndex = hue - 1;
        SpanHueGump(dst, src, g.width);
      } else {
        HueRow16(dst, src, g.width, hue - 1);
      }
    } else {
      // Each channel gets darker down the glyph, by 0, 1, 1, 2, 2 and so on. k counts drawn rows
      // only, so a glyph cut off at the top starts its shading at the first visible row.
      const int32_t step = (k + 1) / 2;
      for (int32_t i = 0; i < g.width; ++i) {
        const uint16_t p = src[i];
        if (p == 0) continue;
        // Channels stop at 1 and not 0, so a dark pixel does not turn into the value 0, which
        // stands for transparent in glyphs. The darkened red, 1 to 31, is also the index into the
        // hue's colours below.
        const int32_t red = std::max(((p >> 10) & 31) - step, 1);
        const int32_t green = std::max(((p >> 5) & 31) - step, 1);
        const int32_t blue = std::max((p & 31) - step, 1);
        uint16_t dark = uint16_t(red << 10 | green << 5 | blue);
        if (hueColours && (f.greyOnly == 0 || IsGreyPixel(dark))) dark = hueColours[red];
        dst[i] = dark;
      }
    }
    // Converted last, because the hue and shading steps work on 5-5-5 colours. Only pixels this
    // glyph wrote are converted; the others are background that must keep its value.
    if (use565) {
      for (int32_t i = 0; i < g.width; ++i) {
        if (src[i] != 0) dst[i] = ConvertTo565(dst[i]);
      }
    }
    ++k;
  }
}

// The clip kept within the destination's columns and below its first row.
GumpRect InsideDestination(const GumpRect& clip, int32_t pitch) {
  // The destination's height is not known here, so the bottom is passed on as given and the caller
  // must keep it within the buffer.
  return GumpRect{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, pitch),
                  clip.bottom};
}

int32_t DrawGlyph(const AsciiFont& f, int32_t x, int32_t baseline, int32_t hue, int32_t character,
                  uint16_t* destination, int32_t pitch, const GumpRect& clip, bool shaded) {
  const GumpImage* g = GlyphOf(f, character);
  if (g == nullptr || g->width == 0) return 0;
  // A glyph is drawn only if all its columns fit, never cut at the side. The right edge is
  // exclusive: with right = 100 and width 8, x = 92 still fits and x = 93 does not.
  if (x < clip.left || int64_t(x) + g->width - 1 >= clip.right) return 0;
  DrawGlyphRows(f, *g, f.descents[size_t(character - kFirstChar)], x, baseline, hue, destination,
                pitch, clip, shaded);
  return g->width;
}

void DrawLine(const AsciiFont& f, int32_t x, int32_t baseline, int32_t hue, std::string_view text,
              uint16_t* destination, int32_t pitch, const GumpRect& clip, bool shaded) {
  for (char c : text) {
    const int32_t advance =
        DrawGlyph(f, x, baseline, hue, uint8_t(c), destination, pitch, clip, shaded);
    // The first character without an advance ends the line: one below 32, one of width 0, or one
    // that does not fit between the clip's left and right edges. Rows clipped away do not matter,
    // as DrawGlyph still returns the width.
    if (advance == 0) break;
    x += advance;
  }
}

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

int32_t InstallAsciiFonts(std::span<const uint8_t> file) {
  for (auto& slot : g_fonts) slot.reset();
  g_reportedMissing.clear();
  size_t pos = 0;
  int32_t loaded = 0;
  for (int32_t slot = 0; slot < kAsciiFontSlots; ++slot) {
    if (pos >= file.size()) {
      ReportError("'fonts.mul' ends before font %d; the remaining fonts are absent.\n", slot);
      break;
    }
    // Each slot opens with one byte. Zero means no font, and the next slot's byte follows at once.
    if (file[pos++] == 0) continue;
    auto font = std::make_unique<AsciiFont>();
    bool complete = true;
    for (int32_t i = 0; i < kGlyphCount && complete; ++i) {
      // Each glyph has three bytes, width, height and descent, then its pixels, two bytes each: an
      // 8 by 10 glyph takes 3 + 160 bytes. pos never passes the file's size, so the unsigned
      // subtractions here cannot wrap.
      if (file.size() - pos < 3) {
        complete = false;
        break;
      }
      const uint8_t w = file[pos], h = file[pos + 1];
      font->descents[size_t(i)] = file[pos + 2];
      pos += 3;
      const size_t bytes = size_t(w) * h * 2;
      if (file.size() - pos < bytes) {
        complete = false;
        break;
      }
      GumpImage& glyph = font->glyphs[size_t(i)];
      glyph = GumpImage(w, h);
      for (size_t p = 0; p < size_t(w) * h; ++p) glyph.pixels[p] = ReadU16(&file[pos + p * 2]);
      pos += bytes;
    }
    // Glyph sizes are only known by reading them in turn, so after a cut-off font there is no
    // place from which to go on to the next slot.
    if (!complete) {
      ReportError("'fonts.mul' ends inside font %d; it and the fonts after it are absent.\n", slot);
      break;
    }
    font->greyOnly = slot < 9 ? kGreyOnly[slot] : 0;
    g_fonts[size_t(slot)] = std::move(font);
    ++loaded;
  }
  return loaded;
}

void LoadAsciiFonts() {
  FILE* stream = FileManager::openFile("fonts.mul", "rb");
  if (stream == nullptr) ReportFatal("Cannot open '%s'.\n", "fonts.mul");
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  // The last chunk is cut so that the buffer never holds more than kMaxFontFileBytes.
  while (bytes.size() < kMaxFontFileBytes &&
         (n = FileManager::readFile(chunk, 1, sizeof chunk, stream)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + std::min(n, kMaxFontFileBytes - bytes.size()));
  }
  FileManager::closeFile(stream);
  InstallAsciiFonts(bytes);
}

void InitAsciiFonts() {
  ShutdownAsciiFonts();
  LoadAsciiFonts();
}

void ShutdownAsciiFonts() {
  for (auto& slot : g_fonts) slot.reset();
}

bool AsciiFontExists(int32_t font) { return FontAt(font) != nullptr; }

int32_t AsciiGlyphWidth(int32_t font, int32_t character) {
  const AsciiFont* f = FontAt(font);
  const GumpImage* g = f ? GlyphOf(*f, character) : nullptr;
  return g ? g->width : 0;
}

bool AsciiFontHasGlyph(int32_t font, int32_t character) {
  return AsciiGlyphWidth(font, character) != 0;
}

int32_t AsciiTextWidth(int32_t font, int32_t count, std::string_view text) {
  const AsciiFont* f = FontAt(font);
  // A count beyond the text's end measures the whole text; zero or less gives 0.
  if (f == nullptr || count <= 0) return 0;
  return WidthOf(*f, text.substr(0, std::min(text.size(), size_t(count))));
}

bool MeasureAsciiText(int32_t font, std::string_view text, int32_t& width, int32_t& height,
                      int32_t& baseline) {
  const AsciiFont* f = FontAt(font);
  // On false the three results are left as they were.
  if (f == nullptr) return false;
  const Metrics m = Measure(*f, text);
  width = m.width;
  height = m.height;
  baseline = m.baseline;
  return true;
}

int32_t DrawAsciiGlyph(int32_t font, int32_t x, int32_t baseline, int32_t hue, int32_t character,
                       uint16_t* destination, int32_t pitch, const GumpRect& clip) {
  const AsciiFont* f = FontAt(font);
  if (f == nullptr) {
    ReportMissingFont(font);
    return 0;
  }
  // The font is checked before the destination, so an absent font is reported even when there is
  // nothing to draw on.
  if (destination == nullptr) return 0;
  return DrawGlyph(*f, x, baseline, hue, character, destination, pitch,
                   InsideDestination(clip, pitch), Shaded());
}

bool DrawAsciiText(int32_t x, int32_t baseline, int32_t font, int32_t hue, std::string_view text,
                   uint16_t* destination, int32_t pitch, const GumpRect& clip) {
  const AsciiFont* f = FontAt(font);
  if (f == nullptr) {
    ReportMissingFont(font);
    return false;
  }
  if (destination != nullptr) {
    DrawLine(*f, x, baseline, hue, text, destination, pitch, InsideDestination(clip, pitch),
             Shaded());
  }
  // True means that the font exists, not that all characters fitted or that anything was drawn.
  return true;
}

int32_t DrawAsciiTextWrapped(int32_t x, int32_t y, int32_t font, int32_t hue, std::string_view text,
                             int32_t width, uint16_t* destination, int32_t pitch,
                             const GumpRect& clip, int32_t indent, int32_t lineHeight,
                             bool centred) {
  const AsciiFont* f = FontAt(font);
  if (f == nullptr) {
    ReportMissingFont(font);
    return 0;
  }
  const GumpRect inside = InsideDestination(clip, pitch);
  const bool shaded = Shaded();
  int32_t top = 0;
  for (const Line& line : Layout(*f, text, width, indent)) {
    const int32_t lineX = centred ? x + (width - line.metrics.width) / 2 : x;
    if (destination != nullptr) {
      DrawLine(*f, lineX, y + top + line.metrics.baseline, hue, line.text, destination, pitch,
               inside, shaded);
    }
    // A lineHeight other than 0 replaces each line's own height. Since this runs without a
    // destination too, a null one can be used just to get the total height.
    top += lineHeight != 0 ? lineHeight : line.metrics.height;
  }
  return top;
}

bool MeasureWrappedAsciiText(int32_t font, std::string_view text, int32_t width, int32_t& widest,
                             int32_t& totalHeight, int32_t& firstBaseline, int32_t indent) {
  const AsciiFont* f = FontAt(font);
  if (f == nullptr) return false;
  const std::vector<Line> lines = Layout(*f, text, width, indent);
  widest = 0;
  totalHeight = 0;
  for (const Line& line : lines) {
    widest = std::max(widest, line.metrics.width);
    // Adds the lines' own heights, so the sum matches DrawAsciiTextWrapped only when that is
    // called with lineHeight 0.
    totalHeight += line.metrics.height;
  }
  // Layout returns at least one line, even for empty text, so front() is valid.
  firstBaseline = lines.front().metrics.baseline;
  return true;
}

int32_t FindAsciiBreakIndex(int32_t font, std::string_view text, int32_t width) {
  const AsciiFont* f = FontAt(font);
  return f ? FindBreak(*f, text, width) : -1;
}

namespace {
// Finds the line whose [start, next) holds the index and measures the text before it. If "ab cd"
// breaks at the space, index 2 is the end of line one and index 3 is column 0 of line two. The
// lines must be laid out with indent 0, because line.text.size() is used as a count of original
// characters.
void CaretIn(const AsciiFont& f, const std::vector<Line>& lines, std::string_view text,
             int32_t index, int32_t& x, int32_t& y) {
  const size_t at = size_t(std::max(index, 0));
  int32_t top = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (at < line.next || i + 1 == lines.size()) {
      // An index on the dropped space or past the end is held at the end of the line's text.
      const size_t end = std::min({at, line.start + line.text.size(), text.size()});
      x = end > line.start ? WidthOf(f, text.substr(line.start, end - line.start)) : 0;
      y = top;
      return;
    }
    top += line.metrics.height;
  }
}
}  // namespace

void AsciiCaretPosition(int32_t font, int32_t index, std::string_view text, int32_t width,
                        int32_t& x, int32_t& y) {
  const AsciiFont* f = FontAt(font);
  if (f == nullptr) return;
  CaretIn(*f, Layout(*f, text, width, 0), text, index, x, y);
}

int32_t AsciiCharsFitting(int32_t font, std::string_view text, int32_t width) {
  const AsciiFont* f = FontAt(font);
  if (f == nullptr) return 0;
  int32_t count = 0, remaining = width;
  for (char c : text) {
    const int32_t w = WidthOf(*f, uint8_t(c));
    // The comparison keeps at least one column free: with width 24 and characters 8 wide, the
    // third meets 8 >= 8 and the count is 2.
    if (w >= remaining) break;
    remaining -= w;
    ++count;
  }
  return count;
}

int32_t FitAsciiTextToBox(int32_t font, std::string_view text, int32_t wrapWidth, int32_t maxX,
                          int32_t maxY) {
  const AsciiFont* f = FontAt(font);
  if (f == nullptr) return 0;
  const std::vector<Line> lines = Layout(*f, text, wrapWidth, 0);
  // Tries the longest length first against one layout of the full text, so the wrapping does not
  // shift as n falls. y is the top of the caret's line, so maxY limits line tops, not bottoms.
  for (int32_t n = int32_t(std::min(text.size(), kLayoutLimit)); n > 0; --n) {
    int32_t x = 0, y = 0;
    CaretIn(*f, lines, text, n, x, y);
    if (x <= maxX && y <= maxY) return n;
  }
  return 0;
}

namespace {
// Drops characters from the end until the text and three dots fit.
template <class WidthFn>
size_t KeepForDots(size_t count, int32_t x, int32_t dot, int32_t right, WidthFn widthOf) {
  // SIZE_MAX means that the whole text fits and needs no dots. Otherwise, with x = 0, right = 50,
  // ten characters 8 wide and a dot 4 wide, the total falls from 80 to 32, as 32 + 12 fits, and 4
  // are kept. The result can be 0, which leaves only the dots.
  int32_t total = 0;
  for (size_t i = 0; i < count; ++i) total += widthOf(i);
  if (int64_t(x) + total <= right) return SIZE_MAX;
  while (count > 0 && int64_t(x) + total + 3 * dot > right) total -= widthOf(--count);
  return count;
}
}  // namespace

bool DrawAsciiTextCropped(int32_t x, int32_t baseline, int32_t font, int32_t hue,
                          std::string_view text, uint16_t* destination, int32_t pitch,
                          const GumpRect& clip) {
  const AsciiFont* f = FontAt(font);
  if (f == nullptr) {
    ReportMissingFont(font);
    return false;
  }
  const std::string_view t = text.substr(0, std::min(text.size(), kCroppedLimit));
  const size_t keep = KeepForDots(t.size(), x, WidthOf(*f, uint8_t('.')), clip.right,
                                  [&](size_t i) { return WidthOf(*f, uint8_t(t[i])); });
  if (keep == SIZE_MAX) return DrawAsciiText(x, baseline, font, hue, t, destination, pitch, clip);
  std::string shortened(t.substr(0, keep));
  shortened += "...";
  return DrawAsciiText(x, baseline, font, hue, shortened, destination, pitch, clip);
}

bool DrawAsciiTextCroppedWide(int32_t x, int32_t baseline, int32_t font, int32_t hue,
                              std::u16string_view text, uint16_t* destination, int32_t pitch,
                              const GumpRect& clip) {
  const AsciiFont* f = FontAt(font);
  if (f == nullptr) {
    ReportMissingFont(font);
    return false;
  }
  const std::u16string_view t = text.substr(0, std::min(text.size(), kCroppedWideLimit));
  // Units above 255 have no glyph and count as 0 wide, matching the drawing loop below, which
  // passes over them.
  auto widthOf = [&](size_t i) { return t[i] <= 255 ? WidthOf(*f, uint8_t(t[i])) : 0; };
  size_t keep = KeepForDots(t.size(), x, WidthOf(*f, uint8_t('.')), clip.right, widthOf);
  const bool dots = keep != SIZE_MAX;
  if (!dots) keep = t.size();
  if (destination == nullptr) return true;
  const GumpRect inside = InsideDestination(clip, pitch);
  std::u16string shown(t.substr(0, keep));
  if (dots) shown += u"...";
  const bool shaded = Shaded();
  for (char16_t unit : shown) {
    // Skipping here, and not in DrawLine's way, lets the text go on after a unit without a glyph;
    // DrawLine would stop at it.
    if (unit < kFirstChar || unit > 255) continue;  // no glyph: takes no room
    const int32_t advance =
        DrawGlyph(*f, x, baseline, hue, unit, destination, pitch, inside, shaded);
    if (advance == 0) break;
    x += advance;
  }
  return true;
}
