/*
 * Lets the player choose one of two modes and, in mode 1, set two values from 0 to 100 with
 * sliders. The constructor fills the controls from g_WarModeEchoBytes, and edits stay in the
 * controls until apply or OK calls StoreAndSend, which writes those bytes back and sends them.
 * Push and step buttons share OnFightingStyleButton, which tells them apart by id, while the two
 * mode toggles have no callback and are handled in HandleChildChanged. The mouse handlers share
 * held, dragFlag and clickState to tell a drag from a double click.
 */
#include "windows/fighting_style.h"

#include <algorithm>
#include <cstdlib>

#include "core/clock.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/paged_window.h"
#include "world/player.h"

CFightingStyleGump* g_FightingStyleGump = nullptr;

namespace {

constexpr int32_t kWindowArt = 2110, kMinimizedArt = 2131;
constexpr int32_t kThumbArt = 2117, kThumbPressedArt = 2118;
constexpr int32_t kTrackEnd = 197;

// Makes a button with art and links it into the window. A nonzero id is kept in the button for
// callbacks that serve several buttons; 0 means the callback needs none.
CButtonGump* AddButton(CGump* window, int32_t x, int32_t y, int32_t kind, int32_t state,
                       ButtonCallback callback, int32_t art, int32_t pressed, int32_t hover,
                       int32_t id) {
  auto* b = new CButtonGump(x, y, 0, kind, state, callback, art, pressed, 0);
  b->hoverArt = hover;
  if (id != 0) {
    b->storeId = 1;
    b->idValue = id;
  }
  b->Link(window);
  return b;
}

// Like AddButton, but for a bare rectangle without art numbers, laid over controls already painted
// in the window art.
CButtonGump* AddRectangle(CGump* window, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          int32_t kind, ButtonCallback callback, int32_t id) {
  auto* b = new CButtonGump(CButtonGump::RectangleForm{}, left, top, right, bottom, 0, kind, 0,
                            callback, 0);
  if (id != 0) {
    b->storeId = 1;
    b->idValue = id;
  }
  b->Link(window);
  return b;
}

void MinimizeWindow(CGump* owner) {
  if (owner && IsValidObject(owner)) owner->Minimize();
}

// Moves a thumb by step pixels within its track. Hidden sliders do not move, so the values cannot
// change in mode 0. The inner max keeps the upper limit from falling below the lower one, which
// std::clamp does not allow.
void StepSlider(CThumbGump* slider, int32_t step) {
  if (!slider || !slider->visible) return;
  slider->x = std::clamp(slider->x + step, slider->minimumX,
                         std::max(slider->minimumX, slider->maximumX));
}

}  // namespace

CFightingStyleGump::CFightingStyleGump(int32_t x_, int32_t y_)
    : CGump(x_, y_, 0, nullptr, 2, 0, 0) {
  debugName = "fightingstyle gump";
  artId = kWindowArt;
  GetGumpSize(kWindowArt, width, height);
  rowStride = width;
  GetGumpSize(kMinimizedArt, minimizedWidth, minimizedHeight);
  // Frame 0 is the full window and frame 1 the minimized one. The sizes are raised to at least 1
  // so that art without a size still asks for a valid picture.
  if (GumpImage* image = SetFrameImage(0, std::max(width, 1), std::max(height, 1)))
    DrawGump(SpanCopy, kWindowArt, 0, 0, image->pixels.data(), image->width, image->height);
  if (GumpImage* image =
          SetFrameImage(1, std::max(minimizedWidth, 1), std::max(minimizedHeight, 1)))
    DrawGump(SpanCopy, kMinimizedArt, 0, 0, image->pixels.data(), image->width, image->height);

  // Any byte other than 1 counts as mode 0.
  const bool mode1 = g_WarModeEchoBytes[0] == 1;
  slider1 = new CThumbGump(92, 107, 0, kTrackEnd, this, kThumbArt);
  slider1->hoverArt = kThumbPressedArt;
  slider1->Link(this);
  slider2 = new CThumbGump(92, 150, 0, kTrackEnd, this, kThumbArt);
  slider2->hoverArt = kThumbPressedArt;
  slider2->Link(this);
  // A server byte may exceed 100; the thumb stops at its track's end.
  slider1->SetPosition(std::min<int32_t>(g_WarModeEchoBytes[1], 100), 100);
  slider2->SetPosition(std::min<int32_t>(g_WarModeEchoBytes[2], 100), 100);
  // In mode 0 the sliders are hidden but keep their places, so their values survive a change of
  // mode and are still stored and sent.
  slider1->visible = slider2->visible = mode1 ? 1 : 0;

  AddRectangle(this, 81, 108, 91, 121, CButtonGump::kAutoRepeat, &OnFightingStyleButton, kStepDown1);
  AddRectangle(this, 198, 108, 206, 121, CButtonGump::kAutoRepeat, &OnFightingStyleButton, kStepUp1);
  AddRectangle(this, 81, 150, 91, 164, CButtonGump::kAutoRepeat, &OnFightingStyleButton, kStepDown2);
  AddRectangle(this, 198, 150, 206, 164, CButtonGump::kAutoRepeat, &OnFightingStyleButton, kStepUp2);
  mode1Toggle = AddButton(this, 151, 64, CButtonGump::kToggle, mode1 ? 1 : 0, nullptr, 2111, 2112,
                          2113, 0);
  mode0Toggle = AddButton(this, 85, 64, CButtonGump::kToggle, mode1 ? 0 : 1, nullptr, 2114, 2115,
                          2116, 0);
  mode1Toggle->SetState(mode1 ? 1 : 0);
  mode0Toggle->SetState(mode1 ? 0 : 1);
  AddRectangle(this, 254, 20, 277, 44, CButtonGump::kPush, &MinimizeWindow, 0);
  // This button deletes the window directly, so unsent edits are dropped.
  AddButton(this, 25, 177, CButtonGump::kPush, 0, &DeleteGump, 2119, 2120, 2121, 0);
  AddButton(this, 88, 178, CButtonGump::kPush, 0, &OnFightingStyleButton, 2122, 2123, 2124, kApply);
  AddButton(this, 151, 177, CButtonGump::kPush, 0, &OnFightingStyleButton, 2125, 2126, 2127,
            kDefault);
  AddButton(this, 213, 177, CButtonGump::kPush, 0, &OnFightingStyleButton, 2128, 2129, 2130, kOk);
  g_FightingStyleGump = this;
}

CFightingStyleGump::~CFightingStyleGump() {
  // A newer window may have taken the pointer over; deleting an older one must not clear it.
  if (g_FightingStyleGump == this) g_FightingStyleGump = nullptr;
}

// Turns the thumb's offset into a percentage, rounded down: 41 pixels along an 80 pixel track is
// 4100 / 80 = 51. A null slider or an empty track gives 0, which also avoids dividing by zero.
int32_t CFightingStyleGump::SliderValue(const CThumbGump* slider) {
  if (!slider) return 0;
  const int32_t span = slider->maximumX - slider->minimumX;
  if (span <= 0) return 0;
  return std::clamp((slider->x - slider->minimumX) * 100 / span, 0, 100);
}

// The bytes are stored before sending, so a window opened later starts from what was last sent.
// SliderValue limits both values to 100, even if the server had sent more.
void CFightingStyleGump::StoreAndSend() {
  g_WarModeEchoBytes[0] = mode1Toggle && mode1Toggle->State() == 1 ? 1 : 0;
  g_WarModeEchoBytes[1] = static_cast<uint8_t>(SliderValue(slider1));
  g_WarModeEchoBytes[2] = static_cast<uint8_t>(SliderValue(slider2));
  SendFightingStyleSettings(g_WarModeEchoBytes[0], g_WarModeEchoBytes[1], g_WarModeEchoBytes[2]);
}

void CFightingStyleGump::HandleChildChanged(CGump* child) {
  auto* toggle = child && child->IsButtonGump() ? static_cast<CButtonGump*>(child) : nullptr;
  const bool isToggle = toggle && toggle->kind == CButtonGump::kToggle;
  // Clicking the selected mode switches its toggle off; it is switched on again and nothing else
  // needs to change.
  if (isToggle && toggle->State() == 0) {
    // One mode is always selected.
    toggle->SetState(1);
    return;
  }
  for (CGump* c = firstChild; c && IsValidObject(c); c = c->next) {
    if (c == child || !c->IsButtonGump()) continue;
    auto* b = static_cast<CButtonGump*>(c);
    if (b->kind == CButtonGump::kToggle) b->SetState(0);
  }
  // The mode is read only after the loop has cleared the other toggle, so the sliders follow the
  // new choice.
  const bool mode1 = mode1Toggle && mode1Toggle->State() == 1;
  if (slider1) slider1->visible = mode1 ? 1 : 0;
  if (slider2) slider2->visible = mode1 ? 1 : 0;
}

void CFightingStyleGump::Draw(const GumpRect& rect) { DrawFramedWindow(*this, rect); }

bool CFightingStyleGump::HitTest(int32_t px, int32_t py) { return HitFramePixel(*this, px, py); }

void CFightingStyleGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  pressX = px;
  pressY = py;
  held = 1;
  // clickState is 0 when idle, 1 after a first press and 2 when a second press comes before
  // HandleMouseTick resets it.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    clickTime = ClockNow();
  }
}

void CFightingStyleGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!held) return;
  // A drag starts once the pointer is more than 4 pixels from the press point on either axis: from
  // (50, 50), (54, 46) is still a click and (55, 50) a drag. After that even small moves count.
  if (!dragFlag && std::abs(px - pressX) <= 4 && std::abs(py - pressY) <= 4) return;
  dragFlag = 1;
  MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CFightingStyleGump::HandleMouseTick() {
  // Past the double-click time the next press counts as a first one. If the button is still down,
  // the press becomes a drag, so its release is not taken as a click.
  if (clickState == 1 && TickDiff(ClockNow(), clickTime) > GetDoubleClickTime()) {
    clickState = 0;
    if (held) dragFlag = 1;
  }
}

void CFightingStyleGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = 0;
  SetCapturedGump(nullptr);
  // The end of a drag also clears clickState, so a drag followed by a press does not make a double
  // click.
  if (dragFlag) {
    dragFlag = 0;
    clickState = 0;
    return;
  }
  if (clickState == 2) {
    clickState = 0;
    if (minimized) Restore();
  }
}

void CFightingStyleGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture is released while the window still exists; after the delete no member may be
  // touched.
  SetCapturedGump(nullptr);
  delete this;
}

void SendFightingStyleSettings(uint8_t mode, uint8_t value1, uint8_t value2) {
  // The request also carries the war flag, so the player's current one is repeated to change only
  // the style. Without a valid player it is 0.
  const uint8_t war =
      g_PlayerObject && IsValidObject(g_PlayerObject) && g_PlayerObject->warMode ? 1 : 0;
  const uint8_t kept[3] = {mode, value1, value2};
  PacketBuffer p;
  BuildWarModeRequest(p, war, std::span<const uint8_t, 3>(kept));
  SendToMainConnection(p);
}

void OnFightingStyleButton(CGump* owner) {
  if (!owner || !IsValidObject(owner) || !owner->IsFightingStyleGump()) return;
  auto* window = static_cast<CFightingStyleGump*>(owner);
  switch (window->pressedButtonId) {
    case CFightingStyleGump::kStepDown1: StepSlider(window->slider1, -1); break;
    case CFightingStyleGump::kStepUp1: StepSlider(window->slider1, 1); break;
    case CFightingStyleGump::kStepDown2: StepSlider(window->slider2, -1); break;
    case CFightingStyleGump::kStepUp2: StepSlider(window->slider2, 1); break;
    case CFightingStyleGump::kApply: window->StoreAndSend(); break;
    case CFightingStyleGump::kDefault:
      // Default selects mode 0 and runs the same update as a click, which clears the other toggle
      // and hides the sliders. Their values stay, and nothing is sent until apply or OK.
      if (window->mode0Toggle) {
        window->mode0Toggle->SetState(1);
        window->HandleChildChanged(window->mode0Toggle);
      }
      break;
    case CFightingStyleGump::kOk:
      window->StoreAndSend();
      // Sending comes first because it reads the window's controls; window must not be used after
      // this.
      delete window;
      break;
    default: break;
  }
}
