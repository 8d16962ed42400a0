// The server's item menu and text menu (0x7C, answered with 0x7D) and its
// text prompt (0xAB, answered with 0xAC).
#include "windows/server_menus.h"

#include <algorithm>
#include <limits>

#include "core/clock.h"
#include "core/remap.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/art_image.h"
#include "ui/cursor.h"
#include "ui/sprite.h"
#include "world/world_objects.h"

namespace {

// Runs three windows the server opens and turns what the player does in them into reply packets.
// The picture menu answers from its destructor, so a handler that closes it sets chosen first and
// then deletes the window. The text menu and the prompt answer from their button callbacks, which
// send before they delete. In the picture menu the arrow callbacks start a scroll, Update advances
// it frame by frame, and clicks and hovering are ignored until it ends. Each window paints its
// fixed parts into its own frame image and leaves the rest to child controls.
constexpr size_t kMaxMenuTitle = 255;

// Item pictures follow the land tiles in the shared art index, so graphic 0x0010 is looked up at
// 0x4010.
const ArtRleImage* ItemArt(uint16_t graphic) {
  return static_cast<const ArtRleImage*>(GetArtImage(int32_t(graphic) + 0x4000));
}

// The picture shown for an entry: its own art or the stand-in art 0x4000.
const ArtRleImage* ShownArt(uint16_t graphic) {
  // The result is still null when both lookups fail; EntryWidth turns that into -1 and DrawItems
  // skips the entry.
  if (const ArtRleImage* art = ItemArt(graphic)) return art;
  return static_cast<const ArtRleImage*>(GetArtImage(0x4000));
}

// Shared by both menus. The index is 1-based, and 0 with graphic 0 tells the server that nothing
// was chosen. Without a connection the answer is dropped and the caller goes on closing its
// window.
void SendMenuChoice(uint32_t serial, uint16_t id, uint16_t index, uint16_t graphic,
                    uint16_t hue) {
  if (!GetMainConnection()) return;
  PacketBuffer p;
  BuildMenuChoice(p, serial, id, index, graphic, hue);
  SendToMainConnection(p);
}

}  // namespace

// ---- item menu ------------------------------------------------------------------------

CObjPickerGump::CObjPickerGump(int32_t gx, int32_t gy, std::string_view t, uint32_t s,
                               uint16_t id, std::span<const ListMenuItem> entries)
    : title(t.substr(0, kMaxMenuTitle)), menuSerial(s), menuId(id),
      items(entries.begin(), entries.end()) {
  debugName = "objpicker gump";
  x = gx;
  y = gy;
  // The entries are this window's own copy, so filling in names here does not touch the caller's
  // list. A null result becomes an empty name, which the hover label shows as blank.
  for (ListMenuItem& item : items)
    if (item.name.empty()) {
      const char* name = BuildObjectName(item.graphic, false);
      item.name = name ? name : "";
    }
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(2320, w, h);
  // Without its background art the window would have no size at all and the
  // server's menu could be neither seen nor answered; it then keeps the room
  // the strip, the arrows and the label need.
  if (w <= 0 || h <= 0) {
    w = 300;
    h = 130;
  }
  // The size is read back from the created image, so width, height and rowStride agree with the
  // pixels that DrawItems writes.
  SetFrameImage(0, w, h);
  width = FrameImage(0)->width;
  height = FrameImage(0)->height;
  rowStride = width;
  nameLabel = new CInputControlGump(39, 103, 0, 218, 16, 0, 30, 1, 902, 0, 0, 0);
  nameLabel->Link(this);
  // The arrows are bare rectangles over the background picture. A callback that arrives while a
  // scroll is running returns at once, so a held arrow moves one entry per finished scroll.
  auto* left = new CButtonGump(CButtonGump::RectangleForm{}, 22, 61, 35, 79, 0,
                               CButtonGump::kAutoRepeat, 0, ItemMenuScrollLeft, 0);
  left->Link(this);
  auto* right = new CButtonGump(CButtonGump::RectangleForm{}, 261, 61, 274, 79, 0,
                                CButtonGump::kAutoRepeat, 0, ItemMenuScrollRight, 0);
  right->Link(this);
  // The first paint comes last because it needs the frame image and the items in place.
  DrawItems();
}

// With chosen 3 of 5 entries the reply carries index 3 and the graphic and hue of items[2]. With
// chosen 0, or a number past the list, it carries zeros.
CObjPickerGump::~CObjPickerGump() {
  // Any way of closing answers the server.
  const bool valid = chosen >= 1 && size_t(chosen) <= items.size();
  const ListMenuItem none;
  const ListMenuItem& item = valid ? items[size_t(chosen - 1)] : none;
  SendMenuChoice(menuSerial, menuId, uint16_t(valid ? chosen : 0), item.graphic, item.hue);
}

int32_t CObjPickerGump::EntryWidth(size_t index) const {
  if (index >= items.size()) return -1;
  const ArtRleImage* art = ShownArt(items[index].graphic);
  return art ? art->width : -1;
}

// Repaints the whole image on each call, so every scroll frame starts from a blank picture. The
// order is background, title, strip, then entries from firstVisible until one would start past the
// strip's right edge.
void CObjPickerGump::DrawItems() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  // The background is drawn with a transparent copy that leaves gaps untouched, so old pixels
  // would show through them without this clearing.
  std::fill(image->pixels.begin(), image->pixels.end(), 0);
  DrawGump(SpanCopyTransparent, 2320, 0, 0, image->pixels.data(), image->width, image->height);
  const GumpRect all{0, 0, image->width, image->height};
  int32_t tw = 0, th = 0, baseline = 0;
  MeasureAsciiText(1, title, tw, th, baseline);
  // The text is placed by its baseline, so adding the measured baseline puts the top of the title
  // at 18.
  DrawAsciiText(39, 18 + baseline, 1, 902, title, image->pixels.data(), image->width, all);
  // kStrip names its last column and row, while clipping wants one past them: right 257 becomes
  // 258 and bottom 91 becomes 92, cut to the image if that is smaller.
  const GumpRect strip{kStrip.left, kStrip.top, std::min<int32_t>(kStrip.right + 1, image->width),
                       std::min<int32_t>(kStrip.bottom + 1, image->height)};
  FillRect16(strip.left, strip.top, strip.right - 1, strip.bottom - 1, RgbToPixel(8, 8, 8), *image);
  // The entry blits below take no target argument, so the target has to be set before the loop.
  SetBlitTarget(image->pixels.data(), image->width, image->height);
  // During a scroll the first entry starts left of the strip: an offset of 10 puts it at 30
  // instead of 40, and the clip hides its first 10 columns.
  int64_t px = kStrip.left - (scrolling ? scrollOffset : 0);
  for (size_t i = firstVisible; i < items.size() && px <= kStrip.right; ++i) {
    int32_t graphic = items[i].graphic;
    int32_t hue = items[i].hue;
    // The remap table is keyed by full art index, hence 0x4000 added for the lookup and taken off
    // afterwards. The table's hue applies only when the server gave the entry none.
    if (g_ArtDefRemap && g_ArtDefRemap->Contains(graphic + 0x4000)) {
      const DefRemapEntry* entry = g_ArtDefRemap->FindEntry(graphic + 0x4000);
      graphic = g_ArtDefRemap->Lookup(graphic + 0x4000, 0) - 0x4000;
      if (hue == 0 && entry) hue = entry->trailing;
    }
    if (graphic < 0 || graphic > 0x4000) continue;
    const ArtRleImage* art = ShownArt(uint16_t(graphic));
    if (!art) continue;
    const int32_t stripHeight = kStrip.bottom - kStrip.top;
    // Low art is centred in the 44-high strip: a height of 20 leaves 24 spare rows and starts at
    // 47 + 12 = 59. Taller art starts at the strip's top and is clipped below.
    const int32_t ay = art->height < stripHeight ? kStrip.top + (stripHeight - art->height) / 2
                                                 : kStrip.top;
    SpanOp op = SpanCopy;
    // Hues outside the table draw plain.
    if (hue > 0 && hue < 3000) {
      CurrentHueIndex = hue;
      op = SpanHueByRed;
    }
    BlitRleImageClipped(op, art, strip, int32_t(px), ay);
    px += art->width;
  }
  // Converts the strip once, after the last blit. A second pass over the same pixels would shift
  // their colours again, so this must stay outside the entry loop.
  if (IsUse565())
    for (int32_t row = strip.top; row < strip.bottom; ++row)
      for (int32_t c = strip.left; c < strip.right; ++c)
        image->At(c, row) = ConvertTo565(image->At(c, row));
}

// The result counts from the start of items, not from the first visible one. With widths 44 and 30
// from entry 1, px 90 gives distance 50, then 6, then -24, so entry 2. The scroll offset is not
// considered, which is why both callers return early while scrolling.
int32_t CObjPickerGump::EntryAt(int32_t px, int32_t missingWidth) const {
  if (px < kStrip.left || px > kStrip.right) return 0;
  // The distance is used up while it is above 0; the entry that takes it
  // below 0 is under the point, and one that leaves exactly 0 (the point on
  // the column where it ends) stops the walk with none.
  int32_t distance = px - kStrip.left;
  for (size_t i = firstVisible; i < items.size() && distance > 0; ++i) {
    const int32_t w = EntryWidth(i);
    distance -= w < 0 ? missingWidth : w;
    if (distance < 0) return int32_t(i) + 1;
  }
  return 0;
}

// firstVisible steps back at once and the offset then runs down to 0, so the entry that comes in
// slides into view from the left edge.
void ItemMenuScrollLeft(CGump* g) {
  auto* menu = static_cast<CObjPickerGump*>(g);
  if (!menu || menu->scrolling || menu->firstVisible == 0) return;
  menu->scrolling = 1;
  --menu->firstVisible;
  const int32_t w = menu->EntryWidth(menu->firstVisible);
  if (w < 0) {
    // These are the numbers a 44-wide picture would get: 44 - 1 = 43, and -((44 - 6) / 4) = -9.
    menu->scrollOffset = 43;
    menu->scrollStep = -9;
  } else {
    menu->scrollOffset = w - 1;
    // Never 0, so narrow art finishes scrolling too.
    menu->scrollStep = std::min(-((w - 6) / 4), -1);
  }
  menu->DrawItems();
}

// The mirror of the left scroll: firstVisible stays until Update finishes, so the leaving entry is
// still drawn while it slides out. The last entry cannot be scrolled away.
void ItemMenuScrollRight(CGump* g) {
  auto* menu = static_cast<CObjPickerGump*>(g);
  if (!menu || menu->scrolling || size_t(menu->firstVisible) + 1 >= menu->items.size()) return;
  menu->scrolling = 1;
  menu->scrollOffset = 1;
  const int32_t w = menu->EntryWidth(menu->firstVisible);
  // A width of 44 gives a step of 9; a width of 8 gives 2 / 4 = 0, which is raised to 1 so the
  // scroll ends.
  menu->scrollStep = w < 0 ? 9 : std::max((w - 6) / 4, 1);
  menu->DrawItems();
}

void CObjPickerGump::Update() {
  if (!scrolling) return;
  const int32_t w = EntryWidth(firstVisible);
  if (w < 0) {
    // Without art the scroll ends after one frame.
    scrolling = 0;
    // A left scroll has already moved firstVisible when it began; only a right scroll still has
    // to.
    if (scrollStep > 0) ++firstVisible;
    scrollOffset = 0;
    DrawItems();
    return;
  }
  if (scrollStep < 0) {
    // Near the end the step becomes 3. With width 44 the offset runs 43, 34, 25, 16, 7, then -2,
    // which ends the scroll and is set back to 0.
    scrollOffset += scrollOffset <= 6 ? -3 : scrollStep;
    if (scrollOffset <= 0) {
      scrolling = 0;
      scrollOffset = 0;
    }
  } else {
    // With width 44 the offset runs 1, 10, 19, 28, 37, then 46, which passes 43. Only then does
    // the next entry become the first, drawn with no offset.
    scrollOffset += scrollOffset >= w - 6 ? 3 : scrollStep;
    if (scrollOffset >= w - 1) {
      scrolling = 0;
      scrollOffset = 0;
      ++firstVisible;
    }
  }
  DrawItems();
}

// clickCount is 1 after a first press and 2 after a second one that comes before HandleMouseTick
// clears it. The choice itself is made on release.
void CObjPickerGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  buttonDown = 1;
  pressX = px;
  pressY = py;
  if (clickCount == 1) {
    clickCount = 2;
  } else {
    clickCount = 1;
    firstClickTime = ClockNow();
  }
}

// When the double-click time runs out the first press is forgotten. If the button is still down,
// heldLong makes the coming release do nothing.
void CObjPickerGump::HandleMouseTick() {
  if (clickCount != 1 || TickDiff(ClockNow(), firstClickTime) <= GetDoubleClickTime()) return;
  clickCount = 0;
  if (buttonDown) heldLong = 1;
}

void CObjPickerGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  buttonDown = 0;
  SetCapturedGump(nullptr);
  if (heldLong) {
    heldLong = 0;
    return;
  }
  if (clickCount != 2) return;
  clickCount = 0;
  if (scrolling || py < kStrip.top || py > kStrip.bottom) return;
  // An entry without any art counts as 0 wide here, so it takes up none of the distance and cannot
  // be chosen.
  const int32_t entry = EntryAt(px, 0);
  if (entry == 0) return;
  // The destructor reads chosen to build its answer, so it is set before the delete, and no member
  // is used afterwards.
  chosen = entry;
  delete this;
}

void CObjPickerGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  chosen = 0;
  delete this;
}

// hovered holds the 0-based entry last shown, or -1, so the label is rewritten only when the
// pointer reaches another entry. Entries without art count as 44 wide here.
void CObjPickerGump::HandleMouseOver(int32_t px, int32_t py) {
  ResetCursorForKind(0);
  if (scrolling) return;
  int32_t entry = 0;
  if (py >= kStrip.top && py <= kStrip.bottom) entry = EntryAt(px, 44);
  const int32_t now = entry - 1;
  if (now == hovered) return;
  hovered = now;
  if (nameLabel && IsValidObject(nameLabel)) {
    nameLabel->SetText(now >= 0 ? std::string_view(items[size_t(now)].name) : std::string_view());
    nameLabel->Redraw();
  }
}

void CObjPickerGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (buttonDown) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

// ---- text menu ------------------------------------------------------------------------

CStringPickerGump::CStringPickerGump(std::string_view t, uint32_t s, uint16_t id,
                                     std::span<const ListMenuItem> entries)
    : title(t), menuSerial(s), menuId(id), items(entries.begin(), entries.end()) {
  debugName = "stringpicker gump";
  int32_t widest = 0, titleHeight = 0, first = 0;
  MeasureWrappedAsciiText(1, title, 360, widest, titleHeight, first, 0);
  // The heights measured for the window size are kept and used again to place the rows, so both
  // passes agree.
  std::vector<int32_t> heights;
  // The title's height plus 106 covers 36 above the rows and 70 below them. A title of 18 and two
  // rows of 18 give 18 + 106 + 48 = 172, with rows at 54 and 78 and the buttons at 128.
  int64_t total = int64_t{titleHeight} + 106;
  for (const ListMenuItem& item : items) {
    int32_t w = 0, h = 0, f = 0;
    MeasureWrappedAsciiText(1, item.name, 330, w, h, f, 0);
    heights.push_back(h);
    total += int64_t{h} + 6;
  }
  width = 400;
  height = int32_t(std::clamp<int64_t>(total, 1, 0xFFFF));
  rowStride = width;
  GumpImage* image = SetFrameImage(0, width, height);
  x = (GetScreenWidth() - width) / 2;
  y = (GetScreenHeight() - height) / 2;
  if (image) {
    DrawNineSliceFill(5100, *image, 0);
    const GumpRect all{0, 0, image->width, image->height};
    DrawAsciiTextWrapped(20, 16, 1, 902, title, 360, image->pixels.data(), image->width, all, 0,
                         0, false);
  }
  int64_t rowY = int64_t{titleHeight} + 36;
  for (size_t i = 0; i < items.size(); ++i) {
    const int32_t ry = int32_t(std::min<int64_t>(rowY, 0xFFFF));
    auto* toggle = new CToggleControlGump(20, ry, 0, 5002, 5003, 1, 902, "", 0, 0, 0);
    toggle->Link(this, false);
    // rows stays in step with items; StringMenuAccept uses one index for both.
    rows.emplace_back(toggle);
    if (image) {
      const GumpRect all{0, 0, image->width, image->height};
      DrawAsciiTextWrapped(50, ry + 2, 1, 902, items[i].name, 330, image->pixels.data(),
                           image->width, all, 0, 0, false);
    }
    rowY += int64_t{heights[i]} + 6;
  }
  (new CButtonGump(40, height - 44, 0, CButtonGump::kPush, 0, StringMenuCancel, 5200, 5201, 0))
      ->Link(this);
  (new CButtonGump(160, height - 44, 0, CButtonGump::kPush, 0, StringMenuAccept, 5042, 5043, 0))
      ->Link(this);
}

// The toggle has already changed when this runs, so an unchecked row here is one that was checked
// before the click, and it is checked again.
void CStringPickerGump::HandleChildChanged(CGump* child) {
  if (!child || !child->IsToggleControl()) return;
  auto* changed = static_cast<CToggleControlGump*>(child);
  // One row at a time: checking a row clears the others, and the checked
  // row stays checked when clicked again.
  if (!changed->checked) {
    changed->checked = 1;
    changed->Redraw();
    return;
  }
  for (const GumpHandle& h : rows) {
    auto* row = static_cast<CToggleControlGump*>(h.Get());
    if (!row || row == changed || !row->checked) continue;
    row->checked = 0;
    row->Redraw();
  }
}

void CStringPickerGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // Cancelling deletes this window, so it must remain the last statement.
  StringMenuCancel(this);
}

void CStringPickerGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  dragging = 1;
  pressX = px;
  pressY = py;
}

void CStringPickerGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CStringPickerGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (dragging) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

// Sends the first checked row, 1-based, with its entry's graphic. With no row checked it shows a
// message and leaves the window open, so the server still waits for its answer.
void StringMenuAccept(CGump* g) {
  auto* menu = static_cast<CStringPickerGump*>(g);
  if (!menu || !IsValidObject(menu)) return;
  for (size_t i = 0; i < menu->rows.size(); ++i) {
    auto* row = static_cast<CToggleControlGump*>(menu->rows[i].Get());
    if (!row || !row->checked) continue;
    SendMenuChoice(menu->menuSerial, menu->menuId, uint16_t(i + 1), menu->items[i].graphic, 0);
    delete menu;
    return;
  }
  ShowMessageBox("Must choose one to continue.", nullptr, 0, 0, 0, 0);
}

void StringMenuCancel(CGump* g) {
  auto* menu = static_cast<CStringPickerGump*>(g);
  if (!menu || !IsValidObject(menu)) return;
  // The send reads the serial and id from the menu, so it comes before the delete.
  SendMenuChoice(menu->menuSerial, menu->menuId, 0, 0, 0);
  delete menu;
}

// ---- text prompt ----------------------------------------------------------------------

GumpHandle CurrentStringQuery;

CStringQueryGump::CStringQueryGump(uint32_t s, uint16_t i, std::string_view prompt,
                                   uint8_t flags, uint8_t st, uint32_t maximum,
                                   std::string_view description)
    : serial(s), id(i), style(st), cancelFlags(flags) {
  debugName = "Stringquery gump";
  x = 121;
  y = 102;
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(1140, w, h);
  // A missing background still yields a 1 by 1 image, which the drawing calls below need.
  GumpImage* image = SetFrameImage(0, std::max(w, 1), std::max(h, 1));
  width = image->width;
  height = image->height;
  rowStride = width;
  DrawGump(SpanCopyTransparent, 1140, 0, 0, image->pixels.data(), image->width, image->height);
  const GumpRect all{0, 0, image->width, image->height};
  DrawAsciiTextWrapped(60, 50, 2, 902, prompt, std::max(w - 120, 1), image->pixels.data(),
                       image->width, all, 0, 0, false);
  DrawAsciiText(60, 125, 2, 902, description, image->pixels.data(), image->width, all);
  if (style == 1 || style == 2) {
    // The limit is unsigned and the field takes a signed one; a larger value is held at the signed
    // maximum instead of turning negative.
    const int32_t limit =
        int32_t(std::min<uint32_t>(maximum, uint32_t(std::numeric_limits<int32_t>::max())));
    // Style 1 makes a text field and style 2 a numeric one. With another style there is no field,
    // and ReplyText gives an empty string.
    field = new CInputControlGump(CInputControlGump::ArtForm{}, 60, 130, 0, 1141, 1141,
                                  style == 2 ? 1 : 0, limit, 1, 902, 1, 0, 0);
    field->hoverArt = 1142;
    field->selectedArt = 1143;
    field->Link(this);
    SetFocusGump(field);
  }
  auto button = [this](int32_t bx, ButtonCallback cb, int32_t up, int32_t down, int32_t hover) {
    auto* b = new CButtonGump(bx, 190, 0, CButtonGump::kPush, 0, cb, up, down, 0);
    b->hoverArt = hover;
    b->Link(this);
  };
  // Bit 0 of cancelFlags allows cancelling. Without it OK stands alone in the middle, and
  // HandleEscapeKey does nothing either.
  if (cancelFlags & 1) {
    button(117, StringQueryOk, 1147, 1148, 1149);
    button(204, StringQueryCancel, 1144, 1145, 1146);
  } else {
    button(161, StringQueryOk, 1147, 1148, 1149);
  }
  CurrentStringQuery = this;
}

CStringQueryGump::~CStringQueryGump() {
  // A prompt opened later may have taken this handle over, and closing the older one must not
  // clear it.
  if (CurrentStringQuery.Get() == this) CurrentStringQuery.Reset();
}

std::string CStringQueryGump::ReplyText() const {
  if (!field || !IsValidObject(field)) return {};
  if (field->edit.mode == 1) return std::to_string(field->edit.value);
  return field->Text();
}

void CStringQueryGump::HandleEnterKey() { StringQueryOk(this); }

void CStringQueryGump::HandleEscapeKey() {
  if (cancelFlags & 1) StringQueryCancel(this);
}

namespace {
// Both buttons and both keys end here. The reply text is read while the prompt still exists, and a
// cancel carries it too. Without a connection the prompt just closes.
void AnswerPrompt(CGump* g, uint8_t button) {
  auto* prompt = static_cast<CStringQueryGump*>(g);
  if (!prompt || !IsValidObject(prompt)) return;
  if (GetMainConnection()) {
    PacketBuffer p;
    BuildGumpTextEntryReply(p, prompt->serial, prompt->id, button, prompt->ReplyText());
    SendToMainConnection(p);
  }
  delete prompt;
}
}  // namespace

void StringQueryOk(CGump* prompt) { AnswerPrompt(prompt, 1); }
void StringQueryCancel(CGump* prompt) { AnswerPrompt(prompt, 0); }
