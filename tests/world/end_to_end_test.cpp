// The world model against the scripted shard in the game phase: the login
// confirmation places the player, then items and mobiles come, move and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/config.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/shards.h"
#include "tests/support/login_reset.h"
#include "tests/support/scripted_shard.h"
#include "tests/world/world_fixture.h"

namespace {

using namespace worldtest;
using shard::ScriptedShard;

// A server packet as it goes on the wire (a variable length big-endian).
Bytes Wire(uint8_t id, const Body& body) {
  Bytes p{id};
  if (IsVariableLengthPacket(id)) {
    const size_t n = body.b.size() + 3;
    p.push_back(static_cast<uint8_t>(n >> 8));
    p.push_back(static_cast<uint8_t>(n));
  }
  p.insert(p.end(), body.b.begin(), body.b.end());
  return p;
}

class WorldEndToEnd : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    login_test::ResetLoginState();
    savedSettings_ = g_CipherSettings;
    g_CipherSettings = shard::TestCipherSettings();
    g_Config.showTips = false;
  }
  void TearDown() override {
    WorldTest::TearDown();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  CipherSettings savedSettings_;
};

TEST_F(WorldEndToEnd, ObjectsComeMoveAndGoAsTheShardSays) {
  ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  options.gamePhase = true;
  ScriptedShard game(options);
  constexpr uint32_t kPlayer = 0x00001234, kItem = 0x40000100, kMobile = 0x00000200,
                     kWorn = 0x40000201;
  game.OnConnect({Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(2000).u16(2100).u16(0)
                                 .u8(4).u8(0).u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0)
                                 .u16(0))});
  CreateMainConnection();
  CConnection* c = GetMainConnection();
  shard::ScopedShardEntry entry(c);
  ASSERT_TRUE(c->Connect(shard::kLoopbackIp, game.Port()));
  c->SetGameMode(true);

  // 0x1B: the player, its position and the world centre; the shard hears
  // the status request, the version and the three extended commands in order.
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return game.Received().size() >= 5; }));
  ASSERT_NE(g_PlayerObject, nullptr);
  EXPECT_EQ(g_PlayerObject->serial, kPlayer);
  EXPECT_EQ(g_PlayerObject->x, 2000);
  EXPECT_EQ(g_PlayerObject->y, 2100);
  EXPECT_TRUE(g_PlayerObject->placed);
  EXPECT_EQ(g_WorldCentre.x, 2000);
  EXPECT_EQ(g_WorldCentre.y, 2100);
  std::vector<uint32_t> ids;
  for (const Bytes& p : game.Received())
    ids.push_back(p[0] == 0xBF ? (0xBFu << 8 | p[4]) : p[0]);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x34, 0xBD, 0xBF05, 0xBF0B, 0xBF0F}));
  EXPECT_EQ(game.Received()[0], (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 5, 0, 0, 0x12, 0x34}));
  EXPECT_FALSE(game.Broken());

  // 0x1A: an item, found by serial, world-placed, in its cell.
  game.Send(Wire(0x1A, Body{}.u32(kItem).u16(0x0EED).u16(2001).u16(2101).u8(0)));
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return FindObjectBySerial(kItem) != nullptr; }));
  CItem* item = FindObjectBySerial(kItem);
  EXPECT_FALSE(item->notPlaced);
  const auto cell = CellList(2001, 2101);
  EXPECT_NE(std::find(cell.begin(), cell.end(), item), cell.end());

  // 0x78: a mobile with one worn item; hues normalised, the item on its layer.
  game.Send(Wire(0x78, Body{}.u32(kMobile).u16(400).u16(2002).u16(2100).u8(0).u8(2).u16(3000)
                           .u8(0).u8(1).u32(kWorn).u16(0x8000 | 0x1515).u8(5).u16(0x0005)
                           .u32(0)));
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return FindObjectBySerial(kMobile) != nullptr; }));
  auto* mobile = static_cast<CMobile*>(FindObjectBySerial(kMobile));
  ASSERT_TRUE(mobile->IsMobile());
  EXPECT_EQ(mobile->hue, 1);
  ASSERT_NE(mobile->layers[5], nullptr);
  EXPECT_EQ(mobile->layers[5]->serial, kWorn);
  EXPECT_EQ(mobile->layers[5]->hue, 5);
  EXPECT_EQ(FindObjectBySerial(kWorn), mobile->layers[5]);

  // 0x77: one tile east; queued, then there after world ticks.
  game.Send(Wire(0x77, Body{}.u32(kMobile).u16(400).u16(2003).u16(2100).u8(0).u8(2).u16(3000)
                           .u8(0).u8(1)));
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return mobile->queuedSteps == 1; }));
  EXPECT_EQ(mobile->x, 2002);
  for (int i = 0; i < 8; ++i) TickWorldObjects();
  EXPECT_EQ(mobile->x, 2003);
  EXPECT_EQ(mobile->queuedSteps, 0);
  EXPECT_EQ(mobile->stepFramesLeft, 0);
  const auto moved = CellList(2003, 2100);
  EXPECT_NE(std::find(moved.begin(), moved.end(), mobile), moved.end());

  // 0x1D: the mobile and its equipment go; the item stays.
  game.Send(Wire(0x1D, Body{}.u32(kMobile)));
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return FindObjectBySerial(kMobile) == nullptr; }));
  EXPECT_EQ(FindObjectBySerial(kWorn), nullptr);
  EXPECT_EQ(FindObjectBySerial(kItem), item);
  EXPECT_FALSE(game.Broken());
}

}  // namespace
