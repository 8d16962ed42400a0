/*
 * Implements a text input control that draws itself into its own frame image and edits through a
 * separate edit object. Input handlers change the edit, hover or click state, call Redraw to
 * repaint the image where the look changes, and tell the parent gump. A parent may destroy the
 * control during such a call, so handlers test a GumpHandle before touching members again.
 * Double-clicking a control in target-mobile mode starts a longer exchange: the control is
 * remembered in one shared slot, the user picks a mobile, a name request is sent, and the later
 * reply fills the control.
 */
#include "ui/input_control.h"

#include <algorithm>

#include "core/clock.h"
#include "net/builders.h"
#include "net/packets.h"
#include "net/connection.h"
#include "platform/display.h"
#include "ui/ascii_font.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/blit.h"
#include "ui/cursor.h"
#include "ui/world_link.h"

// ---- metrics ----------------------------------------------------------------------

int32_t AsciiEditMetrics::Width(std::string_view text) const {
  return AsciiTextWidth(font, int32_t(text.size()), text);
}
// The count is clamped to the text, so a caret offset of 9 in a 5-character string measures all 5
// characters.
int32_t AsciiEditMetrics::PrefixWidth(int32_t count, std::string_view text) const {
  return AsciiTextWidth(font, std::clamp<int32_t>(count, 0, int32_t(text.size())), text);
}
int32_t AsciiEditMetrics::CharsFitting(std::string_view text, int32_t width) const {
  return AsciiCharsFitting(font, text, width);
}
// The cast keeps characters above 0x7F from becoming negative where char is signed: byte 0xE9
// would be -23, but is looked up as glyph 233.
int32_t AsciiEditMetrics::Advance(char c) const { return AsciiGlyphWidth(font, uint8_t(c)); }
bool AsciiEditMetrics::HasGlyph(int32_t key) const {
  // A unit above 0xFF has no glyph in these fonts; it is refused, never cut.
  return key >= 0 && key <= 0xFF && AsciiFontHasGlyph(font, key);
}
int32_t AsciiEditMetrics::WrappedHeight(std::string_view text, int32_t width) const {
  int32_t widest = 0, total = 0, first = 0;
  if (!MeasureWrappedAsciiText(font, text, width, widest, total, first, 0)) return 0;
  return total;
}
int32_t AsciiEditMetrics::FitToBox(std::string_view text, int32_t wrapWidth, int32_t x,
                                   int32_t y) const {
  return FitAsciiTextToBox(font, text, wrapWidth, x, y);
}

// ---- click state -----------------------------------------------------------------------

uint32_t GetDoubleClickTime() { return platform::GetDisplay().DoubleClickTimeMs(); }

// A press after exactly one counted click makes a pair; any other count starts a new one. Only a
// first press records the time, so the double-click interval runs from the first press, not from
// its release.
void ClickState::Press() {
  pressed = 1;
  if (clickCount == 1) {
    clickCount = 2;
  } else {
    clickCount = 1;
    firstClickTime = ClockNow();
  }
}

// Drops a first click once more than the double-click time has passed; an interval exactly equal
// to the limit still counts. If the button is still down at that point, the press becomes a long
// hold, which HandleLeftButtonUp then swallows.
void DoubleClickTimerTick(ClickState& state) {
  if (state.clickCount != 1) return;
  if (TickDiff(ClockNow(), state.firstClickTime) <= GetDoubleClickTime()) return;
  state.clickCount = 0;
  if (state.pressed) state.heldLong = 1;
}

// ---- target-mobile mode ---------------------------------------------------------------

namespace {
// The one control waiting for a picked mobile's name. There is a single slot, so starting another
// pick replaces the earlier control.
LiveRef<CInputControlGump> g_PendingTargetName;

GumpRect ImageClip(const GumpImage& image) { return GumpRect{0, 0, image.width, image.height}; }
}  // namespace

CInputControlGump* PendingTargetNameControl() { return g_PendingTargetName.Get(); }

void ForgetWaitingNameInput() { g_PendingTargetName.Reset(); }

// Returns false when no control waits. A name held in a padded buffer, such as "Bob" followed by
// NULs, is cut to 3 characters; without a NUL, find gives npos and substr keeps the whole view.
bool DeliverNameToWaitingInput(std::string_view name) {
  CInputControlGump* control = g_PendingTargetName.Get();
  // The slot is emptied before the control is filled, so one request accepts one reply.
  g_PendingTargetName.Reset();
  if (!control) return false;
  // A name stops at its first NUL; the field keeps what fits its maximum.
  control->SetText(name.substr(0, name.find('\0')));
  control->Redraw();
  return true;
}

// Runs when the user has picked a target. An accepted pick stores the serial and a placeholder
// text at once, and the slot stays set so that the name reply can replace the placeholder.
void OnTargetMobileForInput(CWorldObject* picked) {
  CInputControlGump* control = g_PendingTargetName.Get();
  const GumpWorldLink* link = GetGumpWorldLink();
  if (picked && IsValidObject(picked) && link && link->IsMobile(*picked) && control) {
    const uint32_t serial = link->SerialOf(*picked);
    control->edit.value = int32_t(serial);
    control->SetText("(mobile)");
    control->Redraw();
    GumpHandle alive(control);
    if (CGump* parent = control->parent) parent->HandleChildChanged(control);
    PacketBuffer p;
    BuildNameRequest(p, serial);
    SendToMainConnection(p);
    // A control destroyed by its parent's notice leaves the reply nothing
    // to fill.
    if (!alive.Get()) g_PendingTargetName.Reset();
  } else {
    ShowSystemText(0, 3, "Not a mobile.");
  }
  // Targeting ends here for accepted and refused picks alike.
  SetTargetCursorOff();
  if (link) link->ClearPendingTarget();
}

// ---- construction ------------------------------------------------------------------------

CInputControlGump::CInputControlGump(int32_t x_, int32_t y_, int32_t, int32_t width_,
                                     int32_t height_, int32_t mode, int32_t maximum,
                                     int32_t font_, int32_t hue_, int32_t editable_,
                                     int32_t dropDownLook_, int32_t flag)
    : CGump(x_, y_, 0, nullptr, 1, uint16_t(width_), uint16_t(height_)) {
  debugName = "InputControl gump";
  rowStride = width;
  SetFrameImage(0, width, height);
  // With this set, Redraw skips the background and draws text over cleared pixels, so the artId of
  // 0 is not drawn.
  transparentBackground = 1;
  threePieceBackground = flag != 0;
  artId = 0;
  edit.mode = uint8_t(mode);
  edit.SetMaximum(maximum);
  edit.caret = edit.mode == text_edit::kNumericMode ? 1 : 0;
  font = uint16_t(font_);
  hue = uint16_t(hue_);
  editable = editable_;
  dropDownLook = dropDownLook_;
  Redraw();
}

CInputControlGump::CInputControlGump(ArtForm, int32_t x_, int32_t y_, int32_t,
                                     int32_t backgroundArt, int32_t lockedArt_, int32_t mode,
                                     int32_t maximum, int32_t font_, int32_t hue_,
                                     int32_t editable_, int32_t dropDownLook_, int32_t width_)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0) {
  debugName = "InputControl gump";
  // The size comes from the art here, which is why the base constructor gets 0 by 0. Art of 120 by
  // 20 gives a control of 120 by 21; a width_ of 200 makes it 200 by 21 and switches to the
  // three-piece bar, while a width_ of 0 keeps the art's width.
  artId = backgroundArt;
  lockedArt = lockedArt_;
  GetGumpSizeCapped(backgroundArt, width, height);
  height += 1;
  if (width_ != 0) {
    width = std::clamp(width_, 0, kMaxGumpImageSide);
    threePieceBackground = 1;
  }
  rowStride = width;
  // The image needs the final width and height, so this must follow the sizing above and precede
  // Redraw.
  SetFrameImage(0, width, height);
  edit.mode = uint8_t(mode);
  edit.SetMaximum(maximum);
  edit.caret = edit.mode == text_edit::kNumericMode ? 1 : 0;
  font = uint16_t(font_);
  hue = uint16_t(hue_);
  editable = editable_;
  dropDownLook = dropDownLook_;
  Redraw();
}

CInputControlGump::~CInputControlGump() {
  // The comparison matters: destroying some other control must not cancel the one that is waiting.
  if (g_PendingTargetName.Get() == this) g_PendingTargetName.Reset();
  // The focus goes without the commit: there is nothing left to redraw.
  if (FocusedGump.Get() == this) FocusedGump.Reset();
}

CInputFieldGump::CInputFieldGump(int32_t x_, int32_t y_, int32_t ignored, int32_t width_,
                                 int32_t height_, int32_t mode, int32_t maximum, int32_t font_,
                                 int32_t hue_, int32_t editable_, int32_t dropDownLook_,
                                 int32_t flag)
    : CInputControlGump(x_, y_, ignored, width_, height_, mode, maximum, font_, hue_, editable_,
                        dropDownLook_, flag) {
  // While the base constructor runs, its Redraw call reaches the base version. This second call
  // paints the field's own look.
  Redraw();
}

CInputFieldGump::~CInputFieldGump() = default;

// ---- drawing ---------------------------------------------------------------------------

int32_t CInputControlGump::BackgroundArt() const {
  // The first state that both applies and has nonzero art wins, in the order selected, hovered,
  // empty. A selected control without selectedArt can therefore still show its hover art.
  if (selected && selectedArt) return selectedArt;
  if (hovered && hoverArt) return hoverArt;
  if (edit.Text().empty() && emptyArt) return emptyArt;
  return edit.locked ? lockedArt : artId;
}

void CInputControlGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  // Text is drawn over whatever the image holds, so without clearing, the old characters would
  // remain under the new ones.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  if (!transparentBackground) {
    const int32_t art = BackgroundArt();
    if (threePieceBackground) {
      DrawThreePieceBar(art, *image);
    } else {
      DrawGump(SpanCopyTransparent, art, 0, 0, image->pixels.data(), image->width,
               image->height);
    }
  }
  RenderText(hue);
}

void CInputFieldGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  DrawNineSliceFill(3000, *image, 0);
  int32_t textHue = hue;
  if (hovered && hoverHue) textHue = hoverHue;
  // Tested after hover so that selection wins when both hues are set.
  if (selected && selectedHue) textHue = selectedHue;
  RenderText(textHue);
  // Here -1 means no picture. Otherwise it sits 3 pixels from the right edge: a 16-pixel picture
  // in a 200-pixel field starts at x 181.
  if (rightArt != -1) {
    int32_t rw = 0, rh = 0;
    GetGumpSize(rightArt, rw, rh);
    DrawGump(SpanCopyTransparent, rightArt, width - rw - 3, 2, image->pixels.data(),
             image->width, image->height);
  }
}

void CInputControlGump::RenderText(int32_t textHue) {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  uint16_t* pixels = image->pixels.data();
  const int32_t pitch = image->width;
  int32_t aw = 0, ah = 0, above = 0;
  MeasureAsciiText(font, "Aq", aw, ah, above);
  // The left margin is applied on both sides and the top margin above and below. A width of 100
  // with margin 4 leaves columns 4 to 96; with margin 60 the edges cross, 60 against 40, and
  // neither text nor caret is drawn.
  const GumpRect clip{std::min<int32_t>(leftMargin, image->width),
                      std::min<int32_t>(topMargin, image->height),
                      std::max<int32_t>(width - leftMargin, 0),
                      std::max<int32_t>(height - topMargin, 0)};
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  const bool focused = IsFocused();
  // Kept in a named local because the visible view may point into it and is used down to the caret
  // code.
  const std::string shown = edit.Shown();
  const std::string_view visible = edit.VisiblePart(shown);
  const int32_t lm = leftMargin, tm = topMargin;
  const AsciiEditMetrics m = Metrics();
  bool caret = focused;
  if (edit.mode == text_edit::kNumericMode) {
    // Centring is limited to the unfocused state. The caret below is placed from the left margin,
    // so focused text has to start there too.
    if (!focused && dropDownLook) {
      DrawAsciiText((width - m.Width(shown)) / 2, tm + above, font, textHue, shown, pixels, pitch,
                    clip);
    } else {
      DrawAsciiText(lm, tm + above, font, textHue, visible, pixels, pitch, clip);
    }
  } else if (!edit.password && edit.wrapped) {
    DrawAsciiTextWrapped(lm, tm, font, textHue, visible, width - 2 * lm, pixels, pitch, clip, 0, 0,
                         false);
  } else if (!focused && !edit.password && dropDownLook) {
    const int32_t w = m.Width(shown);
    // Text that fills the inner width is cropped from the left margin instead of centred. With
    // width 100 and margin 4 that begins at 92 pixels, locked or not; text of 30 pixels is centred
    // at x 35.
    const bool crop = edit.locked ? w >= width - 2 * lm : w + 2 * lm >= width;
    if (crop) {
      DrawAsciiTextCropped(lm, tm + above, font, textHue, shown, pixels, pitch, clip);
    } else {
      DrawAsciiText((width - w) / 2, tm + above, font, textHue, shown, pixels, pitch, clip);
    }
    if (!edit.locked) {
      // The picture at the right edge and its offset depend on the background currently in use, so
      // a hover or selection art can change them as well. It is clipped to the whole image because
      // it may extend into the margin.
      const int32_t back = BackgroundArt();
      const GumpRect whole = ImageClip(*image);
      if (back == 2445) {
        DrawGumpClipped(SpanCopyTransparent, 2437, whole, width - lm - 11, tm + 2, pixels, pitch,
                        image->height);
      } else if (back == 2446) {
        DrawGumpClipped(SpanCopyTransparent, 2437, whole, width - lm - 15, tm + 2, pixels, pitch,
                        image->height);
      } else {
        DrawGumpClipped(SpanCopyTransparent, 5009, whole, width - lm - 9, 1, pixels, pitch,
                        image->height);
      }
    }
  } else {
    DrawAsciiText(lm, tm + above, font, textHue, visible, pixels, pitch, clip);
  }
  if (!caret) return;
  int32_t cx = 0, cy = 0;
  // This condition must match the wrapped branch above, or the caret would be placed for a
  // different layout than the text.
  if (edit.mode != text_edit::kNumericMode && !edit.password && edit.wrapped) {
    AsciiCaretPosition(font, edit.CaretOffset(shown), visible, width - 2 * lm, cx, cy);
  } else {
    // The caret stands after the shown characters ('*' in a password).
    cx = m.PrefixWidth(edit.CaretOffset(shown), visible);
  }
  // Drawn last, in a fixed hue whatever the text hue, and clipped to the whole image so that the
  // margins don't cut it off.
  DrawAsciiText(lm + cx, tm + above + cy + 2, font, 902, "_", pixels, pitch, ImageClip(*image));
}

void CInputControlGump::Draw(const GumpRect& rect) { DrawControlImage(*this, rect); }
bool CInputControlGump::HitTest(int32_t px, int32_t py) {
  return HitTestControlImage(*this, px, py);
}

// ---- pointer -------------------------------------------------------------------------------

void CInputControlGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  GumpHandle self(this);
  if (CGump* p = parent) {
    p->BringToFront(0);
    if (!self.Get()) return;
    // The parent is read again because BringToFront may have changed it.
    if ((p = parent)) p->HandleChildMouseDown(this);
    if (!self.Get()) return;
  }
  if (editable && !edit.locked) {
    ReleaseFocus();
    SetFocusGump(this);
    edit.PlaceCaret(Metrics(), px, py, width);
    Redraw();
  } else if (edit.mode == text_edit::kSelectorMode && !edit.locked) {
    if (CGump* p = parent) p->HandleDropDownRequest(this);
    if (!self.Get()) return;
  }
  // Counted only after the parent calls, once the control is known to have survived them.
  click.Press();
  pressX = px;
  pressY = py;
}

void CInputControlGump::HandleLeftButtonUp(int32_t, int32_t) {
  // Every path through the release gives up the mouse capture. The parent hears only of the second
  // release of a double click; a single click just leaves the count at 1.
  click.pressed = 0;
  if (click.heldLong) {
    click.heldLong = 0;
    click.clickCount = 0;
    SetCapturedGump(nullptr);
    return;
  }
  if (click.clickCount == 2) {
    // Cleared before the parent is called, since the control may be gone afterwards.
    click.clickCount = 0;
    // A pick already in progress is left alone, but the parent is still told of the double click.
    if (targetMobileMode && !TargetingFlag) {
      ShowSystemText(0, 3, "Select a player.");
      g_PendingTargetName = LiveRef<CInputControlGump>(this);
      SetTargetCursorOn();
      if (const GumpWorldLink* link = GetGumpWorldLink())
        link->SetPendingTarget(OnTargetMobileForInput, 2);
    }
    GumpHandle self(this);
    if (CGump* p = parent) p->HandleChildMouseUp(this);
    if (!self.Get()) {
      SetCapturedGump(nullptr);
      return;
    }
  }
  SetCapturedGump(nullptr);
}

void CInputControlGump::HandleRightButtonUp(int32_t px, int32_t py) {
  ForwardRightButtonUp(*this, px, py);
}

void CInputControlGump::HandleMouseOver(int32_t, int32_t) {
  ResetCursorForKind(0);
  if (!hovered) {
    hovered = 1;
    if (HoverChangesLook()) Redraw();
  }
}

void CInputControlGump::HandleMouseLeave() {
  if (hovered) {
    hovered = 0;
    if (HoverChangesLook()) Redraw();
  }
  // Leaving breaks a click pair. It also stops the timer from turning the current press into a
  // long hold, because the tick ignores a count of 0.
  click.clickCount = 0;
}

void CInputControlGump::HandleMouseTick() { DoubleClickTimerTick(click); }

// ---- keys ---------------------------------------------------------------------------------

void CInputControlGump::HandleKey(int32_t key) {
  const text_edit::KeyResult r = edit.HandleKey(key, Metrics(), width, height);
  GumpHandle self(this);
  if (r.forward) {
    if (CGump* p = parent) {
      if (r.forward == text_edit::kTab) p->HandleTabKey();
      if (r.forward == text_edit::kEnter) p->HandleEnterKey();
      if (r.forward == text_edit::kEscape) p->HandleEscapeKey();
    }
    // Nothing may touch the control after a forwarded key, as the parent may have closed it. The
    // tests above read only the local result.
    return;
  }
  // Repainting comes before the notice, so the parent finds the image up to date, and the notice
  // comes last because it may destroy the control.
  if (r.redraw) Redraw();
  if (r.notify && self.Get()) {
    if (CGump* p = parent) p->HandleChildChanged(this);
  }
}
