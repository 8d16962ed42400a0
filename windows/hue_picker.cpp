/*
 * Lets the player choose a hue from 2 to 1001 and hands the result over when the window is
 * destroyed. A hue is split into a grid cell, which picks a group of five, and a shade from 0 to 4
 * within that group; selectedHue and shade have to change together or the marker and the slider
 * disagree. Grid presses, the slider and the arrows update these two and then call Render, which
 * repaints the whole frame image. OK and right click only delete the window, and the destructor
 * reports the outcome to the server or to the registered handler.
 */
#include "windows/hue_picker.h"

#include <algorithm>
#include <utility>

#include "core/hues.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "ui/sprite.h"
#include "world/world_objects.h"

// Carries the cancellation from the right-click handler to the destructor, where the result is
// reported.
bool HueGumpCancelled = false;

namespace {

constexpr int32_t kThumbArt = 2117, kThumbPressedArt = 2118;
constexpr int32_t kOkArt = 2311, kOkPressedArt = 2312, kOkHoverArt = 2313;
constexpr int32_t kFirstHue = 2, kLastHue = 1001;
constexpr int32_t kNormalCursor = 17;
constexpr uint32_t kPartialHueFlag = 0x40000;

uint16_t White() { return IsUse565() ? 0xFFFF : 0x7FFF; }

// Colour 16 of a hue's ramp in the display's form; 0 outside the table.
uint16_t HueSwatch(int32_t hue) {
  // Hues count from one above the table index, so hue 2 reads index 1.
  const uint16_t* ramp = HueColoursOf(hue - 1);
  if (!ramp) return 0;
  return IsUse565() ? ConvertTo565(ramp[16]) : ramp[16];
}

}  // namespace

CHueGump::CHueGump(uint32_t serial, uint16_t picker, uint16_t art)
    : CGump(0, 0, 0, nullptr, 1, 0, 0), itemSerial(serial), pickerId(picker), graphic(art) {
  fromServer = true;
  // Hue 3 is cell (0, 0) at shade 1, so these two starting values agree. They are set before
  // Build, which already paints and places the thumb.
  selectedHue = 3;
  shade = 1;
  Build();
  // Centring has to follow Build, which takes the width and height from the background art.
  x = (GetScreenWidth() - width) / 2;
  y = (GetScreenHeight() - height) / 2;
}

CHueGump::CHueGump(int32_t x_, int32_t y_, int32_t, int32_t, std::string_view text,
                   int32_t initialHue)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0), label(text) {
  // Outside 2..1001 the shade would be negative and the marker would leave
  // the grid.
  const int32_t hue = std::clamp(initialHue, kFirstHue, kLastHue);
  selectedHue = uint16_t(hue);
  // The remainder is the shade within a group of five: hue 1001 gives 999 % 5 = 4, and its cell is
  // row 9, column 19.
  shade = uint16_t((hue - kFirstHue) % 5);
  Build();
}

void CHueGump::Build() {
  debugName = "hue gump";
  artId = kArt;
  GetGumpSizeCapped(kArt, width, height);
  rowStride = width;
  if (width > 0 && height > 0) SetFrameImage(0, width, height);
  Render();
  thumb = new CThumbGump(38, 142, 0, 186, this, kThumbArt);
  thumb->hoverArt = kThumbPressedArt;
  thumb->Link(this);
  MoveThumb();
  (new CButtonGump(CButtonGump::RectangleForm{}, 26, 142, 39, 158, 0, CButtonGump::kPush, 0,
                   &CHueGump::OnShadeLeft, 0))
      ->Link(this);
  (new CButtonGump(CButtonGump::RectangleForm{}, 184, 142, 197, 158, 0, CButtonGump::kPush, 0,
                   &CHueGump::OnShadeRight, 0))
      ->Link(this);
  okButton = new CButtonGump(208, 138, 0, CButtonGump::kPush, 0, &CHueGump::OnOk, kOkArt,
                             kOkPressedArt, 0);
  okButton->hoverArt = kOkHoverArt;
  okButton->Link(this);
}

namespace {
std::function<void(int32_t)>& OptionHuePicked() {
  // A function-local static is constructed on the first call, so a handler can be registered at
  // any point of start-up.
  static std::function<void(int32_t)> handler;
  return handler;
}
}  // namespace

void SetOptionHuePickedHandler(std::function<void(int32_t hue)> handler) {
  OptionHuePicked() = std::move(handler);
}

CHueGump::~CHueGump() {
  if (fromServer) {
    // Every close answers the server once; without a connection nothing goes.
    PacketBuffer p;
    BuildHuePickerReply(p, itemSerial, pickerId, selectedHue);
    SendToMainConnection(p);
  } else {
    // The options form gives its choice back to the colour control that
    // opened it; a cancelled one gives -1.
    if (OptionHuePicked()) OptionHuePicked()(HueGumpCancelled ? -1 : selectedHue);
  }
  // Cleared for both forms, so that the next options window does not begin as cancelled.
  HueGumpCancelled = false;
}

int32_t CHueGump::HueOfCell(int32_t row, int32_t column) const {
  // Rows are 100 hues apart and columns 5: row 2, column 3 at shade 1 is 200 + 15 + 1 + 2 = 218.
  return row * 100 + column * 5 + shade + kFirstHue;
}

void CHueGump::Render() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  std::fill(image->pixels.begin(), image->pixels.end(), 0);
  DrawGump(SpanCopy, kArt, 0, 0, image->pixels.data(), image->width, image->height);
  auto put = [&](int32_t px, int32_t py, uint16_t c) {
    if (px >= 0 && py >= 0 && px < image->width && py < image->height) image->At(px, py) = c;
  };
  for (int32_t r = 0; r < 10; ++r)
    for (int32_t c = 0; c < 20; ++c) {
      const uint16_t colour = HueSwatch(HueOfCell(r, c));
      for (int32_t dy = 0; dy < kCell; ++dy)
        for (int32_t dx = 0; dx < kCell; ++dx)
          put(kGridLeft + c * kCell + dx, kGridTop + r * kCell + dy, colour);
    }
  // The inverse of HueOfCell, with integer division dropping the shade: hue 218 gives h = 216, so
  // column 16 / 5 = 3 and row 2. The marker is a 3 x 3 cross whose corner is 3 pixels into the
  // cell, here at (61, 53).
  const int32_t h = selectedHue - kFirstHue;
  const int32_t mx = kGridLeft + (h % 100) / 5 * kCell + 3, my = kGridTop + h / 100 * kCell + 3;
  for (int32_t i = 0; i < 3; ++i) {
    put(mx + i, my + 1, White());
    put(mx + 1, my + i, White());
  }
  DrawPreview();
}

void CHueGump::DrawPreview() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  const GumpRect whole{0, 0, image->width, image->height};
  if (!fromServer) {
    if (label.empty()) return;
    int32_t widest = 0, total = 0, baseline = 0;
    // The label is centred in a band 50 pixels high starting at y 50: a text 20 high starts at 65.
    // When measuring fails, the height counts as 0 and the text starts at 75.
    if (!MeasureWrappedAsciiText(3, label, 54, widest, total, baseline, 0)) total = 0;
    DrawAsciiTextWrapped(200, 50 + (50 - total) / 2, 3, selectedHue, label, 54,
                         image->pixels.data(), image->width, whole, 0, 0, false);
    return;
  }
  // The id is computed wide: graphics near 0xFFFF would pass the art table.
  int32_t id = int32_t(graphic) + 0x4000;
  const ArtRleImage* art =
      id < 0x10000 ? static_cast<const ArtRleImage*>(GetArtImage(id)) : nullptr;
  if (!art) {
    // Graphic 0 stands in when the art is absent; id changes with it so that the tile flags below
    // belong to the art really drawn.
    id = 0x4000;
    art = static_cast<const ArtRleImage*>(GetArtImage(id));
  }
  if (!art || art->width <= 0 || art->height <= 0 || art->width > kMaxGumpImageSide ||
      art->height > kMaxGumpImageSide)
    return;
  const bool use565 = IsUse565();
  const bool partial = !use565 && (StaticTileFlags(id - 0x4000) & kPartialHueFlag) != 0;
  // The art is hued in a scratch picture and then copied pixel by pixel, which allows clipping to
  // the frame and conversion to the display's format. The current hue and the blit target are
  // shared state, so both are put back before leaving.
  GumpImage picture(uint16_t(art->width), uint16_t(art->height));
  const int32_t savedHue = CurrentHueIndex;
  CurrentHueIndex = selectedHue - 1;
  const BlitTarget saved = GetBlitTarget();
  SetBlitTarget(picture.pixels.data(), picture.width, picture.height);
  BlitRleImageClipped(partial ? SpanPartialHue : SpanHue, art,
                      GumpRect{0, 0, picture.width, picture.height}, 0, 0);
  SetBlitTarget(saved.base, saved.pitch, saved.height);
  CurrentHueIndex = savedHue;
  int32_t px = kGridRight + (image->width - kGridRight - art->width) / 2;
  const int32_t py = (image->height - art->height) / 2;
  if (!use565) px -= 10;
  for (int32_t ry = 0; ry < picture.height; ++ry)
    for (int32_t rx = 0; rx < picture.width; ++rx) {
      const uint16_t c = picture.At(rx, ry);
      const int32_t dx = px + rx, dy = py + ry;
      // Colour 0 marks pixels the art left empty; skipping them keeps the background visible.
      if (c == 0 || dx < 0 || dy < 0 || dx >= image->width || dy >= image->height) continue;
      image->At(dx, dy) = use565 ? ConvertTo565(c) : c;
    }
}

void CHueGump::MoveThumb() {
  if (thumb) thumb->SetPosition(shade, 4);
}

void CHueGump::PickAt(int32_t px, int32_t py) {
  const int32_t row = std::clamp((py - kGridTop) / kCell, 0, 9);
  const int32_t column = std::clamp((px - kGridLeft) / kCell, 0, 19);
  // Only the cell changes; the shade carries over from the previous choice.
  selectedHue = uint16_t(HueOfCell(row, column));
  Render();
}

namespace {
bool InGrid(int32_t px, int32_t py) {
  // Both ends are inclusive: 20 cells of 8 pixels from 34 end at 193, and 10 cells end at 113.
  return px >= CHueGump::kGridLeft && px <= CHueGump::kGridRight && py >= CHueGump::kGridTop &&
         py <= CHueGump::kGridBottom;
}
}  // namespace

void CHueGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  pressed_ = true;
  pressPointX_ = px;
  pressPointY_ = py;
  // Where the press began decides the whole drag: inside the grid it picks hues, elsewhere it
  // moves the window. A grid drag that leaves the grid keeps the last hue and does not turn into a
  // move.
  pressInGrid_ = InGrid(px, py);
  if (pressInGrid_)
    PickAt(px, py);
  else
    ResetCursorForKind(kNormalCursor);
}

void CHueGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!pressed_) return;
  if (pressInGrid_) {
    if (InGrid(px, py)) PickAt(px, py);
    return;
  }
  ResetCursorForKind(kNormalCursor);
  MoveBy(px - pressPointX_, py - pressPointY_, 1, nullptr, 1);
}

void CHueGump::HandleLeftButtonUp(int32_t, int32_t) {
  pressed_ = false;
  pressInGrid_ = false;
  SetCapturedGump(nullptr);
}

void CHueGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // The server form stays open on a right click. In the options form the flag has to be set before
  // the deletion, because the destructor reads it.
  if (fromServer) return;
  HueGumpCancelled = true;
  DeleteGump(this);
}

void CHueGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  // The division rounds down, so shade 4 is reached only at the end of the range: position 60 of
  // 100 gives 240 / 100 = 2.
  const int32_t next = range > 0 ? std::clamp(position * 4 / range, 0, 4) : 0;
  // Removes the old shade before adding the new one, so the cell stays the same: hue 218 at shade
  // 1 becomes 221 at shade 4. The shade field must still hold the old value here.
  selectedHue = uint16_t(selectedHue - shade + next);
  shade = uint16_t(next);
  Render();
}

void CHueGump::OnShadeLeft(CGump* owner) {
  auto* g = dynamic_cast<CHueGump*>(owner);
  // Both fields are unsigned, so stopping at shade 0 also keeps them from wrapping; it keeps the
  // hue inside its group of five too.
  if (!g || g->shade == 0) return;
  --g->shade;
  --g->selectedHue;
  g->Render();
  g->MoveThumb();
}

void CHueGump::OnShadeRight(CGump* owner) {
  auto* g = dynamic_cast<CHueGump*>(owner);
  if (!g || g->shade >= 4) return;
  ++g->shade;
  ++g->selectedHue;
  g->Render();
  g->MoveThumb();
}

void CHueGump::OnOk(CGump* owner) { DeleteGump(owner); }
