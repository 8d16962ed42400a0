/*
 * Shows the active buffs as a line of icons that grows up, down, right or left, and reads the
 * packet that adds and removes them. ReadBuffPacket turns its records into updates for
 * CDataRepository, while the window itself gets icons through AddIcon and RemoveIcon, which fit
 * its size and redraw it. DrawIcons and IconIndexAt hold the same layout, one to paint and one to
 * find the icon under the pointer, so they have to change together. Rotating doesn't alter the
 * open window: it saves the next orientation and position, requests a reopen and deletes the
 * window.
 */
#include "windows/buff_icons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/options.h"
#include "core/report.h"
#include "core/wide_string.h"
#include "net/handler_reading.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/game_windows.h"

// Set by the constructor and cleared when that window goes, so it is null while none is open.
CBuffIconsGump* g_BuffIconsGump = nullptr;
// The position outlives the window: dragging and rotating write it, and the next window starts
// there.
int32_t g_BuffIconsGumpX = 10, g_BuffIconsGumpY = 450;

namespace {

constexpr int32_t kIconSizeArt = 30010;
constexpr int32_t kButtonArt = 30085, kButtonHoverArt = 30089;
constexpr int32_t kWindowArt = 1260;
constexpr int32_t kNoIconToolTip = 1075891, kTimeLeftCliloc = 1075611;
// Indexed by orientation: 0 grows up, 1 down, 2 to the right, 3 to the left.
constexpr int32_t kBackgroundArt[4] = {30081, 30079, 30080, 30082};

bool Vertical(int32_t orientation) { return orientation == 0 || orientation == 1; }

}  // namespace

// ---- window -------------------------------------------------------------------------------

CBuffIconsGump::CBuffIconsGump() : CGump(g_BuffIconsGumpX, g_BuffIconsGumpY, 0, nullptr, 1, 0, 0) {
  debugName = "BuffIcons Gump";
  ReportPrint("CBuffIconsGump::CBuffIconsGump - x = %d, y = %d\n", x, y);
  LoadConfigFile("vl.cfg", true);
  // The option is already brought into 0..3; the file's own text tells
  // whether it needs rewriting.
  char text[32] = {};
  int32_t stored = GetBuffOption(u"BuffIconsGumpOrientation");
  if (ReadConfigKey(kCfgBuffIconsGumpOrientation, text, sizeof text)) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // The clamp makes the number fit 32 bits while keeping a bad one bad: 70000 becomes 4 and is
    // refused below. Text without a number leaves the option's value in place.
    stored = end != text ? static_cast<int32_t>(std::clamp<long>(n, -1, 4)) : stored;
  }
  ReportPrint("CBuffIconsGump::CBuffIconsGump - precheck orientation  = %d\n", stored);
  if (stored < 0 || stored > 3) {
    WriteConfigKey(kCfgBuffIconsGumpOrientation, "1", false);
    stored = 1;
  }
  // From here on the orientation is within 0 to 3, and the switches use their default branch for
  // 3.
  orientation = stored;
  ReportPrint("CBuffIconsGump::CBuffIconsGump - post orientation  = %d\n", orientation);
  minMinorAxisSize = GetBuffOption(u"BuffIconsGumpMinMinorAxisSize");
  // A value other than 1 is written back as the option holds it, also when
  // the file names none; a file that already says so is left alone.
  if (minMinorAxisSize != 1) {
    const std::string value = std::to_string(minMinorAxisSize);
    char stored[32] = {};
    if (!ReadConfigKey(kCfgBuffIconsGumpMinMinorAxisSize, stored, sizeof stored) || value != stored)
      WriteConfigKey(kCfgBuffIconsGumpMinMinorAxisSize, value.c_str(), false);
  }
  artId = kWindowArt;
  toolTipNumber = -1;
  // One art gives the size for all icons; the layout doesn't measure them one by one.
  GetGumpSize(kIconSizeArt, iconWidth, iconHeight);
  GetGumpSize(kButtonArt, buttonWidth, buttonHeight);
  // The height comes first in this call, then the width.
  ComputeNewGumpSize(layoutHeight, layoutWidth);
  width = layoutWidth;
  height = layoutHeight;
  rowStride = width;
  SetFrameImage(0, std::max(width, 1), std::max(height, 1));
  // The background has room for three icons, so the first three calls of AddIcon needn't resize.
  resizeCountdown = 3;
  g_BuffIconsGump = this;
  // The button is placed by the layout size, so this has to follow ComputeNewGumpSize.
  CreateRotationButton();
  ClampToScreen();
  Render();
}

CBuffIconsGump::~CBuffIconsGump() {
  // Rotation clears the pointer beforehand and a newer window may own it, so only this window's
  // own entry is removed.
  if (g_BuffIconsGump == this) g_BuffIconsGump = nullptr;
}

// Also sets rows, columns and the background size. Up to three icons fit the plain background, and
// each further one adds its size plus 3: five icons 30 high add 2 * 33 = 66.
void CBuffIconsGump::ComputeNewGumpSize(int32_t& heightOut, int32_t& widthOut) {
  const int32_t n = static_cast<int32_t>(icons.size());
  int32_t bw = 0, bh = 0;
  GetGumpSize(kBackgroundArt[orientation & 3], bw, bh);
  ReportPrint("CBuffIconsGump::ComputeNewGumpSize - Num Icons = %d\n", n);
  if (Vertical(orientation)) {
    backgroundWidth = bw;
    backgroundHeight = bh + 20;
    widthOut = bw;
    heightOut = bh + 20 + (n > 3 ? (n - 3) * (iconHeight + 3) : 0);
    rows = n;
    columns = 1;
  } else {
    backgroundWidth = bw + 20;
    backgroundHeight = bh;
    widthOut = bw + 20 + (n > 3 ? (n - 3) * (iconWidth + 3) : 0);
    heightOut = bh;
    rows = 1;
    columns = n;
  }
  ReportPrint("CBuffIconsGump::ComputeNewGumpSize - width = %d, height = %d\n", columns, rows);
}

void CBuffIconsGump::Resize() {
  ComputeNewGumpSize(layoutHeight, layoutWidth);
  // The image is 20 pixels larger each way than the layout, while icons, button and hit ranges go
  // by the layout size. The callers render afterwards to fill the new image.
  width = layoutWidth + 20;
  height = layoutHeight + 20;
  rowStride = width;
  SetFrameImage(0, std::max(width, 1), std::max(height, 1));
  // Ends the grace for the first icons: after any resize, each AddIcon resizes again.
  resizeCountdown = 0;
  PlaceRotationButton();
}

void CBuffIconsGump::Render() {
  // While redrawing is suspended nothing is painted, and the call isn't counted either.
  if (redrawSuspended) return;
  ++redrawCount;
  ClampToScreen();
  GumpImage* image = FrameImage(0);
  if (!image) return;
  const int32_t w = layoutWidth, h = layoutHeight;
  const int32_t art = kBackgroundArt[orientation & 3];
  int32_t bx = 0, by = 0;
  // The window grows up or to the left in these two cases, so the background sits at the far end,
  // under the first icons. A layout 220 high with a background of 160 puts it at 60.
  if (orientation == 0) by = h - backgroundHeight;
  if (orientation == 3) bx = w - backgroundWidth;
  DrawGump(SpanCopyTransparent, art, bx, by, image->pixels.data(), image->width, image->height);
  DrawIcons(0, 0);
}

void CBuffIconsGump::DrawIcons(int32_t x0, int32_t y0) {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  const int32_t w = layoutWidth, h = layoutHeight;
  int32_t px = x0, py = y0, dx = 0, dy = 0;
  // Sets the first icon's place and the step to the next. For orientation 3, a width of 200 and
  // icons 30 wide give 150, then 117, then 84.
  switch (orientation) {
    case 0: px += 7, py += h - iconHeight - 20, dy = -(iconHeight + 3); break;
    case 1: px += 25, py += 25, dy = iconHeight + 3; break;
    case 2: px += 20, py += 7, dx = iconWidth + 3; break;
    default: px += w - iconWidth - 20, py += 7, dx = -(iconWidth + 3); break;
  }
  for (const BuffIconEntry& icon : icons) {
    DrawGump(SpanCopyTransparent, icon.iconArt, px, py, image->pixels.data(), image->width,
             image->height);
    px += dx;
    py += dy;
  }
}

void CBuffIconsGump::Redraw() { Render(); }

void CBuffIconsGump::CreateRotationButton() {
  auto* button = new CButtonGump(0, 0, 0, CButtonGump::kPush, 0, &OnBuffRotationClicked,
                                 kButtonArt, kButtonArt, 0);
  button->debugName = "Rotation Button";
  const int32_t w = layoutWidth, h = layoutHeight;
  switch (orientation) {
    case 0: button->x = backgroundWidth - buttonWidth - 5, button->y = h - buttonHeight; break;
    case 1: button->x = 0, button->y = 0; break;
    case 2: button->x = -2, button->y = backgroundHeight - buttonHeight - 3; break;
    default: button->x = w - buttonWidth - 3, button->y = h - buttonHeight - 3; break;
  }
  button->Link(this);
  rotationButton = button;
  // PointerOnButton works from these copies, so they must follow the button whenever it moves.
  buttonX = button->x;
  buttonY = button->y;
}

void CBuffIconsGump::PlaceRotationButton() {
  CGump* button = rotationButton;
  if (!button || !IsValidObject(button)) return;
  // Only these two orientations tie the button to an edge that moves as icons come and go.
  if (orientation == 3) button->x = layoutWidth - buttonWidth - 3;
  if (orientation == 0) button->y = layoutHeight - buttonHeight;
  buttonX = button->x;
  buttonY = button->y;
}

void CBuffIconsGump::AddIcon(BuffIconEntry entry, int32_t fillTimerId) {
  // Looks up the timer by masterId only if the caller asked for it and the entry has none yet.
  if (fillTimerId == 1 && entry.timerId == -1)
    entry.timerId = g_TimerManager.FindTimerId(entry.masterId);
  ReportPrint("CBuffIconsGump::AddIcon - Adding Icon, with gump_id = %d\n", entry.iconArt);
  icons.push_back(entry);
  if (resizeCountdown > 0) {
    --resizeCountdown;
    const int32_t n = static_cast<int32_t>(icons.size());
    // Without a resize the counts must still be kept up here, since IconIndexAt relies on them.
    rows = Vertical(orientation) ? n : 1;
    columns = Vertical(orientation) ? 1 : n;
  } else {
    Resize();
  }
  Render();
}

void CBuffIconsGump::RemoveIcon(BuffIconEntry entry) {
  ReportPrint("CBuffIconsGump::RemoveIcon - gump id  = %d\n", entry.iconArt);
  // Matches by art alone and removes the first hit, whereas HasIcon also compares masterId. An
  // icon that isn't there changes nothing.
  auto it = std::find_if(icons.begin(), icons.end(),
                         [&](const BuffIconEntry& e) { return e.iconArt == entry.iconArt; });
  if (it == icons.end()) return;
  ReportPrint("CBuffIconsGump::RemoveIcon - found gump id  = %d and erasing\n", entry.iconArt);
  icons.erase(it);
  Resize();
  Render();
}

bool CBuffIconsGump::HasIcon(const BuffIconEntry& entry) const {
  return std::any_of(icons.begin(), icons.end(), [&](const BuffIconEntry& e) {
    return e.iconArt == entry.iconArt && e.masterId == entry.masterId;
  });
}

void CBuffIconsGump::UpdateIcon(BuffIconEntry entry) {
  // Each icon with this art and a timer gets the new texts; one without a timer keeps its own. No
  // redraw is needed, as the texts appear only in the tool tip.
  for (BuffIconEntry& e : icons)
    if (e.iconArt == entry.iconArt && e.timerId != -1) {
      e.titleCliloc = entry.titleCliloc;
      e.descriptionCliloc = entry.descriptionCliloc;
      std::copy_n(entry.titleArgs, 102, e.titleArgs);
      std::copy_n(entry.descriptionArgs, 102, e.descriptionArgs);
    }
}

// Leaves the counts, size and image as they were until the next resize and render.
void CBuffIconsGump::ClearIcons() { icons.clear(); }
void CBuffIconsGump::SuspendRedraw() { redrawSuspended = true; }
// Doesn't make up for skipped redraws; a caller that wants the window current has to call Redraw.
void CBuffIconsGump::ResumeRedraw() { redrawSuspended = false; }

// Undoes the layout of DrawIcons: finds the row and column under a local point, then turns them
// into a position in icons. Returns -1 outside the icons.
int32_t CBuffIconsGump::IconIndexAt(int32_t px, int32_t py) const {
  const int32_t r = rows, c = columns, iw = iconWidth, ih = iconHeight;
  const int32_t w = layoutWidth, h = layoutHeight;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  switch (orientation) {
    case 0: left = 7, right = c * (iw + 3) + 11, top = h - r * (ih + 3) - 17, bottom = h - 20; break;
    case 1: left = 25, right = c * (iw + 3) + 47, top = 25, bottom = r * (ih + 3) + 47; break;
    case 2: left = 20, right = c * (iw + 3) + 17, top = 7, bottom = r * (ih + 3) + 4; break;
    default: left = w - c * (iw + 3) - 17, right = w - 20, top = 7, bottom = r * (ih + 3) + 4; break;
  }
  if (px < left || px > right || py < top || py > bottom) return -1;
  int32_t column = -1, row = -1;
  // The gap before an icon counts as part of it, and the first match wins. With left 20 and icons
  // 30 wide, column 0 takes 20 to 50, column 1 up to 83 and column 2 up to 116.
  for (int32_t i = 0; i < c; ++i)
    if (left + i * iw <= px && px <= left + (i + 1) * iw + 3 * i) {
      column = i;
      break;
    }
  for (int32_t j = 0; j < r; ++j)
    if (top + j * ih <= py && py <= top + (j + 1) * ih + 3 * j) {
      row = j;
      break;
    }
  if (column < 0 || row < 0) return -1;
  switch (orientation) {
    // The first icon is at the bottom, so rows count backwards: with 4 rows, the top row 0 is icon
    // 3.
    case 0: return r - 1 - row;
    case 1: return row;
    case 2: return column;
    default: return c - 1 - column;
  }
}

void CBuffIconsGump::HandleRotationButtonPressed() {
  const int32_t old = orientation;
  // Wraps around, so 3 is followed by 0. The value goes to the config file, from which the next
  // window's constructor reads it.
  const int32_t next = (old + 1) & 3;
  const std::string text = std::to_string(next);
  WriteConfigKey(kCfgBuffIconsGumpOrientation, text.c_str(), false);
  const int32_t bw = buttonWidth, bh = buttonHeight, w = layoutWidth, h = layoutHeight;
  // The shift depends on the old layout. For case 0, with a background 60 wide, h 200 and a 20 by
  // 20 button, the button was at 35, 180; the window moves by 40, 160 and the new button sits at
  // its corner, near the old spot.
  switch (old) {
    case 0: g_BuffIconsGumpX += backgroundWidth - bw, g_BuffIconsGumpY += h - bh - 20; break;
    case 1: g_BuffIconsGumpY -= bh + 3; break;
    case 2: g_BuffIconsGumpX += bw - w + 17; break;
    default: g_BuffIconsGumpX += w - bw - backgroundHeight + 5, g_BuffIconsGumpY += bh + h - w; break;
  }
  ReportPrint("CBuffIconsGump::HandleRotationButtonPressed - x = %d, y = %d\n", g_BuffIconsGumpX,
              g_BuffIconsGumpY);
  g_BuffGumpReopenRequested = true;
  // Cleared before the delete, and no member may be used after it.
  g_BuffIconsGump = nullptr;
  delete this;
}

void OnBuffRotationClicked(CGump*) {
  if (g_BuffIconsGump && IsValidObject(g_BuffIconsGump)) g_BuffIconsGump->HandleRotationButtonPressed();
}

// Uses the pointer's current position in window coordinates; the button's far edges count as
// inside.
bool CBuffIconsGump::PointerOnButton() const {
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  ScreenToLocal(px, py);
  return px >= buttonX && px <= buttonX + buttonWidth && py >= buttonY &&
         py <= buttonY + buttonHeight;
}

void CBuffIconsGump::HandleMouseTick() {
  CGump* button = rotationButton;
  if (!button || !IsValidObject(button)) return;
  const bool on = PointerOnButton();
  // The art changes only when the pointer crosses the button's edge, not on each tick.
  if (on && !buttonHovered) {
    buttonHovered = true;
    button->artId = kButtonHoverArt;
  } else if (!on && buttonHovered) {
    buttonHovered = false;
    button->artId = kButtonArt;
  }
}

void CBuffIconsGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  // Repeats the leaving test, so the hover art goes away at the next draw without waiting for a
  // tick.
  if (buttonHovered && !PointerOnButton()) {
    buttonHovered = false;
    if (rotationButton && IsValidObject(rotationButton)) rotationButton->artId = kButtonArt;
  }
  DrawSimple(rect);
}

// The whole image rectangle catches the pointer, transparent pixels and the extra margin included.
bool CBuffIconsGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(0);
  return image && px >= 0 && py >= 0 && px < image->width && py < image->height;
}

void CBuffIconsGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  dragX = px;
  dragY = py;
  dragging = true;
}

void CBuffIconsGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!dragging) {
    ReportPrint(
        "CBuffIconsGump::HandleCapturedMouseMove (LButton not down) - MouseX = %d, MouseY = %d\n",
        px, py);
    return;
  }
  MoveBy(px - dragX, py - dragY, 1, nullptr, 1);
  BringToFront(0);
  // Keeps the stored position in step with the window, so the next one opens where this one was
  // left.
  g_BuffIconsGumpX = x;
  g_BuffIconsGumpY = y;
  ReportPrint("CBuffIconsGump::HandleCapturedMouseMove - x = %d, y = %d\n", x, y);
}

void CBuffIconsGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = false;
  SetCapturedGump(nullptr);
}

void CBuffIconsGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture must not outlast the window; the destructor then clears the global pointer.
  SetCapturedGump(nullptr);
  delete this;
}

CWideString& CBuffIconsGump::GetToolTipString(CWideString& result, int32_t sx, int32_t sy) {
  ScreenToLocal(sx, sy);
  const int32_t index = IconIndexAt(sx, sy);
  if (index < 0) {
    GetClilocString(result, kNoIconToolTip);
    return result;
  }
  result.AssignNarrow("");
  // The index comes from rows and columns, which can still be the old counts after ClearIcons.
  if (icons.empty() || size_t(index) >= icons.size()) return result;
  const BuffIconEntry& icon = icons[size_t(index)];
  // Here -123 marks a missing text; the tool tip is then empty.
  if (icon.titleCliloc == -123 || icon.descriptionCliloc == -123) return result;
  CWideString title, description;
  GetClilocString(title, icon.titleCliloc);
  GetClilocString(description, icon.descriptionCliloc);
  // The argument text is NUL-terminated within its 102 units.
  char16_t args[102] = {};
  // Stops at 101 units, so the last one stays NUL even if the source has no terminator.
  for (size_t i = 0; i < 101 && icon.descriptionArgs[i] != 0; ++i) args[i] = icon.descriptionArgs[i];
  FormatClilocWithArgString(description, args, icon.descriptionCliloc);
  result.AssignNarrow("<body align=left><B>");
  result.Append(title);
  result.AppendWide(u"</B><br>");
  result.Append(description);
  // The time line needs both a duration that isn't negative and a timer to ask.
  if (icon.duration >= 0 && icon.timerId != -1) {
    // The whole number of seconds: a cut to four digits would misstate it.
    const int32_t left = static_cast<int32_t>(g_TimerManager.GetTimeLeft(icon.timerId));
    ReportPrint("CBuffIconsGump::GetToolTipString - time left  = %d for timer id %d\n", left,
                icon.timerId);
    CWideString line;
    GetClilocString(line, kTimeLeftCliloc);
    CWideString arg;
    arg.AssignInt(left);
    FormatClilocText(line, &arg, 1, kTimeLeftCliloc);
    result.AppendWide(u"<br>");
    result.Append(line);
  }
  result.AppendWide(u"</body>");
  return result;
}

// ---- packet 0xDF ----------------------------------------------------------------------------

namespace {

// Reads a text of `units` UTF-16 units (little-endian); all of them are
// consumed, the first 100 kept with the last kept one replaced by NUL.
// Stopping after 100 of a longer text would read its remaining units as the
// record's next fields. False when the packet ends first.
bool ReadBuffText(std::span<const uint8_t> packet, size_t& pos, uint16_t units, uint16_t* out) {
  std::span<const uint8_t> bytes;
  if (!ReadBytesInPlace(packet, pos, bytes, size_t(units) * 2)) return false;
  const size_t kept = std::min<size_t>(units, 100);
  if (out) {
    // The low byte comes first: 0x41 0x00 gives 0x0041. The output needs room for 100 units.
    for (size_t i = 0; i < kept; ++i) out[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // The last kept unit is overwritten, so a text of 5 units leaves 4.
    if (kept > 0) out[kept - 1] = 0;
    else out[0] = 0;
  }
  return true;
}

}  // namespace

// Returns 0 if the header is short, 1 for a removal, else the number of records applied.
int32_t ReadBuffPacket(std::span<const uint8_t> packet) {
  using namespace handler_reading;
  size_t pos = 0;
  uint32_t serial = 0;
  uint16_t type = 0, count = 0;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt16BE(packet, pos, type) ||
      !ReadUInt16BE(packet, pos, count))
    return 0;
  BuffUpdate update;
  // No records means the buff of this type ends; the 1 passed below removes it, while 0 adds.
  if (count == 0) {
    InitBuffUpdate(&update);
    update.entryId = 0;
    update.buffType = type;
    ReportPrint("PacketManager::HandlePacket - ability update REMOVE for type = %d\n", type);
    CDataRepository::UpdateFromServer(update, 1);
    return 1;
  }
  count = std::min<uint16_t>(count, 20);
  int32_t applied = 0;
  for (uint16_t r = 0; r < count; ++r) {
    uint16_t sub = 0, comp = 0, key = 0, value = 0, duration = 0, l1 = 0, l2 = 0, l3 = 0;
    uint8_t b[4] = {}, skipped[3] = {};
    uint32_t titleNumber = 0, descriptionNumber = 0, thirdNumber = 0;
    bool ok = ReadUInt16BE(packet, pos, sub) && ReadUInt16BE(packet, pos, comp) &&
              ReadUInt16BE(packet, pos, key) && ReadUInt16BE(packet, pos, value);
    // Once a read has failed, ok skips all later ones, so nothing is read from a wrong position.
    for (uint8_t& v : b) ok = ok && ReadUInt8(packet, pos, v);
    ok = ok && ReadUInt16BE(packet, pos, duration);
    // These bytes aren't used but must be consumed, or the text numbers after them would be read
    // from the wrong place.
    for (uint8_t& v : skipped) ok = ok && ReadUInt8(packet, pos, v);
    ok = ok && ReadUInt32BE(packet, pos, titleNumber) &&
         ReadUInt32BE(packet, pos, descriptionNumber) && ReadUInt32BE(packet, pos, thirdNumber);
    // The update is reused for each record, so it is reset first. This has to come before the
    // texts, because the second one is read straight into it.
    InitBuffUpdate(&update);
    ok = ok && ReadUInt16BE(packet, pos, l1) && ReadBuffText(packet, pos, l1, nullptr) &&
         ReadUInt16BE(packet, pos, l2) && ReadBuffText(packet, pos, l2, update.descriptionArgs) &&
         ReadUInt16BE(packet, pos, l3) && ReadBuffText(packet, pos, l3, nullptr);
    // A record cut short ends the packet; those read so far stay applied.
    if (!ok) break;
    update.entryId = key;
    update.buffType = type;
    update.subAbility = sub;
    update.component = comp;
    update.titleCliloc = static_cast<int32_t>(titleNumber);
    update.descriptionCliloc = static_cast<int32_t>(descriptionNumber);
    update.secondCliloc = static_cast<int32_t>(thirdNumber);
    update.value = static_cast<float>(value);
    update.smallValue = b[0];
    update.flag1 = b[1] != 0;
    update.flag2 = b[2] != 0;
    update.flag3 = b[3] != 0;
    update.duration = duration;
    ReportPrint("PacketManager::HandlePacket - ability update ADD for Abil = %d, SubAbil = %d, Comp = %d\n",
                type, sub, comp);
    CDataRepository::UpdateFromServer(update, 0);
    ++applied;
  }
  return applied;
}

void PacketManager::HandlePacket(std::span<const uint8_t> packet) { ReadBuffPacket(packet); }

// Brings the open buff window to the front, or builds one, links it, keeps it
// on the screen and has the repository add every stored buff.
bool g_BuffGumpReopenRequested = false;

void OpenBuffIconsGump() {
  if (g_BuffIconsGump && IsValidObject(g_BuffIconsGump)) {
    g_BuffIconsGump->BringToFront(0);
    return;
  }
  (new CBuffIconsGump())->Link(nullptr);
  // The constructor has set the global pointer, so it is valid here.
  g_BuffIconsGump->ClampToScreen();
  // A new window has no icons of its own; after a rotation too, they come back from the
  // repository.
  CDataRepository::RebuildBuffGump();
}
// Opens the buff window when none is open, else deletes it.
void ToggleBuffIconsGump() {
  // The destructor clears the pointer, so the next toggle opens a window again.
  if (g_BuffIconsGump && IsValidObject(g_BuffIconsGump)) delete g_BuffIconsGump;
  else OpenBuffIconsGump();
}
