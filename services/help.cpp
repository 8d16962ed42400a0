// The offline help index and its pages, the server's help message and the
// context help window.
#include "services/help.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "core/cliloc.h"
#include "core/file_manager.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "net/packets.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"
#include "view/cursor.h"

// Parses a tab-separated topic index into a map and turns the topics into HTML pages, whose texts
// come from numbered messages. Navigation is a history of small entries, newest first: a button, a
// link or a server message pushes a kind, a topic and a text, and BuildCurrentHelpPage renders the
// front entry afresh, so no page is stored. The links written into a page carry ids that
// FollowLink reads back to push the next entry. Push before building, or the page built is the
// previous one. One window at most is held in g_ContextHelpGump, which is tested with
// IsValidObject before it is used.
std::map<int32_t, HelpTopic> HelpTopicMap;
// Newest first, without duplicates, at most 16 ids. An id may have no topic in the map.
std::deque<int32_t> RecentHelpTopics;
std::deque<HelpPageEntry> HelpHistory;
// Result of the latest search only; rendering a search entry from the history fills it again.
std::vector<int32_t> HelpSearchResults;
// Set when a topic arrives while no window is open and none may be created; opening the window
// clears it.
bool g_HelpButtonBlinking = false;
CContextHelpGump* g_ContextHelpGump = nullptr;

namespace {

constexpr size_t kMaxRecent = 16;
constexpr size_t kMaxHistory = 31;
constexpr size_t kMaxIndexLine = 510;

// Digits after an optional sign; saturates at the 32-bit limits, and text
// that is not a number reads as 0.
int32_t ReadDecimal(std::string_view field) {
  // Tabs are not skipped here because they separate the fields in an index line.
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\v' || field[i] == '\f')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    // Stopping at 2147483648 keeps the next multiplication far inside 64 bits however long the
    // digits run. It is one above the positive limit so that "-2147483648" still reads exactly; a
    // positive "99999999999" is clamped to 2147483647 below.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) {
      value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
  }
  if (negative) value = -value;
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

// Fields are id, title, summary and body message numbers, then any number of related ids. "#"
// starts a comment line, and a leading "@" keeps the topic out of the index page while links and
// searches still reach it. "@12, 100, 101, 102, 13" with tabs for the commas gives unlisted topic
// 12 with related topic 13.
void ParseIndexLine(std::string_view line) {
  if (line.empty() || line[0] == '#') return;
  bool listed = true;
  if (line[0] == '@') {
    listed = false;
    line.remove_prefix(1);
  }
  std::vector<int32_t> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    // An empty field reads as 0, so a tab at the end of a line adds one more field of 0.
    fields.push_back(ReadDecimal(line.substr(start, tab == std::string_view::npos ? tab : tab - start)));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() < 4) return;
  const int32_t id = fields[0];
  // Four nonzero fields define the topic anew and drop its related ids. A zero among them leaves
  // texts and listing alone and only appends, so "12, 0, 0, 0, 15" adds 15 to topic 12. The order
  // of lines matters: a defining line clears what earlier ones appended.
  if (fields[0] && fields[1] && fields[2] && fields[3]) {
    HelpTopic& topic = HelpTopicMap[id];
    topic.titleMessage = fields[1];
    topic.summaryMessage = fields[2];
    topic.bodyMessage = fields[3];
    topic.listed = listed ? 1 : 0;
    topic.related.clear();
  }
  // An id not seen before gets an entry here even when its line defined no texts.
  HelpTopic& topic = HelpTopicMap[id];
  for (size_t i = 4; i < fields.size(); ++i) topic.related.push_back(fields[i]);
}

std::u16string Message(int32_t number) {
  CWideString text;
  GetClilocString(text, number, 0, 0);
  const char16_t* s = text.CStr();
  // A null string or a negative length becomes empty text, so callers can append the result
  // without a test.
  return s ? std::u16string(s, size_t(std::max(text.Length(), 0))) : std::u16string();
}

std::u16string UpperAscii(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return text;
}
// Only A to Z change; a search therefore stays case-sensitive for accented and non-Latin letters.
std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

std::u16string Number(int32_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Rows are appended piece by piece, so a long title never overruns
// anything and the row's closing tags always stay.
void AppendLink(std::u16string& out, int32_t id, std::u16string_view title) {
  // FollowLink depends on this form: one character, then the decimal id.
  out += u"<A HREF=\"?";
  out += Number(id);
  out += u"\">";
  out += title;
  out += u"</A>";
}

const HelpTopic* FindTopic(int32_t id) {
  const auto it = HelpTopicMap.find(id);
  return it == HelpTopicMap.end() ? nullptr : &it->second;
}

// An index row; a related id without a topic of its own reads as a topic
// with no related ids and message 0 as its title, without entering the map.
void AppendIndexRow(std::u16string& out, int32_t id) {
  const HelpTopic* topic = FindTopic(id);
  if (topic && !topic->related.empty()) {
    out += u"<A HREF=\"?RelatedTopics";
    out += Number(id);
    out += u"\">[+]</A> ";
  } else {
    out += u"   ";
  }
  AppendLink(out, id, Message(topic ? topic->titleMessage : 0));
  out += u"<BR>";
}

void NoteRecent(int32_t topic) {
  // Removing the id first moves a revisited topic to the front instead of listing it twice.
  std::erase(RecentHelpTopics, topic);
  while (RecentHelpTopics.size() > kMaxRecent - 1) RecentHelpTopics.pop_back();
  RecentHelpTopics.push_front(topic);
}

void PushEntry(HelpPageEntry entry) {
  while (HelpHistory.size() > kMaxHistory - 1) HelpHistory.pop_back();
  // The trim above leaves at most 30 entries, so the history never exceeds 31 and the oldest page
  // is the one lost.
  HelpHistory.push_front(std::move(entry));
}

// Returns false only when no window is open and `create` is false. An empty page leaves an open
// window's text as it is but still raises the window.
bool ShowInWindow(const std::u16string& page, bool create) {
  if (!g_ContextHelpGump || !IsValidObject(g_ContextHelpGump)) {
    g_ContextHelpGump = nullptr;
    if (!create) return false;
    g_ContextHelpGump = new CContextHelpGump();
    g_ContextHelpGump->SetPageHtml(page.c_str());
    return true;
  }
  if (!page.empty()) g_ContextHelpGump->SetPageHtml(page.c_str());
  g_ContextHelpGump->ClampToScreen();
  g_ContextHelpGump->BringToFront(0);
  return true;
}

}  // namespace

void StopHelpButtonBlink() { g_HelpButtonBlinking = false; }

void OpenContextHelpWindow() {
  // A window already open is only brought into view; it keeps its page even if the history has
  // moved on.
  if (g_ContextHelpGump && IsValidObject(g_ContextHelpGump)) {
    g_ContextHelpGump->ClampToScreen();
    g_ContextHelpGump->BringToFront(0);
    return;
  }
  std::u16string page;
  BuildCurrentHelpPage(page);
  g_ContextHelpGump = new CContextHelpGump();
  g_ContextHelpGump->SetPageHtml(page.c_str());
}

void ResetHelpState() {
  // With topics and history both empty, BuildCurrentHelpPage falls back to an index page with no
  // rows until an index is loaded again.
  HelpTopicMap.clear();
  RecentHelpTopics.clear();
  HelpHistory.clear();
  HelpSearchResults.clear();
  g_HelpButtonBlinking = false;
}

void LoadHelpIndexFromBytes(std::span<const uint8_t> bytes) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    std::string_view line(reinterpret_cast<const char*>(bytes.data()) + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A NUL ends the line as it would in a C string.
    if (const size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    // An overlong line is skipped whole, since a cut one could end in a shortened number.
    if (line.size() <= kMaxIndexLine) ParseIndexLine(line);
    // Steps over the newline. After a last line without one, this lands past the end and stops the
    // loop.
    start = end + 1;
  }
}

void LoadHelpIndex() {
  std::FILE* file = FileManager::openFile("helpindx.dat", "r");
  // Without the file the map stays as it was, and InitHelp still pushes the index page.
  if (!file) return;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got = 0;
  while ((got = FileManager::readFile(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  FileManager::closeFile(file);
  LoadHelpIndexFromBytes(bytes);
}

void InitHelp() {
  LoadHelpIndex();
  // Gives the history a bottom entry for Back to return to.
  PushHelpPage(0, 0, u"");
}

// `kind` is 0 for the index, 1 for a topic, 2 for its related topics and 3 for a search; only a
// search uses `text`. The topic is not checked against the map.
void PushHelpPage(int32_t kind, int32_t topic, std::u16string_view text) {
  if (kind == 1) NoteRecent(topic);
  PushEntry(HelpPageEntry{kind, topic, std::u16string(text)});
}

void HelpGoBack(std::u16string& out) {
  // The front is the current page, so going back needs a second entry: with topic 5 above the
  // index, topic 5 is popped and the index shown. With fewer than two the history is left alone.
  if (HelpHistory.size() >= 2) {
    HelpHistory.pop_front();
    BuildHelpPage(HelpHistory.front(), out);
  } else {
    BuildHelpIndexPage(out);
  }
}

void BuildCurrentHelpPage(std::u16string& out) {
  if (HelpHistory.empty()) {
    BuildHelpIndexPage(out);
  } else {
    BuildHelpPage(HelpHistory.front(), out);
  }
}

void BuildHelpPage(const HelpPageEntry& entry, std::u16string& out) {
  out.clear();
  switch (entry.kind) {
    case 0: BuildHelpIndexPage(out); break;
    case 1: BuildTopicPage(entry.topic, out); break;
    case 2: BuildRelatedTopicsPage(entry.topic, out); break;
    // The search is run again from its text, which replaces HelpSearchResults. An empty text gives
    // an empty page.
    case 3:
      if (!entry.text.empty()) {
        SearchHelpTopics(entry.text.c_str());
        BuildSearchResultsPage(out);
      }
      break;
    default: break;
  }
}

void BuildHelpIndexPage(std::u16string& out) {
  out.clear();
  // Map order makes the rows ascend by id, whatever the order in the file.
  for (const auto& [id, topic] : HelpTopicMap)
    if (topic.listed) AppendIndexRow(out, id);
}

void BuildTopicPage(int32_t id, std::u16string& out) {
  out.clear();
  const HelpTopic* topic = FindTopic(id);
  // An unknown id yields an empty page, which ShowInWindow takes as a sign to keep the text on
  // view.
  if (!topic) return;
  out += u"<U>";
  out += UpperAscii(Message(topic->titleMessage));
  out += u"</U>";
  if (!topic->related.empty()) {
    out += u" <A HREF=\"?RelatedTopics";
    out += Number(id);
    out += u"\">";
    out += Message(3010007);
    out += u"</A>";
  }
  out += u"<BR>";
  out += Message(topic->bodyMessage);
}

void BuildRelatedTopicsPage(int32_t id, std::u16string& out) {
  out.clear();
  const HelpTopic* topic = FindTopic(id);
  if (!topic) return;
  AppendLink(out, id, UpperAscii(Message(topic->titleMessage)));
  out += u"<BR>";
  for (int32_t related : topic->related) AppendIndexRow(out, related);
}

void BuildRecentTopicsPage(std::u16string& out) {
  out.clear();
  for (int32_t id : RecentHelpTopics) {
    const HelpTopic* topic = FindTopic(id);
    // Ids are noted when pushed, known or not, so those without a topic are skipped here.
    if (!topic) continue;
    AppendLink(out, id, Message(topic->titleMessage));
    out += u"<BR>";
  }
}

// Finds topics containing at least one of the words, as a substring of title, summary or body, and
// returns their count. Results follow word order, then id: for "red dye" the topics with "red"
// come first, then those that have only "dye". Null returns 0 and keeps the earlier results.
int32_t SearchHelpTopics(const char16_t* text) {
  if (!text) return 0;
  HelpSearchResults.clear();
  const std::u16string lowered = LowerAscii(text);
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : lowered) {
    if (c == u' ' || c == u'\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is cleared before the next word.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  for (const std::u16string& w : words) {
    for (const auto& [id, topic] : HelpTopicMap) {
      for (int32_t message : {topic.titleMessage, topic.summaryMessage, topic.bodyMessage}) {
        if (LowerAscii(Message(message)).find(w) == std::u16string::npos) continue;
        if (std::find(HelpSearchResults.begin(), HelpSearchResults.end(), id) ==
            HelpSearchResults.end())
          HelpSearchResults.push_back(id);
        // One matching text is enough for this word; the topic's other messages need not be
        // fetched.
        break;
      }
    }
  }
  return int32_t(HelpSearchResults.size());
}

void BuildSearchResultsPage(std::u16string& out) {
  out.clear();
  // Text made only of spaces or tabs has no words and ends here too.
  if (HelpSearchResults.empty()) {
    out = Message(3010011);
    return;
  }
  for (int32_t id : HelpSearchResults) {
    const HelpTopic* topic = FindTopic(id);
    if (!topic) continue;
    AppendLink(out, id, Message(topic->titleMessage));
    out += u"<BR>";
  }
}

void ShowHelpTopic(int32_t topic, bool create) {
  if (topic == 0) return;
  // Pushed even if no window can be shown, so a window opened after the blinking starts on this
  // topic.
  PushHelpPage(1, topic, u"");
  std::u16string page;
  BuildCurrentHelpPage(page);
  if (!ShowInWindow(page, create)) g_HelpButtonBlinking = true;
}

void HandleHelpMessage(std::span<const uint8_t> packet, size_t position) {
  uint8_t kind = 0;
  // Each read is tested before its value is used, so a message that ends early changes nothing.
  if (!ReadUInt8(packet, position, kind)) return;
  CContextHelpGump* window =
      g_ContextHelpGump && IsValidObject(g_ContextHelpGump) ? g_ContextHelpGump : nullptr;
  uint8_t value = 0;
  switch (kind) {
    case 1: {
      uint32_t topic = 0;
      if (!ReadUInt32BE(packet, position, topic) || !ReadUInt8(packet, position, value)) return;
      ShowHelpTopic(int32_t(topic), value != 0);
      return;
    }
    case 2: StopHelpButtonBlink(); return;
    case 3: {
      if (!window || !ReadUInt8(packet, position, value)) return;
      // 1 to 9 number a three-by-three grid, row by row. For 6 the column is 2 and the row 1,
      // which on an 800 by 600 screen puts the window at (400, 150). Other values leave the
      // position, but the window is still clamped and raised.
      if (value >= 1 && value <= 9) {
        const int32_t column = (value - 1) % 3, row = (value - 1) / 3;
        const int32_t sw = GetScreenWidth(), sh = GetScreenHeight();
        const int32_t xs[3] = {0, (sw - 400) / 2, sw - 400};
        const int32_t ys[3] = {0, (sh - 300) / 2, sh - 300};
        window->MoveTo(xs[column], ys[row], 1, nullptr, 0);
      }
      window->ClampToScreen();
      window->BringToFront(0);
      return;
    }
    case 4:
      if (!window || !ReadUInt8(packet, position, value)) return;
      // Inverted: a nonzero value pins the window in place.
      window->movable = value ? 0 : 1;
      return;
    case 5:
      if (!window || !ReadUInt8(packet, position, value)) return;
      window->keepOnRightClick = value ? 1 : 0;
      return;
    default: return;
  }
}

// ---- the window ------------------------------------------------------------

namespace {
constexpr int32_t kWidth = 400, kHeight = 300;
constexpr int32_t kCaptions[4] = {3010002, 3010003, 3010004, 3010005};

// The template argument carries the button's index, so each button gets a plain function pointer.
// The owner's type is checked before the cast.
template <int32_t Id>
void OnHelpButton(CGump* owner) {
  if (owner && IsValidObject(owner) && owner->IsContextHelpGump())
    static_cast<CContextHelpGump*>(owner)->OnButton(Id);
}
constexpr ButtonCallback kCallbacks[4] = {&OnHelpButton<0>, &OnHelpButton<1>, &OnHelpButton<2>,
                                          &OnHelpButton<3>};
}  // namespace

CContextHelpGump::CContextHelpGump()
    : CGump((GetScreenWidth() - kWidth) / 2, (GetScreenHeight() - kHeight) / 2, 0, nullptr, 2,
            kWidth, kHeight) {
  debugName = "Context Help";
  rowStride = kWidth;
  view = new CHtmlGump(this, 0, 0x2002, 0, true);
  view->SetRect(20, 42, 362, 216);
  view->SetText(u" ", 0x001F);
  view->ScrollTo(0);
  const int32_t narrow = GumpArtWidth(2445);
  // Four buttons of width 79 or more would need 316 + 84 = 400 pixels or beyond, so the other art
  // is taken from there on.
  const int32_t art = narrow * 4 + 84 >= kWidth ? 2443 : 2445;
  const int32_t w = GumpArtWidth(art);
  // Spreads the row over 316 pixels whatever the art's width, apart from rounding. A width of 61
  // gives a step of 61 + 72 / 3 = 85: the buttons start at 42, 127, 212 and 297, and the last ends
  // at 358.
  const int32_t step = w + ((79 - w) * 4) / 3;
  for (int32_t i = 0; i < 4; ++i) {
    auto* button = new CCaptionButtonGump(42 + i * step, 260, 0, CButtonGump::kPush, 0,
                                          kCallbacks[i], art, art, 0);
    button->SetCaptionCliloc(kCaptions[i]);
    button->Link(this);
    buttons[i] = button;
  }
  // Lies left of the fourth button by the width of art 3507 plus 4 pixels.
  searchX = 38 + 3 * step - GumpArtWidth(3507);
  searchY = 258;
  Link(nullptr);
  SetFrameImage(0, kWidth, kHeight);
  SetFrameImage(1, kWidth, kHeight);
  DrawFrameArt(0, 0, kWidth, kHeight, 2600, 2601, 2602, 2603, 2604, 2605, 2606, 2607, 2608, 1, 0, 0);
  StopHelpButtonBlink();
}

CContextHelpGump::~CContextHelpGump() {
  // Keeps the global from outliving the window, whichever way it is deleted.
  if (g_ContextHelpGump == this) g_ContextHelpGump = nullptr;
  if (pressed) SetCapturedGump(nullptr);
}

void CContextHelpGump::SetPageHtml(const char16_t* html) {
  if (!view) return;
  view->SetText(html ? html : u"", 0x001F);
  view->ScrollTo(0);
  view->Redraw();
}

void CContextHelpGump::OnButton(int32_t id) {
  std::u16string page;
  switch (id) {
    case 0: HelpGoBack(page); break;
    case 1:
      PushHelpPage(0, 0, u"");
      BuildCurrentHelpPage(page);
      break;
    // Built without a history entry, so Back still works on the entry that was in front before.
    case 2: BuildRecentTopicsPage(page); break;
    case 3:
      // The first press opens the entry field and hides the other three buttons; the second, or
      // Enter, runs the search and restores them.
      if (!searchField) {
        searchField = new CUnicodeInputControlGump(CUnicodeInputControlGump::WidthForm{}, searchX,
                                                   searchY, 0, 3507, 3507, 0, 80, 2, 902, 1, 0, 0);
        searchField->Link(this);
        for (int32_t i = 0; i < 3; ++i) buttons[i]->visible = 0;
        searchField->HandleLeftButtonDown(1, 1);
        // The press just simulated runs the field's own handler, so the field is tested again
        // before the release.
        if (searchField && IsValidObject(searchField)) searchField->HandleLeftButtonUp(1, 1);
        return;
      }
      {
        // Copied out because the field is deleted below while the history entry keeps the text.
        const std::u16string text = searchField->Text();
        PushHelpPage(3, 0, text);
        BuildCurrentHelpPage(page);
        SetPageHtml(page.c_str());
        CUnicodeInputControlGump* field = searchField;
        // The member and the focus let go of the field before it is deleted, so neither is left
        // pointing at freed memory.
        searchField = nullptr;
        if (FocusedGump.Get() == field) FocusedGump.Reset();
        delete field;
        for (int32_t i = 0; i < 3; ++i) buttons[i]->visible = 1;
      }
      return;
    default: return;
  }
  SetPageHtml(page.c_str());
}

void CContextHelpGump::FollowLink(std::u16string_view href) {
  auto startsWith = [&](std::u16string_view prefix) {
    if (href.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t a = href[i], b = prefix[i];
      if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
      if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
      if (a != b) return false;
    }
    return true;
  };
  auto numberAt = [&](size_t from) {
    std::string digits;
    for (size_t i = from; i < href.size() && href[i] < 0x80; ++i) digits.push_back(char(href[i]));
    return ReadDecimal(digits);
  };
  std::u16string page;
  if (startsWith(u"?RelatedTopics")) {
    // 14 is the length of "?RelatedTopics", so "?RelatedTopics25" reads 25. This prefix is tested
    // before the plain form, which would read it as 0.
    PushHelpPage(2, numberAt(14), u"");
  } else if (startsWith(u"?Index")) {
    PushHelpPage(0, 0, u"");
  } else {
    const int32_t n = href.empty() ? 0 : numberAt(1);
    // Text that is not a number also reads as 0; such a link changes neither history nor page.
    if (n == 0) return;
    PushHelpPage(1, n, u"");
  }
  BuildCurrentHelpPage(page);
  SetPageHtml(page.c_str());
}

void CContextHelpGump::Draw(const GumpRect& rect) {
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  for (int32_t i = 0; i < 2; ++i)
    if (const GumpImage* image = FrameImage(i))
      BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
                   image->height, sx, sy, rect);
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    // The neighbour is read before drawing, so the walk does not depend on the child afterwards.
    CGump* p = c->prev;
    c->Draw(rect);
    c = p;
  }
  if (GumpImage* image = FrameImage(0)) {
    const int32_t previous = GetUnicodeFontIndex();
    SetUnicodeFontStyle(0);
    SelectUnicodeFont(0);
    const std::u16string title = Message(3010000);
    const int32_t cut = FindUnicodeWrapPosition(title, kWidth);
    // The wrap position is inclusive, hence the + 1; a negative one keeps the whole title.
    const std::u16string_view line =
        cut < 0 ? std::u16string_view(title) : std::u16string_view(title).substr(0, size_t(cut) + 1);
    // Centres the line: a width of 120 starts at 140. The lower bound keeps a line wider than the
    // window from starting left of it.
    const int32_t tx = std::max(0, (kWidth - MeasureUnicodeString(line)) / 2);
    const GumpRect band{0, 20, kWidth, 40};
    DrawUnicodeText(image->pixels.data(), image->width, line, tx, 20,
                    UnicodeControlColourOfHue(901), band);
    RestoreUnicodeFontStyle();
    // Font and style are shared with other text drawing, so both are put back.
    SelectUnicodeFont(previous);
  }
}

bool CContextHelpGump::HitTest(int32_t px, int32_t py) {
  // The whole rectangle counts, including transparent pixels of the frame.
  return px >= 0 && py >= 0 && px < width && py < height;
}

void CContextHelpGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressPointX = px;
  pressPointY = py;
  pressed = 1;
  BringToFront(0);
}

void CContextHelpGump::HandleLeftButtonUp(int32_t, int32_t) {
  pressed = 0;
  SetCapturedGump(nullptr);
}

void CContextHelpGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // Must stay the last step, as no member may be touched once the window has deleted itself.
  if (!keepOnRightClick) delete this;
}

void CContextHelpGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // Coordinates are relative to the window, so the distance from the press point is the distance
  // to move: pressed at (10, 10) and now at (15, 12), it moves by (5, 2), which brings the press
  // point back under the mouse.
  if (pressed && movable) MoveBy(px - pressPointX, py - pressPointY, 1, nullptr, 1);
}

void CContextHelpGump::HandleEnterKey() { OnButton(3); }
