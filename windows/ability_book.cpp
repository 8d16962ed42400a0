/*
 * Draws a two-page book of combat abilities into an off-screen frame image and turns pointer input
 * over it into page turns, ability activation and draggable icons. The state that ties it together
 * is leftPage, the odd number of the left page shown: changing it has no visible effect until
 * RenderPages repaints the frame. Index spreads come first, then one spread per ability. The hit
 * tests repeat the coordinates used for painting, so a layout change has to be made in both. A
 * press records what was hit, and the captured moves that follow decide between dragging out an
 * icon and moving the book.
 */
#include "windows/ability_book.h"

#include <algorithm>
#include <cctype>

#include "core/clock.h"
#include "core/window_state.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/game_windows.h"
#include "windows/icons.h"
#include "windows/paged_window.h"
#include "windows/spellbook.h"
#include "world/abilities.h"
#include "world/world_objects.h"

namespace {

constexpr int32_t kTextHue = 648;
// The horizontal edges of both pages return as literals in AbilityAtIndexLine (56 to 199 and 218
// to 361), so a column moved here must be moved there too.
constexpr GumpRect kLeftPage{56, 5, 199, 199};
constexpr GumpRect kRightPage{218, 5, 361, 199};

// The result can be inverted when the image is smaller than the page, which is why callers test it
// with Usable before drawing.
GumpRect Inside(const GumpRect& r, const GumpImage& image) {
  return GumpRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, int32_t(image.width)),
                  std::min(r.bottom, int32_t(image.height))};
}
bool Usable(const GumpRect& r) { return r.right > r.left && r.bottom > r.top; }

void Art(GumpImage& image, SpanOp op, int32_t art, int32_t x, int32_t y) {
  DrawGump(op, art, x, y, image.pixels.data(), image.width, image.height);
}
void Text(GumpImage& image, int32_t x, int32_t baseline, int32_t font, int32_t hue,
          std::string_view text, const GumpRect& clip, bool cropped) {
  const GumpRect c = Inside(clip, image);
  if (!Usable(c)) return;
  if (cropped) DrawAsciiTextCropped(x, baseline, font, hue, text, image.pixels.data(), image.width, c);
  else DrawAsciiText(x, baseline, font, hue, text, image.pixels.data(), image.width, c);
}
void Wrapped(GumpImage& image, int32_t x, int32_t y, std::string_view text, int32_t width,
             const GumpRect& clip) {
  const GumpRect c = Inside(clip, image);
  if (!Usable(c) || width <= 0) return;
  DrawAsciiTextWrapped(x, y, 6, 0, text, width, image.pixels.data(), image.width, c, 0, 14, false);
}

// "Aq" pairs a capital with a descender, so the height spans a full text line. Painting and hit
// testing both take their row pitch from here, which keeps index rows and clicks in step.
void Measure9(int32_t& baseline, int32_t& height) {
  int32_t w = 0, h = 0, b = 0;
  MeasureAsciiText(9, "Aq", w, h, b);
  baseline = b;
  height = std::max(h, 1);  // a font without the glyphs never divides by zero
}

// The icon of ability 1 stands for the size of them all, so hit areas do not change with the
// ability shown.
void IconSize(int32_t& w, int32_t& h) { GetGumpSize(GetAbilityIconGump(1), w, h); }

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

// Matches the tab painted at (50, 8): a 30 pixel wide tab is hit from x 50 to 79. It does not look
// at whether the tab is currently painted, so callers check the page themselves.
bool OnPreviousTab(int32_t x, int32_t y) {
  return x >= 50 && x < ArtWidth(CSpellbookGump::kPreviousTab) + 50 && y > 7 &&
         y < ArtHeight(CSpellbookGump::kPreviousTab) + 8;
}
bool OnNextTab(int32_t x, int32_t y) {
  return x > 320 && x < ArtWidth(CSpellbookGump::kNextTab) + 321 && y > 7 &&
         y < ArtHeight(CSpellbookGump::kNextTab) + 8;
}

CGump* CreateAbilityBook(const GumpCreateRequest& request) {
  return new CCombatAbilityBookGump(request.x, request.y);
}

}  // namespace

// Graphic 0 means no weapon. A graphic without a tile entry gives an empty string.
std::string AbilityWeaponText(int32_t graphic) {
  if (graphic == 0) return "bare hands";
  std::string name;
  if (const StaticTileEntry* tile = GetStaticTileEntry(graphic)) {
    // The search is bounded by the array size, so a name that fills the whole field without a
    // terminator is still read correctly.
    const char* end = std::find(tile->name, tile->name + sizeof tile->name, '\0');
    name.assign(tile->name, end);
  }
  bool start = true;
  // Raises the first letter of each word, so "war axe" becomes "War Axe"; other letters stay as
  // they are. The unsigned char casts matter because islower and toupper are undefined for
  // negative values.
  for (char& c : name) {
    if (start && std::islower(static_cast<unsigned char>(c)))
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    start = c == ' ' || c == '\n' || c == '-' || c == '[';
  }
  return name;
}

// Here 1 means primary and any other value secondary. An icon of that kind already on screen is
// reused, so dragging again does not add a second one.
CGump* DragOutAbilityIcon(int32_t which) {
  CAbilityIconGump* icon = nullptr;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->IsAbilityIconGump() && (static_cast<CAbilityIconGump*>(g)->which == 1) == (which == 1))
      icon = static_cast<CAbilityIconGump*>(g);
  if (icon) {
    icon->BringToFront(0);
  } else {
    int32_t mx = 0, my = 0;
    GetMousePosition(mx, my);
    icon = new CAbilityIconGump(mx - 20, my - 20, which);
    icon->Link(nullptr);
  }
  // The icon is put into the state of a press at its centre and given the capture, so the drag
  // begun on the book carries on with the icon.
  icon->pressed = 1;
  icon->dragAnchorX = icon->width / 2;
  icon->dragAnchorY = icon->height / 2;
  SetCapturedGump(icon);
  return icon;
}

void RegisterCombatAbilityBook() {
  RegisterGumpCreator(GumpFactoryRow::kCombatAbilityBook, &CreateAbilityBook);
}

// ---- building --------------------------------------------------------------------------

CCombatAbilityBookGump::CCombatAbilityBookGump(int32_t x_, int32_t y_) {
  debugName = "combat ability book gump";
  background = kArt;
  artId = kArt;
  pageCount = kPages;
  int32_t w = 0, h = 0;
  GetGumpSize(kArt, w, h);
  width = w;
  height = h + 20;
  rowStride = width;
  // Sizes are raised to at least 1 so that missing art does not ask for an empty image.
  SetFrameImage(0, std::max(width, 1), std::max(height, 1));
  int32_t mw = 0, mh = 0;
  GetGumpSize(kMinimizedArt, mw, mh);
  minimizedWidth = mw;
  minimizedHeight = mh;
  if (GumpImage* small = SetFrameImage(1, std::max(mw, 1), std::max(mh, 1)))
    Art(*small, SpanCopyTransparent, kMinimizedArt, 0, 0);
  // An x of -1 asks for centring and replaces y as well: a book 400 wide on a screen 800 wide
  // lands at x 200.
  if (x_ == -1) {
    x_ = (GetScreenWidth() - width) / 2;
    y_ = (GetScreenHeight() - height) / 2;
  }
  x = normalX = minimizedX = x_;
  y = normalY = minimizedY = y_;
  // Must be set before RenderPages, which picks the spread from it.
  leftPage = 1;
  minimizeButton = new CButtonGump(CButtonGump::RectangleForm{}, 3, 100, 21, 118, 0,
                                   CButtonGump::kPush, 0, &MinimizeBookWindow, 0);
  minimizeButton->Link(this);
  RenderPages();
  PlayBookSound();
  Link(nullptr);
}

CCombatAbilityBookGump::~CCombatAbilityBookGump() { PlayBookSound(); }

// ---- drawing ---------------------------------------------------------------------------

void CCombatAbilityBookGump::RenderPages() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  int32_t yOffset = 0, h9 = 1;
  Measure9(yOffset, h9);
  int32_t iw = 0, ih = 0;
  IconSize(iw, ih);
  // The background is copied with transparency, so without this clearing, pixels of the previous
  // spread would show through.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  Art(*image, SpanCopyTransparent, kArt, 0, 0);
  if (leftPage > 1) Art(*image, SpanCopyTransparent, CSpellbookGump::kPreviousTab, 50, 8);
  if (leftPage + 1 < pageCount) Art(*image, SpanCopyTransparent, CSpellbookGump::kNextTab, 321, 8);
  if (leftPage <= kIndexPages) {
    // Each index spread lists 13 abilities, nine on the left and four on the right above the two
    // icons. With leftPage 3, k is 1: abilities 14 to 22 go left and 23 to 26 right.
    const int32_t k = (leftPage - 1) / 2;
    Text(*image, 100, yOffset + 10, 6, 0, "INDEX", kLeftPage, false);
    Text(*image, 262, yOffset + 10, 6, 0, "INDEX", kRightPage, false);
    for (int32_t i = 0; i < 9 && 13 * k + 1 + i <= kAbilityCount; ++i)
      Text(*image, 56, yOffset + 41 + i * h9, 9, kTextHue, GetAbilityName(13 * k + 1 + i),
           kLeftPage, true);
    for (int32_t i = 0; i < 4 && 13 * k + 10 + i <= kAbilityCount; ++i)
      Text(*image, 218, yOffset + 41 + i * h9, 9, kTextHue, GetAbilityName(13 * k + 10 + i),
           kRightPage, true);
    Art(*image, SpanCopy, GetPrimaryAbilityIconGump(), 218, 105);
    // The text starts 6 pixels past the icon and its width shrinks with the icon: for iw 44 it
    // runs from 268 for 93 pixels and ends at the page edge, 361.
    Wrapped(*image, iw + 224, 105, "Primary Ability Icon", 137 - iw, kRightPage);
    Art(*image, SpanCopy, GetSecondaryAbilityIconGump(), 218, 150);
    Wrapped(*image, iw + 224, 150, "Secondary Ability Icon", 137 - iw, kRightPage);
    return;
  }
  // Inverse of the jump in HandleSingleClick: leftPage 7 gives ability 1 and leftPage 11 gives
  // ability 3.
  const int32_t a = (leftPage - 6) / 2 + 1;
  Wrapped(*image, iw + 62, 29, GetAbilityName(a), 137 - iw, kLeftPage);
  Art(*image, SpanCopy, GetAbilityIconGump(a), 56, 35);
  // The rule art is tiled across the page and cut at x 189. A width of at least 1 keeps the loop
  // advancing if the art has no size.
  const int32_t ruleW = std::max(ArtWidth(2101), 1);
  const GumpRect ruleClip = Inside(GumpRect{56, 0, 189, image->height}, *image);
  for (int32_t rx = 56; rx < 189 && Usable(ruleClip); rx += ruleW)
    DrawGumpClipped(SpanCopyTransparent, 2101, ruleClip, rx, ih + 39, image->pixels.data(),
                    image->width, image->height);
  int32_t weapons[kMaxWeaponsPerAbility] = {};
  // Capped at the array size, since the loops below index weapons by this count. The first six go
  // left; the seventh, weapons[6], opens the right page.
  const int32_t count = std::min(GetWeaponsWithAbility(a, weapons), kMaxWeaponsPerAbility);
  for (int32_t n = 1; n <= std::min(count, 6); ++n)
    Text(*image, 56, 85 + n * (h9 + 2), 9, kTextHue, AbilityWeaponText(weapons[n - 1]), kLeftPage,
         false);
  if (leftPage + 1 <= pageCount)
    for (int32_t n = 1; n + 6 <= count; ++n)
      Text(*image, 218, 20 + n * (h9 + 2), 9, kTextHue, AbilityWeaponText(weapons[n + 5]),
           kRightPage, false);
}

void CCombatAbilityBookGump::Draw(const GumpRect& rect) { DrawBookWindow(*this, rect); }

bool CCombatAbilityBookGump::HitTest(int32_t px, int32_t py) { return HitFramePixel(*this, px, py); }

// ---- hits ------------------------------------------------------------------------------

int32_t CCombatAbilityBookGump::AbilityAtIndexLine(int32_t px, int32_t py) const {
  if (leftPage > kIndexPages || py <= 4 || py >= 200) return -1;
  int32_t yOffset = 0, h9 = 1;
  Measure9(yOffset, h9);
  const int32_t line = (py - 43) / h9;  // truncated toward zero
  int32_t number = -1;
  if (px >= 56 && px <= 199) {
    if (line < 0 || line > 8) return -1;
    number = line;
  } else if (px >= 218 && px <= 361) {
    if (line < 0 || line > 3) return -1;
    number = line + 9;
  } else {
    return -1;
  }
  // Same numbering as RenderPages: the third row on the right of leftPage 3 is 11 + 13 + 1 = 25.
  // Rows past the last ability give -1.
  const int32_t ability = number + 13 * ((leftPage - 1) / 2) + 1;
  return ability >= 1 && ability <= kAbilityCount ? ability : -1;
}

// Returns 1 for the primary icon, 2 for the secondary and 0 for neither. DragOutAbilityIcon takes
// the same numbers.
int32_t CCombatAbilityBookGump::IconKindAt(int32_t px, int32_t py) const {
  if (leftPage > kIndexPages) return 0;
  int32_t iw = 0, ih = 0;
  IconSize(iw, ih);
  if (px < 218 || px > iw + 218) return 0;
  if (py > 104 && py <= ih + 105) return 1;
  if (py >= 150 && py <= ih + 150) return 2;
  return 0;
}

// ---- the pointer -----------------------------------------------------------------------

void CCombatAbilityBookGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  GumpHandle self(this);
  pressed = 1;
  pressX = px;
  pressY = py;
  dragAnchorX = px;
  dragAnchorY = py;
  BringToFront(0);
  // The handle tells whether the book still exists after BringToFront; if not, no member may be
  // touched.
  if (!self.Get()) return;
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = ClockNow();
  }
  // Remembered now because the pointer may have left the icon by the time the drag threshold is
  // passed. A minimized book shows no icons, so it can only be moved.
  pressIcon = minimized ? 0 : IconKindAt(px, py);
}

void CCombatAbilityBookGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!pressed) return;
  if (pressIcon != 0) {
    // An icon comes loose after 5 pixels on either axis; a move of 4 right and 4 down still counts
    // as holding still.
    if (std::abs(px - pressX) <= 4 && std::abs(py - pressY) < 5) return;
    const int32_t which = pressIcon;
    // The press is cleared before the icon takes the capture, so the book neither moves nor keeps
    // a pending click from it.
    pressIcon = 0;
    pressed = 0;
    clickState = 0;
    DragOutAbilityIcon(which);
    return;
  }
  MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}

void CCombatAbilityBookGump::HandleMouseTick() {
  GumpHandle self(this);
  CBookGump::HandleMouseTick();
  if (!self.Get()) return;
  // Reset on every tick, so the tip goes away once the pointer leaves an icon. Ability pages show
  // the description, index pages the name of the current primary or secondary ability.
  toolTipNumber = -1;
  if (minimized) return;
  int32_t mx = 0, my = 0;
  GetMousePosition(mx, my);
  ScreenToLocal(mx, my);
  int32_t iw = 0, ih = 0;
  IconSize(iw, ih);
  if (leftPage > kIndexPages) {
    if (mx > 55 && mx <= iw + 56 && my > 34 && my <= ih + 35)
      toolTipNumber = GetAbilityDescriptionCliloc((leftPage - 6) / 2 + 1);
  } else if (mx > 217 && mx <= iw + 218) {
    if (my > 104 && my <= ih + 105) toolTipNumber = GetAbilityNameCliloc(GetPrimaryAbility());
    else if (my >= 150 && my <= ih + 150)
      toolTipNumber = GetAbilityNameCliloc(GetSecondaryAbility());
  }
}

// ---- turning and clicks ----------------------------------------------------------------

void CCombatAbilityBookGump::NextSpread() {
  if (leftPage + 1 >= pageCount) return;
  leftPage += 2;
  RenderPages();
  PlayBookSound();
}

void CCombatAbilityBookGump::PreviousSpread() {
  if (leftPage < 2) return;
  leftPage -= 2;
  RenderPages();
  PlayBookSound();
}

void CCombatAbilityBookGump::HandleSingleClick(int32_t px, int32_t py) {
  if (minimized) return;
  // The tabs are tested before the index because the areas share columns, so a tab wins where they
  // meet.
  if (OnPreviousTab(px, py)) {
    PreviousSpread();
    return;
  }
  if (OnNextTab(px, py)) {
    NextSpread();
    return;
  }
  if (leftPage <= kIndexPages) {
    const int32_t a = AbilityAtIndexLine(px, py);
    if (a > 0) {
      // Ability 1 opens at page 7, and each further ability two pages later.
      leftPage = 2 * a + 5;
      RenderPages();
    }
  }
}

void CCombatAbilityBookGump::HandleDoubleClick(int32_t px, int32_t py) {
  if (minimized) {
    Restore();
    return;
  }
  if (OnPreviousTab(px, py) && leftPage > 1) {
    leftPage = 1;
    RenderPages();
    PlayBookSound();
    return;
  }
  if (OnNextTab(px, py)) {
    // The same last spread at which NextSpread stops.
    leftPage = pageCount - 1;
    RenderPages();
    PlayBookSound();
    return;
  }
  switch (IconKindAt(px, py)) {
    case 1: ActivateAbility(GetPrimaryAbility()); break;
    case 2: ActivateAbility(GetSecondaryAbility()); break;
    default: break;
  }
}

// Repaints an open book so that it shows the current primary and secondary icons, which are read
// only while rendering. Null and other kinds of gump are ignored.
void RefreshCombatAbilityBook(CGump* book) {
  if (book && book->IsCombatAbilityBookGump())
    static_cast<CCombatAbilityBookGump*>(book)->RenderPages();
}
