/*
 * Builds text windows from small gumps: panels draw tiled frame strips, a scroll bar works its
 * arrows and thumb, and a line list renders text lines into its own image. Parts report upward
 * through OwnerPanel, and the owner passes the result to the other part: a bar movement scrolls
 * the list, a change in the list moves the thumb. The list's scrollRange is the total line height
 * minus the view height, and a scrollPosition equal to it shows the end. A notice to the owner may
 * destroy the sender, so code that goes on after one checks a GumpHandle first.
 */
#include "ui/text_window.h"

#include <algorithm>
#include <cstring>

#include "core/config.h"
#include "core/language.h"
#include "core/options.h"
#include "core/wide_string.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "ui/cursor.h"
#include "ui/button_callbacks.h"

// ListFontScope reads this each time it opens. Line heights are stored, so after a change the
// lines keep heights measured in the other font until they are measured again.
bool PopupTextFlag = false;

namespace {

// The chat font for a scope (the popup help's font while the popup-text
// flag is set); font, space width and text shadow come back afterwards.
class ListFontScope {
 public:
  ListFontScope()
      : font_(GetUnicodeFontIndex()), space_(GetSpaceWidth()), shadow_(GetTextShadow()) {
    // In the popup case only the font changes; space width and shadow stay as the caller had them,
    // and the destructor still writes back all three.
    if (PopupTextFlag) {
      SelectUnicodeFont(PopupHelpSettings.font);
    } else {
      SelectUnicodeFont(GetFontOption(u"ChatFontNumber"));
      SetSpaceWidth(g_Config.chatSpaceWidth);
      SetTextShadow(g_Config.chatAntiAlias);
    }
  }
  ~ListFontScope() {
    SelectUnicodeFont(font_);
    SetSpaceWidth(space_);
    SetTextShadow(shadow_);
  }
  // A copy would restore the saved settings a second time, possibly in the middle of another
  // scope.
  ListFontScope(const ListFontScope&) = delete;
  ListFontScope& operator=(const ListFontScope&) = delete;

 private:
  int32_t font_, space_;
  bool shadow_;
};

// Keeps at most three characters; clearing all four bytes first guarantees the terminating zero.
// "ABCD" is stored as "ABC", and a null tag as an empty string.
void CopyTag(char (&destination)[4], const char* tag) {
  std::memset(destination, 0, sizeof destination);
  if (!tag) return;
  for (size_t i = 0; i < 3 && tag[i]; ++i) destination[i] = tag[i];
}

// Copies of the art with the plain copy over a rectangle of the image.
void TileArtOver(GumpImage& image, int32_t art, const GumpRect& area) {
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(art, w, h);
  // Art without a size must stop here, as the loops below step by w and h and would not advance
  // with 0.
  if (w <= 0 || h <= 0) return;
  // The clip is the part of the area inside the image, while the tiles still start at the area's
  // own corner. With area.left -10 and art 32 wide, the columns start at -10, 22, 54, so the
  // pattern does not shift when part of the area is cut off.
  const GumpRect clip{std::max(area.left, 0), std::max(area.top, 0),
                      std::min<int32_t>(area.right, image.width),
                      std::min<int32_t>(area.bottom, image.height)};
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  // 64-bit counters, because a step past an edge near the 32-bit limit would overflow a 32-bit
  // one.
  for (int64_t ty = area.top; ty < clip.bottom; ty += h) {
    if (ty + h <= clip.top) continue;
    for (int64_t tx = area.left; tx < clip.right; tx += w) {
      if (tx + w <= clip.left) continue;
      DrawGumpClipped(SpanCopy, art, clip, int32_t(tx), int32_t(ty), image.pixels.data(),
                      image.width, image.height);
    }
  }
}
}  // namespace

// The area is exactly one art height tall, so this draws a single row; the last copy is cut at
// `length`.
void TileGumpHorizontally(GumpImage& image, int32_t art, int32_t x, int32_t y, int32_t length) {
  if (length <= 0) return;
  TileArtOver(image, art, GumpRect{x, y, x + length, y + CappedGumpArtHeight(art)});
}

void TileGumpVertically(GumpImage& image, int32_t art, int32_t x, int32_t y, int32_t length) {
  if (length <= 0) return;
  TileArtOver(image, art, GumpRect{x, y, x + CappedGumpArtWidth(art), y + length});
}

// Goes from lastChild back to firstChild, so the first child is painted last and lies on top. The
// previous child is read before Draw, in case drawing removes the current one from the list.
void DrawChildrenOnly(CGump& gump, const GumpRect& rect) {
  if (!gump.visible) return;
  for (CGump* c = gump.lastChild; c && IsValidObject(c);) {
    CGump* p = c->prev;
    c->Draw(rect);
    c = p;
  }
}

// Each child is asked in its own coordinates, so gaps between the children do not count as part of
// the window.
bool HitTestChildren(CGump& gump, int32_t px, int32_t py) {
  for (CGump* c = gump.firstChild; c && IsValidObject(c); c = c->next) {
    if (c->visible && c->HitTest(px - c->x, py - c->y)) return true;
  }
  return false;
}

// ---- panel ------------------------------------------------------------------------

CPanelGump::CPanelGump(CGump* parent_, bool link) : CGump(0, 0, 0, nullptr, 1, 0, 0) {
  debugName = "panel gump";
  if (link) Link(parent_);
}

// The children go first, while this is still a panel, so those that report
// from their destructors see the closing flag instead of a half-destroyed
// owner.
CPanelGump::~CPanelGump() {
  closing = 1;
  // firstChild is read again on each pass instead of following a saved link, so a child whose
  // destruction also removes siblings leaves no stale pointer here.
  while (CGump* child = firstChild) {
    if (!IsValidObject(child)) break;
    delete child;
  }
}

// The art gives the strip's thickness and `length` its other side. A vertical strip of 10 by 32
// art with length 100 becomes a 10 by 100 image with copies at 0, 32, 64 and 96, the last one cut
// after 4 rows.
void CPanelGump::BuildFrameStrip(int32_t vertical, int32_t art, int32_t px, int32_t py,
                                 int32_t length) {
  x = px;
  y = py;
  if (frames && frameCount > 0) frames[0].reset();
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(art, w, h);
  length = std::clamp(length, 0, kMaxGumpImageSide);
  if (vertical) {
    h = length;
  } else {
    w = length;
  }
  width = w;
  height = h;
  rowStride = w;
  GumpImage* image = SetFrameImage(0, w, h);
  if (!image) {
    // Without an image the panel takes a size of 0, so its fields do not describe pixels that do
    // not exist.
    width = height = rowStride = 0;
    return;
  }
  if (vertical) {
    TileGumpVertically(*image, art, 0, 0, length);
  } else {
    TileGumpHorizontally(*image, art, 0, 0, length);
  }
}

// The downcast rests on IsTextWindowPart: a class that answers true there must derive from
// CPanelGump. Callers get null for a missing, invalid or foreign parent and then skip their
// notice.
CPanelGump* CPanelGump::OwnerPanel() const {
  if (!parent || !IsValidObject(parent) || !parent->IsTextWindowPart()) return nullptr;
  return static_cast<CPanelGump*>(parent);
}

// Passes the event up one level at a time with this panel as the sender, so an owner sees its
// direct child and not the gump where the event began.
void CPanelGump::HandleChildEvent(std::u16string_view argument, CGump*) {
  if (CPanelGump* owner = OwnerPanel()) owner->HandleChildEvent(argument, this);
}
void CPanelGump::HandleContentSizeChanged(int32_t, int32_t, int32_t) {}
// True means accepted: under an owner that keeps this default, Enter in a line list finishes the
// line and starts an empty one.
bool CPanelGump::HandleLineEntered(std::u16string_view, CGump*) { return true; }
void CPanelGump::HandleScrollBarMove(int32_t, int32_t, CGump*) {}
void CPanelGump::HandleScrollBarButton(int32_t, CGump*) {}
void CPanelGump::HandleChatDialogValue(int32_t) {}
void CPanelGump::HandleChatDialogChoice(int32_t, int32_t, int32_t) {}
void CPanelGump::HandleFocusLost() {}
void CPanelGump::HandleDialogCancelled(CGump*) {}
void CPanelGump::HandleDialogAccepted(CGump*, const char16_t*, const char16_t*) {}

// Goes through screen coordinates, so the result is right for the parent however the two gumps are
// placed. The forwarding handlers below need this before they call the parent.
void CPanelGump::ToParent(int32_t& px, int32_t& py) const {
  LocalToScreen(px, py);
  if (parent) parent->ScreenToLocal(px, py);
}

void CPanelGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  if (!parent) return;
  ToParent(px, py);
  parent->HandleLeftButtonDown(px, py);
}

void CPanelGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  if (!parent) return;
  ToParent(px, py);
  parent->HandleLeftButtonUp(px, py);
}

void CPanelGump::HandleRightButtonUp(int32_t px, int32_t py) {
  if (!parent) return;
  ToParent(px, py);
  // The parent may close the window and this panel with it.
  parent->HandleRightButtonUp(px, py);
}

void CPanelGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!parent) return;
  ToParent(px, py);
  parent->HandleCapturedMouseMove(px, py);
}

void CPanelGump::HandleMouseTick() {
  if (parent) parent->HandleMouseTick();
}

CWideString& CPanelGump::GetToolTipString(CWideString& result, int32_t px, int32_t py) {
  int32_t number = toolTipNumber;
  // -123 and -1 both stand for no number of its own. The parent is then asked, and only a panel
  // without a parent falls back to its art id; if that gives no text either, the result is emptied
  // so that no older text stays in it.
  if (number == -123 || number == -1) {
    if (parent) return parent->GetToolTipString(result, px, py);
    number = artId;
  }
  CWideString text;
  if (number != -123 && number != -1 && LookupGumpText(number, text)) {
    result = text;
  } else {
    result = CWideString();
  }
  return result;
}

// ---- scroll bar ---------------------------------------------------------------------

CScrollBarGump::CScrollBarGump(CGump* parent_) : CPanelGump(parent_) {
  debugName = "scroll bar gump";
  upButton = new CButtonGump(0, 0, 0, CButtonGump::kAutoRepeat, 0, CallOwnerButtonPressed, 250,
                             251, 0);
  // The ids match the argument of CTextLineListGump::ScrollStep, where 0 moves up and anything
  // else down.
  upButton->idValue = 0;
  upButton->storeId = 1;
  upButton->Link(this);
  downButton = new CButtonGump(0, 0, 0, CButtonGump::kAutoRepeat, 0, CallOwnerButtonPressed, 252,
                               253, 0);
  downButton->idValue = 1;
  downButton->storeId = 1;
  downButton->Link(this);
  thumb = new CThumbGump(0, upButton->height, 1, 0, this, 254);
  thumb->Link(this);
}

CScrollBarGump::~CScrollBarGump() = default;

// Rebuilds the bar for a new height. The thumb is replaced, not moved, since its track limits are
// given at construction, and the new one does not know the scroll position until SetThumbFromIndex
// is called again.
void CScrollBarGump::Relayout(int32_t px, int32_t py, int32_t barHeight) {
  x = px;
  y = py;
  width = CappedGumpArtWidth(256);
  height = std::clamp(barHeight, 0, kMaxGumpImageSide);
  rowStride = width;
  if (frames && frameCount > 0) frames[0].reset();
  if (GumpImage* image = SetFrameImage(0, width, height)) {
    TileGumpVertically(*image, 256, 0, 0, height);
  }
  const int32_t upHeight = upButton ? upButton->height : 0;
  const int32_t downHeight = downButton ? downButton->height : 0;
  // In a bar shorter than its lower arrow the track end stays at 0 instead of going negative.
  const int32_t trackEnd = std::max(height - downHeight, 0);
  if (downButton) downButton->y = trackEnd;
  delete thumb;
  thumb = new CThumbGump(0, upHeight, 1, trackEnd, this, 254);
  thumb->Link(this);
}

void CScrollBarGump::SetThumbFromIndex(int32_t index, int32_t count) {
  // A range of 0 is passed on as 1; negative ranges, which occur when all lines fit in the view,
  // go through unchanged.
  if (thumb) thumb->SetPosition(index, count == 0 ? 1 : count);
}

void CScrollBarGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // A press above the thumb's top edge acts as the up arrow and any other as the down arrow, so
  // the bare track scrolls too. Without a thumb the down arrow is taken.
  CButtonGump* button = (thumb && py < thumb->y) ? upButton : downButton;
  if (!button) return;
  trackButton = button;
  trackPressed = 1;
  // The arrow's first step may close the window; nothing is touched after it.
  button->HandleLeftButtonDown(px - button->x, py - button->y);
}

void CScrollBarGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  // The press state is cleared and the handle emptied before the button is called, and no member
  // is touched after that call, since the button's action may destroy the bar.
  trackPressed = 0;
  SetCapturedGump(nullptr);
  if (CGump* button = trackButton.Get()) {
    trackButton.Reset();
    button->HandleLeftButtonUp(px - button->x, py - button->y);
  }
}

// While the press is held, ticks go to the button chosen at the press, which lets its auto-repeat
// run even when the press was on the track.
void CScrollBarGump::HandleMouseTick() {
  if (!trackPressed) return;
  if (CGump* button = trackButton.Get()) button->HandleMouseTick();
}

void CScrollBarGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  if (CPanelGump* owner = OwnerPanel()) owner->HandleScrollBarMove(position, range, this);
}

void CScrollBarGump::HandleButtonPressed(int32_t buttonId) {
  if (CPanelGump* owner = OwnerPanel()) owner->HandleScrollBarButton(buttonId, this);
}

// ---- line list -------------------------------------------------------------------------

CTextLineListGump::CTextLineListGump(CGump* parent_, int32_t wrapped_, int32_t selectable_,
                                     int32_t maximumLines_, int32_t tag_, int32_t background_)
    : CPanelGump(parent_) {
  debugName = "text line list gump";
  wrapped = wrapped_;
  selectable = selectable_;
  maximumLines = maximumLines_;
  tag = tag_;
  // A negative value is a gump art number with its sign turned, tiled by Redraw; 0 and above is a
  // 16-bit fill colour.
  background = background_;
}

CTextLineListGump::~CTextLineListGump() = default;

int32_t CTextLineListGump::MeasureLine(std::u16string_view text) const {
  ListFontScope font;
  int32_t w = 0, h = 0, third = 0;
  if (wrapped) {
    // The 4 pixels are the 2-pixel margins Redraw leaves on both sides. Measuring and drawing must
    // use the same wrap width, or the stored heights no longer fit the drawn lines.
    MeasureWrappedUnicodeText(text, width - 4, w, h, third);
  } else {
    MeasureUnicodeText(text, w, h, third);
  }
  // 18 is the least line height, so an empty line still takes up room. ScrollStep moves by the
  // same amount.
  return std::max(h, 18);
}

void CTextLineListGump::NotifyOwner() {
  if (CPanelGump* owner = OwnerPanel())
    owner->HandleContentSizeChanged(scrollPosition, scrollRange, tag);
}

// Sizes are kept at 1 or more so that there is an image to draw into. Wrapped heights depend on
// the width, hence the measuring afterwards, which also scrolls to the end; a caller who wants the
// top must call SetScrollPos(0) after this.
void CTextLineListGump::SetRect(int32_t px, int32_t py, int32_t w, int32_t h) {
  x = px;
  y = py;
  width = std::clamp(w, 1, kMaxGumpImageSide);
  height = std::clamp(h, 1, kMaxGumpImageSide);
  rowStride = width;
  SetFrameImage(0, width, height);
  GumpHandle self(this);
  RecomputeHeights();
  if (self.Get()) Redraw();
}

// Appends a line, recycling the oldest one once maximumLines is reached. The view follows the new
// line only if it already stood at the end.
void CTextLineListGump::AddLine(std::u16string_view text, int32_t colour, int32_t highlightColour,
                                int32_t highlightStart, int32_t highlightEnd, const char* lineTag) {
  if (lineCount >= maximumLines && !lines_.empty()) {
    // The oldest line is reused.
    lines_.splice(lines_.end(), lines_, lines_.begin());
    TextLine& reused = lines_.back();
    scrollRange -= reused.height;
    // What lies above the view got shorter, so the position drops by the same height and the same
    // text stays in view: position 100 less an 18-pixel line gives 82.
    scrollPosition = std::max(scrollPosition - reused.height, 0);
    reused.text.clear();
  } else {
    lines_.emplace_back();
    ++lineCount;
  }
  TextLine& line = lines_.back();
  line.colour = colour;
  line.highlightColour = highlightColour;
  line.highlightStart = highlightStart;
  line.highlightEnd = highlightEnd;
  CopyTag(line.tag, lineTag);
  line.text.assign(text);
  line.height = MeasureLine(line.text);
  // Must be tested before scrollRange grows. Equality means the view is at the end, and adding the
  // height to both keeps it there; a reader who has scrolled up is not moved.
  if (scrollPosition == scrollRange) scrollPosition += line.height;
  scrollRange += line.height;
  GumpHandle self(this);
  NotifyOwner();
  // A line added below the view changes nothing that shows (a long user
  // list fills while its view stays at the top).
  const int64_t top = int64_t(scrollRange) + height - scrollPosition - line.height;
  if (self.Get() && top < height) Redraw();
}

// The text is the key: the first line with exactly this text gets the new colours and tag, and
// without a match the line is added. Text and height do not change, so nothing is measured and the
// owner gets no notice.
void CTextLineListGump::UpdateLine(std::u16string_view text, int32_t colour,
                                   int32_t highlightColour, int32_t highlightStart,
                                   int32_t highlightEnd, const char* lineTag) {
  int64_t top = -int64_t(scrollPosition);  // the line's top in the view
  for (TextLine& line : lines_) {
    if (line.text != text) {
      top += line.height;
      continue;
    }
    line.colour = colour;
    line.highlightColour = highlightColour;
    line.highlightStart = highlightStart;
    line.highlightEnd = highlightEnd;
    CopyTag(line.tag, lineTag);
    // Only a line in view needs the list drawn again.
    if (top < height && top + line.height > 0) Redraw();
    return;
  }
  AddLine(text, colour, highlightColour, highlightStart, highlightEnd, lineTag);
}

void CTextLineListGump::RemoveLine(std::u16string_view text) {
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    if (it->text != text) continue;
    const int32_t h = it->height;
    // Both this and the height are read before the erase, which makes the iterator invalid.
    const bool wasLast = std::next(it) == lines_.end();
    lines_.erase(it);
    --lineCount;
    // The reverse of AddLine: a view standing at the end stays at the end of the shorter list.
    if (scrollPosition == scrollRange) scrollPosition -= h;
    scrollRange -= h;
    // The caret belongs to the last line; it stays inside the new one.
    if (wasLast && caret > 0 && !lines_.empty())
      caret = std::min<int32_t>(caret, int32_t(lines_.back().text.size()));
    GumpHandle self(this);
    NotifyOwner();
    if (self.Get()) Redraw();
    return;
  }
}

void CTextLineListGump::Clear() {
  // Taking off the line heights leaves scrollRange at minus the view height, the value
  // RecomputeHeights gives for an empty list.
  for (const TextLine& line : lines_) scrollRange -= line.height;
  lines_.clear();
  lineCount = 0;
  scrollPosition = 0;
  GumpHandle self(this);
  NotifyOwner();
  if (self.Get()) Redraw();
}

// The position is stored as given, without a range check. With 0 the first line sits at the top
// edge, even when the lines do not fill the view.
void CTextLineListGump::SetScrollPos(int32_t position) {
  scrollPosition = position;
  GumpHandle self(this);
  NotifyOwner();
  if (self.Get()) Redraw();
}

// Scales a thumb position to pixels: 50 of 200 with a scrollRange of 400 gives 100. Unlike the
// other scrolling calls it sends no notice, so a thumb movement is not fed back to the thumb.
void CTextLineListGump::ScrollToFraction(int32_t position, int32_t range) {
  if (scrollRange > 0 && range > 0) {
    // Long wrapped lines make the scroll range large: the product needs 64 bits.
    const int64_t p = int64_t(position) * int64_t(scrollRange) / int64_t(range);
    scrollPosition = int32_t(std::clamp<int64_t>(p, 0, scrollRange));
  }
  Redraw();
}

void CTextLineListGump::ScrollStep(int32_t down) {
  // With everything in view there is nothing to scroll.
  if (scrollRange <= 0) return;
  // The clamp shortens the last step: from 10, a step up gives -8 and so stops at 0. If nothing
  // moved, the owner is not told and nothing is redrawn.
  const int32_t moved = std::clamp(scrollPosition + (down ? 18 : -18), 0, scrollRange);
  if (moved == scrollPosition) return;
  scrollPosition = moved;
  GumpHandle self(this);
  NotifyOwner();
  if (self.Get()) Redraw();
}

void CTextLineListGump::MoveCaretToEnd() {
  if (lines_.empty()) return;
  caret = int32_t(lines_.back().text.size());
  Redraw();
}

void CTextLineListGump::SetEditText(std::u16string_view text) {
  if (lines_.empty()) return;
  std::u16string& line = lines_.back().text;
  line.assign(text);
  // A '$' at the end works as Enter: "hello$" sets "hello" and then sends it through
  // HandleKey(13). The mark is removed before measuring and never reaches the owner.
  const bool enter = !line.empty() && line.back() == u'$';
  if (enter) line.pop_back();
  // The caret is only pulled back into the shorter text. It is not moved to the end, and -1 (not
  // editing) stays as it is.
  if (caret > int32_t(line.size())) caret = int32_t(line.size());
  GumpHandle self(this);
  RemeasureLastLine();
  if (!self.Get()) return;
  if (enter) {
    HandleKey(13);
  } else {
    Redraw();
  }
}

void CTextLineListGump::AppendEditText(std::u16string_view text) {
  if (lines_.empty()) return;
  // Works on a joined copy, so a '$' at the end of the appended part acts as Enter here too.
  std::u16string joined = lines_.back().text;
  joined.append(text);
  SetEditText(joined);
}

std::u16string CTextLineListGump::GetEditText() const {
  return lines_.empty() ? std::u16string() : lines_.back().text;
}

int32_t CTextLineListGump::GetEditLineHeight() const {
  return lines_.empty() ? 0 : lines_.back().height;
}

int32_t CTextLineListGump::MeasureEditText() {
  if (lines_.empty() || lines_.back().text.empty()) return 0;
  ListFontScope font;
  // The 4 pixels are the two side margins, so the result is the list width that shows the text on
  // one line.
  return MeasureUnicodeString(lines_.back().text) + 4;
}

void CTextLineListGump::RecomputeHeights() {
  int64_t total = 0;
  for (TextLine& line : lines_) {
    line.height = MeasureLine(line.text);
    total += line.height;
  }
  // Negative while the lines do not fill the view: three 18-pixel lines in a 60-pixel view give 54
  // - 60 = -6, ten lines give 120.
  scrollRange = int32_t(std::clamp<int64_t>(total - height, INT32_MIN, INT32_MAX));
  scrollPosition = scrollRange;
  NotifyOwner();
}

void CTextLineListGump::RemeasureLastLine() {
  if (lines_.empty()) return;
  TextLine& line = lines_.back();
  const int32_t before = line.height;
  line.height = MeasureLine(line.text);
  // Only the difference is applied, which spares measuring the other lines at each key. Setting
  // the position to the end brings the edited line back into view after scrolling.
  scrollRange += line.height - before;
  scrollPosition = scrollRange;
  NotifyOwner();
}

const TextLine* CTextLineListGump::LineAtCursor(int32_t* yOut) {
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  ScreenToLocal(px, py);
  if (!HitTest(px, py)) return nullptr;
  // The bottom edge of the last line in view coordinates. With range 120, position 100 and height
  // 60 it is 80, so an 18-pixel last line starts at 62, out of view, and the one before it at 44.
  // Redraw places its lines by the same sum, so both must change together.
  int64_t bottom = int64_t(scrollRange) - scrollPosition + height;
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    const int64_t top = bottom - it->height;
    if (top < height && top <= py && py < top + it->height) {
      if (yOut) *yOut = int32_t(top);
      return &*it;
    }
    // This line already crosses the top edge, so the ones before it are out of view.
    if (top < 0) return nullptr;
    bottom = top;
  }
  return nullptr;
}

void CTextLineListGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  ListFontScope font;
  if (background < 0) {
    // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart; that case
    // uses art 0.
    const int32_t art = -int64_t(background) > INT32_MAX ? 0 : -background;
    int32_t w = 0, h = 0;
    GetGumpSizeCapped(art, w, h);
    if (w > 0 && h > 0) {
      TileArtOver(*image, art, GumpRect{0, 0, image->width, image->height});
    } else {
      // Art without a size turns the setting into fill colour 0 for good, and the next block then
      // fills the image in this same pass.
      background = 0;
    }
  }
  if (background >= 0) {
    uint16_t colour = uint16_t(background);
    if (IsUse565()) colour = ConvertTo565(colour);
    std::fill(image->pixels.begin(), image->pixels.end(), colour);
  }
  const int32_t viewWidth = image->width, viewHeight = image->height;
  // The right edge is held at 2 or more, so a view only 1 pixel wide gives an empty clip and not a
  // reversed one.
  const GumpRect clip{2, 0, std::max(viewWidth - 2, 2), viewHeight};
  int64_t lineY = int64_t(scrollRange) + viewHeight - scrollPosition;
  int64_t lastLineY = 0;
  bool lastInView = false;
  // Drawn from the last line upwards, so the loop can stop at the first line that crosses the top
  // edge, however many older lines there are.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    lineY -= it->height;
    if (it == lines_.rbegin()) {
      lastLineY = lineY;
      // Kept for the caret, which belongs to the last line and must not be drawn while that line
      // is scrolled out of view.
      lastInView = lineY < viewHeight && lineY + it->height > 0;
    }
    if (lineY < viewHeight) {
      const int32_t drawY = int32_t(lineY);
      if (wrapped) {
        DrawWrappedUnicodeTextHighlighted(image->pixels.data(), viewWidth - 4, viewWidth, it->text,
                                          2, drawY, uint16_t(it->colour), clip,
                                          uint16_t(it->highlightColour), it->highlightStart,
                                          it->highlightEnd);
      } else {
        DrawUnicodeTextHighlighted(image->pixels.data(), viewWidth, it->text, 2, drawY,
                                   uint16_t(it->colour), clip, uint16_t(it->highlightColour),
                                   it->highlightStart, it->highlightEnd);
      }
    }
    if (lineY < 0) break;
  }
  if (caret != -1 && !lines_.empty() && lastInView) {
    const std::u16string& text = lines_.back().text;
    const int32_t at = std::clamp<int32_t>(caret, 0, int32_t(text.size()));
    int32_t cx = 0, cy = 0;
    if (wrapped) {
      // For wrapped text the caret also needs a row offset, cy; the wrap width must be the one
      // used for drawing.
      MeasureWrappedUnicodeTextEx(at, text, viewWidth - 4, cx, cy);
    } else {
      cx = MeasureUnicodeStringPrefix(at, text);
    }
    DrawUnicodeText(image->pixels.data(), viewWidth, u"_", 2 + cx, int32_t(lastLineY) + cy, 0x7FFF,
                    clip);
  }
  // The highlight is part of the image, which is why the mouse handlers of a selectable list
  // simply redraw. Once the cursor is outside, LineAtCursor finds nothing and the highlight is
  // gone.
  if (selectable) {
    int32_t top = 0;
    if (const TextLine* line = LineAtCursor(&top)) {
      InvertRect(GumpRect{clip.left, std::max(top, clip.top), clip.right,
                          std::min(top + line->height, clip.bottom)});
    }
  }
}

void CTextLineListGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // A selectable list keeps the press to itself and acts on the release, on whichever line is then
  // under the cursor.
  if (!selectable) CPanelGump::HandleLeftButtonDown(px, py);
}

void CTextLineListGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  if (!selectable) {
    CPanelGump::HandleLeftButtonUp(px, py);
    return;
  }
  SetCapturedGump(nullptr);
  if (const TextLine* line = LineAtCursor(nullptr)) {
    // A copy: the owner may close the window and this list with it.
    const std::u16string text = line->text;
    if (CPanelGump* owner = OwnerPanel()) owner->HandleChildEvent(text, this);
  }
}

void CTextLineListGump::HandleMouseOver(int32_t px, int32_t py) {
  if (selectable) {
    Redraw();
  } else {
    CPanelGump::HandleMouseOver(px, py);
  }
}

void CTextLineListGump::HandleMouseLeave() {
  if (selectable) {
    Redraw();
  } else {
    CPanelGump::HandleMouseLeave();
  }
}

void CTextLineListGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (selectable) {
    Redraw();
  } else {
    CPanelGump::HandleCapturedMouseMove(px, py);
  }
}

// Edits the last line only; earlier lines are finished text. A caret of -1 means not editing:
// characters, Backspace and Delete then change nothing, while Enter still submits the line.
void CTextLineListGump::HandleKey(int32_t key) {
  if (lines_.empty()) return;
  GumpHandle self(this);
  TextLine& last = lines_.back();
  std::u16string& text = last.text;
  const int32_t length = int32_t(text.size());
  // The caret may be -1 or stale, so insertions and steps use this clamped copy and the raw value
  // only answers whether editing is on.
  const int32_t at = std::clamp(caret, 0, length);
  constexpr int32_t kEnd = 0xE000 + 0x23, kHome = 0xE000 + 0x24, kLeft = 0xE000 + 0x25,
                    kUp = 0xE000 + 0x26, kRight = 0xE000 + 0x27, kDown = 0xE000 + 0x28,
                    kDelete = 0xE000 + 0x2E;
  // Removes the character after the caret, and does nothing at the end of the text. Backspace
  // steps the caret back first and then uses this: "abc" with caret 3 goes to 2, and erasing there
  // leaves "ab".
  auto deleteAtCaret = [&] {
    if (caret < 0) return;  // not editing
    const int32_t c = std::min(caret, int32_t(text.size()));
    if (c < int32_t(text.size())) {
      text.erase(size_t(c), 1);
      RemeasureLastLine();
    }
  };
  switch (key) {
    case 8:
      if (caret > 0) {
        caret = at - 1;
        deleteAtCaret();
      }
      break;
    case 9:
      return;
    case 13: {
      // Copies, because the owner may change or destroy the list during the call, and because
      // AddLine may recycle this very line once the list is full.
      const std::u16string entered = text;
      const TextLine style = last;
      CPanelGump* owner = OwnerPanel();
      const bool accepted = owner ? owner->HandleLineEntered(entered, this) : true;
      if (!self.Get()) return;
      // An accepted line stays above as finished text and a new empty line in the same colours
      // becomes the edit line. A refused one remains with its text and caret for further editing.
      if (accepted) {
        caret = 0;
        AddLine(u"", style.colour, style.highlightColour, style.highlightStart, style.highlightEnd,
                nullptr);
        if (!self.Get()) return;
      }
      break;
    }
    case 27:
      ReleaseFocus();
      if (!self.Get()) return;
      break;
    case kEnd:
    case kDown:
      caret = length;
      break;
    case kHome:
    case kUp:
      caret = 0;
      break;
    case kLeft:
      if (caret > 0) caret = at - 1;
      break;
    case kRight:
      if (caret >= 0 && caret < length) caret = at + 1;
      break;
    case kDelete:
      deleteAtCaret();
      break;
    default: {
      if (key < 32 || key > 0xFFFF || caret < 0) return;
      bool printable = false;
      {
        ListFontScope font;
        printable = UnicodeFontHasGlyph(char16_t(key));
      }
      // The length is tested before the insertion, so a line at 1022 still takes one more and the
      // longest typed line has 1023 units.
      if (!printable || length > 1022) return;
      text.insert(size_t(at), 1, char16_t(key));
      caret = at + 1;
      RemeasureLastLine();
      break;
    }
  }
  if (self.Get()) Redraw();
}

void CTextLineListGump::HandleFocusLost() {
  // Hides the caret and makes HandleKey ignore typed characters until something sets the caret
  // again, such as MoveCaretToEnd.
  caret = -1;
  Redraw();
}

// ---- framed list window -------------------------------------------------------------

void LayoutFramedTextWindow(int32_t w, int32_t h, CPanelGump* top, CPanelGump* bottom,
                            CPanelGump* left, CPanelGump* right, CScrollBarGump* bar,
                            CTextLineListGump* list) {
  const int32_t edgeH = CappedGumpArtHeight(2700), sideW = CappedGumpArtWidth(2701), barW = CappedGumpArtWidth(252);
  // A small window draws less: no length or size goes below 0.
  const int32_t innerH = std::max(h - 2 * edgeH, 0);
  if (top) top->BuildFrameStrip(0, 2700, 0, 0, w);
  if (bottom) bottom->BuildFrameStrip(0, 2700, 0, std::max(h - edgeH, 0), w);
  if (left) left->BuildFrameStrip(1, 2701, 0, edgeH, innerH);
  if (right) right->BuildFrameStrip(1, 2701, std::max(w - sideW, 0), edgeH, innerH);
  // The bar must come before the list: its Relayout makes a fresh thumb, and the list's SetRect
  // then notifies the owner, which can set that thumb. In the reverse order the thumb would miss
  // the position.
  if (bar) bar->Relayout(sideW, edgeH, innerH);
  // The list gets what the sides and bar leave: with w 300, sides of 8 and a bar of 16 it starts
  // at 24 and is 268 wide.
  if (list) list->SetRect(sideW + barW, edgeH, std::max(w - 2 * sideW - barW, 0), innerH);
}

CTextListBoxGump::CTextListBoxGump(CGump* parent_, std::span<const std::u16string> lines,
                                   int32_t background_)
    : CPanelGump(parent_) {
  debugName = "text list box gump";
  const int32_t edgeH = CappedGumpArtHeight(2700), sideW = CappedGumpArtWidth(2701), barW = CappedGumpArtWidth(252),
                barH = CappedGumpArtHeight(252), thumbH = CappedGumpArtHeight(254);
  // The height allows for at most 11 lines of 18 pixels (9 * 2 below) and the rest is reached by
  // scrolling; the width is still taken from all lines.
  const int32_t count = int32_t(std::min<size_t>(lines.size(), 11));
  int32_t h = 2 * (edgeH + 9 * count);
  // Leaves room between the edges for both arrows and the thumb, even with one line or none.
  h = std::max(h, thumbH + 2 * edgeH + 2 * barH);
  int32_t widest = 0;
  {
    ListFontScope font;
    for (const std::u16string& line : lines) widest = std::max(widest, MeasureUnicodeString(line));
  }
  int32_t w = widest + 2 * sideW + barW + 4;
  if (parent_) {
    w = std::min(w, parent_->width);
    h = std::min(h, parent_->height - barH - edgeH);
  }
  width = std::clamp(w, 0, kMaxGumpImageSide);
  height = std::clamp(h, 0, kMaxGumpImageSide);
  topStrip = new CPanelGump(this);
  bottomStrip = new CPanelGump(this);
  leftStrip = new CPanelGump(this);
  rightStrip = new CPanelGump(this);
  // Not wrapped, selectable, and holding up to 2048 lines; with more, AddLine drops the earliest
  // ones.
  lineList = new CTextLineListGump(this, 0, 1, 2048, 0, background_);
  const int32_t colour = GetColourOption(u"ChatColorMenuOption");
  for (const std::u16string& line : lines) lineList->AddLine(line, colour, colour, -1, -1, nullptr);
  scrollBar = new CScrollBarGump(this);
  // Comes last, as it needs all the parts. It gives the list its real size, measures the lines
  // again and shows the first one.
  Relayout();
}

CTextListBoxGump::~CTextListBoxGump() = default;

void CTextListBoxGump::Relayout() {
  LayoutFramedTextWindow(width, height, topStrip, bottomStrip, leftStrip, rightStrip, scrollBar,
                         lineList);
  // SetRect has left the list at its end, while a menu should open at its first line.
  if (lineList) lineList->SetScrollPos(0);
}

// Only shrinks: a box made smaller for a small parent does not grow back when the parent does. A
// changed size also scrolls the list back to the top.
void CTextListBoxGump::FitToParent() {
  if (!parent) return;
  const int32_t limitH = parent->height - CappedGumpArtHeight(252) - CappedGumpArtHeight(2700);
  const int32_t w = std::max(std::min(width, parent->width), 0);
  const int32_t h = std::max(std::min(height, limitH), 0);
  if (w == width && h == height) return;
  width = w;
  height = h;
  Relayout();
}

void CTextListBoxGump::Draw(const GumpRect& rect) { DrawChildrenOnly(*this, rect); }

bool CTextListBoxGump::HitTest(int32_t px, int32_t py) { return HitTestChildren(*this, px, py); }

// A right click closes the box, also when it comes up from a panel inside it. The box and its
// parts are gone on return, so callers must not touch them.
void CTextListBoxGump::HandleRightButtonUp(int32_t, int32_t) { delete this; }

void CTextListBoxGump::HandleContentSizeChanged(int32_t position, int32_t range, int32_t) {
  if (scrollBar) scrollBar->SetThumbFromIndex(position, range);
}

void CTextListBoxGump::HandleScrollBarMove(int32_t position, int32_t range, CGump*) {
  if (lineList) lineList->ScrollToFraction(position, range);
}

void CTextListBoxGump::HandleScrollBarButton(int32_t buttonId, CGump*) {
  if (lineList) lineList->ScrollStep(buttonId);
}

// "Ann" and "hi" give "Ann: hi"; without a speaker the text stands alone, and a speaker with null
// text gives "Ann: ". Highlight and text share one colour, and the line is tagged with the
// language code, cut to three characters by CopyTag.
void AppendSpeakerLine(CTextLineListGump* list, const char16_t* speaker, const char16_t* text) {
  if (!list || (!speaker && !text)) return;
  std::u16string line;
  if (speaker) {
    line = speaker;
    line += u": ";
  }
  if (text) line += text;
  const int32_t colour = GetColourOption(u"ChatColorText");
  list->AddLine(line, colour, colour, -1, -1, GetLanguageCode());
}
