// War mode, targeted text commands, the world reset, the statuette table
// and the shard switch's world side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shown_messages.h"
#include "net/connection.h"
#include "net/shards.h"
#include "world/target_request.h"
#include "tests/support/login_reset.h"
#include "tests/world/terrain_fixture.h"
#include "view/cursor.h"
#include "world/shard_state.h"

namespace {

using namespace worldtest;

// The tests call the client's world functions directly and judge them by the bytes queued on the
// main connection, by the request, targeting and facet state, and by the object lists. The fixture
// adds a main connection to the terrain fixture's world. Nothing drains the queue during a test,
// so Sent() returns a growing stream that later checks read by offset. The request and targeting
// values are globals that outlive a test, so the teardown puts them back.
class WarMode : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    CreateMainConnection();
  }
  void TearDown() override {
    // -1 means no request is pending; 0 and 1 are the mode asked for.
    g_RequestedWarMode = -1;
    ClearPendingTargetCallback();
    TargetingFlag = false;
    TerrainTest::TearDown();
    login_test::ResetLoginState();
  }
  static Bytes Sent() {
    const auto s = GetMainConnection()->PendingSend();
    return Bytes(s.begin(), s.end());
  }
};

TEST_F(WarMode, TheToggleReadsThePlayersFlagNotThePendingRequest) {
  CPlayerMobile* player = MakePlayer();
  // These three bytes end the five-byte packet, so they are fixed here to let it be compared
  // whole.
  g_WarModeEchoBytes[0] = 0;
  g_WarModeEchoBytes[1] = 0x32;
  g_WarModeEchoBytes[2] = 0;
  RequestWarMode(-1);
  RequestWarMode(-1);  // reads the flag, still peace: on again
  EXPECT_EQ(Sent(), (Bytes{0x72, 1, 0, 0x32, 0, 0x72, 1, 0, 0x32, 0}));
  EXPECT_EQ(g_RequestedWarMode, 1);
  // The answer matches the pending 1, so it settles the request and sets the flag the next toggle
  // reads.
  SetWarModeState(1);
  EXPECT_EQ(g_RequestedWarMode, -1);
  EXPECT_TRUE(player->warMode);
  RequestWarMode(-1);
  EXPECT_EQ(Sent().size(), 15u);
  // The first two packets take bytes 0 to 9, so byte 11 is the third one's mode: 0, as the flag is
  // now war.
  EXPECT_EQ(Sent()[10 + 1], 0);
  SetWarModeState(1);  // not what was asked: the request stays
  EXPECT_EQ(g_RequestedWarMode, 0);
  // A dead player answers the death screen first.
  player->SetDeadFlag(1);
  RequestWarMode(1);
  // Three packets of five bytes come first, so byte 15 is the id of whatever the dead player's
  // request sent.
  EXPECT_EQ(Sent()[15], 0x2C);
}

TEST_F(WarMode, TargetedCommandsSendTheirTextOnlyForAFittingTarget) {
  MakePlayer();
  auto* item = new CItem(ItemSerial(5), 0x100, 0);
  item->PlaceAt({1001, 1000, 0});
  auto* mobile = new CMobile(0x66, 400, 0);
  mobile->PlaceAt({1002, 1000, 3});
  BeginTargetedCommand("scroll", 2, 77);
  EXPECT_TRUE(TargetingFlag);
  ASSERT_EQ(GetPendingTargetCallback(), &OnTargetedCommandTarget);
  GetPendingTargetCallback()(item);  // not a mobile: nothing sent, targeting ends
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(TargetingFlag);
  EXPECT_EQ(GetPendingTargetCallback(), nullptr);
  EXPECT_EQ(GetCursorKind(), 17);
  BeginTargetedCommand("scroll", 2, 77);
  GetPendingTargetCallback()(mobile);
  // Kind 2 sends the number and the target's serial in decimal, 0x66 being 102, and leaves the
  // name out.
  const std::string text = "77 102";
  // The length counts four header bytes, six characters and the closing zero: 11.
  Bytes expected{0x12, 0, uint8_t(4 + text.size() + 1), 47};
  expected.insert(expected.end(), text.begin(), text.end());
  expected.push_back(0);
  EXPECT_EQ(Sent(), expected);
  // Kind 0 with a name runs at once (type 39); kind 1 sends the place.
  BeginTargetedCommand("bless", 0, 0);
  EXPECT_EQ(Sent().back(), 0);
  EXPECT_EQ(Sent()[expected.size() + 3], 39);
  const size_t before = Sent().size();
  BeginTargetedCommand("mark", 1, 0);
  GetPendingTargetCallback()(mobile);
  // The string is copied before the temporary from Sent() dies at the end of the statement, and
  // the closing zero ends it.
  const std::string place(reinterpret_cast<const char*>(Sent().data() + before + 4));
  EXPECT_EQ(place, "mark 1002 1000 3");
  // Other kinds do nothing.
  BeginTargetedCommand("odd", 5, 0);
  EXPECT_FALSE(TargetingFlag);
}

TEST_F(WarMode, TheStatuetteTable) {
  int32_t bodies = 0;
  std::vector<int32_t> arts;
  for (int32_t body = 0; body <= 1000; ++body) {
    const int32_t art = GetStatuetteArt(body);
    if (art == 0) continue;
    ++bodies;
    // Bodies may share a picture, so the distinct arts are counted apart: 334 bodies use 238.
    if (std::find(arts.begin(), arts.end(), art) == arts.end()) arts.push_back(art);
  }
  EXPECT_EQ(bodies, 334);
  EXPECT_EQ(arts.size(), 238u);
  EXPECT_EQ(GetStatuetteArt(400), 8454);
  EXPECT_EQ(GetStatuetteArt(59), 8406);
  for (int32_t body : {0, 809, 1000, -1}) EXPECT_EQ(GetStatuetteArt(body), 0);
}

TEST_F(WarMode, ClearingTheWorldLeavesOnlyThePlayer) {
  CPlayerMobile* player = MakePlayer();
  // Facet, light and walk queue all get non-zero values first, or the zeros below would prove
  // nothing.
  SetCurrentFacet(2);
  SetFacet(2);
  g_WorldCentre = {1000, 1000, 0};
  ScrollCellGrid();
  player->LinkIntoGrid();
  LandAround(1000, 1000, 2, 0);
  Static(kTable, 1001, 1000, 0);
  (new CItem(ItemSerial(9), 0x100, 0))->PlaceAt({1001, 1001, 0});
  (new CMobile(0x67, 400, 0))->PlaceAt({1002, 1001, 0});
  GlobalLightLevel = 9;
  RequestMove(3, 0, 0);
  ClearWorldState();
  EXPECT_EQ(GetCurrentFacet(), 0);
  EXPECT_EQ(GetTerrainFacet(), 0);
  EXPECT_EQ(GlobalLightLevel, 0);
  EXPECT_EQ(WalkQueueCount(), 0);
  ASSERT_EQ(DynamicObjects().size(), 1u);
  EXPECT_EQ(DynamicObjects()[0], player);
  int32_t others = 0;
  for (CStaticObject* o = g_WorldListHead; o; o = o->worldNext) others += o != player;
  EXPECT_EQ(others, 0);
}

TEST_F(WarMode, TheShardSwitchSavesAndRestoresThePlayer) {
  CPlayerMobile* player = MakePlayer(0x500);
  player->walkKeys[0] = 0xAB;
  player->direction = 3;
  SetCurrentFacet(2);
  ShardEntry* main = new ShardEntry();
  main->name = "main";
  main->connection = GetMainConnection();
  g_ShardList.push_back(main);
  SaveShardState();
  EXPECT_EQ(main->x, 1000);
  EXPECT_EQ(main->facet, 2);
  EXPECT_EQ(main->walkKeys[0], 0xABu);
  EXPECT_EQ(main->direction, 3);
  (new CItem(ItemSerial(9), 0x100, 0))->PlaceAt({1001, 1001, 0});
  CloseAllShardObjects();
  EXPECT_EQ(DynamicObjects().size(), 1u);
  // The entry now differs from what the player holds, so the checks can only pass if the switch
  // copies it back.
  main->facet = 4;
  main->walkKeys[0] = 0xCD;
  main->playerSerial = 0x600;
  SwitchToShard(main);
  EXPECT_EQ(GetCurrentFacet(), 4);
  EXPECT_EQ(FacetWidth(), 1448);
  EXPECT_EQ(player->walkKeys[0], 0xCDu);
  EXPECT_EQ(player->serial, 0x600u);
  ASSERT_NE(GetMainConnection(), nullptr);
  EXPECT_EQ(testsupport::SpeechTexts(GetMainConnection()->PendingSend()),
            std::vector<std::string>{"=tp (1000 1000 0)"});
  main->facet = 9;  // an invalid facet is not taken
  SwitchToShard(main);
  EXPECT_EQ(GetCurrentFacet(), 4);
  // The list holds a raw pointer, so it is emptied before the entry is deleted.
  g_ShardList.clear();
  main->connection = nullptr;
  delete main;
}

}  // namespace
