/*
 * Turns two forms of damage message into gumps that float over the mobile they name. A gump
 * renders its text once into a frame image, then adds itself to a shared list that lets a new
 * number be placed clear of an older one on the same mobile. UpdateAnchor finds the mobile's place
 * in the world and hands over to UpdatePosition, which adds the rise and turns it into a screen
 * position. The rise depends on elapsed time, not on the number of calls. Draw checks the age and
 * deletes the gump when its time is over.
 */
#include "view/damage_number.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "core/clock.h"
#include "core/window_state.h"
#include "ui/ascii_font.h"
#include "ui/screen.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace {
// Plain pointers that own nothing. The destructor has to take its gump out, or the stacking loop
// in the constructor would read a deleted one.
std::list<CDamageNumberGump*> g_Numbers;

// An amount of zero shows nothing. The pointer is not kept here, since the gump enters itself in
// g_Numbers and ends its own life in Draw.
void Create(uint32_t serial, int32_t amount) {
  if (amount == 0) return;
  new CDamageNumberGump(serial, amount, serial == g_PlayerSerial ? 52 : 33);
}
}  // namespace

size_t DamageNumberCount() { return g_Numbers.size(); }

CDamageNumberGump::CDamageNumberGump(uint32_t serial, int32_t amount, int32_t h)
    : mobileSerial(serial), text(std::to_string(amount)), hue(h) {
  debugName = "DamageNumbers Gump";
  created = lastUpdate = ClockNow();
  expires = created + 1500;
  translucentFrom = created + 1000;
  int32_t w = 0, ht = 0, baseline = 0;
  MeasureWrappedAsciiText(font, text, 200, w, ht, baseline, 0);
  width = std::max(w, 1);
  height = std::max(ht, 1);
  if (GumpImage* image = SetFrameImage(0, width, height)) {
    rowStride = width;
    DrawAsciiTextWrapped(0, 0, font, hue, text, width, image->pixels.data(), width,
                         GumpRect{0, 0, width, height}, 0, 0, false);
  }
  Link(nullptr, true);
  // Sets y, which the stacking test below compares.
  UpdateAnchor();
  g_Numbers.push_back(this);
  // Numbers on one mobile form a column 20 pixels apart.
  for (CDamageNumberGump* first : g_Numbers) {
    // Only the first entry for this mobile is compared. The new gump is already in the list, so a
    // lone number meets itself and gets an offset of 20.
    if (first->mobileSerial != serial) continue;
    if (y < first->y + 20) {
      const int32_t offset = first->y - y + 20;
      // If the first number is at y 300 and this one at 290, the offset is 30. Past 100 the number
      // stays at its plain anchor.
      stackOffset = offset > 100 ? 0 : offset;
      UpdateAnchor();
    }
    break;
  }
}

CDamageNumberGump::~CDamageNumberGump() { std::erase(g_Numbers, this); }

// When the object can no longer be found the old anchor stays, so the number goes on rising where
// the mobile was last seen.
void CDamageNumberGump::UpdateAnchor() {
  if (CItem* o = FindObjectBySerial(mobileSerial)) {
    int32_t c = 10, t = 400;
    if (o->IsMobile()) {
      const auto* m = static_cast<const CMobile*>(o);
      const WorldRect& r = o->screenRect;
      c = (r.left + r.right) / 2;
      t = (m->graphic == 47 ? r.bottom - 150 : r.top) + m->pixelOffsetY;
    }
    anchorX = c - width / 2 - 10;
    anchorY = t;
  }
  UpdatePosition();
}

void CDamageNumberGump::UpdatePosition() {
  const WorldScreenPoint corner = WorldViewCorner();
  const uint32_t now = ClockNow();
  int32_t px = anchorX + ViewportOffset.x - corner.x;
  int32_t py = anchorY + stackOffset + ViewportOffset.y - corner.y;
  // At the default factor of 1.2 this adds 1.2 pixels per 24 ms, or 50 in a second. The sum stays
  // a float so that the fractions of short intervals are not lost.
  rise += static_cast<float>(TickDiff(now, lastUpdate)) / 24.0f * riseFactor;
  lastUpdate = now;
  py -= static_cast<int32_t>(rise);
  const int32_t areaW = GetScreenWidth(), areaH = GetScreenHeight();
  px = std::clamp(px, 0, std::max(0, areaW - 1 - width));
  // py is the bottom edge of the number, so its height comes off to get the top, which is then
  // held inside the screen.
  int32_t top = py - height;
  if (py > areaH - 1) top = areaH - height - 1;
  if (top < 0) top = 0;
  x = px;
  y = top;
}

void CDamageNumberGump::Draw(const GumpRect& rect) {
  const uint32_t now = ClockNow();
  if (TickDiff(now, created) > 1500) {
    // No member may be touched after this, and a caller must not use the gump again once Draw has
    // returned.
    delete this;
    return;
  }
  translucent = TickDiff(now, created) > 1000;
  const GumpImage* image = FrameImage(0);
  if (!image || !visible) return;
  const GumpRect r = ScreenRectangle();
  BlitToScreen(translucent ? SpanHalfBlendTransparent : SpanCopyTransparent, image->pixels.data(),
               image->width, image->width, image->height, r.left, r.top, rect);
}

void UpdateDamageNumberAnchor(CGump* gump) {
  if (gump && gump->IsDamageNumberGump()) static_cast<CDamageNumberGump*>(gump)->UpdateAnchor();
}

void ShowDamageNumber(std::span<const uint8_t> packet) {
  // Seven bytes cover the id, the serial and the amount, high byte first: 0x01 0x2C is 300.
  if (packet.size() < 7) return;
  const uint32_t serial = uint32_t(packet[1]) << 24 | uint32_t(packet[2]) << 16 |
                          uint32_t(packet[3]) << 8 | packet[4];
  Create(serial, packet[5] << 8 | packet[6]);
}

void ShowDamageNumberExtended(std::span<const uint8_t> body) {
  if (body.size() < 6) return;
  const uint32_t serial =
      uint32_t(body[1]) << 24 | uint32_t(body[2]) << 16 | uint32_t(body[3]) << 8 | body[4];
  // The amount is a single byte here, so this form reports at most 255.
  Create(serial, body[5]);
}
