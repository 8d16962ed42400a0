// The secure-trade window: both trade containers, both names and both
// accept boxes. The player's box asks the server, which alone sets the
// boxes; the right button asks to cancel.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/session.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/ascii_font.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/container.h"
#include "windows/object_windows.h"
#include "world/world_objects.h"

namespace {

// Joins two container windows and two accept boxes in one window that changes nothing about the
// trade by itself. The constructor registers the window with the partner's mobile, and the
// destructor takes that back and deletes the container windows. PlayerContainer tells whether the
// player's side still stands; the right button and the player's box both ask it before they send a
// request, which carries firstContainer as the trade's serial.
constexpr int32_t kArt = 2150;
constexpr int32_t kSlotArt = 82;
constexpr int32_t kFont = 1;
constexpr int32_t kHue = 902;

// Looks the serial up afresh on each call, because the item can vanish while the window is open.
// Serial 0, an unknown serial and an item that is no container all give null.
CContainerItem* LiveContainer(uint32_t serial) {
  CItem* o = serial ? FindObjectBySerial(serial) : nullptr;
  return o && o->IsContainer() ? static_cast<CContainerItem*>(o) : nullptr;
}

CToggleControlGump* MakeBox(int32_t x, int32_t y) {
  return new CToggleControlGump(x, y, 0, 2151, 2153, kFont, kHue, "", 0, 2152, 2154);
}

// Action 1 with value 0 asks to cancel; action 2 carries the wanted accept state, 1 or 0.
void SendTradeAction(uint8_t action, uint32_t container, uint32_t value) {
  PacketBuffer p;
  BuildSecureTradeAction(p, action, container, value);
  SendToMainConnection(p);
}

}  // namespace

CTradeGump::CTradeGump(CMobile* partner_, uint32_t first, uint32_t second, std::string_view name)
    : CGump(0, 0, 0, partner_, 1, 0, 0), partnerSerial(partner_ ? partner_->serial : 0),
      firstContainer(first), secondContainer(second), partnerName(name), partner(partner_) {
  debugName = "trade gump";
  artId = kArt;
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(kArt, w, h);
  width = std::max(w, 1);
  height = std::max(h, 1);
  rowStride = width;
  SetFrameImage(0, width, height);
  if (partner_) partner_->tradeWindow = LiveRef<CGump>(this);

  int32_t slotW = 0, slotH = 0;
  GetGumpSizeCapped(kSlotArt, slotW, slotH);
  const uint32_t serials[2] = {first, second};
  const int32_t places[2][2] = {{46, 88}, {192, 71}};
  for (int i = 0; i < 2; ++i) {
    CContainerItem* item = LiveContainer(serials[i]);
    // A missing container leaves its handle empty. For index 0 this makes PlayerContainer return
    // null, so the right button then closes the window at once.
    if (!item) continue;
    auto* window = new CContainerGump(places[i][0], places[i][1], this, item, 1, slotW, slotH,
                                      kSlotArt, true);
    window->Link(this, false);
    containerWindows[i] = window;
  }
  checkBoxes[0] = MakeBox(52, 29);
  checkBoxes[0]->Link(this, false);
  checkBoxes[1] = MakeBox(266, 160);
  // The partner's box only shows what the server says.
  checkBoxes[1]->disabled = 1;
  checkBoxes[1]->Redraw();
  checkBoxes[1]->Link(this, false);
  Redraw();
}

// The handles give null for container windows that were closed earlier, so none is deleted twice.
CTradeGump::~CTradeGump() {
  // A container window releases its item's contents while the item lives.
  for (GumpHandle& h : containerWindows)
    if (CGump* window = h.Get()) delete window;
  if (CWorldObject* p = partner.Get(); p && p->IsMobile()) {
    CMobile* mobile = static_cast<CMobile*>(p);
    // The mobile may point to another trade window by now, and that link must survive.
    if (mobile->tradeWindow.Get() == this) mobile->tradeWindow.Reset();
  }
}

void CTradeGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  // Wipes the old text and sets the pixels the art doesn't cover to 0, which HitTest takes as
  // outside the window.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  uint16_t* px = image->pixels.data();
  DrawGump(SpanCopyTransparent, artId, 0, 0, px, image->width, image->height);
  int32_t aw = 0, ah = 0, ascent = 0;
  // Only the ascent is used. Taking it from a fixed sample gives both names the same offset
  // whatever letters they hold.
  MeasureAsciiText(kFont, "Aq", aw, ah, ascent);
  const GumpRect clip{0, 0, image->width, image->height};
  // strnlen stops at the end of the buffer even if the name has no terminator.
  const std::string_view own(g_CharacterName, strnlen(g_CharacterName, sizeof g_CharacterName));
  if (!own.empty()) DrawAsciiText(84, 40 + ascent, kFont, kHue, own, px, image->width, clip);
  if (!partnerName.empty()) {
    // The partner's name ends at x 260: one 50 pixels wide starts at 210.
    const int32_t w = AsciiTextWidth(kFont, int32_t(partnerName.size()), partnerName);
    DrawAsciiText(260 - w, 170 + ascent, kFont, kHue, partnerName, px, image->width, clip);
  }
}

CContainerItem* CTradeGump::PlayerContainer() const {
  if (!containerWindows[0].Get()) return nullptr;
  return LiveContainer(firstContainer);
}

void CTradeGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  DrawSimple(rect);
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    // The previous child is fetched before drawing, so the walk doesn't depend on c afterwards.
    // Going from last to first leaves the first child on top.
    CGump* p = c->prev;
    c->Draw(rect);
    c = p;
  }
}

bool CTradeGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* image = FrameImage(0);
  return image && px >= 0 && py >= 0 && px < image->width && py < image->height &&
         image->At(px, py) != 0;
}

void CTradeGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressX = px;
  pressY = py;
  held = 1;
  BringToFront(0);
}

void CTradeGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // The press point stays under the pointer: pressed at (30, 20) and now at (35, 18), the window
  // moves by (5, -2).
  if (held) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CTradeGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = 0;
  SetCapturedGump(nullptr);
}

void CTradeGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // While the player's container stands, the window stays open even if no connection lets the
  // request out; otherwise it is deleted here.
  if (PlayerContainer()) {
    // The server closes the window when it ends the trade.
    if (IsMainConnectionOpen()) SendTradeAction(1, firstContainer, 0);
    return;
  }
  delete this;
}

void CTradeGump::HandleChildChanged(CGump* child) {
  CToggleControlGump* box = checkBoxes[0];
  if (child != box || !box || !IsValidObject(box)) return;
  // The value is the state asked for; the box shows the server's word.
  const bool asked = box->checked != 0;
  if (PlayerContainer() && IsMainConnectionOpen())
    SendTradeAction(2, firstContainer, asked ? 1 : 0);
  // Undoes the click, sent or not. An empty box that is clicked arrives here as 1, asks for 1 and
  // goes back to 0.
  box->checked = asked ? 0 : 1;
  box->Redraw();
}
