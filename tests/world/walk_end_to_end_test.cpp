// Walking against the scripted shard on a fixture map: land, a wall of
// impassable statics with one gap, and a raised floor. The login places the
// player and fills the terrain; steps are requested, acknowledged, refused,
// and a found path is walked to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/config.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "tests/support/login_reset.h"
#include "tests/support/scripted_shard.h"
#include "tests/world/terrain_fixture.h"
#include "world/pathfind.h"

namespace {

using namespace worldtest;
using shard::ScriptedShard;
using testsupport::MapWriter;
using testsupport::StaticPlacement;

constexpr uint32_t kPlayer = 0x00001234;
constexpr int32_t kStartX = 20, kStartY = 20;
constexpr int32_t kWallX = 27, kGapY = 26;
constexpr int32_t kDirs[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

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

class WalkEndToEnd : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    login_test::ResetLoginState();
    savedSettings_ = g_CipherSettings;
    g_CipherSettings = shard::TestCipherSettings();
    g_Config.showTips = false;
    // Facet 0 (the login resets to it): land at z 0, a wall at x 27 from
    // y 10 to 32 with a gap at y 26, and a floor at z 3 beside the start.
    MapWriter map(4096 / 8);
    map.Fill(0, 0, 63, 63, kGrass, 0);
    std::vector<StaticPlacement> statics;
    for (int32_t y = 10; y <= 32; ++y)
      if (y != kGapY) statics.push_back({kWall, kWallX, y, 0, 0});
    statics.push_back({kFloor, kStartX - 2, kStartY, 3, 0});
    Mount(0, map, statics);
  }
  void TearDown() override {
    TerrainTest::TearDown();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  // The client's 0x02 packets the shard has read so far.
  static std::vector<Bytes> MovesOf(const ScriptedShard& game) {
    std::vector<Bytes> out;
    for (const Bytes& p : game.Received())
      if (p[0] == 0x02) out.push_back(p);
    return out;
  }
  static void TickWorld(int n) {
    for (int i = 0; i < n; ++i) {
      TickWorldObjects();
      UpdatePlayerWalk();
    }
  }
  CipherSettings savedSettings_;
};

TEST_F(WalkEndToEnd, StepsAreConfirmedRefusedAndAPathIsWalked) {
  ScriptedShard::Options options;
  options.constants = g_CipherSettings;
  options.gamePhase = true;
  ScriptedShard game(options);
  game.OnConnect({Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(kStartX).u16(kStartY)
                                 .u16(0).u8(2).u8(0).u32(0).u16(0).u16(0).u16(7168).u16(4096)
                                 .u32(0).u16(0))});
  CreateMainConnection();
  CConnection* c = GetMainConnection();
  shard::ScopedShardEntry entry(c);
  ASSERT_TRUE(c->Connect(shard::kLoopbackIp, game.Port()));
  c->SetGameMode(true);

  // 0x1B: the player stands at the start and the terrain fills around it.
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return game.Received().size() >= 5; }));
  CPlayerMobile* player = g_PlayerObject;
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->x, kStartX);
  EXPECT_EQ(g_WorldCentre.x, kStartX);
  int32_t land = 0, walls = 0;
  for (int32_t y = kStartY - 18; y <= kStartY + 18; ++y)
    for (CWorldObject* e = CellHead((kStartX + 5) & 63, y & 63); e; e = e->cellNext)
      land += e->IsLand() ? 1 : 0;
  EXPECT_EQ(land, 37);
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext)
    walls += o->graphic == kWall ? 1 : 0;
  EXPECT_EQ(walls, 22);
  player->stamina = player->staminaMax = 50;

  // Three steps east with two walk keys: sequences 0, 1, 2, keys, then 0.
  player->PushWalkKey(0x11111111);
  player->PushWalkKey(0x22222222);
  for (uint8_t s : {0, 1, 2}) game.After(0x02, {Wire(0x22, Body{}.u8(s).u8(1))});
  for (int i = 0; i < 3; ++i) RequestMove(2 + 1, 0, 1);
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return MovesOf(game).size() == 3 && !IsMoveRequestPending(); }));
  const auto moves = MovesOf(game);
  const uint32_t keys[3] = {0x11111111, 0x22222222, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(moves[i][1], 2);
    EXPECT_EQ(moves[i][2], i);
    const uint32_t key = uint32_t(moves[i][3]) << 24 | uint32_t(moves[i][4]) << 16 |
                         uint32_t(moves[i][5]) << 8 | moves[i][6];
    EXPECT_EQ(key, keys[i]);
  }
  TickWorld(40);
  EXPECT_EQ(WalkQueueCount(), 0);
  EXPECT_EQ(player->x, kStartX + 3);
  EXPECT_EQ(g_WorldCentre.x, kStartX + 3);
  EXPECT_EQ(player->y, kStartY);

  // A step answered 0x21 snaps back; the next request carries sequence 0.
  game.After(0x02, {Wire(0x21, Body{}.u8(3).u16(kStartX + 3).u16(kStartY).u8(2).u8(0))});
  RequestMove(2 + 1, 0, 1);
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return MovesOf(game).size() == 4 && WalkQueueCount() == 0; }));
  TickWorld(10);
  EXPECT_EQ(player->x, kStartX + 3);
  EXPECT_EQ(player->y, kStartY);
  EXPECT_EQ(NextWalkSequence(), 0);
  RequestMove(2 + 1, 0, 1);
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return MovesOf(game).size() == 5; }));
  EXPECT_EQ(MovesOf(game).back()[2], 0);
  game.Send(Wire(0x22, Body{}.u8(0).u8(1)));
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return !IsMoveRequestPending(); }));
  TickWorld(20);
  ASSERT_EQ(player->x, kStartX + 4);

  // A path to a goal behind the wall, walked step by step.
  const int32_t goalX = kWallX + 3, goalY = kStartY;
  PathNode* goal = FindPath(player->x, player->y, player->z, goalX, goalY, 0, 500, 0);
  ASSERT_NE(goal, nullptr);
  std::vector<const PathNode*> path;
  for (const PathNode* n = goal; n; n = n->parent) path.insert(path.begin(), n);
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.front()->x, player->x);
  bool throughGap = false;
  for (size_t i = 1; i < path.size(); ++i) {
    const int32_t dx = path[i]->x - path[i - 1]->x, dy = path[i]->y - path[i - 1]->y;
    int32_t d = -1;
    for (int32_t k = 0; k < 8; ++k)
      if (kDirs[k][0] == dx && kDirs[k][1] == dy) d = k;
    ASSERT_GE(d, 0);
    // Face first when the step turns: a turn is a request of its own.
    for (int turn = 0; turn < 2 && (player->direction & 7) != d; ++turn) {
      const size_t before = MovesOf(game).size();
      RequestMove(d + 1, 0, 0);
      ASSERT_TRUE(shard::PumpUntil(game, [&] { return MovesOf(game).size() == before + 1; }));
      game.Send(Wire(0x22, Body{}.u8(MovesOf(game).back()[2]).u8(1)));
      ASSERT_TRUE(shard::PumpUntil(game, [&] { return !IsMoveRequestPending(); }));
      TickWorld(2);
    }
    const size_t before = MovesOf(game).size();
    RequestMove(d + 1, 0, 1);
    ASSERT_TRUE(shard::PumpUntil(game, [&] { return MovesOf(game).size() == before + 1; }))
        << "step " << i;
    game.Send(Wire(0x22, Body{}.u8(MovesOf(game).back()[2]).u8(1)));
    ASSERT_TRUE(shard::PumpUntil(game, [&] { return !IsMoveRequestPending(); }));
    TickWorld(12);
    ASSERT_EQ(player->x, path[i]->x) << "step " << i;
    ASSERT_EQ(player->y, path[i]->y) << "step " << i;
    throughGap |= player->x == kWallX && player->y == kGapY;
  }
  EXPECT_TRUE(throughGap);
  EXPECT_EQ(player->x, goalX);
  EXPECT_EQ(player->y, goalY);
  EXPECT_EQ(g_WorldCentre.x, goalX);
  EXPECT_FALSE(game.Broken());
  EXPECT_FALSE(IsWalkResyncPending());
}

}  // namespace
