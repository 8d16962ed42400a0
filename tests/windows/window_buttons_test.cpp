// The paperdoll and buff-icon button rows that their windows' own tests
// leave open: the options button asks the factory for the options window,
// the status button opens the bar form for another mobile and moves a party
// member's bar into the party slots, and the rotation button does nothing
// without a buff window.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/windows/inventory_fixture.h"
#include "ui/factory.h"
#include "windows/buff_icons.h"
#include "windows/party.h"
#include "windows/status.h"

namespace {

using namespace invtest;

int32_t g_askedArt = 0;
CGump* RecordOptions(const GumpCreateRequest& request) {
  g_askedArt = request.artId;
  return new CGump(0, 0, 0, nullptr, 1, 0, 0);
}

class WindowButtonsTest : public InventoryTest {
 protected:
  void TearDown() override {
    RegisterGumpCreator(GumpFactoryRow::kOptions, nullptr);
    CPartyTable::ClearMembers();
    ClearStatusBarSlots();
    InventoryTest::TearDown();
  }
  static CStatusGump* BarOf(CMobile* m) {
    return static_cast<CStatusGump*>(FindGumpForObject(m, false, false, TopLevelHead(), true));
  }
  static int SlotOf(uint32_t serial) {
    uint32_t* slots = StatusBarSlots();
    const auto it = std::find(slots, slots + kStatusBarSlots, serial);
    return it == slots + kStatusBarSlots ? -1 : int(it - slots);
  }
};

TEST_F(WindowButtonsTest, OptionsAskTheFactoryForTheOptionsWindow) {
  testdata::RegisterSolidGumpArt(5000, 40, 40, 0x1234);
  testdata::RegisterSolidGumpArt(5001, 40, 40, 0x1235);
  RegisterGumpCreator(GumpFactoryRow::kOptions, &RecordOptions);
  g_askedArt = 0;
  CPaperdollGump* doll = OpenDoll();
  doll->pressedButtonId = kPaperdollOptions;
  OnPaperdollButton(doll);
  EXPECT_EQ(g_askedArt, 5000);
}

TEST_F(WindowButtonsTest, StatusOpensTheBarFormForOthersAndMovesAPartyMembersBar) {
  auto* other = new CMobile(0x00000777, 400, 0);
  other->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  CPaperdollGump* theirs = OpenDoll(other, 300, 20);
  OnPaperdollStatusClicked(theirs);
  CStatusGump* bar = BarOf(other);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->minimized, 1) << "another mobile gets the bar form";
  const int before = SlotOf(other->serial);
  EXPECT_GE(before, 10) << "a bar of a mobile outside the party";
  // The mobile joins the party: the next press moves its bar to the party.
  CPartyTable::members[0].serial = other->serial;
  theirs->BringToFront(0);
  OnPaperdollStatusClicked(theirs);
  EXPECT_EQ(BarOf(other), bar) << "no second bar";
  EXPECT_GE(SlotOf(other->serial), 0);
  EXPECT_LT(SlotOf(other->serial), 10);
  const auto requests = Got(0x34);
  ASSERT_EQ(requests.size(), 2u) << "one status request for each press";
  for (const Bytes& r : requests) EXPECT_EQ(r[5], 4);
}

TEST_F(WindowButtonsTest, RotationWithoutABuffWindowDoesNothing) {
  ASSERT_EQ(g_BuffIconsGump, nullptr);
  OnBuffRotationClicked(nullptr);
  EXPECT_EQ(g_BuffIconsGump, nullptr);
}

}  // namespace
