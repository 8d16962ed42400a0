/*
 * Builds three small gumps whose picture is composed once, in the constructor, into frame image 0
 * and is only blitted afterwards. The picture's and the sign's Draw turn the gump's origin into
 * screen coordinates and skip the blit when the image misses the redraw rectangle. For the sign
 * and the message box, button down stores an anchor, captured moves shift the gump by the distance
 * from it, and button up ends the drag and the capture. The message box also takes the keyboard
 * focus while it exists: its constructor remembers the earlier holder and its destructor gives the
 * focus back.
 */
#include "ui/simple_gumps.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/window_state.h"
#include "core/text.h"
#include "core/session.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "ui/cursor.h"
#include "ui/sprite.h"

// ---- picture --------------------------------------------------------------------------

CDumbGump::CDumbGump(int32_t x_, int32_t y_, int32_t, int32_t width_, int32_t height_,
                     int32_t staticArtId_, const uint16_t* pixels, int32_t gumpArt)
    : CGump(x_, y_, 0, nullptr, 1, width_, height_) {
  debugName = "dumb gump";
  artId = 0;
  minimized = 0;
  staticArtId = staticArtId_;
  rowStride = width;
  if (GumpImage* image = SetFrameImage(0, width, height)) {
    // The copy is sized by the image, not by the caller's buffer, so a shorter `pixels` would be
    // read past its end.
    if (pixels) std::memcpy(image->pixels.data(), pixels, image->pixels.size() * sizeof(uint16_t));
    if (gumpArt != -1)
      DrawGump(SpanCopy, gumpArt, 0, 0, image->pixels.data(), image->width, image->height);
  }
}

CDumbGump::~CDumbGump() = default;

void CDumbGump::Draw(const GumpRect& rect) {
  const GumpImage* image = FrameImage(0);
  // The frame image is needed even when the static art is drawn, because its size decides the
  // overlap test below.
  if (!visible || !image) return;
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  if (!RectsOverlapStrict(GumpRect{sx, sy, sx + image->width, sy + image->height}, rect)) return;
  if (drawStaticArt) {
    // The sides are checked before the picture is made: its constructor takes 16-bit sides, and a
    // larger value would be cut by the casts.
    const auto* art = static_cast<const ArtRleImage*>(GetArtImage(staticArtId));
    if (!art || art->width <= 0 || art->height <= 0 || art->width > kMaxGumpImageSide ||
        art->height > kMaxGumpImageSide)
      return;
    // The art is decoded into a picture of its own and blitted like an
    // image, so it lands on the screen through the redraw's pieces.
    GumpImage picture(uint16_t(art->width), uint16_t(art->height));
    // The blitter draws into one shared target. It is pointed at the local picture and put back
    // before anything else is drawn; leaving between the two calls would send later blits into a
    // dead buffer.
    const BlitTarget saved = GetBlitTarget();
    SetBlitTarget(picture.pixels.data(), picture.width, picture.height);
    BlitRleImageClipped(SpanCopy, art, GumpRect{0, 0, picture.width, picture.height}, 0, 0);
    SetBlitTarget(saved.base, saved.pitch, saved.height);
    BlitToScreen(SpanCopyTransparent, picture.pixels.data(), picture.width, picture.width,
                 picture.height, sx, sy, rect);
    return;
  }
  BlitToScreen(translucent ? SpanTranslucentTransparent : SpanCopyTransparent,
               image->pixels.data(), image->width, image->width, image->height, sx, sy, rect);
}

// ---- sign -------------------------------------------------------------------------------

CSignGump::CSignGump(int32_t x_, int32_t y_, int32_t art, std::string_view, std::string_view text,
                     CWorldObject* owner_)
    : CGump(x_, y_, 0, owner_, 1, 0, 0) {
  debugName = "sign gump";
  artId = art;
  // The sign has no size of its own: the art gives it, and the image, the clip and the hit test
  // follow from it.
  GetGumpSizeCapped(art, width, height);
  rowStride = width;
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  DrawGump(SpanCopyTransparent, art, 0, 0, image->pixels.data(), image->width, image->height);
  GumpRect area;
  GetContainerItemArea(art, area);
  // The art's item area may reach beyond the image, so the clip is cut to both. An area ending at
  // 250 in an image 200 wide clips at 200, while the text still wraps at the uncut area width.
  GumpRect clip{std::max(area.left, 0), std::max(area.top, 0),
                std::min<int32_t>(area.right, image->width),
                std::min<int32_t>(area.bottom, image->height)};
  // Without any room for text the sign stays a bare picture.
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  DrawAsciiTextWrapped(area.left, area.top, 1, 902, text, area.right - area.left + 1,
                       image->pixels.data(), image->width, clip, 0, 0, false);
}

CSignGump::~CSignGump() = default;

void CSignGump::Draw(const GumpRect& rect) {
  const GumpImage* image = FrameImage(0);
  if (!visible || !image) return;
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  if (!RectsOverlapStrict(GumpRect{sx, sy, sx + image->width, sy + image->height}, rect)) return;
  BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
               image->height, sx, sy, rect);
}

bool CSignGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(0);
  if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
  // A zero pixel is a transparent one, so a click on a gap in the art does not hit the sign.
  return image->At(px, py) != 0;
}

void CSignGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  dragging = 1;
  dragAnchorX = px;
  dragAnchorY = py;
}

void CSignGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CSignGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // With the anchor at 10 and the mouse at 14 the sign moves by 4. The anchor is not updated,
  // which works because the points are relative to the gump and it has followed the mouse.
  if (dragging) MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}

void CSignGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture is dropped while the sign still exists. Nothing may touch a member after the
  // delete, and callers must not use the sign after this call.
  SetCapturedGump(nullptr);
  delete this;
}

// ---- message box ----------------------------------------------------------------------

namespace {
constexpr int32_t kBoxArt = 2600;
constexpr int32_t kBoxFrameArt = 3500;

// The text up to its terminator, never more than the box keeps.
std::string CutNarrow(const void* text) {
  if (!text) return {};
  const char* s = static_cast<const char*>(text);
  // The limit is tested before the byte is read, so a text without a terminator is read for at
  // most kWaitingTextBytes bytes.
  size_t n = 0;
  while (n < kWaitingTextBytes && s[n] != '\0') ++n;
  return std::string(s, n);
}
std::u16string CutWide(const void* text) {
  if (!text) return {};
  const char16_t* s = static_cast<const char16_t*>(text);
  size_t n = 0;
  while (n < kWaitingTextUnits && s[n] != u'\0') ++n;
  // A pair cut in half would leave a lone high surrogate.
  if (n == kWaitingTextUnits && n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  // A text of 600 units whose 511th is a high surrogate keeps 510 units; otherwise it keeps 511.
  return std::u16string(s, n);
}

// The Unicode renderer's settings, kept for a scope.
class UnicodeSettingsScope {
 public:
  UnicodeSettingsScope()
      : font_(GetUnicodeFontIndex()), space_(GetSpaceWidth()), shadow_(GetTextShadow()) {}
  // Font, space width and shadow are settings shared by all users of the renderer, so they go back
  // however the scope is left.
  ~UnicodeSettingsScope() {
    SelectUnicodeFont(font_);
    SetSpaceWidth(space_);
    SetTextShadow(shadow_);
  }
  UnicodeSettingsScope(const UnicodeSettingsScope&) = delete;
  UnicodeSettingsScope& operator=(const UnicodeSettingsScope&) = delete;

 private:
  int32_t font_;
  int32_t space_;
  bool shadow_;
};
}  // namespace

CWaitingGump::CWaitingGump(int32_t, int32_t, const void* text, CGump* owner_, int32_t busy_,
                           int32_t large_, int32_t logOut_, int32_t unicode_, int32_t framed)
    : CGump(0, 0, 0, nullptr, 2, 0, 0) {
  debugName = "waiting gump";
  artId = kBoxArt;
  large = large_;
  logOut = logOut_;
  unicode = uint8_t(unicode_ != 0);
  if (unicode) {
    wideText = CutWide(text);
  } else {
    narrowText = CutNarrow(text);
  }
  ownerGump = owner_;
  // The holder is remembered before the box takes the focus. In the other order the box would
  // remember itself, and the destructor would have nobody to return the keys to.
  previousFocus = FocusedGump.Get();
  SetFocusGump(this);

  int32_t aw = 0, ah = 0;
  GetGumpSizeCapped(kBoxArt, aw, ah);
  // The box is two corner pieces plus a fixed interior of 115 x 33, or 320 x 200 when large. With
  // corner art of 40 x 40 the small box is 195 x 113 and the large one 400 x 280.
  width = large ? 2 * aw + 320 : 2 * aw + 115;
  height = large ? 2 * ah + 200 : 2 * ah + 33;
  rowStride = width;
  if (InWorldFlag) {
    x = GetScreenHalfWidth() - width / 2;
    y = GetScreenHalfHeight() - height / 2;
  } else {
    // Outside the world the box centres on (320, 240), the middle of a 640 x 480 screen: a width
    // of 195 gives x = 223.
    x = 320 - width / 2;
    y = 240 - height / 2;
  }
  normalX = minimizedX = x;
  normalY = minimizedY = y;

  // Frame 1 keeps the box without its text; frame 0 gets a copy of those pixels with the text on
  // top and is the one shown.
  GumpImage* background = SetFrameImage(1, width, height);
  GumpImage* shown = SetFrameImage(0, width, height);
  if (background && shown) {
    DrawNineSliceFill(kBoxArt, *background, 0);
    if (framed) {
      // The inner frame surrounds the interior by 15 pixels on each side: 115 + 30 = 145 and 33 +
      // 30 = 63, or 350 and 230 when large.
      DrawNineSliceBox(aw - 15, ah - 15, large ? 350 : 145, large ? 230 : 63, kBoxFrameArt,
                       *background, 0);
    }
    shown->pixels = background->pixels;
    const int32_t wrap = large ? 312 : 115;
    const GumpRect area = large ? GumpRect{44, 44, 356, 244} : GumpRect{44, 44, 159, 77};
    // Only the right and bottom edges need cutting, since the text starts at the fixed point (44,
    // 44). In a smaller image the clip comes out empty and no text is drawn.
    const GumpRect clip{area.left, area.top, std::min<int32_t>(area.right, shown->width),
                        std::min<int32_t>(area.bottom, shown->height)};
    if (clip.left < clip.right && clip.top < clip.bottom) {
      if (unicode) {
        UnicodeSettingsScope keep;
        SelectUnicodeFont(0);
        SetSpaceWidth(6);
        SetTextShadow(false);
        DrawWrappedUnicodeText(shown->pixels.data(), wrap, shown->width, wideText, 44, 44, 0x0001,
                               clip, true);
      } else {
        DrawAsciiTextWrapped(44, 44, 2, 902, narrowText, wrap, shown->pixels.data(), shown->width,
                             clip, 0, 0, true);
      }
    }
  }
  currentFrame = 0;

  int32_t bw = 0, bh = 0;
  // Art 1150 is measured for both picture sets, 1150 to 1152 for a busy box and 1153 to 1155
  // otherwise, so the centring relies on the sets being equally large. The button's top lies two
  // button heights above the box's bottom edge.
  GetGumpSize(1150, bw, bh);
  auto* button = new CButtonGump((width - bw) / 2, height - 2 * bh, 0, CButtonGump::kPush, 0,
                                 OnMessageBoxConfirm, busy_ ? 1150 : 1153, busy_ ? 1152 : 1155, 0);
  button->hoverArt = busy_ ? 1151 : 1154;
  button->Link(this);
  button_ = button;

  // `busy` is set only where the busy cursor was really begun, so the destructor ends it exactly
  // once. A small busy box gets the other button pictures but no cursor.
  if (busy_ && large) {
    BeginBusyCursor();
    SetCursorKind(17);
    busy = 1;
  }
}

CWaitingGump::~CWaitingGump() {
  if (busy) {
    EndBusyCursor();
    SetCursorKind(17);
  }
  // The shared handles are cleared only while they name this box; a later box may already have
  // taken them.
  if (ModalGump.Get() == this) ModalGump.Reset();
  if (WaitingBox.Get() == this) WaitingBox.Reset();
  // The focus goes back only while this box holds it: a box shown after
  // this one keeps the keyboard.
  if (FocusedGump.Get() == this || FocusedGump.Get() == nullptr) {
    // The handle may be empty by now because the earlier holder is gone. Then the focus is
    // released instead of given back.
    if (CGump* previous = previousFocus.Get(); previous && previous != this) {
      SetFocusGump(previous);
      // A text field draws its caret again now that it has the keys back.
      if (previous->IsInputControl()) {
        static_cast<CInputControlGump*>(previous)->Redraw();
      } else if (previous->IsUnicodeInputControl()) {
        static_cast<CUnicodeInputControlGump*>(previous)->Redraw();
      }
    } else {
      ReleaseFocus();
    }
  }
}

CButtonGump* CWaitingGump::Button() const {
  // The cast holds because the constructor alone sets button_, and always to a CButtonGump.
  return static_cast<CButtonGump*>(button_.Get());
}

std::string CWaitingGump::TextUtf8() const {
  if (!unicode) return narrowText;
  // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
  // units, so the buffer holds the text and its terminator.
  std::string out(wideText.size() * 3 + 2, '\0');
  const size_t written = WideToUtf8(out.data(), wideText.c_str(), out.size());
  // The count includes the terminator: one unit U+00E9 gives 3 written bytes and a string of 2. A
  // count of 0 gives an empty string.
  out.resize(written > 0 ? written - 1 : 0);
  return out;
}

void CWaitingGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  DrawSimple(rect);
}

bool CWaitingGump::HitTest(int32_t px, int32_t py) {
  // A large box claims every point, so no click reaches what lies under or beside it. It cannot be
  // dragged either.
  if (large) return true;
  const GumpImage* image = FrameImage(0);
  if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
  return image->At(px, py) != 0;
}

void CWaitingGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // A box that is already the modal one is not raised again.
  if (ModalGump.Get() != this) BringToFront(0);
  dragging = 1;
  dragAnchorX = px;
  dragAnchorY = py;
}

void CWaitingGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CWaitingGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (dragging && !large) MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}

void CWaitingGump::HandleKey(int32_t key) {
  if (key != 13) return;
  // The button's callback may have been replaced (the login completion
  // does that); a hidden button cannot be confirmed.
  CButtonGump* button = Button();
  // A box whose button is gone can still be confirmed, through the default handler, so Enter
  // always has a way to close it.
  if (!button) {
    OnMessageBoxConfirm(this);
    return;
  }
  if (!button->visible) return;
  // Nothing of the box is read after the call, which leaves the callback free to delete it.
  if (button->callback) button->callback(this);
}
