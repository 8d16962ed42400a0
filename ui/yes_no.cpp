/*
 * Puts a modal question box with two buttons in the middle of the screen and lets it be dragged.
 * The constructor draws the art and the message once into the box's own frame image and hands each
 * callback to its button; the mouse handlers deal only with moving the box and releasing the
 * capture.
 */
#include "ui/dialogs.h"

#include <algorithm>

#include "core/window_state.h"
#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/cursor.h"

namespace {
constexpr int32_t kArt = 2070;
}

CYesNoGump::CYesNoGump(const char* text, ButtonCallback yes, ButtonCallback no, CGump* owner_)
    : CGump(0, 0, 0, nullptr, 1, 0, 0),
      yesCallback(yes),
      noCallback(no),
      ownerGump(owner_),
      message(text ? text : "") {
  debugName = "YesNo gump";
  artId = kArt;
  ModalGump = this;
  GetGumpSizeCapped(kArt, width, height);
  rowStride = width;
  x = GetScreenWidth() / 2 - width / 2;
  y = GetScreenHeight() / 2 - height / 2;
  if (GumpImage* image = SetFrameImage(0, width, height)) {
    DrawGump(SpanCopyTransparent, kArt, 0, 0, image->pixels.data(), image->width, image->height);
    // Right and bottom are held to the image, so text cannot be written past its pixels; an image
    // 33 wide or less leaves no room, and the text is skipped.
    const GumpRect clip{33, 30, std::min<int32_t>(148, image->width),
                        std::min<int32_t>(63, image->height)};
    if (clip.left < clip.right && clip.top < clip.bottom)
      DrawAsciiTextWrapped(33, 30, 1, 902, message, 115, image->pixels.data(), image->width, clip,
                           0, 0, false);
  }
  auto* yesButton = new CButtonGump(100, 75, 0, CButtonGump::kPush, 0, yes, 2074, 2075, 0);
  yesButton->hoverArt = 2076;
  yesButton->Link(this);
  auto* noButton = new CButtonGump(37, 75, 0, CButtonGump::kPush, 0, no, 2071, 2072, 0);
  noButton->hoverArt = 2073;
  noButton->Link(this);
}

CYesNoGump::~CYesNoGump() {
  // Another gump may have become modal since; its claim must stay.
  if (ModalGump.Get() == this) ModalGump.Reset();
}

void CYesNoGump::Draw(const GumpRect& rect) { DrawSimple(rect); }

bool CYesNoGump::HitTest(int32_t px, int32_t py) {
  return px >= 0 && py >= 0 && px < width && py < height;
}

void CYesNoGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  dragging = 1;
  pressX = px;
  pressY = py;
}

void CYesNoGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CYesNoGump::HandleRightButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

void CYesNoGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // The press point stays fixed as the box follows: pressed at 20 and now at 25, it moves by 5.
  if (dragging) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}
