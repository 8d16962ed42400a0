// Context menus: request, the server's entries, the menu window and the
// choice sent back.
#include "world/context_menu.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/features.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/button.h"
#include "ui/frames.h"
#include "ui/cursor.h"
#include "ui/unicode_font.h"
#include "world/cell_grid.h"
#include "world/environment.h"
#include "world/player.h"
#include "world/view_manager.h"
#include "world/world_objects.h"

namespace {

// Runs one context menu at a time, from request to chosen action. RequestContextMenu stores the
// click position and the object's serial in g_menu and asks the server. HandleContextMenuResponse
// takes an answer for that serial alone, fills the entries and opens a window in mode 1. The
// window's constructor reads everything from g_menu, so the record must be complete before
// OpenMenu. The expand button closes the window and builds another in mode 2 from the same record;
// a click on a line sends that line's tag and closes.
struct MenuRecord {
  std::vector<ContextMenuEntry> entries;
  int32_t x = 0, y = 0;
  uint32_t serial = 0;
};
MenuRecord g_menu;
GumpHandle g_openMenu;
// Kept beside the handle: OpenMenu sets both, and CloseContextMenu and the window's destructor
// clear both, so a new way of closing must do the same.
bool g_menuOpen = false;

constexpr uint16_t kDefaultTextColour = 0xFFFF;

// The view borrows the string's buffer, so the CWideString must outlive it; a null buffer gives an
// empty view.
std::u16string_view TextOf(const CWideString& s) {
  const char16_t* p = s.CStr();
  return p ? std::u16string_view(p, size_t(s.Length())) : std::u16string_view();
}

void RedrawObject(uint32_t serial) {
  if (CItem* o = FindObjectBySerial(serial)) InvalidateObjectRect(o);
}

void OpenMenu(int32_t mode) {
  auto* menu = new CContextMenuGump(mode);
  menu->Link(nullptr);
  g_openMenu = menu;
  g_menuOpen = true;
}

// Shared by the constructor and DrawLines, so that the tags, the measured size and the drawn rows
// count the same entries.
bool ShownIn(const ContextMenuEntry& e, int32_t mode) {
  return mode == 2 || !(e.flags & kMenuEntryHidden);
}

void DrawLines(GumpImage& image, int32_t mode, int32_t lineHeight, bool ownColours) {
  const GumpRect clip{0, 0, image.width, image.height};
  int32_t row = 0;
  // The row grows for shown entries alone. With a line height of 18, the third shown line starts
  // at y = 12 + 2 * 18 = 48, whatever was left out before it.
  for (const ContextMenuEntry& e : g_menu.entries) {
    if (!ShownIn(e, mode)) continue;
    CWideString text;
    GetClilocString(text, e.text);
    uint16_t colour = kDefaultTextColour;
    // The disabled colour goes before an entry's own colour and applies to both pictures; own
    // colours appear in the normal one alone.
    if (e.flags & kMenuEntryDisabled) colour = kMenuDisabledColour;
    else if (ownColours && (e.flags & kMenuEntryColoured)) colour = e.colour;
    DrawUnicodeText(image.pixels.data(), image.width, TextOf(text), kMenuMargin,
                    kMenuMargin + row * lineHeight, colour, clip);
    ++row;
  }
}

}  // namespace

CContextMenuGump* GetOpenContextMenu() {
  return static_cast<CContextMenuGump*>(g_openMenu.Get());
}

bool IsContextMenuOpen() { return g_menuOpen; }

void CloseContextMenu() {
  g_menuOpen = false;
  if (CContextMenuGump* menu = GetOpenContextMenu()) {
    // The serial is read before the window is deleted. The object is drawn again because the
    // destructor may end the hover that gives it its highlight hue.
    RedrawObject(menu->serial);
    delete menu;
  }
  g_openMenu.Reset();
}

bool ContextMenuHitTest(int32_t x, int32_t y) {
  CContextMenuGump* menu = GetOpenContextMenu();
  if (!menu) return false;
  // Turns x and y into window coordinates in place, which is what HitTest expects.
  menu->ScreenToLocal(x, y);
  return menu->HitTest(x, y);
}

void RequestContextMenu(uint32_t serial) {
  if (!GetCharacterListFlags().bit3 && !IsDirectServerMode()) return;
  CloseContextMenu();
  // Without a view the position of the previous request stays in the record.
  if (ViewManager* view = GetEnvironment().view) view->GetLastPressPosition(g_menu.x, g_menu.y);
  g_menu.serial = serial;
  PacketBuffer p;
  BeginExtendedCommand(p, 0x13);
  WriteUInt32BE(p, serial);
  SendToMainConnection(p);
}

void HandleContextMenuResponse(std::span<const uint8_t> packet, size_t position) {
  uint16_t unused = 0;
  uint32_t serial = 0;
  uint8_t count = 0;
  ReadUInt16BE(packet, position, unused);
  ReadUInt32BE(packet, position, serial);
  ReadUInt8(packet, position, count);
  // An answer for another object than the last one asked about, or for one that is gone, is
  // dropped before the old entries or the open window are touched.
  if (serial != g_menu.serial || !FindObjectBySerial(serial)) return;
  g_menu.entries.clear();
  // Entries are read while the packet lasts: a count larger than what
  // follows gives no empty lines.
  for (int32_t i = 0; i < count; ++i) {
    ContextMenuEntry e;
    uint16_t textId = 0;
    if (!ReadUInt16BE(packet, position, e.tag) || !ReadUInt16BE(packet, position, textId) ||
        !ReadUInt16BE(packet, position, e.flags))
      break;
    // Text ids are offsets from message 3000000: an id of 6123 becomes message 3006123.
    e.text = textId + 3000000;
    uint16_t extra = 0;
    bool complete = true;
    // The optional words are read just to step over them, or the next entry would start at the
    // wrong place. Either or both bits of 0x84 stand for one word, 0x40 for another, and the
    // colour comes last: flags 0xA4 mean one skipped word, then the colour.
    if (e.flags & 0x84) complete = complete && ReadUInt16BE(packet, position, extra);
    if (e.flags & 0x40) complete = complete && ReadUInt16BE(packet, position, extra);
    if (e.flags & kMenuEntryColoured) complete = complete && ReadUInt16BE(packet, position, e.colour);
    if (!complete) break;
    g_menu.entries.push_back(e);
  }
  CloseContextMenu();
  OpenMenu(1);
}

void ExpandContextMenu(CGump*) {
  // The button that calls this belongs to the menu closed here: nothing of
  // either is touched afterwards.
  CloseContextMenu();
  OpenMenu(2);
}

CContextMenuGump::CContextMenuGump(int32_t mode_) : mode(mode_), serial(g_menu.serial) {
  debugName = "context menu";
  int32_t w = 0, h = 0, third = 0;
  MeasureUnicodeText(u"jL", w, lineHeight, third);
  // LineAt divides by the line height, so it must not be 0.
  lineHeight = std::max(lineHeight, 1);
  bool anyHidden = false;
  for (const ContextMenuEntry& e : g_menu.entries) {
    if (e.flags & kMenuEntryHidden) anyHidden = true;
    if (!ShownIn(e, mode)) continue;
    CWideString text;
    GetClilocString(text, e.text);
    MeasureUnicodeText(TextOf(text), w, h, third);
    textWidth = std::max(textWidth, w);
    textHeight += h;
    tags.push_back(e.tag);
  }
  width = textWidth + 2 * kMenuMargin;
  height = textHeight + 2 * kMenuMargin;
  // The button is added in mode 1 when at least one entry is left out, and the window grows by its
  // height and one more margin.
  if (mode == 1 && anyHidden) {
    auto* button = new CButtonGump(kMenuMargin + 10, textHeight + 2 * kMenuMargin - 5, 0,
                                   CButtonGump::kPush, 0, &ExpandContextMenu, 5602, 5606, 0);
    button->hoverArt = 5606;
    button->Link(this);
    expandButton = button;
    height += button->height + kMenuMargin;
  }
  // Keeps the size above zero and within the 16 bits that GumpImage takes.
  width = std::clamp(width, 1, 4096);
  height = std::clamp(height, 1, 4096);
  normal_ = GumpImage(uint16_t(width), uint16_t(height));
  DrawNineSliceFill(2620, normal_, 1);
  // Clears each odd pixel of the odd rows, a quarter of the area. This comes before the text,
  // which would otherwise lose pixels too.
  for (int32_t y = 1; y < height; y += 2)
    for (int32_t x = 1; x < width; x += 2) normal_.At(x, y) = 0;
  DrawLines(normal_, mode, lineHeight, true);
  // Same size and same line positions as the normal picture, so that ShowImage can copy a band
  // between them at equal coordinates.
  highlighted_ = GumpImage(uint16_t(width), uint16_t(height), kMenuHighlightColour);
  DrawLines(highlighted_, mode, lineHeight, false);
  ShowImage();
  const int32_t sw = GetScreenWidth(), sh = GetScreenHeight();
  // A menu that would reach the screen edge is set 10 pixels inside it: at x 1000 with width 200
  // on a 1024 wide screen it moves to 814. The later max keeps a menu wider than the screen at 0.
  x = g_menu.x + width >= sw ? sw - width - 10 : g_menu.x;
  y = g_menu.y + height >= sh ? sh - height - 10 : g_menu.y;
  x = std::max(x, 0);
  y = std::max(y, 0);
}

CContextMenuGump::~CContextMenuGump() {
  // The hover is given up just when this window owns it; another window may have taken it over
  // since.
  if (g_PlayerObject && g_PlayerObject->hoverOwner.Get() == this) {
    g_PlayerObject->hoveredSerial = 0;
    g_PlayerObject->hoverOwner.Reset();
  }
  if (g_openMenu.Get() == this) {
    g_openMenu.Reset();
    g_menuOpen = false;
  }
}

void CContextMenuGump::ShowImage() {
  GumpImage* shown = SetFrameImage(0, width, height);
  if (!shown) return;
  // Starts from the full normal picture, which wipes the band of the line highlighted before.
  shown->pixels = normal_.pixels;
  if (hoveredLine < 0) return;
  const int32_t top = kMenuMargin + hoveredLine * lineHeight;
  for (int32_t row = top; row < top + lineHeight && row < height; ++row)
    std::memcpy(&shown->At(kMenuMargin, row), &highlighted_.At(kMenuMargin, row),
                size_t(std::min(textWidth, width - kMenuMargin)) * sizeof(uint16_t));
}

void CContextMenuGump::Draw(const GumpRect& rect) { DrawSimple(rect); }

bool CContextMenuGump::HitTest(int32_t px, int32_t py) {
  return px >= 0 && px < width && py >= 0 && py < height;
}

int32_t CContextMenuGump::LineAt(int32_t px, int32_t py) const {
  if (px < kMenuMargin || px >= kMenuMargin + textWidth || py < kMenuMargin ||
      py >= kMenuMargin + textHeight)
    return -1;
  const int32_t line = (py - kMenuMargin) / lineHeight;
  return line < static_cast<int32_t>(tags.size()) ? line : -1;
}

void CContextMenuGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  const int32_t line = LineAt(px, py);
  if (line >= 0 && FindObjectBySerial(serial)) {
    PacketBuffer p;
    BeginExtendedCommand(p, 0x15);
    WriteUInt32BE(p, serial);
    // The tag goes out, not the line number, because left-out entries shift the lines against the
    // server's list.
    WriteUInt16BE(p, tags[size_t(line)]);
    SendToMainConnection(p);
  }
  // This window is gone after the close.
  CloseContextMenu();
}

void CContextMenuGump::HandleRightButtonUp(int32_t, int32_t) { CloseContextMenu(); }

void CContextMenuGump::HandleMouseOver(int32_t px, int32_t py) {
  if (CItem* object = FindObjectBySerial(serial); object && g_PlayerObject &&
                                                  g_PlayerObject->hoveredSerial != serial) {
    g_PlayerObject->hoveredSerial = serial;
    // Records this window as owner of the hover, so that leaving or closing it can tell its own
    // hover from a later one.
    g_PlayerObject->hoverOwner = LiveRef<CGump>(this);
    InvalidateObjectRect(object);
  }
  ResetCursorForKind(0);
  const int32_t line = LineAt(px, py);
  // The picture is rebuilt just when the pointer changes line, not on each movement.
  if (line == hoveredLine) return;
  hoveredLine = line;
  ShowImage();
}

void CContextMenuGump::HandleMouseLeave() {
  RedrawObject(serial);
  if (g_PlayerObject && g_PlayerObject->hoverOwner.Get() == this) {
    g_PlayerObject->hoveredSerial = 0;
    g_PlayerObject->hoverOwner.Reset();
  }
  hoveredLine = -1;
  ShowImage();
}
