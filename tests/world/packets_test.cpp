// The world object and movement packets, handed to the packet switch of the
// main connection as framing delivers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/memory.h"
#include "core/options.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "handlers/world_packets.h"
#include "tests/support/login_reset.h"
#include "tests/support/tiledata_writer.h"
#include "tests/world/world_fixture.h"
#include "ui/gump.h"
#include "windows/container.h"
#include "windows/skills.h"
#include "world/walk.h"
#include "world/world_draw.h"

namespace {

using namespace worldtest;

class WorldPackets : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    login_test::ResetLoginState();
    CreateMainConnection();
    // Graphic 0x100 is a surface 4 high, so that where the server puts one
    // reaches the step heights the teardown asks again.
    testdata::TileDataWriter tiles;
    testdata::StaticTileRecord surface;
    surface.flags = 0x200u;
    surface.height = 4;
    tiles.SetStatic(0x100, surface);
    ASSERT_TRUE(ParseTileData(tiles.Bytes()));
  }
  void TearDown() override {
    CheckKeptAnswers();
    SetBoolOption(u"ShowIncomingNames", false);
    WorldTest::TearDown();
    login_test::ResetLoginState();
  }
  static void Deliver(uint8_t id, const Body& body) {
    GetMainConnection()->HandlePacket(Packet(id, body));
  }
  // The ids (and 0xBF sub-commands as id << 8 | sub) queued on the main
  // connection since `from`.
  static std::vector<uint32_t> SentIds(size_t from = 0) {
    std::vector<uint32_t> ids;
    const auto bytes = GetMainConnection()->PendingSend();
    size_t at = from;
    while (at < bytes.size()) {
      const uint8_t id = bytes[at];
      size_t length = PacketTableLength(id);
      if (IsVariableLengthPacket(id)) length = size_t(bytes[at + 1]) << 8 | bytes[at + 2];
      if (length == 0 || at + length > bytes.size()) break;
      ids.push_back(id == 0xBF ? (0xBFu << 8 | bytes[at + 4]) : id);
      at += length;
    }
    return ids;
  }
  static Body MobileBody(uint32_t serial, uint16_t body, uint16_t x, uint16_t y, uint16_t hue,
                         uint8_t flags = 0, uint8_t notoriety = 1) {
    return Body{}.u32(serial).u16(body).u16(x).u16(y).u8(0).u8(2).u16(hue).u8(flags).u8(notoriety);
  }
};

TEST_F(WorldPackets, WorldItemFlagBitsSayWhichFieldsFollow) {
  struct Row {
    const char* what;
    Body body;
    uint32_t serial;
    uint16_t graphic, amount, hue;
    int8_t increment, z;
    uint8_t direction, flags;
  };
  const uint32_t s = ItemSerial(0x10);
  const Row rows[] = {
      {"no optional fields", Body{}.u32(s).u16(0x100).u16(1000).u16(1001).u8(5), s, 0x100, 1, 0, 0,
       5, 0, 0},
      {"increment then amount",
       Body{}.u32(s | 0x80000000u).u16(0x8100).u8(3).u16(7).u16(1000).u16(1001).u8(5), s, 0x100,
       7, 0, 3, 5, 0, 0},
      {"direction before z",
       Body{}.u32(s).u16(0x100).u16(0x8000 | 1000).u16(1001).u8(6).u8(5), s, 0x100, 1, 0, 0, 5, 6,
       0},
      {"hue and flags after z",
       Body{}.u32(s).u16(0x100).u16(1000).u16(0xC000 | 1001).u8(5).u16(3000).u8(0x20), s, 0x100,
       1, 1, 0, 5, 0, 0x20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Deliver(0x1A, r.body);
    CItem* item = FindObjectBySerial(r.serial);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->graphic, r.graphic);
    EXPECT_EQ(item->amount, r.amount);
    EXPECT_EQ(item->increment, r.increment);
    EXPECT_EQ(item->hue, r.hue);
    EXPECT_EQ(item->x, 1000);
    EXPECT_EQ(item->y, 1001);
    EXPECT_EQ(item->z, r.z);
    EXPECT_EQ(item->direction, r.direction);
    EXPECT_EQ(item->statusFlags, r.flags);
    EXPECT_TRUE(item->placed);
    item->Release();
  }
  // The player's own serial is left alone.
  CPlayerMobile* player = MakePlayer(0x1000);
  Deliver(0x1A, Body{}.u32(0x1000).u16(0x100).u16(1005).u16(1005).u8(0));
  EXPECT_EQ(player->x, kCentreX);
  EXPECT_EQ(player->graphic, 0);
}

TEST_F(WorldPackets, IncomingMobileEquipsItsItemsAndAsksForItsName) {
  SetBoolOption(u"ShowIncomingNames", true);
  Body body = MobileBody(0x20, 400, 1001, 1001, 3000);
  body.u32(ItemSerial(0x21)).u16(0x8000 | 0x1515).u8(5).u16(0x8000 | 3500);  // hue bit
  body.u32(ItemSerial(0x22)).u16(0x1516).u8(30);                              // no such layer
  body.u32(0x20).u16(0x1517).u8(6);                                           // the mobile itself
  body.u32(0);
  const size_t before = GetMainConnection()->PendingSend().size();
  Deliver(0x78, body);
  CItem* found = FindObjectBySerial(0x20);
  ASSERT_NE(found, nullptr);
  ASSERT_TRUE(found->IsMobile());
  auto* m = static_cast<CMobile*>(found);
  EXPECT_EQ(m->hue, 1);
  EXPECT_EQ(m->notoriety, 1);
  EXPECT_TRUE(m->placed);
  CItem* worn = m->layers[5];
  ASSERT_NE(worn, nullptr);
  EXPECT_EQ(worn->serial, ItemSerial(0x21));
  EXPECT_EQ(worn->graphic, 0x1515);
  EXPECT_EQ(worn->hue, 0x8001);
  EXPECT_EQ(worn->parent, m);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(0x22)), nullptr);
  EXPECT_EQ(m->layers[6], nullptr);
  EXPECT_EQ(SentIds(before), (std::vector<uint32_t>{0x09}));
  // Seen before: no second look request.
  const size_t again = GetMainConnection()->PendingSend().size();
  Deliver(0x78, MobileBody(0x20, 400, 1001, 1001, 0).u32(0));
  EXPECT_TRUE(SentIds(again).empty());
}

TEST_F(WorldPackets, IncomingMobileNeverEquipsAHolderOfItself) {
  Deliver(0x78, MobileBody(0x31, 200, 1001, 1001, 0).u32(0));
  Deliver(0x78, MobileBody(0x30, 400, 1001, 1001, 0).u32(0x31).u16(200).u8(25).u32(0));
  auto* rider = static_cast<CMobile*>(FindObjectBySerial(0x30));
  ASSERT_NE(rider, nullptr);
  auto* mount = static_cast<CMobile*>(FindObjectBySerial(0x31));
  ASSERT_NE(mount, nullptr);
  ASSERT_TRUE(mount->IsMobile());
  ASSERT_EQ(rider->layers[25], mount);
  EXPECT_TRUE(rider->mounted);
  // The mount arrives on its own naming its rider as its equipment: the
  // entry is dropped (no object holds itself) and the mount stands alone.
  Deliver(0xD3, Body{}.u32(0x31).u16(200).u16(1001).u16(1001).u8(0).u8(2).u16(0).u8(0).u8(1)
                    .u16(0).u16(0).u16(0).u32(0x30).u16(0x1515).u8(25).u32(0));
  EXPECT_EQ(mount->layers[25], nullptr);
  EXPECT_EQ(rider->parent, nullptr);
  EXPECT_EQ(rider->layers[25], nullptr);
  EXPECT_FALSE(rider->mounted);
  EXPECT_EQ(mount->parent, nullptr);
  EXPECT_TRUE(mount->placed);
}

TEST_F(WorldPackets, MobileMovingQueuesAStepAndStaysInOneCell) {
  Deliver(0x78, MobileBody(0x40, 400, 1001, 1001, 0).u32(0));
  auto* m = static_cast<CMobile*>(FindObjectBySerial(0x40));
  ASSERT_NE(m, nullptr);
  Deliver(0x77, MobileBody(0x40, 400, 1002, 1001, 0, 0, 3));
  EXPECT_EQ(m->queuedSteps, 1);
  EXPECT_EQ(m->notoriety, 3);
  int occurrences = 0;
  for (int32_t cy = 0; cy < 64; ++cy)
    for (int32_t cx = 0; cx < 64; ++cx)
      for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) occurrences += e == m;
  EXPECT_EQ(occurrences, 1);
  // Unknown serials change nothing.
  Deliver(0x77, MobileBody(0x41, 400, 1002, 1001, 0));
  EXPECT_EQ(FindObjectBySerial(0x41), nullptr);
}

TEST_F(WorldPackets, DeleteRemovesAMobileAndItsEquipmentButNotThePlayer) {
  CPlayerMobile* player = MakePlayer(0x1000);
  Deliver(0x1A, Body{}.u32(ItemSerial(1)).u16(0x100).u16(1000).u16(1002).u8(0));
  Deliver(0x78, MobileBody(0x50, 400, 1001, 1001, 0).u32(ItemSerial(2)).u16(0x1515).u8(5).u32(0));
  ASSERT_NE(FindObjectBySerial(ItemSerial(2)), nullptr);
  Deliver(0x1D, Body{}.u32(0x50));
  EXPECT_EQ(FindObjectBySerial(0x50), nullptr);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(2)), nullptr);
  EXPECT_NE(FindObjectBySerial(ItemSerial(1)), nullptr);
  Deliver(0x1D, Body{}.u32(0x1000));
  EXPECT_TRUE(IsValidObject(player));
  EXPECT_EQ(g_PlayerObject, player);
}

TEST_F(WorldPackets, LoginConfirmPlacesThePlayerAndSendsItsRequestsInOrder) {
  for (bool tips : {true, false}) {
    SCOPED_TRACE(tips);
    g_Config.showTips = tips;
    const size_t before = GetMainConnection()->PendingSend().size();
    Deliver(0x1B, Body{}.u32(0x1234).u32(0).u16(400).u16(1500).u16(1600).u16(5).u8(3).u8(0)
                      .u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0).u16(0));
    ASSERT_NE(g_PlayerObject, nullptr);
    EXPECT_EQ(g_PlayerObject->serial, 0x1234u);
    EXPECT_EQ(g_PlayerSerial, 0x1234u);
    EXPECT_EQ(g_PlayerObject->x, 1500);
    EXPECT_EQ(g_PlayerObject->y, 1600);
    EXPECT_EQ(g_PlayerObject->z, 5);
    EXPECT_EQ(g_PlayerObject->graphic, 400);
    EXPECT_TRUE(g_PlayerObject->placed);
    EXPECT_EQ(g_WorldCentre.x, 1500);
    EXPECT_EQ(g_WorldCentre.y, 1600);
    EXPECT_EQ(g_MapArea.width, 6144);
    EXPECT_TRUE(g_LoginConfirmed);
    std::vector<uint32_t> expected{0x34, 0xBD, 0xBF05, 0xBF0B, 0xBF0F};
    if (tips) expected.insert(expected.begin(), 0xA7);
    EXPECT_EQ(SentIds(before), expected);
  }
  g_Config.showTips = false;
}

TEST_F(WorldPackets, WalkPacketsReachTheWalkCalls) {
  MakePlayer(0x1000);
  // An acknowledgement of nothing queued resynchronises; the rejection ends it
  // and puts the player where the server says.
  Deliver(0x22, Body{}.u8(5).u8(2));
  EXPECT_TRUE(IsWalkResyncPending());
  Deliver(0x21, Body{}.u8(7).u16(100).u16(200).u8(4).u8(9));
  EXPECT_FALSE(IsWalkResyncPending());
  EXPECT_EQ(g_PlayerObject->x, 100);
  EXPECT_EQ(g_PlayerObject->y, 200);
  EXPECT_EQ(g_PlayerObject->z, 9);
  EXPECT_EQ(g_WorldCentre.x, 100);
  // A forced step south-east with no land to stand on only turns the player:
  // queued and at once acknowledged, without a packet.
  Deliver(0x97, Body{}.u8(3));
  ASSERT_EQ(WalkQueueCount(), 1);
  EXPECT_EQ(WalkQueueAt(0).direction, 3);
  EXPECT_EQ(WalkQueueAt(0).previousFacing, 4);
  EXPECT_TRUE(WalkQueueAt(0).acknowledged);
  Deliver(0x38, Body{}.u16(10).u16(20).u16(30));
  EXPECT_EQ(g_PlayerObject->notoriety, 2);
  EXPECT_EQ(g_PlayerObject->direction, 4);
}

TEST_F(WorldPackets, PlayerUpdateMovesThePlayerAndTheCentre) {
  CPlayerMobile* player = MakePlayer(0x1000);
  Deliver(0x20, Body{}.u32(0x1000).u16(401).u8(0).u16(3000).u8(0x40).u16(1010).u16(1020).u16(0)
                    .u8(6).u8(2));
  EXPECT_EQ(player->x, 1010);
  EXPECT_EQ(player->y, 1020);
  EXPECT_EQ(player->z, 2);
  EXPECT_EQ(player->graphic, 401);
  EXPECT_EQ(player->hue, 1);
  EXPECT_EQ(player->direction, 6);
  EXPECT_EQ(player->statusFlags, 0x40);
  EXPECT_TRUE(player->placed);
  EXPECT_EQ(g_WorldCentre.x, 1010);
  EXPECT_EQ(WalkQueueCount(), 0);
  EXPECT_EQ(NextWalkSequence(), 0);
  // Another serial changes nothing.
  Deliver(0x20, Body{}.u32(0x1001).u16(401).u8(0).u16(0).u8(0).u16(1).u16(1).u16(0).u8(0).u8(0));
  EXPECT_EQ(player->x, 1010);
}

}  // namespace

namespace {

// The login confirmation leaves the skills request unflagged, so the
// skills answer it asks for fills the table without opening the window,
// and works out the roof over the player at once.
TEST_F(WorldPackets, LoginConfirmClearsTheSkillsRequestAndWorksOutTheRoof) {
  SetSkillGumpRequested(1);
  g_RoofState.roofCutZ = g_RoofState.rawRoofZ = -50;  // a cut left from elsewhere
  Deliver(0x1B, Body{}.u32(0x1234).u32(0).u16(400).u16(1500).u16(1600).u16(5).u8(3).u8(0)
                    .u32(0).u16(0).u16(0).u16(6144).u16(4096).u32(0).u16(0));
  ASSERT_NE(g_PlayerObject, nullptr);
  EXPECT_FALSE(IsSkillGumpRequested());
  EXPECT_EQ(g_RoofState.roofCutZ, 127) << "no roof over the player: nothing is cut";
  EXPECT_EQ(g_RoofState.rawRoofZ, 127);
  g_RoofState = RoofState{};
}

// A surface the server moves, on its own tile or off it, or deletes, is
// stood on where it is now: every step height onto and off its tile is the
// one the cells give at once, before and after the next packet.
TEST_F(WorldPackets, ASurfaceMovedOrDeletedIsSteppedOnWhereItIsNow) {
  const uint32_t s = ItemSerial(0x60);
  struct Move {
    const char* what;
    uint16_t x, y;
    int8_t z;
  };
  const Move moves[] = {
      {"placed", 1000, 1002, 0},
      {"raised on its own tile", 1000, 1002, 10},
      {"lowered on its own tile", 1000, 1002, 2},
      {"to the next tile, at the same z", 1001, 1002, 2},
      {"back, below the ground", 1000, 1002, -6},
  };
  // Onto the tile from each side and off it, from the surface's top, its
  // foot and one step below; the kept answer must be the fresh one.
  auto expectStepsAsTheCellsSay = [](int32_t x, int32_t y, int32_t z) {
    constexpr int32_t kUnit[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1},
                                     {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    int32_t answers = 0;
    for (int32_t from : {z - 2, z, z + 4})
      for (int32_t d = 0; d < 8; ++d)
        for (auto [tx, ty] : {std::pair{x, y}, std::pair{x + kUnit[d][0], y + kUnit[d][1]}}) {
          int32_t kept = 0, fresh = 0;
          const bool keptOk = FindStepZ(tx, ty, from, d, kept);
          const bool freshOk = FreshStepZ(tx, ty, from, d, fresh);
          EXPECT_EQ(keptOk, freshOk) << tx << "," << ty << " from z " << from << " direction " << d;
          if (keptOk && freshOk) {
            EXPECT_EQ(kept, fresh) << tx << "," << ty << " from z " << from << " direction " << d;
            answers += kept == z + 4;
          }
        }
    return answers;
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    Deliver(0x1A, Body{}.u32(s).u16(0x100).u16(m.x).u16(m.y).u8(uint8_t(m.z)));
    CItem* item = FindObjectBySerial(s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->x, m.x);
    EXPECT_EQ(item->y, m.y);
    EXPECT_EQ(item->z, m.z);
    // In its own tile's list, once, and in no other.
    int occurrences = 0;
    for (int32_t cy = 0; cy < 64; ++cy)
      for (int32_t cx = 0; cx < 64; ++cx)
        for (CWorldObject* e = CellHead(cx, cy); e; e = e->cellNext) occurrences += e == item;
    EXPECT_EQ(occurrences, 1);
    const std::vector<CWorldObject*> cell = CellList(m.x, m.y);
    EXPECT_NE(std::find(cell.begin(), cell.end(), item), cell.end());
    // Some step ends on the surface's top (the case reaches the heights the
    // surface gives, not only empty ground).
    EXPECT_GT(expectStepsAsTheCellsSay(m.x, m.y, m.z), 0);
  }
  // Deleted: its tile's steps are the bare ground's again.
  Deliver(0x1D, Body{}.u32(s));
  EXPECT_EQ(FindObjectBySerial(s), nullptr);
  EXPECT_EQ(expectStepsAsTheCellsSay(1000, 1002, -6), 0);
}

// A player update closes the bank window (a container worn on layer 29).
TEST_F(WorldPackets, PlayerUpdateClosesTheBankWindow) {
  CPlayerMobile* player = MakePlayer(0x1000);
  auto* bank = new CContainerItem(0x40000700, 0x0E75, 0);
  ASSERT_TRUE(bank->EquipOnMobile(player, 29));
  auto* window = new CContainerGump(0, 0, nullptr, bank, 1, 40, 40, 0x3C, false);
  window->Link(nullptr);
  GumpHandle handle(window);
  ASSERT_EQ(BankWindowGump.Get(), window);
  Deliver(0x20, Body{}.u32(0x1000).u16(400).u8(0).u16(0).u8(0).u16(1001).u16(1001).u16(0).u8(2)
                    .u8(0));
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(BankWindowGump.Get(), nullptr);
  EXPECT_EQ(player->x, 1001);
}

}  // namespace
