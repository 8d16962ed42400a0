// Target cycling: five distance-sorted lists of what is on screen, the
// current target, and the automatic answer to a spell's target cursor.
#include <algorithm>
#include <cmath>
#include <list>
#include <string>
#include <unordered_map>

#include "core/cliloc.h"
#include "core/language.h"
#include "core/wide_string.h"
#include "ui/cursor.h"
#include "world/effects.h"
#include "world/environment.h"
#include "world/ignored_graphics.h"
#include "world/party_table.h"
#include "world/player.h"
#include "world/shard_state.h"
#include "world/target_request.h"
#include "world/targeting.h"
#include "world/view_manager.h"
#include "world/world_objects.h"

// Objects enter through UpdateTargetLists or a full RebuildTargetLists, which apply the same
// tests. Mobiles of categories 0 to 2 are also entered in list 4, beside those that have no other
// group. Stepping moves one cursor per category and leaves the current target alone;
// SetCurrentTarget is a separate call that accepts listed objects and the player.
// RemoveFromTargetLists drops the current target and moves the cursor on before it erases an
// entry. A target lost while its status window is open is remembered in g_LostTarget and becomes
// current again when it is listed anew.
bool g_AutoTargetPending = false;
uint32_t g_CurrentTargetSerial = 0;
int32_t MacroTargetWaitCounter = 0;

namespace {

// A list in its order, with an index by serial beside it that does not
// touch the order (updates and removals find their entry at once).
struct TargetList {
  // Nodes of a std::list stay where they are when others come or go, so the iterators kept in
  // index remain valid until their own entry is erased.
  std::list<TargetEntry> entries;
  std::unordered_map<uint32_t, std::list<TargetEntry>::iterator> index;

  bool Has(uint32_t serial) const { return index.count(serial) != 0; }
  TargetEntry* Find(uint32_t serial) {
    const auto it = index.find(serial);
    return it == index.end() ? nullptr : &*it->second;
  }
  // After the last entry whose distance is smaller or equal: a sorted list
  // stays sorted with equal distances in order of arrival, and a list whose
  // distances changed since keeps every nearer-or-equal entry in front.
  void Insert(const TargetEntry& e) {
    // The walk runs from the back: distance 5 arriving in 2, 5, 5, 9 passes the 9 and lands behind
    // the second 5. The serial must not be listed yet, since a second insert would redirect its
    // index entry and leave the older node unindexed.
    auto pos = entries.end();
    while (pos != entries.begin()) {
      auto before = std::prev(pos);
      if (before->distance <= e.distance) break;
      pos = before;
    }
    index[e.serial] = entries.insert(pos, e);
  }
  void Erase(uint32_t serial) {
    const auto it = index.find(serial);
    if (it == index.end()) return;
    entries.erase(it->second);
    index.erase(it);
  }
  void Clear() {
    entries.clear();
    index.clear();
  }
};

TargetList g_Lists[kTargetCategories];
uint32_t g_Cursor[kTargetCategories] = {};
uint32_t g_LostTarget = 0;
std::vector<uint32_t> g_ListA, g_ListB;

bool ValidCategory(int32_t c) { return c >= 0 && c < kTargetCategories; }

bool InVector(const std::vector<uint32_t>& v, uint32_t serial) {
  return std::find(v.begin(), v.end(), serial) != v.end();
}

// An object held by another is placed by its outermost holder, so distances are measured from that
// one. o must not be null.
const CWorldObject* Outermost(const CWorldObject* o) {
  while (o->parent) o = o->parent;
  return o;
}

int32_t TruncatedDistance(const CWorldObject* o) {
  if (g_PlayerObject == nullptr) return -1;
  const CWorldObject* at = Outermost(o);
  const double dx = at->x - g_PlayerObject->x, dy = at->y - g_PlayerObject->y;
  // The cut to a whole number makes near objects tie: offsets (1, 1) give 1.41 and so 1, the same
  // as (1, 0), while (3, 4) gives 5.
  return int32_t(std::sqrt(dx * dx + dy * dy));
}

bool IsHiddenByServer(const CWorldObject* o) {
  return o->IsItem() && (static_cast<const CItem*>(o)->statusFlags & 0x80) != 0;
}

bool IsListable(CWorldObject* o, int32_t category) {
  return IsTargetableOnScreen(o, category) && !IsHiddenByServer(o) && !o->IsPreviewPart();
}

// The list walk that does not look at the objects (RemoveFromTargetLists
// uses it to move the cursor on).
bool StepCursor(int32_t category, bool forward) {
  if (!ValidCategory(category)) return false;
  TargetList& list = g_Lists[category];
  uint32_t& cursor = g_Cursor[category];
  if (cursor == 0) {
    if (list.entries.empty()) return false;
    cursor = forward ? list.entries.front().serial : list.entries.back().serial;
    return true;
  }
  if (list.entries.size() <= 1) return false;
  const auto it = list.index.find(cursor);
  if (it == list.index.end()) return false;
  auto pos = it->second;
  // Both directions wrap round: in A, B, C forward from C gives A, and backward from A first jumps
  // to the end position and then steps back to C.
  if (forward) {
    ++pos;
    if (pos == list.entries.end()) pos = list.entries.begin();
  } else {
    if (pos == list.entries.begin()) pos = list.entries.end();
    --pos;
  }
  cursor = pos->serial;
  return true;
}

// Entries whose object went by another path (range release, sweeps, shard
// close) are removed as RemoveFromTargetLists would.
void PurgeGoneEntries(int32_t category) {
  if (!ValidCategory(category)) return;
  // Serials are gathered first because RemoveFromTargetLists erases nodes of the very list the
  // loop walks.
  std::vector<uint32_t> gone;
  for (const TargetEntry& e : g_Lists[category].entries)
    if (FindObjectBySerial(e.serial) == nullptr) gone.push_back(e.serial);
  for (uint32_t serial : gone) RemoveFromTargetLists(serial, category);
}

void LoseCurrentTarget(uint32_t serial) {
  g_CurrentTargetSerial = 0;
  DestroyTargetReticles();
  if (TargetStatusExists() && serial != 0) {
    g_LostTarget = serial;
    SetTargetStatusToNone();
  }
}

bool IsCurrentTargetListed() {
  if (g_CurrentTargetSerial == 0) return false;
  CItem* o = FindObjectBySerial(g_CurrentTargetSerial);
  if (o == nullptr) return false;
  // The player is not entered in the lists (Considered rejects it) yet can be the current target,
  // so it counts as listed.
  if (o == g_PlayerObject) return true;
  const int32_t c = GetTargetCategoryOf(o);
  return ValidCategory(c) && g_Lists[c].Has(o->serial);
}

// Steps 1-3 of an update: whether the object is considered at all, and its
// category and distance.
bool Considered(CWorldObject* object, int32_t& category, int32_t& distance) {
  if (object == nullptr || object == g_PlayerObject) return false;
  // Mobiles and corpses skip the weight test. Anything else that lacks flag 0x20 is dropped when
  // its tile weight is above 90: 90 still passes, 91 does not, and an object without a tile entry
  // passes.
  if (!object->IsMobile() && !object->IsCorpse()) {
    const bool movable = object->IsItem() && (static_cast<CItem*>(object)->statusFlags & 0x20);
    if (!movable) {
      const auto* s = static_cast<CStaticObject*>(object);
      const StaticTileEntry* t =
          object->IsGameObject() ? GetStaticTileEntry(s->graphic + s->increment) : nullptr;
      if (t && t->weight > 90) return false;
    }
  }
  category = GetTargetCategoryOf(object);
  if (category < 0) return false;
  distance = TruncatedDistance(object);
  return true;
}

void AfterNewEntry(CWorldObject* object) {
  // Has to run after the insertion, since SetCurrentTarget refuses an object that is not in its
  // list. A target chosen in the meantime is kept.
  if (object->serial != 0 && object->serial == g_LostTarget && g_CurrentTargetSerial == 0)
    SetCurrentTarget(object);
}

// A localised line as a system message (hue 995, font 3).
void ShowTargetingMessage(const CWideString& text) {
  if (ViewManager* view = GetEnvironment().view)
    view->ShowSystemMessageWide(995, 3, text.CStr() ? text.CStr() : u"", GetLanguageCode());
}

}  // namespace

std::vector<uint32_t>& TargetSerialListA() { return g_ListA; }
std::vector<uint32_t>& TargetSerialListB() { return g_ListB; }

// The order of the tests decides for mobiles that fit more than one group: one that is in list A
// and in the party gets 0, and one in no group gets 4. Other game objects give 3, except multi
// components, blood and ignored graphics, whose -1 keeps them out of the lists.
int32_t GetTargetCategoryOf(CWorldObject* o) {
  if (o == nullptr) return -1;
  if (o->IsMobile()) {
    if (InVector(g_ListA, o->serial)) return 0;
    if (CPartyTable::Contains(o->serial)) return 1;
    if (InVector(g_ListB, o->serial)) return 2;
    return 4;
  }
  if (!o->IsGameObject() || o->IsMultiComponent()) return -1;
  const auto* s = static_cast<const CStaticObject*>(o);
  if (s->IsBlood() || IsIgnoredGraphic(s->graphic)) return -1;
  return 3;
}

int32_t GetTargetCategory(uint32_t serial) { return GetTargetCategoryOf(FindObjectBySerial(serial)); }

bool IsInTargetListB(const CMobile* mobile) {
  return mobile != nullptr && InVector(g_ListB, mobile->serial);
}

bool IsTargetableOnScreen(CWorldObject* o, int32_t category) {
  if (o == nullptr) return false;
  int32_t sx = 0, sy = 0;
  ObjectScreenPoint(o, sx, sy);
  if (sx < 0 || sx > 840 || sy < 0 || sy > 650) return false;
  return category != 3 || o->parent == nullptr;
}

int32_t DistanceToPlayer(CWorldObject* o) { return o ? TruncatedDistance(o) : -1; }

void UpdateTargetLists(CWorldObject* object) {
  int32_t category = -1, distance = -1;
  if (!Considered(object, category, distance)) return;
  const uint32_t serial = object->serial;
  TargetList& list = g_Lists[category];
  if (TargetEntry* e = list.Find(serial)) {
    if (IsListable(object, category)) {
      // The entry keeps its position when its distance changes, so between rebuilds a list can be
      // out of order. The copy in list 4 gets the same distance.
      e->distance = distance;
      if (category <= 2)
        if (TargetEntry* all = g_Lists[4].Find(serial)) all->distance = distance;
    } else {
      RemoveFromTargetLists(serial, category);
      if (category <= 2) RemoveFromTargetLists(serial, 4);
    }
    return;
  }
  if (!IsListable(object, category)) return;
  list.Insert({serial, distance});
  if (category <= 2 && !g_Lists[4].Has(serial)) g_Lists[4].Insert({serial, distance});
  AfterNewEntry(object);
}

void RemoveFromTargetLists(uint32_t serial, int category) {
  if (!ValidCategory(category)) return;
  if (serial == g_CurrentTargetSerial && serial != 0) LoseCurrentTarget(serial);
  // The cursor must move on before the erase, because StepCursor finds its neighbour through the
  // entry that is about to go. If no other entry remains, the cursor returns to 0.
  if (g_Cursor[category] == serial && serial != 0) {
    if (!StepCursor(category, true) || g_Cursor[category] == serial) g_Cursor[category] = 0;
  }
  g_Lists[category].Erase(serial);
}

void RebuildTargetLists() {
  for (int32_t c = 0; c < kTargetCategories; ++c) {
    g_Cursor[c] = 0;
    g_Lists[c].Clear();
  }
  // Inserting each after every nearer-or-equal entry of a sorted list is a
  // stable sort by distance in list order: collect, then sort once.
  std::vector<TargetEntry> collected[kTargetCategories];
  std::vector<CWorldObject*> lost;
  for (CItem* o : DynamicObjects()) {
    int32_t category = -1, distance = -1;
    if (!Considered(o, category, distance) || !IsListable(o, category)) continue;
    collected[category].push_back({o->serial, distance});
    if (category <= 2) collected[4].push_back({o->serial, distance});
    if (o->serial == g_LostTarget) lost.push_back(o);
  }
  for (int32_t c = 0; c < kTargetCategories; ++c) {
    auto& v = collected[c];
    std::stable_sort(v.begin(), v.end(),
                     [](const TargetEntry& a, const TargetEntry& b) { return a.distance < b.distance; });
    TargetList& list = g_Lists[c];
    list.index.reserve(v.size());
    for (const TargetEntry& e : v) {
      if (list.Has(e.serial)) continue;
      list.index[e.serial] = list.entries.insert(list.entries.end(), e);
    }
  }
  for (CWorldObject* o : lost) AfterNewEntry(o);
  if (g_CurrentTargetSerial == 0 || IsCurrentTargetListed()) return;
  const uint32_t was = g_CurrentTargetSerial;
  LoseCurrentTarget(was);
}

namespace {
// Removes the entries whose serial fails keep, along with a cursor or current target resting on
// them, so call it after the membership has changed. Mobiles that newly belong are not added here.
// keep is a plain function pointer, so the lambdas passed in cannot capture.
void DropEntriesNotIn(int32_t category, bool (*keep)(uint32_t)) {
  std::vector<uint32_t> drop;
  for (const TargetEntry& e : g_Lists[category].entries)
    if (!keep(e.serial)) drop.push_back(e.serial);
  for (uint32_t serial : drop) RemoveFromTargetLists(serial, category);
}
}  // namespace

void OnTargetListAChanged() {
  DropEntriesNotIn(0, [](uint32_t s) { return InVector(g_ListA, s); });
}
void OnTargetListBChanged() {
  DropEntriesNotIn(2, [](uint32_t s) { return InVector(g_ListB, s); });
}
void OnPartyChanged() {
  DropEntriesNotIn(1, [](uint32_t s) { return CPartyTable::Contains(s); });
}

bool TargetNextInCategory(int32_t category) {
  // Gone objects have to leave first, since StepCursor could otherwise put the cursor on a serial
  // that no longer resolves.
  PurgeGoneEntries(category);
  return StepCursor(category, true);
}
bool TargetPreviousInCategory(int32_t category) {
  PurgeGoneEntries(category);
  return StepCursor(category, false);
}

const TargetEntry* TargetNearestInCategory(int32_t category) {
  if (!ValidCategory(category)) return nullptr;
  PurgeGoneEntries(category);
  // The whole list is searched because updated distances may have broken its order. On a tie the
  // earlier entry wins. The returned pointer holds only while the entry stays listed.
  const TargetEntry* best = nullptr;
  for (const TargetEntry& e : g_Lists[category].entries)
    if (best == nullptr || e.distance < best->distance) best = &e;
  return best;
}

const TargetEntry* GetTargetCategoryCursor(int32_t category) {
  if (!ValidCategory(category) || g_Cursor[category] == 0) return nullptr;
  return g_Lists[category].Find(g_Cursor[category]);
}

std::vector<TargetEntry> TargetListEntries(int32_t category) {
  if (!ValidCategory(category)) return {};
  return {g_Lists[category].entries.begin(), g_Lists[category].entries.end()};
}

// Sets the serial alone: no list check and no change to the reticles or the status window, unlike
// SetCurrentTarget.
void SetCurrentTargetObject(CWorldObject* object) { g_CurrentTargetSerial = object ? object->serial : 0; }

void SetCurrentTarget(CWorldObject* object) {
  if (g_PlayerObject == nullptr || object == nullptr) return;
  const int32_t c = GetTargetCategoryOf(object);
  if (c < 0) return;
  if (object != g_PlayerObject && !g_Lists[c].Has(object->serial)) return;
  ShowTargetStatus(object->serial);
  ShowTargetReticles(object->serial);
  g_CurrentTargetSerial = object->serial;
}

uint32_t GetCurrentTargetSerial() { return g_CurrentTargetSerial; }
uint32_t GetLostTargetSerial() { return g_LostTarget; }

void ClearCurrentTarget(bool close, bool announce) {
  if (close) {
    DestroyTargetStatus();
    DestroyTargetReticles();
    g_CurrentTargetSerial = 0;
  }
  if (announce) {
    CWideString text;
    GetClilocString(text, close ? 1075977 : 1075976);
    ShowTargetingMessage(text);
  }
}

void CloseTargetDisplays() {
  DestroyTargetStatus();
  DestroyTargetReticles();
  g_CurrentTargetSerial = 0;
}

void ClearTargetingState() {
  CloseTargetDisplays();
  for (int32_t c = 0; c < kTargetCategories; ++c) {
    g_Cursor[c] = 0;
    g_Lists[c].Clear();
  }
}

void CloseTargetStatusFor(uint32_t serial) {
  // Closes the window only for the lost target it was kept open for, and forgets that serial so
  // the object's return no longer restores it.
  if (serial == 0 || serial != g_LostTarget) return;
  g_LostTarget = 0;
  DestroyTargetStatus();
}

void AnnounceTargetCategory(int32_t category) {
  static constexpr int32_t kNames[kTargetCategories] = {1075669, 1075670, 1049682, 1075671,
                                                        1075672};
  if (!ValidCategory(category)) return;
  CWideString name, text;
  GetClilocString(name, kNames[category]);
  GetClilocString(text, 1075673);
  FormatClilocWithArgString(text, name.CStr(), 1075673);
  ShowTargetingMessage(text);
}

int32_t GetMacroTargetWait() { return MacroTargetWaitCounter; }
void SetMacroTargetWait(int32_t value) { MacroTargetWaitCounter = value; }
void StartMacroTargetWait() { MacroTargetWaitCounter = 1; }

void TickAutoTarget() {
  if (MacroTargetWaitCounter != 0) {
    // Without a current target the counter stands still, so the wait is not used up.
    if (g_CurrentTargetSerial == 0) {
      g_AutoTargetPending = false;
      return;
    }
    // The count starts at 1, so the hundredth tick reaches 101 and ends the wait; an active target
    // cursor ends it sooner. The return leaves the answer to a later tick, which finds the counter
    // at 0.
    ++MacroTargetWaitCounter;
    if (MacroTargetWaitCounter > 100 || TargetingFlag) MacroTargetWaitCounter = 0;
    return;
  }
  if (g_CurrentTargetSerial != 0) TargetCurrentTarget();
  g_AutoTargetPending = false;
}
