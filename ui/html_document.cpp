#include "ui/html_document.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ui/draw.h"
#include "ui/unicode_font.h"
#include "ui/unit_scan.h"

VisitedLinkList g_VisitedLinks;

namespace {

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// The unit at text[at] in upper case (A-Z only); 0 past the end, which no
// word begins with.
char16_t UpperAt(std::u16string_view text, size_t at) {
  return at < text.size() ? Upper(text[at]) : u'\0';
}

// True when text[at..] begins with the ASCII word (capitals, digits and
// signs), ignoring A-Z case.
bool StartsWithWord(std::u16string_view text, size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Upper(text[at + i]) != char16_t(word[i])) return false;
  return true;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

size_t FindFrom(std::u16string_view text, size_t from, char16_t c) {
  if (from >= text.size()) return std::u16string::npos;
  // A tag's ">" is mostly a few units on: looked for one by one first.
  const size_t near = std::min(text.size(), from + 8);
  for (size_t k = from; k < near; ++k)
    if (text[k] == c) return k;
  const size_t at = FindEitherUnit(text.data(), text.size(), near, c, c);
  return at < text.size() ? at : std::u16string::npos;
}

// A decimal number at text[at] (digits only, saturating); -1 when none.
int64_t ReadDecimal(std::u16string_view text, size_t at, size_t* end = nullptr) {
  if (at >= text.size() || text[at] < u'0' || text[at] > u'9') return -1;
  int64_t value = 0;
  size_t i = at;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), INT32_MAX);
  if (end) *end = i;
  return value;
}

// A colour name or number at text[at] in 0..0x7FFF, else -1.
int32_t ReadColourValue(std::u16string_view text, size_t at) {
  const std::u16string_view rest = text.substr(at);
  int32_t value = ParseUnicodeColorName(rest);
  if (value < 0) value = ParseColorNumber(rest);
  return (value >= 0 && value <= 0x7FFF) ? value : -1;
}

// The value between the next two double quotes from `at` (a backslash
// escapes the next unit), at most 255 units kept; the scan stops at the end
// of the text. Returns the position after the value.
size_t ReadQuoted(std::u16string_view text, size_t at, std::u16string& out) {
  out.clear();
  size_t i = FindFrom(text, at, u'"');
  if (i == std::u16string::npos) return text.size();
  for (++i; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'"') return i + 1;
    if (c == u'\\' && i + 1 < text.size()) c = text[++i];
    if (out.size() < kHtmlMaxValue) out.push_back(c);
  }
  return text.size();
}

struct Level {
  uint32_t style = 0;
  int32_t colour = -1;
  int32_t link = -1;
  int32_t indent = 0;
  std::string_view closingName;
};

struct TagName {
  std::string_view name;
  int kind;
};
enum TagKind { kBaseFont, kStrong, kCenter, kSmall, kBig, kDiv, kBq, kBr, kEm, kHeading, kB, kI,
               kU, kP, kA, kClose };
// Grouped by first letter; within a group a longer name comes before its
// prefix, and the first that matches is the tag.
constexpr TagName kTags[] = {
    {"BASEFONT", kBaseFont}, {"BIG", kBig}, {"BQ", kBq}, {"BR", kBr}, {"B", kB},
    {"STRONG", kStrong},     {"SMALL", kSmall},
    {"CENTER", kCenter},     {"DIV", kDiv},     {"EM", kEm},
    {"H1", kHeading},        {"H2", kHeading},  {"H3", kHeading},  {"H4", kHeading},
    {"H5", kHeading},        {"H6", kHeading},
    {"I", kI},               {"U", kU},         {"P", kP},         {"A", kA},
    {"/", kClose},
};

// The tags of each first unit below 128: where their group begins and ends,
// and the second units ('0'..'Z', bit 0 for '0') of its longer names.
struct TagGroup {
  uint8_t begin = 0, end = 0;
  uint64_t seconds = 0;
};
constexpr std::array<TagGroup, 128> kTagGroups = [] {
  std::array<TagGroup, 128> groups{};
  for (size_t t = 0; t < std::size(kTags); ++t) {
    const std::string_view name = kTags[t].name;
    TagGroup& g = groups[size_t(name[0])];
    if (g.begin != g.end && g.end != t) throw "the tags of one letter stand together";
    if (g.begin == g.end) g.begin = uint8_t(t);
    g.end = uint8_t(t + 1);
    if (name.size() > 1) {
      if (name[1] < '0' || name[1] > 'Z') throw "a second unit in '0'..'Z'";
      g.seconds |= uint64_t{1} << (name[1] - '0');
    }
  }
  return groups;
}();

// The first tag whose name the text at `at` begins with; `first` is the
// unit there in upper case. When no longer name of the group has the
// text's second unit, only a one-letter name (the group's last) can match:
// the common "<B>" and "</B>" need no comparison at all.
const TagName* FindTag(std::u16string_view text, size_t at, char16_t first) {
  if (first >= 128) return nullptr;
  const TagGroup g = kTagGroups[first];
  if (g.begin == g.end) return nullptr;
  const char16_t second = UpperAt(text, at + 1);
  if (second >= u'0' && second <= u'Z' && (g.seconds >> (second - u'0') & 1)) {
    for (size_t t = g.begin; t < g.end; ++t) {
      const std::string_view name = kTags[t].name;
      if (name.size() == 1) return &kTags[t];
      if (char16_t(name[1]) == second && StartsWithWord(text, at + 2, name.substr(2)))
        return &kTags[t];
    }
    return nullptr;
  }
  const TagName& last = kTags[g.end - 1];
  return last.name.size() == 1 ? &last : nullptr;
}

// True when the "<" at text[at] may open the title's or the body's tag (or
// close one): "TI" or "BO" in either case follows, after a "/" or not. A
// unit with bit 5 set is "t", "i", "b" or "o" only when it was that letter
// in either case.
inline bool MayOpenHeadTag(std::u16string_view text, size_t at) {
  size_t name = at + 1;
  if (name < text.size() && text[name] == u'/') ++name;
  if (name + 2 > text.size()) return false;
  const char16_t first = text[name] | 0x20, second = text[name + 1] | 0x20;
  return (first == u't' && second == u'i') || (first == u'b' && second == u'o');
}

// True when a "<" in text[from, end) may open a head tag; escapes are not
// followed, which can only find more. `text` starts `offset` units into the
// marked text.
bool HeadTagsWithin(std::u16string_view text, const UnitMarks& marks, size_t offset, size_t from,
                    size_t end) {
  for (size_t at = marks.Next(offset + from, offset + end); at < offset + end;
       at = marks.Next(at + 1, offset + end))
    if (text[at - offset] == u'<' && MayOpenHeadTag(text, at - offset)) return true;
  return false;
}

}  // namespace

void VisitedLinkList::Store(std::u16string_view href) {
  historyPosition = int32_t(counter) - 1;
  slots[counter % kHtmlMaxLinks] = std::u16string(href);
  ++counter;
}

bool VisitedLinkList::Contains(std::u16string_view href) const {
  const uint32_t stored = std::min<uint32_t>(counter, kHtmlMaxLinks);
  for (uint32_t i = 0; i < stored; ++i)
    if (EqualNoCase(slots[i], href)) return true;
  return false;
}

void VisitedLinkList::Clear() {
  for (auto& s : slots) s.clear();
  counter = 0;
  historyPosition = -1;
}


CHtmlDocument::CHtmlDocument(std::u16string_view text, uint32_t flags_, int32_t defaultColour)
    : textColour(defaultColour), linkColour(RgbToPixel(200, 200, 255)), flags(flags_) {
  // The parse reads the caller's text in place; an empty text still has a
  // place for its one empty run.
  static constexpr char16_t kNoUnits[1] = {};
  if (!text.data()) text = std::u16string_view(kNoUnits, 0);
  if (flags & kHtmlPlainText) {
    AddRun(text.data(), text.data() + text.size(), 0, -1, -1, 0);
    return;
  }
  // Both passes step from one "<" or backslash to the next: the places are
  // found once for the two.
  const UnitMarks marks(text.data(), text.size(), u'<', u'\\');
  if (flags & kHtmlNoLinks) {
    ParseBody(text, marks, 0, false);
    return;
  }
  // Most texts have neither a title nor a body tag, and then the head would
  // read nothing and leave the whole text to the body. So the body is parsed
  // first, watching for a "<" that may open such a tag; only when it meets
  // one does the head come first after all, and the body is parsed anew.
  if (ParseBody(text, marks, 0, true)) return;
  Clear();
  const std::u16string_view body = ParseHead(text, marks);
  ParseBody(body, marks, size_t(body.data() - text.data()), false);
}

CHtmlDocument::~CHtmlDocument() { Clear(); }

void CHtmlDocument::Clear() {
  runs.clear();
  links.clear();
}

bool CHtmlDocument::AddRun(const char16_t* first, const char16_t* last, uint32_t style,
                           int32_t colour, int32_t link, int32_t indent) {
  if (!first || !last || last < first || runs.size() >= size_t(kHtmlMaxRuns)) return false;
  if (flags & kHtmlAllBold)
    style |= kStyleBold;
  else if (flags & kHtmlAllItalic)
    style |= kStyleItalic;
  runs.push_back(
      HtmlRun{std::u16string(first, size_t(last - first)), colour, style, link, indent});
  return true;
}

std::u16string_view CHtmlDocument::ParseHead(std::u16string_view text, const UnitMarks& marks) {
  size_t bodyStart = 0, bodyEnd = text.size();
  bool haveBody = false;
  size_t titleStart = std::u16string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    i = marks.Next(i);
    if (i >= text.size()) break;
    const char16_t c = text[i];
    if (c == u'\\') {
      ++i;
      continue;
    }
    // Only the title's and the body's tags matter here, and the two units
    // after the "<" (or after "</") rule out any other tag at once.
    if (!MayOpenHeadTag(text, i)) continue;
    if (StartsWithWord(text, i + 1, "TITLE")) {
      const size_t gt = FindFrom(text, i, u'>');
      if (gt == std::u16string::npos) break;
      titleStart = gt + 1;
      i = gt;
    } else if (StartsWithWord(text, i + 1, "/TITLE")) {
      if (titleStart != std::u16string::npos && titleStart <= i) {
        title.assign(text.substr(titleStart, std::min(i - titleStart, kHtmlMaxValue)));
        titleStart = std::u16string::npos;
      }
    } else if (StartsWithWord(text, i + 1, "BODY")) {
      const size_t gt = FindFrom(text, i, u'>');
      const size_t end = gt == std::u16string::npos ? text.size() : gt;
      static constexpr std::string_view kNames[] = {"TEXT",      "BGCOLOR",      "LINK",
                                                    "VLINK",     "TOPMARGIN",    "BOTTOMMARGIN",
                                                    "LEFTMARGIN", "RIGHTMARGIN"};
      int pending = -1;
      for (size_t p = i + 5; p < end;) {
        int found = -1;
        for (int n = 0; n < 8 && found < 0; ++n)
          if (StartsWithWord(text, p, kNames[n])) found = n;
        if (found >= 0) {
          pending = found;
          p += kNames[found].size();
          continue;
        }
        if (pending >= 0 && pending < 4) {
          const int32_t value = ReadColourValue(text, p);
          if (value >= 0) {
            int32_t* targets[] = {&textColour, &backgroundColour, &linkColour, &visitedColour};
            *targets[pending] = value;
            pending = -1;
          }
        } else if (pending >= 4) {
          size_t numberEnd = p;
          const int64_t value = ReadDecimal(text, p, &numberEnd);
          if (value >= 0) {
            int32_t* targets[] = {&marginTop, &marginBottom, &marginLeft, &marginRight};
            *targets[pending - 4] = int32_t(std::min<int64_t>(value, kHtmlMaxMargin));
            pending = -1;
            p = numberEnd;
            continue;
          }
        }
        ++p;
      }
      haveBody = true;
      bodyStart = end == text.size() ? text.size() : end + 1;
      bodyEnd = text.size();
      i = end;
    } else if (StartsWithWord(text, i + 1, "/BODY")) {
      if (haveBody && i >= bodyStart) {
        bodyEnd = i;
        break;
      }
    }
  }
  return haveBody ? text.substr(bodyStart, bodyEnd - bodyStart) : text;
}

// The tag parser. The nesting of elements is kept in an explicit stack of
// levels on the heap, so deeply nested server text cannot exhaust the
// call stack.
bool CHtmlDocument::ParseBody(std::u16string_view text, const UnitMarks& marks, size_t offset,
                              bool headUnread) {
  std::vector<Level> stack;
  stack.push_back(Level{});
  runs.reserve(std::min<size_t>(text.size() / 16 + 4, kHtmlMaxRuns));
  const char16_t* base = text.data();
  size_t start = 0;  // first unit of the pending run
  // The pending run begins with the ">" of a tag that ends a line: it reads
  // as a line feed.
  bool startFeed = false;
  // The run up to `end`; with `endFeed` the unit at `end` (the "<" of a
  // closing tag that ends a line) joins it as a line feed.
  auto emit = [&](size_t end, bool endFeed = false) {
    const Level& l = stack.back();
    if (!AddRun(base + start, base + end + (endFeed ? 1 : 0), l.style, l.colour, l.link, l.indent))
      return;
    std::u16string& units = runs.back().text;
    if (startFeed && !units.empty()) units.front() = u'\n';
    if (endFeed) units.back() = u'\n';
  };
  // The first "<" or backslash at or after a place of the body (its size
  // when none). The places asked for never go back, so the last answer
  // stands while the place has not passed it.
  size_t mark = marks.Next(offset, offset + text.size()) - offset;
  auto nextMark = [&](size_t from) {
    if (from > mark) mark = marks.Next(offset + from, offset + text.size()) - offset;
    return mark;
  };
  for (size_t i = mark; i < text.size(); i = nextMark(i)) {
    if (text[i] == u'\\') {
      i += 2;
      continue;
    }
    size_t gt = FindFrom(text, i + 1, u'>');  // text[i] is the "<"
    if (gt == std::u16string::npos) {
      emit(i);
      return !headUnread || !HeadTagsWithin(text, marks, offset, i, text.size());
    }
    // Where the head is still unread, the head would have looked at this "<"
    // and at any inside the tag.
    if (headUnread && (MayOpenHeadTag(text, i) ||
                       (nextMark(i + 1) < gt && HeadTagsWithin(text, marks, offset, i + 1, gt))))
      return false;
    const char16_t first = UpperAt(text, i + 1);
    bool lineEndingClose = false;
    if (first == u'/') {
      // "</CENTER", "</DIV", "</P" and "</BQ" end a line; the letter after
      // the slash tells which one to try.
      switch (UpperAt(text, i + 2)) {
        case u'C': lineEndingClose = StartsWithWord(text, i + 3, "ENTER"); break;
        case u'D': lineEndingClose = StartsWithWord(text, i + 3, "IV"); break;
        case u'P': lineEndingClose = true; break;
        case u'B': lineEndingClose = UpperAt(text, i + 3) == u'Q'; break;
        default: break;
      }
    }
    emit(i, lineEndingClose);
    const TagName* tag = FindTag(text, i + 1, first);
    Level next = stack.back();
    bool push = true;
    size_t levelStart = gt + 1;
    if (!tag) {
      push = false;
    } else {
      next.closingName = tag->name;
      switch (tag->kind) {
        case kBaseFont: {
          int pending = 0;  // 1 size, 2 colour
          int64_t size = 0;
          for (size_t p = i + 9; p < gt;) {
            if (StartsWithWord(text, p, "SIZE")) {
              pending = 1;
              p += 4;
              continue;
            }
            if (StartsWithWord(text, p, "COLOR")) {
              pending = 2;
              p += 5;
              continue;
            }
            if (pending == 1) {
              size_t end = p;
              if (StartsWithWord(text, p, "BIG")) {
                size = 7, pending = 0, p += 3;
                continue;
              }
              if (StartsWithWord(text, p, "SMALL")) {
                size = 1, pending = 0, p += 5;
                continue;
              }
              const int64_t v = ReadDecimal(text, p, &end);
              if (v >= 0) {
                size = v, pending = 0, p = end;
                continue;
              }
            } else if (pending == 2) {
              const int32_t v = ReadColourValue(text, p);
              if (v >= 0) {
                next.colour = v;
                pending = 0;
              }
            }
            ++p;
          }
          if (size > 0) {
            next.style &= ~uint32_t(kStyleSmall | kStyleBig);
            if (size >= 5) next.style |= kStyleBig;
            if (size <= 3) next.style |= kStyleSmall;
          }
          break;
        }
        case kStrong: next.style = (next.style & ~uint32_t(kStyleEm)) | kStyleStrong; break;
        case kCenter:
          next.style = (next.style & ~uint32_t(kStyleRight)) | kStyleCentre;
          levelStart = gt;
          break;
        case kSmall: next.style = (next.style & ~uint32_t(kStyleBig)) | kStyleSmall; break;
        case kBig: next.style = (next.style & ~uint32_t(kStyleSmall)) | kStyleBig; break;
        case kDiv:
        case kP: {
          const size_t align = text.substr(i, gt - i).size();  // bounds of the tag
          bool seen = false, centre = false, right = false;
          for (size_t p = i; p < i + align; ++p) {
            if (!seen && StartsWithWord(text, p, "ALIGN")) {
              seen = true;
              p += 4;
              continue;
            }
            if (seen && p + 5 <= gt && StartsWithWord(text, p, "CENTE")) centre = true;
            if (seen && p + 5 <= gt && StartsWithWord(text, p, "RIGHT")) right = true;
          }
          if (seen) {
            next.style &= ~uint32_t(kStyleRight | kStyleCentre);
            if (centre)
              next.style |= kStyleCentre;
            else if (right)
              next.style |= kStyleRight;
          }
          levelStart = gt;
          break;
        }
        case kBq:
          next.colour = 0x01E0;
          next.indent = std::min(next.indent + 20, kHtmlMaxMargin);
          levelStart = gt;
          break;
        case kBr:
          push = false;
          levelStart = gt;
          break;
        case kEm: next.style = (next.style & ~uint32_t(kStyleStrong)) | kStyleEm; break;
        case kHeading:
          next.style = (next.style & ~uint32_t(kStyleHeadings)) |
                       (uint32_t(kStyleH1) << (tag->name[1] - '1'));
          break;
        case kB: next.style |= kStyleBold; break;
        case kI: next.style |= kStyleItalic; break;
        case kU: next.style |= kStyleUnderline; break;
        case kA: {
          if ((flags & kHtmlNoLinks) || next.link != -1 || links.size() >= size_t(kHtmlMaxLinks)) {
            push = false;
            break;
          }
          HtmlLink link;
          link.y = 0;
          size_t p = i + 2;
          for (; p < text.size() && text[p] != u'>';) {
            if (StartsWithWord(text, p, "NAME")) {
              p = ReadQuoted(text, p + 4, link.name);
            } else if (StartsWithWord(text, p, "HREF")) {
              p = ReadQuoted(text, p + 4, link.href);
            } else {
              if (StartsWithWord(text, p, "INT")) link.internal = 1;
              ++p;
            }
          }
          if (p >= text.size()) {  // no ">" after the values: the text ends
            return !headUnread || !HeadTagsWithin(text, marks, offset, i + 1, text.size());
          }
          // The quoted values may hold a ">" and more "<" beyond the first.
          if (headUnread && HeadTagsWithin(text, marks, offset, i + 1, p)) return false;
          gt = p;
          levelStart = gt + 1;
          next.link = int32_t(links.size());
          if (!link.href.empty()) next.style |= kStyleLink;
          links.push_back(std::move(link));
          break;
        }
        case kClose: {
          push = false;
          const std::string_view name = stack.back().closingName;
          if (stack.size() == 1)  // a closing tag outside any element
            return !headUnread || !HeadTagsWithin(text, marks, offset, gt, text.size());
          bool match = true;
          for (size_t k = 0; k < name.size(); ++k)
            if (i + 2 + k >= text.size() || Upper(text[i + 2 + k]) != char16_t(name[k])) {
              match = false;
              break;
            }
          if (match) stack.pop_back();
          break;
        }
      }
    }
    if (push) stack.push_back(next);
    start = levelStart;
    startFeed = levelStart == gt;
    i = levelStart == gt ? gt + 1 : levelStart;
  }
  emit(text.size());
  return true;
}

std::u16string& CHtmlDocument::EditText() {
  if (runs.empty()) runs.push_back(HtmlRun{});
  return runs.front().text;
}

int32_t CHtmlDocument::TotalLength() const {
  int64_t n = 0;
  const size_t count = (flags & kHtmlFirstRunOnly) ? std::min<size_t>(runs.size(), 1) : runs.size();
  for (size_t r = 0; r < count; ++r) n += int64_t(runs[r].text.size());
  return int32_t(std::min<int64_t>(n, INT32_MAX));
}

namespace {
void (*g_HelpTopicLinkHandler)(int32_t, bool) = nullptr;
void (*g_HelpLinkHandler)(std::u16string_view) = nullptr;
}  // namespace

void SetHelpTopicLinkHandler(void (*handler)(int32_t topic, bool force)) {
  g_HelpTopicLinkHandler = handler;
}
void SetHelpLinkHandler(void (*handler)(std::u16string_view href)) { g_HelpLinkHandler = handler; }

int32_t CHtmlDocument::ActivateLinkAt(int32_t x, int32_t y, std::u16string& hrefOut) {
  hrefOut.clear();
  for (HtmlLink& link : links) {
    const size_t areaCount = std::min<size_t>(link.areas.size(), kHtmlMaxLinkAreas);
    for (size_t a = 0; a < areaCount; ++a) {
      const GumpRect& r = link.areas[a];
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
      if (link.href.empty()) return -1;
      link.visited = 1;
      const std::u16string& href = link.href;
      if (href[0] == u'#') {
        const std::u16string_view target = std::u16string_view(href).substr(1);
        for (const HtmlLink& other : links)
          if (EqualNoCase(other.name, target)) return other.y;
        return -1;
      }
      if (href[0] != u'?') {
        hrefOut = href;
        g_VisitedLinks.Store(href);
        return link.internal;
      }
      for (const std::u16string_view word : {std::u16string_view(u"?Topic"),
                                             std::u16string_view(u"?ForceTopic")}) {
        // Compared letter for letter, case included: any other spelling is
        // left to the help window's own link follower.
        if (!std::u16string_view(href).starts_with(word)) continue;
        const int64_t topic = ReadDecimal(href, word.size());
        if (topic >= 0) {
          if (g_HelpTopicLinkHandler) g_HelpTopicLinkHandler(int32_t(topic), word.size() > 6);
          return -1;
        }
      }
      if (g_HelpLinkHandler) g_HelpLinkHandler(href);
      return -1;
    }
  }
  return -1;
}

void ParseHtmlBytes(std::span<const uint8_t> bytes, uint32_t flags) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  CHtmlDocument document(text, flags, 0x7FFF);
  int32_t w = 0, h = 0;
  document.Measure(200, w, h);
  std::vector<uint16_t> pixels(64 * 64);
  document.Render(pixels.data(), 64, 64, nullptr, 0, 1, 3, true);
}

std::u16string EscapeHtmlText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'<' || c == u'\\') out.push_back(u'\\');
    out.push_back(c);
  }
  return out;
}
