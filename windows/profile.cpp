// The profile window and the profile reply 0xB8.
#include "windows/profile.h"

#include <algorithm>
#include <cstdlib>

#include "core/clock.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/game_windows.h"
#include "windows/paged_window.h"
#include "ui/resize.h"
#include "world/player.h"

namespace {

// Parses a profile reply into three texts and shows them in a scrolling window of variable height,
// where players can edit the biography of their own profile. HandleProfileReply creates the
// window, which links itself. Mouse, thumb and key handlers change the scroll, the caret or the
// biography and then call Redraw, which rebuilds the images that Draw puts on the screen. DrawPass
// also corrects the scroll and works out maxScroll, which the thumb depends on. Typing sends
// nothing: the destructor sends the biography once if it was changed.
constexpr int32_t kFont = 1;
constexpr int32_t kWheelStep = 10;

int32_t ArtH(int32_t art) { return GumpArtHeight(art); }

// The order of the tests matters: the object must be valid before its virtual query is called.
CProfileGump* AsProfile(CGump* g) {
  // The kind query alone does not make a window a profile.
  return g && IsValidObject(g) && g->IsProfileGump() ? dynamic_cast<CProfileGump*>(g) : nullptr;
}

void OnMinimize(CGump* w) {
  if (CProfileGump* p = AsProfile(w)) p->Minimize();
}

// Selects the profile's font for a scope and restores the previous one.
class FontScope {
 public:
  // The old index is read in the initialiser, before the body selects the new font.
  FontScope() : saved_(GetUnicodeFontIndex()) { SelectUnicodeFont(kFont); }
  ~FontScope() { SelectUnicodeFont(saved_); }
  // A copy would restore the font a second time, at the end of its own scope.
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  int32_t saved_;
};

int32_t WrappedHeight(std::u16string_view text, int32_t wrap) {
  // An empty text takes no room in the layout, and the measuring call never sees a width of zero
  // or less.
  if (text.empty() || wrap <= 0) return 0;
  int32_t widest = 0, height = 0, third = 0;
  MeasureWrappedUnicodeText(text, wrap, widest, height, third);
  return std::max(height, 0);
}

// Control characters are dropped: a line feed (10) goes, while a carriage return (13) stays if the
// caller asks for it.
bool IsKeptUnit(char16_t u, bool keepCr) { return u >= 0x20 || (keepCr && u == 13); }

}  // namespace

// ---- the reply --------------------------------------------------------------------------

bool ReadProfileReply(std::span<const uint8_t> packet, ProfileReply& out) {
  // Cleared first, so a reused struct keeps nothing from an earlier reply. Only a missing serial
  // fails; a packet that ends early leaves the remaining texts short or empty.
  out = ProfileReply{};
  size_t pos = 0;
  if (!ReadUInt32BE(packet, pos, out.serial)) return false;
  uint8_t b = 0;
  // Units beyond the limit are still read, only not stored. Stopping early would leave pos inside
  // the title and the next text would begin there.
  while (ReadUInt8(packet, pos, b) && b != 0)
    if (out.title.size() < CProfileGump::kTextUnits && b >= 0x20 && b != 0x7F)
      out.title.push_back(char16_t(b));
  for (std::u16string* text : {&out.staticText, &out.biography}) {
    uint16_t u = 0;
    while (ReadUInt16BE(packet, pos, u) && u != 0)
      if (text->size() < CProfileGump::kTextUnits && IsKeptUnit(char16_t(u), true))
        text->push_back(char16_t(u));
  }
  return true;
}

void HandleProfileReply(std::span<const uint8_t> packet) {
  ProfileReply reply;
  if (!ReadProfileReply(packet, reply)) return;
  for (CGump* g = TopLevelHead(); g && IsValidObject(g); g = g->next) {
    CProfileGump* open = AsProfile(g);
    if (open && open->serial == reply.serial) {
      // An open profile keeps its texts (and any edit in progress).
      open->ClampToScreen();
      return;
    }
  }
  // Without a player object no profile counts as the player's own, so the window is read-only.
  const bool own = g_PlayerObject && reply.serial == g_PlayerObject->serial;
  new CProfileGump(reply.title, reply.staticText, reply.biography, own, reply.serial);
}

// ---- the window ---------------------------------------------------------------------------

CProfileGump::CProfileGump(std::u16string_view title_, std::u16string_view static_,
                           std::u16string_view bio, bool editable_, uint32_t serial_)
    : CGump(170, 90, 0, nullptr, 2, 0, kMinimumHeight), serial(serial_), editable(editable_),
      title(title_.substr(0, std::min(title_.size(), kTextUnits))),
      staticText(static_.substr(0, std::min(static_.size(), kTextUnits))),
      biography(bio.substr(0, std::min(bio.size(), kTextUnits))), originalBiography(biography) {
  debugName = "profile gump";
  width = std::max(GumpArtWidth(2080), 1);
  rowStride = width;
  GetGumpSizeCapped(2516, minimizedWidth, minimizedHeight);
  const int32_t h = ArtH(2094);
  // The track ends at height - h - 56: with height 300 and art 20 high, at 224. Resize later moves
  // this end by the change in height.
  thumb = new CThumbGump(256, 72, 1, height - h - 56, this, 31);
  thumb->Link(this, false);
  auto* minimise = new CButtonGump(137, 0, 0, CButtonGump::kPush, 0, OnMinimize, 2093, 2093, 0);
  minimise->Link(this, false);
  auto* resize = new CButtonGump(137, height - h - 3, 0, CButtonGump::kPush, 0,
                                 OnResizeHandlePressed, 2094, 2095, 0);
  resize->Link(this, false);
  // The height is unchanged here, so no child moves; the call clamps the thumb and paints the
  // window for the first time. The thumb must exist by then.
  Resize(width, height, 0);
  Link(nullptr);
}

CProfileGump::~CProfileGump() {
  // Cleared before the focus is released, because losing the focus would otherwise end the editing
  // with a redraw of a window being destroyed.
  editing = false;
  if (FocusedGump.Get() == this) ReleaseFocus();
  // The original is a copy of the text after it was cut to the limit, so shortening a long reply
  // does not count as an edit.
  if (editable && IsMainConnectionOpen() && biography != originalBiography) {
    PacketBuffer update;
    BuildProfileUpdate(update, serial, biography);
    SendToMainConnection(update);
  }
}

void CProfileGump::EndTextEntry() {
  if (!editing) return;
  editing = false;
  Redraw();
}

// Paints the texts from top to bottom at the current scroll. False means the scroll was changed
// and the picture is out of date, so Redraw must run another pass.
bool CProfileGump::DrawPass() {
  const int32_t h = ArtH(2094), top2093 = ArtH(2093);
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return true;
  DrawVerticalStretchedArt(2080, 2, *image, top2093 - 1, h);
  uint16_t* px = image->pixels.data();
  const int32_t pitch = image->width;
  // Clamped to the image, so a small window gives an empty clip rather than one outside the
  // pixels.
  auto clipTo = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    return GumpRect{std::clamp(l, 0, pitch), std::clamp(t, 0, height), std::clamp(r, 0, pitch),
                    std::clamp(b, 0, height)};
  };
  auto drawable = [](const GumpRect& c) { return c.right > c.left && c.bottom > c.top; };

  GumpRect clip = clipTo(90, 60, width - 70, height - 70);
  const int32_t titleWrap = width - 160;
  if (drawable(clip) && !title.empty() && titleWrap > 0)
    DrawWrappedUnicodeText(px, titleWrap, pitch, title, 90, 56 - scroll, kTextColour, clip, false);

  clip = clipTo(40, 60, width, height - 70);
  // From here y runs down the content with the scroll already taken off, so it may be negative.
  int32_t y = WrappedHeight(title, titleWrap) - scroll + 30;
  if (drawable(clip)) DrawHorizontalThreePieceBar(92, clip, 40, y, width - 85, 0, *image);

  clip = clipTo(40, 60, width - 50, height - 70);
  y += 44;
  const int32_t wrap = width - 50 - 40;
  const int32_t bioHeight = WrappedHeight(biography, wrap);
  if (drawable(clip) && wrap > 0) {
    if (!biography.empty())
      DrawWrappedUnicodeText(px, wrap, pitch, biography, 40, y, kTextColour, clip, false);
    if (editing) {
      // With no text to measure, the caret stays at the start of the block.
      int32_t cx = 0, cy = 0;
      if (!biography.empty()) MeasureWrappedUnicodeTextEx(caret, biography, wrap, cx, cy);
      DrawUnicodeText(px, pitch, u"_", 40 + cx, y + cy, kTextColour, clip);
    }
  }
  if (editing && y + bioHeight > clip.bottom) {
    // The caret's text stays in view while typing.
    scroll += y + bioHeight - clip.bottom;
    return false;
  }
  y += bioHeight;
  if (!staticText.empty()) {
    if (drawable(clip)) {
      DrawHorizontalThreePieceBar(95, clip, 40, y, width - 85, 9, *image);
      if (wrap > 0)
        DrawWrappedUnicodeText(px, wrap, pitch, staticText, 40, y + 26, kTextColour, clip, false);
    }
    // The height is added even if nothing could be drawn, because maxScroll below needs the full
    // length of the content.
    y += WrappedHeight(staticText, wrap) + 26;
  }
  // Adding the scroll back makes the length independent of the current position. With y 350,
  // scroll 50 and height 300 the limit is 180, where the content ends at 220, ten above the bottom
  // of the clip.
  maxScroll = std::max(0, y + scroll - height + 80);
  // Happens when text was deleted, the window grew or the wheel went too far.
  if (scroll > maxScroll) {
    scroll = maxScroll;
    return false;
  }
  return true;
}

void CProfileGump::Redraw() {
  // Measuring and drawing must use the same font, so it is held over all passes.
  FontScope font;
  // A pass that moves the scroll draws again; the scroll settles at once
  // (it only grows to the overflow, then only falls to the largest offset).
  for (int pass = 0; pass < 4 && !DrawPass(); ++pass) {
  }
  if (GumpImage* small =
          SetFrameImage(1, std::max(minimizedWidth, 1), std::max(minimizedHeight, 1)))
    DrawGump(SpanCopyTransparent, 2516, 0, 0, small->pixels.data(), small->width, small->height);
}

void CProfileGump::Draw(const GumpRect& rect) { DrawFramedWindow(*this, rect); }

bool CProfileGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(minimized ? 1 : 0);
  // The whole rectangle counts, transparent pixels included.
  return image && px >= 0 && py >= 0 && px < image->width && py < image->height;
}

void CProfileGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressX = px;
  pressY = py;
  held = 1;
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  const uint32_t now = ClockNow();
  // A second press in time only marks the double click; HandleLeftButtonUp acts on it.
  if (clickState == 1 && now - pressTime <= GetDoubleClickTime()) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = now;
  }
}

void CProfileGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (held) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CProfileGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = 0;
  if (clickState == 2) {
    clickState = 0;
    if (minimized) {
      GumpHandle self(this);
      Restore();
      // If the window is gone, not even the capture below is touched.
      if (!self.Get()) return;
    }
  } else if (editable && !minimized && !editing) {
    // The former holder of the focus ends its own entry before this window starts editing.
    ReleaseFocus();
    SetFocusGump(this);
    editing = true;
    caret = int32_t(biography.size());
    Redraw();
  }
  SetCapturedGump(nullptr);
}

void CProfileGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // Closing also saves, since the destructor sends a changed biography.
  delete this;
}

void CProfileGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  if (notches == 0) return;
  // One notch takes scroll 25 to 15, and 5 to 0. The upper limit is left to DrawPass, which lowers
  // the scroll to maxScroll.
  scroll = std::max(0, scroll - kWheelStep * notches);
  Redraw();
}

void CProfileGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  // A track without room leaves the scroll where it is.
  if (range <= 0) return;
  // Position 50 in a range of 200 with maxScroll 180 gives 45. The product is formed in 64 bits,
  // so it cannot overflow.
  const int32_t to = int32_t(int64_t(position) * maxScroll / range);
  if (to == scroll) return;
  scroll = to;
  Redraw();
}

void CProfileGump::HandleKey(int32_t key) {
  if (!editing) return;
  // The erase and insert calls below need a caret inside the text or at its end.
  caret = std::clamp(caret, 0, int32_t(biography.size()));
  switch (key) {
    case 8:
      if (caret == 0) return;
      biography.erase(size_t(--caret), 1);
      break;
    case 9: return;
    case 27:
      // Ending the focus ends the editing (and redraws).
      ReleaseFocus();
      return;
    // The caret knows no lines: two codes jump to the end, two to the start, and two step by one
    // unit.
    case 0xE023:
    case 0xE028: caret = int32_t(biography.size()); break;
    case 0xE024:
    case 0xE026: caret = 0; break;
    case 0xE025: caret = std::max(caret - 1, 0); break;
    case 0xE027: caret = std::min(caret + 1, int32_t(biography.size())); break;
    case 0xE02E:
      if (size_t(caret) >= biography.size()) return;
      biography.erase(size_t(caret), 1);
      break;
    default: {
      // Codes from 0xE000 to 0xE0FF are keys such as those handled above and are never inserted as
      // text.
      if (key <= 0 || key > 0xFFFF || (key >= 0xE000 && key <= 0xE0FF)) return;
      const char16_t unit = char16_t(key);
      // A carriage return needs no glyph; anything else must have one in the profile's font, which
      // is why that font is selected for the test.
      bool drawable = key == 13;
      if (!drawable) {
        FontScope font;
        drawable = unit >= 0x20 && UnicodeFontHasGlyph(unit);
      }
      if (!drawable || biography.size() > kMaxTypedUnits) return;
      biography.insert(size_t(caret), 1, unit);
      ++caret;
      break;
    }
  }
  // Keys that changed nothing have mostly returned before this, which saves the redraw.
  Redraw();
}

void CProfileGump::Resize(int32_t, int32_t newHeight, int32_t) {
  // The width stays; the height is never below 300.
  const int32_t h = std::max(newHeight, kMinimumHeight);
  const int32_t dh = h - height;
  for (CGump* c = firstChild; c && IsValidObject(c); c = c->next) {
    if (c == thumb) {
      thumb->maximumY += dh;
      continue;
    }
    // Children in the lower half follow the bottom edge. Growing from 300 to 360 moves a button at
    // 277 to 337, while one at 0 stays. The test needs the old height, so height is assigned after
    // the loop.
    if (c->y > height / 2) c->y += dh;
  }
  height = h;
  // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
  // does not allow.
  if (thumb && IsValidObject(thumb))
    thumb->y = std::clamp(thumb->y, thumb->minimumY, std::max(thumb->minimumY, thumb->maximumY));
  Redraw();
}
