// The paperdoll: the body kinds and their pictures, hues, the worn layers in
// order, the item slots, the dragged-item preview, hit-testing, the click
// machine on the fake clock, the labels and the command buttons.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/config.h"
#include "core/features.h"
#include "core/remap.h"
#include "core/session.h"
#include "handlers/game_connection.h"
#include "platform/files.h"
#include "tests/support/login_reset.h"
#include "tests/windows/inventory_fixture.h"
#include "ui/dialogs.h"
#include "ui/blit.h"
#include "view/bark.h"
#include "windows/game_windows.h"
#include "windows/status.h"

namespace {

using namespace invtest;

class PaperdollTest : public InventoryTest {
 protected:
  void TearDown() override {
    SetCharacterListFlags(0);
    delete g_GumpDefRemap;
    g_GumpDefRemap = nullptr;
    InventoryTest::TearDown();
  }
};

TEST_F(PaperdollTest, BodyKindsPickTheirPictureSlotsAndGhostLayers) {
  Wear(0x40000001, kShirtGraphic, 5);
  CItem* shroud = Wear(0x40000002, kShirtGraphic, 22);
  (void)shroud;
  struct Case {
    uint16_t body;
    uint8_t flags;
    uint8_t race;
    int32_t background;  // 12..15
    bool ghost;
  };
  const Case cases[] = {
      {400, 0, 0, 12, false}, {744, 0, 0, 12, false}, {401, 0, 0, 13, false},
      {745, 0, 0, 13, false}, {605, 0, 0, 14, false}, {606, 0, 0, 15, false},
      {402, 0, 0, 12, true},  {403, 0, 0, 13, true},  {607, 0, 0, 14, true},
      {608, 0, 0, 15, true},  {987, 0, 0, 12, false}, {987, 2, 0, 13, false},
      {1000, 0, 2, 14, false}, {1000, 2, 2, 15, false}, {1000, 0, 0, 12, false},
  };
  testdata::RegisterSolidGumpArt(50987, 4, 300, 0x2A2A);
  CPaperdollGump* doll = OpenDoll();
  for (const Case& c : cases) {
    player->graphic = c.body;
    player->statusFlags = c.flags;
    player->raceByte = c.race;
    player->hue = 0;
    doll->Redraw();
    SCOPED_TRACE(testing::Message() << "body " << c.body << " flags " << int(c.flags));
    // The body picture below the shirt (which covers (8..107, 19..78)).
    EXPECT_EQ(Pixel(doll, 60, 150), kBodyColours[c.background - 12]);
    if (c.body == 987) {
      EXPECT_EQ(Pixel(doll, 9, 100), 0x2A2A) << "its second picture";
    }
    // A ghost shows only layer 22 (drawn the same) and no item slots.
    EXPECT_EQ(Pixel(doll, 2, 75) == 0x1111, !c.ghost);
    EXPECT_EQ(Pixel(doll, 50, 40), kShirtColour);
  }
}

TEST_F(PaperdollTest, PartialHueForTableBodiesFullHueForOthers) {
  // A body picture of a grey and a red half.
  std::vector<uint16_t> pixels(150 * 220, kGrey);
  for (int32_t y = 0; y < 220; ++y)
    for (int32_t x = 75; x < 150; ++x) pixels[size_t(y) * 150 + x] = 0x7C00;
  testdata::RegisterGumpArt(12, testdata::EncodeGumpArt(150, 220, pixels));
  CPaperdollGump* doll = OpenDoll();
  player->hue = 1;
  player->graphic = 400;
  doll->Redraw();
  EXPECT_EQ(Pixel(doll, 20, 100), 0x03E0) << "grey is hued";
  EXPECT_EQ(Pixel(doll, 120, 100), 0x7C00) << "colour kept";
  player->graphic = 1000;  // not in the table: the whole picture is hued
  doll->Redraw();
  EXPECT_EQ(Pixel(doll, 20, 100), 0x03E0);
  EXPECT_EQ(Pixel(doll, 120, 100), 0x03E0);
}

TEST_F(PaperdollTest, FemaleGumpsRobeSubstitutesAndRemapHues) {
  Wear(0x40000001, kShirtGraphic, 5);
  CPaperdollGump* doll = OpenDoll();
  player->graphic = 401;
  doll->Redraw();
  EXPECT_EQ(Pixel(doll, 50, 40), kShirtColour) << "no female picture yet";
  testdata::RegisterSolidGumpArt(60000 + kShirtAnim, 100, 60, kFemaleShirtColour);
  doll->Redraw();
  EXPECT_EQ(Pixel(doll, 50, 40), kFemaleShirtColour);

  // Under a robe of animation 476 the trousers take their own picture.
  player->graphic = 400;
  Wear(0x40000003, kPantsGraphic, 4);
  testdata::RegisterSolidGumpArt(50423, 60, 200, 0x0F0F);
  testdata::RegisterSolidGumpArt(59992, 60, 200, 0x00F0);
  doll->Redraw();
  EXPECT_EQ(Pixel(doll, 30, 150), 0x0F0F);
  Wear(0x40000004, kRobeGraphic, 3);
  doll->Redraw();
  EXPECT_EQ(Pixel(doll, 30, 150), 0x00F0);

  // A missing picture listed in gump.def takes the substitute and its hue.
  g_GumpDefRemap = new CDefRemapTable();
  DefRemapEntry e;
  e.id = uint16_t(50000 + kHairAnim + 1);
  e.alternatives = {uint16_t(50000 + kHairAnim)};
  e.trailing = 1;
  g_GumpDefRemap->AddEntry(e);
  testdata::StaticTileRecord odd;
  odd.flags = 0x400000;
  odd.quality = 6;
  odd.animId = kHairAnim + 1;
  scene->Tiles().SetStatic(0x1F10, odd);
  scene->CommitTiles();
  Wear(0x40000005, 0x1F10, 6);
  doll->Redraw();
  EXPECT_EQ(Pixel(doll, 50, 30), 0x03E0) << "the substitute hued by the entry's hue";
}

TEST_F(PaperdollTest, SlotsCentreTheirItemByItsOpaqueBounds) {
  // A 12 x 14 shirt whose opaque part is its lower right 6 x 6.
  std::vector<uint16_t> art(12 * 14, 0);
  for (int32_t y = 8; y < 14; ++y)
    for (int32_t x = 6; x < 12; ++x) art[size_t(y) * 12 + x] = 0x7000;
  testdata::RegisterStaticArt(kShirtGraphic, 12, 14, art);
  testdata::StaticTileRecord hat;
  hat.flags = 0x400000;
  hat.quality = 6;
  scene->Tiles().SetStatic(kShirtGraphic + 1, hat);
  scene->CommitTiles();
  testdata::RegisterStaticArt(kShirtGraphic + 1, 12, 14, art);
  Wear(0x40000001, kShirtGraphic + 1, 6);  // the first slot, at (2, 75)
  testdata::RegisterSolidGumpArt(12, 1, 1, kBodyColours[0]);  // keeps clear of the slots
  CPaperdollGump* doll = OpenDoll();
  doll->Redraw();
  // 20 x 20 slot: the art goes to 2 + 10 - 5 / 2 - 6 = 4 and 75 + 10 - 2 - 8 = 75, so its
  // opaque part covers 10..15 and 83..88.
  EXPECT_EQ(Pixel(doll, 10, 83), 0x7000);
  EXPECT_EQ(Pixel(doll, 15, 88), 0x7000);
  EXPECT_EQ(Pixel(doll, 9, 83), 0x1111) << "the slot frame around it";
  EXPECT_EQ(Pixel(doll, 16, 88), 0x1111);
}

TEST_F(PaperdollTest, AbilityBookIconOnlyWithTheNewerFeatures) {
  testdata::RegisterSolidGumpArt(11060, 10, 10, 0x0AAA);
  CPaperdollGump* doll = OpenDoll();
  g_Config.hasEditServer = false;  // no direct server address for a moment
  doll->Redraw();
  g_Config.hasEditServer = true;
  EXPECT_NE(Pixel(doll, 160, 200), 0x0AAA);
  doll->Redraw();
  EXPECT_EQ(Pixel(doll, 160, 200), 0x0AAA) << "a direct server address";
  g_Config.hasEditServer = false;
  SetCharacterListFlags(0x20);
  doll->Redraw();
  g_Config.hasEditServer = true;
  EXPECT_EQ(Pixel(doll, 160, 200), 0x0AAA) << "flag 0x20";
}

TEST_F(PaperdollTest, TheDraggedItemIsPreviewedTranslucentOnAFreeLayer) {
  CPaperdollGump* doll = OpenDoll();
  g_PickedUpItem = PickedUpItemState{};
  g_PickedUpItem.serial = 0x40000009;
  g_PickedUpItem.graphic = kShirtGraphic;
  doll->SetSlotHighlight(5);
  doll->Redraw();
  const uint16_t p = Pixel(doll, 50, 40);
  EXPECT_EQ(p, ThreeQuarterOver(kBodyColours[0], kShirtColour)) << "three quarters of the shirt";
  // The active layer -1 (nothing pressed) previews nothing.
  doll->SetSlotHighlight(-1);
  doll->Redraw();
  EXPECT_EQ(Pixel(doll, 50, 40), kBodyColours[0]);
  g_PickedUpItem = PickedUpItemState{};
}

TEST_F(PaperdollTest, LayerAtSlotsTopmostHairAndBackpack) {
  CItem* shirt = Wear(0x40000001, kShirtGraphic, 5);
  Wear(0x40000002, kHairGraphic, 11);
  CItem* pack = Wear(0x40000003, kPackGraphic, 21);
  CItem* ring = Wear(0x40000004, kGemGraphic, 6);
  CPaperdollGump* doll = OpenDoll();
  struct Case {
    const char* what;
    int32_t x, y;
    bool backpack;
    int32_t layer;
  };
  const Case cases[] = {
      {"slot row of layer 6 at its top", 4, 77, false, 6},
      {"slot row of layer 6 at its bottom", 20, 93, false, 6},
      {"below the row: the body", 20, 94, false, -1},
      {"hair over the shirt gives the shirt", 50, 40, false, 5},
      {"the backpack (3..42, 19..58) only when asked", 10, 50, false, 5},
      {"the backpack when asked, over the shirt", 10, 50, true, 21},
      {"nothing worn there", 200, 250, true, -1},
  };
  (void)shirt;
  (void)pack;
  (void)ring;
  for (const Case& c : cases)
    EXPECT_EQ(doll->LayerIndexAt(c.x, c.y, c.backpack), c.layer) << c.what;
  doll->Minimize();
  EXPECT_EQ(doll->LayerIndexAt(50, 40, true), -1) << "minimised";
}

TEST_F(PaperdollTest, ClicksDragsAndTheWindowMove) {
  Wear(0x40000001, kShirtGraphic, 5);
  CPaperdollGump* doll = OpenDoll(nullptr, 300, 20);
  // A 4-pixel move stays a click. In direct mode the property feature is
  // on, so the shirt answers through the properties popup (no 0x09), and
  // context menus may be asked for: Shift matching the option
  // ("ShiftForContext" off, so no Shift) asks first.
  Move(350, 60);
  OnLeftButtonDown(350, 60);
  Move(354, 64);
  OnLeftButtonUp(354, 64);
  EXPECT_EQ(Sent(0x07), 0u);
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  EXPECT_EQ(Sent(0x09), 0u);
  EXPECT_EQ(Sent(0xBF), 1u) << "the context menu request";
  Key(platform::vk::kShift, true);
  Move(350, 60);
  OnLeftButtonDown(350, 60);
  OnLeftButtonUp(350, 60);
  Key(platform::vk::kShift, false);
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  EXPECT_EQ(Sent(0xBF), 1u) << "Shift differs: no second request";
  // Without the feature the single click is the look request.
  g_Config.hasEditServer = false;
  Move(350, 60);
  OnLeftButtonDown(350, 60);
  OnLeftButtonUp(350, 60);
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  g_Config.hasEditServer = true;
  ASSERT_EQ(Sent(0x09), 1u);
  EXPECT_EQ(U32At(Got(0x09)[0], 1), 0x40000001u);
  // 5 pixels drag the shirt off.
  Move(350, 60);
  OnLeftButtonDown(350, 60);
  Move(355, 60);
  EXPECT_EQ(Sent(0x07), 1u);
  OnLeftButtonUp(600, 400);
  delete DragGump.Get();  // whatever became of the drop
  g_PickedUpItem = PickedUpItemState{};
  // Where no item is the window moves instead.
  const int32_t x0 = doll->x;
  Move(500, 280);
  OnLeftButtonDown(500, 280);
  Move(510, 285);
  EXPECT_EQ(doll->x, x0 + 10);
  OnLeftButtonUp(510, 285);
  EXPECT_EQ(Sent(0x07), 1u);
}

TEST_F(PaperdollTest, VirtueIconDeadPlayerAndAnotherMobilesDrag) {
  CPaperdollGump* doll = OpenDoll(nullptr, 300, 20);
  Click(390, 30);
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  EXPECT_EQ(Sent(0xB1), 0u) << "a single click sends nothing";
  DoubleClick(390, 30);
  const auto virtue = Got(0xB1);
  ASSERT_EQ(virtue.size(), 1u);
  ASSERT_EQ(virtue[0].size(), 23u);
  EXPECT_EQ(U32At(virtue[0], 3), kPlayer);
  EXPECT_EQ(U32At(virtue[0], 7), 461u);
  EXPECT_EQ(U32At(virtue[0], 11), 1u);
  EXPECT_EQ(U32At(virtue[0], 15), 1u);
  EXPECT_EQ(U32At(virtue[0], 19), kPlayer);

  // A dead player using a worn item says so instead.
  Wear(0x40000001, kShirtGraphic, 5);
  doll->MarkDirty();
  player->SetDeadFlag(1);
  DoubleClick(350, 60);
  EXPECT_EQ(Sent(0x06), 0u);
  EXPECT_EQ(OverheadTexts(player), std::vector<std::string>{"I am dead and cannot do that."});
  player->SetDeadFlag(0);
  DoubleClick(350, 60);
  EXPECT_EQ(Sent(0x06), 1u);
  delete doll;

  // Another mobile's paperdoll refuses a drag until bit 1 of 0x88 allows it.
  auto* other = new CMobile(0x00000777, 400, 0);
  other->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  Wear(0x40000011, kShirtGraphic, 5, 0, other);
  CPaperdollGump* theirs = OpenDoll(other, 300, 20);
  Move(350, 60);
  OnLeftButtonDown(350, 60);
  Move(360, 60);
  OnLeftButtonUp(360, 60);
  EXPECT_EQ(Sent(0x07), 0u);
  theirs->SetAllowItemDrag(true);
  Move(350, 60);
  OnLeftButtonDown(350, 60);
  Move(360, 60);
  EXPECT_EQ(Sent(0x07), 1u);
  OnLeftButtonUp(360, 60);
}

TEST_F(PaperdollTest, LabelsNeedTheBackpack) {
  CPaperdollGump* doll = OpenDoll(nullptr, 300, 20);
  // The profile scroll (23..32, 196..216) without a backpack shows no label.
  Click(300 + 25, 20 + 200);
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  CItem* pack = Wear(0x40000003, kPackGraphic, 21);
  EXPECT_EQ(pack->overheadTexts, nullptr);
  Click(300 + 25, 20 + 200);
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  EXPECT_EQ(OverheadTexts(pack), std::vector<std::string>{"Character Profile"});
  Click(300 + 40, 20 + 200);
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  EXPECT_EQ(OverheadTexts(pack), (std::vector<std::string>{"Party Manifest", "Character Profile"}));
  delete doll;
  EXPECT_EQ(pack->overheadTexts, nullptr) << "the labels go with the window";
}

// The buttons as one table: each press through the pointer on its art.
TEST_F(PaperdollTest, CommandButtons) {
  for (int32_t art : {2027, 2021, 22453, 2015, 22450, 2006, 2031, 2009, 2024})
    testdata::RegisterSolidGumpArt(art, 20, 20, 0x0700);
  struct Case {
    const char* what;
    int32_t y;
    uint8_t id;
    size_t count;
  };
  CPaperdollGump* doll = OpenDoll(nullptr, 300, 20, true);
  EXPECT_EQ(doll->warButton->artId, 2024) << "the war flag picks the war art";
  auto press = [&](int32_t y) { Click(300 + 190, 20 + y + 5); };
  link->ClearReceived();
  press(124);
  press(179);
  const auto commands = Got(0xD7);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(U16At(commands[0], 7), 50) << "quest";
  EXPECT_EQ(U16At(commands[1], 7), 40) << "guild";
  press(151);
  ASSERT_EQ(Sent(0x34), 1u);
  EXPECT_EQ(Got(0x34)[0][5], 5);
  press(205);
  EXPECT_EQ(Sent(0x72), 1u) << "war mode";

  // The status button: a new bar, then one 0x34 type 4 each time.
  press(233);
  CGump* bar = FindGumpForObject(player, false, false, TopLevelHead(), true);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(Sent(0x34), 2u);
  EXPECT_EQ(Got(0x34)[1][5], 4);
  bar->Minimize();
  doll->BringToFront(0);
  press(233);
  EXPECT_EQ(FindGumpForObject(player, false, false, TopLevelHead(), true), bar) << "no second bar";
  EXPECT_EQ(bar->minimized, 0) << "the player's minimised bar is restored";
  EXPECT_EQ(Sent(0x34), 3u);

  // Log-out saves the desktop before its prompt.
  {
    login_test::ConfigSandbox sandbox;
    std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
    std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Hero");
    SetCurrentShardName("Shard");
    g_LoginConfirmed = true;
    const bool wasInWorld = InWorldFlag;
    InWorldFlag = true;
    press(98);
    EXPECT_TRUE(platform::FileExists(MakeDataFilePath("Desktop/acct/Shard/Hero/desktop.vls")));
    InWorldFlag = wasInWorld;
    g_LoginConfirmed = false;
    SetCurrentShardName("");
    g_Config.playerName[0] = g_Config.acctId[0] = '\0';
  }
  bool prompt = false;
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (dynamic_cast<CYesNoGump*>(g)) prompt = true;
  EXPECT_TRUE(prompt);
}

TEST_F(PaperdollTest, WarAndStatusButtonsOnAnotherMobile) {
  auto* other = new CMobile(0x00000777, 400, 0);
  other->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
  CPaperdollGump* theirs = OpenDoll(other, 300, 20);
  EXPECT_EQ(theirs->warButton, nullptr) << "no war button on another's paperdoll";
  theirs->pressedButtonId = kPaperdollWar;
  OnPaperdollButton(theirs);
  EXPECT_EQ(Sent(0x72), 0u);
  OnPaperdollStatusClicked(theirs);
  EXPECT_NE(FindGumpForObject(other, false, false, TopLevelHead(), true), nullptr);
  EXPECT_EQ(Sent(0x34), 1u);
  other->Release();
  OnPaperdollStatusClicked(theirs);
  EXPECT_EQ(Sent(0x34), 1u) << "a mobile that has gone gets nothing";
}

TEST_F(PaperdollTest, OpenRaiseAndTheFactoryRow) {
  OpenPaperdoll(kPlayer, 100, 0, "Sir Test", true, false);
  CGump* doll = FindGumpForObject(player, true, false, TopLevelHead(), false);
  ASSERT_NE(doll, nullptr);
  ASSERT_TRUE(doll->IsPaperdollGump());
  doll->Minimize();
  EXPECT_TRUE(RaisePaperdoll(kPlayer));
  EXPECT_EQ(doll->minimized, 0);
  EXPECT_EQ(TopLevelHead(), doll);
  EXPECT_FALSE(RaisePaperdoll(0x00000999));
  OpenPaperdoll(0x00000999, 0, 0, "", false, false);  // no mobile: nothing
  delete doll;
  CGump* made = OpenGumpByArtId(player, 10, nullptr, 0, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsPaperdollGump());
}

}  // namespace
