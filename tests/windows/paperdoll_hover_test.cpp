// The paperdoll's hover and the item-properties popup: a worn item under
// the pointer shows its properties unless the popup already shows that
// item, whatever showed something else in between.
#include <gtest/gtest.h>

#include "tests/windows/inventory_fixture.h"
#include "windows/item_props.h"

namespace {

using namespace invtest;

constexpr uint32_t kShirt = 0x40000001, kCoin = 0x40000060, kChest = 0x40000800,
                   kGem = 0x40000801;
// The paperdoll's place, and the shirt's point on it (the shirt's gump art
// covers the paperdoll's 8..107, 19..78).
constexpr int32_t kDollX = 20, kDollY = 20;
constexpr int32_t kShirtX = kDollX + 50, kShirtY = kDollY + 40;
// A container window out of the paperdoll's and the world item's way.
constexpr int32_t kChestX = 400, kChestY = 280;

class PaperdollHoverTest : public InventoryTest {
 protected:
  void SetUp() override {
    InventoryTest::SetUp();
    // "Follow Mouse": a hover shows after the hover delay, beside the pointer.
    SetItemPropsMode(2, false);
  }
  void TearDown() override {
    SetItemPropsMode(2, false);
    InventoryTest::TearDown();
  }
  // The pointer comes to a point and rests there past the hover delay; the
  // frames tick the popup.
  static void RestAt(int32_t x, int32_t y) {
    Move(x, y);
    for (int i = 0; i < 3; ++i) {
      Tick(200);
      TickItemProperties();
    }
  }
};

TEST_F(PaperdollHoverTest, BackOnAWornItemAfterSomethingElseShowedItShowsAgain) {
  ASSERT_TRUE(ItemPropertiesEnabled());
  Wear(kShirt, kShirtGraphic, 5);
  OpenDoll(nullptr, kDollX, kDollY);
  // A coin on the ground beside the player and a chest's window holding a gem.
  Item(kCoin, kX + 1, kY);
  auto* chest = new CContainerItem(kChest, kPackGraphic, 0);
  Put(chest, kGem, kGemGraphic, 50, 50);
  OpenPack(chest, kChestX, kChestY);
  int32_t coinX = 0, coinY = 0;
  ItemPoint(kX + 1, kY, coinX, coinY);

  struct Case {
    const char* between;
    int32_t x, y;
    uint32_t shows;
  };
  const Case cases[] = {
      {"the world view shows the coin", coinX, coinY, kCoin},
      {"the container window shows the gem", kChestX + 52, kChestY + 52, kGem},
      {"the paperdoll's empty ground hides the popup", kDollX + 200, kDollY + 270, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    RestAt(kShirtX, kShirtY);
    ASSERT_EQ(ItemPropertiesSerial(), kShirt);
    RestAt(c.x, c.y);
    ASSERT_EQ(ItemPropertiesSerial(), c.shows);
    RestAt(kShirtX, kShirtY);
    EXPECT_EQ(ItemPropertiesSerial(), kShirt) << "the shirt shows again";
  }
}

}  // namespace
