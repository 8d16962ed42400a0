// A whole house design session against a scripted shard in the game phase:
// the server opens the designer on a house made by the multi and tile-data
// writers, the player picks a floor icon and clicks a tile through the
// window procedure, commits, the shard adds an illegal floor and sends a new
// design, and a right release closes the window. The window is read from
// the headless frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/options.h"
#include "core/process.h"
#include "frontend/front_end.h"
#include "net/connection.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/app/headless_session.h"
#include "tests/support/art_writer.h"
#include "tests/support/direct_shard.h"
#include "tests/support/font_writer.h"
#include "tests/support/image_check.h"
#include "tests/support/house_writers.h"
#include "tests/support/login_reset.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/support/world_scene.h"
#include "tests/world/world_fixture.h"
#include "tools/house_design_gump.h"
#include "tools/house_designer.h"
#include "tools/house_grid.h"
#include "ui/ascii_font.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/journal.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "world/multicache.h"
#include "world/player.h"
#include "world/roof.h"
#include "world/world_draw.h"
#include "tests/support/test_output.h"

namespace {

using worldtest::Body;
using Bytes = std::vector<uint8_t>;
using headless::Wire;

constexpr int32_t kX = 1000, kY = 1000;
constexpr uint32_t kPlayer = 0x00001234, kHouse = 0x40000700;
constexpr uint16_t kFloor = 200, kLockedFloor = 210, kBase = 12788;
constexpr int32_t kLeft = 300, kTop = 350;  // where the player's tile is drawn
constexpr int32_t kWinX = 50, kWinY = 50;   // the design window
constexpr uint16_t kTitleColour = 0x5555, kIconColour = 0x4210;
constexpr uint16_t kCounterColour = 0x1111, kLockedColour = 0x3333;

// 0xBF 0x20: a house customisation command.
Bytes Customise(uint8_t type, uint16_t graphic = 0, int16_t x = 0, int16_t y = 0, int8_t z = 0) {
  Body b;
  b.u16(0x20).u32(kHouse).u8(type).u16(graphic).u16(uint16_t(x)).u16(uint16_t(y)).u8(uint8_t(z));
  return Wire(0xBF, b);
}

uint16_t SubCommand(const Bytes& p) { return uint16_t(p[7] << 8 | p[8]); }

class HouseDesignShardTest : public headless::SessionTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSession());
    CHouseDesigner::ResetForTests();
    CMulticache::Clear();
    SetClientFeatureFlags(0);

    // The data directory: the catalogues and "suppinfo.txt" as the sample
    // data has them, with floors on two pages (the second needs feature
    // 0x40), and the house's multi.
    ASSERT_TRUE(testsupport::WriteHouseDesignFiles(dir_.Path()));
    {
      std::ofstream floors(dir_.File("floors.txt"), std::ios::binary | std::ios::trunc);
      floors << testsupport::HouseTextFile(
          {"0 " + std::to_string(kFloor) + " 201 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
           "1 " + std::to_string(kLockedFloor) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 64"});
    }
    // An 8 x 8 foundation, x and y -4..3.
    ASSERT_TRUE(testsupport::WriteMultiFiles(
        dir_.File("multi.idx"), dir_.File("multi.mul"),
        {{{kBase, 0, 0, 0, 1}, {kBase, -4, -4, 0, 1}, {kBase, 3, 3, 0, 1}}}));
    ASSERT_TRUE(MapDataFile(kSlotMultiIdx, dir_.File("multi.idx").c_str()));
    ASSERT_TRUE(MapDataFile(kSlotMulti, dir_.File("multi.mul").c_str()));
    testsupport::UseDataRoot(dir_.Path());

    scene = std::make_unique<testdata::WorldScene>();
    testdata::RegisterSolidLandArt(3, 0x03E0);
    testdata::StaticTileRecord flat;
    for (uint16_t g : {kFloor, kLockedFloor, kBase}) scene->Tiles().SetStatic(g, flat);
    scene->CommitTiles();
    // The floor icon: a 10 x 20 opaque block inside a 30 x 30 picture.
    std::vector<uint16_t> icon(30 * 30, 0);
    for (int32_t y = 5; y < 25; ++y)
      for (int32_t x = 10; x < 20; ++x) icon[size_t(y) * 30 + size_t(x)] = kIconColour;
    testdata::RegisterStaticArt(kFloor, 30, 30, icon);
    testdata::RegisterSolidStaticArt(kLockedFloor, 20, 20, kIconColour);
    // The window's art: the left part (title bar and tab panel), the
    // title bar's middle and right, the icon panel; the buttons clicked.
    // Clicks through the window's clear pixels reach the world.
    testdata::RegisterSolidGumpArt(22000, 120, 155, kTitleColour);
    testdata::RegisterSolidGumpArt(3604, 20, 20, 0x0105);
    testdata::RegisterSolidGumpArt(22001, 10, 30, 0x0101);
    testdata::RegisterSolidGumpArt(22009, 40, 30, 0x0102);
    for (int32_t art : {22106, 22124, 22056}) testdata::RegisterSolidGumpArt(art, 20, 20, 0x0103);
    testdata::RegisterSolidGumpArt(2445, 60, 20, 0x0104);
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(
        10, testdata::MakeBlockAsciiFont([](int) { return 6; }, 12, 2, 0x7FFF));
    InstallAsciiFonts(testdata::EncodeAsciiFonts(slots));
    std::memcpy(savedHues_, HueTable, sizeof savedHues_);
    for (uint16_t& c : HueTable[1152].colours) c = kCounterColour;  // hue 1153
    for (uint16_t& c : HueTable[994].colours) c = kLockedColour;    // hue 995

    link = std::make_unique<shard::DirectShardLink>();
    ASSERT_TRUE(link->Connected());
  }
  void TearDown() override {
    CHouseDesigner::ResetForTests();
    ShutdownGumpSystem();
    ResetPointerState();
    link.reset();
    InWorldFlag = false;
    PopupHelpSettings = PopupHelpSettingsT{};
    g_RoofState = RoofState{};
    std::memcpy(HueTable, savedHues_, sizeof savedHues_);
    ShutdownAsciiFonts();
    CMulticache::Clear();
    MapDataFile(kSlotMultiIdx, nullptr);
    MapDataFile(kSlotMulti, nullptr);
    HouseSupportTable().clear();
    WorldTest::TearDown();
    scene.reset();
    testdata::ClearRegisteredArt();
    SetRawCommandLine("");
    FileManager::shutdown();
    FileManager::init();
    EndSession();
  }
  // A click through the window procedure, with a pointer pass before it.
  static void Click(int32_t x, int32_t y) {
    Post(platform::kMsgMouseMove, x, y);
    Drain();
    Frame(20);
    Post(platform::kMsgLeftButtonDown, x, y);
    Post(platform::kMsgLeftButtonUp, x, y);
    Drain();
    Frame(20);
  }
  // The screen point whose pointer, lifted by the designer, finds a tile.
  static void TilePoint(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    sx = kLeft + ((x - y) - (kX - kY)) * 22 + 22;
    sy = kTop + ((x + y) - (kX + kY)) * 22 + 12 - CHouseDesigner::GetViewLift();
  }
  std::vector<Bytes> Sent() {
    link->Flush();
    return link->Received(0xD7);
  }
  static void RedrawAll() { RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1); }
  static uint16_t At(int32_t x, int32_t y) {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)];
  }
  static bool BandHas(int32_t left, int32_t right, int32_t top, int32_t bottom, uint16_t colour) {
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x)
        if (At(x, y) == colour) return true;
    return false;
  }
  static std::vector<std::string> Journal() {
    std::vector<std::string> out;
    for (const JournalEntry& e : JournalEntries()) out.push_back(e.text);
    return out;
  }

  testsupport::TempDir dir_;
  std::unique_ptr<testdata::WorldScene> scene;
  std::unique_ptr<shard::DirectShardLink> link;
  HueEntry savedHues_[kHueCount];
};

TEST_F(HouseDesignShardTest, ADesignSessionAgainstTheShard) {
  // The player stands on level 1 of the house (7 above its base).
  ASSERT_TRUE(link->Deliver(
      Wire(0x1B, Body{}.u32(kPlayer).u32(0).u16(400).u16(kX).u16(kY).u16(7).u8(4).u8(0).u32(0)
                     .u16(0).u16(0).u16(6144).u16(4096).u32(0).u16(0)),
      [] { return g_PlayerObject != nullptr && g_PlayerObject->placed; }));
  ASSERT_EQ(g_PlayerObject->z, 7);
  InWorldFlag = true;
  for (int32_t dy = -6; dy <= 6; ++dy)
    for (int32_t dx = -6; dx <= 6; ++dx) scene->Land(kX + dx, kY + dy, 0, 3);
  ASSERT_TRUE(link->Deliver(Wire(0x1A, Body{}.u32(kHouse).u16(0x4000).u16(kX).u16(kY).u8(0)),
                            [] { return FindObjectBySerial(kHouse) != nullptr; }));
  ASSERT_NE(FindObjectBySerial(kHouse)->multiComponents, nullptr);
  scene->LookAt(kX, kY, 0, kLeft, kTop);
  UpdateRoofCutoff();
  CreateWorldView();
  link->ClearReceived();

  // 1. Type 4 opens the window with tool 6.
  ASSERT_TRUE(link->Deliver(Customise(4), [] { return CHouseDesignGump::Open() != nullptr; }));
  CHouseDesignGump* window = CHouseDesignGump::Open();
  EXPECT_EQ(window->x, kWinX);
  EXPECT_EQ(window->y, kWinY);
  EXPECT_EQ(CHouseDesigner::GetTool(), 6);
  EXPECT_EQ(CHouseDesigner::GetViewLift(), 28);
  EXPECT_EQ(CHouseDesigner::GetCategoryTable(kHouseFloors)->entries.size(), 2u);

  // The floors tab; the frame shows the title bar at y 17 and the icon's
  // opaque block centred in its 47-pixel column.
  Click(kWinX + 70 + 5, kWinY + 40 + 5);
  ASSERT_EQ(window->kind, CHouseDesignGump::kFloors);
  RedrawAll();
  EXPECT_EQ(At(kWinX + 5, kWinY + 17), kTitleColour);
  EXPECT_NE(At(kWinX + 5, kWinY + 16), kTitleColour);
  const int32_t iconX = kWinX + 132 + (47 - 10) / 2, iconY = kWinY + 36 + (60 - 20) / 2;
  EXPECT_EQ(At(iconX, iconY), kIconColour);
  EXPECT_EQ(At(iconX + 9, iconY + 19), kIconColour);
  EXPECT_NE(At(iconX - 1, iconY), kIconColour);
  EXPECT_NE(At(iconX + 10, iconY), kIconColour);
  EXPECT_NE(At(iconX, iconY - 1), kIconColour);

  // 2. The floor icon, then a tile inside the house west of the player.
  Click(iconX + 5, iconY + 10);
  EXPECT_EQ(CHouseDesigner::GetTool(), 0);
  EXPECT_EQ(CHouseDesigner::GetSelection(), kFloor);
  int32_t sx = 0, sy = 0;
  TilePoint(kX - 2, kY + 1, sx, sy);
  ASSERT_GT(sy, kWinY + 172);  // below the window
  Click(sx, sy);
  std::vector<Bytes> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const Bytes place{0xD7, 0x00, 0x19, 0x00, 0x00, 0x12, 0x34, 0x00, 0x06,
                    0x00, 0x00, 0x00, 0x00, 0xC8,                          // graphic 200
                    0x00, 0xFF, 0xFF, 0xFF, 0xFE,                          // dx -2
                    0x00, 0x00, 0x00, 0x00, 0x01,                          // dy 1
                    0x0A};
  EXPECT_EQ(sent[0], place);
  CItem* house = FindObjectBySerial(kHouse);
  EXPECT_NE(house->multiComponents->Find(-2, 1, 7, kFloor), nullptr);

  // 3. A legal commit sends 4; after the shard adds a floor at cx 0 the
  // commit is refused with the two messages and sends nothing.
  Click(kWinX + 69 + 5, kWinY + 100 + 5);
  ASSERT_EQ(window->kind, CHouseDesignGump::kMenu);
  link->ClearReceived();
  Click(kWinX + 390 + 10, kWinY + 50 + 10);
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(SubCommand(sent[0]), 4);
  ASSERT_TRUE(link->Deliver(Customise(1, kFloor, -4, 1, 7), [&] {
    return house->multiComponents->Find(-4, 1, 7, kFloor) != nullptr;
  }));
  const size_t journalBefore = JournalEntries().size();
  link->ClearReceived();
  Click(kWinX + 390 + 10, kWinY + 50 + 10);
  EXPECT_TRUE(Sent().empty());
  const std::vector<std::string> journal = Journal();
  ASSERT_EQ(journal.size(), journalBefore + 2);
  EXPECT_EQ(journal[journalBefore], "Illegal Floor!");
  EXPECT_EQ(journal[journalBefore + 1], "House not legal, not committing!");

  // 4. A new design from the shard: three floors; the counters follow, in
  // hue 1153.
  Body design;
  design.u8(0).u8(0).u32(kHouse).u32(2).u16(3).u16(15);
  for (int8_t dx : {-1, 0, 1}) design.u16(kFloor).u8(uint8_t(dx)).u8(0).u8(7);
  ASSERT_TRUE(link->Deliver(Wire(0xD8, design),
                            [] { return CHouseDesigner::GetTotalComponents() == 3; }));
  EXPECT_EQ(CHouseDesigner::GetCost(), 1500);
  RedrawAll();
  EXPECT_TRUE(BandHas(kWinX, kWinX + 120, kWinY + 150, kWinY + 172, kCounterColour));
  {
    const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
    GumpImage frame(uint16_t(d->LastFrameWidth()),
                    uint16_t(d->LastFrame().size() / size_t(d->LastFrameWidth())));
    frame.pixels = d->LastFrame();
    const std::string dir = testsupport::TestOutputDir();
    EXPECT_TRUE(testdata::WritePng555(dir + "/house_design.png", frame));
  }

  // The floors' second page needs a feature this client lacks: its icon is
  // drawn in hue 995.
  Click(kWinX + 70 + 5, kWinY + 40 + 5);
  Click(kWinX + 510 + 5, kWinY + 63 + 5);
  ASSERT_EQ(window->kind, CHouseDesignGump::kFloors);
  ASSERT_FALSE(window->PageFeaturesAvailable());
  RedrawAll();
  EXPECT_TRUE(BandHas(kWinX + 132, kWinX + 132 + 47, kWinY + 36, kWinY + 96, kLockedColour));
  EXPECT_FALSE(BandHas(kWinX + 132, kWinX + 132 + 47, kWinY + 36, kWinY + 96, kIconColour));

  // 5. A right release on the window sends 12 once and closes it.
  link->ClearReceived();
  Post(platform::kMsgMouseMove, kWinX + 300, kWinY + 140);
  Post(platform::kMsgRightButtonDown, kWinX + 300, kWinY + 140);
  Post(platform::kMsgRightButtonUp, kWinX + 300, kWinY + 140);
  Drain();
  Frame(20);
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(SubCommand(sent[0]), 12);
  EXPECT_EQ(CHouseDesignGump::Open(), nullptr);
  EXPECT_EQ(CHouseDesigner::GetTool(), -1);
  EXPECT_FALSE(link->Shard().Broken());
}

}  // namespace
