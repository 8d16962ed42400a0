// The world view's dirty rectangles on the ring-addressed screen buffer, the
// per-frame composition of the world with its light, and the frame step with
// the death fade.
#include "view/world_view.h"
#include "view/world_view_gump.h"

#include <algorithm>
#include <cstring>

#include "core/window_state.h"
#include "core/memory.h"
#include "net/builders.h"
#include "net/packets.h"
#include "ui/draw.h"
#include "net/connection.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/bark.h"
#include "view/cursor.h"
#include "view/light.h"
#include "view/speech.h"
#include "world/animating.h"
#include "world/environment.h"
#include "world/house_design_manager.h"
#include "world/multi_preview.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "view/object_draw.h"
#include "world/world_draw.h"

int32_t DeathFadeStep = 0;
uint8_t PreviewRemovalCapacity = 0;

// The death screen lasts while its fade runs: the fade's end sends the
// reply that lets the ghost walk and hear again.
bool IsDeathScreenShown() { return DeathFadeStep != 0; }

namespace {

constexpr int32_t kDirtyRoom = 1024;
constexpr int32_t kDirtyCapacity = 256;

struct DirtyRectList {
  GumpRect rects[kDirtyRoom];
  int32_t count = 0;
};
DirtyRectList g_Dirty;
int32_t FullRedrawPending = 0;
WorldScreenPoint g_DrawOrigin;
uint32_t g_FrameNumber = 0;

int32_t ViewW() { return GetScreenWidth(); }
int32_t ViewH() { return GetScreenHeight(); }
int64_t RingPitch() { return ScreenBufferWidth(); }
int64_t RingPixels() { return int64_t(ScreenBufferWidth()) * ScreenBufferHeight(); }

// The ring offset reduced into 0..N - 1 (0 without a buffer).
int64_t RingOffset() {
  const int64_t n = RingPixels();
  if (n <= 0) return 0;
  int64_t d = int64_t(ViewRingOffset) % n;
  if (d < 0) d += n;
  return d;
}

// The pieces of a view rectangle that each lie on one side of the ring's
// wrap point (one, two or four of them, some possibly empty).
template <typename Fn>
void ForEachRingPiece(const GumpRect& rc, Fn&& fn) {
  const int64_t n = RingPixels(), q = RingPitch();
  if (n <= 0 || q <= 0) {
    fn(rc);
    return;
  }
  const int64_t off = RingOffset();
  const int64_t p = n - off;
  const int64_t first = int64_t(rc.top) * q + rc.left;
  const int64_t last = int64_t(rc.bottom - 1) * q + rc.right - 1;
  if ((first < p) == (last < p)) {
    fn(rc);
    return;
  }
  const int32_t r = int32_t(p / q), c = int32_t(p % q);
  if (rc.left < c && c < rc.right) {
    fn(GumpRect{rc.left, rc.top, c, r + 1});
    fn(GumpRect{c, rc.top, rc.right, r});
    fn(GumpRect{c, r, rc.right, rc.bottom});
    fn(GumpRect{rc.left, r + 1, c, rc.bottom});
    return;
  }
  const int32_t s = rc.right <= c ? r + 1 : r;
  fn(GumpRect{rc.left, rc.top, rc.right, s});
  fn(GumpRect{rc.left, s, rc.right, rc.bottom});
}

bool Overlaps(const GumpRect& e, const GumpRect& r) {
  return e.left < r.right && r.left < e.right && e.top < r.bottom && r.top < e.bottom;
}

// Lists the whole view: the buffer is cleared and the offset starts again.
void ListWholeView() {
  ViewRingOffset = 0;
  g_Dirty.count = 0;
  g_Dirty.rects[g_Dirty.count++] = GumpRect{0, 0, ViewW(), ViewH()};
  FullRedrawPending = 1;
  if (uint16_t* pixels = ScreenBufferPixels())
    std::fill_n(pixels, size_t(RingPixels()), uint16_t(0));
}

// Clears view rows [top, bottom) x columns [left, right) in the ring.
void ClearViewArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  uint16_t* pixels = ScreenBufferPixels();
  const int64_t n = RingPixels(), q = RingPitch();
  if (!pixels || n <= 0 || left >= right) return;
  const int64_t off = RingOffset();
  for (int32_t y = top; y < bottom; ++y) {
    int64_t at = (off + int64_t(y) * q + left) % n;
    int64_t count = right - left;
    while (count > 0) {
      const int64_t run = std::min(count, n - at);
      std::fill_n(pixels + at, size_t(run), uint16_t(0));
      count -= run;
      at = 0;
    }
  }
}

// Draws one rectangle lying on one side of the wrap: its storage is
// addressed from its own first pixel, and the view corner moves with it so
// that every drawer works in the rectangle's own coordinates.
void DrawPiece(const GumpRect& rc) {
  const int64_t n = RingPixels(), q = RingPitch();
  if (n <= 0 || rc.left >= rc.right || rc.top >= rc.bottom) return;
  const int64_t at = (RingOffset() + int64_t(rc.top) * q + rc.left) % n;
  const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
  // Never address past the buffer, whatever the piece.
  if (at + int64_t(h - 1) * q + w > n) return;
  // The drawing stays inside the piece: only its pixels are written.
  uint16_t* pixels = ScreenBufferPixelsForRows(at, w, h);
  if (!pixels) return;
  uint16_t* base = pixels + at;
  const BlitTarget before = GetBlitTarget();
  const WorldScreenPoint corner = WorldViewCorner();
  SetWorldViewCorner(corner.x + rc.left, corner.y + rc.top);
  g_DrawOrigin = {rc.left, rc.top};
  SetBlitTarget(base, int32_t(q), h);
  DrawWorldObjectsInRect(WorldRect{0, 0, w, h}, false);
  SetWorldViewCorner(corner.x, corner.y);
  g_DrawOrigin = {};
  const GumpRect view{rc.left, rc.top, rc.right, rc.bottom};
  if (GetBoolOption(u"ColoredLighting")) RenderLightMapColoured(base, int32_t(q), view);
  else RenderLightMapMono(base, int32_t(q), view);
  // No later blit lands in the screen through a target left pointing at it.
  SetBlitTarget(before.base, before.pitch, before.height);
}

}  // namespace

// ---- the dirty-rectangle list ----

void InsertDirtyRect(const GumpRect& rc) {
  if (FullRedrawPending) return;
  if (rc.left >= rc.right || rc.top >= rc.bottom) return;
  if (rc.left >= ViewW() || rc.right <= 0 || rc.top >= ViewH() || rc.bottom <= 0) return;
  const int32_t capacity = PreviewRemovalCapacity ? kDirtyRoom : kDirtyCapacity;
  if (g_Dirty.count >= capacity) {
    ListWholeView();
    return;
  }
  for (int32_t i = 0; i < g_Dirty.count; ++i) {
    const GumpRect e = g_Dirty.rects[i];
    if (!Overlaps(e, rc)) continue;
    const int32_t top = std::max(rc.top, e.top), bottom = std::min(rc.bottom, e.bottom);
    if (rc.left < e.left) InsertDirtyRect(GumpRect{rc.left, top, e.left, bottom});
    if (e.right < rc.right) InsertDirtyRect(GumpRect{e.right, top, rc.right, bottom});
    if (rc.top < e.top) InsertDirtyRect(GumpRect{rc.left, rc.top, rc.right, e.top});
    if (e.bottom < rc.bottom) InsertDirtyRect(GumpRect{rc.left, e.bottom, rc.right, rc.bottom});
    return;
  }
  g_Dirty.rects[g_Dirty.count++] = rc;
}

void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (FullRedrawPending || DeathFadeStep) return;
  const int32_t w = ViewW(), h = ViewH();
  if (left >= w || right <= 0 || top >= h || bottom <= 0) return;
  const GumpRect rc{std::max(left, 0), std::max(top, 0), std::min(right, w), std::min(bottom, h)};
  if (rc.left >= rc.right || rc.top >= rc.bottom) return;
  ForEachRingPiece(rc, [](const GumpRect& piece) { InsertDirtyRect(piece); });
}

void RequestFullViewRedraw() {
  if (DeathFadeStep || ScreenBufferPixels() == nullptr) return;
  // A pending full redraw covers the view at the size it was listed for:
  // when the game area has changed size since (the login switches it), the
  // request lists the view again at its new size, or the new part would
  // stay black.
  if (FullRedrawPending && g_Dirty.count == 1 && g_Dirty.rects[0].left == 0 &&
      g_Dirty.rects[0].top == 0 && g_Dirty.rects[0].right == ViewW() &&
      g_Dirty.rects[0].bottom == ViewH())
    return;
  ListWholeView();
}

void ClearBackgroundAndRedraw() {
  FullRedrawPending = 0;
  RequestFullViewRedraw();
}

void ClearDirtyRectangles() {
  g_Dirty.count = 0;
  FullRedrawPending = 0;
}

void ClearScrollStrips() { ClearGameArea(); }

int32_t DirtyRectCount() { return g_Dirty.count; }
GumpRect DirtyRectAt(int32_t index) {
  return index >= 0 && index < g_Dirty.count ? g_Dirty.rects[index] : GumpRect{0, 0, 0, 0};
}
bool IsFullRedrawPending() { return FullRedrawPending != 0; }

void ScrollView(int32_t dx, int32_t dy) {
  if (FullRedrawPending) return;
  const int64_t n = RingPixels(), q = RingPitch();
  const int32_t w = ViewW(), h = ViewH();
  if (n > 0) {
    int64_t off = (RingOffset() - dx - int64_t(dy) * q) % n;
    if (off < 0) off += n;
    ViewRingOffset = int32_t(off);
  }
  // Uncovered strips: whole columns over the full height, whole rows over
  // the full width (together exactly the pixels no old pixel covers).
  if (dx > 0) ClearViewArea(0, 0, std::min(dx, w), h);
  if (dx < 0) ClearViewArea(std::max(w + dx, 0), 0, w, h);
  if (dy > 0) ClearViewArea(0, 0, w, std::min(dy, h));
  if (dy < 0) ClearViewArea(0, std::max(h + dy, 0), w, h);
  // Listed rectangles move with the picture; any that now straddles the
  // wrap is listed again in its pieces.
  const DirtyRectList old = g_Dirty;
  g_Dirty.count = 0;
  for (int32_t i = 0; i < old.count; ++i) {
    const GumpRect& e = old.rects[i];
    AddDirtyRect(e.left + dx, e.top + dy, e.right + dx, e.bottom + dy);
  }
  if (dx < 0) AddDirtyRect(w + dx, 0, w, h);
  if (dx > 0) AddDirtyRect(0, 0, dx, h);
  if (dy != 0) {
    const int32_t left = dx > 0 ? dx : 0, right = dx < 0 ? w + dx : w;
    if (dy < 0) AddDirtyRect(left, h + dy, right, h);
    else AddDirtyRect(left, 0, right, dy);
  }
}

WorldScreenPoint WorldViewDrawOrigin() { return g_DrawOrigin; }

uint32_t WorldViewFrameNumber() { return g_FrameNumber; }

void RenderWorldView() {
  ++g_FrameNumber;
  CMultiPreview* preview = g_MultiPreview;
  const bool previewing = preview != nullptr && preview->List() != nullptr;
  if (previewing) {
    int32_t px = 0, py = 0;
    GetMousePosition(px, py);
    CGump* under = FindGumpAtPoint(px, py, nullptr, false);
    if (under != nullptr && under->IsWorldViewGump()) {
      // The tile finder takes screen points: only the designer's lift is
      // added here.
      if (HouseDesignManager* design = GetEnvironment().houseDesign) {
        const int32_t mode = design->GetTool();
        if (mode == 0 || mode == 2 || mode == 3 || mode == 4) py += design->GetViewLift();
      }
      int32_t tx = -1, ty = -1;
      GetTileAtScreenPoint(px, py, tx, ty);
      if (tx >= 0 && ty >= 0) preview->PlaceParts(tx, ty);
    }
  }
  const int32_t w = ViewW(), h = ViewH();
  for (int32_t i = 0; i < g_Dirty.count; ++i) {
    const GumpRect& e = g_Dirty.rects[i];
    const GumpRect rc{std::max(e.left, 0), std::max(e.top, 0), std::min(e.right, w),
                      std::min(e.bottom, h)};
    if (rc.left >= rc.right || rc.top >= rc.bottom) continue;
    ForEachRingPiece(rc, [](const GumpRect& piece) { DrawPiece(piece); });
  }
  g_Dirty.count = 0;
  FullRedrawPending = 0;
  if (previewing && g_MultiPreview == preview) {
    PreviewRemovalCapacity = 1;
    preview->ClearParts();
    PreviewRemovalCapacity = 0;
  }
}

// ---- the frame ----

void DarkenPixels(uint16_t* pixels, int64_t count) {
  if (pixels == nullptr) return;
  if (IsUse565()) {
    for (int64_t i = 0; i < count; ++i) {
      const uint32_t p = pixels[i];
      uint32_t r = p >> 11, g = (p >> 6) & 31, b = p & 31;
      r -= r != 0;
      g -= g != 0;
      b -= b != 0;
      pixels[i] = uint16_t(r << 11 | g << 6 | b);
    }
    return;
  }
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    // Subtract 1 from each non-zero channel at once.
    const uint32_t ones = ((p >> 10 & 31) ? 0x400u : 0u) | ((p >> 5 & 31) ? 0x20u : 0u) |
                          ((p & 31) ? 1u : 0u);
    pixels[i] = uint16_t((p & 0x7FFF) - ones);
  }
}

namespace {
void DarkenView() {
  uint16_t* pixels = ScreenBufferPixels();
  const int64_t n = RingPixels(), q = RingPitch();
  if (!pixels || n <= 0) return;
  const int32_t w = std::min<int64_t>(ViewW(), q) > 0 ? int32_t(std::min<int64_t>(ViewW(), q)) : 0;
  const int32_t h = std::min(ViewH(), ScreenBufferHeight());
  int64_t at = RingOffset();
  for (int32_t y = 0; y < h; ++y) {
    const int64_t first = std::min<int64_t>(w, n - at);
    DarkenPixels(pixels + at, first);
    if (first < w) DarkenPixels(pixels, w - first);
    at = (at + q) % n;
  }
}
}  // namespace

void RenderFrame() {
  if (GetMainConnection() == nullptr) return;
  if (DeathFadeStep == 0) {
    RenderWorldView();
  } else {
    DarkenView();
    ++DeathFadeStep;
    if (DeathFadeStep == 16) {
      // A system text links itself into the gump list.
      auto* text = new CBarkGump(nullptr, "You are dead.", 0, 3, 0, false);
      text->x = ViewW() / 2 - text->width / 2;
      text->y = ViewH() / 2 - text->height / 2;
    }
    if (DeathFadeStep >= 32) {
      DeathFadeStep = 0;
      RequestFullViewRedraw();
      if (GetMainConnection() != nullptr) {
        PacketBuffer p;
        BuildDeathScreenReply(p, 2);
        SendToMainConnection(p);
      }
    }
  }
  // The whole screen: a window larger than the game area has gumps outside it.
  RedrawScreenRect(ScreenRect{0, 0, std::max(ViewW(), GetClientWidth()),
                              std::max(ViewH(), GetClientHeight())},
                   1);
  RefreshSpeechHues();
}

void CreateWorldView() {
  // The gump is visible, so that the hit test finds it; with no size it
  // draws nothing.
  if (WorldViewGump.Get() == nullptr) new CWorldViewGump();
  RebuildBackBufferDC();
}


void TickMovingEffects() { TickAnimationsAndEffects(); }

bool IsMostlyVertical(int8_t x1, int8_t y1, int8_t x2, int8_t y2) {
  return std::abs(int32_t(y1) - y2) >= std::abs(int32_t(x1) - x2);
}
