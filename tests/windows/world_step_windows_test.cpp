// What the player's world state does to the open windows: a war-mode change
// redraws the player's status bars and switches its paperdolls' war button,
// a step closes the bank window and every container window out of reach,
// and the status bars share one followed-mobile table with the target gumps.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/game_session.h"
#include "tests/windows/inventory_fixture.h"
#include "ui/button.h"
#include "windows/game_windows.h"
#include "windows/status.h"
#include "world/walk.h"
#include "world/player.h"
#include "world/targeting.h"

namespace {

using namespace invtest;

// A status window that counts its redraws.
class CountingStatusGump : public CStatusGump {
 public:
  CountingStatusGump(CMobile* mobile, int32_t barForm) : CStatusGump(mobile, barForm) {
    Link(nullptr);
  }
  void Redraw(int32_t parts) override {
    ++redraws;
    CStatusGump::Redraw(parts);
  }
  int32_t redraws = 0;
};

class WorldStepWindowsTest : public InventoryTest {
 protected:
  void TearDown() override {
    ClearStatusBarSlots();
    InventoryTest::TearDown();
  }
  CMobile* Other(uint32_t serial = 0x777) {
    auto* other = new CMobile(serial, 400, 0);
    other->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
    return other;
  }
  static bool IsOpen(const GumpHandle& h) { return h.Get() != nullptr; }
};

TEST_F(WorldStepWindowsTest, WarModeSwitchesThePlayersPaperdollsAndRedrawsItsBars) {
  CPaperdollGump* doll = OpenDoll();
  ASSERT_NE(doll->warButton, nullptr);
  auto* bar = new CountingStatusGump(player, 0);
  auto* otherBar = new CountingStatusGump(Other(), 1);
  const int32_t barBefore = bar->redraws, otherBefore = otherBar->redraws;

  struct Step {
    int32_t on;
    int32_t art, pressed, hover;
  };
  const Step steps[] = {{1, 2024, 2025, 2026}, {0, 2021, 2022, 2023}, {1, 2024, 2025, 2026}};
  int32_t n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.on);
    SetWarModeState(s.on);
    ++n;
    EXPECT_EQ(player->warMode != 0, s.on != 0);
    EXPECT_EQ(doll->warButton->artId, s.art);
    EXPECT_EQ(doll->warButton->pressedArt, s.pressed);
    EXPECT_EQ(doll->warButton->hoverArt, s.hover);
    EXPECT_EQ(bar->redraws, barBefore + n) << "the player's bar redraws on every change";
    EXPECT_EQ(otherBar->redraws, otherBefore) << "another mobile's bar is left alone";
  }
}

TEST_F(WorldStepWindowsTest, TheServersWarPacketReachesThePaperdoll) {
  CPaperdollGump* doll = OpenDoll();
  const uint8_t body[] = {0x01, 0x00, 0x32, 0x00};
  ASSERT_TRUE(link->Deliver(shard::WirePacket(0x72, body), [&] { return player->warMode != 0; }));
  EXPECT_EQ(doll->warButton->artId, 2024);
}

TEST_F(WorldStepWindowsTest, AStepClosesTheBankAndContainersOutOfReach) {
  auto* pack = static_cast<CContainerItem*>(Wear(0x40000100, kPackGraphic, 21));
  auto* bank = static_cast<CContainerItem*>(Wear(0x40000700, kPackGraphic, 29));
  // Chests on the ground: beside the player, four tiles away, and one behind
  // a wall (in range but out of sight).
  auto chestAt = [](uint32_t serial, int32_t x, int32_t y) {
    auto* c = new CContainerItem(serial, kPackGraphic, 0);
    c->PlaceAt({int16_t(x), int16_t(y), 0});
    return c;
  };
  CContainerItem* near = chestAt(0x40000801, kX + 1, kY);
  CContainerItem* far = chestAt(0x40000802, kX + 4, kY);
  CContainerItem* hidden = chestAt(0x40000803, kX - 3, kY);
  for (int32_t y = kY - 2; y <= kY + 2; ++y) {
    CItem* wall = CreateItem(0x40000900u + uint32_t(y - kY + 2), kWallGraphic, 0);
    wall->PlaceAt({int16_t(kX - 2), int16_t(y), 0});
  }
  const GumpHandle packWindow(OpenPack(pack)), bankWindow(OpenPack(bank)),
      nearWindow(OpenPack(near)), farWindow(OpenPack(far)), hiddenWindow(OpenPack(hidden));

  // An acknowledged step's end checks reach only.
  CloseUnreachableContainerWindows(false);
  EXPECT_TRUE(IsOpen(packWindow));
  EXPECT_TRUE(IsOpen(nearWindow));
  EXPECT_TRUE(IsOpen(bankWindow)) << "the bank stays while its item is in reach";
  EXPECT_FALSE(IsOpen(farWindow));
  EXPECT_FALSE(IsOpen(hiddenWindow)) << "out of sight is out of reach";

  // A move request closes the bank window first.
  RequestMove(3, 0, 1);
  ASSERT_EQ(WalkQueueCount(), 1);
  EXPECT_FALSE(IsOpen(bankWindow));
  EXPECT_EQ(BankWindowGump.Get(), nullptr);
  EXPECT_TRUE(IsOpen(packWindow));
  EXPECT_TRUE(IsOpen(nearWindow));
}

TEST_F(WorldStepWindowsTest, TheBarsAndTheTargetGumpsFollowOneTable) {
  EXPECT_EQ(StatusBarSlots(), g_FollowedMobiles);
  new CountingStatusGump(Other(0x777), 1);
  const std::vector<uint32_t> slots(g_FollowedMobiles, g_FollowedMobiles + kStatusBarSlots);
  EXPECT_EQ(slots[10], 0x777u) << "a bar's slot is a followed mobile";
  ClearStatusBarSlots();
  EXPECT_EQ(g_FollowedMobiles[10], 0u);
}

}  // namespace
