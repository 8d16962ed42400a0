/*
 * Shows one HTML document in an optional bitmap frame and turns mouse, wheel, scroll bar and key
 * input into scrolling, link following and text editing. Redraw repaints the whole view into frame
 * image 0 and learns scrollMaximum from the rendered height, so handlers first change the text,
 * caret or scroll position and redraw afterwards. Edits go straight into the document's first run;
 * caret and selectionEnd are unit positions in it, or -1 for none. Calls that leave the view, to
 * its parent or to a registered handler, may delete it, so a GumpHandle is tested before members
 * are used again.
 */
#include "ui/html_gump.h"

#include <algorithm>
#include <string>

#include "core/wide_string.h"
#include "platform/display.h"
#include "ui/browser.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/unicode_font.h"
#include "ui/cursor.h"
#include "ui/screen.h"

// Filled by shift with key 0xE02E and inserted by shift with key 0xE02D in HandleKey.
std::u16string g_HtmlCutBuffer;

namespace {


// Tests shift (0x10) without control (0x11) or alt (0x12), so a combination with either of those
// does not count as shift.
bool ShiftHeld() {
  const platform::Display& d = platform::GetDisplay();
  return d.IsKeyDown(0x10) && !d.IsKeyDown(0x11) && !d.IsKeyDown(0x12);
}

// Draws `art` tiled along [from, limit) of a row, clipped to `clip`.
void TileRow(int32_t art, int32_t from, int32_t limit, int32_t y, const GumpRect& clip,
             GumpImage& image) {
  const int32_t step = CappedGumpArtWidth(art);
  // A zero step would keep the loop below from ever reaching the limit.
  if (step <= 0) return;
  GumpRect c = clip;
  // The last tile may start before the limit and reach past it. Cutting the clip there keeps it
  // off the corner or side piece that follows.
  c.right = std::min(c.right, limit);
  for (int32_t x = from; x < limit; x += step)
    DrawGumpClipped(SpanCopy, art, c, x, y, image.pixels.data(), image.width, image.height);
}

}  // namespace

namespace {
// All three stay null until registered, so the places that call them test the pointer first.
void (*g_PageQueueMenuHandler)(CHtmlGump*) = nullptr;
void (*g_TargetPressHandler)() = nullptr;
void (*g_InternalLinkHandler)(std::u16string_view) = nullptr;
}  // namespace

void SetPageQueueMenuHandler(void (*handler)(CHtmlGump* view)) { g_PageQueueMenuHandler = handler; }
void SetHtmlTargetPressHandler(void (*handler)()) { g_TargetPressHandler = handler; }
void SetInternalHtmlLinkHandler(void (*handler)(std::u16string_view href)) {
  g_InternalLinkHandler = handler;
}

bool OpenExternalHtmlLink(std::u16string_view href) {
  std::string narrow;
  bool usable = !href.empty();
  for (char16_t c : href) {
    // The check comes before the cast to char, which therefore never drops bits. One unit outside
    // the range refuses the whole address.
    if (c < 0x21 || c > 0x7E) {
      usable = false;
      break;
    }
    narrow.push_back(char(c));
  }
  if (!usable) {
    // The same answer as a browser that does not start.
    ShowMessageBox("Web browser not found!", nullptr, 0, 0, 0, 0);
    return false;
  }
  return OpenUrlInBrowser(narrow.c_str());
}

bool SendInternalHtmlLink(std::u16string_view href) {
  // An empty href passes this loop and is sent. The result tells that the href was accepted, even
  // when no handler is registered.
  for (char16_t c : href)
    if (c < 0x20) return false;
  if (g_InternalLinkHandler) g_InternalLinkHandler(href);
  return true;
}

CHtmlGump::CHtmlGump(CGump* parent_, int32_t id_, uint32_t flags_, int32_t tabToParent_,
                     bool linkNow)
    : CPanelGump(parent_, linkNow), id(id_), tabToParent(tabToParent_), flags(flags_) {
  debugName = "html gump";
  // The view starts as a 1 x 1 image so that Redraw has something to draw into before SetRect
  // gives the real size.
  width = height = 1;
  rowStride = 1;
  SetFrameImage(0, 1, 1);
  if (!(flags & kHtmlNoScrollBar)) scrollBar = new CScrollBarGump(this);
  // The nine pieces are numbered row by row: 0 to 2 are the top, 3 to 5 the middle, 6 to 8 the
  // bottom. Redraw relies on this order.
  const int32_t base = (flags & (kHtmlSingleLine | kHtmlFrameArt)) ? 3000 : 3500;
  for (int32_t i = 0; i < 9; ++i) frameArt[i] = base + i;
  // An empty document stands in until SetText, because the edit helpers use the pointer without
  // testing it.
  document = std::make_unique<CHtmlDocument>(u"", flags, 0);
}

CHtmlGump::~CHtmlGump() = default;

bool CHtmlGump::InTextArea(int32_t px, int32_t py) const {
  return px >= textArea.left && px < textArea.right && py >= textArea.top && py < textArea.bottom;
}

bool CHtmlGump::HitTest(int32_t px, int32_t py) {
  if (!visible) return false;
  // Children are asked first, so a hit on one counts even outside the view's own rectangle.
  if (HitTestChildren(*this, px, py)) return true;
  return px >= 0 && py >= 0 && px < width && py < height;
}

// The steps build on each other: the image gets its size first, the text area is then cut down by
// the frame and the bar, and Redraw draws with both. With side pieces 10 wide and a bar 15 wide, a
// width of 200 leaves a text area from 10 to 175.
void CHtmlGump::SetRect(int32_t px, int32_t py, int32_t w, int32_t h) {
  x = px;
  y = py;
  width = std::clamp(w, 1, kHtmlMaxViewSide);
  height = std::clamp(h, 1, kHtmlMaxViewSide);
  rowStride = width;
  SetFrameImage(0, width, height);
  textArea = GumpRect{0, 0, width, height};
  if (!(flags & kHtmlNoFrame)) {
    const int32_t side = CappedGumpArtWidth(frameArt[3]), edge = CappedGumpArtHeight(frameArt[1]);
    textArea.left += side;
    textArea.right -= side;
    textArea.top += edge;
    textArea.bottom -= edge;
  }
  const int32_t barWidth = scrollBar ? CappedGumpArtWidth(252) : 0;
  textArea.right -= barWidth;
  // A frame taller than the view leaves no text height, and the bar then keeps its former layout.
  if (scrollBar && textArea.bottom > textArea.top) scrollBar->Relayout(width - barWidth, 0, height);
  Redraw();
}

// Replaces the document with its runs and links. The caret and selection keep their old positions,
// which may lie past the new text until ClampCaret pulls them in.
void CHtmlGump::SetText(std::u16string_view text, int32_t defaultColour) {
  document = std::make_unique<CHtmlDocument>(text, flags, defaultColour);
  scrollPosition = 0;
  // A provisional value for the thumb; Redraw sets the real maximum from the rendered height.
  scrollMaximum = 100;
  if (scrollBar) scrollBar->SetThumbFromIndex(0, scrollMaximum);
  Redraw();
}

void CHtmlGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image || !document) return;
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  if (!(flags & kHtmlNoFrame)) {
    // The frame ends where the scroll bar begins, so the bar's column is left out of its width.
    const int32_t W = width - (scrollBar ? CappedGumpArtWidth(252) : 0), H = height;
    const int32_t T = CappedGumpArtHeight(frameArt[1]);
    const GumpRect all{0, 0, W, H};
    uint16_t* px = image->pixels.data();
    DrawGumpClipped(SpanCopy, frameArt[0], all, 0, 0, px, image->width, image->height);
    TileRow(frameArt[1], CappedGumpArtWidth(frameArt[0]), W - CappedGumpArtWidth(frameArt[2]), 0, all, *image);
    DrawGumpClipped(SpanCopy, frameArt[2], all, W - CappedGumpArtWidth(frameArt[2]), 0, px, image->width,
                    image->height);
    // Stepping by the lowest of the three middle pieces leaves no gap in the sides or centre. The
    // minimum of 1 keeps the loop moving if a piece has no height.
    const int32_t rowStep = std::max(
        1, std::min({CappedGumpArtHeight(frameArt[3]), CappedGumpArtHeight(frameArt[4]), CappedGumpArtHeight(frameArt[5])}));
    // Middle rows are clipped between the top and bottom edges, since the last row may be taller
    // than the space left for it.
    const GumpRect rows{0, T, W, std::max(T, H - T)};
    for (int32_t ry = T; ry < H - T; ry += rowStep) {
      DrawGumpClipped(SpanCopy, frameArt[3], rows, 0, ry, px, image->width, image->height);
      TileRow(frameArt[4], CappedGumpArtWidth(frameArt[3]), W - CappedGumpArtWidth(frameArt[5]), ry, rows, *image);
      DrawGumpClipped(SpanCopy, frameArt[5], rows, W - CappedGumpArtWidth(frameArt[5]), ry, px,
                      image->width, image->height);
    }
    const int32_t by = H - T;
    DrawGumpClipped(SpanCopy, frameArt[6], all, 0, by, px, image->width, image->height);
    TileRow(frameArt[7], CappedGumpArtWidth(frameArt[6]), W - CappedGumpArtWidth(frameArt[8]), by, all, *image);
    DrawGumpClipped(SpanCopy, frameArt[8], all, W - CappedGumpArtWidth(frameArt[8]), by, px, image->width,
                    image->height);
  }
  const int32_t content =
      document->Render(image->pixels.data(), image->width, image->height, &textArea,
                       scrollPosition, caret, selectionEnd, (flags & kHtmlNoFrame) != 0);
  // This is the content height less the visible height: content of 300 in a text area from 10 to
  // 110 can scroll by 200. Content that fits gives 0.
  scrollMaximum = std::max(0, content + textArea.top - textArea.bottom);
  // The content became shorter than the old position allows. The rendered height does not depend
  // on the scroll position, so the second pass finds the same maximum and goes no deeper.
  if (scrollPosition > scrollMaximum) {
    scrollPosition = scrollMaximum;
    Redraw();
    return;
  }
  if (scrollBar) scrollBar->SetThumbFromIndex(scrollPosition, scrollMaximum);
  // Inversion works on finished pixels, so it has to follow the rendering.
  if (highlighted) InvertRect(textArea);
}

void CHtmlGump::ScrollTo(int32_t position) {
  scrollPosition = std::clamp(position, 0, std::max(scrollMaximum, 0));
  if (scrollBar) scrollBar->SetThumbFromIndex(scrollPosition, scrollMaximum);
  Redraw();
}

// Drops the preset text once; the flag is lowered first, and later calls do nothing.
void CHtmlGump::EmptyOnFirstEdit() {
  if (!clearOnFirstEdit) return;
  clearOnFirstEdit = 0;
  document->EditText().clear();
}

// Places the caret at the start of the text and takes the focus; a preset text is emptied on the
// way.
void CHtmlGump::ClearSelection() {
  EmptyOnFirstEdit();
  caret = selectionEnd = 0;
  Redraw();
  ReleaseFocus();
  SetFocusGump(this);
}

void CHtmlGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  CGump::Draw(rect);
}

void CHtmlGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // The press point is the anchor that HandleCapturedMouseMove measures moves and resizes from.
  lastMouseX = px;
  lastMouseY = py;
  if (shiftResizes && ShiftHeld()) {
    resizing = 1;
    return;
  }
  // While a target is asked for, a press on the view of a call answers it
  // with the caller, so a GM can target the one who paged.
  if (TargetingFlag && g_TargetPressHandler) {
    GumpHandle self(this);
    g_TargetPressHandler();
    if (!self) return;
  }
  if (dragMoves) {
    moving = 1;
    return;
  }
  if (!(flags & kHtmlReadOnly) && InTextArea(px, py)) {
    EmptyOnFirstEdit();
    // A press above the first line yields -1 for both ends, which leaves the view without a caret.
    caret = selectionEnd = document->IndexAtPoint(px, py, textArea, scrollPosition);
    Redraw();
    ReleaseFocus();
    SetFocusGump(this);
  }
  if ((flags & kHtmlNotifyParent) && InTextArea(px, py) && parent) {
    GumpHandle self(this);
    parent->pressedButtonId = id;
    parent->HandleButtonPressed(id);
    // The parent may have closed its window, and this view with it.
    if (!self) return;
  }
  CPanelGump::HandleLeftButtonDown(px, py);
}

void CHtmlGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (resizing || moving) {
    const bool shift = ShiftHeld();
    // The mode can change in mid-drag: letting go of shift turns a resize into a move, and
    // pressing it turns the move back, except in views that move on a plain drag.
    if (resizing && !shift) {
      resizing = 0;
      moving = 1;
    } else if (moving && shiftResizes && shift && !dragMoves) {
      moving = 0;
      resizing = 1;
    }
    if (moving) {
      // The point is relative to the view, which follows the pointer, so the anchor stays as it
      // is. With the anchor at 40 and the pointer at 45 the view moves by 5, and the pointer then
      // reads 40 again.
      MoveBy(px - lastMouseX, py - lastMouseY, 1, nullptr, 0);
    } else {
      const int32_t w = std::max(30, width + px - lastMouseX);
      const int32_t h = std::max(30, height + py - lastMouseY);
      SetRect(x, y, w, h);
      // A resize leaves the view's origin in place, so the anchor must advance or the same
      // distance would be added again.
      lastMouseX = px;
      lastMouseY = py;
    }
    return;
  }
  if (!(flags & kHtmlReadOnly) && InTextArea(px, py) && caret != -1) {
    EmptyOnFirstEdit();
    const int32_t at = document->IndexAtPoint(px, py, textArea, scrollPosition);
    // A point above the first line gives -1; the selection then keeps its last end.
    if (at >= 0) selectionEnd = at;
    Redraw();
    if (FocusedGump.Get() != this) {
      ReleaseFocus();
      SetFocusGump(this);
    }
  }
  CPanelGump::HandleCapturedMouseMove(px, py);
}

// The result comes from ActivateLinkAt: 1 marks an internal href, and anything else is opened in
// the browser after leaving full screen.
void CHtmlGump::OpenLink(const std::u16string& href, int32_t result) {
  if (result == 1) {
    SendInternalHtmlLink(href);
    return;
  }
  LeaveFullScreen();
  OpenExternalHtmlLink(href);
}

void CHtmlGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  SetCapturedGump(nullptr);
  // Stored before the flag is cleared below, as the flag tells a finished move from a plain click.
  if (moving) RememberGumpPosition(uint32_t(std::max(artId, 0)), x, y);
  moving = resizing = 0;
  GumpHandle self(this);
  if (!(flags & (kHtmlPlainText | kHtmlNoLinks)) && document) {
    std::u16string href;
    const int32_t result = document->ActivateLinkAt(px, py, href);
    if (!href.empty()) {
      caret = selectionEnd = -1;
      OpenLink(href, result);
      if (!self) return;
      if (result != 1) Redraw();
    } else {
      // Without an href the result is an anchor's y in the unscrolled content, or -1. An anchor
      // near the end is capped so that the view does not scroll past the last line.
      if (result >= 0) {
        scrollPosition = std::min(result, scrollMaximum);
        if (scrollBar) scrollBar->SetThumbFromIndex(scrollPosition, scrollMaximum);
      }
      Redraw();
    }
  }
  CPanelGump::HandleLeftButtonUp(px, py);
}

void CHtmlGump::HandleRightButtonDown(int32_t px, int32_t py) {
  if (!pageQueueMode) {
    CGump::HandleRightButtonDown(px, py);
    return;
  }
  SetCapturedGump(nullptr);
  // The menu may delete this view; nothing touches it afterwards.
  if (g_PageQueueMenuHandler) g_PageQueueMenuHandler(this);
}

void CHtmlGump::HandleRightButtonUp(int32_t px, int32_t py) {
  CPanelGump::HandleRightButtonUp(px, py);
}

void CHtmlGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  // A positive notch count scrolls towards the top: one notch from position 50 goes to 40.
  ScrollTo(scrollPosition - notches * 10);
}

// Scales the thumb position to the content: position 30 in a range of 60 with a maximum of 200
// scrolls to 100. The product is formed in 64 bits so it cannot overflow.
void CHtmlGump::HandleScrollBarMove(int32_t position, int32_t range, CGump*) {
  // A zero range leaves nothing to scroll.
  const int64_t to = range == 0 ? 0 : int64_t(position) * scrollMaximum / range;
  ScrollTo(int32_t(std::clamp<int64_t>(to, 0, scrollMaximum)));
}

void CHtmlGump::HandleScrollBarButton(int32_t buttonId, CGump*) {
  ScrollTo(scrollPosition + (buttonId == 0 ? -kHtmlLineHeight : kHtmlLineHeight));
}

CWideString& CHtmlGump::GetToolTipString(CWideString& result, int32_t px, int32_t py) {
  return CPanelGump::GetToolTipString(result, px, py);
}

// The edit code casts these positions to size_t, where -1 would become a huge offset and make
// erase or substr throw.
void CHtmlGump::ClampCaret() {
  const int32_t length = int32_t(document->EditText().size());
  caret = std::clamp(caret, 0, length);
  selectionEnd = std::clamp(selectionEnd, 0, length);
}

bool CHtmlGump::HasSelection() const { return caret != selectionEnd; }

void CHtmlGump::DeleteSelection() {
  if (!HasSelection()) return;
  // The selection may run backwards: caret 7 with selectionEnd 3 erases four units from 3 and
  // leaves both ends at 3.
  const int32_t low = std::min(caret, selectionEnd), high = std::max(caret, selectionEnd);
  document->EditText().erase(size_t(low), size_t(high - low));
  caret = selectionEnd = low;
}

void CHtmlGump::InsertText(std::u16string_view text) {
  std::u16string& t = document->EditText();
  const int32_t length = int32_t(t.size());
  // The limits are compared with the present length; the text to be inserted is not counted.
  if (((flags & kHtmlSingleLine) && length > kHtmlSingleLineLimit) || length > kHtmlTextLimit)
    return;
  caret = std::clamp(caret, 0, length);
  t.insert(size_t(caret), text);
  caret += int32_t(text.size());
  selectionEnd = caret;
}

void CHtmlGump::ReplaceSelection(std::u16string_view text) {
  // Deleting first lets the freed units count towards the limit in InsertText and collapses the
  // caret to where the new text goes.
  DeleteSelection();
  InsertText(text);
}

// Asks for the point with scroll 0, so lineTop is a content position. A line at 180 in a visible
// height of 90 moves the scroll position to 108, which puts the line at the bottom edge. The
// caller has to redraw.
void CHtmlGump::ScrollToSelectionEnd() {
  int32_t px = 0, py = 0;
  document->PointOfIndex(selectionEnd, px, py, textArea, 0);
  const int32_t lineTop = py - textArea.top;
  const int32_t visible = textArea.bottom - textArea.top;
  if (lineTop < scrollPosition) scrollPosition = std::max(0, lineTop);
  if (lineTop + kHtmlLineHeight > scrollPosition + visible)
    scrollPosition = std::max(0, lineTop + kHtmlLineHeight - visible);
}

void CHtmlGump::HandleKey(int32_t key) {
  // Escape is handled ahead of the read-only test, so it gives up the focus in those views too.
  if (key == 27) {
    ReleaseFocus();
    caret = selectionEnd = -1;
    return;
  }
  if ((flags & kHtmlReadOnly) || !document) return;
  const bool singleLine = (flags & kHtmlSingleLine) != 0;
  const bool shift = ShiftHeld();
  // A link click may have left -1 in either end; every edit starts inside.
  ClampCaret();
  const int32_t length = int32_t(document->EditText().size());
  // Moves by geometry: the position becomes a point, the point shifts by one line, and the nearest
  // index there is taken. Going up from the first line gives -1 and changes nothing. With shift
  // the caret stays put as the selection's anchor.
  auto vertical = [&](int32_t delta) {
    int32_t px = 0, py = 0;
    document->PointOfIndex(shift ? selectionEnd : caret, px, py, textArea, scrollPosition);
    const int32_t at = document->IndexAtPoint(px, py + delta, textArea, scrollPosition);
    if (at < 0) return;
    if (shift) {
      selectionEnd = at;
    } else {
      caret = selectionEnd = at;
    }
  };
  switch (key) {
    case 8:
      if (HasSelection()) {
        DeleteSelection();
      } else if (caret > 0) {
        document->EditText().erase(size_t(caret - 1), 1);
        caret = selectionEnd = caret - 1;
      }
      break;
    case 9:
      // Returns at once, as handing the key to the parent changes nothing in this text.
      if (tabToParent && parent) {
        parent->HandleTabKey();
        return;
      }
      ReplaceSelection(u"    ");
      break;
    case 13:
      if (singleLine) return;
      ReplaceSelection(u"\n");
      break;
    // Goes to the end of the whole text, not of the line; 0xE024 likewise goes to its very start.
    case 0xE023:
      selectionEnd = length;
      if (!shift) caret = length;
      break;
    case 0xE024:
      selectionEnd = 0;
      if (!shift) caret = 0;
      break;
    case 0xE025:
      if (shift) {
        selectionEnd = std::max(selectionEnd - 1, 0);
      } else {
        // Without shift the step starts at the caret, and the selection collapses onto the new
        // position.
        caret = std::max(caret - 1, 0);
        selectionEnd = caret;
      }
      break;
    case 0xE027:
      if (shift) {
        if (selectionEnd < length) ++selectionEnd;
      } else {
        if (caret < length) ++caret;
        selectionEnd = caret;
      }
      break;
    case 0xE026:
      if (singleLine) return;
      vertical(-kHtmlLineHeight);
      break;
    case 0xE028:
      if (singleLine) return;
      vertical(kHtmlLineHeight);
      break;
    case 0xE02D:
      if (!shift) return;
      ReplaceSelection(g_HtmlCutBuffer);
      break;
    case 0xE02E:
      if (shift && HasSelection()) {
        const int32_t low = std::min(caret, selectionEnd), high = std::max(caret, selectionEnd);
        g_HtmlCutBuffer = document->EditText().substr(size_t(low), size_t(high - low));
        DeleteSelection();
      } else if (HasSelection()) {
        DeleteSelection();
      } else if (caret < length) {
        document->EditText().erase(size_t(caret), 1);
      }
      break;
    default: {
      // Extended keys arrive as 0xE000 plus a code. Those without a case above must not be
      // inserted as characters.
      if (key < 0x20 || key > 0xFFFF || (key >= 0xE000 && key <= 0xE0FF)) return;
      const int32_t saved = GetUnicodeFontIndex();
      // The glyph is looked up in the font of the first run, where the unit will be shown, and the
      // selected font is then put back for other drawing code.
      SelectUnicodeFont(HtmlFontForStyle(document->runs.empty() ? 0 : document->runs[0].style));
      const bool known = UnicodeFontHasGlyph(char16_t(key));
      SelectUnicodeFont(saved);
      if (!known) return;
      const char16_t unit = char16_t(key);
      ReplaceSelection(std::u16string_view(&unit, 1));
      break;
    }
  }
  // Cases that end in break reach this point, so the edited or moved end is brought into view
  // before the redraw.
  ScrollToSelectionEnd();
  Redraw();
}
