/*
 * Runs the buttons of a window: mouse events change a button's state and call its callback, and
 * drawing picks an art from that state. Press and release go through Fire, which hands the parent
 * window to the callback. A callback may destroy the window and the button with it, so code after
 * Fire touches members only when it returned true. The caption button draws art and text into its
 * own image, renders that again only when its look changes, and copies it to the screen on each
 * visible draw.
 */
#include "ui/button.h"

#include <algorithm>

#include "core/cliloc.h"
#include "ui/draw.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "ui/cursor.h"

void DeleteGump(CGump* gump) {
  if (gump && IsValidObject(gump)) delete gump;
}

namespace {
int32_t ButtonWidth(int32_t normalArt, int32_t pressedArt, int32_t& height) {
  int32_t w = 0, h = 0;
  // Art 0 means there is none, so the size then comes from the pressed art.
  GetGumpSize(normalArt != 0 ? normalArt : pressedArt, w, h);
  height = h;
  return w;
}

// Draws an art at the gump's screen place, hued grey when asked.
void DrawButtonArt(int32_t art, int32_t x, int32_t y, const GumpRect& clip, bool grey) {
  if (art == 0) return;
  SpanOp op = SpanCopyTransparent;
  if (grey) {
    // SpanHueGump reads this global, which holds the hue number less one, here 959. It is not put
    // back afterwards, so the next hued drawing has to set its own.
    CurrentHueIndex = kDisabledButtonHue - 1;
    op = SpanHueGump;
  }
  DrawGumpToScreen(op, art, x, y, clip);
}
}  // namespace

CButtonGump::CButtonGump(int32_t x_, int32_t y_, int32_t, int32_t kind_, int32_t initialState,
                         ButtonCallback callback_, int32_t normalArt, int32_t pressedArt_,
                         int32_t minimizedStateButton)
    : CGump(x_, y_, 0, nullptr, 2, 0, 0) {
  debugName = "Button gump";
  width = ButtonWidth(normalArt, pressedArt_, height);
  rowStride = width;
  kind = kind_;
  currentFrame = initialState;
  callback = callback_;
  artId = normalArt;
  pressedArt = pressedArt_;
  minimized = minimizedStateButton != 0 ? 1 : 0;
  minimizedWidth = width;
  minimizedHeight = height;
}

CButtonGump::CButtonGump(RectangleForm, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t, int32_t kind_, int32_t initialState, ButtonCallback callback_,
                         int32_t minimizedStateButton)
    : CGump(left, top, 0, nullptr, 2, 0, 0) {
  debugName = "Button gump";
  // Both edges belong to the button: left 10 and right 20 make 11 pixels, which the next line
  // rounds up to 12. Reversed bounds give 0.
  width = std::max(0, right - left + 1);
  width += width & 1;
  height = std::max(0, bottom - top + 1);
  rowStride = width;
  kind = kind_;
  currentFrame = initialState;
  callback = callback_;
  artId = 0;
  minimized = minimizedStateButton != 0 ? 1 : 0;
  minimizedWidth = width;
  minimizedHeight = height;
  // No art to test: the whole rectangle is the hot area.
  pixelExactHit = 0;
}

CButtonGump::~CButtonGump() = default;

bool CButtonGump::Fire() {
  // The handles are taken before the callback runs, because afterwards neither this button nor its
  // window may still exist.
  GumpHandle self(this);
  CGump* const owner = parent;
  GumpHandle ownerHandle(owner);
  // Stored first, so the callback can already read from its window which button was pressed.
  if (storeId && owner) owner->pressedButtonId = idValue;
  if (callback) callback(owner);
  // The usual close callback takes the window and this button with it.
  return self.Get() != nullptr && (owner == nullptr || ownerHandle.Get() != nullptr);
}

void CButtonGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  if (parent) {
    parent->repeatCounter = 0;
    // The window learns where its button was pressed, in its own
    // coordinates (a resize frame starts from that point).
    parent->pressX = x + px;
    parent->pressY = y + py;
    if (!parent->IsMahjongJournalGump()) {
      GumpHandle self(this);
      parent->BringToFront(0);
      // Raising the window may have destroyed this button, so its members are checked for before
      // they are touched again.
      if (!self.Get()) return;
    }
  }
  // Set for a disabled button too; HandleMouseTick tests disabled separately.
  held = 1;
  if (disabled) return;
  switch (kind) {
    case kPush:
      SetState(1);
      break;
    case kAutoRepeat:
      SetState(1);
      // Fires at once on the press. If that destroyed the button, the countdown must not be
      // written.
      if (!Fire()) return;
      repeatCountdown = 5;
      break;
    default:
      break;
  }
}

void CButtonGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = 0;
  if (parent) parent->repeatCounter = 0;
  SetCapturedGump(nullptr);
  if (disabled) return;
  switch (kind) {
    case kPush:
      // The state goes back up before the callback, since the button may be gone after it.
      SetState(0);
      Fire();
      break;
    case kToggle: {
      // Switched before Fire, so the callback sees the new state.
      SetState(State() == 0 ? 1 : 0);
      CGump* const owner = parent;
      if (!Fire()) return;
      // Reached only when Fire returned true, which means that a non-null owner is still alive.
      if (owner) owner->HandleChildChanged(this);
      break;
    }
    case kAutoRepeat:
      // Releasing only lifts the button; its callbacks ran on the press and on the ticks.
      SetState(0);
      break;
    default:
      break;
  }
}

void CButtonGump::HandleRightButtonDown(int32_t px, int32_t py) {
  if (parent) parent->HandleRightButtonDown(px, py);
}

void CButtonGump::HandleRightButtonUp(int32_t px, int32_t py) {
  if (parent) parent->HandleRightButtonUp(px, py);
}

void CButtonGump::HandleMouseOver(int32_t, int32_t) {
  hovered = 1;
  ResetCursorForKind(0);
}

void CButtonGump::HandleMouseLeave() { hovered = 0; }

void CButtonGump::HandleMouseTick() {
  // A disabled button absorbs its presses, held ones included: it never
  // repeats.
  if (!held || kind != kAutoRepeat || disabled) return;
  // The press sets the countdown to 5, so five ticks pass without firing; the sixth and each later
  // tick fire while the button is held.
  if (repeatCountdown > 0) {
    --repeatCountdown;
    return;
  }
  Fire();
}

void CButtonGump::Update() {
  ++blinkCounter;
  blinkOn = 0;
  // With period 10 and duty 1, updates 1 to 10 are off, 11 and 12 are on, and the twelfth also
  // resets the counter: a cycle of 12.
  if (blinkCounter > blinkPeriod) {
    blinkOn = 1;
    if (blinkCounter > blinkPeriod + blinkDuty) blinkCounter = 0;
  }
}

bool CButtonGump::HitTest(int32_t px, int32_t py) {
  if (!visible) return false;
  // Coordinates are relative to the button. This must precede the pixel lookup, which then gets
  // only points within the button's size.
  if (px < 0 || py < 0 || px >= width || py >= height) return false;
  if (!pixelExactHit || selfDrawn) return true;
  // A button without a normal art takes its size from the pressed art, so
  // that art's pixels are the ones tested (art 0 is no part of the button).
  return GetGumpPixel(artId != 0 ? artId : pressedArt, px, py) != 0;
}

void CButtonGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  // In a minimised window only the buttons made for that look are drawn.
  if (parent && parent->minimized && !IsMinimizedStateButton()) return;
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  if (!RectsOverlapStrict(GumpRect{sx, sy, sx + width, sy + height}, rect)) return;
  if (selfDrawn) {
    // Uses the button's own image for the current state and draws nothing when there is none.
    if (const GumpImage* image = FrameImage(State())) {
      BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
                   image->height, sx, sy, rect);
    }
    return;
  }
  // The pressed state wins over hover and blink, so a checked toggle keeps its pressed art under
  // the pointer.
  if (State() == 1) {
    DrawButtonArt(pressedArt, sx, sy, rect, disabled != 0);
    return;
  }
  if (hovered && hoverArt != 0 && !disabled) {
    DrawButtonArt(hoverArt, sx, sy, rect, false);
  } else if (artId == 0) {
    return;
  } else if (blinkOn && blinkArt != 0) {
    DrawButtonArt(blinkArt, sx, sy, rect, false);
  } else {
    DrawButtonArt(artId, sx, sy, rect, disabled != 0);
  }
}

// ---- caption button ---------------------------------------------------------------

namespace {
// Selects a Unicode font for a scope and restores the previous one.
class UnicodeFontScope {
 public:
  // The member is initialised before the body selects the new font, so it holds the one to
  // restore.
  explicit UnicodeFontScope(int32_t font) : previous_(GetUnicodeFontIndex()) {
    SelectUnicodeFont(font);
  }
  ~UnicodeFontScope() { SelectUnicodeFont(previous_); }
  // A copy would restore the font a second time when destroyed.
  UnicodeFontScope(const UnicodeFontScope&) = delete;
  UnicodeFontScope& operator=(const UnicodeFontScope&) = delete;

 private:
  int32_t previous_;
};
}  // namespace

CCaptionButtonGump::CCaptionButtonGump(int32_t x_, int32_t y_, int32_t ignored, int32_t kind_,
                                       int32_t initialState, ButtonCallback callback_,
                                       int32_t normalArt, int32_t pressedArt_,
                                       int32_t minimizedStateButton)
    : CButtonGump(x_, y_, ignored, kind_, initialState, callback_, normalArt, pressedArt_,
                  minimizedStateButton) {
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(normalArt, w, h);
  // The image that Draw renders into, as large as the normal art.
  SetFrameImage(0, w, h);
  captionColor = 1;
  blinkPeriod = 10;
  blinkDuty = 5;
}

CCaptionButtonGump::~CCaptionButtonGump() = default;

void CCaptionButtonGump::SetCaption(const char16_t* text) {
  caption.AssignWide(text);
  UnicodeFontScope font(1);
  const std::u16string_view view(caption.CStr() ? caption.CStr() : u"", size_t(caption.Length()));
  const int32_t textWidth = MeasureUnicodeString(view);
  // Width 100 and text width 41 put the caption at x = 29; height 22 puts it at y = 2. Text wider
  // than the button starts at 0 and runs past the right edge.
  captionX = (width - textWidth) / 2;
  captionY = (height - 16) / 2 - 1;
  if (captionX <= 0) captionX = 0;
  if (captionY <= 0) captionY = 0;
}

void CCaptionButtonGump::SetCaptionCliloc(int32_t messageNumber) {
  CWideString text;
  GetClilocString(text, messageNumber, 0, 0);
  SetCaption(text.CStr() ? text.CStr() : u"");
}

void CCaptionButtonGump::Update() {
  if (blinkArt == 0) {
    blinkOn = 0;
    // Keeps the counter full, so the first update after a blink art is set turns blinking on at
    // once.
    blinkCounter = blinkPeriod;
    return;
  }
  ++blinkCounter;
  // With period 10 and duty 5, blinking stays on for 6 updates and off for 11, as the switching
  // update counts towards the new phase.
  if (!blinkOn && blinkCounter > blinkPeriod) {
    blinkCounter = 0;
    blinkOn = 1;
  } else if (blinkOn && blinkCounter > blinkDuty) {
    blinkCounter = 0;
    blinkOn = 0;
  }
}

void CCaptionButtonGump::Draw(const GumpRect& rect) {
  GumpImage* image = FrameImage(0);
  if (!visible || !image) return;
  // Lasts until the function returns, so the caption is drawn in the font SetCaption measured
  // with.
  UnicodeFontScope font(1);
  GumpHandle self(this);
  // Blinking advances with each draw. Update is virtual, hence the check that the button still
  // exists afterwards.
  Update();
  if (!self.Get()) return;
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  if (!RectsOverlapStrict(GumpRect{sx, sy, sx + image->width, sy + image->height}, rect)) return;
  // Blinking shows the hover look, so blinkArt only switches it on here and its picture is not
  // drawn.
  const uint8_t look = State() == 1                            ? kPressedLook
                       : ((hovered || blinkOn) && hoverArt != 0) ? kHoverLook
                                                                 : kNormalLook;
  if (look != renderedLook) {
    // Recorded even when the look has no art; the image then keeps what was rendered before.
    renderedLook = look;
    const int32_t art = look == kPressedLook ? pressedArt : look == kHoverLook ? hoverArt : artId;
    if (art != 0) {
      ++renderCount_;
      // Clears the previous look; pixels left at 0 stay transparent in the final copy.
      std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
      const GumpRect whole{0, 0, image->width, image->height};
      DrawGumpClipped(SpanCopyTransparent, art, whole, 0, 0, image->pixels.data(), image->width,
                      image->height);
      const std::u16string_view text(caption.CStr() ? caption.CStr() : u"",
                                     size_t(caption.Length()));
      // The caption moves down two pixels while pressed. The hover and pressed looks replace
      // captionColor with a fixed colour.
      const int32_t ty = look == kPressedLook ? captionY + 2 : captionY;
      const uint16_t colour = look == kNormalLook ? uint16_t(captionColor) : uint16_t(0x7FE0);
      DrawUnicodeText(image->pixels.data(), image->width, text, captionX, ty, colour, whole);
    }
  }
  BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
               image->height, sx, sy, rect);
}
