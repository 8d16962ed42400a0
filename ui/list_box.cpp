/*
 * Runs the two popup lists from filling to choice. AddItem stores ids and names and grows the list
 * around them, and Draw renders the image when its size no longer matches. Captured mouse moves
 * set highlighted, and the closing click hands the item to Pick, which writes its id and name into
 * the attached control and tells that control's parent. That notice may destroy the list, so the
 * click handlers delete it only when Pick reports that it still exists. A control must be attached
 * before the click, or the list closes without a choice.
 */
#include "ui/list_box.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/ascii_font.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/input_control.h"
#include "ui/blit.h"
#include "ui/cursor.h"

namespace {
int32_t AboveBaseline(int32_t font, std::string_view text) {
  int32_t w = 0, h = 0, above = 0;
  MeasureAsciiText(font, text, w, h, above);
  return above;
}
}  // namespace

// Starts as high as the top and bottom pieces alone; AddItem adds the rows. Only the low byte of
// the row count is used, and 0 there means a list without scrolling.
CListBoxControlGump::CListBoxControlGump(int32_t x_, int32_t y_, int32_t listArt, int32_t,
                                         int32_t, int32_t font_, int32_t hue_,
                                         int32_t visibleRows_)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0) {
  debugName = "ListBoxControl gump";
  artId = listArt;
  int32_t h = 0;
  GetGumpSizeCapped(listArt, width, h);
  height = h + GumpArtHeight(listArt + 4);
  rowStride = width;
  scrolling = (visibleRows_ & 0xFF) != 0;
  visibleRows = visibleRows_ & 0xFF;
  font = uint16_t(font_);
  hue = uint16_t(hue_);
  visible = 0;
}

CListBoxControlGump::CListBoxControlGump(DropDownForm, int32_t x_, int32_t y_, int32_t frameArt,
                                         int32_t width_, int32_t height_, int32_t font_,
                                         int32_t hue_, int32_t visibleRows_)
    : CGump(x_, y_, 0, nullptr, 1, std::clamp(width_, 0, kMaxGumpImageSide),
            std::clamp(height_, 0, kMaxGumpImageSide)) {
  debugName = "ListBoxControl gump";
  artId = uint16_t(frameArt);
  rowStride = width;
  scrolling = (visibleRows_ & 0xFF) != 0;
  visibleRows = visibleRows_ & 0xFF;
  font = uint16_t(font_);
  hue = uint16_t(hue_);
  visible = 0;
}

CListBoxControlGump::~CListBoxControlGump() = default;

CDropDownListGump::CDropDownListGump(int32_t x_, int32_t y_, int32_t frameArt, int32_t width_,
                                     int32_t height_, int32_t, int32_t font_, int32_t hue_,
                                     int32_t visibleRows_)
    : CListBoxControlGump(DropDownForm{}, x_, y_, frameArt, width_, height_, font_, hue_,
                          visibleRows_) {}

CDropDownListGump::~CDropDownListGump() = default;

void CListBoxControlGump::SetAttachedControl(CInputControlGump* control) {
  attached_ = LiveRef<CInputControlGump>(control);
}

std::string_view CListBoxControlGump::ItemName(int32_t index) const {
  if (index < 0 || index >= itemCount) return {};
  return std::string_view(itemNames[size_t(index)].data());
}

void CListBoxControlGump::AddItem(int32_t id, std::string_view name) {
  if (itemCount >= kListBoxMaxItems) return;
  // A name stops at a NUL and keeps at most 40 characters.
  name = name.substr(0, std::min(name.find('\0'), kListBoxNameLength));
  auto& slot = itemNames[size_t(itemCount)];
  slot.fill('\0');
  std::copy(name.begin(), name.end(), slot.begin());
  itemIds[size_t(itemCount)] = id;
  ++itemCount;
  // A scrolling list stops growing once its visible rows are filled: with 8 visible rows the ninth
  // item adds no height.
  if (!scrolling || itemCount <= visibleRows) height = std::min(height + kListBoxRowHeight, kMaxGumpImageSide);
  if (y < 0) y = 0;
  int32_t w = 0, h = 0, above = 0;
  // Names keep 12 pixels of side room. In a list 80 wide, a name of 100 makes it 112 wide and
  // shifts x left by 16, so it grows evenly to both sides.
  if (MeasureAsciiText(font, name, w, h, above) && w > width - 12) {
    const int32_t grown = std::min(w + 12, kMaxGumpImageSide);
    const int32_t growth = grown - width;
    width = grown;
    rowStride = width;
    x -= growth / 2;
  }
}

GumpImage* CListBoxControlGump::EnsureImage() {
  GumpImage* image = FrameImage(0);
  // Items added after the first redraw grow the list: the image follows.
  if (image && image->width == width && image->height == height) return image;
  ++imageCreations_;
  rowStride = width;
  return SetFrameImage(0, width, height);
}

int32_t CListBoxControlGump::TopHeight() const { return GumpArtHeight(artId); }
int32_t CListBoxControlGump::BottomHeight() const { return GumpArtHeight(artId + 4); }
// Centres the middle art when the list is wider than it: width 120 and art 100 give 6 + 10 = 16.
// Otherwise the inset is 6.
int32_t CListBoxControlGump::TextX() const {
  const int32_t m = GumpArtWidth(artId + 1);
  return m < width ? 6 + (width - m) / 2 : 6;
}

void CListBoxControlGump::Redraw(int32_t) {
  GumpImage* image = EnsureImage();
  if (!image) return;
  // One row or all: the rows share the stretched background, so the whole
  // image is painted again.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  const int32_t top = TopHeight(), bottom = BottomHeight(), tx = TextX();
  const GumpRect clip{std::min<int32_t>(tx, width), std::min<int32_t>(top, height),
                      std::max(width - 6, 0), std::max(height - bottom, 0)};
  DrawVerticalStretchedArt(artId, 3, *image, 0, 0);
  if (highlighted != -1)
    DrawHighlightBar(tx, top + highlighted * kListBoxRowHeight, width - 2 * tx, 5109, *image);
  const bool clipOk = clip.right > clip.left && clip.bottom > clip.top;
  const int32_t rows = scrolling ? visibleRows : itemCount;
  const int32_t first = scrolling ? firstVisible : 0;
  for (int32_t i = 0; i < rows && clipOk; ++i) {
    const std::string_view name = ItemName(first + i);
    if (first + i >= itemCount) break;
    DrawAsciiTextCropped(tx, top + i * kListBoxRowHeight + AboveBaseline(font, name) + 1, font,
                         hue, name, image->pixels.data(), image->width, clip);
  }
  if (scrolling) {
    const GumpRect whole{0, 0, image->width, image->height};
    // Each mark shows only while items are hidden on its side: with 20 items in 8 rows, the upper
    // one from firstVisible 1 on, the lower one up to firstVisible 11.
    if (firstVisible > 0)
      DrawGumpClipped(SpanCopyTransparent, 2435, whole, width - 6 - GumpArtWidth(2435), top,
                      image->pixels.data(), image->width, image->height);
    if (firstVisible + visibleRows < itemCount)
      DrawGumpClipped(SpanCopyTransparent, 2437, whole, width - 6 - GumpArtWidth(2437),
                      height - bottom - GumpArtHeight(2437), image->pixels.data(), image->width,
                      image->height);
  }
}

// Repaints all names in the list hue for -1 or when the image is missing or of another size. A
// valid row then still falls through, so its own hue is drawn on top.
void CDropDownListGump::Redraw(int32_t row) {
  GumpImage* image = FrameImage(0);
  if (row < 0 || !image || image->width != width || image->height != height) {
    image = EnsureImage();
    if (!image) return;
    std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
    DrawNineSliceFill(artId, *image, 0);
    const GumpRect clip{0, 0, image->width, image->height};
    for (int32_t i = firstVisible; i < itemCount; ++i) {
      const std::string_view name = ItemName(i);
      DrawAsciiTextCropped(0, (i - firstVisible) * kListBoxRowHeight + AboveBaseline(font, name) + 1,
                           font, hue, name, image->pixels.data(), image->width, clip);
    }
    if (row < 0) return;
  }
  if (row >= itemCount) return;
  // One row: its name drawn over itself in the highlight or the list hue.
  const int32_t top = (row - firstVisible) * kListBoxRowHeight;
  const GumpRect strip{0, std::clamp<int32_t>(top, 0, image->height), image->width,
                       std::clamp<int32_t>(top + 15, 0, image->height)};
  if (strip.bottom <= strip.top) return;
  const std::string_view name = ItemName(row);
  DrawAsciiTextCropped(0, top + AboveBaseline(font, name) + 1, font, row == highlighted ? 33 : hue,
                       name, image->pixels.data(), image->width, strip);
}

// Checking the size here lets AddItem change it without rendering, so filling a list with many
// items costs one rendering.
void CListBoxControlGump::Draw(const GumpRect& rect) {
  const GumpImage* image = FrameImage(0);
  if (!image || image->width != width || image->height != height) Redraw(-1);
  DrawControlImage(*this, rect);
}

bool CListBoxControlGump::HitTest(int32_t px, int32_t py) {
  return HitTestControlImage(*this, px, py);
}

// True means that the list still exists, not that a choice was made: it is also returned when
// there is nothing to pick. With onlyWhenChanged, picking the current value sends no notice.
bool CListBoxControlGump::Pick(int32_t item, bool onlyWhenChanged) {
  CInputControlGump* control = AttachedControl();
  if (!control || item < 0 || item >= itemCount) return true;
  if (onlyWhenChanged && control->edit.value == itemIds[size_t(item)]) return true;
  control->edit.value = itemIds[size_t(item)];
  control->SetText(ItemName(item));
  control->Redraw();
  // The handle is taken before the notice, because the parent's handler may delete this list and
  // no member may be read after that.
  GumpHandle self(this);
  if (CGump* p = control->parent) p->HandleChildChanged(control);
  return self.Get() != nullptr;
}

// A release outside the rows passes -1, which closes the list without a choice. Row 2 with
// firstVisible 5 picks item 7.
void CListBoxControlGump::HandleLeftButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  const int32_t item = highlighted == -1 ? -1 : firstVisible + highlighted;
  if (!Pick(item, false)) return;  // the owner already destroyed the list
  delete this;
}

void CListBoxControlGump::HandleMiddleButtonUp(int32_t px, int32_t py) {
  HandleLeftButtonUp(px, py);
}

// Positive notches move towards the first item. With 20 items and 8 visible rows, firstVisible
// stays within 0 to 12, so the last page is full.
void CListBoxControlGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  firstVisible = std::clamp(firstVisible - notches, 0, std::max(0, itemCount - visibleRows));
  Redraw(-1);
  SetCapturedGump(this);
}

// With a top piece 10 high, py 40 gives (40 - 10) / 14 = row 2; over the end pieces or outside,
// the highlight goes. Staying on the same row renders nothing.
void CListBoxControlGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  const int32_t top = TopHeight(), bottom = BottomHeight();
  int32_t now = -1;
  if (px >= 0 && px < width && py >= top && py < height - bottom)
    now = (py - top) / kListBoxRowHeight;
  if (now == highlighted) return;
  highlighted = now;
  Redraw(-1);
}

// The position is read afresh at each tick, so a pointer resting above or below the list keeps
// scrolling it by one item until the end.
void CListBoxControlGump::HandleMouseTick() {
  if (!scrolling) return;
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  ScreenToLocal(px, py);
  bool changed = false;
  if (py < 0 && firstVisible > 0) {
    --firstVisible;
    changed = true;
  } else if (py > height && firstVisible + visibleRows < itemCount) {
    ++firstVisible;
    changed = true;
  }
  if (changed) Redraw(-1);
}

// highlighted is already an item index here, so firstVisible is not added. Pressing the current
// value closes the list without a notice to the owner.
void CDropDownListGump::HandleLeftButtonDown(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  if (!Pick(highlighted, true)) return;
  delete this;
}

// The release of the press that opened the list is not a pick.
void CDropDownListGump::HandleLeftButtonUp(int32_t, int32_t) {}

void CDropDownListGump::HandleMouseWheel(int32_t, int32_t, int32_t) { SetCapturedGump(this); }

void CDropDownListGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  const int32_t before = highlighted;
  if (px < 0 || py < 0 || px >= width || py >= height) {
    highlighted = -1;
    if (before != -1) Redraw(before);
    return;
  }
  // Space below the last name counts as the last item, and an empty list gives -1.
  highlighted = std::min(firstVisible + py / kListBoxRowHeight, itemCount - 1);
  if (highlighted == before) return;
  // highlighted has changed before this call, so the old row goes back to the list hue and the
  // next call colours the new one.
  if (before != -1) Redraw(before);
  if (highlighted != -1) Redraw(highlighted);
}
