/*
 * Lays out, draws and scrolls the journal's entries. A view's position is a pair: firstShown, the
 * index of the top entry, and hiddenPixels, the rows of that entry lying above the view. The free
 * functions compute and draw that position for a JournalViewState, and the window, being one
 * itself, adds the frame, buttons and thumb. Scrolling changes the pair, then places the thumb,
 * then redraws; dragging the thumb goes the other way and derives the pair from it. The end
 * button's state decides whether new entries pull the view to the bottom.
 */
#include "windows/journal_gump.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/clock.h"
#include "core/hues.h"
#include "core/window_state.h"
#include "windows/desktop_records.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "ui/resize.h"

namespace {

constexpr int32_t kAsciiFont = 9;
constexpr int32_t kAsciiIndent = 2;
constexpr int32_t kScrollStep = 6;
constexpr int32_t kPageEntries = 10;
constexpr int32_t kMinimumHeight = 300;
// The desktop layout's record of a journal window.
constexpr int32_t kPendingRecordTag = 2;

// Part of the key of the heights cached in the entries; raising it makes them all stale at once
// without visiting them.
uint32_t g_HeightGeneration = 1;

int32_t ArtW(int32_t art) { return GumpArtWidth(art); }
int32_t ArtH(int32_t art) { return GumpArtHeight(art); }

uint16_t WideColour(int32_t hue) {
  // Hue numbers start at 1 while the table starts at 0. Hue 0, a negative hue or a missing entry
  // gives white.
  const HueEntry* e = hue > 0 ? GetHueEntry(hue - 1) : nullptr;
  return e ? e->colours[30] : uint16_t(0x7FFF);
}

// The button callbacks receive a plain CGump pointer; null, dead or foreign windows come back as
// null and the click is ignored.
CJournalGump* AsJournal(CGump* g) {
  return g && IsValidObject(g) && g->IsJournalGump() ? static_cast<CJournalGump*>(g) : nullptr;
}

void OnMinimize(CGump* w) {
  if (CJournalGump* j = AsJournal(w)) j->Minimize();
}
void OnScrollUp(CGump* w) {
  if (CJournalGump* j = AsJournal(w)) j->ScrollUp();
}
void OnScrollDown(CGump* w) {
  if (CJournalGump* j = AsJournal(w)) j->ScrollDown();
}
void OnEnd(CGump* w) {
  if (CJournalGump* j = AsJournal(w)) j->EndButtonChanged();
}
CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t kind, ButtonCallback callback,
                       int32_t art, int32_t pressedArt) {
  auto* b = new CButtonGump(x, y, 0, kind, 0, callback, art, pressedArt, 0);
  b->Link(parent, false);
  return b;
}

CGump* CreateJournalWindow(const GumpCreateRequest& request) {
  return new CJournalGump(request.x, request.y);
}

}  // namespace

// ---- the shared view operations ------------------------------------------------------

int32_t JournalEntryHeight(const JournalEntry& e, int32_t wrapWidth) {
  const int32_t font = e.wide ? GetUnicodeFontIndex() : kAsciiFont;
  // The cached height holds only for the same wrap width, font and generation. There is one slot
  // per entry, so two views of different widths would keep replacing each other's value.
  if (e.wrappedWidth == wrapWidth && e.wrappedFont == font &&
      e.wrappedGeneration == g_HeightGeneration)
    return e.wrappedHeight;
  int32_t widest = 0, height = 0, extra = 0;
  if (e.wide) {
    MeasureWrappedUnicodeText(e.wideText, wrapWidth, widest, height, extra);
  } else if (!MeasureWrappedAsciiText(kAsciiFont, e.text, wrapWidth, widest, height, extra,
                                      kAsciiIndent)) {
    height = 0;
  }
  // Never negative, which the scrolling sums depend on; a failed measurement counts as 0.
  e.wrappedHeight = std::max(height, 0);
  e.wrappedWidth = wrapWidth;
  e.wrappedFont = font;
  e.wrappedGeneration = g_HeightGeneration;
  return e.wrappedHeight;
}

void ForgetJournalEntryHeights() { ++g_HeightGeneration; }

// The pointers give access by index but are valid only until the journal changes, so callers build
// the list anew and do not keep it.
std::vector<const JournalEntry*> JournalEntryList() {
  std::vector<const JournalEntry*> out;
  out.reserve(JournalCount());
  for (const JournalEntry& e : JournalEntries()) out.push_back(&e);
  return out;
}

void ScrollJournalViewToEnd(JournalViewState& view) {
  const std::vector<const JournalEntry*> entries = JournalEntryList();
  if (entries.empty()) {
    view.firstShown = 0;
    view.hiddenPixels = 0;
    return;
  }
  // Walks back from the last entry, using up the view's height less 4 pixels. With 150 pixels and
  // entries 20 high, seven fit and leave 10; the eighth from the end has hidden 19, reduced by 10
  // to 9, and becomes the top entry.
  const int32_t wrap = view.WrapWidth();
  int32_t at = int32_t(entries.size()) - 1;
  int32_t hidden = JournalEntryHeight(*entries[size_t(at)], wrap) - 1;
  int32_t space = view.viewBottom - view.viewTop - 4;
  while (space > 0) {
    if (space >= hidden + 1) {
      // The whole journal fits, so the view starts at the very top.
      if (at == 0) {
        hidden = 0;
        break;
      }
      space -= hidden + 1;
      --at;
      hidden = JournalEntryHeight(*entries[size_t(at)], wrap) - 1;
    } else if (space < hidden) {
      hidden -= space;
      break;
    } else {
      hidden = 0;
      space = 0;
    }
  }
  view.firstShown = at;
  // An entry of height 0 leaves hidden at -1.
  view.hiddenPixels = std::max(hidden, 0);
}

void DrawJournalViewEntries(const JournalViewState& view, GumpImage& image) {
  const std::vector<const JournalEntry*> entries = JournalEntryList();
  if (entries.empty() || image.width == 0 || image.height == 0) return;
  const int32_t wrap = view.WrapWidth();
  // The edges are inclusive, hence the minus 1 for the image's last column and row.
  const GumpRect clip{std::max(view.viewLeft, 0), std::max(view.viewTop, 0),
                      std::min(view.viewRight, int32_t(image.width) - 1),
                      std::min(view.viewBottom, int32_t(image.height) - 1)};
  if (clip.right < clip.left || clip.bottom < clip.top || wrap <= 0) return;
  // Starting above the view puts the hidden rows of the first entry outside the clip, so just its
  // lower part is drawn.
  int32_t y = view.viewTop - view.hiddenPixels;
  // The journal may have shrunk since firstShown was set.
  size_t at = size_t(std::clamp(view.firstShown, 0, int32_t(entries.size()) - 1));
  uint16_t* px = image.pixels.data();
  do {
    const JournalEntry& e = *entries[at];
    if (e.wide) {
      DrawWrappedUnicodeText(px, wrap, image.width, e.wideText, view.viewLeft, y,
                             WideColour(e.hue), clip, false);
    } else {
      DrawAsciiTextWrapped(view.viewLeft, y, kAsciiFont, e.hue, e.text, wrap, px, image.width,
                           clip, kAsciiIndent, 0, false);
    }
    // The height comes from the same wrap width as the drawing; a different one would make entries
    // overlap or leave gaps.
    y += JournalEntryHeight(e, wrap);
    ++at;
  } while (y <= view.viewBottom && at < entries.size());
}

void DrawJournalViewLines(CGump& window, JournalViewState& view) {
  GumpImage* image = window.FrameImage(0);
  if (!image) return;
  // Wipes the entire frame, so it suits a window whose frame 0 holds nothing but the text.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  DrawJournalViewEntries(view, *image);
}

void PlaceJournalThumb(CThumbGump& thumb, const JournalViewState& view) {
  // The thumb's own text-line placement, in one walk over the journal.
  const int32_t wrap = view.WrapWidth();
  // The thumb gets the pixels above the view out of the pixels in total. For three entries of 20
  // with firstShown 1 and hiddenPixels 5 that is 25 of 60.
  int64_t above = 0, total = 0;
  int32_t i = 0;
  for (const JournalEntry& e : JournalEntries()) {
    const int32_t h = JournalEntryHeight(e, wrap);
    total += h;
    if (i++ < view.firstShown) above += h;
  }
  thumb.SetPosition(int32_t(above + view.hiddenPixels), int32_t(total));
}

void SetJournalViewFromThumb(JournalViewState& view, int32_t position, int32_t range) {
  const std::vector<const JournalEntry*> entries = JournalEntryList();
  if (entries.empty()) {
    view.firstShown = 0;
    view.hiddenPixels = 0;
    return;
  }
  // A track without room leaves the view where it is.
  if (range <= 0) return;
  const int32_t wrap = view.WrapWidth();
  // Both ends are handled apart, so that rounding cannot keep the view from reaching them. At the
  // bottom one row of the last entry stays in view.
  if (position <= 1) {
    view.firstShown = 0;
    view.hiddenPixels = 0;
    return;
  }
  if (position == range) {
    view.firstShown = int32_t(entries.size()) - 1;
    view.hiddenPixels = std::max(JournalEntryHeight(*entries.back(), wrap) - 1, 0);
    return;
  }
  int64_t total = 0;
  for (const JournalEntry* e : entries) total += JournalEntryHeight(*e, wrap);
  // Scales the thumb's position to journal pixels, in 64 bits because the product can exceed 32.
  // With a total of 60, position 50 of 100 gives 30: one entry of 20 is passed, and the second has
  // 10 rows hidden.
  int64_t d = int64_t(position) * total / range;
  size_t at = 0;
  int32_t hidden = 0;
  while (d > 0 && at < entries.size()) {
    const int32_t h = JournalEntryHeight(*entries[at], wrap);
    if (d < h) {
      hidden = int32_t(d);
      break;
    }
    d -= h;
    ++at;
  }
  // Reached when the position lies beyond the range; it is treated like the bottom end.
  if (at >= entries.size()) {
    at = entries.size() - 1;
    hidden = std::max(JournalEntryHeight(*entries[at], wrap) - 1, 0);
  }
  view.firstShown = int32_t(at);
  view.hiddenPixels = hidden;
}

bool PageJournalView(JournalViewState& view, CThumbGump& thumb, int32_t py) {
  const std::vector<const JournalEntry*> entries = JournalEntryList();
  if (entries.empty()) return false;
  const int32_t b = py - 8;
  const int32_t last = int32_t(entries.size()) - 1;
  // A click above the thumb pages up, anything else pages down, ten entries at a time.
  const bool up = b < thumb.y;
  view.firstShown = std::clamp(view.firstShown, 0, last);
  if (up) {
    view.firstShown -= kPageEntries;
    if (view.firstShown <= 0) view.firstShown = 0;
    view.hiddenPixels = 0;
  } else {
    view.firstShown += kPageEntries;
    if (view.firstShown >= last) {
      view.firstShown = last;
      view.hiddenPixels = std::max(JournalEntryHeight(*entries.back(), view.WrapWidth()) - 1, 0);
    } else {
      view.hiddenPixels = 0;
    }
  }
  PlaceJournalThumb(thumb, view);
  // Ten long entries can carry the thumb past the pointer. It is then put at the pointer and the
  // view is taken from it: with b at 200 and the thumb gone from 100 to 230, it goes back to 200.
  if ((up && thumb.y < b) || (!up && thumb.y > b)) {
    thumb.y = std::clamp(b, thumb.minimumY, std::max(thumb.minimumY, thumb.maximumY));
    SetJournalViewFromThumb(view, thumb.Offset(), thumb.Span());
  }
  return true;
}

// ---- the journal window ----------------------------------------------------------------

CJournalGump::CJournalGump(int32_t x_, int32_t y_) : CPagedWindowGump(x_, y_, 0, nullptr, 2, 0, 300) {
  debugName = "text gump";
  artId = -1;
  // Rounded up to a multiple of 8: 281 becomes 288.
  width = (std::max(ArtW(2080), 1) + 7) & ~7;
  rowStride = width;
  minimizedWidth = ArtW(2096);
  minimizedHeight = ArtH(2096);
  // A window the desktop restore asked for takes its saved place and height.
  DesktopPendingRecord record;
  // Taken before anything is laid out, because the view, the scratch buffer and the lower buttons
  // depend on the height.
  const bool restored = TakeDesktopPendingRecord(kPendingRecordTag, record);
  if (restored) {
    x = normalX = minimizedX = record.x;
    y = normalY = minimizedY = record.y;
    height = std::max(record.height, kMinimumHeight);
  }
  SetViewRect();
  scratch_.assign(size_t(width) * size_t(height), 0);

  // The lower controls are placed upwards from the bottom edge by this art's height.
  const int32_t h = ArtH(2094);
  thumb = new CThumbGump(256, 72, 1, height - h - 56, this, 31);
  thumb->Link(this, false);
  AddButton(this, 137, 0, CButtonGump::kPush, OnMinimize, 2093, 2093);
  AddButton(this, 137, height - h - 3, CButtonGump::kPush, OnResizeHandlePressed, 2094, 2095);
  endButton = AddButton(this, 233, height - h - 52, CButtonGump::kToggle, OnEnd, 0, 2092);
  AddButton(this, 249, 56, CButtonGump::kAutoRepeat, OnScrollUp, 2084, 2084);
  AddButton(this, 249, height - h - 52, CButtonGump::kAutoRepeat, OnScrollDown, 2085, 2085);

  firstShown = 0;
  hiddenPixels = 0;
  // The thumb is placed from the view's position and the drawing uses it too, so this order
  // matters.
  ScrollJournalViewToEnd(*this);
  PlaceThumb();
  Redraw();
  // Done last, once the full-size window is complete.
  if (restored && record.minimized) Minimize();
}

CJournalGump::~CJournalGump() = default;

void CJournalGump::SetViewRect() {
  viewLeft = 38;
  viewTop = 68;
  // The right edge is kept odd: width 288 gives 233, while an even result would move one pixel
  // left. Must run again whenever the size changes.
  viewRight = width - 55;
  if (viewRight % 2 == 0) viewRight = width - 56;
  viewBottom = height - 78;
}

// Pinned means the view stays where the reader left it. Without a valid button it reads as not
// pinned, so the view follows the end.
bool CJournalGump::Pinned() const {
  return endButton && IsValidObject(endButton) && endButton->State() != 0;
}

void CJournalGump::SetPinned(bool pinned) {
  if (endButton && IsValidObject(endButton)) endButton->SetState(pinned ? 1 : 0);
}

int32_t CJournalGump::EntryCount() const { return int32_t(JournalCount()); }

namespace {
const JournalEntry* EntryAt(int32_t index) {
  const auto& list = JournalEntries();
  if (index < 0 || size_t(index) >= list.size()) return nullptr;
  // Steps through the list from its start, so it suits single lookups rather than loops.
  return &*std::next(list.begin(), index);
}
}  // namespace

std::string_view CJournalGump::EntryText(int32_t index) const {
  const JournalEntry* e = EntryAt(index);
  // Wide entries give an empty view. The result points into the entry and must not outlive it.
  return e && !e->wide ? std::string_view(e->text) : std::string_view();
}

int32_t CJournalGump::EntryHeight(int32_t index) const {
  const JournalEntry* e = EntryAt(index);
  return e ? JournalEntryHeight(*e, WrapWidth()) : 0;
}

void CJournalGump::PlaceThumb() {
  if (thumb && IsValidObject(thumb)) PlaceJournalThumb(*thumb, *this);
}

void CJournalGump::Redraw() {
  const int32_t h = ArtH(2094), top2093 = ArtH(2093);
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  // The background and ornaments come first, so the entries are drawn over them.
  DrawVerticalStretchedArt(2080, 2, *image, top2093 - 1, h);
  uint16_t* px = image->pixels.data();
  const int32_t pitch = image->width, ih = image->height;
  DrawGump(SpanCopyTransparent, 2090, 111, top2093 + 10, px, pitch, ih);
  DrawGump(SpanCopyTransparent, 2091, 30, top2093 + 34, px, pitch, ih);
  DrawGump(SpanCopyTransparent, 2091, 31, height - h - 48, px, pitch, ih);
  DrawJournalViewEntries(*this, *image);
  if (GumpImage* small =
          SetFrameImage(1, std::max(minimizedWidth, 1), std::max(minimizedHeight, 1)))
    DrawGump(SpanCopyTransparent, 2096, 0, 0, small->pixels.data(), small->width, small->height);
}

void CJournalGump::OnJournalChanged() {
  if (!Pinned()) ScrollJournalViewToEnd(*this);
  // Needed even when pinned, since the total height has changed.
  PlaceThumb();
  Redraw();
}

void CJournalGump::ScrollUp() {
  // Pins first; otherwise the next new entry would throw the reader back to the end.
  SetPinned(true);
  const std::vector<const JournalEntry*> entries = JournalEntryList();
  if (!entries.empty()) {
    firstShown = std::clamp(firstShown, 0, int32_t(entries.size()) - 1);
    hiddenPixels -= kScrollStep;
    if (hiddenPixels < 0) {
      if (firstShown > 0) {
        --firstShown;
        // Crossing into the previous entry carries the remainder over: 2 hidden rows less 6 is -4,
        // and with a previous entry of 20 rows that makes 16.
        hiddenPixels += JournalEntryHeight(*entries[size_t(firstShown)], WrapWidth());
        // A previous entry shorter than the remainder is shown from its top and the rest of the
        // step is dropped.
        hiddenPixels = std::max(hiddenPixels, 0);
      } else {
        hiddenPixels = 0;
      }
    }
  }
  PlaceThumb();
  Redraw();
}

void CJournalGump::ScrollDown() {
  SetPinned(true);
  const std::vector<const JournalEntry*> entries = JournalEntryList();
  if (!entries.empty()) {
    firstShown = std::clamp(firstShown, 0, int32_t(entries.size()) - 1);
    hiddenPixels += kScrollStep;
    const int32_t h = JournalEntryHeight(*entries[size_t(firstShown)], WrapWidth());
    // The mirror of ScrollUp: 16 hidden rows plus 6 is 22, so a 20-row entry is left and the next
    // one starts with 2 hidden.
    if (hiddenPixels >= h) {
      if (size_t(firstShown) + 1 < entries.size()) {
        ++firstShown;
        hiddenPixels -= h;
        // A step longer than the next entry stops at its last row.
        hiddenPixels = std::min(
            hiddenPixels, JournalEntryHeight(*entries[size_t(firstShown)], WrapWidth()) - 1);
        hiddenPixels = std::max(hiddenPixels, 0);
      } else {
        // On the last entry the scroll stops with one row still in view.
        hiddenPixels = std::max(h - 1, 0);
      }
    }
  }
  PlaceThumb();
  Redraw();
}

void CJournalGump::EndButtonChanged() {
  // Switching the button on leaves the view alone; switching it off jumps to the end.
  if (Pinned()) return;
  ScrollJournalViewToEnd(*this);
  PlaceThumb();
  Redraw();
}

void CJournalGump::SetFromThumb(int32_t position, int32_t range) {
  SetJournalViewFromThumb(*this, position, range);
}

void CJournalGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  SetPinned(true);
  // The thumb is not placed again, as it is the source of the new position here.
  SetFromThumb(position, range);
  Redraw();
}

void CJournalGump::PageAt(int32_t px, int32_t py) {
  // Accepts clicks in the scroll column only: for width 288 that is x from 240 to 263, within the
  // view's height.
  if (px < width - 48 || px > width - 25 || py < viewTop || py > viewBottom) return;
  if (JournalCount() == 0 || !thumb || !IsValidObject(thumb)) return;
  SetPinned(true);
  PageJournalView(*this, *thumb, py);
  Redraw();
}

void CJournalGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  // The sign alone counts, so a large turn still moves one step of 6 pixels.
  if (notches > 0) ScrollUp();
  else if (notches < 0) ScrollDown();
}

void CJournalGump::Resize(int32_t newWidth, int32_t newHeight, int32_t) {
  // The width stays within its limits (the window's own width) and the
  // height is never below 300.
  int32_t w = std::clamp(newWidth, width, width);
  w = (w + 7) & ~7;
  const int32_t h = std::max(newHeight, kMinimumHeight);
  const int32_t dw = w - width, dh = h - height;
  // The children move while width and height still hold the old size, because the half-way tests
  // below compare against it.
  for (CGump* c = firstChild; c && IsValidObject(c); c = c->next) {
    if (c == thumb) {
      thumb->x += dw;
      thumb->minimumX += dw;
      thumb->maximumX += dw;
      // Only the lower limit follows the bottom edge, so the track grows or shrinks while its top
      // stays.
      thumb->maximumY += dh;
      continue;
    }
    if (c == endButton) {
      c->x += dw;
      c->y += dh;
      continue;
    }
    if (c->x > width / 2) c->x += dw;
    // Children in the lower half keep their distance from the bottom edge: growing from 300 to 400
    // moves them down 100.
    if (c->y > height / 2) c->y += dh;
  }
  width = w;
  height = h;
  rowStride = width;
  SetFrameImage(0, width, height);
  scratch_.assign(size_t(width) * size_t(height), 0);
  // Must precede the scroll to the end, which measures against the new view bottom.
  SetViewRect();
  ForgetJournalEntryHeights();
  if (!Pinned()) ScrollJournalViewToEnd(*this);
  // A shorter track may have left the thumb below its new limit.
  thumb->y = std::clamp(thumb->y, thumb->minimumY, std::max(thumb->minimumY, thumb->maximumY));
  PlaceThumb();
  Redraw();
}

void RegisterJournalWindowCreator() {
  // Lets the factory build this window from a request that carries just its position.
  RegisterGumpCreator(GumpFactoryRow::kJournal, &CreateJournalWindow);
}
