// A custom house and the extended command against the scripted shard in
// the game phase: the shard places the player and a house, asks for the
// design by revision, sends it as planes, and the client's replies arrive
// byte for byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/options.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "world/multi.h"
#include "world/multicache.h"
#include "world/player.h"
#include "world/properties.h"
#include "world/targeting.h"
#include "world/terrain.h"
#include "world/world_objects.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPlayer = 0x00001234, kHouse = 0x40000500, kSword = 0x40000600;

struct Body {
  Bytes b;
  Body& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Body& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
  Body& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
  Body& bytes(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};
// A server packet as it goes on the wire (a variable length big-endian).
Bytes Wire(uint8_t id, const Body& body) {
  Bytes p{id};
  if (IsVariableLengthPacket(id)) {
    const size_t n = body.b.size() + 3;
    p.push_back(uint8_t(n >> 8));
    p.push_back(uint8_t(n));
  }
  p.insert(p.end(), body.b.begin(), body.b.end());
  return p;
}
Bytes BF(uint16_t sub, const Body& fields) {
  return Wire(0xBF, Body().u16(sub).bytes(fields.b));
}
Bytes Plane(uint8_t kind, uint8_t level, const Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(size);
  compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9);
  packed.resize(size);
  Bytes out{uint8_t(kind << 4 | level), uint8_t(plain.size()), uint8_t(packed.size()),
            uint8_t((plain.size() >> 8) << 4 | (packed.size() >> 8 & 0x0F))};
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

class HouseShardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    g_Config.showTips = false;
    SetIntOption(u"HouseCacheSize", 300);
    CMulticache::Clear();
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
    SetCharacterListFlags(1u << 5);
    // Multi 0: footprint x -1..1, y 0..2.
    ASSERT_TRUE(testsupport::WriteMultiFiles(dir_.File("multi.idx"), dir_.File("multi.mul"),
                                             {{{500, 0, 0, 0, 1}, {600, -1, 0, 0, 1},
                                               {601, 1, 2, 0, 1}}}));
    ASSERT_TRUE(MapDataFile(kSlotMultiIdx, dir_.File("multi.idx").c_str()));
    ASSERT_TRUE(MapDataFile(kSlotMulti, dir_.File("multi.mul").c_str()));
  }
  void TearDown() override {
    CMulticache::Clear();
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
    g_PropertyRequestProtocol = 0;
    SetCharacterListFlags(0);
    TargetSerialListA().clear();
    MapDataFile(kSlotMultiIdx, nullptr);
    MapDataFile(kSlotMulti, nullptr);
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  // The client's 0xBF packets of one sub-command.
  static std::vector<Bytes> Extended(const shard::GameShardLink& link, uint8_t sub) {
    std::vector<Bytes> out;
    for (const Bytes& p : link.Received(0xBF))
      if (p.size() >= 5 && p[3] == 0 && p[4] == sub) out.push_back(p);
    return out;
  }
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
};

TEST_F(HouseShardTest, DesignRevisionsPlanesAndReplies) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(kPlayer);
  shard::GameShardLink* links[] = {&link};
  ShardEntry* entry = g_ShardList.back();
  auto pumpUntil = [&](const std::function<bool()>& done) {
    return shard::PumpAllUntil(links, done);
  };

  ASSERT_TRUE(pumpUntil([&] { return link.Shard().Seed().has_value(); }));

  // 1. The player is placed, then the house comes (multi 0).
  link.Shard().Send(Wire(0x1B, Body().u32(kPlayer).u32(0).u16(400).u16(2000).u16(2100).u16(0)
                                   .u8(4).u8(0).u32(0).u16(0).u16(0).u16(6144).u16(4096)
                                   .u32(0).u16(0)));
  link.Shard().Send(Wire(0x1A, Body().u32(kHouse).u16(0x4000).u16(2004).u16(2100).u8(0)));
  ASSERT_TRUE(pumpUntil([&] { return FindObjectBySerial(kHouse) != nullptr; }));
  CItem* house = FindObjectBySerial(kHouse);
  ASSERT_NE(house->multiComponents, nullptr);
  EXPECT_EQ(house->multiComponents->Count(), 2);

  // 2. Walk keys, a facet, and a facet the client does not know.
  link.Shard().Send(BF(0x01, Body().u32(71).u32(72).u32(73).u32(74).u32(75)));
  link.Shard().Send(BF(0x08, Body().u8(2)));
  ASSERT_TRUE(pumpUntil([&] { return GetCurrentFacet() == 2; }));
  EXPECT_EQ(std::vector<uint32_t>(g_PlayerObject->walkKeys, g_PlayerObject->walkKeys + 5),
            (std::vector<uint32_t>{71, 72, 73, 74, 75}));
  EXPECT_EQ(GetTerrainFacet(), 2);
  link.Shard().Send(BF(0x08, Body().u8(9)));
  link.Shard().Send(BF(0x26, Body().u8(2)));
  ASSERT_TRUE(pumpUntil([&] { return g_PlayerObject->movementMode == 2; }));
  EXPECT_EQ(GetCurrentFacet(), 2);
  EXPECT_EQ(entry->facet, 0);

  // 3. A revision the cache does not hold: the client asks for the design.
  link.Shard().Send(BF(0x1D, Body().u32(kHouse).u32(7)));
  ASSERT_TRUE(pumpUntil([&] { return Extended(link, 0x1E).size() == 1; }));
  EXPECT_EQ(Extended(link, 0x1E)[0], (Bytes{0xBF, 0x00, 0x09, 0x00, 0x1E, 0x40, 0x00, 0x05, 0x00}));

  // 4. The design as planes: a grid of level 1 and a kind-1 plane of level 2,
  // with the reply flag. Level 1's grid starts at (min x + 1, min y + 1) and
  // runs to max y: two cells a column.
  const Bytes grid{0x00, 0x10, 0x00, 0x00, 0x00, 0x11, 0x00, 0x12};
  const Bytes records{0x00, 0x20, 0xFF, 0x01};
  Body planes;
  planes.u8(2).bytes(Plane(2, 1, grid)).bytes(Plane(1, 2, records));
  link.Shard().Send(Wire(0xD8, Body().u8(3).u8(1).u32(kHouse).u32(7).u16(10)
                                   .u16(uint16_t(planes.b.size())).bytes(planes.b)));
  ASSERT_TRUE(pumpUntil([&] { return link.Count(0xD7) == 1; }));
  EXPECT_EQ(link.Received(0xD7)[0], (Bytes{0xD7, 0x00, 0x0A, 0x00, 0x00, 0x12, 0x34, 0x00, 0x0F, 0x0A}));
  const CHouseDesign* design = CMulticache::Find(kHouse);
  ASSERT_NE(design, nullptr);
  EXPECT_EQ(design->revision, 7u);
  const std::vector<HouseDesignComponent> expected{
      {1, 0, 0, 0, 0}, {0x10, 0, 0, 1, 7}, {0x11, 0, 1, 1, 7}, {0x12, 0, 1, 2, 7},
      {0x20, 0, -1, 1, 27}};
  EXPECT_EQ(design->components, expected);
  // The house stands with them.
  std::vector<HouseDesignComponent> standing;
  for (const MultiComponentNode* n = house->multiComponents->head; n; n = n->next) {
    standing.push_back({n->object->graphic, 0, n->dx, n->dy, n->dz});
    EXPECT_EQ(n->object->x, 2004 + n->dx);
  }
  EXPECT_EQ(standing, std::vector<HouseDesignComponent>(expected.begin() + 1, expected.end()));

  // 5. The same revision again: the design is applied and nothing is sent.
  link.Shard().Send(BF(0x1D, Body().u32(kHouse).u32(7)));
  link.Shard().Send(BF(0x26, Body().u8(0)));
  ASSERT_TRUE(pumpUntil([&] { return g_PlayerObject->movementMode == 0; }));
  shard::PumpAllUntil(links, [] { return false; }, 40);
  EXPECT_EQ(Extended(link, 0x1E).size(), 1u);
  EXPECT_EQ(house->multiComponents->Count(), 4);

  // 6. Properties, object flags and serial list A.
  CreateItem(kSword, 0x0F5E, 0)->PlaceAt({2001, 2100, 0});
  link.Shard().Send(Wire(0xDC, Body().u32(kSword).u32(3)));
  ASSERT_TRUE(pumpUntil([&] { return PendingPropertyRequests().count(kSword) == 1; }));
  EXPECT_EQ(g_PropertyRequestProtocol, 1);
  Body line;
  line.u32(1050045).u16(4).u8('a').u8(0).u8('b').u8(0).u32(0);
  link.Shard().Send(Wire(0xD6, Body().u16(1).u32(kSword).u8(0).u8(0).u32(3).bytes(line.b)));
  link.Shard().Send(Wire(0xC4, Body().u32(kSword).u8(1)));
  link.Shard().Send(Wire(0xDE, Body().u32(0).u8(2).u32(kSword).u32(kHouse)));
  ASSERT_TRUE(pumpUntil([&] { return TargetSerialListA().size() == 2; }));
  EXPECT_EQ(GetPropertyCount(kSword), 1);
  EXPECT_TRUE(PendingPropertyRequests().empty());
  EXPECT_EQ(entry->objectFlags, (std::set<uint32_t>{kSword}));
  EXPECT_EQ(TargetSerialListA(), (std::vector<uint32_t>{kSword, kHouse}));

  // 7. A cut design header and a cut 0xBF 0x10 change nothing; the
  // connection stays up.
  link.Shard().Send(Wire(0xD8, Body().u8(2).u8(1).u32(kHouse).u32(8).u16(0)));
  link.Shard().Send(BF(0x10, Body().u32(kSword).u16(9)));
  link.Shard().Send(BF(0x26, Body().u8(2)));
  ASSERT_TRUE(pumpUntil([&] { return g_PlayerObject->movementMode == 2; }));
  shard::PumpAllUntil(links, [] { return false; }, 40);
  EXPECT_EQ(CMulticache::Find(kHouse)->revision, 7u);
  EXPECT_EQ(link.Count(0xD7), 1u);
  EXPECT_TRUE(PendingPropertyRequests().empty());
  EXPECT_EQ(g_PropertyRequestProtocol, 1);
  EXPECT_FALSE(link.Shard().Broken());
  EXPECT_TRUE(IsMainConnectionOpen());

  // 8. Another revision: the cached design is dropped and asked for again.
  link.Shard().Send(BF(0x1D, Body().u32(kHouse).u32(8)));
  ASSERT_TRUE(pumpUntil([&] { return Extended(link, 0x1E).size() == 2; }));
  EXPECT_EQ(Extended(link, 0x1E)[1], Extended(link, 0x1E)[0]);
  EXPECT_EQ(CMulticache::Find(kHouse), nullptr);
}

}  // namespace
