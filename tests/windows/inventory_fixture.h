// The paperdoll, container and amount-selector tests: the world-input
// fixture (pointer, world view, direct-mode shard) with the windows' art,
// tile data and a font, and helpers that dress the player and fill packs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/hues.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/view/world_input_fixture.h"
#include "ui/ascii_font.h"
#include "ui/factory.h"
#include "windows/container.h"
#include "windows/paperdoll.h"
#include "windows/stack.h"
#include "world/world_objects.h"

namespace invtest {

using namespace worldinput;

// Builds a world in which windows are drawn from solid-colour art, so a single pixel can tell
// which gump or item was painted. SetUp adds window types, tile records, art, fonts and hues to
// the world-input fixture. Wear and Put then attach items to a mobile or a container, and OpenDoll
// and OpenPack link windows that show them. Tests act through the pointer, read colours with Pixel
// and read the client's packets with Got.
constexpr uint16_t kShirtGraphic = 0x1517;  // layer 5, animation 515
constexpr uint16_t kPackGraphic = 0x0E75;   // a container worn on layer 21, animation 970
constexpr uint16_t kGemGraphic = 0x0F10;    // 10 x 10 art
constexpr uint16_t kPileGraphic = 0x0F11;   // stackable, 8 x 8 art
constexpr uint16_t kHairGraphic = 0x203B;   // layer 11, animation 700
constexpr uint16_t kRobeGraphic = 0x1F03;   // layer 3 (worn), animation 476
constexpr uint16_t kPantsGraphic = 0x1539;  // layer 4, animation 423
constexpr int32_t kShirtAnim = 515, kPackAnim = 970, kHairAnim = 700;

constexpr uint16_t kBackgroundColour = 0x0C63;
// The three 5-bit channels are equal (16, 16, 16), which is what makes the colour a grey that a
// partial hue will change.
constexpr uint16_t kGrey = 0x4210;  // hued by a partial hue
// SetUp registers art in the first colour only; a test that needs the female form has to register
// that art itself.
constexpr uint16_t kShirtColour = 0x7C00, kFemaleShirtColour = 0x7C1F;
constexpr uint16_t kPackColour = 0x03E0, kHairColour = 0x3DEF;
constexpr uint16_t kHighlightColour = 0x5353;
constexpr uint16_t kBagColour = 0x2108, kGemColour = 0x001F, kPileColour = 0x7FE0;
constexpr uint16_t kBodyColours[4] = {0x0421, 0x0842, 0x1084, 0x18C6};  // gumps 12..15

class InventoryTest : public WorldInputTest {
 protected:
  void SetUp() override {
    WorldInputTest::SetUp();
    RegisterPaperdollWindow();
    RegisterContainerWindow();
    RegisterStackWindow();
    // The layer travels in the quality field and the animation id selects the worn gump at 50000 +
    // anim, so the shirt's 515 leads to gump 50515.
    auto wearable = [](uint8_t layer, uint16_t anim, uint32_t more = 0) {
      testdata::StaticTileRecord r;
      r.flags = 0x400000u | more;
      r.quality = layer;
      r.animId = anim;
      return r;
    };
    scene->Tiles().SetStatic(kShirtGraphic, wearable(5, kShirtAnim));
    // The container flag is ORed into the wearable one, giving 0x600000, because the pack must
    // both sit on a layer and hold items.
    scene->Tiles().SetStatic(kPackGraphic, wearable(21, kPackAnim, 0x200000u));
    scene->Tiles().SetStatic(kHairGraphic, wearable(11, kHairAnim));
    scene->Tiles().SetStatic(kRobeGraphic, wearable(3, 476));
    scene->Tiles().SetStatic(kPantsGraphic, wearable(4, 423));
    testdata::StaticTileRecord stackable;
    stackable.flags = 0x800;
    scene->Tiles().SetStatic(kPileGraphic, stackable);
    // Commit comes after the last SetStatic, so one call covers all six records; a record added
    // later in SetUp would miss it.
    scene->CommitTiles();

    testdata::RegisterSolidGumpArt(10, 230, 290, kBackgroundColour);
    testdata::RegisterSolidGumpArt(2000, 230, 290, kBackgroundColour);
    // One step away from the colour of gump 2000, so a pixel shows which of the two backgrounds
    // was drawn.
    testdata::RegisterSolidGumpArt(2001, 230, 290, kBackgroundColour + 1);
    testdata::RegisterSolidGumpArt(2030, 80, 20, 0x5555);
    testdata::RegisterSolidGumpArt(2002, 14, 20, 0x6666);
    testdata::RegisterSolidGumpArt(113, 33, 33, 0x2222);
    testdata::RegisterSolidGumpArt(9028, 20, 20, 0x1111);
    testdata::RegisterSolidGumpArt(9274, 20, 20, 0x1112);
    for (int32_t i = 0; i < 4; ++i) testdata::RegisterSolidGumpArt(12 + i, 150, 220, kBodyColours[i]);
    // Only shirt, pack and hair get worn art. Robe and pants have tile records but no gump here,
    // so a test that looks for their pixels must register 50476 or 50423.
    testdata::RegisterSolidGumpArt(50000 + kShirtAnim, 100, 60, kShirtColour);
    testdata::RegisterSolidGumpArt(50000 + kPackAnim, 40, 40, kPackColour);
    testdata::RegisterSolidGumpArt(50000 + kHairAnim, 100, 40, kHairColour);
    testdata::RegisterSolidGumpArt(60, 200, 180, kBagColour);
    testdata::RegisterSolidGumpArt(80, 40, 20, 0x3333);
    testdata::RegisterSolidGumpArt(2140, 170, 60, 0x4444);
    testdata::RegisterSolidGumpArt(2117, 10, 10, 0x5252);
    testdata::RegisterSolidGumpArt(2141, 20, 10, 0x0101);
    testdata::RegisterSolidStaticArt(kGemGraphic, 10, 10, kGemColour);
    testdata::RegisterSolidStaticArt(kPileGraphic, 8, 8, kPileColour);
    testdata::RegisterSolidStaticArt(kShirtGraphic, 12, 14, kShirtColour);

    // Ten slots are encoded but only 0 and 1 hold glyphs; text in another slot has no font data
    // from here.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(10);
    slots[0] = testdata::MakePixelAsciiFont(0x7FFF);
    slots[1] = testdata::MakeBlockAsciiFont([](int) { return 6; }, 10, 2, 0x7FFF);
    ASSERT_GT(InstallAsciiFonts(testdata::EncodeAsciiFonts(slots)), 0);
    // Hue n sits at index n - 1, so hue 902 is entry 901 below.
    for (uint16_t& c : HueTable[0].colours) c = 0x03E0;  // hue 1: every level green
    // The highlight of a hovered container item (index 53).
    for (uint16_t& c : HueTable[53].colours) c = kHighlightColour;
    // Hue 902 of the selector's digits and the paperdoll's title.
    for (uint16_t& c : HueTable[901].colours) c = 0x7FFF;
  }
  // The hue table is global and outlives the test, so the entries SetUp wrote are zeroed here. An
  // entry added there needs its own line here too.
  void TearDown() override {
    ShutdownAsciiFonts();
    for (uint16_t& c : HueTable[0].colours) c = 0;
    for (uint16_t& c : HueTable[53].colours) c = 0;
    for (uint16_t& c : HueTable[901].colours) c = 0;
    WorldInputTest::TearDown();
  }

  // The pack is constructed directly as a CContainerItem, while other graphics go through
  // CreateItem. A null mobile means the player. A refused equip fails the test but still returns
  // the item, so the caller can go on.
  CItem* Wear(uint32_t serial, uint16_t graphic, int32_t layer, uint16_t hue = 0,
              CMobile* on = nullptr) {
    CItem* item = graphic == kPackGraphic ? new CContainerItem(serial, graphic, 0)
                                          : CreateItem(serial, graphic, 0);
    item->hue = hue;
    EXPECT_TRUE(item->EquipOnMobile(on ? on : player, layer));
    return item;
  }
  // Amount and hue are set before the item enters the container, so they are already in place when
  // AddToContainer runs.
  static CItem* Put(CItem* container, uint32_t serial, uint16_t graphic, int16_t x, int16_t y,
                    uint16_t amount = 1, uint16_t hue = 0) {
    CItem* item = CreateItem(serial, graphic, 0);
    item->amount = amount;
    item->hue = hue;
    EXPECT_TRUE(item->AddToContainer(container, x, y, 0));
    return item;
  }
  CPaperdollGump* OpenDoll(CMobile* mobile = nullptr, int32_t x = 300, int32_t y = 20,
                           bool war = false) {
    auto* doll = new CPaperdollGump(x, y, mobile ? mobile : player, "Sir Test", war);
    doll->Link(nullptr);
    return doll;
  }
  static CContainerGump* OpenPack(CItem* pack, int32_t x = 20, int32_t y = 30) {
    auto* window = new CContainerGump(x, y, nullptr, pack, 2, 200, 180, 60, false);
    window->Link(nullptr);
    return window;
  }
  // Press and release within the double-click time, twice.
  static void DoubleClick(int32_t x, int32_t y) {
    Click(x, y);
    Click(x, y);
  }
  // The client's packets of an id that reached the shard.
  std::vector<Bytes> Got(uint8_t id) {
    // Flush first, so that packets the client has just queued are counted as well.
    link->Flush();
    return link->Received(id);
  }
  // Coordinates are relative to the gump, not the screen, and the gump must have a frame 0 because
  // the image is not checked for null.
  static uint16_t Pixel(const CGump* g, int32_t x, int32_t y) { return g->FrameImage(0)->At(x, y); }
};

}  // namespace invtest
