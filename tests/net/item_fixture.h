// The world model, the gump system and a tile-data fixture for the item
// and status packet tests: graphic 0x0E75 is a container (and a surface
// 6 high), 0x14EB a map.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/options.h"
#include "handlers/packet_handlers.h"
#include "net/status_record.h"
#include "platform/display.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"
#include "world/spells.h"
#include "ui/factory.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace itemtest {

using namespace worldtest;

inline constexpr uint16_t kContainerGraphic = 0x0E75;
inline constexpr uint16_t kMapGraphic = 0x14EB;
inline constexpr uint16_t kPlainGraphic = 0x0EED;

// A window that answers one kind query and remembers its request.
class KindGump : public CGump {
 public:
  enum Kind { kPlain, kContainer, kShop, kSpellbook, kStatus, kRadar };
  KindGump(Kind k, CWorldObject* object, int32_t art = 0)
      : CGump(0, 0, 0, object, 1, 20, 20), kind(k), artId(art) {}
  bool IsContainerGump() const override { return kind == kContainer; }
  bool IsShopGump() const override { return kind == kShop; }
  bool IsSpellbookGump() const override { return kind == kSpellbook; }
  bool IsRadarGump() const override { return kind == kRadar; }
  Kind kind;
  int32_t artId;
};

// Windows the factory made: "row:serial:art".
inline std::vector<std::string> g_Made;
inline uint32_t SerialOf(const CWorldObject* o) { return o ? o->serial : 0; }
template <int Row, KindGump::Kind K>
CGump* MakeWindow(const GumpCreateRequest& r) {
  g_Made.push_back(std::to_string(Row) + ":" + std::to_string(SerialOf(r.object)) + ":" +
                   std::to_string(r.artId));
  auto* g = new KindGump(K, r.object, r.artId);
  if (K == KindGump::kContainer && r.object) r.object->openContainerGump = g;
  if (K == KindGump::kRadar) RadarWindowGump = g;
  return g;
}

// A spellbook item of an ordinary book graphic.
class TestSpellbook : public CSpellbook {
 public:
  TestSpellbook(uint32_t serial) : CSpellbook(serial, 0x0EFA, 0) {}
};

class ItemPacketTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
    InitGumpSystem();
    testdata::TileDataWriter tiles;
    testdata::StaticTileRecord container, map;
    // The container is a surface too, so that its place reaches the step
    // heights: a handler that moves one without saying so meets the
    // teardown's check.
    container.flags = 0x200000u | 0x200u;
    container.height = 6;
    map.flags = 0x100000u;
    tiles.SetStatic(kContainerGraphic, container);
    tiles.SetStatic(kMapGraphic, map);
    ParseTileData(tiles.Bytes());
    g_Made.clear();
    RegisterGumpCreator(GumpFactoryRow::kContainer, &MakeWindow<9, KindGump::kContainer>);
    RegisterGumpCreator(GumpFactoryRow::kPaperdoll, &MakeWindow<10, KindGump::kPlain>);
    RegisterGumpCreator(GumpFactoryRow::kShop, &MakeWindow<48, KindGump::kShop>);
    RegisterGumpCreator(GumpFactoryRow::kRadar, &MakeWindow<5010, KindGump::kRadar>);
    g_PickedUpItem = PickedUpItemState{};
    g_DropPending = false;
    g_BulkContentsFlag = false;
    g_StatusRecord = StatusRecord{};
    // Setting up the gump system may already have asked for a redraw.
  }
  void TearDown() override {
    CheckKeptAnswers();
    ShutdownGumpSystem();
    ClearGumpFactoryRegistrations();
    g_PickedUpItem = PickedUpItemState{};
    g_DropPending = false;
    WorldTest::TearDown();
  }

  static CContainerItem* MakeContainer(uint32_t serial, int16_t x = kCentreX + 1,
                                       int16_t y = kCentreY) {
    auto* c = new CContainerItem(serial, kContainerGraphic, 0);
    c->PlaceAt({x, y, 0});
    return c;
  }
  static CMobile* MakeMobile(uint32_t serial, int16_t x = kCentreX + 2, int16_t y = kCentreY) {
    auto* m = new CMobile(serial, 400, 0);
    m->PlaceAt({x, y, 0});
    return m;
  }
  static int TopLevelCount() {
    int n = 0;
    for (CGump* g = g_TopLevelHead; g; g = g->next) ++n;
    return n;
  }
};

// One 0x25 / 0x3C entry.
inline Body& ContainerEntry(Body& b, uint32_t serial, uint16_t graphic, uint16_t amount,
                            uint16_t x, uint16_t y, uint32_t container, uint16_t hue) {
  return b.u32(serial).u16(graphic).u8(0).u16(amount).u16(x).u16(y).u32(container).u16(hue);
}

}  // namespace itemtest
