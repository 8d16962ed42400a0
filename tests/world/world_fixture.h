// A clean world for each test: an empty grid whose window sits around a
// fixed centre, a fake clock, empty tile data and no objects left behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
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

class WorldTest : public ::testing::Test {
 protected:
  static constexpr int32_t kCentreX = 1000, kCentreY = 1000;

  void SetUp() override {
    savedClock_ = g_ClockFn;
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
inline Bytes Packet(uint8_t id, const Body& body) {
  Bytes p{id};
  if (IsVariableLengthPacket(id)) {
    p.resize(3);
    StoreHostU16(p.data() + 1, static_cast<uint16_t>(body.b.size() + 3));
  }
  p.insert(p.end(), body.b.begin(), body.b.end());
  return p;
}


}  // namespace worldtest
