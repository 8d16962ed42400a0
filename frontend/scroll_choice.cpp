/*
 * Runs a framed, scrolling list with two uses: attached to an input control it writes the picked
 * item there and closes, and in shard mode it passes the item's id to the shard list screen. Item
 * data sits in parallel arrays under one index, and firstVisible is the one scroll position, moved
 * by arrows, wheel and thumb. A press only records its point; HandleMouseTick makes the choice
 * while the press lasts. The destructor reads closedWithoutChoice to decide what follows a shard
 * list.
 */
#include "frontend/scroll_choice.h"

#include <algorithm>
#include <cstring>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/window_state.h"
#include "core/wide_string.h"
#include "frontend/front_end.h"
#include "frontend/shard_list.h"
#include "net/connection.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"
#include "ui/blit.h"
#include "ui/choice_rows.h"
#include "ui/cursor.h"

namespace {
using choice_rows::ClipOf;
using choice_rows::Inside;
using choice_rows::MeasureAq;
using choice_rows::TextSize;
using choice_rows::Usable;
using choice_rows::WideColour;
}  // namespace

// ---- the scroll choice ----------------------------------------------------------------------

CScrollChoiceGump::CScrollChoiceGump(CGump* owner_, int32_t frameArt, int32_t x_, int32_t y_,
                                     int32_t width_, int32_t height_,
                                     CInputControlGump* attachedControl, uint8_t shardMode_,
                                     uint8_t wideTexts_)
    : CGump(x_, y_, 0, nullptr, 1, std::clamp(width_, 0, kMaxGumpImageSide),
            std::clamp(height_, 0, kMaxGumpImageSide)) {
  debugName = "scrollchoice gump";
  rowStride = width;
  SetFrameImage(0, width, height);
  ownerGump = owner_;
  attached_ = LiveRef<CInputControlGump>(attachedControl);
  frameArt_ = frameArt;
  shardMode = shardMode_;
  wideTexts = wideTexts_;
  scrollBarX = width - 19;
  scrollBarTop = 1;
  scrollBarBottom = shardMode ? height - 68 : height - 20;
  if (shardMode) {
    // In a window of 600 by 400 the names span 74 to 450 and the columns 460 to 510 and 520 to
    // 570, all ending at y 333. The space left of 74 holds the marks Redraw draws.
    listRect = GumpRect{74, 10, width - 150, height - 67};
    columnRects[0] = GumpRect{width - 140, 10, width - 90, height - 67};
    columnRects[1] = GumpRect{width - 80, 10, width - 30, height - 67};
  } else {
    listRect = GumpRect{20, 10, width - 20, height - 30};
  }
  thumb = new CThumbGump(scrollBarX - 1, scrollBarTop + 21, 1, scrollBarBottom, this, 254);
  thumb->Link(this);
  auto* up = new CButtonGump(scrollBarX - 1, scrollBarTop, 0, CButtonGump::kAutoRepeat, 0,
                             &OnScrollUp, 250, 251, 0);
  up->hoverArt = 250;
  up->Link(this);
  auto* down = new CButtonGump(scrollBarX - 1, scrollBarBottom, 0, CButtonGump::kAutoRepeat, 0,
                               &OnScrollDown, 252, 253, 0);
  down->hoverArt = 252;
  down->Link(this);
  if (shardMode) {
    auto* label = new CUnicodeInputControlGump(0, height - 40, 0, 160, 30, text_edit::kTextMode,
                                               30, 9, 995, 0, 0, 0);
    CWideString text;
    GetClilocString(text, 1044580);
    label->SetText(std::u16string_view(text.CStr()));
    // White in either pixel format: 565 uses all 16 bits, 555 only the low 15.
    label->colour = IsUse565() ? 0xFFFF : 0x7FFF;
    label->Redraw();
    label->Link(this);
    struct SortButton {
      int32_t x, normal, pressed, hover, tooltip;
    };
    const SortButton sorts[] = {{80, 2363, 2364, 2365, 100060},
                                {188, 2366, 2367, 2368, 100059},
                                {296, 2369, 2370, 2371, 100058}};
    // The three buttons share one callback and differ by idValue, 1 to 3 from left to right.
    int32_t id = 1;
    for (const SortButton& s : sorts) {
      auto* b = new CButtonGump(s.x, height - 40, 0, CButtonGump::kAutoRepeat, 0,
                                &OnShardSortClicked, s.normal, s.pressed, 0);
      b->hoverArt = s.hover;
      b->toolTipNumber = s.tooltip;
      b->idValue = id++;
      b->storeId = 1;
      b->Link(this);
    }
  }
  Redraw();
}

CScrollChoiceGump::~CScrollChoiceGump() {
  if (ModalGump.Get() == this) ModalGump.Reset();
  CGump* owner_ = ownerGump.Get();
  // An owner that is itself being destroyed with its children hears nothing.
  const bool ownerGoing = DeletingChildrenFlag && owner_ == parent;
  if (owner_ && AttachedControl() && !ownerGoing) owner_->HandleChoiceClosed();
  // 1: closed by the player, back to the login screen; 0: a shard was
  // chosen; 2: gone with its screen (a sweep or the back arrow), which
  // does the rest itself.
  if (shardMode && closedWithoutChoice != 2) {
    // The flag starts at 1, so a shard list deleted before anyone changes it takes the path back
    // to the login screen.
    if (closedWithoutChoice) {
      CreateMainMenuGump();
      CloseMainConnection();
      SetWindowTitleSuffix(nullptr);
    } else {
      WaitingBox = ShowWaitingGump(std::string_view("Connecting... "), false);
    }
  }
}

// Turns a pointer height into a row for choosing and hovering. Redraw steps by the same measure,
// and the two must stay equal or the wrong item is picked.
int32_t CScrollChoiceGump::RowHeight() const { return MeasureAq(font).height; }

void CScrollChoiceGump::AddItem(int32_t id, const char* text, uint16_t hue, const char* second,
                                const char* third) {
  // Items past the limit are dropped without notice. Only the narrow texts are written here;
  // items.wideTexts keeps what it had.
  if (items.count >= kChoiceMaxItems) return;
  const size_t i = size_t(items.count);
  items.ids[i] = id;
  items.hues[i] = hue;
  ChoiceItems::CopyText(items.texts[i], text);
  ChoiceItems::CopyText(secondTexts[i], second);
  ChoiceItems::CopyText(thirdTexts[i], third);
  ++items.count;
}

// Blanks the texts alone. Ids, hues and the count stay, and ResetItemCount is what empties the
// list.
void CScrollChoiceGump::ClearItemSlots() {
  for (size_t i = 0; i < size_t(kChoiceMaxItems); ++i) {
    items.texts[i].fill('\0');
    items.wideTexts[i].fill(u'\0');
    secondTexts[i].fill('\0');
    thirdTexts[i].fill('\0');
  }
}

void CScrollChoiceGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  uint16_t* pixels = image->pixels.data();
  const int32_t pitch = image->width;
  // Wiped first, because the transparent copies and the text below would otherwise leave the
  // previous rows showing through.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  DrawNineSliceBox(0, 0, width - 20, shardMode ? height - 45 : height, frameArt_, *image, 0);
  // The track between the arrows.
  const int32_t trackX = scrollBarX - 1;
  const int32_t trackTop = scrollBarTop + GumpArtHeight(250);
  const int32_t bottomPiece = GumpArtHeight(255);
  const int32_t bottomY = scrollBarBottom - bottomPiece;
  const GumpRect whole{0, 0, image->width, image->height};
  DrawGumpClipped(SpanCopyTransparent, 257, whole, trackX, trackTop, pixels, pitch, image->height);
  const int32_t middle = GumpArtHeight(256);
  // A missing middle piece has height 0, and the loop below would then never advance.
  if (middle > 0) {
    // The clip ends where the bottom piece begins, so the last repeat is cut there instead of
    // running past it.
    const GumpRect trackClip{0, 0, image->width, std::clamp<int32_t>(bottomY, 0, image->height)};
    for (int32_t y = trackTop + GumpArtHeight(257); y < bottomY; y += middle)
      if (Usable(trackClip))
        DrawGumpClipped(SpanCopyTransparent, 256, trackClip, trackX, y, pixels, pitch,
                        image->height);
  }
  DrawGumpClipped(SpanCopyTransparent, 255, whole, trackX, bottomY, pixels, pitch, image->height);
  if (items.caption[0] != '\0')
    DrawAsciiTextWrapped(28, height - 88, 6, 0, std::string_view(items.caption.data()), width - 40,
                         pixels, pitch, whole, 0, 0, false);
  const TextSize aq = MeasureAq(font);
  if (aq.height <= 0) return;  // no row font, no rows
  const GumpRect listClip = ClipOf(listRect, *image);
  if (!Usable(listClip)) return;
  // The bottom edge is inclusive: with top 10, bottom 333 and rows of 20, rows start at 10, 30 and
  // so on to 330, 17 in all, and the clip cuts the last one.
  for (int32_t i = std::max(firstVisible, 0), y = listRect.top; i < items.count && y <= listRect.bottom;
       ++i, y += aq.height) {
    const bool hover = i == hoverRow;
    const uint16_t itemHue = items.hues[size_t(i)];
    if (shardMode) {
      // Each marked id has its own art and its own place, at x 26, 40 and 54, so one item can
      // carry all three marks.
      const int32_t markers[] = {2360, 2361, 2362};
      for (int32_t k = 0; k < 3; ++k)
        if (items.ids[size_t(i)] == markedIds[size_t(k)])
          DrawGumpClipped(SpanCopyTransparent, markers[k], whole, 26 + 14 * k, y + 10, pixels,
                          pitch, image->height);
    }
    const int32_t hue = hover ? (shardMode ? 33 : 53) : (itemHue ? itemHue : 902);
    if (wideTexts) {
      DrawUnicodeTextCropped(pixels, pitch, items.WideText(i), listRect.left, y, WideColour(hue),
                             listClip);
    } else {
      DrawAsciiTextCropped(listRect.left, y + aq.above, font, hue, items.Text(i), pixels, pitch,
                           listClip);
    }
    // An item with a hue of its own shows its two extra columns only under the pointer.
    if (shardMode && (hover || itemHue == 0)) {
      const int32_t columnHue = hover ? 33 : 902;
      const auto* columns = &secondTexts;
      for (size_t k = 0; k < 2; ++k, columns = &thirdTexts) {
        const GumpRect clip = ClipOf(columnRects[k], *image);
        if (Usable(clip))
          DrawAsciiTextCropped(columnRects[k].left, y + aq.above, font, columnHue,
                               std::string_view((*columns)[size_t(i)].data()), pixels, pitch, clip);
      }
    }
  }
}

void CScrollChoiceGump::ChooseAtPoint(int32_t px, int32_t py) {
  const int32_t r = RowHeight();
  if (r <= 0 || !Inside(listRect, px, py)) return;
  // With the list top at 10, rows of 20 and firstVisible 4, a press at y 75 gives 4 + 65 / 20 = 7.
  // The next test rejects the blank space below the last item.
  const int32_t item = firstVisible + (py - listRect.top) / r;
  if (item < 0 || item >= items.count) return;
  // The owner's handler may delete this list, so the handle is asked again before the list deletes
  // itself.
  GumpHandle self(this);
  if (CInputControlGump* control = AttachedControl()) {
    control->edit.value = items.ids[size_t(item)];
    control->SetText(items.Text(item));
    control->Redraw();
    if (CGump* o = ownerGump.Get()) o->HandleChildChanged(control);
    if (self.Get()) delete this;
    return;
  }
  if (!shardMode) return;
  // Set before SelectShard, because the destructor reads it if that call takes the list down; for
  // the same reason nothing of the list is used afterwards.
  closedWithoutChoice = 0;
  std::string name(items.Text(item));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  SetCurrentShardName(name.c_str());
  if (CShardListGump* screen = ShardListScreen.Get()) screen->SelectShard(items.ids[size_t(item)]);
}

void CScrollChoiceGump::ScrollByOne(int32_t direction) {
  if (direction < 0 && firstVisible > 0) --firstVisible;
  // The last item may scroll up to the top row, which is why the limit is count - 1 and not a full
  // page. An empty list stays at 0.
  if (direction > 0 && firstVisible < items.count - 1) ++firstVisible;
  Redraw();
  if (thumb) thumb->SetPosition(firstVisible, items.count);
}

// The arrows are the list's own children, so their window is the list.
void CScrollChoiceGump::OnScrollUp(CGump* gump) {
  if (gump) static_cast<CScrollChoiceGump*>(gump)->ScrollByOne(-1);
}
void CScrollChoiceGump::OnScrollDown(CGump* gump) {
  if (gump) static_cast<CScrollChoiceGump*>(gump)->ScrollByOne(1);
}

void CScrollChoiceGump::Draw(const GumpRect& rect) { CGump::Draw(rect); }
bool CScrollChoiceGump::HitTest(int32_t px, int32_t py) {
  return HitTestControlImage(*this, px, py);
}

void CScrollChoiceGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressX = px;
  pressY = py;
  // Starting at 1 makes the first tick reach 2 and choose; if the list stays open and the button
  // down, every second tick after that chooses again.
  pressTicks = 1;
  // BringToFront may end with this list deleted, so the click state is touched only if the handle
  // still finds it.
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  click.Press();
}

void CScrollChoiceGump::HandleLeftButtonUp(int32_t, int32_t) {
  click.pressed = 0;
  if (click.heldLong) {
    click.heldLong = 0;
    click.clickCount = 0;
  } else if (click.clickCount == 2) {
    click.clickCount = 0;
  }
  SetCapturedGump(nullptr);
}

void CScrollChoiceGump::HandleRightButtonUp(int32_t, int32_t) {
  // The right press captured the pointer; kept, it would take the next
  // left press wherever that lands.
  SetCapturedGump(nullptr);
  if (!rightClickCloses) return;
  closedWithoutChoice = 1;
  delete this;
}

void CScrollChoiceGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  if (notches > 0) {
    // Only the sign counts: one wheel event moves one item, however many notches it reports.
    ScrollByOne(-1);
  } else if (notches < 0) {
    ScrollByOne(1);
  }
}

void CScrollChoiceGump::HandleMouseOver(int32_t px, int32_t py) {
  ResetCursorForKind(0);
  GumpRect area = listRect;
  // Hovering reaches across the extra columns, while ChooseAtPoint accepts presses in listRect
  // alone.
  if (shardMode) area.right = columnRects[1].right;
  int32_t now = -1;
  const int32_t r = RowHeight();
  if (r > 0 && Inside(area, px, py)) {
    now = firstVisible + (py - listRect.top) / r;
    if (now >= items.count) now = -1;
  }
  // Repaints on a change of row only, not on each mouse move.
  if (now != hoverRow) {
    hoverRow = now;
    Redraw();
  }
}

void CScrollChoiceGump::HandleMouseLeave() {
  if (hoverRow != -1) {
    hoverRow = -1;
    Redraw();
  }
  click.clickCount = 0;
}

void CScrollChoiceGump::HandleCapturedMouseMove(int32_t, int32_t) { ResetCursorForKind(0); }

void CScrollChoiceGump::HandleMouseTick() {
  DoubleClickTimerTick(click);
  if (!click.pressed) return;
  if (++pressTicks >= 2) {
    pressTicks = 0;
    // Must stay the last step, since choosing can delete the list.
    ChooseAtPoint(pressX, pressY);
  }
}

void CScrollChoiceGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  // A thumb with no room to move gives no range: the list starts at the top.
  if (range <= 0) {
    firstVisible = 0;
  } else {
    // Position 50 of 200 with 40 items gives 10, and the far end gives 40, clamped to 39. The
    // product is taken in 64 bits so it cannot overflow, and the inner max keeps the clamp bounds
    // in order when the list is empty.
    const int64_t first = int64_t(position) * items.count / range;
    firstVisible = int32_t(std::clamp<int64_t>(first, 0, std::max(items.count - 1, 0)));
  }
  Redraw();
}
