// Status windows and health bars: construction and the bar slots, the
// rendering of the full form and the bars, the locks, the rename field, the
// party buttons and the tooltip grid.
#include "windows/status.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cliloc.h"
#include "core/clock.h"
#include "core/data_files.h"
#include "core/session.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "world/target_request.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "ui/button_callbacks.h"
#include "windows/buff_icons.h"
#include "windows/game_windows.h"
#include "windows/paperdoll.h"
#include "windows/party.h"
#include "world/player.h"
#include "world/spells.h"
#include "world/targeting.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

namespace {

// The bar slots are the followed-mobile table: one table for the whole
// program, shared with the target gumps.
uint32_t (&g_Slots)[kStatusBarSlots] = g_FollowedMobiles;
// Slots 0 to 9 are searched for party members, those from 10 on for other mobiles.
constexpr int32_t kFirstOtherSlot = 10;
// Indexed by the lock's state (0 to 2), while kLockY is indexed by the button's row.
constexpr int32_t kLockArt[3] = {2435, 2437, 2092};
constexpr int32_t kLockY[3] = {78, 105, 133};
// The three lock buttons get ids 100 to 102, apart from the party buttons' 0 and 1;
// LockButtonPressed subtracts this again to find the row.
constexpr int32_t kLockButtonId = 100;

// Serial 0 is refused first, so a window without a mobile is not taken for the player's.
bool IsPlayerSerialValue(uint32_t serial) {
  return g_PlayerObject != nullptr && serial != 0 && g_PlayerObject->serial == serial;
}

CMobile* MobileOf(const CStatusGump* g) {
  CWorldObject* o = g->owner.Get();
  return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

GumpImage* Frame(CGump* g, int32_t index) { return g->FrameImage(index); }

void ClearImage(GumpImage* image) {
  if (image) std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
}

// Gump art into a frame image, hued with a 1-based hue (0 plain). Returns
// the rectangle the art may have reached (empty when it does not exist).
GumpRect ArtInto(GumpImage* image, int32_t art, int32_t x, int32_t y, int32_t hue,
                 const GumpRect* clip = nullptr) {
  if (!image) return {};
  const auto found = FindGumpArt(art);
  if (!found) return {};
  SpanOp op = SpanCopyTransparent;
  if (hue > 0) {
    // The hue index is a global counted from 0, so hue 1 selects index 0. It must be set before
    // the drawing call that uses SpanHue.
    CurrentHueIndex = hue - 1;
    op = SpanHue;
  }
  const GumpRect full{0, 0, image->width, image->height};
  GumpRect c = full;
  if (clip) IntersectRect(*clip, full, c);
  if (c.right <= c.left || c.bottom <= c.top) return {};
  DrawGumpArtClipped(op, *found, c, x, y, image->pixels.data(), image->width, image->height);
  // The rectangle is that of the whole art, not cut to the clip or the image; MarkDrawn does the
  // cutting. The sums are made in 64 bits and capped, so a far position cannot wrap round.
  return GumpRect{x, y, int32_t(std::min<int64_t>(int64_t(x) + found->width, INT32_MAX)),
                  int32_t(std::min<int64_t>(int64_t(y) + found->height, INT32_MAX))};
}

// The art at the image's origin in place of what the image held: the same
// pixels as clearing the image and then drawing the art, each written once.
// The plain copy writes the art's transparent pixels as 0 and the hue writes
// every pixel it covers, so only the pixels outside the art are cleared.
void ArtOver(GumpImage* image, int32_t art, int32_t hue) {
  if (!image) return;
  const auto found = FindGumpArt(art);
  const int32_t w = found ? std::min<int32_t>(found->width, image->width) : 0;
  const int32_t h = found ? std::min<int32_t>(found->height, image->height) : 0;
  // Rows the art covers are cleared only to its right, rows below it entirely: an art 100 wide in
  // an image 104 wide leaves 4 pixels to clear in each row. A missing art has size 0, so the whole
  // image is cleared.
  for (int32_t y = 0; y < image->height; ++y) {
    uint16_t* row = image->Row(y);
    std::fill(row + (y < h ? w : 0), row + image->width, uint16_t(0));
  }
  if (w <= 0 || h <= 0) return;
  SpanOp op = SpanCopy;
  if (hue > 0) {
    CurrentHueIndex = hue - 1;
    op = SpanHue;
  }
  DrawGumpArtClipped(op, *found, GumpRect{0, 0, image->width, image->height}, 0, 0,
                     image->pixels.data(), image->width, image->height);
}

// Text whose top is at y (the font's own offset added), clipped to the
// image or to `clipWidth` pixels from the left.
void TextAt(GumpImage* image, int32_t x, int32_t y, int32_t font, int32_t hue,
            std::string_view text, int32_t clipWidth = -1) {
  if (!image || text.empty()) return;
  int32_t w = 0, h = 0, ascent = 0;
  MeasureAsciiText(font, text, w, h, ascent);
  GumpRect clip{0, 0, image->width, image->height};
  if (clipWidth >= 0) clip.right = std::min<int32_t>(clip.right, clipWidth);
  DrawAsciiText(x, y + ascent, font, hue, text, image->pixels.data(), image->width, clip);
}

void CentredAt(GumpImage* image, int32_t x, int32_t y, int32_t width, int32_t font, int32_t hue,
               std::string_view text) {
  // Half the spare room goes to the left: a text 18 wide in a field of 30 starts 6 pixels in. A
  // text wider than the field gets a negative offset and spreads over both sides.
  const int32_t w = AsciiTextWidth(font, int32_t(text.size()), text);
  TextAt(image, x + (width - w) / 2, y, font, hue, text);
}

std::string Format(const char* format, int32_t a, int32_t b = 0) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}
std::string Unsigned(uint32_t v) { return std::to_string(v); }

// The bar's party buttons, ids 0 and 1, of the bar form.
void CreatePartyButtons(CStatusGump* g) {
  static constexpr int32_t kY[2] = {20, 33};
  static constexpr int32_t kArt[2] = {2360, 2361};
  for (int32_t i = 0; i < 2; ++i) {
    // Buttons that already exist are kept, which lets Redraw call this on every pass.
    if (g->partyButtons[i]) continue;
    auto* b = new CButtonGump(16, kY[i], 0, CButtonGump::kPush, 0, &CallOwnerButtonPressed,
                              kArt[i], 2362, 1);
    b->idValue = i;
    b->storeId = 1;
    b->Link(g);
    g->partyButtons[i] = b;
  }
}

void SendStatLock(uint8_t index, uint8_t state) {
  PacketBuffer p;
  BeginExtendedCommand(p, 0x1A);
  WriteUInt8(p, index);
  WriteUInt8(p, state);
  SendToMainConnection(p);
}

void SendStatusRequest(uint32_t serial) {
  PacketBuffer p;
  BuildStatusRequest(p, 4, serial);
  SendToMainConnection(p);
}

// Hits colour: 0 normal, 1 poisoned (flag-map kind 1 or status flag 0x04),
// 2 the other state (kind 2 or flag 0x08).
int32_t HitsState(const CMobile* m) {
  if (!m) return 0;
  // A kind counts only when its entry exists and is not 0. State 1 is tested first and wins when
  // both hold. The result indexes kHitsArt and kPartyHue in DrawBars, so it must stay within 0 to
  // 2.
  auto kind = [&](int32_t k) {
    const auto it = m->statusMap.find(k);
    return it != m->statusMap.end() && it->second != 0;
  };
  if (kind(1) || (m->statusFlags & 0x04)) return 1;
  if (kind(2) || (m->statusFlags & 0x08)) return 2;
  return 0;
}

void LockButtonPressed(CGump* owner) {
  if (!owner || !IsValidObject(owner) || !owner->IsStatusGump()) return;
  auto* s = static_cast<CStatusGump*>(owner);
  // An id outside 100 to 102 gives a row outside 0 to 2 and is ignored.
  const int32_t n = s->pressedButtonId - kLockButtonId;
  if (n < 0 || n > 2) return;
  // The state cycles 0, 1, 2 and back to 0. The window shows the new state at once and then sends
  // it, without waiting for an answer.
  s->statLocks[n] = uint8_t((s->statLocks[n] + 1) % 3);
  s->UpdateStatLockButtons();
  SendStatLock(uint8_t(n), s->statLocks[n]);
}

// Every top-level status window of the serial, as weak handles.
std::vector<GumpHandle> StatusWindowsOf(uint32_t serial) {
  std::vector<GumpHandle> out;
  // The windows are gathered before anything is done to them: a caller that deleted one during
  // this walk would lose the link to the next.
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->IsStatusGump() && g->ownerSerial == serial) out.emplace_back(g);
  return out;
}

// The slot of a mobile that is neither the player nor a party member.
void TakeOtherSlot(uint32_t serial) {
  // A free slot is preferred over any reuse, and a slot that already holds the serial serves as
  // well.
  for (int32_t i = kFirstOtherSlot; i < kStatusBarSlots; ++i)
    if (g_Slots[i] == 0 || g_Slots[i] == serial) {
      g_Slots[i] = serial;
      return;
    }
  for (int32_t i = kFirstOtherSlot; i < kStatusBarSlots; ++i) {
    const uint32_t old = g_Slots[i];
    // A mobile that a target gump still follows keeps its slot. If that holds for all of these
    // slots, the loop ends with nothing taken and no message shown.
    if (FindTargetGumpForMobile(old)) continue;
    // The old serial's windows close; each destructor tells the server the
    // bar is gone, so the close goes out once, here only when none was open.
    if (!CloseStatusWindowOf(old)) SendCloseStatusBar(old);
    // The window's destructor has already emptied the slots when there was a window; this covers a
    // serial that had none. Each copy of the old serial goes, not just the one at i.
    for (uint32_t& s : g_Slots)
      if (s == old) s = 0;
    g_Slots[i] = serial;
    ShowSystemMessage(
        0, 3, "You have too many non-party status bars open, reusing old status bar for new one.");
    return;
  }
}

// Unlike TakeOtherSlot this never pushes another serial out: with all ten slots in use by others
// the new member simply gets none.
void TakePartySlot(uint32_t serial) {
  for (int32_t i = 0; i < kFirstOtherSlot; ++i)
    if (g_Slots[i] == 0 || g_Slots[i] == serial) {
      g_Slots[i] = serial;
      return;
    }
}

CGump* CreateStatusWindow(const GumpCreateRequest& request) {
  CWorldObject* o = request.object;
  if (!o || !o->IsMobile()) return nullptr;
  auto* m = static_cast<CMobile*>(o);
  // The player starts with the full form, each other mobile with the bar.
  return new CStatusGump(m, m->IsPlayer() ? 0 : 1);
}

void RefreshStatusWindow(CGump* g) {
  if (g && g->IsStatusGump()) static_cast<CStatusGump*>(g)->MoveToPartyBars();
}

}  // namespace

uint32_t* StatusBarSlots() { return g_Slots; }
void ClearStatusBarSlots() { std::fill(std::begin(g_Slots), std::end(g_Slots), 0u); }

// Gives the first match in the top-level list; a serial can have more windows, which
// StatusWindowsOf finds.
CStatusGump* FindStatusGump(uint32_t serial) {
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->IsStatusGump() && g->ownerSerial == serial) return static_cast<CStatusGump*>(g);
  return nullptr;
}

bool CloseStatusWindowOf(uint32_t serial) {
  bool closed = false;
  // Each handle is asked again before the delete, so a window that went away with an earlier one
  // is skipped. The result tells TakeOtherSlot whether a destructor has run and sent the close
  // message.
  for (GumpHandle& h : StatusWindowsOf(serial))
    if (CGump* g = h.Get()) {
      delete g;
      closed = true;
    }
  return closed;
}

void RegisterStatusWindowCreator() {
  RegisterGumpCreator(GumpFactoryRow::kStatus, &CreateStatusWindow);
  RegisterStatusWindowRefresh(&RefreshStatusWindow);
}

// ---- construction ---------------------------------------------------------------------

CStatusGump::CStatusGump(CMobile* mobile, int32_t barForm) : CGump(0, 0, 0, mobile, 3, 0, 0) {
  debugName = "status gump";
  const uint32_t serial = mobile ? mobile->serial : 0;
  // Set before the slots are dealt with, because MoveToPartyBars works from ownerSerial.
  ownerSerial = serial;
  const bool isPlayer = mobile && mobile->IsPlayer();
  // The player's own window takes no slot. A party member first tries to move a slot it already
  // holds among the others, and takes a fresh one only when that fails.
  if (!isPlayer && serial != 0) {
    if (!CPartyTable::Contains(serial)) TakeOtherSlot(serial);
    else if (!MoveToPartyBars()) TakePartySlot(serial);
  }
  status = StatusRecord{};
  artId = kStatusFullArt;
  int32_t fw = 0, fh = 0, bw = 0, bh = 0;
  GetGumpSize(kStatusFullArt, fw, fh);
  // Rounded up to a multiple of 8, so an art 410 wide gives a frame of 416.
  fw = (std::max(fw, 1) + 7) / 8 * 8;
  fh = std::max(fh, 1);
  GetGumpSize(isPlayer ? 2051 : 2052, bw, bh);
  bw = std::max(bw, 1);
  bh = std::max(bh, 1);
  width = fw;
  height = fh;
  rowStride = fw;
  minimizedWidth = bw;
  minimizedHeight = bh;
  minimized = barForm ? 1 : 0;

  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  // The bar's size centres the window on the pointer even for the full form: a pointer at 400 and
  // a bar 150 wide give x = 325.
  x = std::max(px - bw / 2, 0);
  y = std::max(py - bh / 2, 0);
  const int32_t sw = GetScreenWidth(), sh = GetScreenHeight();
  const int32_t shownW = barForm ? bw : fw, shownH = barForm ? bh : fh;
  // The size of the form actually shown keeps it inside the right edge: on a screen 800 wide, a
  // form 150 wide goes no further than x = 649. This test comes after the one against 0, so a form
  // wider than the screen ends with a negative x.
  if (x + shownW >= sw - 1) x = sw - shownW - 1;
  if (y + shownH >= sh - 1) y = sh - shownH - 1;
  // Both forms start from the same place.
  normalX = minimizedX = x;
  normalY = minimizedY = y;

  // Frame 0 holds the full form's art, frame 1 the bar, and frame 2 the numbers and gauges laid
  // over whichever form is shown. Frame 2 is shared, so it has to be cleared when the form
  // changes.
  SetFrameImage(0, fw, fh);
  SetFrameImage(1, bw, bh);
  SetFrameImage(2, fw, fh);

  for (int32_t n = 0; n < 3; ++n) {
    auto* b = new CButtonGump(40, kLockY[n], 0, CButtonGump::kPush, 0, &LockButtonPressed,
                              kLockArt[n], kLockArt[n], 0);
    b->idValue = kLockButtonId + n;
    b->storeId = 1;
    // Hidden until ShowStatLockButtons is called.
    b->visible = 0;
    b->Link(this);
    lockButtons[n] = b;
  }
  auto* buff = new CButtonGump(40, 49, 0, CButtonGump::kPush, 0, &OpenBuffIconsFromStatus, 30008,
                               30008, 0);
  buff->Link(this);
  // This button is an area of the window given by its corners, 385, 146 to 408, 168, with no art
  // of its own.
  auto* minimise = new CButtonGump(CButtonGump::RectangleForm{}, 385, 146, 408, 168, 0,
                                   CButtonGump::kPush, 0, &MinimizeStatusGump, 0);
  minimise->Link(this);
  if (mobile && CPartyTable::Contains(serial)) {
    AddPartyMemberButtons();
    partyBar = 1;
  }
  Redraw(1);
}

CStatusGump::~CStatusGump() {
  // While a target gump follows the same mobile, the slot stays taken and the server is not told
  // of a close, since the mobile is still being watched. Otherwise all copies of the serial leave
  // the table.
  if (!FindTargetGumpForMobile(ownerSerial)) {
    SendCloseStatusBar(ownerSerial);
    for (uint32_t& s : g_Slots)
      if (s == ownerSerial) s = 0;
  }
  LeaveGroup();
}

bool CStatusGump::IsOtherMobileBar() const {
  // Tests only that the mobile is there and outside the party. The player outside a party passes
  // too, and a window whose mobile has gone does not, which makes HitTest accept its whole
  // rectangle.
  return owner.Get() != nullptr && !CPartyTable::Contains(ownerSerial);
}

bool CStatusGump::MoveToPartyBars() {
  if (!CPartyTable::Contains(ownerSerial)) return false;
  // Only a serial already in one of the other slots can move. False means it is no party member,
  // held no such slot, or found no free party slot; in the last case it stays where it was.
  int32_t held = -1;
  for (int32_t i = kFirstOtherSlot; i < kStatusBarSlots; ++i)
    if (g_Slots[i] == ownerSerial) held = i;
  if (held < 0) return false;
  for (int32_t i = 0; i < kFirstOtherSlot; ++i)
    if (g_Slots[i] == 0) {
      g_Slots[i] = ownerSerial;
      g_Slots[held] = 0;
      return true;
    }
  return false;
}

void CStatusGump::AddPartyMemberButtons() {
  if (!owner.Get() || !CPartyTable::Contains(ownerSerial)) return;
  CreatePartyButtons(this);
  Redraw(1);
}

void CStatusGump::UpdateStatLockButtons() {
  for (int32_t n = 0; n < 3; ++n) {
    CButtonGump* b = lockButtons[n];
    if (!b) continue;
    // The state is capped at 2 to stay inside the art table. Normal and pressed art are the same,
    // so a press does not change the button's look.
    const int32_t art = kLockArt[std::min<int32_t>(statLocks[n], 2)];
    b->artId = art;
    b->pressedArt = art;
  }
}

void CStatusGump::ShowStatLockButtons() {
  for (CButtonGump* b : lockButtons)
    if (b) b->visible = 1;
}

// ---- rendering -------------------------------------------------------------------------

void CStatusGump::Redraw(int32_t) {
  if (!visible) return;
  CMobile* mobile = MobileOf(this);
  // 2. A window whose mobile left binds it again when it returns.
  if (!mobile && ownerSerial != 0) {
    // The look-up returns an item pointer, so IsMobile must be checked before the cast. Once bound
    // again, the window asks for a fresh status because its record dates from before the mobile
    // left; later passes find the owner and do not ask again.
    CItem* found = FindObjectBySerial(ownerSerial);
    if (found && found->IsMobile()) {
      mobile = static_cast<CMobile*>(found);
      owner = LiveRef<CWorldObject>(mobile);
      SendStatusRequest(ownerSerial);
    }
  }
  // 3. A party spell button asked for this mobile as the spell's target.
  if (autoTarget && TargetingFlag) {
    // HandleButtonPressed only sets autoTarget and casts; the target cursor comes later, so each
    // redraw looks for it. The answer uses the pending cursor's id and kind and is therefore built
    // before the targeting state is dropped. Clearing autoTarget at the end makes it answer once.
    PacketBuffer p;
    BuildTargetResponse(p, 0, GetPendingTargetCursorId(), GetPendingTargetKind(),
                        mobile ? mobile->serial : 0, uint16_t(mobile ? mobile->x : 0),
                        uint16_t(mobile ? mobile->y : 0), uint16_t(mobile ? mobile->z : 0),
                        uint16_t(mobile ? mobile->graphic : 0));
    SendToMainConnection(p);
    SetTargetCursorOff();
    ClearPendingTargetCallback();
    autoTarget = 0;
  }
  // Membership is looked up on each pass, so a bar changes its look at the first redraw after its
  // mobile joins or leaves.
  const bool partyMember = CPartyTable::Contains(ownerSerial);
  const bool isPlayer = IsPlayerSerialValue(ownerSerial);
  GumpImage* full = Frame(this, 0);
  GumpImage* bar = Frame(this, 1);
  // 4. The full window. The status windows redraw before every
  // presentation, and frame 0 takes only this art: while it holds the same
  // record's pixels its 70,000 are not written again.
  if (full) {
    const auto art = FindGumpArt(kStatusFullArt);
    // Everything the drawn pixels depend on: the frame's buffer and size, the art's size and
    // record, the generation of the data files and the pixel format. A change in any one of them
    // makes the art be written again. Other drawing must stay out of frame 0, or this comparison
    // would no longer tell what it holds.
    const HeldArt now{full->pixels.data(),
                      full->width,
                      full->height,
                      art ? art->width : 0,
                      art ? art->height : 0,
                      art ? art->record.data() : nullptr,
                      art ? art->record.size() : 0,
                      DataFileGeneration(),
                      IsUse565()};
    if (now != fullFormArt_) {
      ArtOver(full, kStatusFullArt, 0);
      fullFormArt_ = now;
    }
  }
  // 5. The bar's art.
  if (!partyMember) {
    // The bar's art is renewed on each pass because DrawBarName writes the name into this same
    // frame. A party member's bar has no art here; DrawBarName clears its frame instead.
    if (isPlayer) {
      ArtOver(bar, g_PlayerObject->warMode ? 2055 : 2051, 0);
    } else if (mobile) {
      const int32_t hue = GetNotorietyHue(mobile);
      const int32_t notoriety = mobile->GetNotoriety();
      // Notoriety 3 and 4 leave the art in its own colours; the others tint it.
      ArtOver(bar, 2052, notoriety == 3 || notoriety == 4 ? 0 : hue);
    } else {
      ArtOver(bar, 2052, 902);
    }
  }
  // Done before the return for a missing name, so old numbers and gauges vanish even when nothing
  // new is drawn.
  ClearDrawn();
  // 6. Nothing more to show without a name.
  if (status.name[0] == 0 && !renameField) return;
  // 7. The bars and the party buttons.
  if (IsBarForm()) DrawBars(partyMember, mobile);
  if (partyMember && mobile) {
    CreatePartyButtons(this);
  } else if (!mobile) {
    // A window without its mobile loses its party buttons. The pointers are set to null so that
    // CreatePartyButtons makes new ones when the mobile returns.
    for (CButtonGump*& b : partyButtons) {
      delete b;
      b = nullptr;
    }
  }
  // 8. The numbers of the full form.
  if (!IsBarForm()) DrawFullText();
  // 9. The rename field stands in for the name.
  if (renameField) return;
  // 10. The bar's name.
  if (IsBarForm()) DrawBarName(partyMember, mobile);
}

void CStatusGump::DrawFullText() {
  GumpImage* t = Frame(this, 2);
  if (!t) return;
  // The texts are spread over the whole form, so the whole frame is marked and the next ClearDrawn
  // wipes all of it.
  MarkDrawn(GumpRect{0, 0, t->width, t->height});
  const StatusRecord& r = status;
  // The length is bounded by the array, so a name that fills it without a closing zero is still
  // read correctly.
  const std::string_view name(r.name, strnlen(r.name, sizeof r.name));
  const GumpRect clip{0, 0, t->width, t->height};
  DrawAsciiTextWrapped(40, 50, 1, 902, name, 350, t->pixels.data(), t->width, clip, 0, 0, true);
  constexpr int32_t kHue = 902;
  TextAt(t, 88, 87, 1, kHue, Unsigned(r.strength));
  TextAt(t, 88, 115, 1, kHue, Unsigned(r.dexterity));
  TextAt(t, 88, 143, 1, kHue, Unsigned(r.intelligence));
  struct Pair {
    uint32_t current, maximum;
    int32_t x, y, width, lineX;
  };
  const Pair pairs[] = {{r.hits, r.hitsMax, 148, 70, 30, 145},
                        {r.stamina, r.staminaMax, 148, 98, 30, 145},
                        {r.mana, r.manaMax, 148, 126, 30, 145},
                        {r.weight, r.weightMax, 217, 126, 34, 215}};
  for (const Pair& p : pairs) {
    // The maximum stands 13 pixels below the current value: for hits, 70 and 83. The line between
    // them is made of two runs of underscores, set 2 pixels apart so that they overlap.
    const int32_t maxY = p.y + 13;
    CentredAt(t, p.x, p.y, p.width, 1, kHue, Unsigned(p.current));
    CentredAt(t, p.x, maxY, p.width, 1, kHue, Unsigned(p.maximum));
    TextAt(t, p.lineX, maxY, 1, kHue, "____");
    TextAt(t, p.lineX + 2, maxY, 1, kHue, "___");
  }
  TextAt(t, 220, 87, 1, kHue, Unsigned(r.statCap));
  // Read as a signed 16-bit number, so a stored 65535 shows as -1. The resistances below are
  // treated the same way.
  TextAt(t, 220, 115, 1, kHue, Format("%d", int16_t(r.luck)));
  TextAt(t, 280, 87, 1, kHue, Format("%u-%u", r.damageMin, r.damageMax));
  TextAt(t, 280, 115, 1, kHue, Unsigned(r.gold));
  TextAt(t, 285, 143, 1, kHue, Format("%u/%u", r.followers, r.followersMax));
  const int16_t resist[5] = {int16_t(r.physicalResist), int16_t(r.fireResist),
                             int16_t(r.coldResist), int16_t(r.poisonResist),
                             int16_t(r.energyResist)};
  static constexpr int32_t kResistY[5] = {84, 101, 116, 129, 143};
  // A negative number starts 7 pixels further left, which makes room for its minus sign.
  for (int32_t i = 0; i < 5; ++i)
    TextAt(t, resist[i] < 0 ? 348 : 355, kResistY[i], 1, kHue, Format("%d", resist[i]));
}

void CStatusGump::DrawBarName(bool partyMember, CMobile* mobile) {
  GumpImage* bar = Frame(this, 1);
  if (!bar) return;
  const std::string_view name(status.name, strnlen(status.name, sizeof status.name));
  // Every bar's name stands on the line "Aq" gives in font 1, whatever its
  // own letters and font, so that names of all kinds line up.
  int32_t aqWidth = 0, aqHeight = 0, aqBaseline = 0;
  MeasureAsciiText(1, "Aq", aqWidth, aqHeight, aqBaseline);
  // Names are cut at x = 138, or at the bar's edge if that comes first.
  const GumpRect clip{0, 0, std::min<int32_t>(bar->width, 138), bar->height};
  auto write = [&](int32_t top, int32_t font, int32_t hue, std::string_view text) {
    if (!text.empty())
      DrawAsciiText(16, top + aqBaseline, font, hue, text, bar->pixels.data(), bar->width, clip);
  };
  if (partyMember) {
    // Nothing else clears a party member's bar, so without this the names of successive redraws
    // would pile up.
    ClearImage(bar);
    if (IsPlayerSerialValue(ownerSerial))
      write(4, 3, 1153, "[* SELF *]");
    else
      write(4, 3, GetNotorietyHue(mobile), name);
  } else if (!IsPlayerSerialValue(ownerSerial)) {
    // The player's own bar outside a party gets no name.
    write(14, 1, 902, name);
  }
}

void CStatusGump::DrawBar(int32_t bx, int32_t by, int32_t w, int32_t h, int32_t current,
                          int32_t maximum, int32_t art, int32_t hue) {
  GumpImage* t = Frame(this, 2);
  if (!t) return;
  // The filled part is rounded down: 30 of 120 on a bar 109 wide gives 27 pixels. A maximum of 0,
  // or a current value above the maximum, fills the bar completely, which also avoids a division
  // by 0.
  const int32_t filled =
      maximum <= 0 || maximum < current ? w : int32_t(int64_t(w) * current / maximum);
  const bool partyMember = CPartyTable::Contains(ownerSerial);
  // The gauge art is drawn at its full size and cut at the filled width: from x = 34 with 27
  // pixels filled, it ends at 61.
  const GumpRect clip{bx, by, bx + filled, by + h};
  GumpRect reach{}, bar{};
  // Only a party member's gauge takes the hue given; the next branch draws its art plain. Without
  // a mobile, only the empty background is drawn, so the values, the art and the hue passed in
  // have no effect.
  if (partyMember) {
    reach = ArtInto(t, 40, bx, by, 0);
    if (filled > 0) bar = ArtInto(t, art, bx, by, hue, &clip);
  } else if (owner.Get()) {
    reach = ArtInto(t, 2053, bx, by, 0);
    if (filled > 0) bar = ArtInto(t, art, bx, by, 0, &clip);
  } else {
    reach = ArtInto(t, 2053, bx, by, 972);
  }
  // Both rectangles are marked, since the gauge art may reach beyond the background. They can
  // cover more than was really drawn, which costs some clearing but leaves nothing behind.
  MarkDrawn(reach);
  MarkDrawn(bar);
}

void CStatusGump::MarkDrawn(const GumpRect& r) {
  const GumpImage* t = Frame(this, 2);
  if (!t) return;
  // Cut to the frame first, because the rectangles from ArtInto may reach past its edges.
  const GumpRect c{std::max(r.left, 0), std::max(r.top, 0),
                   std::min<int32_t>(r.right, t->width), std::min<int32_t>(r.bottom, t->height)};
  if (c.left >= c.right || c.top >= c.bottom) return;
  // A left edge not below the right one means nothing is marked yet, so the first rectangle is
  // taken as it is. Joining it with the empty one would stretch the area to the origin.
  if (drawn_.left >= drawn_.right) {
    drawn_ = c;
    return;
  }
  // One rectangle covers all marks: 34, 12, 143, 23 joined with 34, 38, 143, 49 gives 34, 12, 143,
  // 49, with the gap included.
  drawn_ = GumpRect{std::min(drawn_.left, c.left), std::min(drawn_.top, c.top),
                    std::max(drawn_.right, c.right), std::max(drawn_.bottom, c.bottom)};
}

void CStatusGump::ClearDrawn() {
  // Clears only what MarkDrawn has recorded, not the whole frame. Anything that draws into frame 2
  // must therefore mark its area, or its pixels stay for the next picture.
  if (GumpImage* t = Frame(this, 2)) {
    const int32_t right = std::min<int32_t>(drawn_.right, t->width);
    const int32_t bottom = std::min<int32_t>(drawn_.bottom, t->height);
    for (int32_t y = drawn_.top; y < bottom && drawn_.left < right; ++y)
      std::fill(t->Row(y) + drawn_.left, t->Row(y) + right, uint16_t(0));
  }
  drawn_ = GumpRect{};
}

void CStatusGump::DrawBars(bool partyMember, CMobile* mobile) {
  const StatusRecord& r = status;
  const int32_t state = HitsState(mobile);
  static constexpr int32_t kHitsArt[3] = {2054, 2056, 2057};
  static constexpr int32_t kPartyHue[3] = {0, 368, 53};
  const bool isPlayer = IsPlayerSerialValue(ownerSerial);
  // A party member has three gauges whether or not its mobile is near, the player outside a party
  // has three, and another mobile has hits only. Party membership is tested first, so the player
  // in a party gets the party layout.
  if (partyMember) {
    if (mobile) {
      DrawBar(34, 20, 109, 11, r.hits, r.hitsMax, 41, kPartyHue[state]);
      DrawBar(34, 33, 109, 11, r.mana, r.manaMax, 41, 1153);
      DrawBar(34, 46, 109, 11, r.stamina, r.staminaMax, 41, 16);
    } else {
      // The value 1 of 1 fills each gauge completely, in one hue that stands for an absent member.
      for (int32_t y0 : {20, 33, 46}) DrawBar(34, y0, 109, 11, 1, 1, 41, 902);
    }
  } else if (isPlayer) {
    DrawBar(34, 12, 109, 11, r.hits, r.hitsMax, kHitsArt[state], 0);
    DrawBar(34, 25, 109, 11, r.mana, r.manaMax, 2054, 0);
    DrawBar(34, 38, 109, 11, r.stamina, r.staminaMax, 2054, 0);
  } else if (mobile) {
    DrawBar(34, 38, 109, 11, r.hits, r.hitsMax, kHitsArt[state], 0);
  } else {
    DrawBar(34, 38, 114, 11, 0, 0, 2053, 972);
  }
}

void CStatusGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  const GumpRect r = ScreenRectangle();
  if (RectsOverlapStrict(r, rect)) {
    // The form goes first and frame 2 over it, both from the window's corner with transparent
    // pixels left out. The sizes are limited to the window's rectangle, so in bar form only the
    // part of the larger text frame that lies over the bar is shown.
    const GumpImage* form = Frame(this, IsBarForm() ? 1 : 0);
    const GumpImage* text = Frame(this, 2);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (form)
      BlitToScreen(SpanCopyTransparent, form->pixels.data(), form->width,
                   std::min<int32_t>(w, form->width), std::min<int32_t>(h, form->height), r.left,
                   r.top, rect);
    if (text)
      BlitToScreen(SpanCopyTransparent, text->pixels.data(), text->width,
                   std::min<int32_t>(w, text->width), std::min<int32_t>(h, text->height), r.left,
                   r.top, rect);
  }
  // Children are drawn from last to first, which puts the first one on top. The previous link is
  // read before the call, so the walk does not depend on the child afterwards.
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    CGump* p = c->prev;
    const bool button = c->IsButtonGump();
    // A button shows only in the form its own minimized value matches; other children, such as the
    // rename field, show only on the bar.
    if ((button && c->minimized == minimized) || (!button && IsBarForm())) c->Draw(rect);
    c = p;
  }
}

bool CStatusGump::HitTest(int32_t px, int32_t py) {
  const GumpImage* form = Frame(this, IsBarForm() ? 1 : 0);
  // The bounds are those of the form now shown, not of the larger full frame.
  const int32_t w = IsBarForm() ? BarWidth() : width, h = IsBarForm() ? BarHeight() : height;
  if (px < 0 || py < 0 || px >= w || py >= h) return false;
  // A party member's bar (and the player's window) takes clicks on its
  // transparent pixels too; another mobile's bar does not.
  if (!IsOtherMobileBar()) return true;
  return form && px < form->width && py < form->height && form->At(px, py) != 0;
}

// ---- buttons, rename and tooltip --------------------------------------------------------

void CStatusGump::HandleButtonPressed(int32_t id) {
  if (CPartyTable::Contains(ownerSerial) && partyButtons[0] && partyButtons[1] &&
      (id == 0 || id == 1)) {
    // Set before the cast so that the target cursor that follows is answered by Redraw with this
    // window's mobile.
    autoTarget = 1;
    CastSpell(id == 0 ? 29 : 11, 0, 0);
    return;
  }
  // Any other button drops an automatic target that is still waiting.
  autoTarget = 0;
}

void CStatusGump::BeginRename() {
  if (renameField) return;
  auto* field = new CInputControlGump(13, 12, 0, BarWidth() - 32, 16, 0, 29, 1, 902, 1, 0, 0);
  field->SetText(std::string_view(status.name, strnlen(status.name, sizeof status.name)));
  field->Link(this);
  renameField = field;
  // The name now lives in the field. Emptying it in the record would make Redraw stop early, but
  // an open renameField lets it go on to the gauges and leaves out only the name.
  status.name[0] = 0;
}

void CStatusGump::HandleEnterKey() {
  // An unacceptable name shows a message and leaves the field as it is for another try. A good one
  // is cut to 29 characters, checked and sent as a request; the window's own record is not changed
  // here.
  if (!renameField || !IsValidObject(renameField)) return;
  std::string text = renameField->Text();
  if (text.size() > 29) text.resize(29);
  if (ValidateCharacterName(text.c_str()) != 0) {
    ShowMessageBox("Unacceptable name.", nullptr, 0, 0, 0, 0);
    return;
  }
  PacketBuffer p;
  BuildRenameRequest(p, ownerSerial, text);
  SendToMainConnection(p);
  ReleaseFocus();
}

int32_t CStatusGump::ToolTipNumberAt(int32_t lx, int32_t ly) const {
  // The bar has no grid and uses the window's single number.
  if (IsBarForm()) return toolTipNumber;
  static constexpr int32_t kColumns[4][2] = {{56, 121}, {123, 185}, {187, 256}, {258, 330}};
  static constexpr int32_t kRows[3][2] = {{69, 95}, {97, 123}, {125, 151}};
  // Numbers run down each column before going to the next. The point 200, 130 lies in column 2 and
  // row 2 and gives 1061146 + 2 * 3 + 2 = 1061154. Both limits of each range belong to it, and a
  // point in a gap falls through to the window's own number.
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t r = 0; r < 3; ++r)
      if (lx >= kColumns[c][0] && lx <= kColumns[c][1] && ly >= kRows[r][0] && ly <= kRows[r][1])
        return 1061146 + c * 3 + r;
  static constexpr int32_t kResist[5][2] = {{69, 89}, {91, 104}, {106, 118}, {120, 132},
                                            {134, 151}};
  // The resistance column has five uneven rows and carries on after the grid's last number,
  // 1061157: y = 125 is row 3 and gives 1061161.
  if (lx >= 332 && lx <= 382)
    for (int32_t i = 0; i < 5; ++i)
      if (ly >= kResist[i][0] && ly <= kResist[i][1]) return 1061158 + i;
  return toolTipNumber;
}

CWideString& CStatusGump::GetToolTipString(CWideString& result, int32_t sx, int32_t sy) {
  int32_t lx = sx, ly = sy;
  ScreenToLocal(lx, ly);
  const int32_t number = ToolTipNumberAt(lx, ly);
  CWideString text;
  // This range is exactly what the grid and the resistance rows can give, 12 + 5 numbers, and is
  // read from the cliloc table. Other numbers go to the gump texts, and one that is not found
  // gives an empty string.
  if (number >= 1061146 && number <= 1061162) {
    GetClilocString(result, number);
  } else if (number != -123 && number != -1 && LookupGumpText(number, text)) {
    result = text;
  } else {
    result = CWideString();
  }
  return result;
}

// ---- the status bar's own buttons -------------------------------------------------------

void MinimizeStatusGump(CGump* window) {
  if (!window || !IsValidObject(window)) return;
  // Both forms share the text frame, so the full form's numbers would otherwise lie over the bar
  // until the next redraw.
  ClearImage(window->FrameImage(2));
  window->Minimize();
}

void OpenBuffIconsFromStatus(CGump*) { OpenBuffIconsGump(); }

// ---- the status packets' entry points ---------------------------------------------------

void DeliverStatusRecord(uint32_t serial, bool beginRename) {
  for (GumpHandle& h : StatusWindowsOf(serial)) {
    auto* s = static_cast<CStatusGump*>(h.Get());
    if (!s) continue;
    // Each window keeps its own copy of the record. It must be in place before BeginRename, which
    // takes the name out of it for the field.
    s->status = g_StatusRecord;
    if (beginRename) s->BeginRename();
    // The handle is asked again, in case the window went away during the step before.
    if (h.Get()) s->Redraw(1);
  }
}

void RefreshWarModeWindows(CPlayerMobile* player, bool war) {
  if (!player) return;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next) {
    if (g->owner.Get() != player) continue;
    // Only the paperdoll is handed the new state. A status window reads warMode from the player
    // object while it redraws, so that flag must be set before this call.
    if (g->IsStatusGump()) static_cast<CStatusGump*>(g)->Redraw(1);
    else if (g->IsPaperdollGump()) static_cast<CPaperdollGump*>(g)->SetWarArt(war);
  }
}

void StoreStatusWindowAttributes(uint32_t serial) {
  CStatusGump* s = FindStatusGump(serial);
  if (!s) return;
  // If the mobile has gone, the window keeps its last numbers and is only redrawn. Only the first
  // window of the serial is updated.
  if (CMobile* m = MobileOf(s)) {
    s->status.hits = uint16_t(m->hits);
    s->status.hitsMax = uint16_t(m->hitsMax);
    s->status.mana = uint16_t(m->mana);
    s->status.manaMax = uint16_t(m->manaMax);
    s->status.stamina = uint16_t(m->stamina);
    s->status.staminaMax = uint16_t(m->staminaMax);
  }
  s->Redraw(1);
}
