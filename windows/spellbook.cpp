/*
 * Shows a spellbook as an open book of two-page spreads and turns pointer input into page turns,
 * casts and dragged-out spell icons. Index pages, one per circle, come first, followed by one page
 * per spell. RenderPages paints the spread that starts at leftPage into the window's frame image,
 * and the hit tests work out from the same page numbers what lies under the pointer. leftPage is
 * kept odd, and code that changes it has to repaint. The spells are read from the book object
 * through a live reference, so a book that is gone reads as empty.
 */
#include "windows/spellbook.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "core/clock.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/game_windows.h"
#include "windows/icons.h"
#include "windows/paged_window.h"
#include "world/player.h"
#include "world/spells.h"
#include "world/world_objects.h"

namespace {

constexpr int32_t kTextHue = 648;
// The text areas of the two pages, used as clips; right and bottom are exclusive.
constexpr GumpRect kLeftPage{56, 10, 195, 194};
constexpr GumpRect kRightPage{223, 10, 352, 194};
// Left edges of the eight circle tabs. HandleSingleClick holds the same positions as literal
// numbers, so both must change together.
constexpr int32_t kCircleTabX[8] = {58, 93, 130, 164, 227, 260, 297, 332};
constexpr int32_t kCircleTabY = 175;

struct KindArt {
  int32_t open, minimized, iconSize;
};
// The open and minimized arts of a book kind. iconSize is an art that is only measured: its size
// stands for the spell icons in layout and hit tests.
KindArt ArtOfKind(int32_t kind) {
  switch (kind) {
    case 2: return {11008, 11011, 2240};
    case 3: return {11009, 11012, 2240};
    case 5: return {11015, 11017, 21504};
    case 6: return {11014, 11016, 21248};
    case 7: return {11055, 11053, 2240};
    default: return {2220, 2234, 2240};
  }
}

// Circles count from 1; any number outside 1 to 8 gives "Bad Circle" instead of reading past the
// array.
const char* CircleName(int32_t circle) {
  static constexpr const char* kNames[8] = {"First Circle",  "Second Circle", "Third Circle",
                                            "Fourth Circle", "Fifth Circle",  "Sixth Circle",
                                            "Seventh Circle", "Eighth Circle"};
  return circle >= 1 && circle <= 8 ? kNames[circle - 1] : "Bad Circle";
}

// Turns a page number into the left page of its spread: 4 becomes 3 and 3 stays. 0 would become
// -1, so a caller that can pass 0 has to clamp the result.
int32_t MakeOdd(int32_t p) { return p % 2 == 0 ? p - 1 : p; }

// A clip kept inside the image (right and bottom exclusive).
GumpRect Inside(const GumpRect& r, const GumpImage& image) {
  return GumpRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, int32_t(image.width)),
                  std::min(r.bottom, int32_t(image.height))};
}
// Clipping to a small image can leave a rectangle empty or inverted; the text helpers then draw
// nothing.
bool Usable(const GumpRect& r) { return r.right > r.left && r.bottom > r.top; }

void Text(GumpImage& image, int32_t x, int32_t baseline, int32_t font, int32_t hue,
          std::string_view text, const GumpRect& clip) {
  const GumpRect c = Inside(clip, image);
  if (Usable(c)) DrawAsciiText(x, baseline, font, hue, text, image.pixels.data(), image.width, c);
}
void CroppedText(GumpImage& image, int32_t x, int32_t baseline, int32_t font, int32_t hue,
                 std::string_view text, const GumpRect& clip) {
  const GumpRect c = Inside(clip, image);
  if (Usable(c))
    DrawAsciiTextCropped(x, baseline, font, hue, text, image.pixels.data(), image.width, c);
}
// Returns the height used, which places the line below, or 0 when nothing could be drawn.
int32_t WrappedText(GumpImage& image, int32_t x, int32_t y, int32_t font, int32_t hue,
                    std::string_view text, int32_t width, const GumpRect& clip) {
  const GumpRect c = Inside(clip, image);
  if (!Usable(c) || width <= 0) return 0;
  return DrawAsciiTextWrapped(x, y, font, hue, text, width, image.pixels.data(), image.width, c, 0,
                              14, false);
}
void Art(GumpImage& image, SpanOp op, int32_t art, int32_t x, int32_t y) {
  DrawGump(op, art, x, y, image.pixels.data(), image.width, image.height);
}

// The baseline of "Aq" in a font (its vertical offset) and its height, at
// least 1 so that a font without those glyphs never divides by zero.
int32_t AqBaseline(int32_t font) {
  int32_t w = 0, h = 0, baseline = 0;
  MeasureAsciiText(font, "Aq", w, h, baseline);
  return baseline;
}
int32_t AqHeight(int32_t font) {
  int32_t w = 0, h = 0, baseline = 0;
  MeasureAsciiText(font, "Aq", w, h, baseline);
  return std::max(h, 1);
}

int32_t ArtWidth(int32_t art) {
  int32_t w = 0, h = 0;
  GetGumpSize(art, w, h);
  return w;
}
int32_t ArtHeight(int32_t art) {
  int32_t w = 0, h = 0;
  GetGumpSize(art, w, h);
  return h;
}

}  // namespace

// Gives the first letter of each word of power: "In Por Ylem" becomes "IPY". The returned pointer
// stays valid, because map entries do not move when others are added and a finished entry is not
// changed.
const char* SpellWordInitials(int32_t spellId) {
  static std::map<int32_t, std::string> table;
  if (spellId < 1 || spellId > 64) return "";
  auto [it, made] = table.try_emplace(spellId);
  // The letters are collected only when the entry is new; a second pass would append them again.
  if (made) {
    const std::string_view words = GetSpellWords(spellId);
    bool start = true;
    for (char c : words) {
      if (c == ' ') {
        start = true;
      } else if (start) {
        it->second += c;
        start = false;
      }
    }
  }
  return it->second.c_str();
}

// The minimize button's callback; a window that is null, gone or already minimized is left alone.
void MinimizeBookWindow(CGump* window) {
  if (!window || !IsValidObject(window) || window->minimized) return;
  window->Minimize();
}

// Keeps one icon per spell: an icon already at the top level is brought forward and reused, and
// only otherwise is a new one made near the pointer.
CGump* DragOutSpellIcon(int32_t spell) {
  CSpellIconGump* icon = nullptr;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->IsSpellIconGump() && static_cast<CSpellIconGump*>(g)->spell == spell)
      icon = static_cast<CSpellIconGump*>(g);
  if (icon) {
    icon->BringToFront(0);
  } else {
    int32_t mx = 0, my = 0;
    GetMousePosition(mx, my);
    icon = new CSpellIconGump(mx - 20, my - 20, spell);
    icon->Link(nullptr);
  }
  // The icon is marked pressed, held at its centre and given the capture, so the drag begun in the
  // book goes on with the icon while the button is still down.
  icon->pressed = 1;
  icon->dragAnchorX = icon->width / 2;
  icon->dragAnchorY = icon->height / 2;
  SetCapturedGump(icon);
  return icon;
}

// ---- building --------------------------------------------------------------------------

CSpellbookGump::CSpellbookGump(int32_t x_, int32_t y_, CItem* book) {
  debugName = "spellbook gump";
  owner = LiveRef<CWorldObject>(book);
  if (book) {
    ownerSerial = book->serial;
    // The book object points back to its window, while the window holds the book only through a
    // live reference.
    book->openContainerGump = this;
    kind = GetSpellbookType(book->graphic);
  }
  indexPages = GetSpellsPerCircle(kind);
  const KindArt arts = ArtOfKind(kind);
  background = arts.open;
  artId = arts.open;
  minimizedArt = arts.minimized;
  iconSizeArt = arts.iconSize;
  int32_t w = 0, h = 0;
  GetGumpSize(background, w, h);
  width = w;
  height = h + 20;
  rowStride = width;
  // At least 1 by 1 in case the art has no size.
  SetFrameImage(0, std::max(width, 1), std::max(height, 1));
  int32_t mw = 0, mh = 0;
  GetGumpSize(minimizedArt, mw, mh);
  minimizedWidth = mw;
  minimizedHeight = mh;
  if (GumpImage* small = SetFrameImage(1, std::max(mw, 1), std::max(mh, 1)))
    Art(*small, SpanCopyTransparent, minimizedArt, 0, 0);
  leftPage = 1;
  // Must come before the search below, which runs over spellCount.
  UpdateCounts();
  if (g_LastCastSpell >= 0) {
    // Opens at the index spread of the last cast spell if the book holds it: circle 4 gives left
    // page 3, which shows circles 3 and 4.
    for (int32_t i = 0; i < spellCount; ++i)
      if (SpellAt(i) == g_LastCastSpell) leftPage = MakeOdd(GetSpellCircle(g_LastCastSpell));
  }
  // (-1, -1) asks for the middle of the screen; CreateSpellbookWindow passes it.
  if (x_ == -1 && y_ == -1) {
    x_ = (GetScreenWidth() - width) / 2;
    y_ = (GetScreenHeight() - height) / 2;
  }
  x = normalX = minimizedX = x_;
  y = normalY = minimizedY = y_;
  minimizeButton = new CButtonGump(CButtonGump::RectangleForm{}, 3, 100, 21, 118, 0,
                                   CButtonGump::kPush, 0, &MinimizeBookWindow, 0);
  minimizeButton->Link(this);
  Link(nullptr);
  RenderPages();
  PlayBookSound();
}

CSpellbookGump::~CSpellbookGump() { PlayBookSound(); }

// Asks the live book rather than the stored kind, and gives 0 once the book is gone or is no
// spellbook.
int32_t CSpellbookGump::GetBookType() const {
  CWorldObject* book = owner.Get();
  return book && book->IsSpellbook() ? GetSpellbookType(static_cast<CItem*>(book)->graphic) : 0;
}

int32_t CSpellbookGump::SpellCount() const {
  CWorldObject* o = owner.Get();
  if (!o || !o->IsSpellbook()) return 0;
  return std::max(static_cast<const CSpellbook*>(o)->GetSpellCount(), 0);
}

int32_t CSpellbookGump::SpellAt(int32_t index) const {
  CWorldObject* o = owner.Get();
  if (!o || !o->IsSpellbook()) return -1;
  return static_cast<const CSpellbook*>(o)->GetSpellAt(index);
}

int32_t CSpellbookGump::FirstSpellPage() const {
  // Rounds the index up to whole spreads so that spells start on a left page: 8 index pages give
  // 9, and 5 give 7.
  return indexPages + (indexPages % 2 ? 1 : 0) + 1;
}

// pageCount is the number of the last page: 64 spells after 8 index pages give 64 + 9 - 1 = 72.
// CircleSpells relies on the spellCount stored here.
void CSpellbookGump::UpdateCounts() {
  spellCount = SpellCount();
  pageCount = spellCount + FirstSpellPage() - 1;
}

// Returns positions in the book's list, not spell numbers; SpellAt turns them into spells.
std::vector<int32_t> CSpellbookGump::CircleSpells(int32_t circle) const {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < spellCount; ++i) {
    const int32_t id = SpellAt(i);
    if (id > 0 && GetSpellCircle(id) == circle) out.push_back(i);
  }
  return out;
}

// Changes only the page number, and only if the book holds the spell. The pages must be painted
// afterwards for it to show.
void CSpellbookGump::OpenAtLastSpell() {
  UpdateCounts();
  for (int32_t i = 0; i < spellCount; ++i)
    if (g_LastCastSpell >= 0 && SpellAt(i) == g_LastCastSpell) {
      leftPage = MakeOdd(GetSpellCircle(g_LastCastSpell));
      return;
    }
}

// ---- drawing ---------------------------------------------------------------------------

void CSpellbookGump::RenderPages() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  // Cleared before the book is checked, so a window whose book is gone shows no old pages.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  CWorldObject* book = owner.Get();
  if (!book || !book->IsSpellbook()) return;
  const int32_t yOffset = AqBaseline(7);
  const int32_t h9 = AqHeight(9);
  Art(*image, SpanCopyTransparent, background, 0, 0);
  // Counted anew at each repaint, because the tabs and the index below depend on how many spells
  // the book holds now.
  UpdateCounts();
  if (leftPage > 1) Art(*image, SpanCopyTransparent, kPreviousTab, kPreviousTabX, kTabY);
  // The same condition lets NextSpread turn: of 72 pages, left page 69 still has the tab and 71
  // does not.
  if (leftPage + 1 < pageCount) Art(*image, SpanCopyTransparent, kNextTab, kNextTabX, kTabY);
  if (kind == 1)
    for (int32_t k = 0; k < 8; ++k)
      Art(*image, SpanCopyTransparent, 2225 + k, kCircleTabX[k], kCircleTabY);
  const int32_t last = g_LastCastSpell;
  if (leftPage <= indexPages) {
    Text(*image, 100, yOffset + 10, 6, 0, "INDEX", kLeftPage);
    Text(*image, 267, yOffset + 10, 6, 0, "INDEX", kRightPage);
    if (kind == 1) {
      Text(*image, 56, yOffset + 30, 6, 0, CircleName(leftPage), kLeftPage);
      Text(*image, 223, yOffset + 30, 6, 0, CircleName(leftPage + 1), kRightPage);
    }
    int32_t lowest = 0, highest = 0;
    for (int32_t i = 0; i < spellCount; ++i) {
      const int32_t id = SpellAt(i);
      if (i == 0 || id < lowest) lowest = id;
      if (i == 0 || id > highest) highest = id;
    }
    // The left page lists the circle numbered leftPage, the right page the next one.
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t circle = leftPage + side;
      const int32_t x0 = side ? 223 : 56;
      const GumpRect& clip = side ? kRightPage : kLeftPage;
      int32_t line = 46;
      for (int32_t index : CircleSpells(circle)) {
        const int32_t id = SpellAt(index);
        CroppedText(*image, x0, yOffset + line, 9, kTextHue, GetSpellName(id), clip);
        if (id == last) {
          if (side == 0) {
            Art(*image, SpanCopyTransparent, 2221, 184, 2);
            Art(*image, SpanCopyTransparent, 2223, 184, line + 6);
          } else {
            Art(*image, SpanCopyTransparent, 2224, 203, line + 6);
            if (GetSpellCircle(last) == leftPage + 1 && last >= lowest && last <= highest)
              Art(*image, SpanCopyTransparent, 2222, 203, 3);
          }
        }
        // The line step is AqHeight(9), which IndexLineAt divides by; a different step here would
        // make clicks pick the wrong spell.
        line += h9;
      }
    }
    if (kind == 3) {
      Text(*image, 56, 170, 6, 0, "Tithing Points", kLeftPage);
      int32_t tw = 0, th = 0, tb = 0;
      MeasureAsciiText(6, "Tithing Points", tw, th, tb);
      char text[48];
      // Without a player object the points read as 0.
      const int32_t points = g_PlayerObject ? g_PlayerObject->statusValues[0] : 0;
      std::snprintf(text, sizeof text, "Available: %d", points);
      Text(*image, 56, 172 + th, 6, 0, text, kLeftPage);
    }
    return;
  }
  const int32_t first = FirstSpellPage();
  // Turns pages into list positions: with spells from page 9, left page 13 shows positions 4 and
  // 5.
  const int32_t leftIndex = leftPage - first, rightIndex = leftPage - first + 1;
  // A page without a spell, such as the right one after an odd number of spells, gets no spell
  // drawing when SpellAt gives no positive number.
  if (const int32_t s = SpellAt(leftIndex); s > 0) DrawSpellPage(*image, s, false, yOffset);
  if (const int32_t s = SpellAt(rightIndex); s > 0) DrawSpellPage(*image, s, true, yOffset);
}

void CSpellbookGump::DrawSpellPage(GumpImage& image, int32_t spell, bool right, int32_t yOffset) {
  const int32_t base = right ? 223 : 56;
  const GumpRect& clip = right ? kRightPage : kLeftPage;
  if (spell == g_LastCastSpell) {
    if (right) {
      Art(image, SpanCopyTransparent, 2222, 200, 3);
      Art(image, SpanCopyTransparent, 2224, 203, 40);
    } else {
      Art(image, SpanCopyTransparent, 2221, 184, 2);
      Art(image, SpanCopyTransparent, 2223, 184, 40);
    }
  }
  int32_t nameWidth = 0, nh = 0, nb = 0;
  const char* circle = CircleName(GetSpellCircle(spell));
  MeasureAsciiText(9, circle, nameWidth, nh, nb);
  int32_t cx = 0;
  if (right) {
    // Centres the circle name, then limits it: a width of 80 gives 247, cut back to 241. The inner
    // max keeps the upper limit from falling below 223, as std::clamp requires.
    cx = std::clamp((129 - nameWidth) / 2 + 223, 223, std::max(223, 321 - nameWidth));
  } else {
    // On the left page the text starts no further left than the right edge of the previous-page
    // tab.
    cx = std::max((139 - nameWidth) / 2 + 56, ArtWidth(kPreviousTab) + 50);
  }
  if (kind == 1) Text(image, cx, yOffset + 10, 6, 0, circle, clip);
  const int32_t iconW = ArtWidth(iconSizeArt), iconH = ArtHeight(iconSizeArt);
  const int32_t w = iconW + 4;
  const char* name = GetSpellName(spell);
  // Kind 1 puts the wrapped name beside the icon and the initials below it, moved down by the
  // name's height. The other kinds put the name at the top and the full words beside the icon.
  if (kind == 1) {
    const int32_t nameHeight =
        WrappedText(image, base + w + 2, 34, 6, 0, name, (right ? 127 : 137) - w, clip);
    Text(image, base + w + 2, 38 + nameHeight, 8, kTextHue, SpellWordInitials(spell), clip);
  } else {
    if (right) WrappedText(image, 223, 6, 6, 0, name, 109, clip);
    else WrappedText(image, cx, 6, 6, 0, name, 195 - cx, clip);
    Text(image, base + w + 2, 38, 6, kTextHue, GetSpellWords(spell), clip);
  }
  const bool toggled = GetSpellToggleState(spell);
  // The hue index is global state that the hued drawing reads, so it is saved and put back;
  // otherwise a toggled spell's hue would carry over into later drawing.
  const int32_t savedHue = CurrentHueIndex;
  if (toggled) CurrentHueIndex = kIconActiveHue - 1;
  Art(image, toggled ? SpanHue : SpanCopy, GetSpellPageGump(spell), base, 40);
  CurrentHueIndex = savedHue;
  char text[48];
  if (kind == 3) {
    std::snprintf(text, sizeof text, "Tithing Cost:  %d", GetSpellTithingCost(spell));
    Text(image, base, 164, 6, 0, text, clip);
  }
  if (kind != 3 && kind != 5 && kind != 6 && kind != 7) {
    // The icon starts at row 40, so the rule lies 4 rows below it.
    const int32_t ruleY = iconH + 44;
    const int32_t end = right ? 352 : 185;
    // At least 1, so that the loop below moves on even when the art has no width.
    const int32_t ruleW = std::max(ArtWidth(2101), 1);
    const GumpRect ruleClip = Inside(GumpRect{base, 0, end, image.height}, image);
    for (int32_t rx = base; rx < end && Usable(ruleClip); rx += ruleW)
      DrawGumpClipped(SpanCopyTransparent, 2101, ruleClip, rx, ruleY, image.pixels.data(),
                      image.width, image.height);
    Text(image, base, yOffset + iconH + 48, 6, 0, "Reagents:", clip);
    std::string_view reagents = GetSpellReagents(spell);
    int32_t ry = yOffset + iconH + 64;
    // One reagent per line of the string. A single leading space is dropped, and an empty piece
    // takes up no row on the page.
    while (!reagents.empty()) {
      const size_t end = reagents.find('\n');
      std::string_view one = reagents.substr(0, end);
      if (!one.empty() && one.front() == ' ') one.remove_prefix(1);
      if (!one.empty()) {
        Text(image, base, ry, 9, kTextHue, one, clip);
        ry += 14;
      }
      // The last piece has no line break. Without this exit, npos + 1 would wrap to 0, nothing
      // would be removed and the loop would not end.
      if (end == std::string_view::npos) break;
      reagents.remove_prefix(end + 1);
    }
  }
  if (kind != 1) {
    std::snprintf(text, sizeof text, "Mana Cost:  %d", GetSpellManaCost(spell));
    Text(image, base, 178, 6, 0, text, clip);
    std::snprintf(text, sizeof text, "Min. Skill:  %d", GetSpellMinSkill(spell));
    Text(image, base, 192, 6, 0, text, clip);
  }
}

void CSpellbookGump::Draw(const GumpRect& rect) { DrawBookWindow(*this, rect); }

bool CSpellbookGump::HitTest(int32_t px, int32_t py) { return HitFramePixel(*this, px, py); }

// ---- hits ------------------------------------------------------------------------------

int32_t CSpellbookGump::IndexLineAt(int32_t px, int32_t py) const {
  // Lines exist only on index spreads and in rows 10 to 194. The result is a position in the
  // book's list, or -1.
  if (leftPage > indexPages || py <= 9 || py > 194) return -1;
  int32_t circle = 0;
  if (px >= 56 && px <= 195) circle = leftPage;
  else if (px >= 223 && px <= 352) circle = leftPage + 1;
  else return -1;
  // Truncated toward zero: the few pixels above the first line count as it.
  const int32_t line = (py - 48) / AqHeight(9);
  const std::vector<int32_t> spells = CircleSpells(circle);
  // A point below the last listed spell of the circle hits nothing.
  if (line < 0 || line >= int32_t(spells.size())) return -1;
  return spells[size_t(line)];
}

// Gives the spell under a point or -1. Presses and tooltips ask for icons only; a double click
// also accepts a name in the index.
int32_t CSpellbookGump::SpellAtPoint(int32_t px, int32_t py, bool iconsOnly) const {
  if (leftPage <= indexPages) {
    if (iconsOnly) return -1;
    const int32_t index = IndexLineAt(px, py);
    return index >= 0 ? SpellAt(index) : -1;
  }
  const int32_t iw = ArtWidth(iconSizeArt), ih = ArtHeight(iconSizeArt);
  // The bounds follow the icon as DrawSpellPage places it: top at row 40, left edge at 56 or 223.
  if (py < 40 || py > ih + 40) return -1;
  const int32_t first = FirstSpellPage();
  int32_t index = -1;
  if (px > 55 && px <= iw + 56) index = leftPage - first;
  else if (px > 222 && px <= iw + 223) index = leftPage - first + 1;
  if (index < 0) return -1;
  const int32_t spell = SpellAt(index);
  return spell > 0 ? spell : -1;
}

// Tests the place only, not whether the tab is painted, so callers check the page themselves. The
// numbers have to agree with the position RenderPages draws the tab at.
bool CSpellbookGump::OnPreviousTab(int32_t px, int32_t py) const {
  return px >= 50 && px < ArtWidth(kPreviousTab) + 50 && py > 7 &&
         py < ArtHeight(kPreviousTab) + 8;
}

bool CSpellbookGump::OnNextTab(int32_t px, int32_t py) const {
  return px > 320 && px < ArtWidth(kNextTab) + 321 && py > 7 && py < ArtHeight(kNextTab) + 8;
}

// ---- the pointer -----------------------------------------------------------------------

void CSpellbookGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // The handle shows whether the window still exists after BringToFront; if not, no member may be
  // touched.
  GumpHandle self(this);
  pressed = 1;
  pressX = px;
  pressY = py;
  dragAnchorX = px;
  dragAnchorY = py;
  BringToFront(0);
  if (!self.Get()) return;
  // The first press records its time; the second only moves the state to 2 and keeps that time.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = ClockNow();
  }
  // Only a press on a spell icon can start dragging a spell; elsewhere, and on a minimized book,
  // the drag moves the window.
  pressSpell = minimized ? -1 : SpellAtPoint(px, py, true);
}

void CSpellbookGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!pressed) return;
  if (pressSpell > 0) {
    // Up to 4 pixels each way still count as a click, so a slightly unsteady press does not pull
    // out an icon.
    if (std::abs(px - pressX) <= 4 && std::abs(py - pressY) < 5) return;
    const int32_t spell = pressSpell;
    // The book's own press is ended before the icon takes the capture; left set, later moves would
    // still be treated as a drag of the book.
    pressSpell = -1;
    pressed = 0;
    clickState = 0;
    DragOutSpellIcon(spell);
    return;
  }
  MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}

CWideString& CSpellbookGump::GetToolTipString(CWideString& result, int32_t sx, int32_t sy) {
  int32_t px = sx, py = sy;
  ScreenToLocal(px, py);
  result = CWideString();
  const int32_t spell = minimized ? -1 : SpellAtPoint(px, py, true);
  if (spell > 0) {
    CWideString text;
    const int32_t number = GetSpellDescriptionCliloc(spell);
    // A spell without a description gives an empty text and does not fall back on the window's own
    // tooltip below.
    if (number != 0 && LookupGumpText(number, text)) result = text;
    return result;
  }
  CWideString text;
  // -123 and -1 are never looked up and leave the text empty.
  if (toolTipNumber != -123 && toolTipNumber != -1 && LookupGumpText(toolTipNumber, text))
    result = text;
  return result;
}

// ---- turning and clicks ----------------------------------------------------------------

void CSpellbookGump::NextSpread() {
  if (leftPage + 1 >= pageCount) return;
  // Steps of two keep leftPage odd.
  leftPage += 2;
  RenderPages();
  PlayBookSound();
}

void CSpellbookGump::PreviousSpread() {
  // Since leftPage is odd, this stops only at page 1.
  if (leftPage < 2) return;
  leftPage -= 2;
  RenderPages();
  PlayBookSound();
}

void CSpellbookGump::HandleSingleClick(int32_t px, int32_t py) {
  if (minimized) return;
  // Only kind 1 has circle tabs. A click that hits none of them goes on to the page tabs and the
  // index.
  if (kind == 1) {
    int32_t tw = 0, th = 0;
    GetGumpSize(2225, tw, th);
    if (py > 174 && py < 175 + th) {
      int32_t tab = 0;
      const bool spans[8] = {
          57 < px && px < tw + 58,   92 < px && px < tw + 93,   130 <= px && px < tw + 130,
          163 < px && px < tw + 164, 226 < px && px < tw + 227, 260 <= px && px < tw + 260,
          296 < px && px < tw + 297, 331 < px && px < tw + 332};
      // Where two tabs overlap, the right one wins, because later matches overwrite earlier ones.
      for (int32_t k = 0; k < 8; ++k)
        if (spans[k]) tab = k + 1;
      if (tab) {
        leftPage = MakeOdd(tab);
        RenderPages();
        return;
      }
    }
  }
  if (OnPreviousTab(px, py)) {
    PreviousSpread();
    return;
  }
  if (OnNextTab(px, py)) {
    NextSpread();
    return;
  }
  if (leftPage <= indexPages) {
    const int32_t index = IndexLineAt(px, py);
    if (index >= 0) {
      // Opens the spread with the clicked spell: from first page 9, position 5 is page 14, so the
      // left page becomes 13.
      leftPage = MakeOdd(FirstSpellPage() + index);
      RenderPages();
    }
  }
}

void CSpellbookGump::HandleDoubleClick(int32_t px, int32_t py) {
  if (minimized) {
    Restore();
    return;
  }
  // Jumps to the first spread; when already there, the click is treated like one anywhere else on
  // the page.
  if (OnPreviousTab(px, py) && leftPage > 1) {
    leftPage = 1;
    RenderPages();
    PlayBookSound();
    return;
  }
  if (OnNextTab(px, py)) {
    // Jumps to the last spread: 72 pages give left page 71. The lower limit of 1 covers a page
    // count of 0, which MakeOdd would turn into -1.
    leftPage = std::max(MakeOdd(pageCount), 1);
    RenderPages();
    PlayBookSound();
    return;
  }
  const int32_t spell = SpellAtPoint(px, py, false);
  if (spell <= 0) return;
  // Casting may close this window, so the handle is checked before the book is minimized and
  // repainted.
  GumpHandle self(this);
  CastSpell(spell, 0, true);
  if (!self.Get()) return;
  Minimize();
  RenderPages();
}

// ---- the world model's calls -----------------------------------------------------------

CGump* CreateSpellbookWindow(CWorldObject* book) {
  // The cast to CItem below relies on this check. The constructor links the new window itself, so
  // the caller need not.
  if (!book || !book->IsSpellbook()) return nullptr;
  return new CSpellbookGump(-1, -1, static_cast<CItem*>(book));
}

// A null window or one of another class is ignored, so the cast is made only for a spellbook
// window.
void RefreshSpellbookWindow(CGump* window) {
  if (window && window->IsSpellbookGump()) static_cast<CSpellbookGump*>(window)->RenderPages();
}

// Repaints each open book whose object is of this type now; a window whose book is gone counts as
// type 0.
void RedrawSpellbookWindowsOfType(int32_t bookType) {
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->IsSpellbookGump() && static_cast<CSpellbookGump*>(g)->GetBookType() == bookType)
      static_cast<CSpellbookGump*>(g)->RenderPages();
}

// Does not repaint; call RefreshSpellbookWindow afterwards to show the new spread.
void OpenSpellbookAtLastSpell(CGump* window) {
  if (window && window->IsSpellbookGump()) static_cast<CSpellbookGump*>(window)->OpenAtLastSpell();
}
