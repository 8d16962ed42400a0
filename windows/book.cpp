// The book window: spreads, page turns, the clicks that turn them, the
// pages the server sends, the word-wrapping editor and the changes written
// back.
#include <algorithm>
#include <cstdio>
#include <string>

#include "audio/sound.h"
#include "core/clock.h"
#include "core/text.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/draw.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/object_windows.h"
#include "windows/paged_window.h"
#include "world/world_objects.h"

namespace {

constexpr uint16_t kTextColour = 0xC8C6;
constexpr uint16_t kLabelColour = 0xA106;
constexpr uint16_t kCaretColour = 0x9821;
// These codes lie in Unicode's private use area, 0xE000 to 0xF8FF. HandleKey accepts typed text
// from below and above that range, so an editing key can't be taken for a character.
constexpr int32_t kKeyPageUp = 0xE021, kKeyPageDown = 0xE022, kKeyEnd = 0xE023,
                  kKeyHome = 0xE024, kKeyLeft = 0xE025, kKeyUp = 0xE026, kKeyRight = 0xE027,
                  kKeyDown = 0xE028, kKeyDelete = 0xE02E;

// Selects Unicode font 1 for a scope and gives the previous one back.
class FontOne {
 public:
  FontOne() : previous_(GetUnicodeFontIndex()) { SelectUnicodeFont(1); }
  ~FontOne() { SelectUnicodeFont(previous_); }
  // A copy would restore the previous font a second time, when its own scope ends.
  FontOne(const FontOne&) = delete;
  FontOne& operator=(const FontOne&) = delete;

 private:
  int32_t previous_;
};

// The height of "Aq" in Unicode font 1; a font without those glyphs gives
// 0, which would divide by zero, so it is at least 1.
int32_t MeasureLineHeight() {
  FontOne font;
  int32_t w = 0, h = 0, third = 0;
  MeasureUnicodeText(u"Aq", w, h, third);
  return std::max(h, 1);
}

// The target must have room for chars + 1 units. Longer text is cut, and the rest of the buffer is
// zeroed: with chars 5, "abc" is followed by three NULs. LineOf depends on that terminator.
void CopyCut(char16_t* to, size_t chars, std::u16string_view from) {
  const size_t n = std::min(chars, from.size());
  std::copy_n(from.begin(), n, to);
  std::fill(to + n, to + chars + 1, u'\0');
}

// The view points into the page's own storage, so it holds only until that line is rewritten or
// the page is dropped from pages_.
std::u16string_view LineOf(const CBookGump::Page& page, int32_t line) {
  const char16_t* text = page.lines[line];
  return std::u16string_view(text, std::char_traits<char16_t>::length(text));
}

// A clip rectangle from an area with its edges included, kept inside the image.
GumpRect AreaClip(const GumpRect& area, const GumpImage& image) {
  // The area's right and bottom are its last pixels, while a clip ends one past them: a right edge
  // of 180 becomes 181, or the image width if that is smaller.
  return GumpRect{std::max(area.left, 0), std::max(area.top, 0),
                  std::min(area.right + 1, int32_t(image.width)),
                  std::min(area.bottom + 1, int32_t(image.height))};
}

void DrawText(GumpImage& image, std::u16string_view text, int32_t x, int32_t y, uint16_t colour,
              const GumpRect& clip) {
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  DrawUnicodeText(image.pixels.data(), image.width, text, x, y, colour, clip);
}

}  // namespace

// Walks the top-level windows and stops at the first match. The ability book derives from
// CBookGump but shows no book item, so it is passed over along with the spellbook. Returns null
// for a null book or when no window shows it.
CBookGump* FindBookWindow(CItem* book) {
  if (!book) return nullptr;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->IsBookGump() && !g->IsSpellbookGump() && !g->IsCombatAbilityBookGump() &&
        g->owner.Get() == book)
      return static_cast<CBookGump*>(g);
  return nullptr;
}

// ---- building --------------------------------------------------------------------------

CBookGump::CBookGump() : CGump(0, 0, 0, nullptr, 1, 0, 0) {
  // This constructor makes no frame image, fields or page requests, so a derived window has to set
  // up its own. The owner is null, which makes SendChanges and RequestPage return at once.
  debugName = "book gump";
  lineHeight = MeasureLineHeight();
}

// The steps depend on each other: the art gives the size, the size gives the frame image, the cut
// title and author fill the two fields, and only then can RenderPages draw and the first pages be
// requested.
CBookGump::CBookGump(int32_t x_, int32_t y_, int32_t art, CItem* book, std::u16string_view t,
                     std::u16string_view a, uint16_t count, bool holdsAll, uint8_t second,
                     int32_t form_)
    : CGump(x_, y_, 0, book, 1, 0, 0) {
  debugName = "book gump";
  lineHeight = MeasureLineHeight();
  background = art;
  artId = art;
  holdsAllPages = holdsAll;
  secondFlag = second;
  // A value other than 2 counts as 1. SendChanges picks the header packet by this.
  form = form_ == 2 ? 2 : 1;
  pageCount = count;
  // The item points back at its window from here on; the destructor takes the pointer away again.
  if (book) book->openGump = this;
  GetGumpSize(art, width, height);
  rowStride = width;
  SetFrameImage(0, std::max(width, 1), std::max(height, 1));
  CopyCut(title, kTitleChars, t);
  CopyCut(author, kAuthorChars, a);
  const int32_t editable = Editable() ? 1 : 0;
  // The title box is two text rows high and the author box one, each row with 4 pixels added: a
  // lineHeight of 14 gives 36 and 18.
  titleInput = new CUnicodeInputControlGump(38, 62, 0, 157, 2 * (lineHeight + 4), 0,
                                            kTitleChars, 1, 0, editable, 0, 0);
  titleInput->SetText(std::u16string_view(title));
  titleInput->Link(this);
  authorInput = new CUnicodeInputControlGump(38, 156, 0, 157, lineHeight + 4, 0, kAuthorChars,
                                             1, 0, editable, 0, 0);
  authorInput->SetText(std::u16string_view(author));
  authorInput->Link(this);
  // Setting a field's text does not draw it: the title spread shows both
  // from the start.
  titleInput->Redraw();
  authorInput->Redraw();
  RenderPages();
  // On the title spread leftPage is 0, so page 1 is the one requested, and nothing is when the
  // book has no pages.
  if (!holdsAllPages) {
    if (leftPage >= 1 && leftPage <= pageCount) RequestPage(leftPage);
    if (leftPage + 1 <= pageCount) RequestPage(leftPage + 1);
  }
  PlayBookSound();
}

CBookGump::~CBookGump() {
  // Edits not yet sent go out here, while the pages, the fields and the owner can still be read.
  SendChanges();
  PlayBookSound();
  // The item may already point at another window, so the pointer is cleared only if it is still
  // this one.
  if (CWorldObject* o = owner.Get(); o && o->openGump == this) o->openGump = nullptr;
}

void CBookGump::PlayBookSound() { PlaySound(kOpenSound, 0, 0, 0, 0, 0); }

// Does nothing once the book item is gone. StorePage is the method that puts a page's lines in
// place, and it drops them if the reader has turned on by then.
void CBookGump::RequestPage(int32_t number) {
  CWorldObject* book = owner.Get();
  if (!book) return;
  PacketBuffer packet;
  BuildBookPageRequest(packet, book->serial, uint16_t(number));
  SendToMainConnection(packet);
}

void CBookGump::ShowInputs(bool show) {
  for (CUnicodeInputControlGump* input : {titleInput, authorInput})
    if (input && IsValidObject(input)) input->visible = show ? 1 : 0;
  // A hidden field must not keep the focus, or typing would go on into text nobody can see.
  if (!show) {
    CGump* focus = FocusedGump.Get();
    if (focus && (focus == titleInput || focus == authorInput)) ReleaseFocus();
  }
}

// ---- pages -----------------------------------------------------------------------------

const CBookGump::Page* CBookGump::FindPage(int32_t number) const {
  // Uses find, not the index operator, so that looking at a page never creates one. EditPage is
  // the one that creates a missing page.
  const auto it = pages_.find(number);
  return it == pages_.end() ? nullptr : &it->second;
}

CBookGump::Page& CBookGump::EditPage(int32_t number) { return pages_[number]; }

// Returns copies. The editing methods change these and hand them back through SetPageLines. A page
// that is not stored looks the same as a page without lines: an empty vector.
std::vector<std::u16string> CBookGump::PageLines(int32_t number) const {
  std::vector<std::u16string> lines;
  if (const Page* page = FindPage(number))
    for (int32_t l = 0; l < std::min(page->lineCount, int32_t(kPageLines)); ++l)
      lines.emplace_back(LineOf(*page, l));
  return lines;
}

// Rewrites every row of the page, so rows past the new end are blanked, and text beyond kPageLines
// rows or kLineChars units is dropped. The page is marked changed, which makes the next
// SendChanges send it; StorePage clears that mark instead.
void CBookGump::SetPageLines(int32_t number, const std::vector<std::u16string>& lines) {
  Page& page = EditPage(number);
  const int32_t n = std::min<int32_t>(int32_t(lines.size()), kPageLines);
  for (int32_t l = 0; l < kPageLines; ++l)
    CopyCut(page.lines[l], kLineChars, l < n ? std::u16string_view(lines[size_t(l)]) : u"");
  // A page left with one empty line counts none.
  page.lineCount = n == 1 && lines[0].empty() ? 0 : n;
  page.changed = 1;
}

int32_t CBookGump::PageCapacity() const {
  return std::clamp(kPageTextHeight / std::max(lineHeight, 1), 1, int32_t(kPageLines));
}

void CBookGump::UpdateHeader(std::u16string_view t, std::u16string_view a) {
  CopyCut(title, kTitleChars, t);
  CopyCut(author, kAuthorChars, a);
  // The fields are filled from the cut copies, so they show the same text that the window stores.
  if (titleInput && IsValidObject(titleInput)) titleInput->SetText(std::u16string_view(title));
  if (authorInput && IsValidObject(authorInput)) authorInput->SetText(std::u16string_view(author));
  for (CUnicodeInputControlGump* input : {titleInput, authorInput})
    if (input && IsValidObject(input)) input->Redraw();
  RenderPages();
}

void CBookGump::StorePage(int32_t number, std::span<const std::u16string> lines) {
  if (number < 1 || number > pageCount) return;
  // A book that doesn't hold all its pages keeps just the spread on show. With leftPage 4, pages 4
  // and 5 are taken, and a late answer for page 2 is dropped.
  if (!holdsAllPages && number != leftPage && number != leftPage + 1) return;
  Page& page = EditPage(number);
  const int32_t n = std::min<int32_t>(int32_t(lines.size()), kPageLines);
  for (int32_t l = 0; l < kPageLines; ++l)
    CopyCut(page.lines[l], kLineChars, l < n ? std::u16string_view(lines[size_t(l)]) : u"");
  // Unlike in SetPageLines, a single empty line counts as one line here. HandleLeftButtonDown
  // allows for that.
  page.lineCount = n;
  page.changed = 0;
  // The new text may be shorter than the old, so a caret on this page is brought back inside it.
  if (number == CaretPage()) KeepCaretInLine();
  RenderPages();
}

// Sends the header if a field was edited, then each page marked changed. Each mark is cleared
// after its packet, so a second call sends nothing new. Books that don't hold all their pages are
// never written back.
void CBookGump::SendChanges() {
  CWorldObject* book = owner.Get();
  if (!holdsAllPages || !book) return;
  if (titleChanged) {
    // What was typed lives in the fields until now; it is copied into title and author before they
    // are encoded.
    if (titleInput && IsValidObject(titleInput)) CopyCut(title, kTitleChars, titleInput->Text());
    if (authorInput && IsValidObject(authorInput))
      CopyCut(author, kAuthorChars, authorInput->Text());
    const std::string t = EncodeUtf8Bounded(title, kTitleChars);
    const std::string a = EncodeUtf8Bounded(author, kAuthorChars);
    PacketBuffer packet;
    if (form == 1) BuildBookHeader(packet, book->serial, t, a);
    else BuildBookHeaderLong(packet, book->serial, t, a);
    SendToMainConnection(packet);
    titleChanged = false;
  }
  for (auto& [number, page] : pages_) {
    if (!page.changed) continue;
    // These views point into the page itself, which is left untouched until the packet has been
    // built.
    std::vector<std::u16string_view> lines;
    for (int32_t l = 0; l < std::min(page.lineCount, int32_t(kPageLines)); ++l)
      lines.push_back(LineOf(page, l));
    PacketBuffer packet;
    BuildBookPageText(packet, book->serial, uint16_t(number), lines);
    SendToMainConnection(packet);
    page.changed = 0;
  }
}

// ---- drawing ---------------------------------------------------------------------------

void CBookGump::RenderPages() {
  // Paints the whole frame image anew: background, page corners, text, caret, then page numbers.
  // Changes to pages, caret or leftPage don't show until this runs.
  GumpImage* image = FrameImage(0);
  if (!image) return;
  FontOne font;
  int32_t unusedWidth = 0, h = 0, third = 0;
  MeasureUnicodeText(u"Aq", unusedWidth, h, third);
  h = std::max(h, 1);
  const int32_t yOffset = third;
  // The art is copied with transparency, so without clearing, old text would show through its
  // transparent pixels.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  uint16_t* px = image->pixels.data();
  DrawGump(SpanCopyTransparent, background, 0, 0, px, image->width, image->height);
  if (leftPage != 0) DrawGump(SpanCopyTransparent, background + 1, 0, 0, px, image->width, image->height);
  // The right corner appears only if NextSpread can turn. With pageCount 5 it is drawn at leftPage
  // 2, since 3 < 5, but not at leftPage 4.
  if (leftPage + 1 < pageCount) {
    int32_t cw = 0, ch = 0;
    GetGumpSize(background + 2, cw, ch);
    DrawGump(SpanCopyTransparent, background + 2, image->width - cw, 0, px, image->width,
             image->height);
  }
  if (leftPage == 0) DrawText(*image, u"by", 41, 132 + yOffset, kLabelColour, AreaClip(kLeftArea, *image));
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t number = leftPage + side;
    // Leaves out page 0, the left side of the title spread, and the empty right side after an even
    // last page.
    if (number < 1 || number > pageCount) continue;
    const GumpRect& area = AreaOf(side);
    const GumpRect clip = AreaClip(area, *image);
    if (const Page* page = FindPage(number)) {
      for (int32_t l = 0; l < std::min(page->lineCount, int32_t(kPageLines)); ++l) {
        const int32_t top = area.top + l * h + yOffset;
        // Stops before a line that would be cut off at the bottom. With bottom 199 and h 14, a
        // line at 186 is drawn, since it ends at 200, and one at 187 is not.
        if (top + h > area.bottom + 1) break;
        DrawText(*image, LineOf(*page, l), area.left, top, kTextColour, clip);
      }
    }
    if (FocusedGump.Get() == this && caretSide == side) {
      const Page* caretPage = FindPage(number);
      int32_t cx = area.left;
      // The caret may stand on the row after the last line, where there is no text to measure; it
      // then stays at the left edge.
      if (caretPage && caretLine < caretPage->lineCount)
        cx += MeasureUnicodeStringPrefix(caretColumn, LineOf(*caretPage, caretLine));
      DrawText(*image, u"_", cx, area.top + caretLine * h + yOffset + 4, kCaretColour, clip);
    }
  }
  const GumpRect whole{0, 0, image->width, image->height};
  char16_t number[16];
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t n = leftPage + side;
    if (n < 1 || n > pageCount) continue;
    const std::string digits = std::to_string(n);
    size_t i = 0;
    for (; i < digits.size() && i < 15; ++i) number[i] = char16_t(digits[i]);
    const std::u16string_view text(number, i);
    // The number is centred on a fixed column of its page: a text 20 wide on the left starts at
    // 116 - 10 = 106.
    const int32_t centre = side ? 302 : 116;
    DrawText(*image, text, centre - MeasureUnicodeString(text) / 2, yOffset + 202, kLabelColour,
             whole);
  }
}

void CBookGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  DrawSimple(rect);
}

// ---- turning ---------------------------------------------------------------------------

void CBookGump::NextSpread() {
  BringToFront(0);
  // With pageCount 4 the spreads start at 0, 2 and 4; at 4 the test 5 >= 4 stops the turn. The
  // window has come to the front even so.
  if (leftPage + 1 >= pageCount) return;
  SendChanges();
  leftPage += 2;
  ShowInputs(false);
  if (!holdsAllPages) {
    // Pages of the old spread are dropped, because StorePage accepts only those now on show.
    pages_.clear();
    RequestPage(leftPage);
    if (leftPage + 1 <= pageCount) RequestPage(leftPage + 1);
  }
  // The caret keeps its side, line and column, inside the new page's text.
  KeepCaretInLine();
  // A book that fetches its pages is not drawn here. The old image stays until StorePage receives
  // lines and renders them.
  if (holdsAllPages) {
    RenderPages();
  }
  PlayBookSound();
}

void CBookGump::PreviousSpread() {
  BringToFront(0);
  if (leftPage == 0) return;
  SendChanges();
  leftPage = std::max(leftPage - 2, 0);
  if (leftPage == 0) ShowInputs(true);
  if (!holdsAllPages) {
    pages_.clear();
    if (leftPage >= 1) RequestPage(leftPage);
    if (leftPage + 1 <= pageCount) RequestPage(leftPage + 1);
  }
  KeepCaretInLine();
  if (holdsAllPages) {
    RenderPages();
  }
  PlayBookSound();
}

// The argument has to be even, since a spread is an even page and the odd one after it. Unlike a
// single turn, this renders at once, even before requested pages have arrived.
void CBookGump::JumpTo(int32_t left) {
  SendChanges();
  leftPage = std::max(left, 0);
  ShowInputs(leftPage == 0);
  if (!holdsAllPages) {
    pages_.clear();
    if (leftPage >= 1 && leftPage <= pageCount) RequestPage(leftPage);
    if (leftPage + 1 <= pageCount) RequestPage(leftPage + 1);
  }
  KeepCaretInLine();
  RenderPages();
  PlayBookSound();
}

// The click zones are the top corners of the window, each as large as its corner art, whether or
// not that corner is drawn at the moment.
void CBookGump::HandleSingleClick(int32_t px, int32_t py) {
  int32_t lw = 0, lh = 0, rw = 0, rh = 0;
  GetGumpSize(background + 1, lw, lh);
  GetGumpSize(background + 2, rw, rh);
  if (px >= 0 && px < lw && py >= 0 && py < lh) PreviousSpread();
  else if (px >= width - rw && py >= 0 && py < rh) NextSpread();
}

void CBookGump::HandleDoubleClick(int32_t px, int32_t py) {
  int32_t lw = 0, lh = 0, rw = 0, rh = 0;
  GetGumpSize(background + 1, lw, lh);
  GetGumpSize(background + 2, rw, rh);
  if (px >= 0 && px < lw && py >= 0 && py < lh) {
    if (leftPage != 0) JumpTo(0);
  } else if (px >= width - rw && py >= 0 && py < rh) {
    // Gives the last spread's left page: 7 pages give 6, showing 6 and 7, and 8 pages give 8 with
    // nothing on the right.
    JumpTo(pageCount - (pageCount % 2));
  }
}

// ---- the pointer -----------------------------------------------------------------------

bool CBookGump::InsideArea(int32_t side, int32_t px, int32_t py) const {
  const GumpRect& a = AreaOf(side);
  return px >= a.left && px <= a.right && py >= a.top && py <= a.bottom;
}

void CBookGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // Read before BringToFront, which can take the focus away; the end of this method then gives it
  // back.
  const bool hadFocus = FocusedGump.Get() == this;
  CGump* focus = FocusedGump.Get();
  if (focus && (focus == titleInput || focus == authorInput)) ReleaseFocus();
  // BringToFront may end with this window deleted. The handle tells, and members must not be
  // touched before it has been asked.
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  pressed = 1;
  // State 1 means a first press whose double-click time is still running, so this press is the
  // second. HandleMouseTick sets the state back to 0 when the time is up.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = ClockNow();
  }
  pressX = px;
  pressY = py;
  dragAnchorX = px;
  dragAnchorY = py;
  if (Editable()) {
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t number = leftPage + side;
      if (number < 1 || number > pageCount || !InsideArea(side, px, py)) continue;
      SetFocusGump(this);
      caretSide = side;
      const std::vector<std::u16string> lines = PageLines(number);
      int32_t line = (py - 32) / std::max(lineHeight, 1);
      line = std::clamp(line, 0, int32_t(lines.size()));
      if (lines.size() == 1 && lines[0].empty()) line = 0;
      // A row whose lower edge would pass the text height is given up for the one above.
      if ((line + 1) * lineHeight > kPageTextHeight && line > 0) --line;
      caretLine = line;
      const std::u16string text = line < int32_t(lines.size()) ? lines[size_t(line)] : u"";
      {
        // The characters must be measured in the font they are drawn in. The scope gives the old
        // font back before rendering.
        FontOne font;
        caretColumn = std::min<int32_t>(CountUnicodeCharsFitting(text, px - AreaOf(side).left),
                                        int32_t(text.size()));
      }
      RenderPages();
      return;
    }
  }
  if (hadFocus && !FocusedGump.Get()) {
    SetFocusGump(this);
    RenderPages();
  }
}

void CBookGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!pressed) return;
  // The coordinates are local to the window, so the anchor stays valid after a move: pressed at 50
  // and now at 57, the window shifts by 7 and the pointer is over 50 again.
  MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}

void CBookGump::HandleMouseTick() {
  // A single click waits until the double-click time has passed, so a double click doesn't turn
  // one page before it jumps. If the button is still down by then, the press counts as a drag and
  // turns nothing.
  if (clickState == 1 && TickDiff(ClockNow(), pressTime) > GetDoubleClickTime()) {
    clickState = 0;
    if (!pressed) HandleSingleClick(pressX, pressY);
    else dragged = 1;
  }
}

void CBookGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  if (ReleaseWindowPress(pressed, dragged, clickState)) HandleDoubleClick(px, py);
}

void CBookGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture is given up first so that it can't refer to a deleted window. The destructor then
  // sends the edits.
  SetCapturedGump(nullptr);
  delete this;
}

// One flag serves both fields, so an edit to either sends title and author together.
void CBookGump::HandleChildChanged(CGump*) { titleChanged = true; }

// ---- the editor ------------------------------------------------------------------------

void CBookGump::PutCaret(int32_t page, int32_t line, int32_t column) {
  // With leftPage 4, page 7 makes leftPage 6 and caretSide 1. The column is stored unchecked;
  // HandleKey has KeepCaretInLine cut it, sends the changes and plays the turn sound when leftPage
  // has changed.
  if (page < leftPage || page > leftPage + 1) {
    // The caret left the spread: show the spread that holds its page.
    leftPage = page - (page % 2);
    ShowInputs(leftPage == 0);
  }
  caretSide = page - leftPage;
  caretLine = line;
  caretColumn = column;
}

void CBookGump::KeepCaretInLine() {
  const std::vector<std::u16string> lines = PageLines(CaretPage());
  caretLine = std::clamp(caretLine, 0, int32_t(lines.size()));
  const int32_t length =
      caretLine < int32_t(lines.size()) ? int32_t(lines[size_t(caretLine)].size()) : 0;
  caretColumn = std::clamp(caretColumn, 0, length);
}

// Breaks an overlong line and passes its rest down, then checks the line that received it, going
// from page to page until a line fits.
void CBookGump::Rewrap(int32_t page, int32_t line) {
  FontOne font;
  const int32_t capacity = PageCapacity();
  while (page >= 1 && page <= pageCount) {
    std::vector<std::u16string> lines = PageLines(page);
    if (line >= int32_t(lines.size())) return;
    std::u16string& text = lines[size_t(line)];
    const bool tooWide = MeasureUnicodeString(text) > kWrapWidth;
    // Two limits apply: the width in pixels and the number of units a stored line can hold.
    if (!tooWide && int32_t(text.size()) <= kLineChars) return;
    int32_t last = tooWide ? FindUnicodeWrapPosition(text, kWrapWidth) : kLineChars - 1;
    if (last < 0) last = int32_t(text.size()) - 1;
    last = std::min(last, kLineChars - 1);
    size_t cut = size_t(last) + 1;
    // One space at the break stays on the upper line.
    if (cut < text.size() && text[cut] == u' ' && cut < size_t(kLineChars)) ++cut;
    // A cut at the very end would leave nothing to move, so it is pulled back and at least the
    // last character goes down.
    if (cut == 0 || cut >= text.size()) cut = std::min(text.size() - 1, size_t(kLineChars));
    const std::u16string rest = text.substr(cut);
    text.resize(cut);
    // A caret past the cut moves with the text: cut 12 and column 15 give column 3 on the next
    // line. A caret exactly at the cut stays at the end of the upper line.
    const bool caretHere = CaretPage() == page && caretLine == line &&
                           caretColumn > int32_t(cut);
    const int32_t caretShift = caretColumn - int32_t(cut);
    int32_t nextPage = page, nextLine = line + 1;
    // The rest goes in front of the next line if there is one, else onto a new line if the page
    // has room, else to the start of the next page.
    if (line + 1 < int32_t(lines.size())) {
      lines[size_t(line + 1)] = rest + lines[size_t(line + 1)];
    } else if (line + 1 < capacity) {
      lines.push_back(rest);
    } else {
      nextPage = page + 1;
      nextLine = 0;
    }
    SetPageLines(page, lines);
    if (nextPage != page) {
      if (nextPage > pageCount) return;  // the book's last page drops its overflow
      std::vector<std::u16string> next = PageLines(nextPage);
      if (next.empty()) next.push_back(rest);
      else next[0] = rest + next[0];
      SetPageLines(nextPage, next);
    }
    if (caretHere) PutCaret(nextPage, nextLine, caretShift);
    page = nextPage;
    line = nextLine;
  }
}

// With a capacity of 8, a ninth line on page 3 becomes the first of page 4. If page 4 was full,
// its own last line moves to page 5, and so on.
void CBookGump::PushOverflow(int32_t page, std::vector<std::u16string> lines) {
  const int32_t capacity = PageCapacity();
  for (; page >= 1 && page <= pageCount; ++page) {
    if (int32_t(lines.size()) <= capacity || lines.empty()) {
      SetPageLines(page, lines);
      return;
    }
    // One line more than the page had: its last line moves on. A page the
    // server filled past what fits keeps the rest of its lines.
    std::u16string moved = std::move(lines.back());
    lines.pop_back();
    SetPageLines(page, lines);
    if (page + 1 > pageCount) return;  // the book's last page drops its overflow
    lines = PageLines(page + 1);
    lines.insert(lines.begin(), std::move(moved));
  }
}

// The reverse of PushOverflow. A page exactly one line short of full is taken as a full page that
// just lost a line: at capacity 8, 7 lines pull one up, while 5 lines are left alone.
void CBookGump::PullUp(int32_t page) {
  const int32_t capacity = PageCapacity();
  for (; page >= 1 && page < pageCount; ++page) {
    std::vector<std::u16string> lines = PageLines(page);
    if (int32_t(lines.size()) + 1 != capacity) return;
    std::vector<std::u16string> next = PageLines(page + 1);
    if (next.empty()) return;
    lines.push_back(next.front());
    next.erase(next.begin());
    SetPageLines(page, lines);
    SetPageLines(page + 1, next);
  }
}

void CBookGump::InsertCharacter(char16_t c) {
  {
    FontOne font;
    // Characters the font can't draw are refused. The space is let through without that test.
    if (c != u' ' && !UnicodeFontHasGlyph(c)) return;
  }
  const int32_t page = CaretPage();
  if (page < 1 || page > pageCount) return;
  std::vector<std::u16string> lines = PageLines(page);
  if (caretLine >= int32_t(lines.size())) {
    if (caretLine >= PageCapacity()) return;
    // Fills the rows down to the caret with empty lines, so that the caret's line exists.
    lines.resize(size_t(caretLine) + 1);
  }
  std::u16string& text = lines[size_t(caretLine)];
  caretColumn = std::clamp(caretColumn, 0, int32_t(text.size()));
  text.insert(size_t(caretColumn), 1, c);
  ++caretColumn;
  SetPageLines(page, lines);
  // Rewrap reads the page back from storage, so the new text has to be stored first.
  Rewrap(page, caretLine);
}

void CBookGump::Enter() {
  const int32_t page = CaretPage();
  if (page < 1 || page > pageCount) return;
  std::vector<std::u16string> lines = PageLines(page);
  if (caretLine >= int32_t(lines.size())) lines.resize(size_t(caretLine) + 1);
  std::u16string& text = lines[size_t(caretLine)];
  const size_t at = size_t(std::clamp(caretColumn, 0, int32_t(text.size())));
  const std::u16string after = text.substr(at);
  text.resize(at);
  // The text after the caret becomes a line of its own; PushOverflow then stores the page and
  // passes on what no longer fits.
  lines.insert(lines.begin() + caretLine + 1, after);
  PushOverflow(page, std::move(lines));
  const int32_t capacity = PageCapacity();
  if (caretLine + 1 < capacity) {
    PutCaret(page, caretLine + 1, 0);
  } else if (page + 1 <= pageCount) {
    PutCaret(page + 1, 0, 0);
  } else {
    caretColumn = 0;
  }
}

void CBookGump::Backspace() {
  const int32_t page = CaretPage();
  if (page < 1 || page > pageCount) return;
  std::vector<std::u16string> lines = PageLines(page);
  if (caretLine < int32_t(lines.size()))
    caretColumn = std::clamp(caretColumn, 0, int32_t(lines[size_t(caretLine)].size()));
  if (caretLine < int32_t(lines.size()) && caretColumn > 0) {
    std::u16string& text = lines[size_t(caretLine)];
    text.erase(size_t(caretColumn) - 1, 1);
    --caretColumn;
    SetPageLines(page, lines);
    return;
  }
  const std::u16string current =
      caretLine < int32_t(lines.size()) ? lines[size_t(caretLine)] : std::u16string();
  if (caretLine > 0) {
    // The caret may be on the row after the last line; the minimum picks a line that exists. On a
    // page without lines it is -1, and only the caret moves.
    const int32_t above = std::min(caretLine - 1, int32_t(lines.size()) - 1);
    if (above < 0) {
      caretLine = 0;
      return;
    }
    // The old length of the upper line is where the two texts meet, and where the caret belongs
    // after the join.
    const int32_t join = int32_t(lines[size_t(above)].size());
    lines[size_t(above)] += current;
    if (caretLine < int32_t(lines.size())) lines.erase(lines.begin() + caretLine);
    SetPageLines(page, lines);
    PutCaret(page, above, join);
    // The joined line may be too wide, so it is wrapped first. PullUp then fills the row that the
    // join set free.
    Rewrap(page, above);
    PullUp(page);
    return;
  }
  // The start of a page's first line: join it to the previous page's last line.
  if (page - 1 < 1) return;
  std::vector<std::u16string> previous = PageLines(page - 1);
  if (previous.empty()) previous.emplace_back();
  const int32_t last = int32_t(previous.size()) - 1;
  const int32_t join = int32_t(previous[size_t(last)].size());
  previous[size_t(last)] += current;
  if (!lines.empty()) lines.erase(lines.begin());
  SetPageLines(page - 1, previous);
  SetPageLines(page, lines);
  PutCaret(page - 1, last, join);
  Rewrap(page - 1, last);
  PullUp(page - 1);
}

// Returns whether the caret moved. It goes on to the next line of the same page but never to
// another page.
bool CBookGump::MoveRight() {
  const std::vector<std::u16string> lines = PageLines(CaretPage());
  const int32_t length =
      caretLine < int32_t(lines.size()) ? int32_t(lines[size_t(caretLine)].size()) : 0;
  if (caretColumn < length) {
    ++caretColumn;
    return true;
  }
  if (caretLine + 1 < int32_t(lines.size()) && caretLine + 1 < PageCapacity()) {
    ++caretLine;
    caretColumn = 0;
    return true;
  }
  return false;
}

void CBookGump::MoveLeft() {
  if (caretColumn > 0) {
    --caretColumn;
  } else if (caretLine > 0) {
    --caretLine;
    // Stands for the end of the line; KeepCaretInLine cuts it to the real length.
    caretColumn = 1 << 20;
  }
}

void CBookGump::MoveUp() {
  if (caretLine > 0) {
    --caretLine;
  } else if (caretSide == 1 && leftPage >= 1) {
    // From the first line of the right page the caret goes to the last line of the left one. From
    // the left page it stays, so this key never turns a spread.
    const int32_t lines = int32_t(PageLines(leftPage).size());
    PutCaret(leftPage, std::max(lines - 1, 0), caretColumn);
  }
}

void CBookGump::MoveDown() {
  const int32_t lines = int32_t(PageLines(CaretPage()).size());
  if (caretLine + 1 < lines && caretLine + 1 < PageCapacity()) {
    ++caretLine;
  } else if (caretSide == 0 && leftPage + 1 <= pageCount) {
    PutCaret(leftPage + 1, 0, caretColumn);
  }
}

void CBookGump::PageUp() {
  if (caretLine > 0) {
    caretLine = 0;
  } else if (caretSide == 1 && leftPage >= 1) {
    // The first press goes to the top of the page, the next to the page before. From page 4 on the
    // left that is page 3, and PutCaret shows spread 2.
    PutCaret(leftPage, 0, caretColumn);
  } else if (caretSide == 0 && leftPage - 1 >= 1) {
    PutCaret(leftPage - 1, 0, caretColumn);
  }
}

void CBookGump::PageDown() {
  const int32_t lines = int32_t(PageLines(CaretPage()).size());
  // The last visible line, or 0 on an empty page: 10 lines at capacity 8 give 7.
  const int32_t last = std::max(std::min(lines, PageCapacity()) - 1, 0);
  if (caretLine < last) {
    caretLine = last;
  } else if (caretSide == 0 && leftPage + 1 <= pageCount) {
    PutCaret(leftPage + 1, 0, caretColumn);
  } else if (caretSide == 1 && leftPage + 2 <= pageCount) {
    PutCaret(leftPage + 2, 0, caretColumn);
  }
}

void CBookGump::HandleKey(int32_t key) {
  if (!Editable()) return;
  const int32_t spread = leftPage;
  switch (key) {
    case 13: Enter(); break;
    case 8: Backspace(); break;
    case kKeyDelete:
      // Steps over a character and then erases it: with the caret after the a of "abc", b goes. At
      // the end of a line with another below, the step leads to that line's start and the two are
      // joined.
      MoveRight();
      Backspace();
      break;
    case kKeyLeft: MoveLeft(); break;
    case kKeyRight: MoveRight(); break;
    case kKeyUp: MoveUp(); break;
    case kKeyDown: MoveDown(); break;
    case kKeyHome: caretColumn = 0; break;
    case kKeyEnd: caretColumn = 1 << 20; break;
    case kKeyPageUp: PageUp(); break;
    case kKeyPageDown: PageDown(); break;
    default:
      if (key >= 32 && key < 0xE000) InsertCharacter(char16_t(key));
      else if (key > 0xF8FF && key <= 0xFFFF) InsertCharacter(char16_t(key));
      else return;
      break;
  }
  // The movement methods leave line and column unchecked, so they are brought into the text before
  // the caret is drawn.
  KeepCaretInLine();
  if (leftPage != spread) {
    // The caret carried the editor to another spread: a turn like any other.
    SendChanges();
    PlayBookSound();
  }
  RenderPages();
}
