// World object classes: hues, art, names, overhead texts, containers,
// equipment, pools and the release of the world.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "view/bark.h"
#include "windows/paperdoll.h"
#include "tests/world/world_fixture.h"

namespace {

using worldtest::WorldTest;

// The tests build items, mobiles and containers by hand and check how they are named, drawn, held
// and found by serial. Ownership runs through most of them: a holder's release takes its contents,
// layers and texts along, while RemoveFromWorld only detaches an object and leaves it alive. Since
// a raw pointer says nothing about an object that may be gone, they watch such objects through a
// LiveRef, which turns false when its object ends.
class Objects : public WorldTest {};

// Changes the loaded tile entry in place, so items of that graphic created before or after see the
// new name. The field is zeroed first to clear a longer old name; a name that fills the field ends
// up with no terminator.
void SetName(int32_t graphic, const char* name, uint32_t flags) {
  StaticTileEntry* e = GetStaticTileEntry(graphic);
  std::memset(e->name, 0, sizeof e->name);
  std::memcpy(e->name, name, std::min(std::strlen(name), sizeof e->name));
  e->flags = flags;
}

TEST_F(Objects, NormalizeHue) {
  struct Row {
    uint16_t in, out;
  };
  // The low 14 bits are the hue proper. From 3000 upwards it becomes 1, with bit 15 kept: 0x8000 |
  // 3000 gives 0x8001. A hue of 0 loses bit 14 but keeps bit 15, so 0xC000 gives 0x8000.
  for (const Row& r : {Row{0x0001, 0x0001}, Row{2999, 2999}, Row{0x8000 | 5, 0x8000 | 5},
                       Row{0x4000 | 2999, 0x4000 | 2999}, Row{3000, 1}, Row{0x3FFF, 1},
                       Row{0x8000 | 3000, 0x8001}, Row{0x4000, 0}, Row{0xC000, 0x8000},
                       Row{0, 0}})
    EXPECT_EQ(NormalizeHue(r.in), r.out) << r.in;
}

TEST_F(Objects, CoinArtFollowsTheAmount) {
  CItem* coins = CreateItem(ItemSerial(1), 3821, 0);
  // One coin, two to five, and six or more each have their own picture; 5 and 6 test the upper
  // boundary.
  for (auto [amount, offset] : {std::pair{1, 0}, {2, 1}, {5, 1}, {6, 2}}) {
    coins->amount = uint16_t(amount);
    EXPECT_EQ(coins->GetArt(), 3821 + 0x4000 + offset) << amount;
  }
  CItem* other = CreateItem(ItemSerial(2), 100, 2);
  EXPECT_EQ(other->GetArt(), 100 + 2 + 0x4000);
  other->displayGraphic = 0x4001;
  EXPECT_EQ(other->GetArt(), -1);
}

TEST_F(Objects, NamesTakeArticlesAndPluralSections) {
  // The text between percent signs is the plural ending, with the singular after a slash if there
  // is one: "loa%ves/f%" gives "loaves" for 3 and "loaf" for 1. Flag 0x4000 puts "a" before a
  // single item, 0x8000 "an", and both together "the".
  SetName(500, "ingot%s%", 0x800 | 0x4000);
  SetName(501, "loa%ves/f%", 0x800 | 0x8000);
  SetName(502, "the whole twenty byte", 0xC000);  // 20 bytes, no terminator
  CItem* ingots = CreateItem(ItemSerial(1), 500, 0);
  ingots->amount = 2;
  EXPECT_STREQ(ingots->GetName(), "ingots");
  ingots->amount = 1;
  EXPECT_STREQ(ingots->GetName(), "a ingot");
  CItem* bread = CreateItem(ItemSerial(2), 501, 0);
  bread->amount = 3;
  EXPECT_STREQ(bread->GetName(), "loaves");
  bread->amount = 1;
  EXPECT_STREQ(bread->GetName(), "an loaf");
  // The name has 21 characters and the field 20, so the last letter is lost. Reading must stop at
  // the field's end, as no zero byte marks it.
  EXPECT_STREQ(BuildObjectName(502, false), "the the whole twenty byt");
  EXPECT_EQ(std::strlen(BuildObjectName(502, true)), 20u);
}

TEST_F(Objects, OverheadTextLimitSparesPinnedTexts) {
  CItem* item = CreateItem(ItemSerial(1), 10, 0);
  CBarkGump* pinned = item->AddOverheadText("pinned", 0, 3, 0, true);
  CBarkGump* first = item->AddOverheadText("one", 0, 3, 0, false);
  item->AddOverheadText("two", 0, 3, 0, false);
  // The next text destroys this one, so it is watched through a reference and not through the
  // pointer.
  LiveRef<CGump> firstRef(first);
  item->AddOverheadText("three", 0, 3, 0, false);  // a fourth: the oldest unpinned goes
  EXPECT_FALSE(firstRef);
  EXPECT_EQ(item->CountOverheadTexts(), 3);
  // New texts go to the head of the list, so the head is the latest one.
  EXPECT_EQ(item->overheadTexts->text, "three");
  item->ClearOverheadTexts();
  EXPECT_EQ(item->CountOverheadTexts(), 1);
  EXPECT_EQ(item->overheadTexts, pinned);
  LiveRef<CGump> pinnedRef(pinned);
  item->Release();
  EXPECT_FALSE(pinnedRef);  // the object's end takes its texts
}

TEST_F(Objects, ContainersKeepTheirSortOrders) {
  struct Case {
    uint16_t graphic;
    std::vector<int> xs, ys, amounts;
    std::vector<int> expected;  // indexes in content order
  };
  // The container's graphic decides the order. In the first row x is 5, 1, 3, so the items come
  // out as 1, 2, 0.
  const Case cases[] = {
      {11000, {5, 1, 3}, {0, 0, 0}, {1, 1, 1}, {1, 2, 0}},     // x ascending
      {4006, {0, 0, 0}, {2, 9, 5}, {1, 1, 1}, {1, 2, 0}},      // y descending
      {3834, {0, 0, 0}, {0, 0, 0}, {7, 2, 4}, {1, 2, 0}},      // amount ascending
      {100, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 1, 0}},       // newest first
  };
  // One counter serves boxes and items over all cases, so no serial is used twice.
  uint32_t serial = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphic);
    auto* box = new CContainerItem(ItemSerial(serial++), c.graphic, 0);
    std::vector<CItem*> items;
    for (size_t i = 0; i < 3; ++i) {
      CItem* item = CreateItem(ItemSerial(serial++), 10, 0);
      item->amount = uint16_t(c.amounts[i]);
      ASSERT_TRUE(item->AddToContainer(box, int16_t(c.xs[i]), int16_t(c.ys[i]), 0));
      items.push_back(item);
    }
    std::vector<CItem*> order;
    for (CItem* e = box->contents; e; e = e->contentNext) order.push_back(e);
    std::vector<CItem*> expected;
    for (int i : c.expected) expected.push_back(items[size_t(i)]);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(CountContents(box), 3);
    // The references are taken while the items still live; after the release the pointers in the
    // vector may no longer be followed.
    std::vector<LiveRef<CItem>> refs(items.begin(), items.end());
    box->Release();  // contents go with their container
    for (auto& r : refs) EXPECT_FALSE(r);
  }
}

TEST_F(Objects, HandsAndMountFlagsFollowTheLayers) {
  auto* m = new CMobile(0x20, 400, 0);
  m->PlaceAt({1000, 1000, 0});
  CItem* sword = CreateItem(ItemSerial(1), 10, 0);
  EXPECT_TRUE(sword->EquipOnMobile(m, 1));
  EXPECT_TRUE(m->handsBusy);
  EXPECT_TRUE(sword->IsEquipped());
  auto* horse = new CMobile(0x21, 200, 0);
  EXPECT_TRUE(horse->EquipOnMobile(m, 25));
  EXPECT_TRUE(m->mounted);
  EXPECT_TRUE(m->IsMounted());
  // The horse leaves its layer and the mounted flag drops, but the object lives on and is equipped
  // again further down.
  horse->RemoveFromWorld();
  EXPECT_FALSE(m->mounted);
  EXPECT_EQ(m->layers[25], nullptr);
  sword->RemoveFromWorld();
  EXPECT_FALSE(m->handsBusy);
  // A layer beyond the 30 slots and self-holding are refused.
  EXPECT_FALSE(sword->EquipOnMobile(m, 30));
  EXPECT_FALSE(m->EquipOnMobile(m, 5));
  // With the horse in m's layer, putting m on the horse would make each hold the other, and a
  // release would run in a circle. The bag below is the same case for containers.
  ASSERT_TRUE(horse->EquipOnMobile(m, 25));
  EXPECT_FALSE(m->EquipOnMobile(horse, 25));  // the rider may not ride its own mount
  auto* bag = new CContainerItem(ItemSerial(2), 100, 0);
  ASSERT_TRUE(bag->AddToContainer(m, 0, 0, 0));
  EXPECT_FALSE(m->AddToContainer(bag, 0, 0, 0));
  LiveRef<CMobile> horseRef(horse);
  LiveRef<CItem> bagRef(bag);
  m->Release();
  EXPECT_FALSE(horseRef);
  EXPECT_FALSE(bagRef);
  // The sword was detached earlier and its last equip was refused, so m's release did not take it.
  sword->Release();
}

TEST_F(Objects, PaperdollsOfTheMobileRefreshWhenItsLayersChange) {
  auto* m = new CMobile(0x20, 400, 0);
  auto* doll = new CPaperdollGump();
  doll->owner = LiveRef<CWorldObject>(m);
  doll->Link(nullptr);
  CItem* hat = CreateItem(ItemSerial(1), 10, 0);
  // The mark is cleared before each step, so a value of 1 can only come from the change just made.
  doll->needsRedraw = 0;
  ASSERT_TRUE(hat->EquipOnMobile(m, 6));
  EXPECT_EQ(doll->needsRedraw, 1);
  doll->needsRedraw = 0;
  hat->RemoveFromWorld();
  EXPECT_EQ(doll->needsRedraw, 1);
  doll->needsRedraw = 0;
  CItem* inner = CreateItem(ItemSerial(2), 10, 0);
  ASSERT_TRUE(inner->EquipOnMobile(m, 0));  // layer 0 is no worn item
  EXPECT_EQ(doll->needsRedraw, 0);
  delete doll;
  m->Release();
  hat->Release();
}

TEST_F(Objects, ReleaseAllKeepsThePlayersLayers26To29) {
  CPlayerMobile* player = MakePlayer();
  std::vector<LiveRef<CItem>> worn;
  // Layers 25 and 26 sit on either side of the boundary between what is released and what the
  // player keeps.
  for (int layer : {1, 25, 26, 29}) {
    CItem* item = CreateItem(ItemSerial(uint32_t(layer)), 10, 0);
    ASSERT_TRUE(item->EquipOnMobile(player, layer));
    worn.emplace_back(item);
  }
  CItem* ground = CreateItem(ItemSerial(100), 10, 0);
  ground->PlaceAt({1001, 1000, 0});
  auto* other = new CMobile(0x30, 400, 0);
  other->PlaceAt({1002, 1000, 0});
  LiveRef<CItem> groundRef(ground);
  LiveRef<CMobile> otherRef(other);
  ReleaseAllWorldObjects();
  EXPECT_FALSE(worn[0]);
  EXPECT_FALSE(worn[1]);
  EXPECT_TRUE(worn[2]);
  EXPECT_TRUE(worn[3]);
  EXPECT_FALSE(groundRef);
  EXPECT_FALSE(otherRef);
  EXPECT_TRUE(IsValidObject(player));
  // The player is kept as an object but is no longer in the world list; the mobile count of 1 is
  // the player.
  EXPECT_EQ(g_WorldListHead, nullptr);
  EXPECT_EQ(g_MobileCount, 1);
}

TEST_F(Objects, PooledItemsRegisterAfreshWhenHandedOut) {
  const PoolStats before = ItemPoolStats();
  CItem* a = CreateItem(ItemSerial(1), 10, 0);
  LiveRef<CItem> ref(a);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(1)), a);
  a->Release();
  EXPECT_FALSE(ref);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(1)), nullptr);
  CItem* b = CreateItem(ItemSerial(2), 10, 0);  // may reuse a's storage
  // Even if b sits at a's old address, the old reference must stay dead, or it would silently
  // point at a different item.
  EXPECT_FALSE(ref);
  EXPECT_EQ(ItemPoolStats().inUse, before.inUse + 1);
  EXPECT_GE(ItemPoolStats().allocated, 64u);
  b->Release();
}

TEST_F(Objects, LookupFindsTheNewestObjectAndFollowsADyingSerial) {
  CItem* older = CreateItem(ItemSerial(7), 10, 0);
  CItem* newer = CreateItem(ItemSerial(7), 11, 0);
  EXPECT_EQ(FindObjectBySerial(ItemSerial(7)), newer);
  // Releasing the newer holder must uncover the older one, so the index may not simply forget the
  // serial.
  newer->Release();
  EXPECT_EQ(FindObjectBySerial(ItemSerial(7)), older);
  older->Release();
  EXPECT_EQ(FindObjectBySerial(ItemSerial(7)), nullptr);
  auto* m = new CMobile(0x55, 400, 0);
  // Starting the death sets bit 31 of the serial, 0x55 becoming 0x80000055, and the index has to
  // move the mobile to the new key.
  m->StartDeathAnimation(0, 1);
  EXPECT_EQ(FindObjectBySerial(0x55), nullptr);
  EXPECT_EQ(FindObjectBySerial(0x80000055u), m);
  m->Release();
}

// Enough objects that the index grows several times and its probe runs
// overlap; removing from the middle of runs must leave every other object
// findable and every removed one gone.
TEST_F(Objects, LookupFollowsManyObjectsAddedAndRemovedInAnyOrder) {
  std::vector<CItem*> items;
  // The fixed seed makes every run draw the same serials and the same releases, so a failure can
  // be repeated.
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are shifted out.
    return seed >> 8;
  };
  for (uint32_t i = 0; i < 5000; ++i) items.push_back(CreateItem(ItemSerial(next() & 0xFFFFFF), 10, 0));
  // Serials drawn at random may repeat: the newest holder is found.
  std::vector<bool> released(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    // About a third of the items stay, scattered among the removed ones.
    if (next() % 3 == 0) continue;
    items[i]->Release();
    released[i] = true;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (released[i]) continue;
    // Serials are compared, not pointers, because with a repeated serial the lookup may rightly
    // return another holder.
    CItem* found = FindObjectBySerial(items[i]->serial);
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->serial, items[i]->serial);
  }
  for (size_t i = 0; i < items.size(); ++i)
    if (!released[i]) items[i]->Release();
  // Every item is released by now, so any serial must come back empty, whether it was in use
  // before or not.
  for (uint32_t probe = 0; probe < 200; ++probe)
    EXPECT_EQ(FindObjectBySerial(ItemSerial(next() & 0xFFFFFF)), nullptr);
}

TEST_F(Objects, MapPinsIgnoreIndexesOutsideThePins) {
  // The first argument picks the edit: 1 appends, 2 inserts, 3 moves, 4 removes and 5 clears.
  // Adding and removing return the pin count. The pins' x values go from 1 to 2, 1 to 2, 1, 3;
  // moving pin 1 gives 2, 6, 3, and removing pin 0 leaves 6, 3.
  auto* map = new CMapItem(ItemSerial(1), 0x14EB, 0);
  EXPECT_EQ(map->EditPins(1, 0, 1, 1), 1);
  EXPECT_EQ(map->EditPins(2, 0, 2, 2), 2);   // insert first
  EXPECT_EQ(map->EditPins(2, 2, 3, 3), 3);   // insert at the end
  EXPECT_EQ(map->EditPins(2, 9, 4, 4), 3);   // past the end: nothing
  EXPECT_EQ(map->EditPins(3, 3, 5, 5), 0);   // no pin 3
  EXPECT_EQ(map->EditPins(3, 1, 6, 6), 1);
  EXPECT_EQ(map->EditPins(4, -1, 0, 0), 3);
  EXPECT_EQ(map->EditPins(4, 0, 0, 0), 2);
  ASSERT_EQ(map->PinCount(), 2u);
  EXPECT_EQ(map->PinAt(0).x, 6);
  EXPECT_EQ(map->EditPins(7, 0, 0, 0), 6);
  EXPECT_EQ(map->EditPins(5, 0, 0, 0), 0);
  map->Release();
}

TEST_F(Objects, PersonalLightFollowsThePlayersPlacement) {
  CPlayerMobile* player = MakePlayer();
  PersonalLightLevel = 10;
  player->SetPersonalLight(5);
  EXPECT_EQ(PersonalLightLevel, 15);
  // The player's light counts only while the player is placed, so 15 falls back to 10 here and
  // rises again on the next placement.
  player->RemoveFromWorld();
  EXPECT_EQ(PersonalLightLevel, 10);
  player->PlaceAt({1000, 1000, 0});
  EXPECT_EQ(PersonalLightLevel, 15);
  // The sum would pass 31, where the level is capped.
  player->SetPersonalLight(40);
  EXPECT_EQ(PersonalLightLevel, 31);
}

}  // namespace
