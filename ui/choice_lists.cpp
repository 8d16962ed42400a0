/*
 * Runs two lists of text rows: one is a linked chain of input controls, the other is painted into
 * one image from fixed arrays. In the first, adding, removing and scrolling keep the row chain,
 * the shown index, the arrows and the background in step, and an edit arrives through
 * HandleChildChanged, which grows or shrinks the list before telling the parent. In the second, a
 * press stores its point and the mouse tick turns it into an item, fills the attached control and
 * notifies the owner. Owner callbacks may destroy a list, so liveness is checked where work
 * follows them.
 */
#include "ui/choice_lists.h"

#include <algorithm>
#include <cstring>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/window_state.h"
#include "core/wide_string.h"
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
constexpr int32_t kEditRowHeight = 17;
constexpr int32_t kEditRowTop = 3;

using choice_rows::ClipOf;
using choice_rows::Inside;
using choice_rows::MeasureAq;
using choice_rows::TextSize;
using choice_rows::Usable;
using choice_rows::WideColour;
}  // namespace

// ---- the 8-bit edit list ------------------------------------------------------------

CEditListGump::CEditListGump(int32_t x_, int32_t y_, int32_t, int32_t, int32_t listArt,
                             int32_t maximumRows_)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0) {
  debugName = "edit list gump";
  artId = listArt;
  // The art decides the size, and the frame image, the arrow places and the row visibility tests
  // all build on it.
  GetGumpSizeCapped(listArt, width, height);
  rowStride = width;
  SetFrameImage(0, width, height);
  maximumRows = maximumRows_;
  // Both arrows start hidden because an empty list has nowhere to scroll; AddRow and the scroll
  // methods show them.
  upButton = new CButtonGump(width - 14, 8, 0, CButtonGump::kAutoRepeat, 0, &ScrollUp, 2435,
                             2435, 0);
  upButton->hoverArt = 2436;
  upButton->visible = 0;
  upButton->Link(this);
  downButton = new CButtonGump(width - 14, height - 20, 0, CButtonGump::kAutoRepeat, 0,
                               &ScrollDown, 2437, 2437, 0);
  downButton->hoverArt = 2438;
  downButton->visible = 0;
  downButton->Link(this);
  DrawBackground();
}

CEditListGump::~CEditListGump() {
  if (FocusedGump.Get() == this) FocusedGump.Reset();
  // This loop frees the Row records but not their controls, which were linked as child gumps.
  for (Row* r = firstRow; r;) {
    Row* n = r->next;
    delete r;
    r = n;
  }
  firstRow = lastRow = firstShownRow = selectedRow = nullptr;
}

int32_t CEditListGump::RowPitch() {
  const int32_t h = GumpArtHeight(5031);
  // Without the row art the rows keep their own height apart.
  return h > 0 ? h + 1 : kEditRowHeight;
}

void CEditListGump::DrawBackground() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  // Both arts are drawn with transparency, so without this clear the old row area would show
  // through after a removal.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  DrawGump(SpanCopyTransparent, artId, 0, 0, image->pixels.data(), image->width, image->height);
  // The second art reaches from the top to the last row: 4 rows with firstShownIndex 1 give a clip
  // bottom of 3 * 17 + 9 = 60, limited to the image height.
  if (rowCount > 0) {
    const GumpRect clip{0, 0, image->width,
                        std::clamp((rowCount - firstShownIndex) * kEditRowHeight + 9, 0,
                                   int32_t(image->height))};
    if (Usable(clip))
      DrawGumpClipped(SpanCopyTransparent, artId + 1, clip, 0, 0, image->pixels.data(),
                      image->width, image->height);
  }
}

// Appends a row to the chain and links its control as a child. A full list ignores the call
// without telling the caller.
void CEditListGump::AddRow(std::string_view text, int32_t value) {
  if (rowCount >= maximumRows) return;
  // The place counts from the first shown row. Two rows below it gives 2 * 17 + 3 = 37, nudged to
  // 38; the next two give 54 and 71, nudged to 55 and 73.
  int32_t y = (rowCount - firstShownIndex) * kEditRowHeight + kEditRowTop;
  if (y == 37) y = 38;
  if (y == 54) y = 55;
  if (y == 71) y = 73;
  auto* control = new CInputControlGump(rowX, y, 0, 136, kEditRowHeight, text_edit::kTextMode,
                                        rowTextLimit, 1, 902, 1, 0, 0);
  if (mobileList) {
    control->editable = 0;
    control->targetMobileMode = 1;
  }
  // A row shows when it fits completely: in a list 100 high, y 73 ends at 90 and shows, while y 89
  // ends at 106 and stays hidden.
  control->visible = !(y < kEditRowTop || y + kEditRowHeight > height);
  control->SetText(text);
  control->edit.value = value;
  control->Redraw();
  control->Link(this);
  Row* row = new Row;
  row->control = control;
  control->rowLink = row;
  row->previous = lastRow;
  if (lastRow) {
    lastRow->next = row;
  } else {
    firstRow = firstShownRow = row;
  }
  lastRow = row;
  ++rowCount;
  // Scrolling may continue until the last row is on top, so one row below the first shown one is
  // enough for the down arrow.
  if (firstShownIndex + 1 < rowCount) downButton->visible = 1;
  DrawBackground();
}

// Shifts the given row and those after it by dy, negative for up. A null start moves nothing.
void CEditListGump::MoveRows(Row* from, int32_t dy) {
  const int32_t pitch = RowPitch();
  for (Row* r = from; r; r = r->next) {
    CInputControlGump* c = r->control;
    c->y += dy;
    // A row shows only inside the list, whichever way it moved.
    c->visible = c->y >= kEditRowTop && c->y + pitch <= height;
  }
}

void CEditListGump::RemoveRow(Row* row) {
  if (!row) return;
  // Unselecting repaints the row's control, so it must come before that control is deleted.
  if (selectedRow == row) Unselect();
  // The follower takes over the place while firstShownIndex stays: with index 2, removing row 2
  // turns the old row 3 into row 2.
  if (firstShownRow == row) firstShownRow = row->next;
  Row* following = row->next;
  delete row->control;
  if (row->previous) row->previous->next = row->next; else firstRow = row->next;
  if (row->next) row->next->previous = row->previous; else lastRow = row->previous;
  delete row;
  MoveRows(following, -RowPitch());
  // The count drops first because the arrow test and the background both read it.
  --rowCount;
  if (firstShownIndex + 1 >= rowCount) downButton->visible = 0;
  DrawBackground();
  // The parent hears last, once chain, count and picture agree again.
  if (CGump* p = parent) p->HandleChildChanged(this);
}

// Static so that it can be a button callback; the type check guards the downcast. It also serves
// the wheel and the edit handling.
void CEditListGump::ScrollUp(CGump* gump) {
  if (!gump || !gump->IsEditListGump()) return;
  auto* list = static_cast<CEditListGump*>(gump);
  if (list->firstShownIndex <= 0 || !list->firstShownRow || !list->firstShownRow->previous) return;
  --list->firstShownIndex;
  list->firstShownRow = list->firstShownRow->previous;
  // Hidden rows move too, since MoveRows decides from each row's own y whether it shows.
  list->MoveRows(list->firstRow, RowPitch());
  if (list->firstShownIndex == 0) list->upButton->visible = 0;
  list->downButton->visible = 1;
  list->DrawBackground();
}

// The last row can reach the top: with 5 rows the index runs to 4, where the down arrow
// disappears.
void CEditListGump::ScrollDown(CGump* gump) {
  if (!gump || !gump->IsEditListGump()) return;
  auto* list = static_cast<CEditListGump*>(gump);
  if (list->firstShownIndex + 1 >= list->rowCount || !list->firstShownRow ||
      !list->firstShownRow->next)
    return;
  ++list->firstShownIndex;
  list->firstShownRow = list->firstShownRow->next;
  list->MoveRows(list->firstRow, -RowPitch());
  if (list->firstShownIndex >= list->rowCount - 1) list->downButton->visible = 0;
  list->upButton->visible = 1;
  list->DrawBackground();
}

void CEditListGump::Unselect() {
  if (Row* r = selectedRow) {
    r->control->hue = savedHue;
    r->control->Redraw();
  }
  selectedRow = nullptr;
}

// Returns null for a child that is not a row, such as an arrow button.
CEditListGump::Row* CEditListGump::RowOf(CGump* control) const {
  for (Row* r = firstRow; r; r = r->next)
    if (r->control == control) return r;
  return nullptr;
}

void CEditListGump::Draw(const GumpRect& rect) { CGump::Draw(rect); }
bool CEditListGump::HitTest(int32_t px, int32_t py) { return HitTestControlImage(*this, px, py); }
void CEditListGump::HandleLeftButtonDown(int32_t px, int32_t py) { drag.Press(*this, px, py); }
void CEditListGump::HandleLeftButtonUp(int32_t, int32_t) { drag.Release(); }
void CEditListGump::HandleRightButtonUp(int32_t, int32_t) {
  if (CGump* p = parent) p->HandleRightButtonUp(0, 0);
}
// Moves one row per call, however many notches are reported.
void CEditListGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  if (notches > 0) {
    ScrollUp(this);
  } else {
    ScrollDown(this);
  }
}
void CEditListGump::HandleCapturedMouseMove(int32_t px, int32_t py) { drag.Move(*this, px, py); }
void CEditListGump::HandleMouseTick() { drag.Tick(); }

// The last row cannot be removed here because it is the slot from which HandleChildChanged grows
// the list.
void CEditListGump::HandleKey(int32_t key) {
  if (mobileList && key == text_edit::kDelete && selectedRow && selectedRow != lastRow)
    RemoveRow(selectedRow);
}

void CEditListGump::HandleChildChanged(CGump* child) {
  Row* row = RowOf(child);
  if (!row) return;
  GumpHandle self(this);
  CInputControlGump* control = row->control;
  if (row != lastRow && control->Text().empty()) {
    // Focus goes to the row above, or to the one below for the first row, before the emptied row's
    // control is deleted.
    Row* target = row->previous ? row->previous : row->next;
    if (target) {
      ReleaseFocus();
      SetFocusGump(target->control);
      target->control->HandleKey(text_edit::kEnd);
      // Handlers run by the focus change or the key may have destroyed the list, and its members
      // must not be touched then.
      if (!self.Get()) return;
      target->control->Redraw();
      // The top row lies at y 3, so a target there or higher scrolls the list back one row;
      // ScrollUp stops by itself at index 0.
      if (target->control->y < 8) ScrollUp(this);
    }
    RemoveRow(row);  // notifies the parent
    return;
  }
  // Text in the last row adds a fresh row below it, unless maximumRows has been reached.
  if (row == lastRow && !control->Text().empty()) {
    AddRow(mobileList ? "(new)" : "", 0);
  }
  if (control->hue != 902) {
    control->hue = 902;
    control->Redraw();
  }
  if (CGump* p = parent) p->HandleChildChanged(this);
}

// Moves the focus one row down. It does not wrap: on the last row, or with no row focused, nothing
// happens.
void CEditListGump::HandleTabKey() {
  CGump* focus = FocusedGump.Get();
  Row* row = focus ? RowOf(focus) : nullptr;
  if (!row || !row->next) return;
  CInputControlGump* next = row->next->control;
  ReleaseFocus();
  SetFocusGump(next);
  next->Redraw();
  if (next->y + RowPitch() > height) ScrollDown(this);
}

void CEditListGump::HandleChildMouseDown(CGump* child) {
  // The old highlight is undone before a hue is saved. Otherwise a second click on the same row
  // would save 88 as its normal hue and Unselect could not restore it.
  if (Row* previous = selectedRow) {
    previous->control->hue = savedHue;
    previous->control->Redraw();
    selectedRow = nullptr;
  }
  Row* found = nullptr;
  // Starting at the first shown row keeps rows scrolled off the top from being picked.
  for (Row* r = firstShownRow; r; r = r->next)
    if (r->control == child) found = r;
  if (!found) return;
  selectedRow = found;
  savedHue = found->control->hue;
  found->control->hue = 88;
  found->control->Redraw();
  // The list itself takes the focus, since its HandleKey is what removes the selected row.
  SetFocusGump(this);
}

// ---- items --------------------------------------------------------------------------------

void ChoiceItems::CopyText(std::array<char, kChoiceTextLength + 1>& slot, const char* text) {
  // Clearing the whole slot leaves a terminator behind at most 79 characters; a null text leaves
  // the slot empty.
  slot.fill('\0');
  if (!text) return;
  const size_t n = strnlen(text, kChoiceTextLength);
  std::memcpy(slot.data(), text, n);
}

void ChoiceItems::CopyText(std::array<char16_t, kChoiceTextLength + 1>& slot,
                           std::u16string_view text) {
  slot.fill(u'\0');
  // Without a NUL, find returns npos and the minimum picks 79; substr then stops at the end of a
  // shorter text.
  text = text.substr(0, std::min(text.find(u'\0'), kChoiceTextLength));
  size_t n = text.size();
  // Never half of a surrogate pair.
  if (n == kChoiceTextLength && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::copy(text.begin(), text.begin() + std::ptrdiff_t(n), slot.begin());
}

// The index is checked against the capacity, not count, so a wide text may be stored before its
// item; AddItem leaves it alone.
void ChoiceItems::SetWideText(int32_t index, std::u16string_view text) {
  if (index < 0 || index >= kChoiceMaxItems) return;
  CopyText(wideTexts[size_t(index)], text);
}

// The view points into the slot, so it is valid only as long as the items live and changes when
// the slot is rewritten.
std::string_view ChoiceItems::Text(int32_t index) const {
  if (index < 0 || index >= count) return {};
  return std::string_view(texts[size_t(index)].data());
}

std::u16string_view ChoiceItems::WideText(int32_t index) const {
  if (index < 0 || index >= count) return {};
  return std::u16string_view(wideTexts[size_t(index)].data());
}

// ---- the panel choice -------------------------------------------------------------------------

CPanelChoiceGump::CPanelChoiceGump(int32_t x_, int32_t y_, int32_t width_, int32_t height_,
                                   CGump* owner_, CInputControlGump* attachedControl,
                                   int32_t art, uint8_t wideTexts_)
    : CGump(x_, y_, 0, nullptr, 1, std::clamp(width_, 0, kMaxGumpImageSide),
            std::clamp(height_, 0, kMaxGumpImageSide)) {
  debugName = "CPanelChoiceGump";
  rowStride = width;
  GumpImage* image = SetFrameImage(0, width, height);
  artId = art;
  if (image && art > 0)
    DrawGump(SpanCopyTransparent, art, 0, 0, image->pixels.data(), image->width, image->height);
  ownerGump = owner_;
  attached_ = LiveRef<CInputControlGump>(attachedControl);
  wideTexts = wideTexts_;
  // The list area starts as the whole panel. Its edges are inclusive, and ClipOf pulls them back
  // inside the image.
  listRect = GumpRect{0, 0, width, height};
}

CPanelChoiceGump::~CPanelChoiceGump() = default;

// Gives 0 when the font cannot be measured, which callers must test before dividing.
int32_t CPanelChoiceGump::HitRowHeight() { return MeasureAq(5).height; }

// Ignores items beyond the hundredth and paints nothing, so Redraw has to follow.
void CPanelChoiceGump::AddItem(int32_t id, const char* text, uint16_t hue) {
  if (items.count >= kChoiceMaxItems) return;
  const size_t i = size_t(items.count);
  items.ids[i] = id;
  items.hues[i] = hue;
  ChoiceItems::CopyText(items.texts[i], text);
  ++items.count;
}

void CPanelChoiceGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  uint16_t* pixels = image->pixels.data();
  const int32_t pitch = image->width;
  const GumpRect whole{0, 0, image->width, image->height};
  if (items.caption[0] != '\0')
    DrawAsciiTextWrapped(28, height - 88, 6, 0, std::string_view(items.caption.data()), width - 40,
                         pixels, pitch, whole, 0, 0, false);
  // Wide rows are spaced by this height too. A zero height would keep y from advancing, so no rows
  // are drawn then.
  const TextSize aq = MeasureAq(9);
  if (aq.height <= 0) return;
  const GumpRect listClip = ClipOf(listRect, *image);
  if (!Usable(listClip)) return;
  for (int32_t i = std::max(firstVisible, 0), y = listRect.top; i < items.count && y <= listRect.bottom;
       ++i, y += aq.height) {
    // An item gets one mark for each markedIds slot equal to its id, at x 26, 40 and 54, so up to
    // three can stand side by side.
    const int32_t markers[] = {2360, 2361, 2362};
    for (int32_t k = 0; k < 3; ++k)
      if (items.ids[size_t(i)] == markedIds[size_t(k)])
        DrawGumpClipped(SpanCopyTransparent, markers[k], whole, 26 + 14 * k, y + 10, pixels, pitch,
                        image->height);
    const uint16_t itemHue = items.hues[size_t(i)];
    // Hue 33 wins under the pointer; otherwise the item's own hue applies, with 902 used for 0.
    const int32_t hue = (i == hoverRow || panelHovered) ? 33 : (itemHue ? itemHue : 902);
    if (wideTexts) {
      DrawUnicodeTextCropped(pixels, pitch, items.WideText(i), listRect.left, y, WideColour(hue),
                             listClip);
    } else {
      DrawAsciiTextCropped(listRect.left, y + aq.above, 9, hue, items.Text(i), pixels, pitch,
                           listClip);
    }
  }
}

// Finds the item by row arithmetic: with rows 15 high, the list top at 10 and firstVisible 2, y 45
// gives 2 + 35 / 15 = 4. Points past the last item do nothing.
void CPanelChoiceGump::Choose(int32_t px, int32_t py) {
  const int32_t r = HitRowHeight();
  if (r <= 0 || !Inside(listRect, px, py)) return;
  const int32_t item = firstVisible + (py - listRect.top) / r;
  if (item < 0 || item >= items.count) return;
  GumpHandle self(this);
  // The control is filled first, so the owner's handler finds the new id and text in it. A second
  // call then reports the panel itself.
  if (CInputControlGump* control = AttachedControl()) {
    control->edit.value = items.ids[size_t(item)];
    control->SetText(items.Text(item));
    control->Redraw();
    if (CGump* o = ownerGump.Get()) o->HandleChildChanged(control);
    if (!self.Get()) return;
  }
  if (CGump* o = ownerGump.Get()) o->HandleChildChanged(this);
}

void CPanelChoiceGump::Draw(const GumpRect& rect) { CGump::Draw(rect); }
bool CPanelChoiceGump::HitTest(int32_t px, int32_t py) {
  return HitTestControlImage(*this, px, py);
}

void CPanelChoiceGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressX = px;
  pressY = py;
  // Starting at 1 lets the very next tick choose.
  pressTicks = 1;
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  click.Press();
  if (CGump* o = ownerGump.Get()) o->HandleChildChanged(this);
}

void CPanelChoiceGump::HandleLeftButtonUp(int32_t, int32_t) {
  click.pressed = 0;
  // A long hold or a finished double click resets the count; a single click stays counted so that
  // a second can complete it.
  if (click.heldLong) {
    click.heldLong = 0;
    click.clickCount = 0;
  } else if (click.clickCount == 2) {
    click.clickCount = 0;
  }
  SetCapturedGump(nullptr);
}

void CPanelChoiceGump::HandleRightButtonDown(int32_t, int32_t) {}

void CPanelChoiceGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // Raises a flag only; the panel does not remove itself here.
  closedByRightClick = 1;
}

// Repaints only when the hover state changes, not on each pointer move. Space below the last item
// counts as no row.
void CPanelChoiceGump::HandleMouseOver(int32_t px, int32_t py) {
  bool redraw = false;
  if (!panelHovered) {
    panelHovered = 1;
    redraw = true;
  }
  ResetCursorForKind(0);
  int32_t now = -1;
  const int32_t r = HitRowHeight();
  if (r > 0 && Inside(listRect, px, py)) {
    now = firstVisible + (py - listRect.top) / r;
    if (now >= items.count) now = -1;
  }
  if (now != hoverRow) {
    hoverRow = now;
    redraw = true;
  }
  if (redraw) Redraw();
}

void CPanelChoiceGump::HandleMouseLeave() {
  const bool changed = panelHovered || hoverRow != -1;
  panelHovered = 0;
  hoverRow = -1;
  click.clickCount = 0;
  if (changed) Redraw();
}

void CPanelChoiceGump::HandleCapturedMouseMove(int32_t, int32_t) { ResetCursorForKind(0); }

void CPanelChoiceGump::HandleMouseTick() {
  DoubleClickTimerTick(click);
  if (!click.pressed) return;
  // While pressed stays set, the original press point is chosen on the first tick and then on
  // every second one, as pressTicks runs 1, 2, then 0, 1, 2. Choose comes last because its
  // callbacks may destroy the panel.
  if (++pressTicks >= 2) {
    pressTicks = 0;
    Choose(pressX, pressY);
  }
}
