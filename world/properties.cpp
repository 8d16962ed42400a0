/*
 * Keeps one property list per object serial and decides when the server is asked for a new one. A
 * list starts missing or is flagged stale, its serial enters the pending map, TickPropertyRequests
 * sends it, and InsertPropertyList then fills the list line by line while DropPropertyRequest ends
 * the request. The name line and tooltip builders turn the cached entries into markup text. The
 * two maps are shared by all these functions, and even the two text builders can add an entry or
 * trigger a purge, because they reach the cache through Slot.
 */
#include "world/properties.h"

#include <algorithm>
#include <vector>

#include "core/cliloc.h"
#include "core/text.h"
#include "core/wide_string.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/clock.h"
#include "core/clock.h"
#include "world/environment.h"
#include "world/player.h"
#include "world/view_manager.h"
#include "world/window_manager.h"
#include "world/world_objects.h"

int32_t g_PropertyRequestProtocol = 0;

namespace {

PropertyListMap& Lists() {
  static PropertyListMap lists;
  return lists;
}
std::map<uint32_t, uint32_t>& Pending() {
  static std::map<uint32_t, uint32_t> pending;
  return pending;
}
PropertyClockFn g_PropertyClock = nullptr;
void (*g_PropertyListArrivedHandler)(uint32_t serial) = nullptr;
// The tick count is a 32-bit value that wraps, so times taken from it are compared through
// TickDiff and not with a plain less-than.
uint32_t RequestClock() { return g_PropertyClock ? g_PropertyClock() : platform::SystemTickCount(); }

constexpr size_t kMaxLists = 20000;
constexpr size_t kPurgeCount = 2000;
constexpr int32_t kMaxInFlight = 15;
constexpr uint32_t kRequestTimeoutMs = 1500;

// Map keys are signed, so serials from 0x80000000 up become negative and sort first. Casting a key
// back to uint32_t restores the serial.
int32_t Key(uint32_t serial) { return static_cast<int32_t>(serial); }

// "Strength Requirement ~1_val~": shown in red when the player is weaker.
constexpr int32_t kStrengthRequirementCliloc = 1061170;

bool AboveThePlayersStrength(const PropertyEntry& e) {
  if (!g_PlayerObject || !e.arguments) return false;
  // Reading an unknown strength as 0 matters for a requirement of 0: 0 > -1 would colour the line
  // red, 0 > 0 does not.
  const int32_t required = WideStrToInt(e.arguments->c_str());
  // Before the first full status the strength is unknown (-1): read as 0.
  return required > std::max(g_PlayerObject->statusValues[1], 0);
}

uint32_t PlayerSerial() { return g_PlayerObject ? g_PlayerObject->serial : 0; }

// Finds or creates the entry, which is null when new. The purge runs before the insertion so that
// it cannot erase the entry being returned: at 20001 lists a new serial first drops up to 2000,
// then adds its own. Map references survive insertions but not the erasure of their entry, so
// don't hold one across a call that may purge.
std::unique_ptr<PropertyList>& Slot(uint32_t serial) {
  auto& lists = Lists();
  if (lists.find(Key(serial)) == lists.end() && lists.size() > kMaxLists)
    PurgePropertyLists(kPurgeCount);
  return lists[Key(serial)];
}

bool LiesInWorld(const CItem* o) { return o && !o->parent; }

}  // namespace

const PropertyListMap& PropertyLists() { return Lists(); }
const std::map<uint32_t, uint32_t>& PendingPropertyRequests() { return Pending(); }
void SetPropertyClock(PropertyClockFn fn) { g_PropertyClock = fn; }
void SetPropertyListArrivedHandler(void (*handler)(uint32_t serial)) {
  g_PropertyListArrivedHandler = handler;
}

// Called once per line. The first line with a different revision replaces the whole list, and
// further lines of that revision are appended, so the line inserted first becomes the name line.
void InsertPropertyList(uint32_t serial, int32_t revision, int32_t cliloc, const char16_t* text) {
  std::unique_ptr<PropertyList>& list = Slot(serial);
  if (!list || list->revision != revision) {
    list = std::make_unique<PropertyList>();
    list->revision = revision;
  }
  list->state = 0;
  // Each cliloc is kept once, with the newest copy at the end. Resending the same revision
  // therefore restores the order: A B C becomes B C A, then C A B, then A B C.
  for (auto it = list->entries.begin(); it != list->entries.end(); ++it)
    if (it->cliloc == cliloc) {
      list->entries.erase(it);
      break;
    }
  PropertyEntry entry;
  entry.cliloc = cliloc;
  // A null text leaves the arguments null, while an empty text is stored as an empty string.
  // Readers have to handle both.
  if (text) entry.arguments = std::make_unique<std::u16string>(text);
  list->entries.push_back(std::move(entry));
}

void RemovePropertyList(uint32_t serial) {
  auto it = Lists().find(Key(serial));
  // The key stays in the map with a null list, which the queries below treat like a missing one.
  if (it != Lists().end()) it->second.reset();
}

bool IsPropertyListOutdated(uint32_t serial, int32_t revision) {
  auto it = Lists().find(Key(serial));
  // Only the revision is compared, not the state. A cached revision equal to or above the given
  // one counts as current.
  return it == Lists().end() || !it->second || it->second->revision < revision;
}

bool IsPropertyListStale(uint32_t serial) {
  auto it = Lists().find(Key(serial));
  return it != Lists().end() && it->second && it->second->state == 4;
}

int32_t GetPropertyCount(uint32_t serial) {
  auto it = Lists().find(Key(serial));
  return it == Lists().end() || !it->second ? 0 : static_cast<int32_t>(it->second->entries.size());
}

// Throws the old entries away instead of only marking them, so the property count is 0 until new
// lines arrive. The first inserted line sets the state back to 0.
void FlagPropertyListStale(uint32_t serial) {
  std::unique_ptr<PropertyList>& list = Slot(serial);
  list = std::make_unique<PropertyList>();
  list->state = 4;
}

void PurgePropertyLists(size_t n) {
  auto& lists = Lists();
  const int32_t player = Key(PlayerSerial());
  size_t removed = 0;
  // Each pass drops more valuable lists, and the loop stops as soon as n are gone: first serials
  // with no object, then objects lying in the world, last those inside containers. The player's
  // own list survives all three passes.
  for (int pass = 1; pass <= 3 && removed < n; ++pass) {
    for (auto it = lists.begin(); it != lists.end() && removed < n;) {
      bool drop = false;
      if (it->first != player || player == 0) {
        const CItem* o = pass < 3 ? FindObjectBySerial(static_cast<uint32_t>(it->first)) : nullptr;
        drop = pass == 1 ? !o : pass == 2 ? (!o || LiesInWorld(o)) : true;
        // Covers a player object whose serial is still 0, which the test above lets through.
        // Without a player object, key 0 may be dropped.
        if (g_PlayerObject && it->first == player) drop = false;
      }
      if (drop) {
        it = lists.erase(it);
        ++removed;
      } else {
        ++it;
      }
    }
  }
}

void ClearPropertyCache() {
  Pending().clear();
  PurgePropertyLists(Lists().size());
}

void GetPropertyNameLine(uint32_t serial, CWideString& out, bool centre, bool full) {
  out.AssignWide(u"");
  const std::unique_ptr<PropertyList>& list = Slot(serial);
  if (centre) out.AppendWide(u"<CENTER>");
  if (list && !list->entries.empty()) {
    const PropertyEntry& e = list->entries.front();
    CWideString line;
    GetClilocString(line, e.cliloc);
    std::u16string args = e.arguments ? *e.arguments : std::u16string();
    // With full off, the first argument is cut but its tab stays, so the second argument keeps its
    // position: "25\tingots" becomes "\tingots". The emptied field can leave a space in front,
    // which is removed after formatting.
    if (!full && e.cliloc == 1050039) {
      const size_t tab = args.find(u'\t');
      args = tab == std::u16string::npos ? std::u16string() : args.substr(tab);
    }
    if (!args.empty()) FormatClilocWithArgString(line, args.c_str(), e.cliloc);
    if (!full && e.cliloc == 1050039 && line.CStr() && line.CStr()[0] == u' ') {
      const std::u16string rest(line.CStr() + 1);
      line.AssignWide(rest.c_str());
    }
    line.Capitalize();
    if (line.CStr()) out.AppendWide(line.CStr());
  } else if (CItem* o = FindObjectBySerial(serial); o && !o->IsMobile()) {
    // Without a list, an item shows its own name. A mobile or an unknown serial adds no text,
    // though the centre tags are still written.
    CWideString name;
    name.AssignWide(o->GetNameWide());
    name.Capitalize();
    if (name.CStr()) out.AppendWide(name.CStr());
  }
  if (centre) out.AppendWide(u"</CENTER>");
}

void BuildPropertyTooltip(uint32_t serial, CWideString& out, bool centre, bool quiet) {
  out.AssignWide(u"");
  const std::unique_ptr<PropertyList>& list = Slot(serial);
  // Entry 0 is the name line and is not part of the tooltip, so a list with one entry counts as
  // having no properties.
  if (list && list->entries.size() >= 2) {
    if (centre) out.AppendWide(u"<CENTER>");
    for (size_t i = 1; i < list->entries.size(); ++i) {
      const PropertyEntry& e = list->entries[i];
      CWideString line;
      GetClilocString(line, e.cliloc);
      // Argument texts go in as they came: servers colour them with markup.
      if (e.arguments && !e.arguments->empty())
        FormatClilocWithArgString(line, e.arguments->c_str(), e.cliloc);
      line.Capitalize();
      if (i > 1) out.AppendWide(u"<BR>");
      const bool red = e.cliloc == kStrengthRequirementCliloc && AboveThePlayersStrength(e);
      if (red) out.AppendWide(u"<BASEFONT COLOR=#FF0000>");
      if (line.CStr()) out.AppendWide(line.CStr());
      // White is set again explicitly, so the lines after a red one are not red too.
      if (red) out.AppendWide(u"<BASEFONT COLOR=#FFFFFF>");
    }
    if (centre) out.AppendWide(u"</CENTER>");
    return;
  }
  if (quiet) return;
  if (centre) out.AppendWide(u"<CENTER>");
  out.AppendWide(u"No significant properties...");
  if (centre) out.AppendWide(u"</CENTER>");
}

bool AlwaysHasProperties(const CWorldObject* object) {
  if (!object) return false;
  if (object->IsDynamic() && object->IsContainer()) return true;
  if (!object->IsGameObject()) return false;
  // The cast relies on the IsGameObject test above. All the graphic ranges include both ends.
  const int32_t g = static_cast<const CStaticObject*>(object)->graphic;
  return (g >= 2979 && g <= 3086) || (g >= 4759 && g <= 4766) || (g >= 15946 && g <= 15957) ||
         (g >= 3796 && g <= 3806) || (g >= 4453 && g <= 4484) || g == 7976 || g == 7977;
}

// emplace leaves an existing entry alone, so queueing a serial already in flight neither resets
// its send time nor sends it twice.
void QueuePropertyRequest(uint32_t serial) { Pending().emplace(serial, 0u); }

// An object lying in the world is only flagged here and waits for QueueStalePropertyLists.
// Contained objects and unknown serials go straight into the queue.
void RequestPropertiesFor(uint32_t serial) {
  const CItem* o = FindObjectBySerial(serial);
  if (o && LiesInWorld(o)) FlagPropertyListStale(serial);
  else QueuePropertyRequest(serial);
}

void StalePendingPropertyRequests() {
  for (const auto& [serial, sent] : Pending())
    if (serial != 0) FlagPropertyListStale(serial);
  Pending().clear();
}

// The stale mark is left in place, so a list whose request timed out is queued again by the next
// call.
void QueueStalePropertyLists() {
  for (const auto& [serial, list] : Lists())
    if (list && list->state == 4) QueuePropertyRequest(static_cast<uint32_t>(serial));
}

void DropPropertyRequest(uint32_t serial) {
  Pending().erase(serial);
  if (WindowManager* windows = GetEnvironment().windows) {
    // The rows of the vendor windows show the name line that just arrived.
    windows->RedrawShopWindows();
    if (serial == windows->ItemPropertiesSerial()) windows->RefreshItemProperties(true);
  }
  // The mahjong table redraws when a seated player's list arrived.
  if (g_PropertyListArrivedHandler) g_PropertyListArrivedHandler(serial);
}

void TickPropertyRequests() {
  // Nothing goes out while the right button is held.
  ViewManager* view = GetEnvironment().view;
  if (view && view->IsRightButtonHeld()) return;
  CConnection* main = GetMainConnection();
  // Both early returns also hold back the expiry below, so queued and sent entries stay as they
  // are until ticking resumes.
  if (!g_LoginConfirmed && !(main && main->GameMode())) return;
  const uint32_t now = RequestClock();
  auto& pending = Pending();
  int32_t inFlight = 0;
  const uint32_t player = PlayerSerial();
  WindowManager* windows = GetEnvironment().windows;
  // The first pass removes dead entries and counts those in flight. An expired request is not
  // resent here and has to be queued again. At exactly 1500 ms it still counts as in flight.
  for (auto it = pending.begin(); it != pending.end();) {
    const bool expired = it->second != 0 && TickDiff(now, it->second) > kRequestTimeoutMs;
    // A vendor's stock is not in the world but its rows still want names.
    const bool known = (player != 0 && it->first == player) || FindObjectBySerial(it->first) ||
                       (windows && windows->ShopWindowsList(it->first));
    if (expired || !known) {
      it = pending.erase(it);
      continue;
    }
    if (it->second != 0) ++inFlight;
    ++it;
  }
  if (inFlight >= kMaxInFlight) return;
  PacketBuffer batch;
  bool any = false;
  // Sends in ascending serial order until 15 are in flight: with 12 out and 5 queued, 3 go now and
  // 2 wait.
  for (auto& [serial, sent] : pending) {
    if (inFlight >= kMaxInFlight) break;
    if (sent != 0) continue;
    if (g_PropertyRequestProtocol > 0) {
      // The batch is begun only at its first serial, so no empty packet is sent.
      if (!any) BeginPacket(batch, 0xD6);
      WriteUInt32BE(batch, serial);
      any = true;
    } else {
      PacketBuffer p;
      BeginExtendedCommand(p, 0x10);
      WriteUInt32BE(p, serial);
      SendToMainConnection(p);
    }
    // A send time of 0 means "queued": a clock reading of 0 counts as 1.
    sent = now != 0 ? now : 1;
    ++inFlight;
  }
  if (any) SendToMainConnection(batch);
}
