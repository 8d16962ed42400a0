/*
 * Draws a white outline that follows the pointer while a window is being resized, and hands the
 * final size to that window on release. OpenResizeFrame builds the frame over a live window, and
 * the constructor captures the pointer. From then on captured moves go through SetSize, which
 * clamps the size and repaints four child strips. Letting go of the left button ends the capture,
 * resizes the owner if it still exists and deletes the frame.
 */
#include "ui/resize.h"

#include <algorithm>

#include "core/window_state.h"
#include "ui/draw.h"
#include "ui/simple_gumps.h"
#include "ui/cursor.h"

namespace {
int32_t RaiseToEven(int32_t v) { return (v & 1) != 0 ? v + 1 : v; }
}  // namespace

CResizeGump::CResizeGump(int32_t x_, int32_t y_, int32_t width_, int32_t height_,
                         int32_t minimumWidth_, int32_t minimumHeight_, int32_t maximumWidth_,
                         int32_t maximumHeight_, CGump* owner_, int32_t ownerValue_)
    : CGump(x_, y_, 0, nullptr, 0, 0, 0) {
  debugName = "resize gump";
  ownerWindow = owner_;
  ownerValue = ownerValue_;
  minimumWidth = RaiseToEven(minimumWidth_);
  maximumWidth = RaiseToEven(maximumWidth_);
  minimumHeight = minimumHeight_;
  maximumHeight = maximumHeight_;
  // A limit pair given the wrong way round still leaves a range to clamp to.
  maximumWidth = std::max(maximumWidth, minimumWidth);
  maximumHeight = std::max(maximumHeight, minimumHeight);
  // The frame and its strips are allocated at the largest size allowed, so SetSize only repaints
  // and moves them and never reallocates.
  width = maximumWidth;
  height = maximumHeight;
  rowStride = width;
  currentWidth = RaiseToEven(std::clamp(width_, minimumWidth, maximumWidth));
  currentHeight = std::clamp(height_, minimumHeight, maximumHeight);
  previousWidth = currentWidth;
  previousHeight = currentHeight;
  const int32_t w = std::max(maximumWidth, 2), h = std::max(maximumHeight, 2);
  const int32_t sizes[4][4] = {{0, 0, w, 2}, {w - 2, 0, 2, h}, {0, h - 2, w, 2}, {0, 0, 2, h}};
  for (int32_t i = 0; i < 4; ++i) {
    edges_[i] = new CDumbGump(sizes[i][0], sizes[i][1], 0, sizes[i][2], sizes[i][3], 0, nullptr, -1);
    edges_[i]->Link(this, false);
  }
  SetSize(currentWidth, currentHeight);
  // The press point is read as a width and height, as pointer moves are later, so the outline
  // starts where the drag began.
  if (CGump* o = ownerWindow.Get()) SetSize(o->pressX, o->pressY);
  SetCapturedGump(this);
}

CResizeGump::~CResizeGump() = default;

void CResizeGump::SetSize(int32_t w, int32_t h) {
  previousWidth = currentWidth;
  previousHeight = currentHeight;
  // Both width limits are even, so rounding up after the clamp cannot pass the maximum: with
  // limits 300 and 400, 333 becomes 334.
  w = RaiseToEven(std::clamp(w, minimumWidth, maximumWidth));
  h = std::clamp(h, minimumHeight, maximumHeight);
  currentWidth = w;
  currentHeight = h;
  const uint16_t white = RgbToPixel(255, 255, 255);
  for (int32_t i = 0; i < 4; ++i) {
    CDumbGump* e = edges_[i];
    if (!e || !IsValidObject(e)) continue;
    GumpImage* image = e->FrameImage(0);
    if (!image) continue;
    // Wipes the whole strip first; otherwise a shrinking outline would keep the end of its longer
    // line.
    std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
    if (i == 0 || i == 2) {
      FillRect16(0, 0, w - 1, 1, white, *image);
      if (i == 2) e->y = h - 2;
    } else {
      FillRect16(0, 0, 1, h - 1, white, *image);
      if (i == 1) e->x = w - 2;
    }
  }
}

void CResizeGump::SaveBackground(const GumpRect& rect) {
  for (CDumbGump* e : edges_)
    if (e && IsValidObject(e)) e->SaveBackground(rect);
}

void CResizeGump::Draw(const GumpRect& rect) {
  for (CDumbGump* e : edges_)
    if (e && IsValidObject(e)) e->Draw(rect);
}

void CResizeGump::HandleCapturedMouseMove(int32_t px, int32_t py) { SetSize(px, py); }

void CResizeGump::HandleLeftButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  if (CGump* o = ownerWindow.Get()) {
    // The owner's Resize may destroy this frame, and the handle then prevents a second delete.
    GumpHandle self(this);
    o->Resize(currentWidth, currentHeight, ownerValue);
    if (!self.Get()) return;
  }
  delete this;
}

void OpenResizeFrame(CGump* window, int32_t minimumHeight) {
  if (!window || !IsValidObject(window)) return;
  // On a 480-pixel-high screen with a minimum of 220, a window at y 100 may grow to 360; at y 300
  // only 160 remains, so 220 is used.
  const int32_t maximumHeight = std::max(GetScreenHeight() - window->y - 20, minimumHeight);
  auto* frame = new CResizeGump(window->x, window->y, window->width, window->height, window->width,
                                minimumHeight, window->width, maximumHeight, window, 0);
  frame->SetFrameImage(0, window->width, window->height);
  frame->Link(nullptr);
}

void OnResizeHandlePressed(CGump* window) { OpenResizeFrame(window, 220); }
