// Layout and drawing of an HTML document: one character walk shared by
// drawing, measuring and the caret mapping, each seeing the placed
// characters through a small visitor.
#include <algorithm>

#include "core/text.h"
#include "ui/draw.h"
#include "ui/html_document.h"
#include "ui/unicode_font.h"

namespace {

// Selects fonts only when the index changes and restores the caller's font.
class FontSwitch {
 public:
  FontSwitch() : saved_(GetUnicodeFontIndex()) {}
  ~FontSwitch() { SelectUnicodeFont(saved_); }
  void Use(uint32_t style) {
    const int32_t index = HtmlFontForStyle(style);
    if (index != current_) {
      SelectUnicodeFont(index);
      current_ = index;
    }
  }

 private:
  int32_t saved_;
  // No font has index -1, so the first Use selects one whatever the caller had chosen.
  int32_t current_ = -1;
};

// CanBreakLineBetween without the call for the common pairs: below U+3000
// only a space allows a break.
inline bool MayBreak(char16_t before, char16_t after) {
  if (before == u' ') return true;
  // Both units must be below U+3000; if either is not, the full line-break rules decide.
  if (before < 0x3000 && after < 0x3000) return false;
  return CanBreakLineBetween(before, after) != 0;
}

struct Glyph {
  const uint8_t* bits = nullptr;
  int32_t xOffset = 0, yOffset = 0, width = 0, height = 0;
};

// Measures in the currently selected font, so the font for the style must be chosen beforehand.
// With offset 1, width 6, bold and no text shadow the advance is 1 + 6 + 1 + 1 = 9. A unit without
// a glyph takes the space width, whatever its style.
int32_t AdvanceOf(char16_t c, uint32_t style, Glyph* out = nullptr) {
  Glyph g;
  g.bits = GetUnicodeGlyph(c, g.xOffset, g.yOffset, g.width, g.height);
  if (out) *out = g;
  if (!g.bits) return GetSpaceWidth();
  return g.xOffset + g.width + (GetTextShadow() ? 0 : 1) + (HtmlStyleBold(style) ? 1 : 0) +
         (HtmlStyleItalic(style) ? 1 : 0);
}


}  // namespace

// The walk. Events: RunBegin(run, x, top), Char(index, c, x, top, advance,
// style, glyph) for every placed character (line feeds included, with
// advance 0), LineEnd(top, x) before a line break, NewLine(x, top) after it,
// RunEnd(run, x, top), End(x, top).
template <class Visitor>
struct HtmlLayout {
  HtmlLayout(CHtmlDocument& d, Visitor& visitor) : doc(d), v(visitor) {}
  CHtmlDocument& doc;
  Visitor& v;
  int32_t left = 0;   // clip left + left margin
  int32_t right = 0;  // clip right - right margin
  int32_t top = 0;    // first line top
  int32_t startX = 0;
  int32_t skip = 0;
  bool asterisks = false;
  bool firstRunOnly = false;
  FontSwitch fonts;
  // The style used for each run after shrinking. PrepareStyles or UnshrunkStyles must fill it
  // before anything here measures text.
  std::vector<uint32_t> styles;

  size_t RunCount() const {
    return (firstRunOnly || (doc.flags & kHtmlFirstRunOnly)) ? std::min<size_t>(doc.runs.size(), 1)
                                                             : doc.runs.size();
  }
  // Line feeds stay visible to the walk, so text shown as asterisks keeps its line breaks.
  char16_t Shown(char16_t c) const { return asterisks && c != u'\n' ? u'*' : c; }
  // Advances of the first 128 units per font and bold / italic, filled on
  // first use during one layout (the fonts and the edge setting cannot
  // change meanwhile).
  int16_t cache[3][4][128];
  bool cacheReady = false;
  // May leave another font selected, or may select none when the value is cached. Code that goes
  // on to draw must therefore call fonts.Use itself.
  int32_t Advance(size_t run, char16_t c) {
    c = Shown(c);
    const uint32_t style = styles[run];
    if (c < 128) {
      if (!cacheReady) {
        std::fill(&cache[0][0][0], &cache[0][0][0] + 3 * 4 * 128, int16_t(-1));
        cacheReady = true;
      }
      // The second index adds 2 for bold and 1 for italic, so bold italic uses row 3.
      int16_t& slot = cache[HtmlFontForStyle(style)][(HtmlStyleBold(style) ? 2 : 0) +
                                                     (HtmlStyleItalic(style) ? 1 : 0)][c];
      if (slot < 0) {
        fonts.Use(style);
        slot = int16_t(AdvanceOf(c, style));
      }
      return slot;
    }
    fonts.Use(style);
    return AdvanceOf(c, style);
  }
  int8_t glyphCache[3][128];
  bool glyphCacheReady = false;
  // True for a space and for units the font cannot show; Run may swallow such a unit at a line's
  // end. The cache has no bold or italic index because these do not change which glyphs a font
  // has.
  bool Glyphless(size_t run, char16_t c) {
    c = Shown(c);
    if (c == u' ') return true;
    const uint32_t style = styles[run];
    if (c < 128) {
      if (!glyphCacheReady) {
        std::fill(&glyphCache[0][0], &glyphCache[0][0] + 3 * 128, int8_t(-1));
        glyphCacheReady = true;
      }
      int8_t& slot = glyphCache[HtmlFontForStyle(style)][c];
      if (slot < 0) {
        fonts.Use(style);
        Glyph g;
        AdvanceOf(c, style, &g);
        slot = g.bits ? 0 : 1;
      }
      return slot != 0;
    }
    fonts.Use(style);
    Glyph g;
    AdvanceOf(c, style, &g);
    return g.bits == nullptr;
  }
  // The unit after (run, i), moving across runs; 0 at the end.
  bool NextPosition(size_t& run, size_t& i) const {
    ++i;
    // A loop rather than a single step, so that empty runs are passed over.
    while (run < RunCount() && i >= doc.runs[run].text.size()) {
      ++run;
      i = 0;
    }
    return run < RunCount();
  }
  char16_t At(size_t run, size_t i) const { return Shown(doc.runs[run].text[i]); }

  // The layout's tables, made once per layout on first use (after the
  // styles are known): where each run starts among all units, each unit as
  // shown and its advance, the advances summed up to each unit, the width
  // of the word from each unit on, and the next unit at which a line-start
  // walk has to look (a line feed, a break opportunity, a run's last unit).
  // A word measured from every unit of a long run of units without a glyph
  // would otherwise cost its whole length each time, and a centred or
  // right-aligned line started at each of them the same again.
  std::vector<size_t> runStart;
  std::vector<char16_t> units;
  std::vector<int32_t> advances;
  // One entry longer than the units, so the width of the units from g up to, but not including, h
  // is the difference of entries h and g.
  std::vector<int64_t> advancesBefore;
  std::vector<int32_t> wordFrom;
  std::vector<size_t> nextStop;
  bool tablesReady = false;

  void BuildTables() {
    tablesReady = true;
    const size_t count = RunCount();
    // The extra last entry holds the total, so run r covers the units from runStart[r] up to
    // runStart[r + 1] and the last run needs no special case.
    runStart.assign(count + 1, 0);
    size_t total = 0;
    for (size_t r = 0; r < count; ++r) {
      runStart[r] = total;
      total += doc.runs[r].text.size();
    }
    runStart[count] = total;
    units.resize(total);
    advances.resize(total);
    for (size_t r = 0, g = 0; r < count; ++r) {
      for (char16_t c : doc.runs[r].text) {
        units[g] = Shown(c);
        advances[g] = Advance(r, c);
        ++g;
      }
    }
    advancesBefore.assign(total + 1, 0);
    for (size_t g = 0; g < total; ++g) advancesBefore[g + 1] = advancesBefore[g] + advances[g];
    // From the end: a word stops before a space or a line feed, at the end
    // of the text, or after a unit that a break may follow.
    wordFrom.assign(total, 0);
    nextStop.assign(total, 0);
    // Carries the word width from the unit behind, also across run boundaries, so a word that
    // changes style halfway is measured whole. For "ab cd" with advances of 5, wordFrom becomes
    // 10, 5, 0, 10, 5 and nextStop 2, 2, 2, 4, 4.
    int64_t after = 0;
    for (size_t r = count; r-- > 0;) {
      for (size_t g = runStart[r + 1]; g-- > runStart[r];) {
        const char16_t c = units[g];
        const bool last = g + 1 == total;
        const bool breakAfter = !last && MayBreak(c, units[g + 1]);
        int64_t w = 0;
        if (c != u' ' && c != u'\n') w = advances[g] + (last || breakAfter ? 0 : after);
        after = w;
        wordFrom[g] = int32_t(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
        // A run's last unit is a stop because the next run may be aligned differently, which
        // LineStartX has to check.
        const bool stop = c == u'\n' || last || breakAfter || g + 1 == runStart[r + 1];
        nextStop[g] = stop ? g : nextStop[g + 1];
      }
    }
  }
  void EnsureTables() {
    if (!tablesReady) BuildTables();
  }
  // The width of the word from (run, i); a position past its run's end
  // stands for the next unit.
  int32_t WordWidth(size_t run, size_t i) {
    if (run >= RunCount() || i >= doc.runs[run].text.size()) {
      size_t r = run, k = i;
      if (r >= RunCount()) return 0;
      // NextPosition steps forward first, so the index goes back by one. For index 0 the unsigned
      // value wraps round and the step brings it back to 0.
      --k;
      if (!NextPosition(r, k)) return 0;
      run = r, i = k;
    }
    EnsureTables();
    return wordFrom[runStart[run] + i];
  }

  // Returns the start of the line beginning at (run, i), relative to the left edge. It adds up the
  // line as far as Run would fill it and places the rest of the width according to the alignment.
  int32_t LineStartX(size_t run, size_t i, int32_t available) {
    if (run >= RunCount()) return 0;
    if (i >= doc.runs[run].text.size()) {
      size_t k = i - 1;
      // Nothing follows, so the line is empty and starts at the last run's indent.
      if (!NextPosition(run, k)) return doc.runs[std::min(run, RunCount() - 1)].indent;
      i = k;
    }
    EnsureTables();
    const int32_t indent = doc.runs[run].indent;
    const size_t total = units.size();
    int64_t lineWidth = 0;
    size_t lastRun = run;
    size_t g = runStart[run] + i;
    bool entering = true;
    for (;;) {
      if (entering) {
        // A run on this line that is neither right-aligned nor centred makes the whole line start
        // at the first run's indent.
        if ((styles[run] & (kStyleRight | kStyleCentre)) == 0) return indent;
        lastRun = run;
        entering = false;
      }
      // The units before the next stop only add their advances.
      const size_t h = nextStop[g];
      lineWidth += advancesBefore[h] - advancesBefore[g];
      const char16_t c = units[h];
      if (c == u'\n') break;
      const int32_t advance = advances[h];
      const bool more = h + 1 < total;
      if (more && MayBreak(c, units[h + 1])) {
        // Matches the wrap test in Run: the line ends here if the next word would touch the right
        // edge. The two tests must stay alike, or aligned lines are placed for a width they do not
        // have.
        if (indent + lineWidth + advance + wordFrom[h + 1] >= available) break;
      }
      lineWidth += advance;
      if (!more) break;
      g = h + 1;
      if (g >= runStart[run + 1]) {
        while (g >= runStart[run + 1]) ++run;
        entering = true;
      }
    }
    int64_t offset = available - indent - lineWidth - 1;
    if (styles[lastRun] & kStyleRight) {
    } else {
      offset /= 2;
    }
    return indent + int32_t(std::max<int64_t>(offset, 0));
  }

  // Measures the run as one line, leaving out line feeds. It bypasses the advance cache, which
  // goes by the styles table, because the style to try is passed in.
  bool RunFits(size_t run, uint32_t style, int32_t available) {
    fonts.Use(style);
    int64_t w = 0;
    for (char16_t c : doc.runs[run].text) {
      if (c == u'\n') continue;
      w += AdvanceOf(Shown(c), style);
    }
    return w <= available;
  }

  // Needs left and right to be set. With kHtmlShrink, a run that is too wide loses the big style
  // and turns small if that is not enough; a run that was not big turns small at once. The result
  // is not measured again and may still be too wide.
  void PrepareStyles() {
    const size_t count = RunCount();
    styles.resize(count);
    for (size_t r = 0; r < count; ++r) {
      uint32_t style = doc.runs[r].style;
      if ((doc.flags & kHtmlShrink) && !RunFits(r, style, right - left)) {
        if (style & kStyleBig) {
          style &= ~uint32_t(kStyleBig);
          if (!RunFits(r, style, right - left)) style |= kStyleSmall;
        } else {
          style |= kStyleSmall;
        }
      }
      styles[r] = style;
    }
  }

  void Run() {
    PrepareStyles();
    const size_t count = RunCount();
    const bool singleLine = (doc.flags & kHtmlSingleLine) != 0;
    const bool wrap = (doc.flags & (kHtmlSingleLine | kHtmlNoWrap | kHtmlEllipsis)) == 0;
    const bool ellipsis = (doc.flags & kHtmlEllipsis) != 0;
    const int32_t available = right - left;
    int32_t lineTop = top;
    // A start other than 0 replaces the aligned start of the first line; later lines are aligned
    // as usual.
    int32_t lineLeft = startX ? startX : left + (count ? LineStartX(0, 0, available) : 0);
    int32_t x = lineLeft;
    int32_t index = 0;
    char16_t previous = 0;
    bool first = true;
    bool skipToLineFeed = false;
    // Ends the line; the next one starts with the unit at (r, k).
    auto newLineAt = [&](size_t current, size_t r, size_t k, bool more) {
      v.LineEnd(lineTop, x);
      lineTop += kHtmlLineHeight;
      lineLeft = left + (more ? LineStartX(r, k, available) : doc.runs[current].indent);
      x = lineLeft;
      // Working out the line start may have switched fonts, and visitors fetch glyphs from the
      // selected one.
      fonts.Use(styles[current]);
      v.NewLine(x, lineTop);
    };
    auto newLine = [&](size_t run, size_t i) {
      size_t r = run, k = i;
      const bool more = NextPosition(r, k);
      newLineAt(run, r, k, more);
    };
    for (size_t run = 0; run < count; ++run) {
      const std::u16string& text = doc.runs[run].text;
      const uint32_t style = styles[run];
      fonts.Use(style);
      v.RunBegin(run, style, x, lineTop);
      for (size_t i = 0; i < text.size(); ++i, ++index) {
        // Leaves without RunEnd or End, so a visitor that stops the walk must already have its
        // answer.
        if (v.Stop()) return;
        const char16_t c = Shown(text[i]);
        // Skipped units take no room and cause no events, but they still count in the index.
        if (index < skip) {
          previous = c;
          continue;
        }
        if (c == u'\n') {
          if (singleLine) {
            previous = c;
            continue;
          }
          // A line feed ends the part cut off by an ellipsis; the next line shows its text again.
          skipToLineFeed = false;
          v.Char(index, c, x, lineTop, 0, style, nullptr);
          if (!first) {
            newLine(run, i);
          } else {
            // The document's first line feed stays on the first line, which
            // then starts where the text after it is aligned.
            size_t r = run, k = i;
            if (NextPosition(r, k)) {
              lineLeft = left + LineStartX(r, k, available);
              x = lineLeft;
              fonts.Use(style);
            }
          }
          first = false;
          previous = c;
          continue;
        }
        first = false;
        if (skipToLineFeed) continue;
        fonts.Use(style);
        // Looks ahead at up to three units, stopping at a line feed or the end of the text. If
        // they would reach the right edge, dots replace the rest of the line: with right at 100, x
        // at 85 and three units of 5, the dots start here.
        if (ellipsis) {
          int64_t three = 0;
          size_t r = run, k = i;
          for (int n = 0; n < 3; ++n) {
            const char16_t d = At(r, k);
            if (d == u'\n') break;
            three += Advance(r, d);
            if (!NextPosition(r, k)) break;
          }
          fonts.Use(style);
          if (x + three >= right) {
            for (int n = 0; n < 3; ++n) {
              const int32_t advance = Advance(run, u'.');
              fonts.Use(style);
              // The dots share the index of the first unit they replace.
              v.Char(index, u'.', x, lineTop, advance, style, nullptr);
              x += advance;
            }
            skipToLineFeed = true;
            previous = c;
            continue;
          }
        }
        // Wraps ahead of a word that would reach the right edge. Requiring x > lineLeft puts at
        // least one unit on a line, so a word wider than the line runs over instead of producing
        // empty lines. The previous unit is remembered across runs, so a change of style does not
        // open a break.
        if (wrap && previous != 0 && previous != u'\n' && x > lineLeft &&
            MayBreak(previous, c) && x + WordWidth(run, i) >= right) {
          newLineAt(run, run, i, true);
        }
        const int32_t advance = Advance(run, c);
        // A space before a word that no longer fits is swallowed: it is reported as Hidden and the
        // word starts the next line. With right at 100, x at 70, a space of 5 and a word of 25,
        // the line ends here.
        if (wrap && x > lineLeft && Glyphless(run, c)) {
          size_t r = run, k = i;
          const bool more = NextPosition(r, k);
          const int32_t next = more ? WordWidth(r, k) : 0;
          fonts.Use(style);
          if (more && x + advance + next >= right) {
            v.Hidden(index, x, lineTop);
            newLine(run, i);
            previous = c;
            continue;
          }
        }
        // The measuring above may have selected the font of another run.
        fonts.Use(style);
        v.Char(index, c, x, lineTop, advance, style, nullptr);
        x += advance;
        previous = c;
      }
      v.RunEnd(run, x, lineTop);
    }
    v.End(x, lineTop);
  }
};

namespace {

// The walk is a template on the visitor type, so a method declared again in a derived visitor
// hides the empty one here without being virtual.
struct NullVisitor {
  bool Stop() const { return false; }
  void RunBegin(size_t, uint32_t, int32_t, int32_t) {}
  void Char(int32_t, char16_t, int32_t, int32_t, int32_t, uint32_t, const Glyph*) {}
  void Hidden(int32_t, int32_t, int32_t) {}
  void LineEnd(int32_t, int32_t) {}
  void NewLine(int32_t, int32_t) {}
  void RunEnd(size_t, int32_t, int32_t) {}
  void End(int32_t, int32_t) {}
};

// A line counts once something is placed on it, so a closing line feed
// adds no empty line.
struct MeasureVisitor : NullVisitor {
  int32_t widest = 0, lastTop = 0;
  void Char(int32_t, char16_t, int32_t, int32_t top, int32_t, uint32_t, const Glyph*) {
    lastTop = top;
  }
  void Hidden(int32_t, int32_t, int32_t top) { lastTop = top; }
  // The widest value is an x position, so it includes the left margin and any indent.
  void LineEnd(int32_t, int32_t x) { widest = std::max(widest, x); }
  void End(int32_t x, int32_t) { widest = std::max(widest, x); }
};

struct RenderVisitor : NullVisitor {
  CHtmlDocument& doc;
  uint16_t* pixels;
  int32_t pitch;
  GumpRect clip;
  int32_t scrollY;
  // The selection covers indexes from selLow up to, but not including, selHigh; equal ends select
  // nothing. Render fills in these fields and the length before the walk.
  int32_t selLow, selHigh, caret;
  int32_t length;
  uint16_t colour = 0, shadow = 0;
  int32_t link = -1;
  // The left edge of the current run's piece on this line, reset at a run's start and after a line
  // break.
  int32_t pieceX = 0;
  int32_t lastTop = 0;
  bool caretDrawn = false;
  bool use565 = IsUse565();

  RenderVisitor(CHtmlDocument& d, uint16_t* p, int32_t pt, GumpRect c, int32_t s)
      : doc(d), pixels(p), pitch(pt), clip(c), scrollY(s) {}

  void Put(int32_t x, int32_t y, uint16_t c) {
    if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
      pixels[size_t(y) * size_t(pitch) + size_t(x)] = c;
  }
  void Invert(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    x0 = std::max(x0, clip.left), y0 = std::max(y0, clip.top);
    x1 = std::min(x1, clip.right), y1 = std::min(y1, clip.bottom);
    // In 15-bit mode the unused top bit stays clear. Inverting the same pixels twice restores
    // them.
    const uint16_t mask = use565 ? 0xFFFF : 0x7FFF;
    for (int32_t y = y0; y < y1; ++y) {
      uint16_t* row = pixels + size_t(y) * size_t(pitch);
      for (int32_t x = x0; x < x1; ++x) row[x] = uint16_t(~row[x] & mask);
    }
  }
  // A link broken over several lines gets one rectangle for each line. They are in surface
  // coordinates with the scroll applied, so they match the image just drawn, and lines outside the
  // clip count towards the limit as well.
  void RecordPiece(int32_t x, int32_t top) {
    if (link < 0) return;
    HtmlLink& l = doc.links[size_t(link)];
    if (l.areas.size() >= size_t(kHtmlMaxLinkAreas)) return;
    l.areas.push_back(GumpRect{pieceX, top, std::min(x, clip.right), top + kHtmlLineHeight});
  }
  void RunBegin(size_t run, uint32_t, int32_t x, int32_t top) {
    const HtmlRun& r = doc.runs[run];
    // A link index outside the table is treated as no link, which protects the lookups below.
    link = (r.link >= 0 && size_t(r.link) < doc.links.size()) ? r.link : -1;
    int32_t c = r.colour;
    if (link >= 0 && (r.style & kStyleLink)) {
      const HtmlLink& l = doc.links[size_t(link)];
      c = (l.visited || g_VisitedLinks.Contains(l.href)) ? doc.visitedColour : doc.linkColour;
    }
    if (c < 0) c = doc.textColour;
    colour = uint16_t(c);
    // Halves the three 5-bit channels at once; the mask removes the bit each channel would pass to
    // the one below. 0x7FFF becomes 0x3DEF, so 31 turns into 15.
    shadow = uint16_t((c >> 1) & 0x3DEF);
    // The first run of a link sets the anchor's y. Adding the scroll makes it a content position,
    // whatever part was in view.
    if (link >= 0 && doc.links[size_t(link)].y == -1) doc.links[size_t(link)].y = top + scrollY;
    pieceX = x;
  }
  void LineEnd(int32_t top, int32_t x) { RecordPiece(x, top); }
  void NewLine(int32_t x, int32_t) { pieceX = x; }
  void RunEnd(size_t, int32_t x, int32_t top) {
    RecordPiece(x, top);
    link = -1;
  }
  void DrawCaret(int32_t x, int32_t top) {
    // One caret per rendering: ellipsis dots share an index, and the guard keeps the caret at the
    // first of them.
    if (caretDrawn) return;
    caretDrawn = true;
    Invert(x, top, x + 1, top + kHtmlLineHeight);
  }
  void Char(int32_t index, char16_t c, int32_t x, int32_t top, int32_t advance, uint32_t style,
            const Glyph* g) {
    lastTop = top;
    const bool selected = index >= selLow && index < selHigh;
    if (c == u'\n') {
      // A line feed has no advance, so a selected one is shown as a block 8 pixels wide.
      if (selected) Invert(x, top, x + 8, top + kHtmlLineHeight);
      if (index == caret && !selected) DrawCaret(x, top);
      return;
    }
    // Lines outside the clip skip the glyph lookup; their positions are still tracked for the
    // height and the link areas.
    if (top + kHtmlLineHeight > clip.top && top < clip.bottom) {
      Glyph glyph;
      if (g) {
        glyph = *g;
      } else {
        glyph.bits = GetUnicodeGlyph(c, glyph.xOffset, glyph.yOffset, glyph.width, glyph.height);
      }
      if (glyph.bits) DrawGlyph(glyph, x, top, style);
    }
    if (HtmlStyleUnderline(style))
      for (int32_t k = 0; k < advance; ++k) Put(x + k, top + kHtmlUnderlineRow, colour);
    // Inverts after the glyph and underline are drawn, so both are part of the highlight.
    if (selected) Invert(x, top, x + advance, top + kHtmlLineHeight);
    if (index == caret && !selected) DrawCaret(x, top);
  }
  // A swallowed space keeps its index, so the caret can still stand at it.
  void Hidden(int32_t index, int32_t x, int32_t top) {
    lastTop = top;
    if (index == caret && !(index >= selLow && index < selHigh)) DrawCaret(x, top);
  }
  void End(int32_t x, int32_t top) {
    // The position behind the last unit has no Char event, so its caret is drawn when the walk
    // ends.
    if (caret >= 0 && caret == length) DrawCaret(x, top);
  }
  void DrawGlyph(const Glyph& g, int32_t x, int32_t top, uint32_t style) {
    const bool bold = HtmlStyleBold(style), italic = HtmlStyleItalic(style);
    const bool outline = (doc.flags & (kHtmlOutlineRightBelow | kHtmlOutlineAround)) != 0;
    const bool around = (doc.flags & kHtmlOutlineAround) != 0;
    const bool edge = GetTextShadow();
    // Rows are padded to whole bytes, so a glyph 9 pixels wide takes 2 bytes for each row. The
    // leftmost pixel is the highest bit: column 10 is bit 0x20 of the second byte.
    const int32_t rowBytes = (g.width + 7) / 8;
    auto bit = [&](int32_t r, int32_t col) {
      if (r < 0 || col < 0 || col >= g.width) return false;
      return (g.bits[size_t(r) * size_t(rowBytes) + size_t(col >> 3)] & (0x80 >> (col & 7))) != 0;
    };
    for (int32_t r = 0; r < g.height; ++r) {
      const int32_t py = top + g.yOffset + r;
      // Slants the glyph by one pixel for every two rows above the last: with 12 rows the top one
      // moves right by 5 and the bottom one by 0.
      const int32_t shift = italic ? (g.height - r - 1) / 2 : 0;
      bool firstPixel = true;
      for (int32_t col = 0; col < g.width; ++col) {
        if (!bit(r, col)) continue;
        const int32_t px = x + g.xOffset + col + shift;
        if (outline) {
          // The right and lower outline are written first and overdrawn where the glyph goes on.
          // The left and upper neighbours have already been drawn, so they are outlined just where
          // the glyph has no pixel.
          Put(px + 1, py, 1);
          Put(px, py + 1, 1);
          if (around && !bit(r, col - 1)) Put(px - 1, py, 1);
          if (around && !bit(r - 1, col)) Put(px, py - 1, 1);
        }
        // With the text shadow on, the first set pixel of each row takes the darker colour.
        const uint16_t c = (edge && firstPixel) ? shadow : colour;
        firstPixel = false;
        Put(px, py, c);
        if (bold) Put(px + 1, py, c);
      }
    }
  }
};

// Limits the clip to the surface and keeps right and bottom from falling below left and top. The
// pixel writes rely on this, as they compare with the clip and not with the surface size.
GumpRect ClampClip(const GumpRect* clip, int32_t pitch, int32_t height) {
  GumpRect r{0, 0, pitch, height};
  if (clip) {
    r.left = std::clamp(clip->left, 0, pitch);
    r.top = std::clamp(clip->top, 0, height);
    r.right = std::clamp(clip->right, r.left, pitch);
    r.bottom = std::clamp(clip->bottom, r.top, height);
  }
  return r;
}

}  // namespace

namespace {

struct HitVisitor : NullVisitor {
  bool Stop() const { return done; }
  // The result is the index found so far, -1 for none; targetFirst is the index at which the
  // target line begins.
  int32_t px = 0, targetLine = 0, line = 0, result = -1, targetFirst = 0, nextIndex = 0;
  bool done = false, seen = false;
  void Char(int32_t index, char16_t c, int32_t x, int32_t, int32_t advance, uint32_t,
            const Glyph*) {
    nextIndex = index + 1;
    if (done || line != targetLine) return;
    const bool firstOnLine = !seen;
    seen = true;
    // A point left of the line's first unit gives that unit, and a line feed takes what lies
    // beyond the text. With "ab" starting at 10 and advances of 6, x 17 gives index 1; x 30
    // matches neither and gives 2, the place after the last unit seen.
    if ((firstOnLine && px < x) || c == u'\n' || px < x + advance) {
      result = index;
      done = true;
      return;
    }
    result = index + 1;
  }
  void Hidden(int32_t index, int32_t x, int32_t, int32_t = 0) {
    nextIndex = index + 1;
    if (done || line != targetLine) return;
    if (!seen && px < x) result = index;
    // The swallowed space is the last unit of its line, so a point beyond the visible text lands
    // on it and not on the next line's first unit.
    result = index;
    done = true;
  }
  void NewLine(int32_t, int32_t) {
    if (line == targetLine && result >= 0) done = true;
    ++line;
    if (line == targetLine) targetFirst = nextIndex;
  }
  void End(int32_t, int32_t) {
    // Without a hit, a target line that was reached but is empty gives its first index, and a
    // point below the last line gives the end of the text.
    if (!done && result < 0) result = line >= targetLine ? targetFirst : nextIndex;
  }
};

struct PointVisitor : NullVisitor {
  int32_t target = 0, x = 0, y = 0;
  bool found = false;
  bool Stop() const { return found; }
  void Char(int32_t index, char16_t, int32_t cx, int32_t top, int32_t, uint32_t, const Glyph*) {
    if (!found && index == target) x = cx, y = top, found = true;
  }
  void Hidden(int32_t index, int32_t cx, int32_t top) {
    if (!found && index == target) x = cx, y = top, found = true;
  }
  void End(int32_t cx, int32_t top) {
    // An index past the last unit maps to where the text ends, which is where the caret stands
    // there.
    if (!found) x = cx, y = top;
  }
};

// The single queries have no line edges to shrink against, so they take the runs' own styles in
// place of PrepareStyles.
template <class V>
void UnshrunkStyles(HtmlLayout<V>& layout) {
  layout.styles.clear();
  for (const HtmlRun& r : layout.doc.runs) layout.styles.push_back(r.style);
}

}  // namespace

int32_t CHtmlDocument::Render(uint16_t* pixels, int32_t pitch, int32_t height,
                              const GumpRect* clip, int32_t scrollY, int32_t caret,
                              int32_t selectionEnd, bool fillBackground) {
  // Link areas are dropped ahead of the early returns, so a failed rendering leaves none from an
  // older image.
  for (HtmlLink& link : links) {
    link.areas.clear();
    link.y = -1;
  }
  if (!pixels || pitch <= 0 || height <= 0) return 0;
  const GumpRect c = ClampClip(clip, pitch, height);
  if (fillBackground)
    for (int32_t y = c.top; y < c.bottom; ++y)
      std::fill(pixels + size_t(y) * size_t(pitch) + size_t(c.left),
                pixels + size_t(y) * size_t(pitch) + size_t(c.right), uint16_t(backgroundColour));
  if (!AreUnicodeFontsLoaded()) LoadUnicodeFonts();
  if (!AreUnicodeFontsLoaded()) return 0;
  RenderVisitor v(*this, pixels, pitch, c, scrollY);
  v.caret = caret;
  v.selLow = v.selHigh = -1;
  // A selection needs both ends; if either is -1, nothing is highlighted.
  if (caret >= 0 && selectionEnd >= 0) {
    v.selLow = std::min(caret, selectionEnd);
    v.selHigh = std::max(caret, selectionEnd);
  }
  v.length = TotalLength();
  HtmlLayout<RenderVisitor> layout{*this, v};
  layout.left = c.left + marginLeft;
  layout.right = c.right - marginRight;
  // Scrolling moves the first line up, and the clip hides what lies above it.
  layout.top = c.top + marginTop - scrollY;
  v.lastTop = layout.top;
  layout.Run();
  // Subtracting layout.top takes the scroll out again. Three lines with top and bottom margins of
  // 4 give 4 + 36 + 18 + 4 = 62, and an empty document still counts as one line.
  return marginTop + (v.lastTop + kHtmlLineHeight - layout.top) + marginBottom;
}

void CHtmlDocument::Measure(int32_t width, int32_t& outWidth, int32_t& outHeight, int32_t startX,
                            int32_t skipCount, bool asAsterisks) {
  if (!AreUnicodeFontsLoaded()) LoadUnicodeFonts();
  MeasureVisitor v;
  HtmlLayout<MeasureVisitor> layout{*this, v};
  layout.left = marginLeft;
  layout.right = width - marginRight;
  layout.top = marginTop;
  layout.startX = startX;
  layout.skip = skipCount;
  layout.asterisks = asAsterisks;
  v.lastTop = marginTop;
  layout.Run();
  outWidth = v.widest;
  outHeight = v.lastTop + kHtmlLineHeight + marginBottom;
}

int32_t CHtmlDocument::IndexAtPoint(int32_t x, int32_t y, const GumpRect& textRect,
                                    int32_t scrollY) {
  if (flags & kHtmlReadOnly) return -1;
  const int32_t top = textRect.top + marginTop - scrollY;
  if (y < top) return -1;
  HitVisitor v;
  v.px = x;
  v.targetLine = (y - top) / kHtmlLineHeight;
  HtmlLayout<HitVisitor> layout{*this, v};
  layout.left = textRect.left + marginLeft;
  layout.right = textRect.right - marginRight;
  layout.top = top;
  layout.firstRunOnly = true;
  layout.Run();
  return v.result;
}

// Uses the same margins and scroll as Render, so the point is the top left corner of the caret as
// drawn. Without runs it is the start of the first line.
void CHtmlDocument::PointOfIndex(int32_t index, int32_t& outX, int32_t& outY,
                                 const GumpRect& textRect, int32_t scrollY) {
  PointVisitor v;
  v.target = index;
  HtmlLayout<PointVisitor> layout{*this, v};
  layout.left = textRect.left + marginLeft;
  layout.right = textRect.right - marginRight;
  layout.top = textRect.top + marginTop - scrollY;
  v.x = layout.left;
  v.y = layout.top;
  layout.firstRunOnly = true;
  layout.Run();
  outX = v.x;
  outY = v.y;
}

// Builds a new layout with its tables on each call, so the cost grows with the whole text and not
// with the line asked for.
int32_t CHtmlDocument::LineStartX(int32_t run, int32_t position, int32_t available) {
  if (run < 0 || size_t(run) >= runs.size() || position < 0) return 0;
  NullVisitor v;
  HtmlLayout<NullVisitor> layout{*this, v};
  UnshrunkStyles(layout);
  return layout.LineStartX(size_t(run), size_t(position), available);
}

int32_t CHtmlDocument::WordWidth(int32_t run, int32_t position) {
  if (run < 0 || size_t(run) >= runs.size() || position < 0) return 0;
  NullVisitor v;
  HtmlLayout<NullVisitor> layout{*this, v};
  UnshrunkStyles(layout);
  return layout.WordWidth(size_t(run), size_t(position));
}

bool CHtmlDocument::RunFits(int32_t run, uint32_t style, int32_t available) {
  // An unknown run counts as fitting, as there is nothing to shrink.
  if (run < 0 || size_t(run) >= runs.size()) return true;
  NullVisitor v;
  HtmlLayout<NullVisitor> layout{*this, v};
  UnshrunkStyles(layout);
  return layout.RunFits(size_t(run), style, available);
}
