// The update range: the choice of range, the 751-ms throttle, the server's
// range and the range display.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/window_state.h"
#include "net/shards.h"
#include "tests/support/direct_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/shown_messages.h"
#include "tests/world/world_fixture.h"
#include "world/view_range.h"

namespace {

// Drives the choice of update range against a direct shard link and checks both what the client
// sends and what it keeps. A wanted range goes out as a 0xC8 packet, at once or from a later
// TickViewRange when the throttle holds it back; the server's answer comes in through
// ApplyServerViewRange and sets the player's range. The test clock moves only through Advance.
// Range and display settings outlive a test, so both SetUp and TearDown reset them.
class ViewRangeTest : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    login_test::ResetLoginState();
    link = std::make_unique<shard::DirectShardLink>();
    ASSERT_TRUE(link->Connected());
    g_InGameServer = true;
    player = MakePlayer();
    ResetViewRange();
    SetRangeDisplay(true);
  }
  void TearDown() override {
    link.reset();
    g_InGameServer = false;
    ResetViewRange();
    SetRangeDisplay(true);
    WorldTest::TearDown();
    login_test::ResetLoginState();
  }
  // The ranges the client asked for so far.
  std::vector<int> Requests() {
    // Flushing first makes sure that a request just made is counted. The list is never emptied, so
    // each check names the whole history since SetUp.
    link->Flush();
    std::vector<int> out;
    // A request is two bytes, the id and the range; any other size shows up as -1 and fails the
    // comparison.
    for (const auto& p : link->Received(0xC8)) out.push_back(p.size() == 2 ? p[1] : -1);
    return out;
  }
  std::unique_ptr<shard::DirectShardLink> link;
  CPlayerMobile* player = nullptr;
};

TEST_F(ViewRangeTest, ThrottledToOneRequestPer751Ms) {
  SetViewRange(10);
  EXPECT_EQ(Requests(), std::vector<int>{10});
  Advance(200);
  // This comes 200 ms after the first request, so 12 is only remembered. The tick at 751 ms sends
  // it.
  SetViewRange(12);
  TickViewRange();
  EXPECT_EQ(Requests(), std::vector<int>{10});
  Advance(550);  // 750 ms after the first: still not more than 750
  TickViewRange();
  EXPECT_EQ(Requests(), std::vector<int>{10});
  Advance(1);
  TickViewRange();
  EXPECT_EQ(Requests(), (std::vector<int>{10, 12}));
  EXPECT_FALSE(IsViewRangeAutomatic());
}

TEST_F(ViewRangeTest, MacroChoicesAreClampedAndStopTheAutomaticRange) {
  // The choice itself ends the automatic range, even when the value does not change and no packet
  // results.
  IncreaseViewRange();  // at 18: nothing to send
  EXPECT_FALSE(IsViewRangeAutomatic());
  EXPECT_TRUE(Requests().empty());
  TickViewRange();
  EXPECT_TRUE(Requests().empty());
  SetViewRange(2);
  EXPECT_EQ(GetDesiredViewRange(), 5);
  ApplyServerViewRange(5, 1);
  // The wait clears the throttle, so that the next choice goes out at once.
  Advance(1000);
  SetViewRange(30);
  EXPECT_EQ(GetDesiredViewRange(), 18);
  EXPECT_EQ(Requests(), (std::vector<int>{5, 18}));
  ApplyServerViewRange(18, 1);
  Advance(1000);
  DecreaseViewRange();
  // One step down from 18 gives 17, and 3 less gives 14.
  AdjustViewRange(-3);
  EXPECT_EQ(GetDesiredViewRange(), 14);
  SetViewRangeMinimum();
  EXPECT_EQ(GetDesiredViewRange(), 5);
  SetViewRangeMaximum();
  EXPECT_EQ(GetDesiredViewRange(), 18);
}

TEST_F(ViewRangeTest, TheAutomaticRangeFollowsTheGameArea) {
  ASSERT_EQ(GetScreenWidth(), 640);
  player->SetUpdateRange(12);
  TickViewRange();
  EXPECT_EQ(Requests(), std::vector<int>{18});
  EXPECT_TRUE(IsViewRangeAutomatic());
  // Outside a game nothing is chosen or sent.
  ResetViewRange();
  player->SetUpdateRange(12);
  g_InGameServer = false;
  // A full second rules out the throttle as the reason for the silence.
  Advance(1000);
  TickViewRange();
  EXPECT_EQ(Requests(), std::vector<int>{18});
}

TEST_F(ViewRangeTest, TheServerRangeIsClampedAndReleasesObjectsBeyondIt) {
  CItem* near = CreateItem(ItemSerial(1), 0x0EED, 0);
  near->PlaceAt({int16_t(kCentreX + 10), int16_t(kCentreY), 0});
  CItem* far = CreateItem(ItemSerial(2), 0x0EED, 0);
  far->PlaceAt({int16_t(kCentreX + 11), int16_t(kCentreY - 3), 0});
  // The near item is 10 tiles away and stays; the far one is 11 away and is released, so its
  // pointer must not be used after this call.
  ApplyServerViewRange(10, 1);
  EXPECT_EQ(player->GetUpdateRange(), 10);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(1)), near);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(2)), nullptr);
  EXPECT_EQ(GetDesiredViewRange(), 18);
  ApplyServerViewRange(30, 1);
  EXPECT_EQ(player->GetUpdateRange(), 18);
  // 0 is raised to 5, which now puts the item at distance 10 out of range as well.
  ApplyServerViewRange(0, 1);
  EXPECT_EQ(player->GetUpdateRange(), 5);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(1)), nullptr);
  // With 0 as second argument the server's range also becomes the desired one; with 1, as above,
  // the desired range stayed at 18.
  ApplyServerViewRange(12, 0);
  EXPECT_EQ(GetDesiredViewRange(), 12);
}

TEST_F(ViewRangeTest, ReportTellsCurrentAndDesired) {
  testsupport::PrepareShownMessages();
  ApplyServerViewRange(18, 1);
  ReportViewRange();
  ApplyServerViewRange(12, 1);
  ReportViewRange();
  EXPECT_EQ(testsupport::ShownMessages(),
            (std::vector<std::string>{"ShowSystemMessage:0:3:Current update range is 18",
                                      "ShowSystemMessage:0:3:Desired update range is 18, current is 12"}));
  testsupport::ClearShownMessages();
}

TEST_F(ViewRangeTest, DisplaySwitches) {
  EXPECT_TRUE(IsRangeDisplayOn());
  HideRangeDisplay();
  EXPECT_FALSE(IsRangeDisplayOn());
  ToggleRangeDisplay();
  EXPECT_TRUE(IsRangeDisplayOn());
  SetRangeDisplay(false);
  EXPECT_FALSE(IsRangeDisplayOn());
  ShowRangeDisplay();
  EXPECT_TRUE(IsRangeDisplayOn());
}

}  // namespace
