// The world object classes: pools, lists, placement, containment and
// equipment, names and art, and the player object.
#include "world/world_objects.h"
#include "world/world_draw.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "core/linear_probe.h"
#include "core/cliloc.h"
#include "core/options.h"
#include "core/remap.h"
#include "core/wide_string.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/screen.h"
#include "world/animating.h"
#include "world/cell_grid.h"
#include "world/effects.h"
#include "world/environment.h"
#include "world/multi.h"
#include "world/player.h"
#include "world/roof.h"
#include "world/seasons.h"
#include "world/abilities.h"
#include "world/spells.h"
#include "world/targeting.h"
#include "world/terrain.h"
#include "world/view_manager.h"
#include "world/walk.h"
#include "world/window_manager.h"

// Creates, places, holds and destroys the world's objects, and keeps the lists and indexes that
// find them. An object lies in the world through PlaceAt, in a container through AddToContainer or
// on a mobile through EquipOnMobile, and each of these first undoes the former state through
// RemoveFromWorld where needed. Dynamic objects also have a place in one array, whose active bits
// tell DynamicObjectWalk which of them to visit. Destructors take an object out of all of these
// before Release gives its storage back to a pool, so objects should be ended through Release and
// not by delete.
CStaticObject* g_WorldListHead = nullptr;
CStaticObject* g_WorldListTail = nullptr;
// Newest first, linked through dynNext and dynPrev; IndexRemove relies on that order to find the
// newest remaining holder of a serial.
CItem* g_DynamicListHead = nullptr;
CMobile* g_MobileListHead = nullptr;
int32_t g_MobileCount = 0;
CStaticObject* g_LightListHead = nullptr;
CStaticObject* g_FoliageListHead = nullptr;
CStaticObject* g_MultiPartListHead = nullptr;
CStaticObject* g_AnimatedListHead = nullptr;
int32_t GlobalLightLevel = 0;
// Changed by the player's lightContribution as the player is placed, removed or given another
// level, and kept within 0 to 31 by ClampLight.
int32_t PersonalLightLevel = 0;
CPlayerMobile* g_PlayerObject = nullptr;
uint32_t g_PlayerSerial = 0;

namespace {

int32_t ClampLight(int32_t v) { return std::clamp(v, 0, 31); }

// ---- pools ------------------------------------------------------------------------------
// Storage comes in blocks that are never returned; an object is constructed
// when handed out (so it registers as live afresh) and destroyed when it
// comes back (so no remembered pointer reaches its next user).
template <typename T, size_t N>
class ObjectPool {
 public:
  // Hands out raw storage, which the caller must construct in. The slot given back last is used
  // first.
  void* Take() {
    if (free_.empty()) Grow();
    void* p = free_.back();
    free_.pop_back();
    ++inUse_;
    return p;
  }
  void Give(void* p) {
    free_.push_back(p);
    --inUse_;
  }
  PoolStats Stats() const { return {inUse_, allocated_}; }

 private:
  // Slots start on a cache line, so the leading fields share one.
  struct alignas(alignof(T) > 64 ? alignof(T) : 64) Slot {
    unsigned char bytes[sizeof(T)];
  };
  void Grow() {
    blocks_.push_back(std::make_unique<Slot[]>(N));
    Slot* block = blocks_.back().get();
    // Pushed from the last slot to the first, so that Take, which works from the back, hands a new
    // block out in address order.
    for (size_t i = N; i-- > 0;) free_.push_back(&block[i]);
    allocated_ += N;
  }
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::vector<void*> free_;
  size_t inUse_ = 0;
  size_t allocated_ = 0;
};

// Held for the life of the process: pooled objects still in use at exit stay
// reachable.
auto* const g_landPool = new ObjectPool<CStretchedLandTile, 128>();
auto* const g_staticPool = new ObjectPool<CStaticObject, 512>();
auto* const g_itemPool = new ObjectPool<CItem, 64>();

// ---- the serial index ---------------------------------------------------------------------
// The newest dynamic object per serial; duplicates are rare, so after the
// newest goes the dynamic list is searched only while any exist.
//
// An open-addressed table with linear probing: a lookup, hit or miss, is
// usually one cache line, where a node-based map reads two or three. Held
// for the life of the process (its destructor frees nothing), so objects
// released during exit still find it.
class SerialTable {
 public:
  // Probing stops at the first empty slot. TryEmplace keeps the table at most half full, so there
  // is one and a miss ends.
  CItem* Find(uint32_t serial) const {
    if (slots_ == nullptr) return nullptr;
    for (uint32_t i = Home(serial);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.item == nullptr) return nullptr;
      if (s.serial == serial) return s.item;
    }
  }
  // The item now held for the serial, and whether `item` was put in.
  std::pair<CItem**, bool> TryEmplace(uint32_t serial, CItem* item) {
    // Grows before more than half would be used: with 1024 slots the 513th entry gives 1026 and
    // doubles the table. An unallocated table has capacity 0, so the first call also comes through
    // here.
    if ((size_ + 1) * 2 > capacity()) Grow();
    uint32_t i = Home(serial);
    for (; slots_[i].item != nullptr; i = (i + 1) & mask_)
      if (slots_[i].serial == serial) return {&slots_[i].item, false};
    slots_[i] = Slot{serial, item};
    ++size_;
    return {&slots_[i].item, true};
  }
  void Erase(uint32_t serial) {
    if (slots_ == nullptr) return;
    uint32_t i = Home(serial);
    // The item is tested as well as the serial, because an empty slot holds serial 0 and would
    // otherwise pass for an entry with that serial.
    for (; slots_[i].serial != serial || slots_[i].item == nullptr; i = (i + 1) & mask_)
      if (slots_[i].item == nullptr) return;
    // Later entries of the run are moved back over the gap, and the slot left over is the one to
    // empty. Emptying the found slot itself would cut the run, and Find would miss entries behind
    // it.
    i = uint32_t(ShiftRunBack(
        slots_, mask_, i, [](const Slot& s) { return s.item != nullptr; },
        [this](const Slot& s) { return Home(s.serial); }));
    slots_[i] = Slot{};
    --size_;
  }

 private:
  struct Slot {
    uint32_t serial = 0;
    CItem* item = nullptr;  // null: empty
  };
  size_t capacity() const { return slots_ ? size_t(mask_) + 1 : 0; }
  // The shift binds before the mask. With 1024 slots shift_ is 22, so the top 10 bits of the
  // product give a slot from 0 to 1023.
  uint32_t Home(uint32_t serial) const { return (serial * 2654435769u) >> shift_ & mask_; }
  void Grow() {
    Slot* old = slots_;
    const size_t oldCapacity = capacity();
    const size_t next = oldCapacity ? oldCapacity * 2 : 1024;
    slots_ = new Slot[next];
    mask_ = uint32_t(next - 1);
    shift_ = uint32_t(32 - std::countr_zero(next));
    // Counted again by TryEmplace below. The old entries fill at most a quarter of the doubled
    // table, so this cannot grow again while refilling.
    size_ = 0;
    for (size_t k = 0; k < oldCapacity; ++k)
      if (old[k].item != nullptr) TryEmplace(old[k].serial, old[k].item);
    delete[] old;
  }

  Slot* slots_ = nullptr;
  uint32_t mask_ = 0;
  uint32_t shift_ = 32;
  size_t size_ = 0;
};
// Constant initialisation makes it usable by constructors that run before other globals are set
// up.
constinit SerialTable g_serialIndex;
SerialTable& SerialIndex() { return g_serialIndex; }
// Counts the indexed objects hidden behind a newer one with the same serial. At 0, IndexRemove can
// skip its search of the dynamic list.
size_t g_duplicateSerials = 0;

// Never destroyed, so objects that end during exit can still take themselves out.
std::vector<CItem*>& DynamicArray() {
  static auto* array = new std::vector<CItem*>();
  return *array;
}

// ---- the tick's walk ----
// One bit per place in the dynamic array: set while the object there may
// have per-tick work. Bits past the array's end are clear.
std::vector<uint64_t>& ActiveBits() {
  static auto* bits = new std::vector<uint64_t>();
  return *bits;
}
bool TestBit(const std::vector<uint64_t>& bits, size_t i) {
  return ((bits[i >> 6] >> (i & 63)) & 1u) != 0;
}
void SetBit(std::vector<uint64_t>& bits, size_t i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }
void ClearBit(std::vector<uint64_t>& bits, size_t i) { bits[i >> 6] &= ~(uint64_t{1} << (i & 63)); }

// Stands in walkPlace_ for an object created while a walk runs; such an object waits for the next
// walk.
constexpr uint32_t kMadeDuringWalk = UINT32_MAX;

struct WalkEntry {
  uint32_t place = 0;
  CItem* object = nullptr;
};
// State of the single walk that can run at a time. Places refer to the array as it stood at the
// start, since the array may be rearranged while the walk goes on.
struct WalkState {
  bool running = false;
  bool everyObject = false;
  uint64_t stamp = 0;
  // The place (at the start) of the object being visited: lower places are
  // still ahead.
  uint32_t position = 0;
  std::vector<uint64_t> planned;  // the active bits when the walk began
  std::vector<WalkEntry> plan;    // highest place first
  size_t next = 0;
  std::vector<WalkEntry> late;  // changed during the walk, at a place still ahead
};
WalkState& Walk() {
  static auto* walk = new WalkState();
  return *walk;
}

// Where in a mobile the walk's prefetch reaches, as byte offsets: the
// members are named rather than counted, so that a change of layout moves
// the prefetch with it. (The class is not standard-layout; without virtual
// bases the compilers we build with lay it out as written.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t kMobileHeaderBytes = offsetof(CMobile, worldNext);
constexpr size_t kMobileStepStateOffset = offsetof(CMobile, frameCount);
constexpr size_t kMobileStepStateEnd = offsetof(CMobile, steps);
#pragma GCC diagnostic pop
// How many mobiles ahead of the one visited the walk asks for those lines:
// one step takes about as long as a line takes to come from memory on a
// busy machine.
constexpr size_t kMobilesAhead = 3;

// The newest object takes over the serial's slot. The former one stays in the dynamic list only
// and is counted as a duplicate.
void IndexAdd(CItem* item) {
  auto [held, inserted] = SerialIndex().TryEmplace(item->serial, item);
  if (!inserted) {
    *held = item;
    ++g_duplicateSerials;
  }
}

// When another object holds the slot, the one leaving was a hidden duplicate and only the count
// falls. When the item itself holds it, the newest remaining object with that serial takes its
// place.
void IndexRemove(CItem* item, uint32_t serial) {
  SerialTable& index = SerialIndex();
  CItem* const held = index.Find(serial);
  if (held == nullptr) return;
  if (held != item) {
    if (g_duplicateSerials > 0) --g_duplicateSerials;
    return;
  }
  index.Erase(serial);
  if (g_duplicateSerials == 0) return;
  for (CItem* o = g_DynamicListHead; o; o = o->dynNext) {
    // The leaving item may still be in the list, so it is passed over. So is the player, which is
    // found through g_PlayerObject instead.
    if (o != item && o->serial == serial && o != g_PlayerObject) {
      index.TryEmplace(serial, o);
      --g_duplicateSerials;
      return;
    }
  }
}

// ---- art remap ---------------------------------------------------------------------------


// Windows whose object is `object`, top level first.
std::vector<CGump*> GumpsBoundTo(const CWorldObject* object) {
  // Collected before the caller acts, because closing a window changes the list being walked.
  // Closing one may also close others, so callers check each gump again.
  std::vector<CGump*> found;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->owner.Get() == object) found.push_back(g);
  return found;
}

// Every paperdoll showing the mobile refreshes.
void MarkPaperdollsOf(const CWorldObject* mobile) {
  WindowManager* windows = GetEnvironment().windows;
  if (!windows) return;
  for (CGump* g : GumpsBoundTo(mobile))
    if (IsValidObject(g) && g->IsPaperdollGump()) windows->MarkPaperdollDirty(g);
}

void DestroyGump(CGump* gump) {
  if (gump && IsValidObject(gump)) delete gump;
}

template <typename T, T* T::*Next, T* T::*Prev>
void ListAddHead(T*& head, T* object) {
  object->*Next = head;
  object->*Prev = nullptr;
  if (head) head->*Prev = object;
  head = object;
}
// An object that is not in the list has no neighbours and is not the head, so removing it changes
// nothing. FoliageListRemove depends on this.
template <typename T, T* T::*Next, T* T::*Prev>
void ListRemove(T*& head, T* object) {
  if (object->*Prev) (object->*Prev)->*Next = object->*Next;
  else if (head == object) head = object->*Next;
  if (object->*Next) (object->*Next)->*Prev = object->*Prev;
  object->*Next = object->*Prev = nullptr;
}

// New objects go in at the head, so the tail is the oldest; ReleaseAllWorldObjects works from that
// end.
void WorldListAdd(CStaticObject* o) {
  if (o->inWorldList) return;
  o->worldNext = g_WorldListHead;
  o->worldPrev = nullptr;
  if (g_WorldListHead) g_WorldListHead->worldPrev = o;
  else g_WorldListTail = o;
  g_WorldListHead = o;
  o->inWorldList = 1;
}
void WorldListRemove(CStaticObject* o) {
  if (!o->inWorldList) return;
  if (o->worldPrev) o->worldPrev->worldNext = o->worldNext;
  else g_WorldListHead = o->worldNext;
  if (o->worldNext) o->worldNext->worldPrev = o->worldPrev;
  else g_WorldListTail = o->worldPrev;
  o->worldNext = o->worldPrev = nullptr;
  o->inWorldList = 0;
}

bool InForeignList(const CStaticObject* o, CStaticObject* CStaticObject::*prev,
                   CStaticObject* head) {
  // Stands in for a membership flag: a listed object either has a predecessor or is the head.
  return o->*prev != nullptr || head == o;
}

void LightListAdd(CStaticObject* o) {
  if (o->inLightList) return;
  ListAddHead<CStaticObject, &CStaticObject::lightNext, &CStaticObject::lightPrev>(g_LightListHead,
                                                                                   o);
  o->inLightList = 1;
  if (ViewManager* view = GetEnvironment().view) view->InvalidateObjectLight(o);
}
void LightListRemove(CStaticObject* o) {
  if (!o->inLightList) return;
  ListRemove<CStaticObject, &CStaticObject::lightNext, &CStaticObject::lightPrev>(g_LightListHead,
                                                                                  o);
  o->inLightList = 0;
  if (ViewManager* view = GetEnvironment().view) view->InvalidateObjectLight(o);
}
void FoliageListAdd(CStaticObject* o) {
  if (InForeignList(o, &CStaticObject::foliagePrev, g_FoliageListHead)) return;
  ListAddHead<CStaticObject, &CStaticObject::foliageNext, &CStaticObject::foliagePrev>(
      g_FoliageListHead, o);
}
void FoliageListRemove(CStaticObject* o) {
  ListRemove<CStaticObject, &CStaticObject::foliageNext, &CStaticObject::foliagePrev>(
      g_FoliageListHead, o);
}

bool IsLightSource(const CStaticObject* o) {
  return (o->GetTileFlags() & 0x800000u) || IsLightSourceGraphic(o->graphic);
}

}  // namespace

// ---- hues and graphics ---------------------------------------------------------------------

uint16_t DisplayGraphicOf(uint16_t graphic, int32_t* remapHue) {
  // The remap table keys art by graphic plus 0x4000, so graphic 0x0010 is looked up as 0x4010 and
  // the result is cut back to 14 bits. remapHue gets -1 when there is no entry.
  if (g_ArtDefRemap) {
    const int32_t key = graphic + 0x4000;
    if (const DefRemapEntry* e = g_ArtDefRemap->FindEntry(key)) {
      if (remapHue) *remapHue = e->trailing;
      return static_cast<uint16_t>(g_ArtDefRemap->Lookup(key, 0) & 0x3FFF);
    }
  }
  if (remapHue) *remapHue = -1;
  return graphic;
}

// The low 14 bits are the hue and the top two are flags. Hue 0 keeps only the 0x8000 flag, and a
// hue of 3000 or more becomes 1 with both flags kept: 0x8BB8 holds 3000 and gives 0x8001.
uint16_t NormalizeHue(uint16_t hue) {
  if ((hue & 0x3FFF) == 0) return hue & 0x8000;
  if ((hue & 0x3FFF) >= 3000) return static_cast<uint16_t>((hue & 0xC000) | 1);
  return hue;
}

bool IsLightSourceGraphic(int32_t g) {
  return (g >= 15874 && g <= 15883) || (g >= 14612 && g <= 14633);
}
bool IsScrollOrSpecialGraphic(int32_t g) {
  return (g >= 3827 && g <= 3833) || (g >= 7981 && g <= 8050) || (g >= 8800 && g <= 8828) ||
         (g >= 11601 && g <= 11616);
}
bool IsCoinGraphic(int32_t g) { return g == 654 || g == 3821 || g == 3824; }
bool IsContainerGraphic(int32_t g) { return (StaticTileFlags(g) & 0x200000u) != 0; }
bool IsMapGraphic(int32_t g) { return (StaticTileFlags(g) & 0x100000u) != 0; }
bool IsSpellbookGraphic(int32_t g) { return GetSpellbookType(g) != 0; }
bool IsFleshGraphic(int32_t g) {
  return g == 6941 || g == 6942 || (g >= 7389 && g <= 7408) || (g >= 7583 && g <= 7588) ||
         (g >= 7597 && g <= 7602);
}
bool IsBloodGraphic(int32_t g) {
  static constexpr int32_t ranges[][2] = {
      {3616, 3616}, {3618, 3619}, {4379, 4385}, {4622, 4630}, {4650, 4656}, {4677, 4685},
      {4702, 4705}, {4719, 4722}, {4728, 4731}, {5701, 5701}, {7367, 7388}, {7409, 7442},
      {7570, 7582}};
  for (const auto& r : ranges)
    if (g >= r[0] && g <= r[1]) return true;
  return false;
}
int32_t GetItemAnimId(const CStaticObject* object) {
  if (!object) return -1;
  const StaticTileEntry* e = GetStaticTileEntry(object->graphic);
  return e ? e->animId : 0;
}

// Returns a static buffer that the next call overwrites, so copy the name to keep it. Parts
// between percent signs depend on the number: "loa%ves/f%" gives "loaves" as a plural and "a loaf"
// as a singular whose flags ask for "a". A part without a slash, as in "coin%s%", is added for the
// plural only.
const char* BuildObjectName(int32_t graphic, bool plural) {
  static char buffer[64];
  std::string out;
  const StaticTileEntry* e = GetStaticTileEntry(graphic);
  if (!e) {
    buffer[0] = 0;
    return buffer;
  }
  if (!plural) {
    switch (e->flags & 0xC000u) {
      case 0x4000: out = "a "; break;
      case 0x8000: out = "an "; break;
      case 0xC000: out = "the "; break;
      default: break;
    }
  }
  // The length is bounded because a name that fills its field has no terminator.
  const std::string_view name(e->name, strnlen(e->name, sizeof e->name));
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      out += name[i];
      continue;
    }
    const size_t close = name.find('%', i + 1);
    const std::string_view section =
        name.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
    const size_t slash = section.find('/');
    if (slash == std::string_view::npos) {
      if (plural) out += section;
    } else {
      out += plural ? section.substr(0, slash) : section.substr(slash + 1);
    }
    // An unclosed part runs to the end of the name, so nothing is left to read.
    if (close == std::string_view::npos) break;
    i = close;
  }
  // Names are cut at 63 characters to leave room for the terminator.
  const size_t n = std::min(out.size(), sizeof buffer - 1);
  std::memcpy(buffer, out.data(), n);
  buffer[n] = 0;
  return buffer;
}

// ---- pools and creation ---------------------------------------------------------------------

PoolStats LandPoolStats() { return g_landPool->Stats(); }
PoolStats StaticPoolStats() { return g_staticPool->Stats(); }
PoolStats ItemPoolStats() { return g_itemPool->Stats(); }

CLandTile* CreateLandTile() {
  // Plain and stretched land tiles share one pool whose slots are sized for the stretched class,
  // so CLandTile::Release can give back either.
  auto* t = new (g_landPool->Take()) CLandTile();
  t->pooled = true;
  return t;
}
CStretchedLandTile* CreateStretchedLandTile() {
  auto* t = new (g_landPool->Take()) CStretchedLandTile();
  t->pooled = true;
  return t;
}
void CLandTile::Release() {
  if (!pooled) {
    delete this;
    return;
  }
  std::destroy_at(this);
  g_landPool->Give(this);
}
void CStretchedLandTile::Release() { CLandTile::Release(); }

CStaticObject* CreateStaticObject(int32_t g) {
  // The season replaces the id first, so the graphic, amount and hue below all come from the
  // seasonal tile.
  g = GetSeasonalStaticId(g);
  auto* s = new (g_staticPool->Take()) CStaticObject();
  s->pooled = true;
  s->graphic = static_cast<uint16_t>(g & 0x3FFF);
  const StaticTileEntry* e = GetStaticTileEntry(g & 0x3FFF);
  s->amount = e ? static_cast<uint16_t>(e->misc & 0xFFFF) : 0;
  s->hue = e ? e->hue : 0;
  int32_t remapHue = -1;
  s->displayGraphic = DisplayGraphicOf(s->graphic, &remapHue);
  // A remap's hue is used only when the tile has none of its own.
  s->displayHue = remapHue >= 0 && s->hue == 0 ? static_cast<uint16_t>(remapHue) : s->hue;
  return s;
}

CItem* CreateItem(uint32_t serial, int32_t graphic, int8_t increment) {
  auto* item = new (g_itemPool->Take()) CItem(serial, static_cast<uint16_t>(graphic), increment);
  item->pooled = true;
  return item;
}

// ---- lists -------------------------------------------------------------------------------------

void AddToAnimatedList(CStaticObject* object) {
  // The animated list has no membership flag: an object is in it when it has a predecessor or is
  // the head.
  if (!object || object->animatedPrev || object == g_AnimatedListHead) return;
  ListAddHead<CStaticObject, &CStaticObject::animatedNext, &CStaticObject::animatedPrev>(
      g_AnimatedListHead, object);
}
void RemoveFromAnimatedList(CStaticObject* object) {
  if (!object || (!object->animatedPrev && g_AnimatedListHead != object)) return;
  ListRemove<CStaticObject, &CStaticObject::animatedNext, &CStaticObject::animatedPrev>(
      g_AnimatedListHead, object);
}
void AddToMultiPartList(CStaticObject* object) {
  if (!object || object->inMultiPartList) return;
  ListAddHead<CStaticObject, &CStaticObject::multiPartNext, &CStaticObject::multiPartPrev>(
      g_MultiPartListHead, object);
  object->inMultiPartList = 1;
}
void RemoveFromMultiPartList(CStaticObject* object) {
  if (!object || !object->inMultiPartList) return;
  ListRemove<CStaticObject, &CStaticObject::multiPartNext, &CStaticObject::multiPartPrev>(
      g_MultiPartListHead, object);
  object->inMultiPartList = 0;
}

// Empties both lists, then fills them from the world list by the current tile flags. The loops end
// because each call takes the head out.
void RebuildLightAndAnimatedLists() {
  while (g_LightListHead) LightListRemove(g_LightListHead);
  while (g_AnimatedListHead) RemoveFromAnimatedList(g_AnimatedListHead);
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext) {
    if (o->GetTileFlags() & 0x1000000u) AddToAnimatedList(o);
    if (IsLightSource(o)) LightListAdd(o);
  }
}

// ---- CStaticObject ---------------------------------------------------------------------------------

CStaticObject::CStaticObject() = default;

CStaticObject::~CStaticObject() {
  // Named with its class, since by now the derived parts are gone; CItem's destructor has already
  // run its own version.
  CStaticObject::RemoveFromWorld();
  DestroyAllOverheadTexts();
  RemoveFromMultiPartList(this);
}

void CStaticObject::Release() {
  if (!pooled) {
    delete this;
    return;
  }
  // Destroyed before the storage goes back, as the slot may be handed out again right away.
  // Nothing may touch the object after Give.
  std::destroy_at(this);
  g_staticPool->Give(this);
}

uint32_t CStaticObject::GetTileFlags() const { return StaticTileFlags(graphic + increment); }

int32_t CStaticObject::GetHeight() const {
  const StaticTileEntry* e = GetStaticTileEntry(graphic + increment);
  return e ? e->height : 0;
}

// Tiles with flag 0x400 count half their height, rounded down: at z 10 with height 5 the top is 12
// instead of 15.
int32_t CStaticObject::GetTopZ() const {
  const int32_t h = GetHeight();
  return z + ((GetTileFlags() & 0x400u) ? h / 2 : h);
}

int32_t CStaticObject::GetTileDataExtra() const {
  const StaticTileEntry* e = GetStaticTileEntry(graphic + increment);
  return e ? e->word14 : 0;
}

// Coins have three pictures in a row: amounts 0 and 1 show the first, 2 to 5 the second, and 6 or
// more the third. Other objects add their increment instead.
int32_t CStaticObject::GetArt() const {
  if (displayGraphic > 0x4000) return -1;
  if (IsCoin()) return displayGraphic + (amount < 2 ? 0x4000 : amount <= 5 ? 0x4001 : 0x4002);
  return displayGraphic + increment + 0x4000;
}
bool CStaticObject::IsDrawnAsPile() const {
  return (GetTileFlags() & 0x800u) && !IsCoin() && amount > 1;
}
bool CStaticObject::IsCoin() const { return IsCoinGraphic(graphic); }
bool CStaticObject::IsFlesh() const { return IsFleshGraphic(graphic + increment); }
bool CStaticObject::IsBlood() const { return IsBloodGraphic(graphic + increment); }
bool CStaticObject::IsBloodRecolouredWhenOmitted() const {
  const int32_t g = graphic + increment;
  static constexpr int32_t ranges[][2] = {{3616, 3616}, {3618, 3619}, {4379, 4385},
                                          {4622, 4630}, {4677, 4685}, {4702, 4705},
                                          {4719, 4722}, {4728, 4731}, {7575, 7582}};
  for (const auto& r : ranges)
    if (g >= r[0] && g <= r[1]) return true;
  return false;
}

// The text lives in the buffer of BuildObjectName and changes with its next use.
const char* CStaticObject::GetName() const {
  const int32_t g = graphic + increment;
  return BuildObjectName(g, (StaticTileFlags(g) & 0x800u) && amount > 1);
}

// The name comes from localized string 1020000 plus the graphic. A stackable pile of 5 gets " : 5"
// appended, except for the special graphics. The static buffer is overwritten by the next call.
const char16_t* CStaticObject::GetNameWide() const {
  static std::u16string buffer;
  CWideString text;
  GetClilocString(text, 1020000 + graphic);
  buffer.assign(text.CStr() ? text.CStr() : u"");
  if ((GetTileFlags() & 0x800u) && amount > 1 && !IsScrollOrSpecialGraphic(graphic)) {
    buffer += u" : ";
    for (char c : std::to_string(amount)) buffer += static_cast<char16_t>(c);
  }
  return buffer.c_str();
}

void CStaticObject::PlaceAt(Position p) {
  WorldListAdd(this);
  // The coordinates must be set before LinkIntoGrid, which has to find the right cell.
  x = p.x;
  y = p.y;
  z = p.z;
  notPlaced = 0;
  LinkIntoGrid();
  const uint32_t flags = GetTileFlags();
  if (flags & 0x1000000u) AddToAnimatedList(this);
  if (flags & 0x20000u) {
    FoliageListAdd(this);
    // With TreeCanopies off, foliage in seasons 3 and 4 leaves the grid again, apart from the
    // exempt graphics. It stays in the world and foliage lists, so such an object is in the world
    // with placed unset.
    const int32_t season = GetEffectiveSeason();
    if ((season == 3 || season == 4) && !GetBoolOption(u"TreeCanopies") && graphic != 1 &&
        !(graphic >= 15935 && graphic <= 16108))
      UnlinkFromGrid();
  }
  if (IsLightSource(this)) LightListAdd(this);
  if (IsPlayer()) {
    auto* item = static_cast<CItem*>(this);
    // A placed player adds its light to the personal level; CItem::RemoveFromWorld takes it off
    // again, so the two must stay paired.
    if (item->lightContribution != 0) {
      PersonalLightLevel = ClampLight(PersonalLightLevel + item->lightContribution);
      if (WindowManager* windows = GetEnvironment().windows) windows->RedrawRadar();
      RequestWorldViewRedraw();
    }
  }
}

void CStaticObject::MoveTo(Position p) {
  // Taken out first, so that the player's light is not added twice and the object leaves its old
  // cell and lists.
  if (!notPlaced) RemoveFromWorld();
  PlaceAt(p);
}

void CStaticObject::RemoveFromWorld() {
  // Tests placed, not notPlaced, because hidden foliage is in the world without being in the grid.
  if (placed) UnlinkFromGrid();
  RemoveFromAnimatedList(this);
  LightListRemove(this);
  FoliageListRemove(this);
  WorldListRemove(this);
  notPlaced = 1;
}

// The texts over an object are the world view's gumps: it keeps their chain.
int32_t CStaticObject::CountOverheadTexts() const {
  ViewManager* view = GetEnvironment().view;
  return view ? view->CountOverheadTexts(this) : 0;
}

void CStaticObject::TrimOverheadTexts() {
  if (ViewManager* view = GetEnvironment().view) view->TrimOverheadTexts(this);
}

CBarkGump* CStaticObject::AddOverheadText(const char* text, int32_t h, int32_t font,
                                          CGump* shownIn, bool pinned) {
  ViewManager* view = GetEnvironment().view;
  return view ? view->AddOverheadText(this, text, h, font, shownIn, pinned) : nullptr;
}

void CStaticObject::ClearOverheadTexts() {
  if (ViewManager* view = GetEnvironment().view) view->ClearOverheadTexts(this);
}

CBarkGump* CStaticObject::ReplaceOverheadText(const char* text, int32_t h, int32_t font,
                                              CGump* shownIn) {
  ClearOverheadTexts();
  return AddOverheadText(text, h, font, shownIn, false);
}

void CStaticObject::DestroyAllOverheadTexts() {
  if (ViewManager* view = GetEnvironment().view) view->DestroyAllOverheadTexts(this);
}

// ---- CItem -------------------------------------------------------------------------------------------

namespace {
const CItem* Outermost(const CItem* item) {
  // The step limit ends the climb even if the parents form a ring.
  int guard = 0;
  while (item->parent && guard++ < 4096) item = item->parent;
  return item;
}
}  // namespace

CItem::CItem() : CItem(0, 0, 0, true) {}

CItem::CItem(uint32_t s, uint16_t g, int8_t inc, bool listed) {
  serial = s;
  graphic = static_cast<uint16_t>(g & 0x3FFF);
  increment = inc;
  displayGraphic = DisplayGraphicOf(graphic, nullptr);
  if (listed) Enlist();
}

// Enters the object in the dynamic list, the serial index and the last place of the dynamic array,
// with its active bit set.
void CItem::Enlist() {
  dynNext = g_DynamicListHead;
  dynPrev = nullptr;
  if (g_DynamicListHead) g_DynamicListHead->dynPrev = this;
  g_DynamicListHead = this;
  listed_ = true;
  indexed_ = true;
  IndexAdd(this);
  dynIndex_ = DynamicArray().size();
  DynamicArray().push_back(this);
  // A new object is judged by the next walk.
  auto& bits = ActiveBits();
  // One new word is enough, since the array grows by one place at a time and each word covers 64.
  if (bits.size() * 64 <= dynIndex_) bits.push_back(0);
  SetBit(bits, dynIndex_);
  // Stamped with the running walk so that NoteMoved will not queue it there.
  if (const WalkState& w = Walk(); w.running) {
    walkStamp_ = w.stamp;
    walkPlace_ = kMadeDuringWalk;
    walkLate_ = false;
  }
}

// Marks the object as having work. In a running selective walk it is also queued, if its place is
// still ahead and was not planned. With the walk at place 10, an unplanned object at 4 is still
// visited in this walk, and one at 12 waits for the next.
void CItem::NoteMoved() {
  if (!listed_) return;
  SetBit(ActiveBits(), dynIndex_);
  WalkState& w = Walk();
  if (!w.running || w.everyObject) return;
  auto place = static_cast<uint32_t>(dynIndex_);
  // A stamped object may have been moved within the array since the walk began, so its place at
  // the start counts and not dynIndex_.
  if (walkStamp_ == w.stamp) {
    if (walkLate_ || walkPlace_ == kMadeDuringWalk) return;
    place = walkPlace_;
  }
  if (place >= w.position || TestBit(w.planned, place)) return;
  walkStamp_ = w.stamp;
  walkPlace_ = place;
  walkLate_ = true;
  w.late.push_back({place, this});
}

void CItem::NoteIdle() {
  // Mobiles and multis keep their bit and are visited by each walk; other objects rest until
  // NoteMoved wakes them.
  if (listed_ && !IsMobileKind() && !multiComponents) ClearBit(ActiveBits(), dynIndex_);
}

void CItem::PlaceAt(Position p) {
  CStaticObject::PlaceAt(p);
  NoteMoved();
}

// Takes a snapshot of the objects to visit, from the highest place, the end of the array, down to
// 0. The state is shared, so a second walk must not start before this one is destroyed.
DynamicObjectWalk::DynamicObjectWalk(bool everyObject) {
  WalkState& w = Walk();
  const auto& array = DynamicArray();
  auto& bits = ActiveBits();
  w.running = true;
  w.everyObject = everyObject;
  ++w.stamp;
  w.position = static_cast<uint32_t>(array.size());
  w.plan.clear();
  w.late.clear();
  w.next = 0;
  if (everyObject) {
    std::fill(bits.begin(), bits.end(), 0);
    for (size_t i = 0; i < array.size(); ++i) SetBit(bits, i);
    w.plan.resize(array.size());
    for (size_t i = 0; i < array.size(); ++i)
      w.plan[array.size() - 1 - i] = {static_cast<uint32_t>(i), array[i]};
    return;
  }
  // Kept apart from the live bits, which change during the walk, so that NoteMoved can tell what
  // is already in the plan.
  w.planned = bits;
  for (size_t word = bits.size(); word-- > 0;) {
    for (uint64_t b = bits[word]; b != 0;) {
      // Takes the highest set bit first to keep the order: a word with bits 1 and 3 set gives
      // place 3, then 1.
      const int high = 63 - std::countl_zero(b);
      const size_t i = word * 64 + size_t(high);
      w.plan.push_back({static_cast<uint32_t>(i), array[i]});
      b &= ~(uint64_t{1} << high);
    }
  }
}

DynamicObjectWalk::~DynamicObjectWalk() {
  WalkState& w = Walk();
  // Entries not reached lose their late mark, as the list they were in ends here.
  for (const WalkEntry& e : w.late) e.object->walkLate_ = false;
  w.late.clear();
  w.plan.clear();
  w.running = false;
}

// Merges the plan with the late list, the higher place first, so a late object is visited where it
// would have stood. Plan entries stay when their object is destroyed, so the caller must check
// that a returned object is still valid.
CItem* DynamicObjectWalk::Next() {
  WalkState& w = Walk();
  const bool fromPlan = w.next < w.plan.size();
  size_t best = w.late.size();
  for (size_t i = 0; i < w.late.size(); ++i)
    if (best == w.late.size() || w.late[i].place > w.late[best].place) best = i;
  if (best < w.late.size() && (!fromPlan || w.late[best].place > w.plan[w.next].place)) {
    const WalkEntry e = w.late[best];
    w.late.erase(w.late.begin() + std::ptrdiff_t(best));
    e.object->walkLate_ = false;
    w.position = e.place;
    return e.object;
  }
  if (!fromPlan) {
    // No place is below 0, so nothing can be queued once the walk has run out.
    w.position = 0;
    return nullptr;
  }
  if (w.everyObject) {
    // Most visits read a few fields of an item, scattered over the heap:
    // ask for them some objects ahead.
    constexpr size_t kAhead = 32;
    if (w.next + kAhead < w.plan.size()) {
      const CItem* ahead = w.plan[w.next + kAhead].object;
      __builtin_prefetch(&ahead->parent);
      __builtin_prefetch(&ahead->itemKind_);
    }
  } else if (w.next + kMobilesAhead < w.plan.size()) {
    // Mostly mobiles: ask for the lines a step reads (the header up to the
    // graphic and direction, and the moving state), not for the whole body,
    // a few mobiles ahead so that the lines have arrived when the step
    // comes. (It may have been freed by then: a prefetch reads nothing, and
    // the addresses are only computed.)
    const auto ahead = reinterpret_cast<uintptr_t>(w.plan[w.next + kMobilesAhead].object);
    const auto prefetch = [ahead](size_t from, size_t to) {
      for (uintptr_t line = (ahead + from) & ~uintptr_t{63}; line < ahead + to; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    };
    prefetch(0, kMobileHeaderBytes);
    prefetch(kMobileStepStateOffset, kMobileStepStateEnd);
  }
  const WalkEntry e = w.plan[w.next++];
  w.position = e.place;
  return e.object;
}

bool DynamicObjectWalk::Visits(const CItem* object) {
  return object->listed_ && TestBit(ActiveBits(), object->dynIndex_);
}

// Takes the object out of the serial index but leaves it in the dynamic list and array.
void CItem::Unindex() {
  if (indexed_) IndexRemove(this, serial);
  indexed_ = false;
}

CItem::~CItem() {
  if (multiComponents) {
    FreeMultiComponentList(multiComponents);
    multiComponents = nullptr;
  }
  CItem::RemoveFromWorld();
  // RemoveFromWorld leaves a status bar open, so its owner link is cut here before the object
  // goes.
  if (openGump && IsValidObject(openGump)) openGump->owner.Reset();
  openGump = nullptr;
  if (CGump* g = boundWindow2.Get()) g->owner.Reset();
  if (listed_) {
    if (indexed_) IndexRemove(this, serial);
    if (dynPrev) dynPrev->dynNext = dynNext;
    else if (g_DynamicListHead == this) g_DynamicListHead = dynNext;
    if (dynNext) dynNext->dynPrev = dynPrev;
    dynNext = dynPrev = nullptr;
    WalkState& w = Walk();
    // A queued late entry must go with its object, or Next would touch freed memory.
    if (w.running && walkStamp_ == w.stamp && walkLate_)
      std::erase_if(w.late, [this](const WalkEntry& e) { return e.object == this; });
    auto& array = DynamicArray();
    // The freed place is filled with the array's last object, so removal needs no shifting. That
    // is why dynIndex_ and the active bits have to move with the object.
    if (dynIndex_ < array.size() && array[dynIndex_] == this) {
      // The newest place's object moves here; a running walk still visits
      // it where it stood.
      const size_t last = array.size() - 1;
      CItem* moved = array[last];
      // Remembers the place where the walk expects the moved object. Without it, NoteMoved would
      // judge by the new place and could queue the object wrongly. One already stamped keeps its
      // first place.
      if (w.running && moved->walkStamp_ != w.stamp) {
        moved->walkStamp_ = w.stamp;
        moved->walkPlace_ = static_cast<uint32_t>(last);
        moved->walkLate_ = false;
      }
      auto& bits = ActiveBits();
      if (TestBit(bits, last)) SetBit(bits, dynIndex_);
      else ClearBit(bits, dynIndex_);
      // Cleared after the copy above. When the object is itself the last one, both places are the
      // same and this leaves the bit clear, as bits past the end must be.
      ClearBit(bits, last);
      array[dynIndex_] = moved;
      moved->dynIndex_ = dynIndex_;
      array.pop_back();
    }
    listed_ = false;
  }
  DestroyAllOverheadTexts();
  statusMap.clear();
}

void CItem::SetSerial(uint32_t newSerial) {
  if (newSerial == serial) return;
  // The index is keyed by serial, so the item leaves under the old one before the change and
  // enters under the new one after it.
  if (indexed_) IndexRemove(this, serial);
  serial = newSerial;
  if (indexed_) IndexAdd(this);
}

void CItem::Release() {
  if (!pooled) {
    delete this;
    return;
  }
  std::destroy_at(this);
  g_itemPool->Give(this);
}

namespace {
// Set while an item is replaced by its newer copy: the vendor's windows hear
// of the newer copy only, not of a removal.
bool g_HoldVendorNotices = false;
}  // namespace

// Gives the mobile that wears the container on layer 26 or 27, null for any other container.
const CMobile* VendorOfShopContainer(const CItem* container) {
  if (!container || container->heldAs != 2 || !container->parent || !container->parent->IsMobile())
    return nullptr;
  const auto* m = static_cast<const CMobile*>(container->parent);
  return m->layers[26] == container || m->layers[27] == container ? m : nullptr;
}

// The former value is put back at the end, so holds can be nested.
VendorNoticeHold::VendorNoticeHold() : previous_(g_HoldVendorNotices) { g_HoldVendorNotices = true; }
VendorNoticeHold::~VendorNoticeHold() { g_HoldVendorNotices = previous_; }

namespace {
ItemRemovedHandler g_ItemRemovedHandler = nullptr;
}  // namespace

void SetItemRemovedHandler(ItemRemovedHandler handler) { g_ItemRemovedHandler = handler; }

void CItem::RemoveFromWorld() {
  // A mahjong table leaving the world takes its open game window along.
  if (g_ItemRemovedHandler) g_ItemRemovedHandler(serial);
  CItem* p = parent;
  // Found now, because the parent is cleared below and the vendor could no longer be reached.
  const CMobile* vendor = p && heldAs == 1 && !g_HoldVendorNotices ? VendorOfShopContainer(p) : nullptr;
  if (p && p->IsMobile()) InvalidateObjectRect(p);
  // An item with a parent is not in the grid on its own account.
  if (!p && placed) UnlinkFromGrid();
  RemoveFromAnimatedList(this);
  LightListRemove(this);
  FoliageListRemove(this);
  if (p) {
    if (p->IsCorpse()) InvalidateObjectRect(p);
    if (heldAs == 2 && p->IsMobile()) {
      auto* m = static_cast<CMobile*>(p);
      // The slot is cleared only if it still holds this item; it may already belong to another.
      if (layer < kMobileLayers && m->layers[layer] == this) {
        m->layers[layer] = nullptr;
        if (layer == 1 || layer == 2) m->handsBusy = 0;
        if (layer == 25) m->mounted = 0;
        MarkPaperdollsOf(m);
      }
    } else if (heldAs == 1) {
      auto* c = static_cast<CContainerItem*>(p);
      if (contentPrev) contentPrev->contentNext = contentNext;
      else if (c->contents == this) c->contents = contentNext;
      if (contentNext) contentNext->contentPrev = contentPrev;
      contentNext = contentPrev = nullptr;
    }
    parent = nullptr;
    heldAs = 0;
    // Out of its holder, the object may have work of its own again, so the walk has to look at it.
    NoteMoved();
    if (WindowManager* windows = GetEnvironment().windows; vendor && windows)
      windows->NotifyShopWindowsOfVendorItem(this, vendor);
  } else if (lightContribution != 0 && !notPlaced) {
    // Takes back what PlaceAt added, but only for an object that was placed.
    PersonalLightLevel = ClampLight(PersonalLightLevel - lightContribution);
    if (WindowManager* windows = GetEnvironment().windows) windows->RedrawRadar();
    RequestWorldViewRedraw();
  }
  WorldListRemove(this);
  notPlaced = 1;
  // The windows that showed the item in its container draw that spot anew.
  if (p)
    if (WindowManager* windows = GetEnvironment().windows)
      windows->RedrawContainerWindowsWhereItemWas(p, this);
  // A message leaves its board's list (a dying board ignores it).
  if (CGump* line = boardLine.Get(); line && line->IsBBLineGump()) {
    boardLine.Reset();
    if (CGump* board = line->parent; board && IsValidObject(board) && board->IsBulletinBoardGump())
      if (WindowManager* windows = GetEnvironment().windows) windows->RemoveMessageLine(board, line);
  }
  // A status bar stays open and keeps the others; anything else bound goes.
  if (openGump && IsValidObject(openGump)) {
    // Returns before the other bound windows are closed; if the item is being destroyed, its
    // destructor then cuts the status bar's link.
    if (openGump->IsStatusGump()) return;
    DestroyGump(openGump);
    openGump = nullptr;
  }
  DestroyGump(boundWindow2.Get());
  DestroyGump(amountWindow.Get());
}

// Tests a square, not a circle: with range 18, offsets 18 and -18 are inside and 19 is outside. A
// mobile is measured at the end of its queued steps, a held item at its outermost holder, and a
// multi gets its extent added to the range. The player is in range of any point.
bool CItem::IsWithinRangeOfHeld(int32_t range, int32_t px, int32_t py) const {
  if (itemKind_ == kPlayerKind) return true;
  int32_t ox = x, oy = y;
  if (itemKind_ == kMobileKind) {
    const auto* m = static_cast<const CMobile*>(this);
    if (m->queuedSteps > 0) {
      ox = m->steps[m->queuedSteps - 1].x;
      oy = m->steps[m->queuedSteps - 1].y;
    }
  } else {
    if (parent) {
      const CItem* o = Outermost(this);
      ox = o->x;
      oy = o->y;
    }
    if (multiComponents) range += MultiListExtent(multiComponents);
  }
  const int32_t dx = ox - px, dy = oy - py;
  return dx <= range && dx >= -range && dy <= range && dy >= -range;
}

bool CItem::IsWithinRange(int32_t range, int32_t px, int32_t py) const {
  return IsWithinRangeOf(range, px, py);
}

bool CItem::IsInUpdateRange() const {
  return IsWithinRangeOf(g_PlayerObject ? g_PlayerObject->GetUpdateRange() : 18, g_WorldCentre.x,
                         g_WorldCentre.y);
}

bool CItem::CanReleaseOnSweep() const {
  return multiComponents ? MultiListAllowsRelease(multiComponents) : true;
}

bool CItem::IsEquipped() const { return parent && heldAs == 2 && parent->IsMobile(); }

bool CItem::IsLiftable() const {
  // Flag 0x20 makes an item movable whatever it weighs; otherwise the tile's weight must be 90 or
  // less.
  if (statusFlags & 0x20) return true;
  const StaticTileEntry* e = GetStaticTileEntry(graphic + increment);
  return e && e->weight <= 90;
}

bool CItem::IsInside(const CItem* container) const {
  int guard = 0;
  for (const CItem* p = parent; p && guard < 4096; p = p->parent, ++guard)
    if (p == container) return true;
  return false;
}

bool CItem::IsSelfOrHolder(const CItem* other) const {
  return other == this || (other && IsInside(other));
}

// Moves the item into a container and returns false, with nothing changed, for a null or
// non-container target or one that lies inside the item. Most containers take it at the front of
// their list; a few graphics keep theirs sorted.
bool CItem::AddToContainer(CItem* container, int16_t cx, int16_t cy, int16_t cz) {
  if (!container || !container->IsContainer()) return false;
  // No object may hold itself or one of its holders.
  if (container == this || container->IsInside(this)) return false;
  if (!notPlaced || parent) RemoveFromWorld();
  auto* c = static_cast<CContainerItem*>(container);
  CItem* before = nullptr;  // insert in front of this one
  CItem* last = nullptr;
  bool atHead = true;
  // Sorted by rising x: with items at 10 and 30, one at 20 goes in front of the 30. An equal x
  // puts the new item first.
  if (c->graphic == 11000) {
    for (CItem* e = c->contents; e; last = e, e = e->contentNext)
      if (e->x >= cx) {
        before = e;
        break;
      }
    atHead = false;
  } else if (c->graphic == 4006) {
    // Sorted by falling y, since the new item goes in front of the first one that is not lower on
    // the screen than itself.
    for (CItem* e = c->contents; e; last = e, e = e->contentNext)
      if (!(e->y > cy)) {
        before = e;
        break;
      }
    atHead = false;
  } else if (c->SortsContentsByAmount()) {
    // Sorted by rising amount, with the new item ahead of equal ones.
    for (CItem* e = c->contents; e; last = e, e = e->contentNext)
      if (!(e->amount < amount)) {
        before = e;
        break;
      }
    atHead = false;
  }
  if (atHead) before = c->contents;
  // Three cases: in front of a found item, behind the last one when the sort found none, or alone
  // in an empty container.
  if (before) {
    contentNext = before;
    contentPrev = before->contentPrev;
    if (before->contentPrev) before->contentPrev->contentNext = this;
    else c->contents = this;
    before->contentPrev = this;
  } else if (last) {
    last->contentNext = this;
    contentPrev = last;
    contentNext = nullptr;
  } else {
    c->contents = this;
    contentNext = contentPrev = nullptr;
  }
  parent = container;
  heldAs = 1;
  x = cx;
  y = cy;
  z = cz;
  notPlaced = 0;
  NoteMoved();
  // A placed corpse is linked again so that its grid entry is made with the new contents.
  if (container->IsCorpse() && !container->parent && container->placed) {
    container->UnlinkFromGrid();
    container->LinkIntoGrid();
  }
  if (WindowManager* windows = GetEnvironment().windows)
    windows->ClampItemPosition(container->openContainerGump, this);
  // An open board asks the server for the new message's summary.
  if (CGump* w = container->openContainerGump; w && IsValidObject(w) && w->IsBulletinBoardGump()) {
    PacketBuffer packet;
    BuildBulletinRequest(packet, 4, container->serial, serial);
    SendToMainConnection(packet);
  }
  return true;
}

// Puts the item on a layer and takes its former wearer off it. That former item is only removed,
// not released, so it lives on without a parent until something else releases it. Returns false,
// with nothing changed, for a bad layer or a mobile held inside this item.
bool CItem::EquipOnMobile(CMobile* mobile, int32_t l) {
  if (!mobile || l < 0 || l >= kMobileLayers) return false;
  if (mobile == this || mobile->IsInside(this)) return false;
  if (!notPlaced || parent) RemoveFromWorld();
  // The slot's former item leaves it, so nothing keeps a parent it is not on.
  if (CItem* old = mobile->layers[l]; old && old != this) old->RemoveFromWorld();
  layer = static_cast<uint8_t>(l);
  mobile->layers[l] = this;
  parent = mobile;
  heldAs = 2;
  NoteMoved();
  contentNext = contentPrev = nullptr;
  notPlaced = 0;
  if (l == 1 || l == 2) mobile->handsBusy = 1;
  if (l == 25) {
    mobile->mounted = 1;
    // A mount changes the mobile's picture: the reticles over the current
    // target are drawn again and ask for its status.
    RefreshReticlesForMobile(mobile);
    // A mobile used as a mount must not go on with an animation of its own.
    if (IsMobile()) {
      auto* mount = static_cast<CMobile*>(this);
      if (mount->animating) EndMobileAnimation(mount, false);
    }
  }
  // Layer 0 is filled without a light or a paperdoll redraw.
  if (l == 0) return true;
  if (IsLightSource(this)) LightListAdd(this);
  MarkPaperdollsOf(mobile);
  return true;
}

// The outermost holder must be within 3 tiles and have a clear line to a point 12 above the
// player's feet. Without a player the view's centre is used.
bool CItem::IsReachable() const {
  if (!IsWithinRangeOfPlayer(3)) return false;
  const CItem* o = Outermost(this);
  const int32_t px = g_PlayerObject ? g_PlayerObject->x : g_WorldCentre.x;
  const int32_t py = g_PlayerObject ? g_PlayerObject->y : g_WorldCentre.y;
  const int32_t pz = g_PlayerObject ? g_PlayerObject->z : g_WorldCentre.z;
  return LineOfSight(o->x, o->y, o->z, px, py, pz + 12) != 0;
}


// Gives signed offsets from the point, using the end of a mobile's queued steps and the outermost
// holder of an item. A null object and the player give 0, 0.
void GetObjectAxisDistance(const CWorldObject* object, int32_t px, int32_t py, int32_t& dx,
                           int32_t& dy) {
  dx = dy = 0;
  if (!object || object->IsPlayer()) return;
  int32_t ox = object->x, oy = object->y;
  if (object->IsMobile()) {
    const auto* m = static_cast<const CMobile*>(object);
    if (m->queuedSteps > 0) {
      ox = m->steps[m->queuedSteps - 1].x;
      oy = m->steps[m->queuedSteps - 1].y;
    }
  } else if (object->IsItem()) {
    const CItem* o = Outermost(static_cast<const CItem*>(object));
    ox = o->x;
    oy = o->y;
  }
  dx = ox - px;
  dy = oy - py;
}

void SetObjectStatusFlags(CItem* object, uint8_t flags) {
  if (!object) return;
  if (object->IsMobile() && !object->IsPlayer()) {
    auto* m = static_cast<CMobile*>(object);
    // Only the change to set closes the windows; repeated flags leave windows opened since alone.
    // Status bars stay.
    if ((flags & 0x80) && !(m->statusFlags & 0x80)) {
      for (CGump* g : GumpsBoundTo(m))
        if (IsValidObject(g) && !g->IsStatusGump()) DestroyGump(g);
    }
    // Bit 0x40 is the war state, so flags 0x40 give 1, and a dead mobile gets 0. The player is
    // left out, as SetWarModeState handles its war mode.
    m->warMode = m->IsDead() ? 0 : (flags >> 6) & 1;
  }
  // A ghost walks through items the flags make movable.
  if (!object->IsMobileKind() && object->statusFlags != flags) NoteZRangesChanged();
  object->statusFlags = flags;
}

// ---- containers, maps, corpses ------------------------------------------------------------------------

CContainerItem::~CContainerItem() { ReleaseContents(); }

bool CContainerItem::SortsContentsByAmount() const { return graphic == 3834 || graphic == 3643; }

void CContainerItem::ReleaseContents() {
  // Each release takes the item out of this list, which brings the next one to the front.
  while (CItem* c = contents) {
    c->Release();
    if (contents == c) break;  // it did not leave: never loop
  }
  ReleaseDrawSlices(this);
}

int32_t CountContents(const CContainerItem* container) {
  int32_t n = 0;
  if (container)
    for (const CItem* c = container->contents; c; c = c->contentNext) ++n;
  return n;
}

CMapItem::~CMapItem() {
  DestroyGump(mapWindow.Get());
  pins_.clear();
}

// Returns the new pin count for adding, inserting, deleting and clearing, but 1 or 0 for success
// when replacing a pin. Inserting accepts an index equal to the count, which appends; replacing
// and deleting do not.
int32_t CMapItem::EditPins(int32_t op, int32_t index, uint16_t px, uint16_t py) {
  const int32_t count = static_cast<int32_t>(pins_.size());
  switch (op) {
    case 1: pins_.push_back({px, py}); return count + 1;
    case 2:
      if (index < 0 || index > count) return count;
      pins_.insert(pins_.begin() + index, Pin{px, py});
      return count + 1;
    case 3:
      if (index < 0 || index >= count) return 0;
      pins_[size_t(index)] = {px, py};
      return 1;
    case 4:
      if (index < 0 || index >= count) return count;
      pins_.erase(pins_.begin() + index);
      return count - 1;
    case 5: pins_.clear(); return 0;
    default: return op - 1;
  }
}

CCorpse::CCorpse(uint32_t s, uint16_t g) : CContainerItem(s, g, 0) {}

// ---- mobiles and the player -----------------------------------------------------------------------------

CMobile::CMobile() : CMobile(0, 0, 0) {}

CMobile::CMobile(uint32_t s, uint16_t body, int8_t inc) : CContainerItem(s, body, inc) {
  // Set after the base constructors, which have already listed and indexed the object.
  itemKind_ = kMobileKind;
  mobileNext = g_MobileListHead;
  if (g_MobileListHead) g_MobileListHead->mobilePrev = this;
  g_MobileListHead = this;
  lastActivity = ClockNow();
  ++g_MobileCount;
}

// The links that depend on this being a mobile are undone here, because once this destructor ends,
// virtual calls such as IsMobile no longer answer for a mobile.
CMobile::~CMobile() {
  BeginMobileTeardown(this);
  EndDeathRemap(0, serial, true);
  UnlinkFromGrid();
  // Leaves the animating list; the death pairing ended above, so nothing
  // may release this mobile again.
  dying = 0;
  if (animating || listed == 1) EndMobileAnimation(this, true);
  DestroyEffectsOfMobile(this);
  DestroyGump(tradeWindow.Get());
  RemoveFromAbilityMobileList(serial);
  // A player following this mobile stops, so it does not keep the serial of an object that is
  // gone.
  if (g_PlayerObject && g_PlayerObject != this && g_PlayerObject->following &&
      g_PlayerObject->followedSerial == serial) {
    g_PlayerObject->following = 0;
    g_PlayerObject->followedSerial = 0;
  }
  if (!notPlaced) CItem::RemoveFromWorld();
  for (int32_t i = 0; i < kMobileLayers; ++i) {
    if (CItem* item = layers[i]) {
      // The item leaves while the wearer is still whole, so RemoveFromWorld can clear the slot and
      // the wearer's flags; only then is it released.
      item->RemoveFromWorld();
      layers[i] = nullptr;
      item->Release();
    }
  }
  if (mobilePrev) mobilePrev->mobileNext = mobileNext;
  else if (g_MobileListHead == this) g_MobileListHead = mobileNext;
  if (mobileNext) mobileNext->mobilePrev = mobilePrev;
  mobileNext = mobilePrev = nullptr;
  if (ViewManager* view = GetEnvironment().view) view->ForgetHighlightedObject(this);
  --g_MobileCount;
  EndMobileTeardown(this);
}

int32_t CMobile::GetArt() const {
  const int32_t art = GetStatuetteArt(graphic);
  return art ? art + 0x4000 : -1;
}

CPlayerMobile::CPlayerMobile() : CPlayerMobile(0, 0, 0) {}

CPlayerMobile::CPlayerMobile(uint32_t s, uint16_t body, int8_t inc) : CMobile(s, body, inc) {
  itemKind_ = kPlayerKind;
  // The player is found through its own pointer, not the serial index.
  Unindex();
}

CPlayerMobile::~CPlayerMobile() {
  if (g_PlayerObject == this) g_PlayerObject = nullptr;
}

// Five slots, with 0 meaning empty. The key goes into the lowest empty one, and 5 is returned when
// all are taken and the key is dropped.
int32_t CPlayerMobile::PushWalkKey(uint32_t key) {
  for (int32_t i = 0; i < 5; ++i)
    if (walkKeys[i] == 0) {
      walkKeys[i] = key;
      return i;
    }
  return 5;
}
int32_t CPlayerMobile::SetWalkKey(uint32_t key, int32_t index) {
  if (index >= 0 && index < 5) walkKeys[index] = key;
  return index;
}
// Takes the lowest filled slot and returns 0 when there is none. A key pushed after a pop can land
// in that low slot and come out before older ones.
uint32_t CPlayerMobile::PopWalkKey() {
  for (uint32_t& k : walkKeys)
    if (k != 0) {
      const uint32_t key = k;
      k = 0;
      return key;
    }
  return 0;
}

void CPlayerMobile::SetPersonalLight(int32_t level) {
  if (this != g_PlayerObject) return;
  if (level != lightContribution) {
    // Only the difference is applied: going from 5 to 8 adds 3 to the personal level, so light
    // from elsewhere is kept.
    PersonalLightLevel = ClampLight(PersonalLightLevel + (level - lightContribution));
    if (!notPlaced) {
      if (WindowManager* windows = GetEnvironment().windows) windows->RedrawRadar();
      RequestWorldViewRedraw();
    }
  }
  lightContribution = level;
}

void CreatePlayerObject() {
  if (g_PlayerObject) return;
  g_PlayerObject = new CPlayerMobile(g_PlayerSerial, 0, 0);
  if (!IsValidObject(g_PlayerObject)) g_PlayerObject = nullptr;
}

// The destructor clears g_PlayerObject itself, and deleting null does nothing.
void DeletePlayerObject() { delete g_PlayerObject; }

// ---- whole-world operations ------------------------------------------------------------------------------

std::span<CItem* const> DynamicObjects() { return DynamicArray(); }

CItem* FindObjectBySerial(uint32_t serial) {
  // Checked first, as the player is not in the serial index.
  if (g_PlayerObject && g_PlayerObject->serial == serial) return g_PlayerObject;
  return g_serialIndex.Find(serial);
}

// Releases what is in the world but keeps the player object, which is only taken out of it,
// together with the items on its layers 0 to 25.
void ReleaseAllWorldObjects() {
  CPlayerMobile* player = g_PlayerObject;
  if (player) {
    if (!player->notPlaced) player->RemoveFromWorld();
    for (int32_t l = 0; l <= 25; ++l)
      if (CItem* item = player->layers[l]) item->Release();
  }
  // Oldest first; a release may take others with it, so always restart from
  // the current oldest.
  while (CStaticObject* o = g_WorldListTail) {
    // Removed instead of released; this also moves the tail on, so the loop can continue.
    if (o == player) {
      o->RemoveFromWorld();
      continue;
    }
    if (o->IsItem()) {
      auto* item = static_cast<CItem*>(o);
      if (item->multiComponents) MultiListKeepComponents(item->multiComponents);
    }
    o->Release();
  }
  // Objects held nowhere (not placed, no parent) go as well.
  for (CItem* o = g_DynamicListHead; o;) {
    CItem* next = o->dynNext;
    if (o != player && !o->parent) {
      o->Release();
      // The release may have destroyed the saved next object as well, so the search starts again
      // from the head.
      o = g_DynamicListHead;
      continue;
    }
    o = next;
  }
}

// Starts from the mean height of two neighbouring land corners, then takes the highest top among
// visible objects on the tile. It walks the whole world list, so it is not cheap.
int32_t HighestSurfaceZAt(int32_t x, int32_t y) {
  // Below ground the land overhead is the cave's ceiling, not a floor.
  int32_t best = IsUndergroundViewOn() ? 0 : (GetLandZ(x + 1, y) + GetLandZ(x, y + 1)) / 2;
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext) {
    if (o->x != x || o->y != y || o->IsHiddenFromView()) continue;
    const StaticTileEntry* e = GetStaticTileEntry(o->graphic + o->increment);
    best = std::max(best, o->z + (e ? e->height : 0));
  }
  // A result of exactly -127 is reported as 0.
  return best == -127 ? 0 : best;
}

CStaticObject* FindObjectCoveringZ(uint32_t packedXY, int32_t z) {
  // The low 16 bits hold x and the high 16 hold y, both signed: 0x00640032 is x 50, y 100.
  const int32_t px = static_cast<int16_t>(packedXY & 0xFFFF);
  const int32_t py = static_cast<int16_t>(packedXY >> 16);
  // The bottom counts and the top does not: at z 10 with height 5 an object covers 10 to 14, and
  // one without height covers nothing. The object added last wins.
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext)
    if (o->x == px && o->y == py && o->z <= z && z < o->z + o->GetHeight()) return o;
  return nullptr;
}
