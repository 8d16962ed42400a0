// The after-login notice with its HTML text and the game-room save box.
#include <algorithm>

#include "core/cliloc.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "view/cursor.h"

namespace {
// Builds two draggable windows centred on the screen and paints their background into frame image
// 0 during construction. The save box draws its plain text into that picture and makes itself the
// modal gump; the notice leaves its text to an HTML child and its answer to one button with the
// caller's callback. In both, a left press stores the grab point, captured moves shift the window
// by the distance from it, and the release ends drag and capture.
constexpr int32_t kBoxArt = 2070;
constexpr uint32_t kNoticeHtmlFlags = 8322;
}  // namespace

// ---- CIGRSaveGump --------------------------------------------------------------

CIGRSaveGump::CIGRSaveGump(const char16_t* message, CGump* owner_)
    : CGump(0, 0, 0, nullptr, 1, 0, 0), ownerGump(owner_), text(message ? message : u"") {
  debugName = "IGRSave gump";
  artId = kBoxArt;
  ModalGump = this;
  GetGumpSizeCapped(kBoxArt, width, height);
  rowStride = width;
  x = GetScreenWidth() / 2 - width / 2;
  y = GetScreenHeight() / 2 - height / 2;
  if (GumpImage* image = SetFrameImage(0, width, height)) {
    DrawGump(SpanCopyTransparent, kBoxArt, 0, 0, image->pixels.data(), image->width,
             image->height);
    // The margins are 33 and 30 on both sides: a box 300 wide gives a clip from 33 to 267. A box
    // too small for its margins leaves an empty clip, which the next test skips.
    const GumpRect clip{33, 30, std::min<int32_t>(width - 33, image->width),
                        std::min<int32_t>(height - 30, image->height)};
    if (clip.left < clip.right && clip.top < clip.bottom && !text.empty())
      DrawUnicodeText(image->pixels.data(), image->width, text, 33, 30, 1, clip);
  }
}

static std::u16string MessageText(int32_t number) {
  CWideString message;
  GetClilocString(message, number, 0, 1);
  // The result must own its characters, because the local CWideString dies on return; a null CStr
  // becomes an empty string.
  return message.CStr() ? std::u16string(message.CStr()) : std::u16string();
}

CIGRSaveGump::CIGRSaveGump(int32_t number)
    : CIGRSaveGump(MessageText(number).c_str(), nullptr) {
  messageNumber = number;
}

CIGRSaveGump::~CIGRSaveGump() {
  // Another gump may hold the modal slot by now, so it is cleared only while it still names this
  // one.
  if (ModalGump.Get() == this) ModalGump.Reset();
}

void CIGRSaveGump::Draw(const GumpRect& rect) { DrawSimple(rect); }

void CIGRSaveGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  dragging = 1;
  pressX = px;
  pressY = py;
}

void CIGRSaveGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CIGRSaveGump::HandleRightButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

void CIGRSaveGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // Positions are local to the window, so the press point needs no update: pressed at 40 and now
  // at 47, the window moves by 7 and the pointer is over 40 again.
  if (dragging) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

// ---- CYesNoHtmlGump -------------------------------------------------------------

CYesNoHtmlGump::CYesNoHtmlGump(const char16_t* message, ButtonCallback callback, CGump* owner_)
    : CGump(0, 0, 0, nullptr, 1, 400, 300), ownerGump(owner_) {
  debugName = "YesNo gump";
  artId = kBoxArt;
  x = GetScreenWidth() / 2 - 200;
  y = GetScreenHeight() / 2 - 150;
  rowStride = 400;
  if (GumpImage* image = SetFrameImage(0, 400, 300)) {
    DrawNineSliceBox(0, 0, 400, 300, 5054, *image, 0);
    DrawNineSliceBox(10, 10, 380, 250, 3500, *image, 0);
  }
  htmlView = new CHtmlGump(this, 0, kNoticeHtmlFlags, 0, true);
  htmlView->SetText(message ? std::u16string_view(message) : std::u16string_view(), 0);
  htmlView->SetRect(25, 30, 350, 200);
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(2074, w, h);
  // Centred, with its foot 10 pixels above the window's edge: art of 60 by 22 would stand at x 170
  // and y 268.
  auto* ok = new CButtonGump(200 - w / 2, 300 - h - 10, 0, CButtonGump::kPush, 0, callback, 2074,
                             2075, 0);
  ok->hoverArt = 2076;
  ok->Link(this);
  okButton = ok;
}

CYesNoHtmlGump::~CYesNoHtmlGump() {
  if (ModalGump.Get() == this) ModalGump.Reset();
}

void CYesNoHtmlGump::Draw(const GumpRect& rect) { DrawSimple(rect); }

bool CYesNoHtmlGump::HitTest(int32_t px, int32_t py) {
  return px >= 0 && py >= 0 && px < width && py < height;
}

void CYesNoHtmlGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  dragging = 1;
  pressX = px;
  pressY = py;
}

void CYesNoHtmlGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CYesNoHtmlGump::HandleRightButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

void CYesNoHtmlGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (dragging) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}
