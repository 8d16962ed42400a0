// The tips window: the lines the tips packet cut, a thumb and a track that
// page through them, and on a tip the two request buttons and the
// "Don't show again" box.
#include "windows/tips.h"

#include <algorithm>
#include <cstdlib>

#include "core/clock.h"
#include "core/config.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "net/packets.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/game_windows.h"
#include "ui/resize.h"

namespace {

// Shows a list of lines in a frame image that is painted again whenever the scroll position or the
// height changes. The scroll state is firstLine: thumb moves reach it through SetFromThumb, track
// clicks through PageAt, and Redraw paints from that line down. The constructor needs the lines,
// the text rectangle and the thumb in place before its first PlaceThumb and Redraw. The tip
// buttons send a request and delete the window, and the destructor of a tip writes the box's state
// to the config.
constexpr int32_t kFont = 6;
constexpr int32_t kIndent = 2;

int32_t ArtH(int32_t art) { return GumpArtHeight(art); }

// The validity check comes first because dynamic_cast reads the object itself. Null, a dead gump
// or another class gives null, and the callbacks then do nothing.
CTipsGump* AsTips(CGump* g) {
  return g && IsValidObject(g) && dynamic_cast<CTipsGump*>(g) ? static_cast<CTipsGump*>(g)
                                                               : nullptr;
}

void OnMinimize(CGump* w) {
  if (CTipsGump* t = AsTips(w)) t->Minimize();
}
// The arrows of the list scroll nothing; the thumb and the track do.
void OnArrow(CGump*) {}
void OnNextTip(CGump* w) {
  if (CTipsGump* t = AsTips(w)) t->RequestTip(1);
}
void OnPreviousTip(CGump* w) {
  if (CTipsGump* t = AsTips(w)) t->RequestTip(0);
}

CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t kind, ButtonCallback callback,
                       int32_t art, int32_t pressedArt) {
  auto* b = new CButtonGump(x, y, 0, kind, 0, callback, art, pressedArt, 0);
  b->Link(parent, false);
  return b;
}

}  // namespace

CTipsGump::CTipsGump(int32_t x_, int32_t y_, std::span<const std::string> given, bool tip)
    : CPagedWindowGump(tip ? x_ : 20, tip ? y_ : 20, 0, nullptr, 2, 0, kMinimumHeight), isTip(tip) {
  debugName = "tips gump";
  for (const std::string& line : given) {
    if (int32_t(lines.size()) >= kMaxLines) break;
    lines.push_back(line.substr(0, std::min(line.size(), kLineChars)));
  }
  // Rounds up to a multiple of 8: an art width of 270 gives 277 & ~7 = 272. A width of 0 counts as
  // 1 and gives 8.
  width = (std::max(GumpArtWidth(2080), 1) + 7) & ~7;
  rowStride = width;
  GetGumpSizeCapped(2507, minimizedWidth, minimizedHeight);
  SetTextRect();
  const int32_t h = ArtH(2094);
  thumb = new CThumbGump(256, 72, 1, height - h - 56, this, 31);
  thumb->Link(this, false);
  AddButton(this, 137, 0, CButtonGump::kPush, OnMinimize, 2093, 2093);
  AddButton(this, 137, height - h - 3, CButtonGump::kPush, OnResizeHandlePressed, 2094, 2095);
  AddButton(this, 249, 56, CButtonGump::kAutoRepeat, OnArrow, 2084, 2084);
  AddButton(this, 249, height - h - 52, CButtonGump::kAutoRepeat, OnArrow, 2085, 2085);
  if (isTip) {
    nextTip = AddButton(this, 251, height - h - 24, CButtonGump::kAutoRepeat, OnNextTip, 2509, 2509);
    previousTip =
        AddButton(this, 35, height - h - 24, CButtonGump::kAutoRepeat, OnPreviousTip, 2508, 2508);
    // The box means the opposite of the setting, so showTips true starts it unset; the destructor
    // turns it round again.
    dontShow = new CToggleControlGump(96, height - h - 27, 0, 2510, 2511, 9, 648,
                                      "Don't show again", g_Config.showTips ? 0 : 1, 0, 0);
    dontShow->Link(this, false);
  }
  PlaceThumb();
  Redraw();
}

CTipsGump::~CTipsGump() {
  // A notice has no box and must leave the setting alone.
  if (!isTip || !dontShow || !IsValidObject(dontShow)) return;
  // A set box means tips off.
  const bool off = dontShow->checked != 0;
  g_Config.showTips = !off;
  WriteConfigKey(kCfgShowTips, off ? "no" : "yes", false);
}

void CTipsGump::SetTextRect() {
  textLeft = 38;
  textTop = 68;
  textRight = width - 49;
  // Keeps the right edge odd, so that with the left edge at 38 the wrap width is even. A width of
  // 272 gives 223 and a wrap of 186; 273 would give 224 and fall back to 223.
  if (textRight % 2 == 0) textRight = width - 50;
  textBottom = height - 78;
}

void CTipsGump::Redraw() {
  const int32_t h = ArtH(2094), top2093 = ArtH(2093);
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  DrawVerticalStretchedArt(2080, 2, *image, top2093 - 1, h);
  uint16_t* px = image->pixels.data();
  const int32_t pitch = image->width, ih = image->height;
  if (isTip) DrawGump(SpanCopyTransparent, 2506, 127, top2093 + 9, px, pitch, ih);
  else DrawGump(SpanCopyTransparent, 2514, 112, top2093 + 11, px, pitch, ih);
  DrawGump(SpanCopyTransparent, 2091, 30, top2093 + 34, px, pitch, ih);
  DrawGump(SpanCopyTransparent, 2091, 31, height - h - 48, px, pitch, ih);
  const GumpRect clip{std::max(textLeft, 0), std::max(textTop, 0),
                      std::min(textRight + 1, pitch), std::min(textBottom + 1, ih)};
  const int32_t wrap = textRight - textLeft + 1;
  if (clip.right > clip.left && clip.bottom > clip.top && wrap > 0) {
    int32_t y = textTop;
    for (size_t i = size_t(std::max(firstLine, 0)); i < lines.size() && y <= textBottom; ++i) {
      DrawAsciiTextWrapped(textLeft, y, kFont, 0, lines[i], wrap, px, pitch, clip, kIndent, 0,
                           false);
      y += kLineHeight;
    }
  }
  if (GumpImage* small =
          SetFrameImage(1, std::max(minimizedWidth, 1), std::max(minimizedHeight, 1)))
    DrawGump(SpanCopyTransparent, isTip ? 2507 : 2515, 0, 0, small->pixels.data(), small->width,
             small->height);
}

void CTipsGump::PlaceThumb() {
  if (thumb && IsValidObject(thumb)) thumb->SetPosition(firstLine, int32_t(lines.size()));
}

void CTipsGump::SetFromThumb(int32_t position, int32_t range) {
  // A track without room leaves the list where it is.
  if (range <= 0 || lines.empty()) return;
  const int32_t count = int32_t(lines.size());
  if (position <= 1) firstLine = 0;
  else if (position >= range) firstLine = count - 1;
  else firstLine = std::clamp(int32_t(int64_t(position) * count / range), 0, count - 1);
}

void CTipsGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  SetFromThumb(position, range);
  Redraw();
}

void CTipsGump::PageAt(int32_t px, int32_t py) {
  // Only the track strip counts: for a width of 272 that is x 224 to 247, within the rows of the
  // text.
  if (px < width - 48 || px > width - 25 || py < textTop || py > textBottom) return;
  if (lines.empty() || !thumb || !IsValidObject(thumb)) return;
  const int32_t b = py - 8;
  const int32_t last = int32_t(lines.size()) - 1;
  const bool up = b < thumb->y;
  firstLine = std::clamp(firstLine + (up ? -kPageLines : kPageLines), 0, last);
  PlaceThumb();
  // When the step carries the thumb past the pointer, the thumb goes back to the pointer and the
  // first line is worked out from there. Otherwise the next step would page the other way: going
  // up from 150 towards 120, landing on 100 would make the next step a step down.
  if ((up && thumb->y < b) || (!up && thumb->y > b)) {
    thumb->y = std::clamp(b, thumb->minimumY, std::max(thumb->minimumY, thumb->maximumY));
    SetFromThumb(thumb->Offset(), thumb->Span());
  }
  Redraw();
}

void CTipsGump::RequestTip(uint8_t direction) {
  if (IsMainConnectionOpen()) {
    PacketBuffer request;
    BuildTipRequest(request, static_cast<uint16_t>(GetLastTipNumber()), direction);
    SendToMainConnection(request);
  }
  // The server answers with a new tips packet; this window is done.
  ForgetCapturedGump(this);
  // Nothing may follow this, as the members are gone. The destructor still stores the box's state
  // on the way.
  delete this;
}

void CTipsGump::Resize(int32_t, int32_t newHeight, int32_t) {
  // The width stays; the height is never below 300.
  const int32_t h = std::max(newHeight, kMinimumHeight);
  const int32_t dh = h - height;
  for (CGump* c = firstChild; c && IsValidObject(c); c = c->next) {
    if (c == thumb) {
      thumb->maximumY += dh;
      continue;
    }
    // Controls in the lower half hang from the bottom edge. The test needs the old height, so
    // height is set only after the loop: growing from 300 to 400 moves the controls below y 150
    // down by 100.
    if (c->y > height / 2) c->y += dh;
  }
  height = h;
  SetTextRect();
  thumb->y = std::clamp(thumb->y, thumb->minimumY, std::max(thumb->minimumY, thumb->maximumY));
  PlaceThumb();
  Redraw();
}

void OpenTipsWindow(std::span<const std::string> lines, bool isTip) {
  (new CTipsGump(200, 100, lines, isTip))->Link(nullptr);
}
