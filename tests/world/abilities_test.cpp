// Combat abilities: the tables, the weapon in the player's hands and the
// armed ability.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/world/world_fixture.h"
#include "world/abilities.h"

namespace {

// Checks the ability tables in both directions and then the state derived from a player's hands.
// Each ability's weapon list is looked up again, weapon by weapon, and must name that ability as
// primary or secondary. The fixture equips items on a player, but the getters for the current
// weapon are read only after UpdateWeaponAbilities has been called, so each change of hands needs
// that call. The armed ability is shared state that outlives a test unless it is cleared.
TEST(AbilityTableTest, EveryListedWeaponOffersItsAbility) {
  EXPECT_EQ(GetListedWeaponCount(), 158);
  std::set<int32_t> listed;
  for (int32_t i = 0; i < GetListedWeaponCount(); ++i) listed.insert(GetListedWeaponGraphic(i));
  EXPECT_EQ(listed.size(), 158u);
  for (int32_t id = 1; id <= kAbilityCount; ++id) {
    int32_t graphics[kMaxWeaponsPerAbility] = {};
    const int32_t n = GetWeaponsWithAbility(id, graphics);
    ASSERT_GT(n, 0) << id;
    ASSERT_LE(n, kMaxWeaponsPerAbility);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t g = graphics[i];
      SCOPED_TRACE(testing::Message() << "ability " << id << " graphic " << g);
      EXPECT_TRUE(GetPrimaryAbilityOf(g) == id || GetSecondaryAbilityOf(g) == id);
      // Graphic 0 stands for empty hands, so it may appear in an ability's list without being one
      // of the listed weapons.
      EXPECT_TRUE(g == 0 || listed.count(g));
    }
  }
  int32_t out[kMaxWeaponsPerAbility] = {};
  EXPECT_EQ(GetWeaponsWithAbility(4, out), 14);
  // Valid ids run from 1 to 29; an id on either side, or a null output array, yields a count of 0.
  EXPECT_EQ(GetWeaponsWithAbility(0, out), 0);
  EXPECT_EQ(GetWeaponsWithAbility(30, out), 0);
  EXPECT_EQ(GetWeaponsWithAbility(1, nullptr), 0);
  // Abilities 5 and 11 are what empty hands offer, so graphic 0 has to be among their weapons.
  for (int32_t id : {5, 11}) {
    const int32_t n = GetWeaponsWithAbility(id, out);
    EXPECT_NE(std::find(out, out + n, 0), out + n) << id;
  }
}

TEST(AbilityTableTest, TextsAndArt) {
  EXPECT_STREQ(GetAbilityName(1), "Armor Ignore");
  EXPECT_STREQ(GetAbilityName(29), "Force of Nature");
  EXPECT_STREQ(GetAbilityName(0), "Invalid");
  EXPECT_STREQ(GetAbilityName(30), "Invalid");
  EXPECT_EQ(GetAbilityNameCliloc(7), 1028844);
  // Id 7 gives 1028838 + 6, so id 0 shares the number that this offset gives id 1 instead of the
  // one before it.
  EXPECT_EQ(GetAbilityNameCliloc(0), 1028838);
  EXPECT_EQ(GetAbilityIconGump(0), 20992);
  EXPECT_EQ(GetAbilityIconGump(29), 21020);
  EXPECT_EQ(GetAbilityDescriptionCliloc(0), 1061692);
  EXPECT_EQ(GetPrimaryAbilityOf(3568), 13);
  EXPECT_EQ(GetSecondaryAbilityOf(11573), 24);
  EXPECT_EQ(GetPrimaryAbilityOf(0), 5);
  EXPECT_EQ(GetSecondaryAbilityOf(0), 11);
  // An unlisted graphic falls back to the primary ability of empty hands.
  EXPECT_EQ(GetPrimaryAbilityOf(1234), 5);
}

class WeaponAbilityTest : public worldtest::WorldTest {
 protected:
  // The weapon state is recomputed after the base teardown, so that it no longer reflects the
  // items this test equipped.
  void TearDown() override {
    ClearActiveAbility();
    WorldTest::TearDown();
    UpdateWeaponAbilities();
  }
  CItem* Hold(CMobile* m, int32_t layer, int32_t graphic, uint32_t n) {
    CItem* item = CreateItem(ItemSerial(n), graphic, 0);
    EXPECT_TRUE(item->EquipOnMobile(m, layer));
    return item;
  }
};

TEST_F(WeaponAbilityTest, TheFirstHandDecides) {
  CPlayerMobile* player = MakePlayer();
  UpdateWeaponAbilities();
  EXPECT_EQ(GetCurrentWeaponGraphic(), 0);
  EXPECT_EQ(GetPrimaryAbility(), 5);
  EXPECT_EQ(GetSecondaryAbility(), 11);
  CItem* second = Hold(player, 2, 3909, 1);
  UpdateWeaponAbilities();
  EXPECT_EQ(GetPrimaryAbility(), 2);
  EXPECT_EQ(GetSecondaryAbility(), 9);
  // Icons count from 20992 for ability 1, so ability 2 gives 20993 and ability 11, further down,
  // gives 21002.
  EXPECT_EQ(GetPrimaryAbilityIconGump(), 20993);
  // An unlisted item in layer 1 wins over a listed weapon in layer 2.
  Hold(player, 1, 1234, 2);
  UpdateWeaponAbilities();
  EXPECT_EQ(GetCurrentWeaponGraphic(), 1234);
  EXPECT_EQ(GetPrimaryAbility(), 5);
  EXPECT_EQ(GetSecondaryAbility(), 11);
  EXPECT_EQ(GetSecondaryAbilityIconGump(), 21002);
  (void)second;
}

TEST_F(WeaponAbilityTest, ClearingSendsNothingAndBadIdsDoNothing) {
  MakePlayer();
  ActivateAbility(30);
  ActivateAbility(0);
  EXPECT_EQ(GetActiveAbility(), 0);
  ActivateAbility(7);
  EXPECT_EQ(GetActiveAbility(), 7);
  ClearActiveAbility();
  EXPECT_EQ(GetActiveAbility(), 0);
}

}  // namespace
