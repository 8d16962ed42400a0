// The combat-ability book: index spreads, turning to an ability's spread,
// the weapons of an ability over two pages, arming from the index icons,
// dragging an icon out, and the factory's art 11010.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/hues.h"
#include "platform/display.h"
#include "tests/support/font_writer.h"
#include "tests/view/world_input_fixture.h"
#include "ui/ascii_font.h"
#include "ui/factory.h"
#include "ui/gump_list.h"
#include "view/cursor.h"
#include "windows/ability_book.h"
#include "windows/icons.h"
#include "world/abilities.h"

namespace {

using namespace worldinput;

// Drives a live book window over test art whose solid colours tell what was drawn: each ability
// icon is filled with 0x0400 plus its id, so one pixel of the composed image identifies it. The
// tests either set leftPage and call RenderPages, or go through the simulated mouse, and then read
// the book's fields, its image and the packets that arrived on the link. The active ability is
// global state, so it is cleared before and after each test.
constexpr int32_t kFontHeight = 10;
constexpr uint16_t kPaper = 0x0C63;

class AbilityBookTest : public WorldInputTest {
 protected:
  void SetUp() override {
    WorldInputTest::SetUp();
    // The width of 380 is also what the factory test uses to work out the centred position, so the
    // two must change together.
    testdata::RegisterSolidGumpArt(CCombatAbilityBookGump::kArt, 380, 210, kPaper);
    testdata::RegisterSolidGumpArt(CCombatAbilityBookGump::kMinimizedArt, 40, 30, 0x5294);
    testdata::RegisterSolidGumpArt(2235, 15, 15, 0x6005);
    testdata::RegisterSolidGumpArt(2236, 15, 15, 0x6006);
    testdata::RegisterSolidGumpArt(2101, 10, 2, 0x1234);
    for (int32_t id = 1; id <= kAbilityCount; ++id)
      testdata::RegisterSolidGumpArt(GetAbilityIconGump(id), 30, 30, uint16_t(0x0400 + id));
    // The ten slots hold the same block font, so the row arithmetic below holds whichever slot the
    // book draws with.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(10);
    for (auto& s : slots)
      s = testdata::MakeBlockAsciiFont([](int) { return 4; }, kFontHeight, 0, 0x7FFF);
    ASSERT_GT(InstallAsciiFonts(testdata::EncodeAsciiFonts(slots)), 0);
    // With the whole hue white, text drawn through it comes out as the 0x7FFF that Inked looks
    // for.
    for (uint16_t& c : HueTable[647].colours) c = 0x7FFF;
    ClearActiveAbility();
  }
  void TearDown() override {
    // The hue table outlives the test, so the entry is blanked again for whatever runs next.
    HueTable[647] = HueEntry{};
    ShutdownAsciiFonts();
    ClearActiveAbility();
    WorldInputTest::TearDown();
  }
  static CCombatAbilityBookGump* Open() { return new CCombatAbilityBookGump(20, 20); }
  // Whether a text row whose baseline is `baseline` has ink from x on.
  static bool Inked(const CGump* g, int32_t x, int32_t baseline) {
    // Samples a single pixel row, three above the baseline, over 20 columns. Paper and icons have
    // other colours, so only glyph ink gives a hit.
    const GumpImage* image = g->FrameImage(0);
    for (int32_t xx = x; xx < x + 20; ++xx)
      if (image->At(xx, baseline - 3) == 0x7FFF) return true;
    return false;
  }
};

TEST_F(AbilityBookTest, IndexSpreadsListTheAbilities) {
  CCombatAbilityBookGump* book = Open();
  // The index takes the spreads at 1, 3 and 5; after them ability n has its own spread at 2 * n +
  // 5. Ability 29, the last, therefore opens at 63 and the book ends at page 64.
  EXPECT_EQ(book->pageCount, 64);
  EXPECT_EQ(book->height, 230);
  struct Case {
    int32_t spread;
    std::vector<int32_t> left, right;
  };
  // A spread lists nine names on the left and four on the right, 13 in all, so the second starts
  // at 14 and the third at 27, with three names left over.
  const Case cases[] = {
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13}},
      {3, {14, 15, 16, 17, 18, 19, 20, 21, 22}, {23, 24, 25, 26}},
      {5, {27, 28, 29}, {}},
  };
  const int32_t h9 = kFontHeight;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spread);
    book->leftPage = c.spread;
    book->RenderPages();
    for (int32_t line = 0; line < 9; ++line) {
      const int32_t y = 43 + line * h9 + 2;
      const int32_t want = line < int32_t(c.left.size()) ? c.left[size_t(line)] : -1;
      EXPECT_EQ(book->AbilityAtIndexLine(60, y), want) << line;
    }
    // Five rows are probed although the right page holds at most four names, so the row after a
    // full column is covered too.
    for (int32_t line = 0; line < 5; ++line) {
      const int32_t y = 43 + line * h9 + 2;
      const int32_t want = line < int32_t(c.right.size()) ? c.right[size_t(line)] : -1;
      EXPECT_EQ(book->AbilityAtIndexLine(220, y), want) << line;
    }
    // Baseline of the last name on the left: 131 with nine names, 71 with the three of spread 5.
    EXPECT_EQ(Inked(book, 56, 41 + int32_t(c.left.size() - 1) * h9 + 10), true);
    EXPECT_EQ(Inked(book, 218, 51), !c.right.empty());
  }
  // Three misses: above the first row at 43, below the ninth row's end at 133, and level with the
  // first row but left of the right-hand names.
  EXPECT_EQ(book->AbilityAtIndexLine(60, 4), -1);
  EXPECT_EQ(book->AbilityAtIndexLine(60, 200), -1);
  EXPECT_EQ(book->AbilityAtIndexLine(210, 50), -1);
  delete book;
}

TEST_F(AbilityBookTest, ClicksOnNamesTurnToTheirSpreads) {
  CCombatAbilityBookGump* book = Open();
  // Below the ninth name of spread 3: nothing turns.
  book->leftPage = 3;
  book->RenderPages();
  // y is 136, three pixels past the ninth row, on a spread whose left column is full.
  SingleClickAt(book, 60, 43 + 9 * kFontHeight + 3);
  EXPECT_EQ(book->leftPage, 3);
  // Ability 13, the last on the right of spread 1, turns to spread 31.
  book->leftPage = 1;
  book->RenderPages();
  // y 76 is row 3 of the right column, which starts at ability 10, hence 13, and 2 * 13 + 5 is 31.
  SingleClickAt(book, 220, 43 + 3 * kFontHeight + 3);
  EXPECT_EQ(book->leftPage, 31);
  // The previous tab turns back; a double click on it goes to the index.
  SingleClickAt(book, 52, 10);
  EXPECT_EQ(book->leftPage, 29);
  DoubleClickAt(book, 52, 10);
  EXPECT_EQ(book->leftPage, 1);
  DoubleClickAt(book, 325, 10);
  EXPECT_EQ(book->leftPage, 63);
  delete book;
}

TEST_F(AbilityBookTest, AnAbilitysWeaponsSpreadOverBothPages) {
  int32_t ability = 0, weapons[kMaxWeaponsPerAbility] = {};
  int32_t count = 0;
  // The loop ends as soon as an ability is found, before another lookup could overwrite count and
  // weapons, so both still describe it below.
  for (int32_t a = 1; a <= kAbilityCount && !ability; ++a) {
    count = GetWeaponsWithAbility(a, weapons);
    if (count == 8) ability = a;
  }
  ASSERT_NE(ability, 0) << "the weapon table has an ability of eight weapons";
  for (int32_t i = 0; i < count; ++i) {
    testdata::StaticTileRecord weapon;
    weapon.name = "weapon";
    // Id 0 stands for bare hands and has a fixed text, so it gets no tile record.
    if (weapons[i] != 0) scene->Tiles().SetStatic(weapons[i], weapon);
  }
  scene->CommitTiles();
  CCombatAbilityBookGump* book = Open();
  book->leftPage = 2 * ability + 5;
  book->RenderPages();
  const int32_t step = kFontHeight + 2;
  // Six names go on the left at baselines 97 to 157 and the other two on the right at 32 and 44.
  // The row after each group must be blank.
  for (int32_t n = 1; n <= 6; ++n) EXPECT_TRUE(Inked(book, 56, 85 + n * step)) << n;
  EXPECT_FALSE(Inked(book, 56, 85 + 7 * step));
  for (int32_t n = 1; n <= 2; ++n) EXPECT_TRUE(Inked(book, 218, 20 + n * step)) << n;
  EXPECT_FALSE(Inked(book, 218, 20 + 3 * step));
  // The ability's own icon on the left page.
  EXPECT_EQ(book->FrameImage(0)->At(60, 40), uint16_t(0x0400 + ability));
  delete book;
  EXPECT_EQ(AbilityWeaponText(0), "bare hands");
  testdata::StaticTileRecord axe;
  axe.name = "double-bladed axe";
  scene->Tiles().SetStatic(0x0F4B, axe);
  scene->CommitTiles();
  EXPECT_EQ(AbilityWeaponText(0x0F4B), "Double-Bladed Axe");
}

TEST_F(AbilityBookTest, DoubleClickingAnIndexIconArmsAndClearsIt) {
  CCombatAbilityBookGump* book = Open();
  // Drops whatever opening sent, so the count of 0xD7 packets below covers the two double clicks
  // alone.
  link->Flush();
  link->ClearReceived();
  const int32_t primary = GetPrimaryAbility();
  EXPECT_EQ(book->FrameImage(0)->At(220, 107), uint16_t(0x0400 + primary));
  DoubleClickAt(book, 220, 110);
  EXPECT_EQ(GetActiveAbility(), primary);
  DoubleClickAt(book, 220, 110);
  EXPECT_EQ(GetActiveAbility(), 0);
  const std::vector<Bytes> sent = SentPackets(0xD7);
  ASSERT_EQ(sent.size(), 2u);
  for (const Bytes& p : sent) {
    // The read at offset 7 takes two bytes, so the packet needs at least nine.
    ASSERT_GE(p.size(), 9u);
    EXPECT_EQ(U16At(p, 7), 25);
  }
  // The secondary icon arms the secondary ability.
  DoubleClickAt(book, 220, 155);
  EXPECT_EQ(GetActiveAbility(), GetSecondaryAbility());
  // Hovering the primary icon names it in the tooltip.
  int32_t x = 220, y = 110;
  book->LocalToScreen(x, y);
  Move(x, y);
  Tick(1);
  EXPECT_EQ(book->toolTipNumber, GetAbilityNameCliloc(primary));
  delete book;
}

TEST_F(AbilityBookTest, DraggingAnIconOutMakesOrRaisesAnAbilityIcon) {
  CCombatAbilityBookGump* book = Open();
  int32_t x = 220, y = 155;
  book->LocalToScreen(x, y);
  Move(x, y);
  OnLeftButtonDown(x, y);
  // Four pixels on each axis is still a click in progress; the fifth pixel starts the drag and
  // makes the icon.
  Move(x + 4, y + 4);
  EXPECT_NE(g_TopLevelHead, nullptr);
  EXPECT_FALSE(g_TopLevelHead->IsAbilityIconGump());
  Move(x + 5, y + 5);
  ASSERT_TRUE(g_TopLevelHead->IsAbilityIconGump());
  auto* icon = static_cast<CAbilityIconGump*>(g_TopLevelHead);
  EXPECT_EQ(icon->which, 2);
  // The new icon holds the mouse capture, so the same button press goes on dragging it.
  EXPECT_EQ(CapturedGump.Get(), icon);
  OnLeftButtonUp(x + 5, y + 5);
  // The icon was left on top close to the cursor; raising the book lets the second press reach it.
  book->BringToFront(0);
  Move(x, y);
  OnLeftButtonDown(x, y);
  // Eight pixels on one axis are enough to drag. The existing icon is raised instead of a second
  // one being made.
  Move(x, y + 8);
  EXPECT_EQ(g_TopLevelHead, icon);
  OnLeftButtonUp(x, y + 8);
  size_t icons = 0;
  for (CGump* g = g_TopLevelHead; g; g = g->next) icons += g->IsAbilityIconGump();
  EXPECT_EQ(icons, 1u);
  delete icon;
  delete book;
}

TEST_F(AbilityBookTest, TheFactoryOpensOneBookCentredAndMinimisesIt) {
  CGump* made = OpenGumpByArtId(nullptr, 11010, nullptr, 0, 0);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->IsCombatAbilityBookGump());
  EXPECT_EQ(g_TopLevelHead, made);
  EXPECT_EQ(made->x, (GetScreenWidth() - 380) / 2);
  // A second request returns the window already open.
  EXPECT_EQ(OpenGumpByArtId(nullptr, 11010, nullptr, 0, 0), made);
  // The minimise button at the left edge.
  PressAt(made, 10, 110);
  EXPECT_TRUE(made->minimized);
  // Hits now follow the 40 by 30 minimised art: (100, 100) lay on the full book but is outside it.
  EXPECT_TRUE(made->HitTest(5, 5));
  EXPECT_FALSE(made->HitTest(100, 100));
  delete made;
}

}  // namespace
