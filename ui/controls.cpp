/*
 * Provides drawing and hit-test helpers for gumps, a draggable scroll thumb and a labelled check
 * box. The thumb keeps its place between a minimum and a maximum: list positions or text heights
 * are scaled onto that track, and a drag reports the offset and span back to the parent. The check
 * box paints its label once and afterwards repaints just the art beside it whenever its state
 * changes. Both controls finish their own state changes before they notify the parent.
 */
#include "ui/controls.h"

#include <algorithm>

#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "ui/cursor.h"

// ---- shared control operations ----------------------------------------------------

void DrawControlImage(CGump& gump, const GumpRect& rect) {
  const GumpImage* image = gump.FrameImage(0);
  if (!gump.visible || !image) return;
  // LocalToScreen turns the gump's own origin, 0 and 0, into its screen position in place.
  int32_t sx = 0, sy = 0;
  gump.LocalToScreen(sx, sy);
  if (!RectsOverlapStrict(GumpRect{sx, sy, sx + image->width, sy + image->height}, rect)) return;
  BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
               image->height, sx, sy, rect);
}

bool HitTestControlImage(const CGump& gump, int32_t px, int32_t py) {
  const GumpImage* image = gump.FrameImage(0);
  return image && px >= 0 && py >= 0 && px < image->width && py < image->height;
}

// Needs no frame image, which suits the thumb: it draws its art straight to the screen.
bool HitTestGumpRect(const CGump& gump, int32_t px, int32_t py) {
  return px >= 0 && py >= 0 && px < gump.width && py < gump.height;
}

void ForwardRightButtonUp(CGump& gump, int32_t px, int32_t py) {
  SetCapturedGump(nullptr);
  if (gump.parent) gump.parent->HandleRightButtonUp(px, py);
}

// ---- scroll thumb -------------------------------------------------------------------

CThumbGump::CThumbGump(int32_t x_, int32_t y_, int32_t vertical_, int32_t trackEnd,
                       CGump* parent_, int32_t art)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0) {
  debugName = "Thumb gump";
  parent = parent_;
  artId = art;
  GetGumpSize(art, width, height);
  rowStride = width;
  vertical = vertical_;
  minimumX = x_;
  minimumY = y_;
  // The start position is the minimum, and the far end leaves room for the thumb itself. A
  // vertical thumb at y 20, 30 high, with trackEnd 220 gets maximumY 190 and a span of 170; its x
  // cannot move.
  maximumX = vertical ? x_ : trackEnd - width;
  maximumY = vertical ? trackEnd - height : y_;
}

CThumbGump::~CThumbGump() = default;

int32_t CThumbGump::Offset() const { return vertical ? y - minimumY : x - minimumX; }
int32_t CThumbGump::Span() const { return vertical ? maximumY - minimumY : maximumX - minimumX; }

namespace {
// Scales a fraction onto the track in 64 bits, so large products do not overflow. On a track from
// 20 to 190, 5 of 10 gives 20 + 171 * 5 / 10 = 105, and 10 of 10 gives 191, clamped to 190. A zero
// denominator yields the minimum.
int32_t Place(int32_t minimum, int32_t maximum, int64_t numerator, int64_t denominator) {
  int64_t v = minimum;
  if (denominator != 0) v = minimum + (int64_t(maximum) - minimum + 1) * numerator / denominator;
  // A track shorter than the thumb keeps it at its minimum.
  return int32_t(std::clamp<int64_t>(v, minimum, std::max(minimum, maximum)));
}
}  // namespace

void CThumbGump::SetPosition(int32_t position, int32_t range) {
  if (vertical) {
    y = Place(minimumY, maximumY, position, range);
  } else {
    x = Place(minimumX, maximumX, position, range);
  }
}

int32_t JournalTextView::EntryHeight(int32_t index) const {
  // The edges are inclusive, hence the + 1 in the width. An entry that cannot be measured counts
  // as 0 high.
  int32_t widest = 0, h = 0, baseline = 0;
  if (!MeasureWrappedAsciiText(0, EntryText(index), TextRight() - TextLeft() + 1, widest, h,
                               baseline, 0))
    return 0;
  return h;
}

void CThumbGump::PositionFromTextLines() {
  if (!vertical || !parent) return;
  // The view is a second base beside CGump, so only a dynamic_cast can reach it; a parent without
  // one leaves the thumb where it is.
  const auto* view = dynamic_cast<const JournalTextView*>(parent);
  if (!view) return;
  const int32_t first = view->FirstShownEntry();
  // Pixels above the view are set against the height of all entries. Heights 10, 20 and 30 with
  // entry 1 first and offset 5 give 15 of 60, which on a track from 20 to 190 places the thumb at
  // 62.
  int64_t above = 0, total = 0;
  for (int32_t i = 0; i < view->EntryCount(); ++i) {
    const int32_t h = view->EntryHeight(i);
    total += h;
    if (i < first) above += h;
  }
  y = Place(minimumY, maximumY, above + view->ScrollOffset(), total);
}

void CThumbGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  // Drawn one pixel right of where it is hit.
  ++sx;
  if (!RectsOverlapStrict(GumpRect{sx, sy, sx + width, sy + height}, rect)) return;
  // Without a hover art the normal one stays in use.
  const int32_t art = hovered && hoverArt != 0 ? hoverArt : artId;
  DrawGumpToScreen(SpanCopyTransparent, art, sx, sy, rect);
}

bool CThumbGump::HitTest(int32_t px, int32_t py) { return HitTestGumpRect(*this, px, py); }

void CThumbGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  dragging = 1;
  pressX = px;
  pressY = py;
}

// The drag and the capture end before the parent is told, and the parent's handler comes last
// because it may change or remove the thumb.
void CThumbGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
  if (parent) parent->HandleThumbRelease(Offset(), Span(), this);
}

void CThumbGump::HandleRightButtonDown(int32_t px, int32_t py) {
  if (parent) parent->HandleRightButtonDown(px, py);
}

void CThumbGump::HandleRightButtonUp(int32_t px, int32_t py) {
  if (parent) parent->HandleRightButtonUp(px, py);
}

void CThumbGump::HandleMouseOver(int32_t, int32_t) {
  ResetCursorForKind(0);
  hovered = 1;
}

void CThumbGump::HandleMouseLeave() { hovered = 0; }

void CThumbGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!dragging) return;
  // The pointer position is relative to the thumb, so its distance from the press point is the
  // movement still to make: pressed at 4, now at 10, a thumb at y 50 goes to 56. The press point
  // therefore stays unchanged during the drag.
  const int32_t nx = std::clamp(x + px - pressX, minimumX, std::max(minimumX, maximumX));
  const int32_t ny = std::clamp(y + py - pressY, minimumY, std::max(minimumY, maximumY));
  MoveBy(nx - x, ny - y, 1, nullptr, 1);
  // Keeping on screen never moves a thumb out of its track.
  x = std::clamp(x, minimumX, std::max(minimumX, maximumX));
  y = std::clamp(y, minimumY, std::max(minimumY, maximumY));
  if (parent) parent->HandleThumbMove(Offset(), Span(), this);
}

bool HitTestWindowImage(CGump& gump, const GumpImage* image, int32_t px, int32_t py) {
  if (image && px >= 0 && py >= 0 && px < image->width && py < image->height &&
      image->At(px, py) != 0)
    return true;
  // Children are asked when the image itself misses, so parts of them that stick out beyond it
  // still hit. The point is shifted into the child's own coordinates.
  for (CGump* c = gump.firstChild; c && IsValidObject(c); c = c->next) {
    if (!c->visible) continue;
    // A minimized window reacts only through buttons flagged minimized; an open window leaves
    // those out.
    if (gump.minimized && !(c->IsButtonGump() && c->minimized)) continue;
    if (c->IsButtonGump() && c->minimized != gump.minimized) continue;
    if (c->HitTest(px - c->x, py - c->y)) return true;
  }
  return false;
}

// ---- check box ------------------------------------------------------------------------

namespace {
int32_t EvenUp(int32_t v) { return v + (v & 1); }
}  // namespace

CToggleControlGump::CToggleControlGump(int32_t x_, int32_t y_, int32_t, int32_t uncheckedArt,
                                       int32_t checkedArt_, int32_t font, int32_t hue,
                                       std::string_view label, int32_t initialChecked,
                                       int32_t disabledUncheckedArt_,
                                       int32_t disabledCheckedArt_)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0) {
  debugName = "ToggleControl gump";
  artId = uncheckedArt;
  checkedArt = checkedArt_;
  disabledUncheckedArt = disabledUncheckedArt_;
  disabledCheckedArt = disabledCheckedArt_;
  checked = uint8_t(initialChecked != 0);
  int32_t artW = 0, artH = 0;
  GetGumpSizeCapped(uncheckedArt, artW, artH);
  int32_t labelW = 0, labelH = 0, baseline = 0;
  if (!label.empty()) MeasureAsciiText(font, label, labelW, labelH, baseline);
  // The 4 extra pixels are the gap between art and label, and the width is rounded up to even: 19
  // + 30 + 4 = 53 becomes 54.
  width = std::min(EvenUp(artW + labelW + 4), kMaxGumpImageSide);
  height = artH;
  rowStride = width;
  if (GumpImage* image = SetFrameImage(0, width, height)) {
    if (!label.empty()) {
      const GumpRect clip{0, 0, image->width, image->height};
      // Centres the label on the art, then steps down to its baseline: art 20 high, label 12 high
      // and baseline 9 give 4 + 9 + 2 = 15.
      DrawAsciiText(artW + 4, (artH - labelH) / 2 + baseline + 2, font, hue, label,
                    image->pixels.data(), image->width, clip);
    }
  }
  Redraw();
}

CToggleControlGump::~CToggleControlGump() = default;

void CToggleControlGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  int32_t artW = 0, artH = 0;
  GetGumpSizeCapped(artId, artW, artH);
  // Only the art area is cleared, since the label is not drawn again. Art 19 wide clears 20
  // columns, and the label starts at column 23.
  const int32_t w = std::min<int32_t>(EvenUp(artW), image->width);
  const int32_t h = std::min<int32_t>(artH, image->height);
  for (int32_t row = 0; row < h; ++row) std::fill_n(image->Row(row), w, uint16_t(0));
  int32_t art = 0;
  // A hover art takes precedence even over the disabled look. Code that sets checked or disabled
  // directly must call Redraw to show it.
  if (hoverUncheckedArt != 0 && hovered) {
    art = checked ? hoverCheckedArt : hoverUncheckedArt;
  } else if (disabled) {
    art = checked ? disabledCheckedArt : disabledUncheckedArt;
  } else {
    art = checked ? checkedArt : artId;
  }
  if (art == 0) return;
  DrawGumpClipped(SpanCopyTransparent, art, GumpRect{0, 0, w, h}, 0, 0, image->pixels.data(),
                  image->width, image->height);
}

void CToggleControlGump::Draw(const GumpRect& rect) { DrawControlImage(*this, rect); }

bool CToggleControlGump::HitTest(int32_t px, int32_t py) {
  return HitTestControlImage(*this, px, py);
}

void CToggleControlGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  if (parent) {
    GumpHandle self(this);
    parent->BringToFront(0);
    // Raising the parent may destroy this control, so the press is recorded only if it survived.
    if (!self.Get()) return;
  }
  pressed = 1;
  pressX = px;
  pressY = py;
}

// The state flips on release, wherever the pointer is by then. A disabled box still gives up the
// capture but keeps its state and notifies nobody.
void CToggleControlGump::HandleLeftButtonUp(int32_t, int32_t) {
  pressed = 0;
  SetCapturedGump(nullptr);
  if (disabled) return;
  checked = checked ? 0 : 1;
  Redraw();
  if (parent) parent->HandleChildChanged(this);
}

void CToggleControlGump::HandleRightButtonUp(int32_t px, int32_t py) {
  ForwardRightButtonUp(*this, px, py);
}

void CToggleControlGump::HandleMouseOver(int32_t, int32_t) {
  // Only the first move onto the box can change its look, and only when it has a hover art.
  if (!hovered) {
    hovered = 1;
    if (hoverUncheckedArt != 0) Redraw();
  }
  if (!disabled) ResetCursorForKind(0);
}

void CToggleControlGump::HandleMouseLeave() {
  if (!hovered) return;
  hovered = 0;
  if (hoverUncheckedArt != 0) Redraw();
}
