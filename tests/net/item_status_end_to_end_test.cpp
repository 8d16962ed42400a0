// Items, drags and the status against the scripted shard in the game phase:
// a backpack is worn, filled and opened, a refused pick-up puts the item
// back, the status arrives, war mode goes on and death asks for peace.
#include <gtest/gtest.h>

#include "tests/support/shown_messages.h"
#include "core/config.h"
#include "tests/net/item_fixture.h"
#include "tests/support/game_session.h"
#include "tests/support/login_reset.h"
#include "view/world_view.h"

namespace {

using namespace itemtest;

class ItemStatusEndToEnd : public ItemPacketTest {
 protected:
  void SetUp() override {
    ItemPacketTest::SetUp();
    login_test::ResetLoginState();
    g_Config.showTips = false;
    DeathFadeStep = 0;
  }
  void TearDown() override {
    DeathFadeStep = 0;
    ItemPacketTest::TearDown();
    login_test::ResetLoginState();
  }
};

shard::Bytes Wire(uint8_t id, const Body& body) { return shard::WirePacket(id, body.b); }

TEST_F(ItemStatusEndToEnd, BackpackDragStatusWarAndDeath) {
  testsupport::PrepareShownMessages();
  constexpr uint32_t kPlayer = 0x00001234, kPack = 0x40000100, kA = 0x40000101,
                     kB = 0x40000102, kC = 0x40000103;
  shard::GameSession session({Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(2000).u16(2100)
                                             .u16(0).u8(4).u8(0).u32(0).u16(0).u16(0).u16(6144)
                                             .u16(4096).u32(0).u16(0))});
  ASSERT_TRUE(session.connected());
  shard::ScriptedShard& game = session.shard();

  // 1. The player is placed; a backpack goes on layer 21.
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return g_PlayerObject && g_PlayerObject->placed; }));
  ASSERT_TRUE(session.SendAndPump(
      Wire(0x2E, Body{}.u32(kPack).u16(kContainerGraphic).u8(0).u8(21).u32(kPlayer).u16(0)),
      [&] { return g_PlayerObject->layers[21] != nullptr; }));
  CItem* pack = g_PlayerObject->layers[21];
  EXPECT_EQ(pack->serial, kPack);
  ASSERT_TRUE(pack->IsContainer());

  // 2. Two items by 0x3C, a third by 0x25.
  Body contents;
  contents.u16(2);
  ContainerEntry(contents, kA, kPlainGraphic, 1, 40, 50, kPack, 0);
  ContainerEntry(contents, kB, kPlainGraphic, 2, 60, 70, kPack, 0);
  ASSERT_TRUE(session.SendAndPump(Wire(0x3C, contents),
                                  [&] { return CountContents(static_cast<CContainerItem*>(pack)) == 2; }));
  Body third;
  ContainerEntry(third, kC, kPlainGraphic, 3, 80, 90, kPack, 0);
  ASSERT_TRUE(session.SendAndPump(Wire(0x25, third),
                                  [&] { return CountContents(static_cast<CContainerItem*>(pack)) == 3; }));

  // 3. 0x24 opens it through the factory's container row (flag 1).
  ASSERT_TRUE(session.SendAndPump(Wire(0x24, Body{}.u32(kPack).u16(0x3C)),
                                  [&] { return !g_Made.empty(); }));
  EXPECT_EQ(g_Made, std::vector<std::string>{"9:1073742080:60"});

  // 4. The player lifts one item; the shard hears the pick-up request.
  const size_t heard = game.Received().size();
  PickUpItem(FindObjectBySerial(kB), 0);
  EXPECT_EQ(FindObjectBySerial(kB), nullptr);
  EXPECT_TRUE(g_DropPending);
  ASSERT_TRUE(shard::PumpUntil(game, [&] { return game.Received().size() > heard; }));
  EXPECT_EQ(game.Received().back()[0], 0x07);

  // 5. Refused as too far: back in the pack where it lay.
  testsupport::ClearShownMessages();
  ASSERT_TRUE(session.SendAndPump(Wire(0x27, Body{}.u8(1)),
                                  [&] { return FindObjectBySerial(kB) != nullptr; }));
  CItem* back = FindObjectBySerial(kB);
  EXPECT_EQ(back->parent, pack);
  EXPECT_EQ(back->x, 60);
  EXPECT_EQ(back->y, 70);
  EXPECT_EQ(back->amount, 2);
  EXPECT_FALSE(g_DropPending);
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:That is too far away."));

  // 6. The full status, form 3.
  Body status;
  status.u32(kPlayer);
  for (int i = 0; i < 30; ++i) status.u8(i < 3 ? "Bob"[i] : 0);
  status.u16(60).u16(70).u8(0).u8(3).u8(0).u16(80).u16(40).u16(30).u16(41).u16(42).u16(43)
      .u16(44).u32(1234).u16(5).u16(120).u16(230).u8(2).u8(5);
  ASSERT_TRUE(session.SendAndPump(Wire(0x11, status),
                                  [&] { return g_StatusRecord.serial == kPlayer; }));
  EXPECT_STREQ(g_StatusRecord.name, "Bob");
  EXPECT_EQ(g_StatusRecord.weightMax, 80 * 7 / 2 + 40);
  EXPECT_EQ(g_StatusRecord.statCap, 230);
  EXPECT_EQ(g_StatusRecord.followers, 2);
  EXPECT_EQ(g_PlayerObject->hits, 60);
  EXPECT_EQ(g_PlayerObject->hitsMax, 70);
  EXPECT_EQ(g_PlayerObject->stamina, 41);
  EXPECT_EQ(g_PlayerObject->mana, 43);
  EXPECT_EQ(g_PlayerObject->manaMax, 44);

  // 7. War mode on, with three echo bytes.
  ASSERT_TRUE(session.SendAndPump(Wire(0x72, Body{}.u8(1).u8(7).u8(0x32).u8(9)),
                                  [&] { return g_PlayerObject->warMode != 0; }));
  EXPECT_EQ(g_WarModeEchoBytes[0], 7);
  EXPECT_EQ(g_WarModeEchoBytes[2], 9);

  // 8. Death: the fade starts and peace is asked for with those bytes.
  testsupport::ClearShownMessages();
  ASSERT_TRUE(session.SendAndPump(Wire(0x2C, Body{}.u8(0)), [&] { return DeathFadeStep == 1; }));
  // The request 0x72 echoes the kept bytes.
  ASSERT_TRUE(shard::PumpUntil(game, [&] {
    for (const shard::Bytes& p : game.Received())
      if (p == shard::Bytes{0x72, 0, 7, 0x32, 9}) return true;
    return false;
  }));
  EXPECT_EQ(g_RequestedWarMode, 0);
  EXPECT_FALSE(game.Broken());
}

}  // namespace
