// The house design window over the small test house: the floor buttons of a
// three-floor house, icons and their features, page arrows, tabs and
// groups, the counters, Escape and the eyedropper, closing and replacing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/features.h"
#include "core/hues.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/tools/designer_fixture.h"
#include "world/target_request.h"
#include "tools/house_design_gump.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"
#include "view/speech.h"

namespace {

using namespace designertest;

std::string Line(std::initializer_list<int> numbers) {
  std::string out;
  for (int n : numbers) out += (out.empty() ? "" : " ") + std::to_string(n);
  return out;
}

class DesignWindowTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    InitGumpSystem();
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(10);
    slots[3] = testdata::MakePixelAsciiFont(0x7FFF);
    slots[9] = testdata::MakePixelAsciiFont(0x7FFF);
    ASSERT_EQ(InstallAsciiFonts(testdata::EncodeAsciiFonts(slots)), 2);
    testdata::RegisterSolidStaticArt(kFloor, 44, 44, 0x4210);
    testdata::RegisterSolidStaticArt(kFloor + 2, 44, 44, 0x4210);
    testdata::RegisterSolidStaticArt(kDoor, 20, 80, 0x4210);
    testdata::RegisterSolidGumpArt(22256, 20, 14, 0x1234);
    std::memcpy(savedHues_, HueTable, sizeof savedHues_);
    for (uint16_t& c : HueTable[1152].colours) c = 0x1111;  // hue 1153
    for (uint16_t& c : HueTable[37].colours) c = 0x2222;    // hue 38
    for (uint16_t& c : HueTable[994].colours) c = 0x3333;   // hue 995
    SetClientFeatureFlags(0);
  }
  void TearDown() override {
    CHouseDesigner::ResetForTests();
    std::memcpy(HueTable, savedHues_, sizeof savedHues_);
    ShutdownAsciiFonts();
    testdata::ClearRegisteredArt();
    ShutdownGumpSystem();
    DesignerTest::TearDown();
  }
  CHouseDesignGump* Window() { return CHouseDesignGump::Open(); }
  // Designing with catalogues: floors on page 0 (none needed) and page 1
  // (feature 0x40), doors, and walls groups 0..16 on the overview.
  CHouseDesignGump* BeginWithCatalogues() {
    Begin();
    CHouseDesigner::SetCategoryTable(
        kHouseFloors, Catalogue({Line({0, kFloor, kFloor + 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                                 Line({1, kFloor + 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40})}));
    std::vector<std::string> walls;
    for (int g = 0; g < 20; ++g)
      walls.push_back(Line({g, 0, 5000 + g, kWall, 0, 0, 0, kWall + 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    CHouseDesigner::SetCategoryTable(kHouseWalls, Catalogue(walls));
    Window()->Refresh();
    return Window();
  }
  static uint16_t Pixel(CGump* g, int32_t x, int32_t y) { return g->FrameImage(0)->At(x, y); }
  static bool BandHas(CGump* g, int32_t left, int32_t right, int32_t top, int32_t bottom,
                      uint16_t colour) {
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x)
        if (Pixel(g, x, y) == colour) return true;
    return false;
  }
  HueEntry savedHues_[kHueCount];
};

TEST(OpaqueBounds, RowsAndColumnsOfNonZeroPixels) {
  const uint16_t pixels[4 * 3] = {0, 0, 0, 0,  //
                                  0, 5, 0, 0,  //
                                  0, 0, 7, 0};
  const OpaqueBounds b = FindOpaqueBounds(pixels, 4, 3);
  EXPECT_EQ(b.top, 1);
  EXPECT_EQ(b.bottom, 2);
  EXPECT_EQ(b.left, 1);
  EXPECT_EQ(b.right, 2);
  const uint16_t empty[4] = {};
  const OpaqueBounds whole = FindOpaqueBounds(empty, 2, 2);
  EXPECT_EQ(whole.bottom, 1);
  EXPECT_EQ(whole.right, 1);
}

TEST_F(DesignWindowTest, AThreeFloorHouseHidesTheFourthFloorAndTopsTheThird) {
  CHouseDesignGump* w = BeginWithCatalogues();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->x, 50);
  EXPECT_EQ(w->y, 50);
  EXPECT_EQ(w->width, 640);
  EXPECT_EQ(w->height, 172);
  EXPECT_EQ(CHouseDesigner::GetTool(), 6);
  EXPECT_EQ(CHouseDesigner::GetFloorCount(), 3);
  EXPECT_FALSE(w->floorButtonsA[3]->visible);
  EXPECT_FALSE(w->floorButtonsB[3]->visible);
  EXPECT_FALSE(w->viewButtons[3]->visible);
  EXPECT_EQ(w->floorButtonsA[2]->artId, 22250);  // the third floor takes the top art
  EXPECT_EQ(w->floorButtonsB[2]->artId, 22224);
  EXPECT_EQ(w->floorButtonsA[0]->artId, 22265);  // the current level's art
  EXPECT_EQ(w->floorButtonsA[1]->artId, 22256);
  // Set A from the top: y 50, h + 52, 2h + 52 with h the art's height 14.
  EXPECT_EQ(w->floorButtonsA[2]->y, 14 + 52);
  EXPECT_EQ(w->floorButtonsA[0]->y, 3 * 14 + 52);
  EXPECT_EQ(w->floorButtonsA[0]->x, 634 - 20);
  // Level 3 of a three-floor house uses the top view art.
  EXPECT_EQ(w->viewButtons[2]->artId, 22300);
  EXPECT_EQ(w->viewButtons[0]->artId, 22318);
  // The walls overview: two pages, so the arrows show; no back button.
  EXPECT_EQ(w->kind, CHouseDesignGump::kWallsOverview);
  EXPECT_EQ(w->pageCount, 2);
  EXPECT_TRUE(w->nextButton->visible);
  EXPECT_FALSE(w->backButton->visible);
  EXPECT_FALSE(w->alternatesSwitch->visible);
  for (CCaptionButtonGump* b : w->commandButtons) EXPECT_FALSE(reinterpret_cast<CGump*>(b)->visible);
  // A floor view click cycles that level's state and its art.
  w->HandleDesignFloorView1();
  EXPECT_EQ(CHouseDesigner::GetFloorViewState(1), 1);
  EXPECT_EQ(w->viewButtons[0]->artId, 22324);
}

TEST_F(DesignWindowTest, PageArrowsWrapAndGroupsOpenFromTheOverview) {
  CHouseDesignGump* w = BeginWithCatalogues();
  w->HandleDesignNextPage();
  EXPECT_EQ(w->pages[CHouseDesignGump::kWallsPage], 1);
  w->HandleDesignNextPage();
  EXPECT_EQ(w->pages[CHouseDesignGump::kWallsPage], 0);
  w->HandleDesignPreviousPage();
  EXPECT_EQ(w->pages[CHouseDesignGump::kWallsPage], 1);
  // Slot 0 of overview page 1 opens group 16.
  w->HandleLeftButtonDown(140, 50);
  w->HandleLeftButtonUp(140, 50);
  EXPECT_EQ(w->kind, CHouseDesignGump::kWalls);
  EXPECT_EQ(w->group, 16);
  EXPECT_FALSE(w->sixteenIcons);
  EXPECT_TRUE(w->backButton->visible);
  EXPECT_TRUE(w->alternatesSwitch->visible);
  // A wall piece: tool 2 and the placement target.
  w->HandleLeftButtonDown(140, 50);
  w->HandleLeftButtonUp(140, 50);
  EXPECT_EQ(CHouseDesigner::GetTool(), 2);
  EXPECT_EQ(CHouseDesigner::GetSelection(), kWall);
  EXPECT_TRUE(TargetingFlag);
  // Back returns to the overview's first page and forgets the selection.
  w->HandleDesignBack();
  EXPECT_EQ(w->kind, CHouseDesignGump::kWallsOverview);
  EXPECT_EQ(w->pages[CHouseDesignGump::kWallsPage], 0);
  EXPECT_EQ(CHouseDesigner::GetSelection(), -1);
  EXPECT_FALSE(TargetingFlag);
  // The menu shows the six commands and no icons.
  w->HandleDesignMenu();
  for (CCaptionButtonGump* b : w->commandButtons) EXPECT_TRUE(reinterpret_cast<CGump*>(b)->visible);
  EXPECT_EQ(w->TooltipMessageAt(140, 50), -1);
}

TEST_F(DesignWindowTest, IconsNeedTheirPagesFeature) {
  CHouseDesignGump* w = BeginWithCatalogues();
  w->HandleDesignFloors();
  ASSERT_EQ(w->kind, CHouseDesignGump::kFloors);
  // Page 0 needs nothing: the first floor icon is drawn and selectable.
  EXPECT_TRUE(BandHas(w, 132, 179, 36, 96, 0x4210));
  w->HandleLeftButtonDown(150, 60);
  EXPECT_EQ(CHouseDesigner::GetSelection(), kFloor);
  EXPECT_EQ(CHouseDesigner::GetTool(), 0);
  w->HandleLeftButtonUp(150, 60);
  // Page 1 needs feature 0x40: greyed in hue 995, refused, tooltip 1062930.
  w->HandleDesignNextPage();
  EXPECT_EQ(w->pages[CHouseDesignGump::kFloorsPage], 1);
  EXPECT_TRUE(BandHas(w, 132, 179, 36, 96, 0x3333));
  w->CancelTool();
  w->HandleLeftButtonDown(150, 60);
  w->HandleLeftButtonUp(150, 60);
  EXPECT_EQ(CHouseDesigner::GetSelection(), -1);
  EXPECT_EQ(w->TooltipMessageAt(150, 60), 1062930);
  EXPECT_EQ(w->TooltipMessageAt(600, 120), 1061038);
  EXPECT_EQ(w->TooltipMessageAt(50, 120), 1061039);
  SetClientFeatureFlags(0x40);
  w->Refresh();
  w->HandleLeftButtonDown(150, 60);
  w->HandleLeftButtonUp(150, 60);
  EXPECT_EQ(CHouseDesigner::GetSelection(), kFloor + 2);
  // Escape: tool 6, no selection, no target cursor.
  HandleKeyCommand(27);
  EXPECT_EQ(CHouseDesigner::GetTool(), 6);
  EXPECT_EQ(CHouseDesigner::GetSelection(), -1);
  EXPECT_FALSE(TargetingFlag);
}

TEST_F(DesignWindowTest, CountersTurnHue38AtTheMaximum) {
  CHouseDesignGump* w = BeginWithCatalogues();
  // 2 components of 302: the count ends before x 79 in hue 1153.
  EXPECT_TRUE(BandHas(w, 60, 79, 152, 165, 0x1111));
  EXPECT_FALSE(BandHas(w, 0, 120, 152, 165, 0x2222));
  for (int i = 0; i < 300; ++i)
    CHouseDesigner::AddComponent(kHouse, {kFloor, 0, int16_t(-3 + i % 6), int16_t(-3 + (i / 6) % 6),
                                          int16_t(7 + 20 * (i / 36))});
  ASSERT_GE(CHouseDesigner::GetTotalComponents() - CHouseDesigner::GetFixtureCount(),
            CHouseDesigner::GetMaxComponents());
  w->Draw(GumpRect{0, 0, 0, 0});  // the changed counters repaint first
  EXPECT_TRUE(BandHas(w, 40, 79, 152, 165, 0x2222));
  // The fixtures count stays in 1153 below its own maximum.
  EXPECT_TRUE(BandHas(w, 94, 110, 152, 165, 0x1111));
}

TEST_F(DesignWindowTest, TheEyedropperSelectsAPieceOfTheHouse) {
  CHouseDesignGump* w = BeginWithCatalogues();
  CHouseDesigner::AddComponent(kHouse, {kFloor, 0, 1, 1, 7});
  w->HandleDesignEyedropper();
  EXPECT_EQ(CHouseDesigner::GetTool(), 5);
  EXPECT_TRUE(TargetingFlag);
  CItem* house = FindObjectBySerial(kHouse);
  MultiComponentNode* node = house->multiComponents->Find(1, 1, 7, kFloor);
  ASSERT_NE(node, nullptr);
  HouseDesignTargetCallback(node->object);
  EXPECT_EQ(w->kind, CHouseDesignGump::kFloors);
  EXPECT_EQ(CHouseDesigner::GetSelection(), kFloor);
  EXPECT_EQ(CHouseDesigner::GetTool(), 0);
}

TEST_F(DesignWindowTest, ReplacingTheWindowKeepsDesigningAndClosingEndsIt) {
  Begin();
  CHouseDesignGump* first = Window();
  ASSERT_NE(first, nullptr);
  GumpHandle firstHandle(first);
  CHouseDesigner::ReloadCategories(kHouse);
  EXPECT_EQ(firstHandle.Get(), nullptr);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(CHouseDesigner::GetTool(), 6);
  EXPECT_NE(CHouseDesigner::GetGrid(), nullptr);
  EXPECT_TRUE(Sent().empty());
  int windows = 0;
  for (CGump* g = TopLevelHead(); g; g = g->next) windows += g->IsHouseDesignGump();
  EXPECT_EQ(windows, 1);
  // The server's end closes the window, which sends 12 once.
  CHouseDesigner::AbortDesign();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(Sent(), D7(12, {}));
  EXPECT_FALSE(CHouseDesigner::IsActiveForPlayer());
}

}  // namespace

namespace {

// While the designer is open, Escape still runs the whole chain: a server
// target is cancelled with 0x6C, else the focused gump gets the key; the
// designer's tool is cancelled after either.
TEST_F(DesignWindowTest, EscapeRunsTheChainAndThenCancelsTheTool) {
  CHouseDesignGump* w = BeginWithCatalogues();
  ASSERT_NE(w, nullptr);
  Sent();
  SetTargetCursorOn();
  SetPendingTargetRequest(0x55, 0);
  SetPendingTargetCallback(&SendTargetResponse, 0);
  HandleKeyCommand(27);
  const Bytes wire = Sent();
  ASSERT_FALSE(wire.empty());
  EXPECT_EQ(wire[0], 0x6C) << "the server's target is cancelled";
  EXPECT_FALSE(TargetingFlag);
  EXPECT_EQ(CHouseDesigner::GetTool(), 6);

  // The focused gump receives the key.
  class KeyTaker : public CGump {
   public:
    KeyTaker() : CGump(0, 0, 0, nullptr, 1, 10, 10) { Link(nullptr); }
    void HandleKey(int32_t key) override { last = key; }
    int32_t last = 0;
  };
  auto* taker = new KeyTaker();
  SetFocusGump(taker);
  HandleKeyCommand(27);
  EXPECT_EQ(taker->last, 27);
  EXPECT_EQ(CHouseDesigner::GetTool(), 6);
  ReleaseFocus();
  delete taker;
}

}  // namespace
