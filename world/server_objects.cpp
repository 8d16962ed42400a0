// Object updates from the server, the per-tick work on the dynamic objects,
// the player's use, pick-up and click, saved overhead texts and the
// obscenity filter.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/anim_data.h"
#include "world/animated_items.h"
#include "core/clock.h"
#include "core/language.h"
#include "core/remap.h"
#include "core/report.h"
#include "core/session.h"
#include "core/text.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "ui/factory.h"
#include "ui/dialogs.h"
#include "ui/gump.h"
#include "world/animating.h"
#include "world/cell_grid.h"
#include "world/environment.h"
#include "world/pathfind.h"
#include "world/player.h"
#include "world/shard_state.h"
#include "world/spells.h"
#include "world/targeting.h"
#include "world/terrain.h"
#include "world/view_manager.h"
#include "world/walk.h"
#include "world/window_manager.h"
#include "world/world_objects.h"

// Applies what the server says about mobiles and items to the live objects, advances them on each
// tick, and turns the player's use, pick-up and combat turns into requests.
// CreateOrUpdateObjectFromServer queues a mobile's update as a step, which TickMobile later takes
// off the queue and glides through, while an item's update takes effect at once. A placed mobile
// has to leave the cell grid before it moves and be linked in again afterwards. Releasing one
// object can free others, so the loops check what they hold before going on. The rest ages saved
// overhead texts and masks obscene words.
PickedUpItemState g_PickedUpItem;
bool g_DropPending = false;
bool g_FirstNotorietyFlag = true;
// UseObject stores serial and graphic before it chooses what to do, so they change even when no
// use request is sent.
uint32_t g_LastUsedSerial = 0;
uint16_t g_LastUsedGraphic = 0;
// TurnTowardCombatant looks this serial up to find whom to face; if no live mobile has it, the
// player does not turn.
uint32_t g_LastFightOpponent = 0;

namespace {

// The display graphic and hue of a graphic and normalised hue.
uint16_t DisplayHueFor(uint16_t graphic, uint16_t hue) {
  // An explicit hue wins; only hue 0 takes the one from the remap entry. The table is keyed by
  // graphic + 0x4000, so graphic 0x10 is looked up as 0x4010.
  if (hue == 0 && g_ArtDefRemap) {
    if (const DefRemapEntry* e = g_ArtDefRemap->FindEntry(graphic + 0x4000))
      return static_cast<uint16_t>(e->trailing);
  }
  return hue;
}
uint16_t DisplayGraphicFor(uint16_t graphic) {
  // The 14-bit mask takes the 0x4000 offset off again: an entry that maps 0x4010 to 0x4020 gives
  // 0x0020.
  if (g_ArtDefRemap && g_ArtDefRemap->FindEntry(graphic + 0x4000))
    return static_cast<uint16_t>(g_ArtDefRemap->Lookup(graphic + 0x4000, 0) & 0x3FFF);
  return graphic;
}

// A new item of the kind its serial and graphic call for; not placed.
CItem* CreateItemOfKind(uint32_t serial, int32_t graphic, int8_t increment) {
  // The order of these tests matters. A serial with bit 0x40000000 clear is a mobile whatever its
  // graphic. Among items the specific kinds come before the general container flag, so a spellbook
  // graphic whose tile also has 0x200000 still becomes a spellbook.
  if (!(serial & 0x40000000u))
    return new CMobile(serial, static_cast<uint16_t>(graphic), increment);
  if (graphic == 0x2006) return new CCorpse(serial, static_cast<uint16_t>(graphic));
  const uint32_t flags = StaticTileFlags(graphic & 0x3FFF);
  if (flags & 0x100000u) return new CMapItem(serial, static_cast<uint16_t>(graphic), increment);
  if (GetSpellbookType(graphic)) return CreateSpellbook(serial, graphic, increment);
  if (flags & 0x200000u) return new CContainerItem(serial, static_cast<uint16_t>(graphic), increment);
  return CreateItem(serial, graphic, increment);
}

// Tells whether the frame keeps advancing while the mobile stands. Four bodies do so by
// themselves; from body 400 up it depends on the item in layers[2], by its tile flag 0x800000 or
// its light source graphic.
bool AlwaysAnimates(const CMobile* m) {
  const int32_t body = m->graphic & 0x3FFF;
  if (body == 13 || body == 15 || body == 16 || body == 574) return true;
  if (body < 400) return false;
  const CItem* held = m->layers[2];
  return held && ((held->GetTileFlags() & 0x800000u) || IsLightSourceGraphic(held->graphic));
}

// Turns the frames left of a step into a pixel shift that shrinks to zero as stepFramesLeft counts
// down; x and y already hold the new cell by then. Even directions shift both axes by up to 22,
// odd ones a single axis by up to 44.
void SetPixelOffsets(CMobile* m) {
  const int32_t b = m->stepFramesLeft;
  if (b <= 0) {
    m->pixelOffsetX = m->pixelOffsetY = 0;
    return;
  }
  const int32_t c = std::max(m->GetStepFrames(), 1);
  // Multiplying before dividing keeps the fraction: with 3 of 4 frames left, h is 66 / 4 = 16 and
  // f is 132 / 4 = 33, where 3 / 4 alone would be 0.
  const int32_t h = 22 * b / c, f = 44 * b / c;
  switch (m->direction & 7) {
    case 0: m->pixelOffsetX = h, m->pixelOffsetY = -h; break;
    case 1: m->pixelOffsetX = f, m->pixelOffsetY = 0; break;
    case 2: m->pixelOffsetX = h, m->pixelOffsetY = h; break;
    case 3: m->pixelOffsetX = 0, m->pixelOffsetY = f; break;
    case 4: m->pixelOffsetX = -h, m->pixelOffsetY = h; break;
    case 5: m->pixelOffsetX = -f, m->pixelOffsetY = 0; break;
    case 6: m->pixelOffsetX = -h, m->pixelOffsetY = -h; break;
    default: m->pixelOffsetX = 0, m->pixelOffsetY = -f; break;
  }
}

// One tick of a mobile other than the player; false when it was released.
bool TickMobile(CMobile* m, uint32_t now) {
  bool unlinked = false, moved = false;
  // Remembers that the mobile was linked, so that the end of the tick links it again and a mobile
  // that was not placed stays out of the grid.
  auto unlink = [&] {
    if (m->placed) {
      m->UnlinkFromGrid();
      unlinked = true;
    }
  };
  if (m->stepFramesLeft > 0 || m->queuedSteps > 0) {
    m->lastActivity = now;
    if (ViewManager* view = GetEnvironment().view) view->InvalidateObjectLight(m);
    unlink();
    // A true result means the mobile is gone: nothing may touch m after it, and the caller counts
    // it as a release.
    if (m->animating && EndMobileAnimation(m, false)) return false;
    ++m->walkFrame;
  } else if (m->standing) {
    if (!m->warMode && !m->animating) m->MaybePlayIdleAnimation();
    if (AlwaysAnimates(m)) {
      unlink();
      ++m->walkFrame;
    }
  } else {
    const int32_t body = m->graphic & 0x3FFF;
    // Standing begins after more than 2000 on the clock without a step or update, and at once for
    // bodies 80 and 81.
    if (TickDiff(now, m->lastActivity) > 2000 || body == 80 || body == 81) {
      m->standing = 1;
      m->walkFrame = 3;
      unlink();
    }
  }

  // A step under way finishes before the next one is taken. If GetStepFrames gives 4, the tick
  // that takes a step sets 3 frames left, the next three ticks count 2, 1, 0, and the fifth takes
  // the next step.
  if (m->stepFramesLeft > 0) {
    --m->stepFramesLeft;
    moved = true;
  } else if (m->queuedSteps > 0) {
    const MobileStep s = m->steps[0];
    m->direction = s.direction & 0x7F;
    // Has to be worked out before z is overwritten below. Going from z 30 to z 5 is a drop of 25
    // and counts as falling; a drop of 21 does not.
    m->fallDrop = m->z - s.z;
    m->falling = m->fallDrop >= 22;
    m->running = (s.direction >> 7) & 1;
    m->graphic = s.body & 0x3FFF;
    m->prevX = m->x;
    m->prevY = m->y;
    m->prevZ = m->z;
    m->x = s.x;
    m->y = s.y;
    m->z = s.z;
    m->hue = s.hue;
    m->displayGraphic = DisplayGraphicFor(m->graphic);
    m->displayHue = DisplayHueFor(m->graphic, s.hue);
    SetObjectStatusFlags(m, s.flags);
    const int32_t adx = std::abs(m->x - m->prevX), ady = std::abs(m->y - m->prevY);
    // Only a move to a neighbouring cell glides. A longer jump, or a change of direction, hue or
    // body in place, leaves no frames and shows at once.
    if (adx < 2 && ady < 2 && (adx != 0 || ady != 0)) m->stepFramesLeft = m->GetStepFrames() - 1;
    // Closes the gap so that steps[0] is again the oldest step, and blanks the slot freed at the
    // end.
    std::copy(m->steps + 1, m->steps + kMaxQueuedSteps, m->steps);
    m->steps[kMaxQueuedSteps - 1] = MobileStep{};
    --m->queuedSteps;
    moved = true;
  }
  SetPixelOffsets(m);
  if (unlinked) {
    m->mobileDrawZ = m->GetDrawZ();
    m->LinkIntoGrid();
    if (ViewManager* view = GetEnvironment().view; moved && view) view->InvalidateObjectLight(m);
  }
  return true;
}

// The player's own steps are not handled here, just idling and turning. Its frame counter is
// g_PlayerWalkFrame, not walkFrame.
void TickPlayer(CPlayerMobile* p) {
  if (!p->placed) return;
  if (p->standing && AlwaysAnimates(p)) {
    p->UnlinkFromGrid();
    p->LinkIntoGrid();
    ++g_PlayerWalkFrame;
  }
  if (p->warMode) TurnTowardCombatant();
  else if (!p->animating) p->MaybePlayIdleAnimation();
}

void TickMultiParts() {
  for (CStaticObject* o = g_MultiPartListHead; o && IsValidObject(o);) {
    CStaticObject* next = o->multiPartNext;
    // Parts beyond 18 cells leave the world but not this list, so they can be placed again when
    // the player comes back.
    if (o->IsWithinRangeOfPlayer(18)) {
      if (o->notPlaced) o->PlaceAt({o->x, o->y, o->z});
    } else if (!o->notPlaced) {
      o->RemoveFromWorld();
    }
    o = next;
  }
}

}  // namespace

// ---- server records ---------------------------------------------------------------------

void CreateOrUpdateObjectFromServer(const ServerObjectRecord& r) {
  const uint32_t serial = static_cast<uint32_t>(r.serial);
  int32_t x = r.x, y = r.y;
  const int32_t z = static_cast<int8_t>(r.z);
  // Objects just across the wrap seam stay next to the player; the map
  // wraps at its wrap size, not its full width.
  const int32_t ww = FacetWrapWidth(), wh = FacetWrapHeight();
  const int32_t cx = g_WorldCentre.x, cy = g_WorldCentre.y;
  // With a wrap width of 5120 and the centre at x 5, an object at 5110 becomes -10; with the
  // centre at 5110, one at 3 becomes 5123. A centre at or beyond the wrap width changes neither
  // coordinate.
  if (cx < ww) {
    if (cx < 18 && x > ww - 18) x -= ww;
    else if (cx >= ww - 18 && x <= 18) x += ww;
    if (cy < 18 && y > wh - 18) y -= wh;
    else if (cy >= wh - 18 && y <= 18) y += wh;
  }
  int32_t graphic = r.graphic & 0xFFFF;
  int32_t multiId = -1;
  // Graphics from 0x4000 up name a multi: 0x4064 gives multi id 100. The item itself is created
  // with graphic 1, and SetMulti gets the id further down.
  if (graphic >= 0x4000) {
    multiId = graphic - 0x4000;
    graphic = 1;
  }
  const int8_t increment = static_cast<int8_t>(r.increment);
  const uint8_t flags = static_cast<uint8_t>(r.flags);
  // Hues are normalised on arrival and compared normalised: a hue the server
  // sends out of range would otherwise differ from the stored one at every
  // update and queue a step in place each time (the mobile would walk on the
  // spot).
  const uint16_t hue = NormalizeHue(static_cast<uint16_t>(r.hue));

  CItem* obj = FindObjectBySerial(serial);
  if (obj == g_PlayerObject && obj) return;  // the handlers keep the player's own updates
  // A plain item leaves the world before its fields change, and PlaceAt puts it back below.
  // Mobiles handle their grid links separately.
  if (obj && !obj->IsMobile() && !obj->multiComponents) obj->RemoveFromWorld();
  bool created = false;
  if (!obj) {
    obj = CreateItemOfKind(serial, graphic, increment);
    if (!obj || !IsValidObject(obj)) return;
    created = true;
    if (obj->IsMobile()) {
      // A new mobile is placed straight away instead of queueing a step to its first position. The
      // shared code below then compares the record with the fields set here.
      auto* m = static_cast<CMobile*>(obj);
      m->direction = static_cast<uint8_t>(r.direction & 0x7F);
      m->running = (r.direction >> 7) & 1;
      m->pixelOffsetX = m->pixelOffsetY = 0;
      m->hue = hue;
      m->displayHue = DisplayHueFor(m->graphic, hue);
      m->mobileDrawZ = z;
      m->PlaceAt({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)});
      SetObjectStatusFlags(m, flags);
      m->standing = 0;
    } else {
      obj->direction = static_cast<uint8_t>(r.direction);
      obj->hue = hue;
      obj->displayHue = DisplayHueFor(obj->graphic, hue);
      obj->amount = static_cast<uint16_t>(r.amount);
      SetObjectStatusFlags(obj, flags);
      obj->restoreTexts = true;
    }
  }

  if (obj->IsMobile()) {
    auto* m = static_cast<CMobile*>(obj);
    const uint16_t body = static_cast<uint16_t>(graphic & 0x3FFF);
    m->lastActivity = ClockNow();
    // When the queue is full, the waiting steps are dropped and the mobile jumps to the newest
    // state.
    if (m->queuedSteps >= kMaxQueuedSteps) {
      const bool wasLinked = m->placed != 0;
      if (wasLinked) m->UnlinkFromGrid();
      m->x = static_cast<int16_t>(x);
      m->y = static_cast<int16_t>(y);
      m->z = static_cast<int16_t>(z);
      m->direction = static_cast<uint8_t>(r.direction & 0x7F);
      m->graphic = body;
      m->hue = hue;
      m->displayGraphic = DisplayGraphicFor(body);
      m->displayHue = DisplayHueFor(body, hue);
      // One frame left makes the next TickMobile unlink the mobile, count down to 0, work out its
      // new draw height and link it again.
      m->stepFramesLeft = 1;
      m->queuedSteps = 0;
      SetObjectStatusFlags(m, flags);
      m->standing = 0;
      if (wasLinked) m->LinkIntoGrid();
    } else {
      if (m->standing) {
        if (m->placed) {
          m->UnlinkFromGrid();
          m->LinkIntoGrid();
        }
        m->standing = 0;
      }
      bool same;
      // The record is compared with the state the mobile will have once its queue has run: the
      // last queued step, or the present state if none waits. Using the present state alone would
      // queue a repeated record twice.
      if (m->queuedSteps > 0) {
        const MobileStep& s = m->steps[m->queuedSteps - 1];
        same = s.x == x && s.y == y && s.z == z && s.direction == static_cast<uint8_t>(r.direction) &&
               s.body == body && s.hue == hue && s.flags == flags;
      } else {
        // A queued step keeps the running bit inside its direction byte, but the mobile stores it
        // apart, so the two parts are compared separately here.
        same = m->x == x && m->y == y && m->z == z && (m->direction & 0x7F) == (r.direction & 0x7F) &&
               m->running == ((r.direction >> 7) & 1) && m->graphic == body && m->hue == hue &&
               m->statusFlags == flags;
      }
      if (!same) {
        m->steps[m->queuedSteps++] = MobileStep{static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                static_cast<int16_t>(z), body,
                                                static_cast<uint8_t>(r.direction), flags, hue};
      }
    }
  } else {
    // A multi item keeps its place through the update: its ranges follow
    // the new increment and graphic.
    if (obj->increment != increment) NoteZRangesChanged();
    obj->increment = increment;
    obj->direction = static_cast<uint8_t>(r.direction);
    obj->amount = static_cast<uint16_t>(r.amount);
    SetObjectStatusFlags(obj, flags);
    obj->hue = hue;
    const CStaticObject::Position p{static_cast<int16_t>(x), static_cast<int16_t>(y),
                                    static_cast<int16_t>(z)};
    if (multiId < 0) {
      obj->graphic = static_cast<uint16_t>(graphic & 0x3FFF);
      obj->displayGraphic = DisplayGraphicFor(obj->graphic);
      obj->PlaceAt(p);
    } else {
      obj->SetMulti(p, multiId);
    }
    // Comes last because it reads graphic, which a plain item has only just been given.
    obj->displayHue = DisplayHueFor(obj->graphic, hue);
  }

  // Following this mobile: a path to where it goes.
  if (CPlayerMobile* player = g_PlayerObject;
      player && obj->IsMobile() && player->following && player->followedSerial == serial &&
      !obj->IsWithinRangeOfPlayer(3)) {
    const auto* m = static_cast<const CMobile*>(obj);
    int32_t tx = m->x, ty = m->y, tz = m->z;
    // The goal is the end of the queue, not the cell shown now, so the path leads to where the
    // mobile is going.
    if (m->queuedSteps > 0) {
      tx = m->steps[m->queuedSteps - 1].x;
      ty = m->steps[m->queuedSteps - 1].y;
      tz = m->steps[m->queuedSteps - 1].z;
    }
    // The old path goes first, so a failed search leaves no outdated path to follow.
    FreeFollowPath();
    PathNode* goal = FindPath(player->x, player->y, player->z, tx, ty, tz, 100, 1);
    if (!goal) {
      ShowSystemText(0, 3, "Can't get there (follow)");
      return;
    }
    StartFollowPath(goal, player->direction);
  }

  if (ViewManager* view = GetEnvironment().view; created && obj->restoreTexts && view)
    view->RestoreOverheadTexts(obj);
  // Nothing may use obj after this, since it may have been released. A multi component is kept
  // whatever its range.
  if (obj->IsInUpdateRange() || obj->IsMultiComponent()) UpdateTargetLists(obj);
  else obj->Release();
}

void AddItemToContainerFromServer(const ContainerItemRecord& r) {
  const uint32_t containerSerial = static_cast<uint32_t>(r.container);
  CItem* container = g_PlayerObject && g_PlayerObject->serial == containerSerial
                         ? g_PlayerObject
                         : FindObjectBySerial(containerSerial);
  if (!container || !container->IsContainer()) return;
  const uint32_t serial = static_cast<uint32_t>(r.serial);
  CItem* existing = FindObjectBySerial(serial);
  // The record may name the container, the player or a holder of the
  // container: replacing it would free what is about to be used.
  if (existing && (existing == g_PlayerObject || container->IsSelfOrHolder(existing))) return;
  if (WindowManager* windows = GetEnvironment().windows) windows->CloseStatusWindowOf(serial);
  // A stock item that moves away from its vendor leaves the shopping list.
  const CMobile* formerVendor = existing ? VendorOfShopContainer(existing->parent) : nullptr;
  // A newer copy of a stock item in the same container keeps the price and
  // name its price list gave; the server sends them only with the list.
  uint32_t stockPrice = 0;
  std::string stockName;
  const bool keepsStock = formerVendor && existing->parent == container;
  // Saved before the release below ends the old copy. keepsStock also implies that existing is not
  // null, because formerVendor is null without it.
  if (keepsStock) {
    stockPrice = existing->vendorPrice;
    stockName = std::move(existing->vendorName);
  }
  // The record replaces the item whole: the old copy is released and a new one is built under the
  // same serial.
  if (existing) {
    VendorNoticeHold hold;
    existing->Release();
  }
  const int32_t graphic = r.graphic & 0x3FFF;
  CItem* item = CreateItemOfKind(serial, graphic, static_cast<int8_t>(r.increment));
  if (!item || !IsValidObject(item)) return;
  item->hue = NormalizeHue(static_cast<uint16_t>(r.hue));
  item->displayHue = DisplayHueFor(item->graphic, item->hue);
  item->amount = static_cast<uint16_t>(r.amount);
  if (keepsStock) {
    item->vendorPrice = stockPrice;
    item->vendorName = std::move(stockName);
  }
  // An item the container does not take has no holder and no place in the world, so it is released
  // here.
  if (!item->AddToContainer(container, static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), 0)) {
    item->Release();
    return;
  }
  UpdateTargetLists(item);
  // A move between two vendors concerns the shop windows of both; when they are the same vendor,
  // one notice is enough.
  const CMobile* vendor = VendorOfShopContainer(container);
  if (WindowManager* windows = GetEnvironment().windows) {
    if (vendor) windows->NotifyShopWindowsOfVendorItem(item, vendor);
    if (formerVendor && formerVendor != vendor)
      windows->NotifyShopWindowsOfVendorItem(item, formerVendor);
  }
}

// ---- the tick -------------------------------------------------------------------------------

void TickWorldObjects() {
  TickMultiParts();
  const uint32_t now = ClockNow();
  CPlayerMobile* player = g_PlayerObject;
  const int32_t range = player ? player->GetUpdateRange() : 18;
  const int32_t cx = g_WorldCentre.x, cy = g_WorldCentre.y;
  // An item found held or within range has nothing to do until it moves
  // (it says so), or until the centre or the range changes: then every
  // object is judged again.
  static struct {
    bool valid = false;
    int32_t cx = 0, cy = 0, range = 0;
  } judged;
  // On the first tick judged.valid is false, so the walk begins with every object.
  const bool everyObject =
      !judged.valid || judged.cx != cx || judged.cy != cy || judged.range != range;
  judged = {true, cx, cy, range};
#ifndef NDEBUG
  // A change that did not say so would leave an object the walk must visit
  // behind: the test builds look at every one.
  if (!everyObject)
    for (CItem* o : DynamicObjects())
      if (!DynamicObjectWalk::Visits(o) && !o->parent && !o->IsWithinRangeOf(range, cx, cy))
        ReportFatal("object %08x moved without saying so", o->serial);
#endif
  // Releases change the object array and can take others with them
  // (contents go with their container), so once one happened every later
  // object is checked against the registry.
  DynamicObjectWalk walk(everyObject);
  bool released = false;
  while (CItem* o = walk.Next()) {
    if (released && !IsValidObject(o)) continue;
    // Held items are exempt from the range test, because they go with their holder.
    if (!o->parent && !o->IsWithinRangeOf(range, cx, cy)) {
      o->Release();
      released = true;
      continue;
    }
    // A false result from TickMobile counts as a release too, so later objects get checked. The
    // player is passed over here and has its own tick after the walk.
    if (!o->IsMobileKind()) o->NoteIdle();
    else if (o != player && !TickMobile(static_cast<CMobile*>(o), now)) released = true;
  }
  if (player) TickPlayer(player);
  TickAnimatedItems();
}

void RefreshMultiPartsAndRange() {
  TickMultiParts();
  for (CItem* o = g_DynamicListHead; o && IsValidObject(o);) {
    CItem* next = o->dynNext;
    if (!o->parent && !o->IsInUpdateRange()) {
      o->Release();
      // Releasing o may have freed next as well, for instance if it was inside o. Its links can't
      // be followed then, so the pass stops and the remaining objects wait for a later one.
      if (next && !IsValidObject(next)) break;
      while (next && next->parent) next = next->dynNext;
    }
    o = next;
  }
}

void TurnTowardCombatant() {
  CPlayerMobile* player = g_PlayerObject;
  // Turning is itself a move request, so it waits until none is pending and more than 3 seconds
  // have passed since the last one.
  if (!player || IsMoveRequestPending()) return;
  if (platform::CalendarSeconds() - LastMoveRequestSeconds() <= 3) return;
  CItem* target = FindObjectBySerial(g_LastFightOpponent);
  if (!target || !target->IsMobile()) return;
  const int32_t dx = (target->x > player->x) - (target->x < player->x);
  const int32_t dy = (target->y > player->y) - (target->y < player->y);
  // Row i is the cell step of direction i. Direction 7, (-1, -1), is the starting value of d and
  // needs no row. A target at (105, 98) seen from (100, 100) gives (1, -1), so d is 1 and
  // RequestMove gets 2.
  static constexpr int32_t unit[7][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  int32_t d = 7;
  for (int32_t i = 0; i < 7; ++i)
    if (unit[i][0] == dx && unit[i][1] == dy) {
      d = i;
      break;
    }
  if ((player->direction & 7) != d) RequestMove(d + 1, -1, 0);
}

// ---- the player's actions ----------------------------------------------------------------------

void UseObject(CWorldObject* object) {
  if (!object || !object->IsItem()) return;
  auto* item = static_cast<CItem*>(object);
  g_LastUsedSerial = item->serial;
  g_LastUsedGraphic = item->graphic;
  if (item->IsMapItem()) {
    // A map whose window is still open is just brought to the front; without a window, the use
    // request below is sent.
    if (CGump* window = static_cast<CMapItem*>(item)->mapWindow.Get()) {
      window->BringToFront(0);
      return;
    }
  } else {
    const int32_t g = item->graphic;
    const int32_t code = static_cast<int32_t>(item->serial);
    // These graphics start a targeted command that carries the serial as its code, and return
    // without sending a use request.
    if (g == 899 || g == 3831 || g == 3832) return BeginTargetedCommand("scroll", 2, code);
    if (g == 3827 || g == 3828) return BeginTargetedCommand("scroll", 1, code);
    if (g == 3829 || g == 3830 || g == 3833) return BeginTargetedCommand("scroll", 0, code);
  }
  PacketBuffer p;
  BuildUseRequest(p, item->serial);
  SendToMainConnection(p);
}

void PickUpItem(CItem* item, int32_t amount) {
  if (!item || !item->IsReachable()) return;
  // An amount of 0 leaves the choice open. For a stack of 50 with tile flag 0x800 the selector
  // opens and nothing is picked up yet; with Shift held all 50 go, and a call with amount 20 takes
  // 20.
  if (amount == 0 && item->amount > 1 && (item->GetTileFlags() & 0x800u)) {
    // Without Shift the amount selector asks how many.
    if (!platform::GetDisplay().IsKeyDown(platform::vk::kShift)) {
      OpenGumpByArtId(item, 49, nullptr, 0, 0);
      return;
    }
  }
  const int32_t taken = amount > 0 ? amount : item->amount;
  // Everything needed later is copied before Release, since the item must not be read after it.
  PickedUpItemState& s = g_PickedUpItem;
  s = PickedUpItemState{};
  s.x = item->x;
  s.y = item->y;
  s.z = item->z;
  s.graphic = item->graphic;
  s.displayGraphic = item->displayGraphic;
  s.increment = item->increment;
  s.serial = item->serial;
  s.hue = NormalizeHue(item->hue);
  s.displayHue = NormalizeHue(item->displayHue);
  s.amount = static_cast<uint16_t>(taken);
  s.flags = item->statusFlags;
  s.tileFlags = item->GetTileFlags();
  // With heldAs 2 the holder is recorded as a mobile, and a layer outside 1 to 29 is stored as 0.
  // Any other holder is recorded as a container.
  if (item->parent && item->heldAs == 2) {
    s.mobileSerial = item->parent->serial;
    s.layer = item->layer >= 1 && item->layer <= 29 ? item->layer : 0;
  } else if (item->parent) {
    s.containerSerial = item->parent->serial;
  }
  const uint32_t serial = item->serial;
  item->Release();
  ViewManager* view = GetEnvironment().view;
  if (view) view->ForgetHighlightedObject(item);
  g_DropPending = true;
  PacketBuffer p;
  BuildPickUpRequest(p, serial, static_cast<uint16_t>(taken));
  SendToMainConnection(p);
  if (view) view->CreateDragGump();
}

// ---- saved overhead texts -------------------------------------------------------------------------

std::vector<SavedOverheadText>& SavedOverheadTexts() {
  // Allocated on first use and never freed, so the list stays usable while other static objects
  // are destroyed at exit.
  static auto* texts = new std::vector<SavedOverheadText>();
  return *texts;
}

void AgeSavedOverheadTexts() {
  auto& texts = SavedOverheadTexts();
  // A text that starts at age 0 survives four calls and is dropped by the fifth.
  for (SavedOverheadText& t : texts) ++t.age;
  std::erase_if(texts, [](const SavedOverheadText& t) { return t.age > 4; });
}

size_t SavedOverheadTextCount() { return SavedOverheadTexts().size(); }
void ClearSavedOverheadTexts() { SavedOverheadTexts().clear(); }

// ---- obscenity --------------------------------------------------------------------------------------

void FilterObscenityWide(char16_t* text) {
  if (!text) return;
  static constexpr char16_t kMask[] = u"!@#$%&*";
  for (int32_t w = 0; w < g_ObsceneWordCount && w < kMaxObsceneWords; ++w) {
    // A stored word may fill all its units without a terminator, so the copy has room for one more
    // zero.
    char16_t word[kObsceneWordUnits + 1] = {};
    size_t length = 0;
    while (length < size_t(kObsceneWordUnits) && g_ObsceneWords[w][length]) {
      word[length] = g_ObsceneWords[w][length];
      ++length;
    }
    if (length == 0) continue;
    // Search on after each replaced occurrence: a word whose mask matches
    // itself would never go away.
    size_t from = 0;
    for (;;) {
      const int32_t at = FindWideTextNoCase(word, text + from);
      if (at < 0) break;
      char16_t* hit = text + from + size_t(at);
      // The mask character depends on the unit it replaces: 'a' is 97, and 97 % 7 = 6 picks '*'.
      // The text keeps its length, so it can be changed in place.
      for (size_t k = 0; k < length; ++k) hit[k] = kMask[hit[k] % 7];
      from += size_t(at) + length;
    }
  }
}

void FilterObscenityAscii(char* text) {
  if (!text) return;
  constexpr size_t kMax = 8191;
  const size_t n = strnlen(text, kMax);
  std::u16string wide(n, u'\0');
  // Going through unsigned char keeps bytes from 0x80 up at 0x80 to 0xFF; sign extension would
  // turn them into other characters.
  for (size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  FilterObscenityWide(wide.data());
  // Units map back to bytes one to one because masking keeps the length. At most the first 8191
  // bytes are filtered.
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(wide[i] & 0xFF);
}

// ---- start-up ----------------------------------------------------------------------------------------

void InitWorldObjects() {
  ClearDeathRemap();
  ClearSavedOverheadTexts();
  LoadTileData();
}

// ---- the login-phase packets' calls --------------------------------------------------------------------

bool IsMobileSerial(uint32_t serial) {
  const CItem* o = FindObjectBySerial(serial);
  return o && o->IsMobile();
}

void InvalidateObjectRect(uint32_t serial) { InvalidateObjectRect(FindObjectBySerial(serial)); }

void StartMobileDeath(uint32_t serial, uint32_t corpseSerial, uint32_t deathFlag) {
  CItem* o = FindObjectBySerial(serial);
  // The player's own death is shown by the death screen, not by dying here.
  if (!o || !o->IsMobile() || o->IsPlayer()) return;
  static_cast<CMobile*>(o)->StartDeathAnimation(corpseSerial, static_cast<int32_t>(deathFlag));
}
