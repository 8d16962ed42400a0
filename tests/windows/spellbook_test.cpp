// The spellbook window by kind: page numbering, tabs, index lines, the
// ribbon of the last spell, casting by a double click, turning by a single
// one, and dragging a page icon out as a spell icon.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/hues.h"
#include "platform/display.h"
#include "tests/support/font_writer.h"
#include "tests/view/world_input_fixture.h"
#include "ui/ascii_font.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "windows/game_windows.h"
#include "windows/icons.h"
#include "windows/spellbook.h"
#include "world/spells.h"

namespace {

using namespace worldinput;

constexpr uint16_t kOpenColour = 0x0C63, kSmallColour = 0x5294;
constexpr uint16_t kRibbonTop = 0x7001, kRibbonLine = 0x7002, kRibbonRightTop = 0x7003,
                   kRibbonRightLine = 0x7004;
constexpr uint16_t kNextTabColour = 0x6006, kPreviousTabColour = 0x6005;
constexpr int32_t kFontHeight = 10;

class SpellbookTest : public WorldInputTest {
 protected:
  void SetUp() override {
    WorldInputTest::SetUp();
    BuildSpellTable();
    for (int32_t art : {2220, 11008, 11009, 11014, 11015, 11055})
      testdata::RegisterSolidGumpArt(art, 380, 200, kOpenColour);
    for (int32_t art : {2234, 11011, 11012, 11016, 11017, 11053})
      testdata::RegisterSolidGumpArt(art, 40, 30, kSmallColour);
    testdata::RegisterSolidGumpArt(2235, 15, 15, kPreviousTabColour);
    testdata::RegisterSolidGumpArt(2236, 15, 15, kNextTabColour);
    for (int32_t k = 0; k < 8; ++k) testdata::RegisterSolidGumpArt(2225 + k, 20, 15, 0x5000 + k);
    testdata::RegisterSolidGumpArt(2221, 8, 8, kRibbonTop);
    testdata::RegisterSolidGumpArt(2222, 8, 8, kRibbonRightTop);
    testdata::RegisterSolidGumpArt(2223, 8, 8, kRibbonLine);
    testdata::RegisterSolidGumpArt(2224, 8, 8, kRibbonRightLine);
    testdata::RegisterSolidGumpArt(2101, 10, 2, 0x1234);
    // The page icons of the kind 1 spells (spell 1's is also the sizing art).
    for (int32_t id = 1; id <= 64; ++id)
      testdata::RegisterSolidGumpArt(GetSpellPageGump(id), 30, 30, uint16_t(0x2000 + id));
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(10);
    for (auto& s : slots)
      s = testdata::MakeBlockAsciiFont([](int) { return 5; }, kFontHeight, 0, 0x7FFF);
    ASSERT_GT(InstallAsciiFonts(testdata::EncodeAsciiFonts(slots)), 0);
    g_LastCastSpell = -1;
    // The names' hue 648 (a hue table without it would draw them transparent).
    for (uint16_t& c : HueTable[647].colours) c = 0x7FFF;
  }
  void TearDown() override {
    HueTable[647] = HueEntry{};
    ShutdownAsciiFonts();
    g_LastCastSpell = -1;
    WorldInputTest::TearDown();
  }
  CSpellbook* Book(int32_t graphic, std::vector<int32_t> spells, uint32_t serial = 0x40000600) {
    auto* book = static_cast<CSpellbook*>(CreateSpellbook(serial, graphic, 0));
    book->PlaceAt({int16_t(kX + 1), int16_t(kY), 0});
    book->content = std::move(spells);
    return book;
  }
  static CSpellbookGump* Open(CSpellbook* book) {
    return static_cast<CSpellbookGump*>(CreateSpellbookWindow(book));
  }
  static void Screen(const CGump* g, int32_t& x, int32_t& y) { g->LocalToScreen(x, y); }
  static size_t SpellIcons() {
    size_t n = 0;
    for (CGump* g = g_TopLevelHead; g; g = g->next) n += g->IsSpellIconGump();
    return n;
  }
};

TEST_F(SpellbookTest, PagesAreNumberedByKind) {
  struct Case {
    const char* name;
    int32_t graphic;
    int32_t spells;
    int32_t kind, indexPages, firstSpellPage, pageCount;
  };
  const Case cases[] = {
      {"kind 1, nine spells", 3643, 9, 1, 8, 9, 17},
      {"kind 2", 8787, 3, 2, 4, 5, 7},
      {"kind 3: the index on pages 1-2", 8786, 4, 3, 2, 3, 6},
      {"a graphic of no kind draws as kind 1's art", 0x0FF0, 2, 0, 2, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> ids;
    const int32_t base = c.kind == 2 ? 101 : c.kind == 3 ? 201 : 1;
    for (int32_t i = 0; i < c.spells; ++i) ids.push_back(base + i);
    CSpellbook* item = Book(c.graphic, ids);
    CSpellbookGump* book = Open(item);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(item->openContainerGump, book);
    EXPECT_EQ(book->GetBookType(), c.kind);
    EXPECT_EQ(book->indexPages, c.indexPages);
    EXPECT_EQ(book->FirstSpellPage(), c.firstSpellPage);
    EXPECT_EQ(book->pageCount, c.pageCount);
    EXPECT_EQ(book->leftPage, 1);
    EXPECT_EQ(book->height, 220);
    delete book;
    item->Release();
  }
}

TEST_F(SpellbookTest, TheNextTabShowsWhileAPageFollowsTheSpread) {
  std::vector<int32_t> nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
  CSpellbook* item = Book(3643, nine);
  CSpellbookGump* book = Open(item);
  const auto nextTabShown = [&] {
    return book->FrameImage(0)->At(CSpellbookGump::kNextTabX + 2, CSpellbookGump::kTabY + 2) ==
           kNextTabColour;
  };
  book->leftPage = 15;
  book->RenderPages();
  EXPECT_TRUE(nextTabShown());
  book->leftPage = 17;
  book->RenderPages();
  EXPECT_FALSE(nextTabShown());
  // Turning stops at the last spread, and the previous tab shows after the first.
  book->leftPage = 15;
  book->NextSpread();
  EXPECT_EQ(book->leftPage, 17);
  book->NextSpread();
  EXPECT_EQ(book->leftPage, 17);
  EXPECT_EQ(book->FrameImage(0)->At(CSpellbookGump::kPreviousTabX + 2, CSpellbookGump::kTabY + 2),
            kPreviousTabColour);
  delete book;
}

TEST_F(SpellbookTest, CircleTabsAndIndexLines) {
  // Circles 1 and 3 only: spells 1, 2 (circle 1) and 17 (circle 3).
  CSpellbook* item = Book(3643, {1, 17, 2});
  CSpellbookGump* book = Open(item);
  const int32_t h9 = kFontHeight;
  // Left page lists circle 1 in content order; the right page (circle 2) nothing.
  EXPECT_EQ(book->IndexLineAt(60, 48), 0);
  EXPECT_EQ(book->IndexLineAt(60, 48 + h9), 2);
  EXPECT_EQ(book->IndexLineAt(60, 48 + 2 * h9), -1);
  EXPECT_EQ(book->IndexLineAt(230, 48), -1);
  struct Edge {
    int32_t x, y, index;
  };
  const Edge edges[] = {
      {60, 9, -1},  {60, 10, -1},  {60, 47, 0},  {60, 48 + h9 - 1, 0}, {60, 194, -1},
      {55, 50, -1}, {56, 50, 0},   {195, 50, 0}, {196, 50, -1},        {60, 195, -1},
  };
  for (const Edge& e : edges) EXPECT_EQ(book->IndexLineAt(e.x, e.y), e.index) << e.x << "," << e.y;
  // Tab 3 shows circles 3 and 4.
  SingleClickAt(book, 130 + 3, 175 + 3);
  EXPECT_EQ(book->leftPage, 3);
  EXPECT_EQ(book->IndexLineAt(60, 50), 1);
  EXPECT_EQ(book->SpellAtPoint(60, 50, false), 17);
  EXPECT_EQ(book->IndexLineAt(230, 50), -1);
  // A tab of an even circle opens the spread that holds it on the right.
  SingleClickAt(book, 164 + 3, 175 + 3);
  EXPECT_EQ(book->leftPage, 3);
  delete book;
}

TEST_F(SpellbookTest, ADoubleClickCastsAndMinimisesASingleClickTurnsToThePage) {
  CSpellbook* item = Book(3643, {1, 2, 3});
  CSpellbookGump* book = Open(item);
  link->Flush();
  link->ClearReceived();
  // A single click on the second name turns to its page after the double-click time.
  PressAt(book, 60, 50 + kFontHeight);
  EXPECT_EQ(book->clickState, 1);
  EXPECT_EQ(book->pressY, 50 + kFontHeight);
  EXPECT_EQ(book->IndexLineAt(60, 50 + kFontHeight), 1);
  Tick(DoubleClickTime() / 2);
  EXPECT_EQ(book->leftPage, 1);
  Tick(DoubleClickTime());
  EXPECT_EQ(book->leftPage, 9);  // page 10, made odd
  EXPECT_EQ(SentPackets(0xBF).size(), 0u);
  book->leftPage = 1;
  book->RenderPages();
  DoubleClickAt(book, 60, 50);
  const std::vector<Bytes> sent = SentPackets(0xBF);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Bytes{0xBF, 0x00, 0x09, 0x00, 0x1C, 0x00, 0x02, 0x00, 0x01}));
  EXPECT_EQ(g_LastCastSpell, 1);
  EXPECT_TRUE(book->minimized);
  // Minimised it hits and draws only its small art; a double click restores it.
  EXPECT_TRUE(book->HitTest(5, 5));
  EXPECT_FALSE(book->HitTest(100, 100));
  DoubleClickAt(book, 5, 5);
  EXPECT_FALSE(book->minimized);
  delete book;
}

TEST_F(SpellbookTest, APageIconDragsOutAsASpellIcon) {
  CSpellbook* item = Book(3643, {1, 2, 3});
  CSpellbookGump* book = Open(item);
  book->leftPage = 9;  // spells 1 and 2
  book->RenderPages();
  EXPECT_EQ(book->SpellAtPoint(60, 50, true), 1);
  EXPECT_EQ(book->SpellAtPoint(230, 50, true), 2);
  EXPECT_EQ(book->SpellAtPoint(60, 39, true), -1);
  int32_t x = 60, y = 50;
  Screen(book, x, y);
  Move(x, y);
  OnLeftButtonDown(x, y);
  Move(x + 3, y);
  EXPECT_EQ(SpellIcons(), 0u);
  Move(x + 3, y + 5);
  ASSERT_EQ(SpellIcons(), 1u);
  auto* icon = static_cast<CSpellIconGump*>(g_TopLevelHead);
  ASSERT_TRUE(icon->IsSpellIconGump());
  EXPECT_EQ(icon->spell, 1);
  EXPECT_EQ(CapturedGump.Get(), icon);
  // The icon follows the drag with its centre under the pointer.
  Move(x + 40, y + 40);
  EXPECT_EQ(icon->x + icon->width / 2, x + 40);
  EXPECT_EQ(icon->y + icon->height / 2, y + 40);
  OnLeftButtonUp(x + 40, y + 40);
  // A second drag of the same spell takes the same icon.
  Move(x, y);
  OnLeftButtonDown(x, y);
  Move(x, y + 6);
  EXPECT_EQ(SpellIcons(), 1u);
  EXPECT_EQ(CapturedGump.Get(), icon);
  OnLeftButtonUp(x, y + 6);
  delete icon;
  delete book;
}

TEST_F(SpellbookTest, TheLastSpellShowsTheRibbon) {
  CSpellbook* item = Book(3643, {1, 2, 9});
  g_LastCastSpell = 2;
  CSpellbookGump* book = Open(item);
  const GumpImage* image = book->FrameImage(0);
  EXPECT_EQ(image->At(185, 3), kRibbonTop);
  EXPECT_EQ(image->At(185, 46 + kFontHeight + 7), kRibbonLine);
  // On its page: spell 2 lies on page 10, the right page of spread 9.
  book->leftPage = 9;
  book->RenderPages();
  EXPECT_EQ(image->At(201, 4), kRibbonRightTop);
  EXPECT_EQ(image->At(204, 41), kRibbonRightLine);
  // The contents arriving turn a window to the last spell's circle.
  g_LastCastSpell = 9;
  book->OpenAtLastSpell();
  EXPECT_EQ(book->leftPage, 1);
  g_LastCastSpell = 17;
  item->content.push_back(17);
  book->OpenAtLastSpell();
  EXPECT_EQ(book->leftPage, 3);
  delete book;
}

TEST_F(SpellbookTest, ContentsWithIdsTheTableLacksRenderSafely) {
  CSpellbook* item = Book(3643, {});
  CSpellbookGump* book = Open(item);
  // 0xBF 0x1B: the book's serial, its graphic, an offset far past the table.
  const Bytes packet{0xBF, 0x00, 0x17, 0x00, 0x1B, 0x00, 0x01, 0x40, 0x00, 0x06, 0x00,
                     0x0E, 0x3B, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
  SetSpellbookContent(packet, 2);
  ASSERT_EQ(item->content.size(), 17u);
  EXPECT_EQ(book->spellCount, 17);
  EXPECT_STREQ(GetSpellName(item->content[0]), "Bad Spell");
  book->leftPage = book->FirstSpellPage();
  book->RenderPages();
  EXPECT_EQ(book->SpellAtPoint(60, 50, true), item->content[0]);
  DoubleClickAt(book, 60, 60);
  delete book;
}

}  // namespace
