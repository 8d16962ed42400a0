// The spell, skill and ability icons: what they draw, what a double click
// sends, and how they follow the toggle states, the weapon and the armed
// ability.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/hues.h"
#include "net/builders.h"
#include "net/packets.h"
#include "platform/display.h"
#include "tests/support/font_writer.h"
#include "tests/view/world_input_fixture.h"
#include "ui/gump_list.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "windows/icons.h"
#include "windows/skills.h"
#include "world/abilities.h"
#include "world/spells.h"
#include "world/targeting.h"

namespace {

using namespace worldinput;

// Fills the whole active hue entry in SetUp, so every hued pixel reads as this one value.
constexpr uint16_t kHuedColour = 0x7C00;
constexpr uint16_t kFrameColour = 0x2108;
constexpr uint16_t kSkillArtW = 30, kSkillArtH = 24;

// The buffer starts 8 bytes larger than the packet and is then cut to the length CopyForWire
// returns, giving the exact bytes the shard should receive.
Bytes Wire(const PacketBuffer& p) {
  Bytes out(p.Size() + 8);
  out.resize(p.CopyForWire(out));
  return out;
}

// One colour per ability id, so a single pixel tells which ability an icon shows.
uint16_t AbilityColour(int32_t id) { return uint16_t(0x0400 + id); }

// Encoded once on first use and kept until the program ends, so each test installs the same bytes.
const std::vector<uint8_t>& SparseFont() {
  static const std::vector<uint8_t> bytes =
      testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
  return bytes;
}

class IconsTest : public WorldInputTest {
 protected:
  // The spell table is built before spell icon numbers are asked for, and all art is registered
  // before a test creates an icon, since icons take their size from it.
  void SetUp() override {
    WorldInputTest::SetUp();
    BuildSpellTable();
    // Spell 1's icon is 13 wide: its window is 16.
    testdata::RegisterSolidGumpArt(GetSpellIconGump(1), 13, 12, 0x001F);
    // Spell 9 gets a different colour and size from spell 1, so the toggle test can tell the two
    // icons apart.
    testdata::RegisterSolidGumpArt(GetSpellIconGump(9), 20, 20, 0x03E0);
    // Ability 1's icon sizes every ability icon; ability 2's is smaller.
    for (int32_t id = 1; id <= kAbilityCount; ++id)
      testdata::RegisterSolidGumpArt(GetAbilityIconGump(id), id == 2 ? 10 : 20, id == 2 ? 10 : 20,
                                     AbilityColour(id));
    // The art is 15 wide while the skill icon is expected to be 30 wide, twice the art, and just
    // as high.
    testdata::RegisterSolidGumpArt(2241, kSkillArtW / 2, kSkillArtH, 0x1111);
    for (int32_t a = 9400; a <= 9408; ++a) testdata::RegisterSolidGumpArt(a, 4, 4, kFrameColour);
    ReleaseUnicodeFonts();
    ASSERT_TRUE(InstallUnicodeFont(1, SparseFont()));
    SelectUnicodeFont(1);
    // Hue numbers count from 1, hence the - 1. All the entry's colours are set, so the result does
    // not depend on how bright the art pixel is.
    for (uint16_t& c : HueTable[kIconActiveHue - 1].colours) c = kHuedColour;
    SetSkillName(5, 1, "Bandage");
    // Neither -1 nor a cleared ability can match what the tests expect, so a leftover from an
    // earlier test cannot make a check pass.
    g_LastSkillUsed = -1;
    g_LastCastSpell = -1;
    ClearActiveAbility();
  }
  // Undoes this fixture's changes to the global state first and leaves the base class for last,
  // the reverse of SetUp.
  void TearDown() override {
    HueTable[kIconActiveHue - 1] = HueEntry{};
    ReleaseUnicodeFonts();
    ClearActiveAbility();
    WorldInputTest::TearDown();
  }
  // No tick passes between the two clicks, so on the fake clock they always count as a double
  // click. The icon acts on the second release.
  void DoubleClick(CGump* icon) {
    int32_t x = 2, y = 2;
    icon->LocalToScreen(x, y);
    Move(x, y);
    OnLeftButtonDown(x, y);
    OnLeftButtonUp(x, y);
    OnLeftButtonDown(x, y);
    OnLeftButtonUp(x, y);
  }
  // Returns the same pointer with its own type, so a test can create, link and keep an icon in one
  // line.
  template <class T>
  T* Link(T* icon) {
    icon->Link(nullptr);
    return icon;
  }
  // The hand layer must be emptied before the next weapon goes in. The abilities are then updated
  // by hand, because the test equips the item locally and no shard packet is involved.
  void Wield(uint32_t serial, int32_t graphic) {
    if (player->layers[1]) player->layers[1]->RemoveFromWorld();
    CItem* weapon = CreateItem(serial, uint16_t(graphic), 0);
    ASSERT_TRUE(weapon->EquipOnMobile(player, 1));
    UpdateWeaponAbilities();
  }
};

TEST_F(IconsTest, SkillIconUsesItsSkill) {
  auto* icon = Link(new CSkillIconGump(50, 60, 5));
  EXPECT_STREQ(icon->GetDebugName(), "skillicon gump");
  EXPECT_EQ(icon->width, kSkillArtW);
  EXPECT_EQ(icon->height, kSkillArtH);
  EXPECT_TRUE(icon->IsSkillIconGump());
  // Drops what the shard received during setup, so the count below covers the double click alone.
  link->ClearReceived();
  DoubleClick(icon);
  PacketBuffer expected;
  BuildTextCommand(expected, 0x24, "5 0");
  const std::vector<Bytes> sent = SentPackets(0x12);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Wire(expected));
  EXPECT_EQ(g_LastSkillUsed, 5);
}

// SetUp names only skill 5, so skill 200 has no name to draw. The text colour 0x7FFF appears in
// neither the frame nor the art, so counting it finds the name's pixels.
TEST_F(IconsTest, SkillIconDrawsItsNameAndASkillOutsideTheTableOnlyTheFrame) {
  auto count = [](const GumpImage& image, uint16_t colour, int32_t top, int32_t bottom) {
    int n = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = 0; x < image.width; ++x) n += image.At(x, y) == colour;
    return n;
  };
  auto* named = Link(new CSkillIconGump(10, 10, 5));
  auto* unnamed = Link(new CSkillIconGump(10, 50, 200));
  const GumpImage* a = named->IconImage();
  const GumpImage* b = unnamed->IconImage();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->At(0, 0), kFrameColour);
  EXPECT_EQ(b->At(0, 0), kFrameColour);
  // In a 24-pixel-high icon the name must show somewhere in rows 4 to 17, and the check further
  // down wants none in rows 18 to 23.
  EXPECT_GT(count(*a, 0x7FFF, 4, a->height - 6), 0);
  EXPECT_EQ(count(*b, 0x7FFF, 0, b->height), 0);
  // Nothing is written outside the name's clip.
  EXPECT_EQ(count(*a, 0x7FFF, a->height - 6, a->height), 0);
  // A number outside the table still goes to the server, which decides.
  link->ClearReceived();
  DoubleClick(unnamed);
  PacketBuffer expected;
  BuildTextCommand(expected, 0x24, "200 0");
  const std::vector<Bytes> sent = SentPackets(0x12);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Wire(expected));
}

TEST_F(IconsTest, SpellIconCastsAndRemembers) {
  auto* icon = Link(new CSpellIconGump(100, 100, 1));
  EXPECT_STREQ(icon->GetDebugName(), "spellicon gump");
  EXPECT_EQ(icon->width, 16);
  EXPECT_EQ(icon->height, 12);
  EXPECT_EQ(icon->toolTipNumber, GetSpellNameCliloc(1));
  EXPECT_EQ(icon->IconImage()->At(0, 0), 0x001F);
  // The art covers x 0 to 12 of the 16-wide window, so x 14 must stay transparent.
  EXPECT_EQ(icon->IconImage()->At(14, 0), 0);
  link->ClearReceived();
  // A single click casts nothing.
  int32_t x = 2, y = 2;
  icon->LocalToScreen(x, y);
  Click(x, y);
  // Lets the double-click time run out; otherwise the first press of DoubleClick would pair with
  // this single click.
  Tick(platform::GetDisplay().DoubleClickTimeMs() + 1);
  EXPECT_EQ(SentPackets(0xBF).size(), 0u);
  DoubleClick(icon);
  const std::vector<Bytes> sent = SentPackets(0xBF);
  ASSERT_EQ(sent.size(), 1u);
  // The newer protocol (direct mode): 0xBF 0x1C with u16 2 and the spell id.
  EXPECT_EQ(sent[0], (Bytes{0xBF, 0x00, 0x09, 0x00, 0x1C, 0x00, 0x02, 0x00, 0x01}));
  EXPECT_EQ(g_LastCastSpell, 1);
}

TEST_F(IconsTest, SpellToggleRedrawsTheIconsOfThatSpellHued) {
  auto* one = Link(new CSpellIconGump(100, 100, 1));
  auto* two = Link(new CSpellIconGump(200, 100, 9));
  // Builds the eight-byte toggle packet, with the spell id high byte first, and hands it straight
  // to the handler instead of sending it through the shard.
  auto toggle = [](uint16_t id, uint8_t state) {
    const Bytes packet{0xBF, 0x00, 0x08, 0x00, 0x25, uint8_t(id >> 8), uint8_t(id), state};
    SetSpellToggleState(packet, 2);
  };
  toggle(1, 1);
  EXPECT_EQ(one->IconImage()->At(0, 0), kHuedColour);
  // Transparent pixels stay transparent under the hue.
  EXPECT_EQ(one->IconImage()->At(14, 0), 0);
  // The toggle was for spell 1 only, so spell 9's icon keeps its own colour.
  EXPECT_EQ(two->IconImage()->At(0, 0), 0x03E0);
  toggle(1, 0);
  EXPECT_EQ(one->IconImage()->At(0, 0), 0x001F);
}

TEST_F(IconsTest, SecondaryAbilityIconFollowsTheWeaponAndIsHuedWhileArmed) {
  // Two listed weapons whose secondary abilities differ, the second one's
  // being ability 2 (a smaller art) when the table has such a weapon.
  int32_t first = -1, second = -1;
  // Takes the first listed weapon, then looks for one whose secondary ability is 2 and differs
  // from the first one's.
  for (int32_t i = 0; i < GetListedWeaponCount() && second < 0; ++i) {
    const int32_t g = GetListedWeaponGraphic(i);
    if (first < 0) first = g;
    else if (GetSecondaryAbilityOf(g) != GetSecondaryAbilityOf(first) &&
             GetSecondaryAbilityOf(g) == 2)
      second = g;
  }
  // Reached with second still -1 when no such weapon was found, for example when the first
  // weapon's own secondary is already 2. Any weapon with a different secondary will then do.
  for (int32_t i = 0; i < GetListedWeaponCount() && second < 0; ++i) {
    const int32_t g = GetListedWeaponGraphic(i);
    if (GetSecondaryAbilityOf(g) != GetSecondaryAbilityOf(first)) second = g;
  }
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  Wield(0x40000100, first);
  // The last argument picks the slot, not an ability id: 2 follows the weapon's secondary ability
  // and 1 its primary.
  auto* icon = Link(new CAbilityIconGump(300, 100, 2));
  EXPECT_STREQ(icon->GetDebugName(), "abilityicon gump");
  EXPECT_EQ(icon->width, 24);
  EXPECT_EQ(icon->height, 20);
  const int32_t before = GetSecondaryAbilityOf(first);
  EXPECT_EQ(icon->IconImage()->At(5, 5), AbilityColour(before));
  EXPECT_EQ(icon->toolTipNumber, GetAbilityNameCliloc(before));

  // The same icon stays linked through the change of weapon, so its image and tooltip have to be
  // renewed in place. Pixel (5, 5) lies inside both the 10 and the 20 pixel art.
  Wield(0x40000101, second);
  const int32_t after = GetSecondaryAbilityOf(second);
  EXPECT_EQ(icon->IconImage()->At(5, 5), AbilityColour(after));
  EXPECT_EQ(icon->toolTipNumber, GetAbilityNameCliloc(after));
  if (after == 2) {
    // The smaller art leaves no pixel of the earlier one behind.
    EXPECT_EQ(icon->IconImage()->At(15, 15), 0);
  }

  link->ClearReceived();
  DoubleClick(icon);
  // The first double click arms the ability, which hues the icon and sends one 0xD7.
  EXPECT_EQ(GetActiveAbility(), after);
  EXPECT_EQ(icon->IconImage()->At(5, 5), kHuedColour);
  EXPECT_EQ(SentPackets(0xD7).size(), 1u);
  // The primary icon is not the armed one: plain.
  auto* primary = Link(new CAbilityIconGump(300, 200, 1));
  EXPECT_EQ(primary->IconImage()->At(5, 5), AbilityColour(GetPrimaryAbilityOf(second)));
  // Again: disarmed, plain.
  DoubleClick(icon);
  EXPECT_EQ(GetActiveAbility(), 0);
  EXPECT_EQ(icon->IconImage()->At(5, 5), AbilityColour(after));
  // Disarming sends a packet too. The received list was not cleared in between, so the total is
  // two.
  EXPECT_EQ(SentPackets(0xD7).size(), 2u);
}

}  // namespace
