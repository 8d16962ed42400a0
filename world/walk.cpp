// Walking: the z rules of land and statics, the step check, the draw z of
// walking mobiles, and the queue of move requests the server confirms.
#include "world/walk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "audio/sound.h"
#include "core/anim_data.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/session.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/clock.h"
#include "ui/cursor.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "world/cell_grid.h"
#include "world/environment.h"
#include "world/house_design_manager.h"
#include "world/pathfind.h"
#include "world/player.h"
#include "world/roof.h"
#include "world/terrain.h"
#include "world/view_manager.h"
#include "world/view_projection.h"
#include "world/weather.h"
#include "world/window_manager.h"
#include "world/world_objects.h"

namespace {

constexpr int32_t kUnit[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                 {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};

constexpr uint16_t kSolid = 1, kSurface = 2, kBridge = 4;

int32_t FallZ(int32_t start, int32_t end, int32_t passed, int32_t total) {
  if (passed < 2) return start;
  // With two frames or fewer there is nothing to spread the fall over.
  if (total - 2 <= 0) return end;
  return start + (end - start) * (std::min(passed, total) - 2) / (total - 2);
}

bool IsSkippedLand(int32_t g) { return g == 2 || (g >= 430 && g <= 437) || g == 475; }

// The cell list of a tile, with the wrap when the tile lies outside the
// window but its wrapped twin lies inside.
[[gnu::noinline]] CWorldObject* WrappedTileCell(int32_t x, int32_t y) {
  const int32_t ww = FacetWrapWidth(), wh = FacetWrapHeight();
  for (int32_t ox : {0, ww, -ww})
    for (int32_t oy : {0, wh, -wh})
      if (IsTileInGridWindow(x + ox, y + oy)) return CellHead((x + ox) & 63, (y + oy) & 63);
  return nullptr;
}
inline CWorldObject* TileCell(int32_t x, int32_t y) {
  if (CWorldObject* head = nullptr; CellHeadOfTile(x, y, head)) return head;
  return WrappedTileCell(x, y);
}

struct WalkState {
  WalkStepRecord queue[kWalkQueueSize];
  int32_t count = 0;
  int32_t shown = 0;
  int32_t nextSequence = 0;
  int32_t unacknowledged = 0;
  bool resyncPending = false;
  bool resyncSent = false;
  bool followByServer = false;
  int64_t lastMoveSeconds = 0;
  bool falling = false;
  int32_t fallStart = 0, fallEnd = 0;
  int32_t frame = 0;
  int32_t running = 0;
  int32_t frameTotal = 1;
  int32_t offsetX = 0, offsetY = 0;
  int32_t pathCounter = 20;
};
WalkState g_walk;

void RemoveRecord(int32_t index) {
  std::copy(g_walk.queue + index + 1, g_walk.queue + g_walk.count, g_walk.queue + index);
  --g_walk.count;
  g_walk.queue[g_walk.count] = WalkStepRecord{};
}

void Resynchronise() {
  if (!g_walk.resyncSent) {
    PacketBuffer p;
    BuildResyncRequest(p);
    SendToMainConnection(p);
    g_walk.resyncSent = true;
  }
  g_walk.resyncPending = true;
  g_walk.count = 0;
  g_walk.shown = 0;
}

void AcknowledgeSequence(uint8_t sequence) {
  int32_t index = -1;
  for (int32_t i = 0; i < g_walk.count; ++i)
    if (g_walk.queue[i].sequence == sequence) {
      index = i;
      break;
    }
  if (index < 0) return Resynchronise();
  const WalkStepRecord& r = g_walk.queue[index];
  if (r.direction == r.previousFacing)
    MovePlayerBy(kUnit[r.direction & 7][0], kUnit[r.direction & 7][1], r.newZ);
  if (index < g_walk.shown) {
    if (index != 0) return Resynchronise();
    RemoveRecord(0);
    --g_walk.shown;
    return;
  }
  g_walk.queue[index].acknowledged = 1;
}

bool ChooseRunning(int32_t run) {
  const CPlayerMobile* player = g_PlayerObject;
  bool running = run == -1 ? IsPointerOutsideWalkEllipse() : run != 0;
  if (GetBoolOption(u"AlwaysRun")) running = true;
  if (player && (player->movementMode & 2)) running = false;
  if (player && !player->IsDead() && player->stamina <= 1) running = false;
  return running;
}

uint8_t CurrentFacing() {
  if (g_walk.count > 0) return g_walk.queue[g_walk.count - 1].direction;
  return g_PlayerObject ? g_PlayerObject->direction & 7 : 0;
}

// Step 3 of a request: the next record; false when the queue is full.
WalkStepRecord& QueueRecord(int32_t d, int32_t z, bool running) {
  WalkStepRecord& r = g_walk.queue[g_walk.count];
  r = WalkStepRecord{};
  r.sequence = static_cast<uint8_t>(g_walk.nextSequence);
  r.running = running ? 1 : 0;
  r.previousFacing = CurrentFacing();
  r.sendTime = ClockNow();
  r.newZ = static_cast<int8_t>(z);
  r.falling = d == r.previousFacing && g_PlayerObject && g_PlayerObject->z - z >= 11;
  r.direction = static_cast<uint8_t>(d);
  ++g_walk.count;
  return r;
}

void AdvanceSequence() { g_walk.nextSequence = g_walk.nextSequence >= 255 ? 1 : g_walk.nextSequence + 1; }

int32_t StepFrameTotal(const CPlayerMobile* player) {
  const AnimInfoEntry e = GetAnimInfo(player->graphic & 0x3FFF);
  int32_t total = 0;
  if (player->layers[25] != nullptr || (player->movementMode & 1)) {
    total = (g_walk.running ? e.runFrames : e.walkFrames) / 2;
  } else if (g_walk.falling) {
    total = e.walkFrames + (g_walk.fallStart - g_walk.fallEnd) / 11 * 2;
  } else {
    total = g_walk.running ? e.runFrames : e.walkFrames;
  }
  // The bytes come from a data file and halving can reach 0.
  return std::max(total, 1);
}

void StopFollowingByPlayer() {
  CPlayerMobile* player = g_PlayerObject;
  if (!player || !player->following) return;
  player->following = 0;
  player->AddOverheadText("Stopped following.", 0, 3, 0, false);
}

}  // namespace

int32_t g_PlayerWalkFrame = 0;

// ---- z rules ----------------------------------------------------------------------------

bool CornersMostlyVertical(const int8_t* c) {
  return std::abs(c[1] - c[3]) >= std::abs(c[0] - c[2]);
}

int32_t CornerEdgeZ(const int8_t* c, int32_t d) {
  d &= 7;
  const int32_t i = d >> 1;
  if (d & 1) return c[(i + 1) & 3];
  return (c[i] + c[(i + 1) & 3]) >> 1;
}

int32_t CStretchedLandTile::GetTopZ() const {
  return CornersMostlyVertical(corners) ? (corners[0] + corners[2]) >> 1
                                        : (corners[1] + corners[3]) >> 1;
}
int32_t CStretchedLandTile::GetBottomZ() const {
  return *std::min_element(corners, corners + 4);
}
int32_t CStretchedLandTile::GetEdgeZ(int32_t d) const { return CornerEdgeZ(corners, d); }

int32_t InterpolatedLandZ(const int8_t* c, bool vertical, int32_t phase, int32_t d) {
  const int32_t centre = vertical ? (c[0] + c[2]) >> 1 : (c[1] + c[3]) >> 1;
  if (phase == 1) return (centre + CornerEdgeZ(c, d)) >> 1;
  if (phase == 2) return CornerEdgeZ(c, d);
  return centre;
}

// The player's class does not answer IsDead itself: the mobile rule is
// called directly.
static_assert(std::is_same_v<decltype(&CPlayerMobile::IsDead), bool (CMobile::*)() const>);

int32_t PlayerMovementMode() {
  const CPlayerMobile* p = g_PlayerObject;
  if (!p) return 0;
  if ((p->graphic & 0x3FFF) == 987 || p->CMobile::IsDead()) return 1;
  if (p->IsMounted() && p->layers[25]->graphic == 16051) return 3;
  return 0;
}

namespace {

// What the z-range walk makes of an object. The class of an object never
// changes, so it is worked out once (zClass 0 means not yet); the exact types
// whose shape rules are known here are read without a virtual call, every
// other class through its own overrides.
enum : uint8_t {
  kZUnknown = 0,
  kZSkip = kZClassWithoutRanges,  // effects, mobiles, and what is neither land nor a game object
  kZFlatLand,       // exactly CLandTile
  kZStretchedLand,  // exactly CStretchedLandTile
  kZOtherLand,
  kZTileStatic,  // a static or item whose flags and height are its tile data's
  kZOtherStatic,
};

template <class T>
constexpr bool kShapeIsTileData =
    std::is_same_v<decltype(&T::GetTileFlags), uint32_t (CStaticObject::*)() const> &&
    std::is_same_v<decltype(&T::GetHeight), int32_t (CStaticObject::*)() const>;
static_assert(kShapeIsTileData<CStaticObject> && kShapeIsTileData<CItem> &&
              kShapeIsTileData<CContainerItem> && kShapeIsTileData<CMapItem>);
static_assert(std::is_same_v<decltype(&CLandTile::GetTopZ), int32_t (CWorldObject::*)() const> &&
              std::is_same_v<decltype(&CLandTile::GetBottomZ), int32_t (CWorldObject::*)() const> &&
              std::is_same_v<decltype(&CLandTile::GetEdgeZ), int32_t (CWorldObject::*)(int32_t) const>);

uint8_t ClassifyForZ(const CWorldObject* e) {
  if (e->IsEffect()) return kZSkip;
  if (e->IsLand()) {
    const std::type_info& t = typeid(*e);
    if (t == typeid(CLandTile)) return kZFlatLand;
    if (t == typeid(CStretchedLandTile)) return kZStretchedLand;
    return kZOtherLand;
  }
  if (!e->IsGameObject() || e->IsMobile()) return kZSkip;
  const std::type_info& t = typeid(*e);
  if (t == typeid(CStaticObject) || t == typeid(CItem) || t == typeid(CContainerItem) ||
      t == typeid(CMapItem))
    return kZTileStatic;
  return kZOtherStatic;
}

uint8_t ZClassOf(CWorldObject* e) {
  if (e->zClass == kZUnknown) e->zClass = ClassifyForZ(e);
  return e->zClass;
}

// The edge z of a collected land record toward a direction.
int32_t LandEdgeZ(const CWorldObject* land, int32_t d) {
  if (land->zClass == kZFlatLand) return land->z;
  if (land->zClass == kZStretchedLand)
    return static_cast<const CStretchedLandTile*>(land)->CStretchedLandTile::GetEdgeZ(d);
  return land->GetEdgeZ(d);
}

// The tile data tables, looked up once per walk.
struct TileTables {
  const StaticTileEntry* statics = StaticTileTable();
  const LandTileEntry* lands = LandTileTable();
};

// The classes not read directly ask their overrides, out of the hot loop.
[[gnu::noinline]] void OverriddenLandZ(const CWorldObject* e, int16_t& bottom, int16_t& top) {
  bottom = static_cast<int16_t>(e->GetBottomZ());
  top = static_cast<int16_t>(e->GetTopZ());
}
[[gnu::noinline]] uint32_t OverriddenFlags(const CStaticObject* o) { return o->GetTileFlags(); }
[[gnu::noinline]] int32_t OverriddenHeight(const CStaticObject* o) { return o->GetHeight(); }

// The kind of a static or item with these tile flags; 0 when it has none.
inline uint16_t StaticKind(const CStaticObject* o, uint32_t flags, int32_t mode) {
  if (mode == 3) return (flags & 0x80) ? 6 : 0;
  uint16_t kind = 0;
  if (flags & 0x240) kind |= kSolid;
  if (!(flags & 0x40)) {
    if (flags & 0x200) kind |= kSurface;
    if (flags & 0x400) kind |= kBridge;
  }
  const int32_t g = o->graphic;
  if (mode == 1 && (g == 1682 || g == 1781 || g == 1782 || g == 2118 || g == 2163 ||
                    (o->IsDynamic() && o->IsItem() && static_cast<const CItem*>(o)->IsLiftable()) ||
                    (flags & 0x20000000u)))
    kind &= ~kSolid;
  if (((g >= 14662 && g <= 14692) || g == 130) && o->IsDynamic()) kind &= ~kSolid;
  return kind;
}

// The z range of a land tile or a game object; false when it has none.
[[gnu::always_inline]] inline bool MakeZRange(CWorldObject* e, int32_t mode,
                                              const TileTables& tables, ZRange& r) {
  const uint8_t zc = ZClassOf(e);
  if (zc == kZSkip) return false;
  if (zc == kZFlatLand || zc == kZStretchedLand || zc == kZOtherLand) {
    const auto* land = static_cast<const CLandTile*>(e);
    const int32_t g = static_cast<int32_t>(land->landGraphic & 0x3FFF);
    if (IsSkippedLand(g)) return false;
    const uint32_t flags = tables.lands[g].flags;
    if (mode == 3) r.kind = (flags & 0x80) ? 7 : 1;
    else r.kind = (flags & 0x40) ? 1 : 7;
    if (zc == kZFlatLand) {
      r.bottom = r.top = e->z;
    } else if (zc == kZStretchedLand) {
      const auto* s = static_cast<const CStretchedLandTile*>(e);
      r.bottom = static_cast<int16_t>(s->CStretchedLandTile::GetBottomZ());
      r.top = static_cast<int16_t>(s->CStretchedLandTile::GetTopZ());
    } else {
      OverriddenLandZ(e, r.bottom, r.top);
    }
    r.height = static_cast<int16_t>(r.top - r.bottom);
    r.object = e;
    return true;
  }
  const auto* o = static_cast<const CStaticObject*>(e);
  uint32_t flags = 0;
  int32_t height = 0;
  if (zc == kZTileStatic) {
    const int32_t tile = o->graphic + o->increment;
    if (tile >= 0 && tile < kTileEntries) {
      flags = tables.statics[tile].flags;
      height = tables.statics[tile].height;
    }
  } else {
    flags = OverriddenFlags(o);
  }
  const uint16_t kind = StaticKind(o, flags, mode);
  if (kind == 0) return false;
  if (zc != kZTileStatic) height = OverriddenHeight(o);
  // The top as CStaticObject::GetTopZ gives it, without a second lookup.
  r.kind = kind;
  r.bottom = o->z;
  r.top = static_cast<int16_t>(o->z + ((flags & 0x400) ? height / 2 : height));
  r.height = static_cast<int16_t>(height);
  r.object = o;
  return true;
}

// On the first facet other mobiles stand in the way too (not for a ghost,
// nor while the player's status says otherwise).
bool MobilesTakeZRanges(int32_t mode) {
  const CPlayerMobile* player = g_PlayerObject;
  return player && mode != 1 && !(player->statusFlags & 0x10) && GetCurrentFacet() == 0;
}

// Appends the ranges of the other mobiles on the tile to the n records there.
int32_t CollectMobileZRanges(ZRange* out, int32_t n, int32_t x, int32_t y, int32_t mode) {
  const CPlayerMobile* player = g_PlayerObject;
  for (CMobile* m = g_MobileListHead; m && n < kMaxZRanges; m = m->mobileNext) {
    if (m == player || m->x != x || m->y != y) continue;
    ZRange r{};
    if (mode == 0) {
      if (player->stamina == player->staminaMax || m->IsDead() || (m->statusFlags & 0x10))
        continue;
      r.kind = kSolid;
    }
    r.bottom = m->z;
    r.top = static_cast<int16_t>(m->z + 16);
    r.height = 16;
    out[n++] = r;
  }
  return n;
}

// What one range of the tile behind a step does to the z one can step from.
inline void TakeReachable(const ZRange& r, int32_t z, int32_t d, int32_t& low, int32_t& high) {
  if (r.object && r.object->zClass >= kZFlatLand && r.object->zClass <= kZOtherLand) {
    if (r.top <= z) {
      const int32_t edge = LandEdgeZ(r.object, d & 7);
      low = std::max(low, edge);
      high = std::max(high, edge);
    }
    return;
  }
  if ((r.kind & kSolid) && r.top <= z) low = std::max<int32_t>(low, r.top);
  if ((r.kind & kBridge) && r.top == z) {
    high = std::max<int32_t>(high, r.bottom + r.height);
    low = std::min<int32_t>(low, r.bottom);
  }
}

[[gnu::noinline]] void TakeReachableMobiles(int32_t n, int32_t x, int32_t y, int32_t z, int32_t d,
                                            int32_t mode, int32_t& low, int32_t& high) {
  ZRange records[kMaxZRanges];
  const int32_t end = CollectMobileZRanges(records, n, x, y, mode);
  for (int32_t i = n; i < end; ++i) TakeReachable(records[i], z, d, low, high);
}

}  // namespace

// Both walks below build each record in place; a record not taken may leave
// bytes in the slot after the last one, which nobody reads.
int32_t CollectZRanges(ZRange* out, int32_t x, int32_t y, int32_t mode) {
  int32_t n = 0;
  const TileTables tables;
  for (CWorldObject* e = TileCell(x, y); e && n < kMaxZRanges; e = e->cellNext)
    if (MakeZRange(e, mode, tables, out[n])) ++n;
  if (MobilesTakeZRanges(mode)) n = CollectMobileZRanges(out, n, x, y, mode);
  return n;
}

void FindReachableZ(int32_t& low, int32_t& high, int32_t x, int32_t y, int32_t z, int32_t d,
                    int32_t mode) {
  low = -128;
  high = z;
  const int32_t back = (d ^ 4) & 7;
  const int32_t bx = x + kUnit[back][0], by = y + kUnit[back][1];
  int32_t n = 0;
  const TileTables tables;
  ZRange r;
  for (CWorldObject* e = TileCell(bx, by); e && n < kMaxZRanges; e = e->cellNext) {
    if (!MakeZRange(e, mode, tables, r)) continue;
    ++n;
    TakeReachable(r, z, d, low, high);
  }
  if (MobilesTakeZRanges(mode)) TakeReachableMobiles(n, bx, by, z, d, mode, low, high);
  high += 2;
}

namespace {

// The step rule over records sorted by bottom, then height, and ended by the
// ceiling record at 128 (records[n]).
template <class Record>
[[gnu::always_inline]] inline bool ResolveSortedStepZ(const Record* records, int32_t n,
                                                      int32_t low, int32_t high, int32_t z,
                                                      int32_t& out) {
  if (z < low) z = low;
  int32_t best = 1000000;
  out = -128;
  int32_t floor = low, ceiling = -128;
  for (int32_t i = 0; i <= n; ++i) {
    const Record& s = records[i];
    if (!(s.kind & kSolid)) continue;
    if (s.bottom - floor >= 16) {
      for (int32_t j = i - 1; j >= 0; --j) {
        const Record& r = records[j];
        const bool surface = (r.kind & kSurface) != 0, bridge = (r.kind & kBridge) != 0;
        if (!surface && !bridge) continue;
        if (r.top < ceiling || s.bottom - r.top < 16) continue;
        if (!((surface && r.top <= high) || (bridge && r.bottom <= high))) continue;
        const int32_t distance = std::abs(r.top - z);
        if (distance < best) {
          best = distance;
          out = r.top;
        }
      }
    }
    floor = std::max<int32_t>(floor, s.top);
    ceiling = std::max<int32_t>(ceiling, s.top);
  }
  return out != -128;
}

// Insertion sort: a handful of records, and stable.
template <class Record>
[[gnu::always_inline]] inline void SortZRanges(Record* records, int32_t n) {
  for (int32_t i = 1; i < n; ++i) {
    const Record r = records[i];
    int32_t j = i;
    for (; j > 0 && (records[j - 1].bottom > r.bottom ||
                     (records[j - 1].bottom == r.bottom && records[j - 1].height > r.height));
         --j)
      records[j] = records[j - 1];
    records[j] = r;
  }
}

// The walk asked afresh: both tiles' cell lists and the mobiles.
bool StepZFromTheCells(int32_t x, int32_t y, int32_t z, int32_t d, int32_t mode, int32_t& out) {
  int32_t low = 0, high = 0;
  FindReachableZ(low, high, x, y, z, d, mode);
  ZRange records[kMaxZRanges + 1];
  const int32_t n = CollectZRanges(records, x, y, mode);
  return ResolveStepZ(records, n, low, high, z, out);
}

// ---- the kept ranges of each tile ----

// A tile's ranges in bottom, height order (the ceiling record last), as the
// step rule reads them.
struct SortedRange {
  uint16_t kind;
  int16_t bottom, top, height;
};
// A tile's ranges that can move the reachable z of a step from it, in cell
// order (the rule is not commutative); land keeps its edge z by direction.
struct ReachRange {
  uint16_t kind;
  int16_t bottom, top, height;
  uint16_t land;
  int16_t edge[8];
};
struct TileRanges {
  // The generation, times four, plus the movement mode (0..3); and the tile.
  uint64_t tag = 0;
  uint64_t tile = 0;
  int32_t count = 0;       // ranges of the cell list (the mobiles come on top)
  int32_t reachCount = 0;  // of those, the ones kept for the reach
  uint32_t sorted = 0, reach = 0;  // first record in the pools
};
inline uint64_t TileKey(int32_t x, int32_t y) {
  return uint64_t(uint32_t(x)) << 32 | uint32_t(y);
}
inline uint64_t RangesTag(int32_t mode) { return g_ZRangeGeneration << 2 | uint32_t(mode & 3); }

// Direct-mapped by the tile's cell: a step's two tiles are neighbours and
// never share a slot.
TileRanges g_tileRanges[kGridSize * kGridSize];
// The records of every slot filled in the current generation; emptied when
// the generation moves on (no slot of an older one is read again).
std::vector<SortedRange> g_sortedPool;
std::vector<ReachRange> g_reachPool;
uint64_t g_poolGeneration = 0;
// A slot can be filled again in the same generation (another mode, a
// wrapped twin): past this many records the pools start over.
constexpr size_t kPoolRecordCap = 1u << 16;
int32_t g_zRangeSuspended = 0;

[[gnu::noinline]] void FillTileRanges(TileRanges& t, int32_t x, int32_t y, int32_t mode) {
  if (g_poolGeneration != g_ZRangeGeneration || g_sortedPool.size() > kPoolRecordCap) {
    // Every slot filled before is of an older generation once this one
    // starts over: those records are never read again.
    if (g_poolGeneration == g_ZRangeGeneration) NoteZRangesChanged();
    g_sortedPool.clear();
    g_reachPool.clear();
    g_poolGeneration = g_ZRangeGeneration;
  }
  ZRange records[kMaxZRanges];
  int32_t n = 0;
  const TileTables tables;
  for (CWorldObject* e = TileCell(x, y); e && n < kMaxZRanges; e = e->cellNext)
    if (MakeZRange(e, mode, tables, records[n])) ++n;
  t.tag = RangesTag(mode);
  t.tile = TileKey(x, y);
  t.count = n;
  t.reach = static_cast<uint32_t>(g_reachPool.size());
  for (int32_t i = 0; i < n; ++i) {
    const ZRange& r = records[i];
    ReachRange k{r.kind, r.bottom, r.top, r.height, 0, {}};
    const CWorldObject* o = r.object;
    if (o && o->zClass >= kZFlatLand && o->zClass <= kZOtherLand) {
      k.land = 1;
      for (int32_t d = 0; d < 8; ++d) k.edge[d] = static_cast<int16_t>(LandEdgeZ(o, d));
    } else if (!(r.kind & (kSolid | kBridge))) {
      continue;
    }
    g_reachPool.push_back(k);
  }
  t.reachCount = static_cast<int32_t>(g_reachPool.size() - t.reach);
  t.sorted = static_cast<uint32_t>(g_sortedPool.size());
  for (int32_t i = 0; i < n; ++i)
    g_sortedPool.push_back({records[i].kind, records[i].bottom, records[i].top, records[i].height});
  SortZRanges(g_sortedPool.data() + t.sorted, n);
  g_sortedPool.push_back({kSolid, 128, 128, 128});
}

inline const TileRanges& RangesOfTile(int32_t x, int32_t y, int32_t mode) {
  TileRanges& t = g_tileRanges[((y & 63) << 6) | (x & 63)];
  if (t.tag != RangesTag(mode) || t.tile != TileKey(x, y)) FillTileRanges(t, x, y, mode);
  return t;
}

// The reachable z of a step from the kept ranges of the tile behind it.
inline void ReachFromKeptRanges(const TileRanges& from, int32_t z, int32_t d, int32_t& low,
                                int32_t& high) {
  const ReachRange* r = g_reachPool.data() + from.reach;
  const int32_t e = d & 7;
  for (const ReachRange* end = r + from.reachCount; r != end; ++r) {
    if (r->land) {
      if (r->top <= z) {
        low = std::max<int32_t>(low, r->edge[e]);
        high = std::max<int32_t>(high, r->edge[e]);
      }
      continue;
    }
    if ((r->kind & kSolid) && r->top <= z) low = std::max<int32_t>(low, r->top);
    if ((r->kind & kBridge) && r->top == z) {
      high = std::max<int32_t>(high, r->bottom + r->height);
      low = std::min<int32_t>(low, r->bottom);
    }
  }
}

// The first facet's other mobiles, asked afresh, on top of the kept ranges.
[[gnu::noinline]] bool StepZFromKeptRangesAndMobiles(int32_t x, int32_t y, int32_t z, int32_t d,
                                                     int32_t mode, int32_t& out) {
  const int32_t back = (d ^ 4) & 7;
  const int32_t bx = x + kUnit[back][0], by = y + kUnit[back][1];
  int32_t low = -128, high = z;
  {
    // Done with before the target's slot may fill (and grow the pools).
    const TileRanges& from = RangesOfTile(bx, by, mode);
    ReachFromKeptRanges(from, z, d, low, high);
    TakeReachableMobiles(from.count, bx, by, z, d, mode, low, high);
  }
  high += 2;
  const TileRanges& to = RangesOfTile(x, y, mode);
  const SortedRange* sorted = g_sortedPool.data() + to.sorted;
  // Mobiles on the tile go after the kept ranges; sorting the sorted ranges
  // with them appended gives the same stable order.
  ZRange work[kMaxZRanges + 1];
  const int32_t n = CollectMobileZRanges(work, to.count, x, y, mode);
  if (n == to.count) return ResolveSortedStepZ(sorted, to.count, low, high, z, out);
  for (int32_t i = 0; i < to.count; ++i)
    work[i] = ZRange{sorted[i].kind, sorted[i].bottom, sorted[i].top, sorted[i].height, nullptr};
  return ResolveStepZ(work, n, low, high, z, out);
}

inline bool StepZFromKeptRanges(int32_t x, int32_t y, int32_t z, int32_t d, int32_t mode,
                                int32_t& out) {
  const int32_t back = (d ^ 4) & 7;
  int32_t low = -128, high = z;
  // Done with before the target's slot may fill (and grow the pools).
  ReachFromKeptRanges(RangesOfTile(x + kUnit[back][0], y + kUnit[back][1], mode), z, d, low,
                      high);
  const TileRanges& to = RangesOfTile(x, y, mode);
  return ResolveSortedStepZ(g_sortedPool.data() + to.sorted, to.count, low, high + 2, z, out);
}

}  // namespace

uint64_t g_ZRangeGeneration = 1;

void SuspendZRangeCache() { ++g_zRangeSuspended; }
void ResumeZRangeCache() {
  if (g_zRangeSuspended > 0) --g_zRangeSuspended;
}

bool ResolveStepZ(ZRange* records, int32_t n, int32_t low, int32_t high, int32_t z,
                  int32_t& out) {
  SortZRanges(records, n);
  records[n] = ZRange{kSolid, 128, 128, 128, nullptr};
  return ResolveSortedStepZ(records, n, low, high, z, out);
}

bool FindStepZ(int32_t x, int32_t y, int32_t z, int32_t d, int32_t& out) {
  // While the player designs the house he stands in, the floor being built
  // may have no tiles yet: every step is open and keeps its height.
  if (HouseDesignManager* design = GetEnvironment().houseDesign;
      design && design->IsActiveForPlayer()) {
    out = z;
    return true;
  }
  const int32_t mode = PlayerMovementMode();
  if (g_zRangeSuspended) return StepZFromTheCells(x, y, z, d, mode, out);
  const bool ok = MobilesTakeZRanges(mode) ? StepZFromKeptRangesAndMobiles(x, y, z, d, mode, out)
                                           : StepZFromKeptRanges(x, y, z, d, mode, out);
#ifndef NDEBUG
  // Debug builds check every kept answer against the walk asked afresh: a
  // writer that changed a tile without moving the generation on stops here.
  int32_t fresh = 0;
  const bool freshOk = StepZFromTheCells(x, y, z, d, mode, fresh);
  if (freshOk != ok || fresh != out) {
    std::fprintf(stderr,
                 "FindStepZ: kept ranges of %d,%d (z %d, direction %d, mode %d) answer %d/%d, "
                 "the cells %d/%d: a change did not call NoteZRangesChanged\n",
                 x, y, z, d, mode, ok ? 1 : 0, out, freshOk ? 1 : 0, fresh);
    std::abort();
  }
#endif
  return ok;
}

bool CanMoveInDirection(int32_t& direction, int32_t& outZ, bool moving) {
  const int32_t d = direction & 7;
  direction = d;
  const uint8_t facing = CurrentFacing();
  if (!moving) return d != facing;
  int32_t x = g_WorldCentre.x, y = g_WorldCentre.y, z = g_WorldCentre.z;
  const bool wraps = g_WorldCentre.x < FacetWrapWidth();
  for (int32_t i = 0; i < g_walk.count; ++i) {
    const WalkStepRecord& r = g_walk.queue[i];
    if (r.direction != r.previousFacing || r.acknowledged) continue;
    x += kUnit[r.direction & 7][0];
    y += kUnit[r.direction & 7][1];
    z = r.newZ;
  }
  const auto target = [&](int32_t dir, int32_t& tx, int32_t& ty) {
    tx = x + kUnit[dir][0];
    ty = y + kUnit[dir][1];
    if (wraps && FacetWidth() > 0 && FacetHeight() > 0) {
      tx = (tx % FacetWidth() + FacetWidth()) % FacetWidth();
      ty = (ty % FacetHeight() + FacetHeight()) % FacetHeight();
    }
  };
  const auto open = [&](int32_t dir, int32_t& stepZ) {
    int32_t tx = 0, ty = 0;
    target(dir, tx, ty);
    return FindStepZ(tx, ty, z, dir, stepZ);
  };
  if ((d & 1) == 0) return open(d, outZ);
  // Directions wrap: the straight neighbours of 7 are 6 and 0.
  const int32_t left = (d + 7) & 7, right = (d + 1) & 7;
  int32_t zd = 0, zl = 0, zr = 0;
  const bool diagonal = open(d, zd), leftOpen = open(left, zl), rightOpen = open(right, zr);
  if (diagonal && leftOpen && rightOpen) {
    outZ = zd;
    return true;
  }
  if (rightOpen) {
    direction = right;
    outZ = zr;
    return true;
  }
  if (leftOpen) {
    direction = left;
    outZ = zl;
    return true;
  }
  outZ = z;
  return d != facing;
}

// ---- draw z ------------------------------------------------------------------------------

int32_t DrawZOnTile(int32_t x, int32_t y, int32_t z, int32_t d, int32_t phase, bool falling,
                    int32_t fallStart, int32_t fallEnd, int32_t passed, int32_t total) {
  d &= 7;
  for (CWorldObject* e = TileCell(x, y); e; e = e->cellNext) {
    if (!(e->IsLand() || (e->IsGameObject() && !e->IsMobile()))) continue;
    if (e->GetTopZ() != z) continue;
    if (e->IsLand()) {
      if (falling) return FallZ(fallStart, fallEnd, passed, total);
      if (!e->IsStretchedLand()) return e->z;
      const int8_t* c = static_cast<const CStretchedLandTile*>(e)->corners;
      return InterpolatedLandZ(c, CornersMostlyVertical(c), phase, d);
    }
    const auto* o = static_cast<const CStaticObject*>(e);
    const uint32_t flags = o->GetTileFlags();
    if (flags & 0x400) {
      const uint32_t bits = flags & 0xC0000000u;
      const int32_t up = bits == 0 ? 0 : bits == 0x40000000u ? 2 : bits == 0x80000000u ? 6 : 4;
      const int32_t k = (d - up) & 7;
      const int32_t r = o->z, t = o->GetHeight();
      if (k == 7 || k == 0 || k == 1) return phase == 1 ? r + t - t / 4 : phase == 2 ? r + t : r + t / 2;
      if (k == 3 || k == 4 || k == 5) return phase == 1 ? r + t / 4 : phase == 2 ? r : r + t / 2;
      return r + t / 2;
    }
    if (falling) return FallZ(fallStart, fallEnd, passed, total);
    return e->GetTopZ();
  }
  if (falling) return FallZ(fallStart, fallEnd, passed, total);
  return z;
}

int32_t CMobile::GetDrawZ() const {
  const int32_t total = GetStepFrames();
  const int32_t left = stepFramesLeft, done = total - left;
  const int32_t d = direction & 7;
  if (left <= 0) return DrawZOnTile(x, y, z, d, 0, false, 0, 0, 0, 1);
  if (left > total / 2)
    return DrawZOnTile(prevX, prevY, prevZ, d, done, falling != 0, prevZ, z, done, total);
  return DrawZOnTile(x, y, z, d ^ 4, left, falling != 0, prevZ, z, done, total);
}

int32_t CPlayerMobile::GetDrawZ() const {
  int32_t drawZ = z;
  int32_t tileX = x, tileY = y;
  const bool showing = g_walk.shown < g_walk.count && g_walk.frame > 0 && this == g_PlayerObject;
  if (showing && g_walk.frame >= 3) {
    const WalkStepRecord& r = g_walk.queue[g_walk.shown];
    const int32_t d = r.direction & 7;
    const bool move = r.direction == r.previousFacing;
    tileX = move ? x + kUnit[d][0] : x;
    tileY = move ? y + kUnit[d][1] : y;
    drawZ = DrawZOnTile(tileX, tileY, r.newZ, d ^ 4, 4 - g_walk.frame, g_walk.falling,
                        g_walk.fallStart, g_walk.fallEnd, g_walk.frame, g_walk.frameTotal);
  } else {
    const int32_t passed = showing ? g_walk.frame : 0;
    const int32_t d = showing ? g_walk.queue[g_walk.shown].direction & 7 : direction & 7;
    drawZ = DrawZOnTile(x, y, z, d, passed, showing && g_walk.falling, g_walk.fallStart,
                        g_walk.fallEnd, passed, g_walk.frameTotal);
  }
  return drawZ;
}

void FollowPlayerWithView() {
  CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  player->mobileDrawZ = player->GetDrawZ();
  // The player's tile sits at the middle of the game area, carried along by
  // the shown step.
  const int32_t scrollX = (player->x - player->y + FacetWidth()) * 22 -
                          (GetScreenHalfWidth() - 1) + g_walk.offsetX;
  const int32_t scrollY = (player->x + player->y) * 22 - player->mobileDrawZ * 4 -
                          (GetScreenHalfHeight() - 23) + g_walk.offsetY;
  // Tile-to-screen projections outside the draw (the quest arrow) count
  // columns from the same facet width as the scroll above.
  ViewProjectionOffset.columnOffset = FacetWidth();
  const WorldScreenPoint old = WorldViewCorner();
  if (old.x == scrollX && old.y == scrollY) return;
  SetWorldViewCorner(scrollX, scrollY);
  // What the view shows moves against its scroll: effects and weather keep
  // their place in the world.
  const int32_t dx = old.x - scrollX, dy = old.y - scrollY;
  ShiftWeatherParticles(dx, dy);
  ShiftMissileGumps(dx, dy);
  ViewManager* view = GetEnvironment().view;
  if (std::abs(dx) < GetScreenWidth() && std::abs(dy) < GetScreenHeight() / 2) {
    if (view) view->ScrollView(dx, dy);
  } else {
    RequestWorldViewRedraw();
  }
  if (view) view->RefreshWorldAnchoredGumps();
}

// ---- the queue ---------------------------------------------------------------------------

void WalkStep(int32_t directionPlusOne, int32_t run) {
  StopFollowingByPlayer();
  if (g_walk.shown < g_walk.count || g_walk.resyncPending) return;
  RequestMove(directionPlusOne, run, 1);
}

void WalkInDirection(int32_t directionPlusOne, uint32_t keyFlags, int32_t run) {
  StopFollowingByPlayer();
  if ((keyFlags & 0x40000000u) && (g_walk.shown < g_walk.count || g_walk.resyncPending)) return;
  RequestMove(directionPlusOne, run, 1);
}

void RequestMove(int32_t directionPlusOne, int32_t run, int32_t moving) {
  g_walk.lastMoveSeconds = platform::CalendarSeconds();
  CPlayerMobile* player = g_PlayerObject;
  if (g_walk.resyncPending || g_walk.count >= kWalkQueueSize || !GetMainConnection() || !player)
    return;
  int32_t d = (directionPlusOne - 1) & 7;
  int32_t z = 0;
  if (!CanMoveInDirection(d, z, moving != 0)) return;
  const WalkStepRecord& r = QueueRecord(d, moving ? z : player->z, ChooseRunning(run));
  PacketBuffer p;
  BuildMoveRequest(p, static_cast<uint8_t>(r.direction | (r.running ? 0x80 : 0)), r.sequence,
                   player->PopWalkKey());
  SendToMainConnection(p);
  ++g_walk.unacknowledged;
  AdvanceSequence();
  if (WindowManager* windows = GetEnvironment().windows)
    windows->CloseUnreachableContainerWindows(true);
}

void HandleWalkAck(uint8_t sequence) {
  if (g_walk.unacknowledged > 0) --g_walk.unacknowledged;
  AcknowledgeSequence(sequence);
}

void QueueServerStep(uint8_t direction) {
  g_walk.lastMoveSeconds = platform::CalendarSeconds();
  if (g_walk.resyncPending) return;
  if (g_walk.count >= kWalkQueueSize) {
    // The resynchronisation empties the queue; the forced step goes on.
    Resynchronise();
  }
  if (!GetMainConnection() || !g_PlayerObject) return;
  int32_t d = direction & 7;
  int32_t z = 0;
  if (!CanMoveInDirection(d, z, true)) return;
  const uint8_t sequence = QueueRecord(d, z, ChooseRunning(-1)).sequence;
  AdvanceSequence();
  AcknowledgeSequence(sequence);
}

void ResetWalkQueue(int32_t sequence, int32_t x, int32_t y, int32_t z) {
  g_walk.unacknowledged = 0;
  g_walk.frame = 0;
  g_walk.nextSequence = 0;
  g_walk.count = 0;
  g_walk.shown = 0;
  g_walk.offsetX = g_walk.offsetY = 0;
  g_walk.resyncPending = false;
  g_walk.falling = false;
  for (WalkStepRecord& r : g_walk.queue) r = WalkStepRecord{};
  CPlayerMobile* player = g_PlayerObject;
  if (player) player->UnlinkFromGrid();
  if (sequence == -1 || x == -1) {
    if (player) {
      player->x = static_cast<int16_t>(g_WorldCentre.x);
      player->y = static_cast<int16_t>(g_WorldCentre.y);
    }
  } else {
    SetPlayerPosition(x, y, z, GetStoredAreaKey());
    if (player) {
      player->x = static_cast<int16_t>(x);
      player->y = static_cast<int16_t>(y);
      player->z = static_cast<int16_t>(z);
    }
  }
  if (!player) return;
  if (!player->notPlaced) player->LinkIntoGrid();
  RequestWorldViewRedraw();
  FollowPlayerWithView();
  UpdateRoofCutoff();
}

void ResetWalkState() {
  g_PlayerWalkFrame = 0;
  g_walk.count = 0;
  g_walk.shown = 0;
  g_walk.frame = 0;
  g_walk.nextSequence = 0;
  g_walk.unacknowledged = 0;
  g_walk.resyncPending = false;
  g_walk.resyncSent = false;
  g_walk.falling = false;
  g_walk.offsetX = g_walk.offsetY = 0;
}

void ClearWalkState() {
  g_walk = WalkState{};
  g_PlayerWalkFrame = 0;
}

void UpdatePlayerWalk() {
  if (ViewManager* view = GetEnvironment().view; view && view->IsDeathScreenShown()) return;
  CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  const bool waiting = g_walk.shown < g_walk.count;
  if (waiting && g_walk.frame == 0 && g_walk.queue[g_walk.shown].falling && !g_walk.falling) {
    g_walk.falling = true;
    g_walk.fallStart = player->z;
    g_walk.fallEnd = g_walk.queue[g_walk.shown].newZ;
  }
  if (player->placed) {
    if (g_walk.count == 0 && !player->standing) {
      player->standing = 1;
      player->walkFrame = 3;
      player->UnlinkFromGrid();
      player->LinkIntoGrid();
    } else if (g_walk.count > 0 && player->standing) {
      player->standing = 0;
      player->UnlinkFromGrid();
      player->LinkIntoGrid();
    }
  }
  const int16_t oldX = player->x, oldY = player->y, oldZ = player->z;
  bool unlinked = false;
  if (waiting && (!g_walk.followByServer || g_walk.queue[g_walk.shown].acknowledged)) {
    player->StopAnimation();
    if (ViewManager* view = GetEnvironment().view) view->InvalidateObjectLight(player);
    const bool wasPlaced = player->placed != 0;
    player->UnlinkFromGrid();
    unlinked = wasPlaced;
    player->lastActivity = ClockNow();
    ++g_PlayerWalkFrame;
    ++g_walk.frame;
    g_walk.frameTotal = StepFrameTotal(player);
    const WalkStepRecord r = g_walk.queue[g_walk.shown];
    const bool turn = r.direction != r.previousFacing;
    if (turn || g_walk.frame >= g_walk.frameTotal) {
      const int32_t drop = g_walk.fallStart - g_walk.fallEnd;
      if (g_walk.falling && drop >= 22 && !player->IsDead()) {
        player->AddOverheadText("ouch!", PlayerSpeechStyle.hue, PlayerSpeechStyle.font, 0,
                                false);
        const int32_t body = player->graphic & 0x3FFF;
        const int32_t base = body == 401 || body == 606 ? 331 : 340;
        const int16_t position[3] = {player->x, player->y, player->z};
        PlaySoundAt(base + RandomBelow(5), position, 1.0f, 0, 0, 1);
      }
      g_walk.frame = 0;
      g_walk.falling = false;
      g_walk.running = r.running;
      player->direction = r.direction;
      if (!turn) {
        player->x = static_cast<int16_t>(player->x + kUnit[r.direction & 7][0]);
        player->y = static_cast<int16_t>(player->y + kUnit[r.direction & 7][1]);
        player->z = r.newZ;
      }
      if (r.acknowledged) {
        RemoveRecord(g_walk.shown);
        if (WindowManager* windows = GetEnvironment().windows)
          windows->CloseUnreachableContainerWindows(false);
      } else {
        ++g_walk.shown;
      }
    }
  }
  // The offset of the shown step, truncated toward zero.
  g_walk.offsetX = g_walk.offsetY = 0;
  if (g_walk.frame > 0 && g_walk.shown < g_walk.count) {
    const int32_t f = g_walk.frame, n = g_walk.frameTotal;
    static constexpr int32_t kStep[8][2] = {{22, -22}, {44, 0},  {22, 22},  {0, 44},
                                            {-22, 22}, {-44, 0}, {-22, -22}, {0, -44}};
    const int32_t d = g_walk.queue[g_walk.shown].direction & 7;
    g_walk.offsetX = kStep[d][0] * f / n;
    g_walk.offsetY = kStep[d][1] * f / n;
  }
  FollowPlayerWithView();
  if (unlinked) player->LinkIntoGrid();
  if (player->x != oldX || player->y != oldY || player->z != oldZ) {
    UpdateRoofCutoff();
    // A step may change the floor the designer works on.
    HouseDesignManager* design = GetEnvironment().houseDesign;
    if (design && design->IsActiveForPlayer()) {
      design->UpdatePreviewVisibility();
      design->RefreshWindow();
    }
  }
}

void StartPathfindTo(int32_t x, int32_t y, int32_t z) {
  if (--g_walk.pathCounter != 1) return;
  g_walk.pathCounter = 20;
  CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d", x, y, z);
  player->AddOverheadText(text, 0, 0, 0, false);
  FreeFollowPath();
  PathNode* goal =
      FindPath(g_WorldCentre.x, g_WorldCentre.y, g_WorldCentre.z, x, y, z, 500, 1);
  if (!goal) return;
  ClaimPathNodes();
  StartFollowPath(goal, player->direction);
  std::snprintf(text, sizeof text, "Pathfinding to %d, %d, %d.", x, y, z);
  player->AddOverheadText(text, 0, 0, 0, false);
}

bool IsPlayerStepInProgress() { return g_walk.shown < g_walk.count && g_walk.frame > 0; }
bool IsMoveRequestPending() { return g_walk.unacknowledged > 0; }
int64_t LastMoveRequestSeconds() { return g_walk.lastMoveSeconds; }
// A player update places the player itself: no fall of the old step goes on.
void ClearPendingStepFlag() { g_walk.falling = false; }
void ClearResyncSentFlag() { g_walk.resyncSent = false; }
void SetFollowedByServer(bool on) { g_walk.followByServer = on; }

int32_t WalkQueueCount() { return g_walk.count; }
const WalkStepRecord& WalkQueueAt(int32_t index) {
  return g_walk.queue[std::clamp(index, 0, kWalkQueueSize - 1)];
}
int32_t WalkShownIndex() { return g_walk.shown; }
bool IsPlayerShownRunning() { return g_walk.running != 0; }
int32_t NextWalkSequence() { return g_walk.nextSequence; }
bool IsWalkResyncPending() { return g_walk.resyncPending; }
int32_t UnacknowledgedWalkCount() { return g_walk.unacknowledged; }
void GetPlayerStepOffset(int32_t& x, int32_t& y) {
  x = g_walk.offsetX;
  y = g_walk.offsetY;
}

