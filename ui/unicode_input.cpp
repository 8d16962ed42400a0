/*
 * Provides an edit control that draws its text, background and caret into its own frame image, and
 * a scrolling list built from such controls. Keys and clicks change the control's `edit` state,
 * after which the control repaints and passes the change to its parent. When that parent is the
 * list, it appends a row once the last one gains text and removes any other row left empty. Text
 * is measured through a small adapter that switches to font 1 for the length of a call. Parent
 * callbacks can destroy the gump that made them, so a GumpHandle is checked before members are
 * used again.
 */
#include "ui/unicode_input.h"

#include <algorithm>
#include <cstdlib>

#include "core/clock.h"
#include "core/hues.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "ui/cursor.h"

namespace {
// Selects Unicode font 1 for its lifetime, then the font current before.
class UnicodeFont1Scope {
 public:
  // The initialiser reads the current index before the body changes it. Scopes may nest: Redraw
  // holds one while the metrics calls open their own, and each inner scope restores font 1, not
  // the font from before Redraw.
  UnicodeFont1Scope() : previous_(GetUnicodeFontIndex()) { SelectUnicodeFont(1); }
  ~UnicodeFont1Scope() { SelectUnicodeFont(previous_); }
  // A copy would run the destructor twice and could put the old font back while another scope
  // still needs font 1.
  UnicodeFont1Scope(const UnicodeFont1Scope&) = delete;
  UnicodeFont1Scope& operator=(const UnicodeFont1Scope&) = delete;

 private:
  int32_t previous_;
};

GumpRect ImageClip(const GumpImage& image) { return GumpRect{0, 0, image.width, image.height}; }
}  // namespace

// ---- metrics ------------------------------------------------------------------------

int32_t UnicodeEditMetrics::Width(std::u16string_view text) const {
  UnicodeFont1Scope font;
  int32_t w = 0, h = 0, third = 0;
  MeasureUnicodeText(text, w, h, third);
  return w;
}
int32_t UnicodeEditMetrics::PrefixWidth(int32_t count, std::u16string_view text) const {
  UnicodeFont1Scope font;
  // The count is limited to the text: for "abc", 9 measures three characters and -1 measures none.
  return MeasureUnicodeStringPrefix(std::clamp<int32_t>(count, 0, int32_t(text.size())), text);
}
int32_t UnicodeEditMetrics::CharsFitting(std::u16string_view text, int32_t width) const {
  UnicodeFont1Scope font;
  return CountUnicodeCharsFitting(text, width);
}
int32_t UnicodeEditMetrics::Advance(char16_t c) const {
  UnicodeFont1Scope font;
  return UnicodeGlyphAdvance(c);
}
bool UnicodeEditMetrics::HasGlyph(int32_t key) const {
  // Keys are wider than a character, so the range test must precede the cast; otherwise 0x10041
  // would be cut to 0x0041 and pass for "A".
  if (key < 0 || key > 0xFFFF) return false;
  UnicodeFont1Scope font;
  return UnicodeFontHasGlyph(char16_t(key));
}
int32_t UnicodeEditMetrics::WrappedHeight(std::u16string_view text, int32_t width) const {
  UnicodeFont1Scope font;
  int32_t widest = 0, total = 0, third = 0;
  MeasureWrappedUnicodeText(text, width, widest, total, third);
  return total;
}
int32_t UnicodeEditMetrics::FitToBox(std::u16string_view text, int32_t wrapWidth, int32_t x,
                                     int32_t y) const {
  UnicodeFont1Scope font;
  return FitUnicodeTextToBox(text, wrapWidth, x, y);
}

uint16_t UnicodeControlColourOfHue(int32_t hue) {
  // A hue outside 0..kHueCount-1 takes entry 902 instead of reading past the table. The stored
  // colour is converted only when the display uses 565, so callers can draw with the result
  // directly.
  const int32_t entry = hue >= 0 && hue < kHueCount ? hue : 902;
  const uint16_t c = HueTable[entry].colours[1];
  return IsUse565() ? ConvertTo565(c) : c;
}

// ---- the control ----------------------------------------------------------------------

CUnicodeInputControlGump::CUnicodeInputControlGump(int32_t x_, int32_t y_, int32_t,
                                                   int32_t width_, int32_t height_,
                                                   int32_t mode, int32_t maximum, int32_t font_,
                                                   int32_t hue, int32_t editable_,
                                                   int32_t dropDownLook_, int32_t flag)
    : CGump(x_, y_, 0, nullptr, 1, uint16_t(width_), uint16_t(height_)) {
  // This form takes its size from the caller and paints no background; threePieceBackground has no
  // effect on Redraw while transparentBackground is set.
  transparentBackground = 1;
  threePieceBackground = flag != 0;
  artId = 0;
  Init(mode, maximum, font_, hue, editable_, dropDownLook_);
}

// This form takes its size from the background art, plus one row of height. A nonzero width_
// replaces the art's width and switches to the three-piece bar, which is drawn to the image's
// size; zero keeps the art's own width.
CUnicodeInputControlGump::CUnicodeInputControlGump(WidthForm, int32_t x_, int32_t y_, int32_t,
                                                   int32_t backgroundArt, int32_t lockedArt_,
                                                   int32_t mode, int32_t maximum, int32_t font_,
                                                   int32_t hue, int32_t editable_,
                                                   int32_t dropDownLook_, int32_t width_)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0) {
  artId = backgroundArt;
  lockedArt = lockedArt_;
  GetGumpSizeCapped(backgroundArt, width, height);
  height += 1;
  if (width_ != 0) {
    width = std::clamp(width_, 0, kMaxGumpImageSide);
    threePieceBackground = 1;
  }
  Init(mode, maximum, font_, hue, editable_, dropDownLook_);
}

// Both constructors end here, with width and height already final, because the frame image is
// created from them. Redraw comes last since it reads the mode, colour and look set above it.
void CUnicodeInputControlGump::Init(int32_t mode, int32_t maximum, int32_t font_, int32_t hue,
                                    int32_t editable_, int32_t dropDownLook_) {
  debugName = "UnicodeInputControl gump";
  rowStride = width;
  SetFrameImage(0, width, height);
  edit.mode = uint8_t(mode);
  edit.SetMaximum(maximum);
  edit.caret = edit.mode == text_edit::kNumericMode ? 1 : 0;
  font = uint16_t(font_);
  colour = UnicodeControlColourOfHue(hue);
  editable = editable_;
  dropDownLook = dropDownLook_;
  Redraw();
}

CUnicodeInputControlGump::~CUnicodeInputControlGump() {
  // Focus is given up only if this control holds it, so destroying another control leaves the
  // focused one alone.
  if (FocusedGump.Get() == this) FocusedGump.Reset();
}

// The first state that applies and has art wins: selected, hovered, empty, then locked or normal.
// An art number of 0 means the state has no picture of its own, so a hovered empty control without
// hoverArt shows emptyArt.
int32_t CUnicodeInputControlGump::BackgroundArt() const {
  if (selected && selectedArt) return selectedArt;
  if (hovered && hoverArt) return hoverArt;
  if (edit.Text().empty() && emptyArt) return emptyArt;
  return edit.locked ? lockedArt : artId;
}

// Repaints the whole image from the current state; callers use it after any change to text, focus,
// colour or hover. Font 1 stays selected throughout, so drawing and measuring agree.
void CUnicodeInputControlGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  UnicodeFont1Scope font1;
  uint16_t* pixels = image->pixels.data();
  const int32_t pitch = image->width;
  // The old picture must go first, because text and transparent spans write only some pixels and
  // earlier letters would show through.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  const int32_t back = BackgroundArt();
  if (!transparentBackground) {
    if (threePieceBackground) {
      DrawThreePieceBar(back, *image);
    } else {
      DrawGump(SpanCopyTransparent, back, 0, 0, pixels, pitch, image->height);
    }
  }
  // The text area is inset by the margins on both sides: width 136 with a left margin of 4 gives
  // columns 4 to 132. The limits on each edge keep the clip inside the image, as the text
  // functions require, and an inverted area ends the drawing with just the background.
  const GumpRect clip{std::min<int32_t>(leftMargin, image->width),
                      std::min<int32_t>(topMargin, image->height),
                      std::max<int32_t>(width - leftMargin, 0),
                      std::max<int32_t>(height - topMargin, 0)};
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  const bool focused = IsFocused();
  // The string is kept in a local because the view taken from it on the next line is used until
  // the end of the function.
  const std::u16string shown = edit.Shown();
  const std::u16string_view visible = edit.VisiblePart(shown);
  const int32_t lm = leftMargin, tm = topMargin;
  const UnicodeEditMetrics m;
  // Decided once and used for both text and caret, so the caret is placed by the same layout as
  // the text.
  const bool wrappedText = edit.mode != text_edit::kNumericMode && !edit.password && edit.wrapped;
  if (edit.mode == text_edit::kNumericMode) {
    if (!focused && dropDownLook) {
      DrawUnicodeText(pixels, pitch, shown, (width - m.Width(shown)) / 2, tm, colour, clip);
    } else {
      DrawUnicodeText(pixels, pitch, visible, lm, tm, colour, clip);
    }
  } else if (wrappedText) {
    DrawWrappedUnicodeText(pixels, width - 2 * lm, pitch, visible, lm, tm, colour, clip, false);
  } else if (!focused && !edit.password && dropDownLook) {
    // Unfocused text is centred if it fits and cropped if not. With width 136 and margin 4 the
    // limit is 128: a text 100 wide starts at (136 - 100) / 2 = 18, while one 128 wide is already
    // cropped.
    const int32_t w = m.Width(shown);
    if (w >= width - 2 * lm) {
      // The cropped form draws through the ASCII font, whose y is a
      // baseline: the text keeps its top at the top margin.
      int32_t aw = 0, ah = 0, above = 0;
      MeasureAsciiText(font, "Aq", aw, ah, above);
      DrawAsciiTextCroppedWide(lm, tm + above, font, 0, shown, pixels, pitch, clip);
    } else {
      DrawUnicodeText(pixels, pitch, shown, (width - w) / 2, tm, colour, clip);
    }
    // The mark at the right edge is placed according to the background art in use. It is drawn
    // after the text, so it covers any overlap, and is clipped to the whole image because it may
    // reach into the margins.
    if (!edit.locked) {
      const GumpRect whole = ImageClip(*image);
      if (back == 2445) {
        DrawGumpClipped(SpanCopyTransparent, 2437, whole, width - lm - 11, tm + 2, pixels, pitch,
                        image->height);
      } else if (back == 2446) {
        DrawGumpClipped(SpanCopyTransparent, 2437, whole, width - lm - 15, tm + 2, pixels, pitch,
                        image->height);
      } else {
        DrawGumpClipped(SpanCopyTransparent, 5009, whole, width - lm - 9, 1, pixels, pitch,
                        image->height);
      }
    }
  } else {
    DrawUnicodeText(pixels, pitch, visible, lm, tm, colour, clip);
  }
  if (!focused) return;
  int32_t cx = 0, cy = 0;
  // The wrapped layout yields a column and a line offset for the caret; on a single line cy stays
  // 0 and the width of the text before the caret is enough.
  if (wrappedText) {
    MeasureWrappedUnicodeTextEx(edit.CaretOffset(shown), visible, width - 2 * lm, cx, cy);
  } else {
    cx = m.PrefixWidth(edit.CaretOffset(shown), visible);
  }
  const uint16_t caretColour =
      edit.mode == text_edit::kNumericMode ? UnicodeControlColourOfHue(902) : colour;
  DrawUnicodeText(pixels, pitch, u"_", lm + cx, tm + cy, caretColour, clip);
}

void CUnicodeInputControlGump::Draw(const GumpRect& rect) { DrawControlImage(*this, rect); }
bool CUnicodeInputControlGump::HitTest(int32_t px, int32_t py) {
  return HitTestControlImage(*this, px, py);
}

void CUnicodeInputControlGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // Raising the parent or telling it about the press may destroy this control, so the handle is
  // checked after each call, and `parent` is read again because the first call may have changed
  // it.
  GumpHandle self(this);
  if (CGump* p = parent) {
    p->BringToFront(0);
    if (!self.Get()) return;
    if ((p = parent)) p->HandleChildMouseDown(this);
    if (!self.Get()) return;
  }
  if (editable && !edit.locked) {
    // Focus is taken before Redraw, which draws the caret only for a focused control. Inside a
    // list, HandleChildMouseDown has just given focus to the list, and an editable row takes it
    // back here; a row that is not editable leaves it there.
    ReleaseFocus();
    SetFocusGump(this);
    edit.PlaceCaret(UnicodeEditMetrics{}, px, py, width);
    Redraw();
  } else if (edit.mode == text_edit::kSelectorMode && !edit.locked) {
    if (CGump* p = parent) p->HandleDropDownRequest(this);
    if (!self.Get()) return;
  }
  click.Press();
  pressX = px;
  pressY = py;
}

void CUnicodeInputControlGump::HandleLeftButtonUp(int32_t, int32_t) {
  click.pressed = 0;
  // A long hold ends the click series, so it can't count towards a double click.
  if (click.heldLong) {
    click.heldLong = 0;
    click.clickCount = 0;
    SetCapturedGump(nullptr);
    return;
  }
  if (click.clickCount == 2) {
    click.clickCount = 0;
    // Only a completed double click is reported. No member is used after this call, so the parent
    // may destroy the control.
    if (CGump* p = parent) p->HandleChildMouseUp(this);
  }
  SetCapturedGump(nullptr);
}

void CUnicodeInputControlGump::HandleRightButtonUp(int32_t px, int32_t py) {
  ForwardRightButtonUp(*this, px, py);
}

void CUnicodeInputControlGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  CGump* p = parent;
  // The wheel matters only for a row of an edit list, where it scrolls one row per call however
  // large `notches` is.
  if (!p || !p->IsUnicodeEditListGump()) return;
  if (notches > 0) {
    CUnicodeEditListGump::ScrollUp(p);
  } else {
    CUnicodeEditListGump::ScrollDown(p);
  }
}

void CUnicodeInputControlGump::HandleMouseOver(int32_t, int32_t) {
  ResetCursorForKind(0);
  if (!hovered) {
    hovered = 1;
    // Hovering changes the picture only through hoverArt, so without it a repaint would give the
    // same image.
    if (hoverArt) Redraw();
  }
}

void CUnicodeInputControlGump::HandleMouseLeave() {
  if (hovered) {
    hovered = 0;
    if (hoverArt) Redraw();
  }
  // Leaving drops a pending first click, so a click after returning starts a new series.
  click.clickCount = 0;
}

void CUnicodeInputControlGump::HandleMouseTick() { DoubleClickTimerTick(click); }

void CUnicodeInputControlGump::HandleKey(int32_t key) {
  const text_edit::KeyResult r = edit.HandleKey(key, UnicodeEditMetrics{}, width, height);
  GumpHandle self(this);
  // Tab, Enter and Escape are left to the parent, and nothing else happens for them here.
  if (r.forward) {
    if (CGump* p = parent) {
      if (r.forward == text_edit::kTab) p->HandleTabKey();
      if (r.forward == text_edit::kEnter) p->HandleEnterKey();
      if (r.forward == text_edit::kEscape) p->HandleEscapeKey();
    }
    return;
  }
  if (r.redraw) Redraw();
  // This must stay the last step: a list parent deletes this control when its text has become
  // empty and it isn't the last row.
  if (r.notify && self.Get()) {
    if (CGump* p = parent) p->HandleChildChanged(this);
  }
}

// ---- list dragging -----------------------------------------------------------------------

void ListDrag::Press(CGump& list, int32_t x, int32_t y) {
  // Move measures its offsets from this point.
  list.pressX = x;
  list.pressY = y;
  pressed = 1;
  GumpHandle self(&list);
  list.BringToFront(0);
  // The drag state is a member of the list, so if raising the list destroyed it, the click fields
  // below are gone too.
  if (!self.Get()) return;
  // A second press within the double-click time makes the count 2. If that time is 500, presses at
  // 1000 and 1300 form a pair, while one at 1600 starts again at 1.
  if (clickCount == 1 && TickDiff(ClockNow(), firstClickTime) <= GetDoubleClickTime()) {
    clickCount = 2;
  } else {
    clickCount = 1;
    firstClickTime = ClockNow();
  }
}

void ListDrag::Move(CGump& list, int32_t x, int32_t y) {
  if (!pressed) return;
  const int32_t dx = x - list.pressX, dy = y - list.pressY;
  // Offsets up to 4 in either direction still count as a click; 5 turns the press into a drag and
  // cancels the click count. The parent is moved in both cases.
  if (clickCount != 0 && (std::abs(dx) > 4 || std::abs(dy) > 4)) {
    dragged = 1;
    clickCount = 0;
  }
  if (CGump* p = list.parent) p->MoveBy(dx, dy, 1, nullptr, 1);
}

void ListDrag::Tick() {
  // A single click that has outlived the double-click time is forgotten; if the button is still
  // down, the press now counts as a drag.
  if (clickCount == 1 && TickDiff(ClockNow(), firstClickTime) > GetDoubleClickTime()) {
    clickCount = 0;
    if (pressed) dragged = 1;
  }
}

void ListDrag::Release() {
  pressed = 0;
  SetCapturedGump(nullptr);
  // A drag or a finished double click resets the count. After a plain single click it stays 1, so
  // that the next Press can complete the pair.
  if (dragged) {
    dragged = 0;
    clickCount = 0;
  } else if (clickCount == 2) {
    clickCount = 0;
  }
}

// ---- the UTF-16 edit list ------------------------------------------------------------------

namespace {
// Row i has its top at 7 + 29 * (i - firstShownIndex), a rule shared by AddRow and PlaceRows.
constexpr int32_t kUnicodeRowPitch = 29;
constexpr int32_t kUnicodeRowTop = 7;
}  // namespace

// The art must be measured first, because the image and both button positions depend on width and
// height. Both buttons start hidden as there are no rows yet: AddRow and ScrollUp reveal the lower
// one, ScrollDown the upper one.
CUnicodeEditListGump::CUnicodeEditListGump(int32_t x_, int32_t y_, int32_t, int32_t,
                                           int32_t listArt, int32_t maximumRows_,
                                           int32_t rowTextLimit_)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0) {
  debugName = "unicode edit list gump";
  artId = listArt;
  GetGumpSizeCapped(listArt, width, height);
  rowStride = width;
  SetFrameImage(0, width, height);
  maximumRows = maximumRows_;
  rowTextLimit = rowTextLimit_;
  upButton = new CButtonGump(width - 14, 8, 0, CButtonGump::kAutoRepeat, 0, &ScrollUp, 2435, 2435, 0);
  upButton->hoverArt = 2436;
  upButton->visible = 0;
  upButton->Link(this);
  downButton =
      new CButtonGump(width - 14, height - 20, 0, CButtonGump::kAutoRepeat, 0, &ScrollDown, 2437, 2437, 0);
  downButton->hoverArt = 2438;
  downButton->visible = 0;
  downButton->Link(this);
  DrawBackground();
}

CUnicodeEditListGump::~CUnicodeEditListGump() {
  if (FocusedGump.Get() == this) FocusedGump.Reset();
  // The base destroys the row controls with the other children.
  for (Row* r = firstRow; r;) {
    Row* n = r->next;
    delete r;
    r = n;
  }
  firstRow = lastRow = firstShownRow = selectedRow = nullptr;
}

void CUnicodeEditListGump::DrawBackground() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  DrawGump(SpanCopyTransparent, artId, 0, 0, image->pixels.data(), image->width, image->height);
  if (rowCount > 0) {
    // The second picture is laid over the first only as far down as the remaining rows reach:
    // three rows with index 1 on top give (3 - 1) * 29 + 13 = 71 pixels, limited to the image
    // height.
    const GumpRect clip{0, 0, width,
                        std::clamp((rowCount - firstShownIndex) * kUnicodeRowPitch + 13, 0,
                                   int32_t(image->height))};
    if (clip.bottom > 0)
      DrawGumpClipped(SpanCopyTransparent, artId - 1, clip, 0, 0, image->pixels.data(),
                      image->width, image->height);
  }
}

// Recomputes firstShownRow, positions and visibility from firstShownIndex, so it must run after
// that index or the row order changes. With index 2 on top, row 0 lies at -51 and is hidden, row 2
// at 7 and row 3 at 36. A row that would be cut off at the bottom is hidden entirely.
void CUnicodeEditListGump::PlaceRows() {
  int32_t i = 0;
  firstShownRow = nullptr;
  for (Row* r = firstRow; r; r = r->next, ++i) {
    if (i == firstShownIndex) firstShownRow = r;
    CUnicodeInputControlGump* c = r->control;
    c->y = (i - firstShownIndex) * kUnicodeRowPitch + kUnicodeRowTop;
    c->visible = c->y >= kUnicodeRowTop && c->y + kUnicodeRowPitch <= height;
  }
}

void CUnicodeEditListGump::AddRow(std::u16string_view text, int32_t value) {
  // A full list ignores the request without telling the caller.
  if (rowCount >= maximumRows) return;
  // Taken before the count grows, since the old count is the new row's index.
  const int32_t y = (rowCount - firstShownIndex) * kUnicodeRowPitch + kUnicodeRowTop;
  ++rowCount;
  if (firstShownIndex + 1 < rowCount) downButton->visible = 1;
  auto* control = new CUnicodeInputControlGump(rowX, y, 0, 136, kUnicodeRowPitch,
                                               text_edit::kTextMode, rowTextLimit, 1, 902, 1, 0, 0);
  // Rows of a mobile list can be selected but not typed into, which leaves keyboard focus with the
  // list and lets its HandleKey receive Delete.
  if (mobileList) control->editable = 0;
  Row* row = new Row;
  row->control = control;
  control->rowLink = row;
  control->visible = !(y < kUnicodeRowTop || y + kUnicodeRowPitch > height);
  control->Link(this);
  control->SetText(text);
  control->edit.value = value;
  control->Redraw();
  row->previous = lastRow;
  if (lastRow) {
    lastRow->next = row;
  } else {
    firstRow = firstShownRow = row;
  }
  lastRow = row;
  DrawBackground();
}

void CUnicodeEditListGump::AddRowAscii(std::string_view text, int32_t value) {
  std::u16string wide;
  // Going through uint8_t keeps bytes above 0x7F positive: 0xE9 becomes U+00E9, where a signed
  // char would give U+FFE9.
  for (char c : text) wide.push_back(char16_t(uint8_t(c)));
  AddRow(wide, value);
}

// Gives null for a child that is no row, such as a scroll button.
CUnicodeEditListGump::Row* CUnicodeEditListGump::RowOf(CGump* control) const {
  for (Row* r = firstRow; r; r = r->next)
    if (r->control == control) return r;
  return nullptr;
}

void CUnicodeEditListGump::RemoveRow(Row* row) {
  if (!row) return;
  int32_t i = 0;
  for (Row* r = firstRow; r && r != row; r = r->next) ++i;
  // Removing a row above the top one shifts the rest up, so the index follows: with 3 on top,
  // removing row 1 makes 2 the same row. Removing the top row itself brings its predecessor into
  // view.
  if (i <= firstShownIndex) firstShownIndex = std::max(firstShownIndex - 1, 0);
  // Cleared before the deletion so that a later Unselect or click doesn't restore the colour of a
  // deleted control.
  if (selectedRow == row) selectedRow = nullptr;
  delete row->control;
  if (row->previous) row->previous->next = row->next; else firstRow = row->next;
  if (row->next) row->next->previous = row->previous; else lastRow = row->previous;
  delete row;
  --rowCount;
  if (firstShownIndex >= rowCount) firstShownIndex = std::max(rowCount - 1, 0);
  // Every row takes its place from its index, so the first shown row and
  // the positions always agree.
  PlaceRows();
  if (firstShownIndex + 1 >= rowCount) downButton->visible = 0;
  if (firstShownIndex == 0) upButton->visible = 0;
  DrawBackground();
  // Comes last because the parent may destroy the list in response; HandleChildChanged checks its
  // handle after calling RemoveRow for this reason.
  if (CGump* p = parent) p->HandleChildChanged(this);
}

// Static and taking a plain CGump so that it can serve as a button callback as well as a direct
// call; the type test must precede the cast.
void CUnicodeEditListGump::ScrollUp(CGump* gump) {
  if (!gump || !gump->IsUnicodeEditListGump()) return;
  auto* list = static_cast<CUnicodeEditListGump*>(gump);
  if (list->firstShownIndex == 0 || !list->firstShownRow || !list->firstShownRow->previous) return;
  --list->firstShownIndex;
  list->PlaceRows();
  if (list->firstShownIndex == 0) list->upButton->visible = 0;
  list->downButton->visible = 1;
  list->DrawBackground();
}

void CUnicodeEditListGump::ScrollDown(CGump* gump) {
  if (!gump || !gump->IsUnicodeEditListGump()) return;
  auto* list = static_cast<CUnicodeEditListGump*>(gump);
  // Scrolling goes on until the last row is at the top, not merely visible: five rows allow
  // indexes 0 to 4.
  if (list->firstShownIndex + 1 >= list->rowCount || !list->firstShownRow ||
      !list->firstShownRow->next)
    return;
  ++list->firstShownIndex;
  list->PlaceRows();
  if (list->firstShownIndex >= list->rowCount - 1) list->downButton->visible = 0;
  list->upButton->visible = 1;
  list->DrawBackground();
}

void CUnicodeEditListGump::Unselect() {
  // savedColour has meaning only while a row is selected.
  if (Row* r = selectedRow) {
    r->control->colour = savedColour;
    r->control->Redraw();
  }
  selectedRow = nullptr;
}

void CUnicodeEditListGump::Draw(const GumpRect& rect) { CGump::Draw(rect); }
bool CUnicodeEditListGump::HitTest(int32_t px, int32_t py) {
  return HitTestControlImage(*this, px, py);
}
void CUnicodeEditListGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  drag.Press(*this, px, py);
}
void CUnicodeEditListGump::HandleLeftButtonUp(int32_t, int32_t) { drag.Release(); }
void CUnicodeEditListGump::HandleRightButtonUp(int32_t, int32_t) {
  if (CGump* p = parent) p->HandleRightButtonUp(0, 0);
}
void CUnicodeEditListGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  drag.Move(*this, px, py);
}
void CUnicodeEditListGump::HandleMouseTick() { drag.Tick(); }

void CUnicodeEditListGump::HandleKey(int32_t key) {
  // The last row stays, as it is the one that HandleChildChanged watches for new entries.
  if (mobileList && key == text_edit::kDelete && selectedRow && selectedRow != lastRow)
    RemoveRow(selectedRow);
}

void CUnicodeEditListGump::HandleChildChanged(CGump* child) {
  Row* row = RowOf(child);
  if (!row) return;
  GumpHandle self(this);
  CUnicodeInputControlGump* control = row->control;
  // Text in the last row calls for a fresh row below it, up to maximumRows.
  if (row == lastRow) {
    if (!control->Text().empty()) AddRow(mobileList ? u"(new)" : u"", 0);
    control->Redraw();
  } else if (control->Text().empty()) {
    // An emptied row hands focus to its predecessor, or to its successor if it was first. This
    // happens before the removal, while the links still exist and the focused control is not yet
    // deleted.
    Row* target = row->previous ? row->previous : row->next;
    if (target) {
      ReleaseFocus();
      SetFocusGump(target->control);
      target->control->HandleKey(text_edit::kEnd);
      if (!self.Get()) return;
      target->control->Redraw();
      // Catches a target at the top or hidden above it. With index 2 on top and row 2 emptied, row
      // 1 lies at -22; scrolling puts it at 7, and RemoveRow then leaves the top index at 1.
      if (target->control->y < 8) ScrollUp(this);
    }
    RemoveRow(row);  // notifies the parent
    if (!self.Get()) return;
  } else {
    control->Redraw();
  }
  if (CGump* p = parent) p->HandleChildChanged(this);
}

void CUnicodeEditListGump::HandleTabKey() {
  CGump* focus = FocusedGump.Get();
  Row* row = focus ? RowOf(focus) : nullptr;
  // Tab in the last row does nothing; focus doesn't wrap around.
  if (!row || !row->next) return;
  CUnicodeInputControlGump* next = row->next->control;
  ReleaseFocus();
  SetFocusGump(next);
  next->Redraw();
  // One step is enough when the next row is just below the last fully visible one.
  if (next->y + kUnicodeRowPitch > height) ScrollDown(this);
}

void CUnicodeEditListGump::HandleChildMouseDown(CGump* child) {
  // The old selection is undone before the new colour is saved. Otherwise, clicking the selected
  // row again would save the highlight as its normal colour.
  if (Row* previous = selectedRow) {
    previous->control->colour = savedColour;
    previous->control->Redraw();
    selectedRow = nullptr;
  }
  Row* found = nullptr;
  for (Row* r = firstShownRow; r; r = r->next)
    if (r->control == child) found = r;
  if (!found) return;
  selectedRow = found;
  // The selection shows in hue 88, as in the 8-bit list.
  savedColour = found->control->colour;
  found->control->colour = UnicodeControlColourOfHue(kUnicodeEditListSelectedHue);
  found->control->Redraw();
  // With focus on the list, Delete reaches its HandleKey rather than the row's.
  SetFocusGump(this);
}
