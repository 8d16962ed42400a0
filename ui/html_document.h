// Rich text: a UTF-16 text in a small HTML dialect, parsed once into styled
// runs and links, laid out and drawn into a 16-bit surface, and mapped
// between points and character positions for the editable text field.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gump_image.h"

class UnitMarks;

inline constexpr int32_t kHtmlMaxRuns = 2000;
inline constexpr int32_t kHtmlMaxLinks = 500;
inline constexpr int32_t kHtmlMaxLinkAreas = 50;
inline constexpr int32_t kHtmlLineHeight = 18;
inline constexpr int32_t kHtmlUnderlineRow = 14;
inline constexpr int32_t kHtmlMaxMargin = 4096;
// Attribute values, NAME and HREF keep at most this many units.
inline constexpr size_t kHtmlMaxValue = 255;

// Document and view flags.
enum HtmlFlags : uint32_t {
  kHtmlSingleLine = 0x0001,
  kHtmlReadOnly = 0x0002,
  kHtmlNoScrollBar = 0x0004,
  kHtmlNoWrap = 0x0008,
  kHtmlEllipsis = 0x0010,
  kHtmlPlainText = 0x0020,
  kHtmlNoLinks = 0x0040,
  kHtmlNoFrame = 0x0080,
  kHtmlShrink = 0x0100,
  kHtmlNotifyParent = 0x0200,
  kHtmlFirstRunOnly = 0x0400,
  kHtmlAllBold = 0x0800,
  kHtmlAllItalic = 0x1000,
  kHtmlFrameArt = 0x2000,
  kHtmlOutlineRightBelow = 0x4000,
  kHtmlOutlineAround = 0x8000,
};

// Style bits of a run (the Unicode font functions read the same word).
enum HtmlStyle : uint32_t {
  kStyleSmall = 0x00002,
  kStyleBig = 0x00004,
  kStyleItalic = 0x00008,
  kStyleBold = 0x00010,
  kStyleUnderline = 0x00020,
  kStyleEm = 0x00040,
  kStyleStrong = 0x00080,
  kStyleH1 = 0x00100,
  kStyleH6 = 0x02000,
  kStyleHeadings = 0x03F00,
  kStyleRight = 0x04000,
  kStyleCentre = 0x08000,
  kStyleLink = 0x10000,
};

struct HtmlRun {
  std::u16string text;  // a line feed inside ends a line
  int32_t colour = -1;  // -1: the document's text colour
  uint32_t style = 0;
  int32_t link = -1;
  int32_t indent = 0;
};

struct HtmlLink {
  std::u16string name;
  std::u16string href;
  uint8_t internal = 0;
  uint8_t visited = 0;
  int32_t y = -1;                // first line's top in the unscrolled image
  std::vector<GumpRect> areas;   // as last drawn, at most 50
};

// The visited-link list shared by every document.
struct VisitedLinkList {
  std::u16string slots[kHtmlMaxLinks];
  uint32_t counter = 0;
  int32_t historyPosition = -1;
  void Store(std::u16string_view href);
  bool Contains(std::u16string_view href) const;
  void Clear();
};
extern VisitedLinkList g_VisitedLinks;

class CHtmlDocument {
 public:
  CHtmlDocument(std::u16string_view text, uint32_t flags, int32_t defaultColour);
  ~CHtmlDocument();
  CHtmlDocument(const CHtmlDocument&) = delete;
  CHtmlDocument& operator=(const CHtmlDocument&) = delete;

  int32_t marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
  int32_t textColour = 0;
  int32_t backgroundColour = 0;
  int32_t linkColour = 0;
  int32_t visitedColour = 0x7C00;
  uint32_t flags = 0;
  std::u16string title = u"VELTRA ONLINE";
  std::vector<HtmlRun> runs;
  std::vector<HtmlLink> links;

  void Clear();
  // Appends the units [first, last); false when refused (bad range or 2000
  // runs exist).
  bool AddRun(const char16_t* first, const char16_t* last, uint32_t style, int32_t colour,
              int32_t link, int32_t indent);

  // -1 (nothing for the caller), 0 / 1: an external / internal href in
  // hrefOut, or the y of the anchor the href names.
  int32_t ActivateLinkAt(int32_t x, int32_t y, std::u16string& hrefOut);

  // Draws inside the clip (null: the whole surface); the content height.
  int32_t Render(uint16_t* pixels, int32_t pitch, int32_t height, const GumpRect* clip,
                 int32_t scrollY, int32_t caret, int32_t selectionEnd, bool fillBackground);
  void Measure(int32_t width, int32_t& outWidth, int32_t& outHeight, int32_t startX = 0,
               int32_t skipCount = 0, bool asAsterisks = false);
  // Caret mapping over the first run of an editable document.
  int32_t IndexAtPoint(int32_t x, int32_t y, const GumpRect& textRect, int32_t scrollY);
  void PointOfIndex(int32_t index, int32_t& outX, int32_t& outY, const GumpRect& textRect,
                    int32_t scrollY);

  // Layout helpers: run and position within the run.
  int32_t LineStartX(int32_t run, int32_t position, int32_t available);
  int32_t WordWidth(int32_t run, int32_t position);
  bool RunFits(int32_t run, uint32_t style, int32_t available);

  // The text of the first run (the editable text), empty without runs.
  std::u16string& EditText();
  int32_t TotalLength() const;

  template <class Visitor>
  friend struct HtmlLayout;

 private:
  // Reads the title and the body's attributes; the body's text. `marks`
  // holds the text's "<" and "\\" units.
  std::u16string_view ParseHead(std::u16string_view text, const UnitMarks& marks);
  // The body's text starts `offset` units into the text `marks` were made
  // of. With `headUnread` the text is the whole text, parsed before the head:
  // false when a "<" in it may open a head tag, and the runs and links are
  // then to be dropped.
  bool ParseBody(std::u16string_view text, const UnitMarks& marks, size_t offset,
                 bool headUnread);
};

// The font index (0 large, 1 normal, 2 small) and effects of a style word.
inline int32_t HtmlFontForStyle(uint32_t style) {
  if (style & 0x0002) return 2;
  if (style & (0x0004 | 0x0100 | 0x0200 | 0x0400)) return 0;
  return 1;
}
inline bool HtmlStyleBold(uint32_t s) {
  return (s & (0x0010 | 0x0080 | 0x0100 | 0x0200 | 0x0800)) != 0;
}
inline bool HtmlStyleItalic(uint32_t s) { return (s & (0x0008 | 0x0040 | 0x1000)) != 0; }
inline bool HtmlStyleUnderline(uint32_t s) { return (s & (0x0020 | 0x0100 | 0x10000)) != 0; }

// The help links: "?TOPIC<n>" and "?FORCETOPIC<n>" open help topic n (forced
// for the second form), any other "?" link goes to the open context help
// window. The services register both; unset, such a link does nothing.
void SetHelpTopicLinkHandler(void (*handler)(int32_t topic, bool force));
void SetHelpLinkHandler(void (*handler)(std::u16string_view href));

// Parses outside bytes (UTF-16LE) as a document; for fuzzing and tests.
void ParseHtmlBytes(std::span<const uint8_t> bytes, uint32_t flags);

// Text shown as it stands in a view that parses markup: a backslash goes
// before each "<" and each backslash.
std::u16string EscapeHtmlText(std::u16string_view text);
