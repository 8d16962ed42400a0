// A clean world for each test: an empty grid whose window sits around a
// fixed centre, a fake clock, empty tile data and no objects left behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/packets.h"

#include "core/clock.h"
#include "world/cell_grid.h"
#include "world/pathfind.h"
#include "world/walk.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace worldtest {

inline uint32_t g_now = 100000;
inline uint32_t FakeNow() { return g_now; }

// ---- the kept answers behind a writer's notes ---------------------------------
// The step heights FindStepZ keeps per tile and the per-tick walk's idle
// marks are answers taken before a change; every writer of a tile, a static,
// an item's place or the tile data tells them so (NoteZRangesChanged,
// CItem::NoteMoved), and the debug builds cross-check each kept answer
// against a fresh one and stop on a difference. Those checks see a writer
// only when an answer was taken before it wrote and is asked after: the
// client's walk and tick do both all the time, a handler test neither.
// KeepAnswers() takes them as a tick between two packets would (Packet()
// calls it, just before the handler the packet is for runs);
// CheckKeptAnswers() asks the step heights again around every object the
// case touched, checks the walk's skip and runs a world tick (a packet test
// calls it first in its teardown, while its data is still there).

// The step rule from the collected ranges, with nothing kept between calls.
inline bool FreshStepZ(int32_t x, int32_t y, int32_t z, int32_t d, int32_t& out) {
  const int32_t mode = PlayerMovementMode();
  int32_t low = 0, high = 0;
  FindReachableZ(low, high, x, y, z, d, mode);
  ZRange records[kMaxZRanges + 1];
  const int32_t n = CollectZRanges(records, x, y, mode);
  return ResolveStepZ(records, n, low, high, z, out);
}

struct KeptTile {
  int32_t x, y, z;
  auto operator<=>(const KeptTile&) const = default;
};
// A land tile as the step rule reads it.
struct KeptLand {
  const CWorldObject* tile;
  int32_t x, y, z, top, bottom;
  auto operator<=>(const KeptLand&) const = default;
};
struct KeptAnswers {
  bool taken = false;
  // Where the objects other than land stood, and the land, when last taken.
  std::set<KeptTile> objects;
  std::set<KeptLand> land;
  // The walk's judgement: an item skipped as idle is judged again only when
  // the centre or the range changes.
  int32_t centreX = 0, centreY = 0, range = 0;
};
inline KeptAnswers g_KeptAnswers;

inline int32_t WalkRange() { return g_PlayerObject ? g_PlayerObject->GetUpdateRange() : 18; }

// Every object of the cell grid, land and the rest apart.
inline void ListGrid(std::set<KeptTile>& objects, std::set<KeptLand>& land) {
  for (int32_t cy = 0; cy < 64; ++cy)
    for (int32_t cx = 0; cx < 64; ++cx)
      for (const CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) {
        if (e->IsLand()) land.insert({e, e->x, e->y, e->z, e->GetTopZ(), e->GetBottomZ()});
        else objects.insert({e->x, e->y, e->z});
      }
}

inline void KeepAnswers() {
  KeptAnswers& k = g_KeptAnswers;
  k = KeptAnswers{};
  k.taken = true;
  ListGrid(k.objects, k.land);
  // One step onto each tile keeps its ranges and those of the tile behind.
  std::set<std::pair<int32_t, int32_t>> tiles;
  for (const KeptTile& t : k.objects) tiles.insert({t.x, t.y});
  for (const KeptLand& t : k.land) tiles.insert({t.x, t.y});
  for (const auto& [x, y] : tiles) {
    int32_t out = 0;
    FindStepZ(x, y, 0, 0, out);
  }
  // What the walk of a tick leaves idle: every item it keeps.
  k.centreX = g_WorldCentre.x;
  k.centreY = g_WorldCentre.y;
  k.range = WalkRange();
  for (CItem* o : DynamicObjects())
    if (!o->IsMobileKind() && (o->parent || o->IsWithinRangeOf(k.range, k.centreX, k.centreY)))
      o->NoteIdle();
}

// The step heights onto and off every tile an object stood on when the
// answers were taken or stands on now, and every tile whose land changed,
// from every side at each height seen there; each asked afresh first.
inline void CheckKeptAnswers() {
  KeptAnswers& k = g_KeptAnswers;
  if (!k.taken) return;
  std::set<KeptTile> objects;
  std::set<KeptLand> land;
  ListGrid(objects, land);
  std::set<KeptTile> asked = objects;
  asked.insert(k.objects.begin(), k.objects.end());
  std::vector<KeptLand> changed;
  std::set_symmetric_difference(land.begin(), land.end(), k.land.begin(), k.land.end(),
                                std::back_inserter(changed));
  for (const KeptLand& t : changed) asked.insert({t.x, t.y, t.top});
  // The heights on each tile: 0, its objects' own and one step's climb
  // above each.
  std::map<std::pair<int32_t, int32_t>, std::set<int32_t>> heights;
  for (const KeptTile& t : asked) {
    std::set<int32_t>& h = heights[{t.x, t.y}];
    h.insert({0, t.z, t.z + 2});
  }
  constexpr int32_t kUnit[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  auto ask = [](int32_t x, int32_t y, int32_t z, int32_t d) {
    int32_t want = 0, got = 0;
    const bool wantOk = FreshStepZ(x, y, z, d, want);
    const bool gotOk = FindStepZ(x, y, z, d, got);
    EXPECT_TRUE(gotOk == wantOk && (!gotOk || got == want))
        << "the kept step onto " << x << "," << y << " from z " << z << " direction " << d
        << " answers " << gotOk << "/" << got << ", the cells " << wantOk << "/" << want
        << ": a writer did not call NoteZRangesChanged";
  };
  for (const auto& [tile, zs] : heights)
    for (int32_t z : zs)
      if (z >= -128 && z <= 127)
        for (int32_t d = 0; d < 8; ++d) {
          ask(tile.first, tile.second, z, d);  // onto the tile
          ask(tile.first + kUnit[d][0], tile.second + kUnit[d][1], z, d);  // off it
        }
  // An item the walk skips as idle must still be within range or held.
  if (g_WorldCentre.x == k.centreX && g_WorldCentre.y == k.centreY && WalkRange() == k.range) {
    for (CItem* o : DynamicObjects()) {
      EXPECT_TRUE(DynamicObjectWalk::Visits(o) || o->parent ||
                  o->IsWithinRangeOf(k.range, k.centreX, k.centreY))
          << "item " << std::hex << o->serial << " left the range without NoteMoved";
    }
  }
  k = KeptAnswers{};
  TickWorldObjects();
}

class WorldTest : public ::testing::Test {
 protected:
  static constexpr int32_t kCentreX = 1000, kCentreY = 1000;

  void SetUp() override {
    savedClock_ = g_ClockFn;
    g_KeptAnswers = KeptAnswers{};
    g_now = 100000;
    g_ClockFn = &FakeNow;
    FreeTileData();
    InitTerrainModule();
    ResetWalkState();
    ResetMapBlockCheck();
    ClearCellGrid();
    // The view follows the player: each test starts from the same scroll.
    ViewProjectionOffset = ViewProjection{};
    MoveCentre(kCentreX, kCentreY);
  }
  void TearDown() override {
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    // Anything left (tests may hold unplaced objects) goes too.
    while (g_DynamicListHead) g_DynamicListHead->Release();
    ClearDeathRemap();
    ClearSavedOverheadTexts();
    FreeTileData();
    ClearCellGrid();
    FreePathNodes();
    InitTerrainModule();
    ResetWalkState();
    ResetMapBlockCheck();
    g_PlayerSerial = 0;
    GlobalLightLevel = PersonalLightLevel = 0;
    ViewProjectionOffset = ViewProjection{};
    g_ClockFn = savedClock_;
  }

  static void MoveCentre(int32_t x, int32_t y) {
    g_WorldCentre = {x, y, 0};
    ScrollCellGrid();
  }
  static CPlayerMobile* MakePlayer(uint32_t serial = 0x1000) {
    g_PlayerSerial = serial;
    CreatePlayerObject();
    g_PlayerObject->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
    return g_PlayerObject;
  }
  // Serial with bit 30: an item.
  static uint32_t ItemSerial(uint32_t n) { return 0x40000000u | n; }
  static void Advance(uint32_t ms) { g_now += ms; }

 private:
  ClockFn savedClock_ = nullptr;
};

// The objects of a cell list, head to tail.
inline std::vector<CWorldObject*> CellList(int32_t x, int32_t y) {
  std::vector<CWorldObject*> out;
  for (CWorldObject* e = CellHead(x & 63, y & 63); e; e = e->cellNext) out.push_back(e);
  return out;
}

using Bytes = std::vector<uint8_t>;

// A server packet body, field by field (big-endian).
struct Body {
  Bytes b;
  Body& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Body& u16(uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Body& u32(uint32_t v) {
    u16(static_cast<uint16_t>(v >> 16));
    return u16(static_cast<uint16_t>(v));
  }
};

// The packet as framing hands it over: a variable length in host order.
// Built just before its handler runs, so the answers a tick would have
// taken since the last packet are taken here.
inline Bytes Packet(uint8_t id, const Body& body) {
  KeepAnswers();
  Bytes p{id};
  if (IsVariableLengthPacket(id)) {
    p.resize(3);
    StoreHostU16(p.data() + 1, static_cast<uint16_t>(body.b.size() + 3));
  }
  p.insert(p.end(), body.b.begin(), body.b.end());
  return p;
}


}  // namespace worldtest
