// The map and course window: the overview file's density walk and palette,
// the cached map image, the 0x90 area limit, and pin editing with the exact
// 0x56 bytes a scripted shard receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/data_files.h"
#include "core/hues.h"
#include "net/cipher.h"
#include "handlers/packet_handlers.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/data_writers.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/overview_writer.h"
#include "tests/support/process_helpers.h"
#include "tests/support/shown_messages.h"
#include "tests/support/startup_data.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "windows/course_map.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {

using shard::Bytes;

// The tests advance this by hand, so waiting out a double click takes no real time. It outlives
// each fixture, which is why SetUp puts it back to 10000.
uint32_t g_now = 10000;
uint32_t FakeClock() { return g_now; }

constexpr uint16_t kFill = 0x1084;
constexpr uint32_t kMapSerial = 0x40000500;

// Adds i to each of the three 5-bit channels and one more to red. Indexes 0 to 30 therefore give
// distinct colours without a carry between channels (Ramp(30) is 0x7FDE), and index 31 wraps round
// to the colour of 0.
uint16_t Ramp(int32_t i) { return uint16_t(0x0421 * (i % 31) + 0x0400); }

// Everything after the id is big-endian. The values are the left, top, right and bottom of the
// world area, then the width and height of the map picture.
Bytes MapGump(uint32_t serial, uint16_t art, std::vector<uint16_t> values) {
  Bytes b{0x90};
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(serial >> s));
  b.push_back(uint8_t(art >> 8));
  b.push_back(uint8_t(art));
  for (uint16_t v : values) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  }
  return b;
}
// Eleven bytes: id, serial, action, pin index, x and y, high bytes first. The layout is the same
// in both directions, so this builds the packets fed to the handler as well as those expected at
// the shard.
Bytes PinPacket(uint32_t serial, uint8_t action, uint8_t pin, uint16_t x, uint16_t y) {
  Bytes b{0x56};
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(serial >> s));
  b.insert(b.end(), {action, pin, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)});
  return b;
}

// ---- the density walk -----------------------------------------------------------------------

TEST(OverviewDensity, CellsCountsAndBounds) {
  const std::vector<uint8_t> mask = {1, 0, 0, 1, 1, 1, 0, 0,  //
                                     0, 0, 0, 0, 0, 0, 0, 1,  //
                                     1, 1, 1, 1, 0, 0, 0, 0,  //
                                     0, 1, 0, 1, 0, 1, 0, 1};
  // Eight by four pixels cover 5120 x 4096 tiles, so one pixel stands for 640 x 1024. The walk
  // returns the highest count found in a cell.
  const auto file = testdata::EncodeOverviewFile(8, 4, mask);
  std::vector<uint8_t> counts;
  // One cell per file pixel.
  EXPECT_EQ(CountOverviewDensity(file, 0, 0, 5120, 4096, 8, 4, counts), 1);
  EXPECT_EQ(counts, mask);
  // Halved: each cell sums its 2 x 2 pixels.
  EXPECT_EQ(CountOverviewDensity(file, 0, 0, 5120, 4096, 4, 2, counts), 3);
  EXPECT_EQ(counts, (std::vector<uint8_t>{1, 1, 2, 1, 3, 3, 1, 1}));
  // A rectangle of zero width counts nothing and divides by nothing.
  EXPECT_EQ(CountOverviewDensity(file, 640, 0, 640, 4096, 8, 4, counts), 1);
  EXPECT_EQ(counts, std::vector<uint8_t>(32, 0));
  // A cell stops at 255.
  const auto wide = testdata::EncodeOverviewFile(400, 1, std::vector<uint8_t>(400, 1));
  // All 400 pixels fall into the single cell. A byte that wrapped would show 400 - 256 = 144.
  EXPECT_EQ(CountOverviewDensity(wide, 0, 0, 5120, 4096, 1, 1, counts), 255);
  EXPECT_EQ(counts[0], 255);
  // A file cut short counts what it holds; one shorter than its header nothing.
  auto cut = file;
  cut.resize(cut.size() - 6);
  CountOverviewDensity(cut, 0, 0, 5120, 4096, 8, 4, counts);
  EXPECT_EQ(std::vector<uint8_t>(counts.begin(), counts.begin() + 16),
            std::vector<uint8_t>(mask.begin(), mask.begin() + 16));
  // The last mask pixel is set, so a zero here shows it went with the six bytes removed.
  EXPECT_EQ(counts[31], 0);
  const std::vector<uint8_t> four = {8, 0, 0, 0};
  // The vector still holds the previous result, so the walk must reset it even when the header is
  // incomplete.
  EXPECT_EQ(CountOverviewDensity(four, 0, 0, 5120, 4096, 8, 4, counts), 1);
  EXPECT_EQ(counts, std::vector<uint8_t>(32, 0));
  // Sizes near 2^32 neither overflow nor read past the bytes.
  const auto huge = testdata::OverviewFileFromRuns(0xFFFFFFFF, 0xFFFFFFFF, {0xFF, 0x7F, 0xFF});
  // One below the limit of 255, so this is an exact sum and not a cell that stopped counting.
  EXPECT_EQ(CountOverviewDensity(huge, 0, 0, 5120, 4096, 8, 4, counts), 254);
}

class CourseTest : public ::testing::Test {
 protected:
  // The sample files must exist before the data root points at them and they are opened. The
  // cipher settings are saved first because the next lines replace them for the scripted shard.
  void SetUp() override {
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir_.Path()));
    testsupport::UseDataRoot(dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
    platform::InitDisplay(true);
    InitGumpSystem();
    EnsureBackBuffer();
    for (int32_t i = 0; i < 32; ++i) HueTable[349].colours[i] = Ramp(i);
    for (int32_t a = 5170; a < 5179; ++a) testdata::RegisterSolidGumpArt(a, 8, 8, kFill);
    testdata::RegisterSolidGumpArt(5020, 6, 6, 0x7C00);
    testdata::RegisterSolidGumpArt(5021, 4, 4, 0x03E0);
    testdata::RegisterSolidGumpArt(5016, 20, 10, 0x001F);
    testdata::RegisterSolidGumpArt(5017, 24, 10, 0x001E);
    testdata::RegisterSolidGumpArt(5018, 30, 10, 0x001D);
    savedClock_ = g_ClockFn;
    g_ClockFn = &FakeClock;
    g_now = 10000;
  }
  // Windows close first, while the data files and world objects they refer to still exist. The hue
  // entry, pixel format and clock are process-wide, so they are put back for later tests.
  void TearDown() override {
    ShutdownGumpSystem();
    ShutdownDataFiles();
    testdata::ClearRegisteredArt();
    testsupport::UseDataRoot("");
    ReleaseAllWorldObjects();
    DeletePlayerObject();
    HueTable[349] = HueEntry{};
    SetUse565(false);
    g_ClockFn = savedClock_;
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
  }
  // Runs after SetUp has opened the data files, but has to come before OpenMap, which draws from
  // this file. A failed assertion returns only from this helper; the calling test carries on with
  // the failure recorded.
  void WriteOverview(const std::vector<uint8_t>& file) {
    ASSERT_TRUE(testdata::WriteBytes(dir_.Path() + "/mzadovop.rle", file));
  }
  // Must precede OpenMap, since the packet refers to the map by its serial. No test deletes the
  // item; TearDown releases it with the other world objects.
  CMapItem* MakeMap() {
    auto* m = new CMapItem(kMapSerial, 0x14EB, 0);
    m->PlaceAt({100, 100, 0});
    return m;
  }
  // Goes through the real packet handler and then searches the top-level windows, so null means
  // the packet opened nothing. A course window that was already open would be found too.
  CCourseGump* OpenMap(std::vector<uint16_t> values) {
    HandleMapGumpPacket(MapGump(kMapSerial, 5021, values));
    for (CGump* g = TopLevelHead(); g; g = g->next)
      if (g->IsCourseGump()) return static_cast<CCourseGump*>(g);
    return nullptr;
  }
  testsupport::TempDir dir_;
  CipherSettings savedSettings_;
  ClockFn savedClock_ = nullptr;
};

TEST_F(CourseTest, PaletteFromHue349DensestFirstAndIn565) {
  // The palette index is 31 * (m - c) / m: a cell at the maximum takes entry 0, and a count of 1
  // out of 4 takes entry 23.
  EXPECT_EQ(DensityColour(4, 4), Ramp(0));
  EXPECT_EQ(DensityColour(1, 4), Ramp(31 * 3 / 4));
  SetUse565(true);
  for (int32_t m : {1, 3, 31, 255})
    for (int32_t c = 1; c <= m; ++c) {
      // Red and green move up one bit and blue stays. For c = 1 and m = 3 the index is 20,
      // Ramp(20) is 0x5694, and the 565 value is 0xAD14.
      const uint16_t p = Ramp(31 * (m - c) / m);
      EXPECT_EQ(DensityColour(c, m), uint16_t(((p & 0x7FE0) << 1) | (p & 0x1F))) << m << ":" << c;
    }
}

TEST_F(CourseTest, TheMapIsDrawnOnceAndReRendersCopyIt) {
  MakeMap();
  const std::vector<uint8_t> mask = {1, 1, 0, 0, 1, 0, 0, 0,  //
                                     1, 0, 0, 0, 0, 0, 0, 0};
  WriteOverview(testdata::EncodeOverviewFile(8, 2, mask));
  CCourseGump* course = OpenMap({0, 0, 5120, 4096, 4, 1});
  ASSERT_NE(course, nullptr);
  // The frame adds 44 to the picture's width and 61 to its height: 4 + 44 and 1 + 61. The picture
  // itself starts at (24, 31).
  EXPECT_EQ(course->width, 48);
  EXPECT_EQ(course->height, 62);
  const GumpImage* image = course->FrameImage(0);
  // Cells of 2 x 2 pixels: counts 3, 0, 1, 0; M = 3.
  EXPECT_EQ(image->At(24, 31), Ramp(0));
  EXPECT_EQ(image->At(25, 31), kFill);
  EXPECT_EQ(image->At(26, 31), Ramp(31 * 2 / 3));
  EXPECT_EQ(course->overviewWalks, 1);
  // A changed highlight calls for new renders, but must not cause another walk of the file. The
  // image pointer taken above is read again afterwards, so the renders have to reuse the same
  // frame image.
  course->highlight = 1;
  course->highlightX = 30;
  course->highlightY = 40;
  course->RenderMap();
  course->RenderMap();
  EXPECT_EQ(course->overviewWalks, 1);
  EXPECT_EQ(image->At(24, 31), Ramp(0));
}

TEST_F(CourseTest, AnAreaOfZeroOrBeyondTheScreenOpensNothing) {
  MakeMap();
  WriteOverview(testdata::EncodeOverviewFile(8, 2, std::vector<uint8_t>(16, 1)));
  // Zero width, zero height, both sides huge, and one side too wide beside a small height. 65535 x
  // 65535 is 4294836225, which no longer fits a signed 32-bit area.
  for (std::vector<uint16_t> v : {std::vector<uint16_t>{0, 0, 100, 100, 0, 50},
                                  std::vector<uint16_t>{0, 0, 100, 100, 50, 0},
                                  std::vector<uint16_t>{0, 0, 100, 100, 65535, 65535},
                                  std::vector<uint16_t>{0, 0, 100, 100, 3000, 20}})
    EXPECT_EQ(OpenMap(v), nullptr) << v[4] << "x" << v[5];
  // An ordinary size opens with the same map and file, so the refusals above came from the size
  // alone.
  EXPECT_NE(OpenMap({0, 0, 100, 100, 200, 100}), nullptr);
}

TEST_F(CourseTest, EditingSendsEachPinCommand) {
  shard::GameShardLink link(true);
  ASSERT_TRUE(link.Connected());
  shard::EnterWorld(0x1234);
  shard::GameShardLink* links[] = {&link};
  CMapItem* map = MakeMap();
  WriteOverview(testdata::EncodeOverviewFile(8, 2, std::vector<uint8_t>(16, 1)));
  CCourseGump* course = OpenMap({0, 0, 5120, 4096, 200, 100});
  ASSERT_NE(course, nullptr);
  // Not editable: a click adds nothing.
  course->AddPinAt(60, 60);
  EXPECT_EQ(map->PinCount(), 0u);
  // Action 7 is the server's answer on editing: pin byte 1 turns it on, 0 turns it off.
  HandleMapPinPacket(PinPacket(kMapSerial, 7, 1, 0, 0));
  EXPECT_EQ(course->clearButton->visible, 1);
  EXPECT_EQ(course->editToggle->State(), 1);

  // A click waits out the double-click time, then appends.
  course->HandleLeftButtonDown(64, 71);
  course->HandleLeftButtonUp(64, 71);
  g_now += GetDoubleClickTime() + 1;
  course->HandleMouseTick();
  // Pins are stored in window coordinates but sent relative to the picture at (24, 31), so this
  // one goes out as (100, 40).
  course->AddPinAt(124, 71);
  // Near the line between them: inserted at its midpoint.
  course->AddPinAt(90, 76);
  ASSERT_EQ(map->PinCount(), 3u);
  EXPECT_EQ(map->PinAt(1).x, 94);
  EXPECT_EQ(map->PinAt(1).y, 71);

  // A pin dragged and released inside moves; outside removes.
  course->HandleLeftButtonDown(124, 71);
  course->HandleCapturedMouseMove(140, 90);
  // The release point counts, not the last move: (150, 95) is sent as (126, 64).
  course->HandleLeftButtonUp(150, 95);
  EXPECT_EQ(map->PinCount(), 3u);
  EXPECT_EQ(map->PinAt(2).x, 150);
  // Time passes so that the next press is not taken as the second half of a double click.
  g_now += 5000;
  course->HandleMouseTick();
  course->HandleLeftButtonDown(94, 71);
  course->HandleCapturedMouseMove(100, 80);
  course->HandleLeftButtonUp(400, 95);
  EXPECT_EQ(map->PinCount(), 2u);

  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x56) == 5; }));
  const auto sent = link.Received(0x56);
  EXPECT_EQ(sent[0], PinPacket(kMapSerial, 1, 0, 40, 40));
  EXPECT_EQ(sent[1], PinPacket(kMapSerial, 1, 0, 100, 40));
  EXPECT_EQ(sent[2], PinPacket(kMapSerial, 2, 1, 70, 40));
  EXPECT_EQ(sent[3], PinPacket(kMapSerial, 3, 2, 126, 64));
  // Commands without a position still carry one: window position 0 less the offsets gives -24 and
  // -31, which are 0xFFE8 and 0xFFE1 in 16 bits.
  EXPECT_EQ(sent[4], PinPacket(kMapSerial, 4, 1, 0xFFE8, 0xFFE1));

  // Fifty pins: the 51st is refused, but moving and removing still work.
  for (int32_t k = int32_t(map->PinCount()); k < 50; ++k)
    map->EditPins(1, 0, uint16_t(30 + (k % 40) * 4), uint16_t(40 + (k / 40) * 10));
  course->AddPinAt(60, 120);
  EXPECT_EQ(map->PinCount(), 50u);
  g_now += 5000;
  course->HandleLeftButtonDown(38, 40);
  course->HandleCapturedMouseMove(40, 50);
  course->HandleLeftButtonUp(60, 110);
  EXPECT_EQ(map->PinCount(), 50u);
  g_now += 5000;
  course->HandleLeftButtonDown(60, 110);
  course->HandleCapturedMouseMove(70, 120);
  course->HandleLeftButtonUp(500, 110);
  EXPECT_EQ(map->PinCount(), 49u);

  // Clear; the edit toggle keeps its state until the server's answer.
  course->clearButton->HandleLeftButtonDown(1, 1);
  course->clearButton->HandleLeftButtonUp(1, 1);
  EXPECT_EQ(map->PinCount(), 0u);
  course->editToggle->HandleLeftButtonDown(1, 1);
  course->editToggle->HandleLeftButtonUp(1, 1);
  EXPECT_EQ(course->editToggle->State(), 1);
  HandleMapPinPacket(PinPacket(kMapSerial, 7, 0, 0, 0));
  EXPECT_EQ(course->editToggle->State(), 0);
  EXPECT_EQ(course->clearButton->visible, 0);
  testsupport::PrepareShownMessages();
  HandleMapPinPacket(PinPacket(kMapSerial, 8, 0, 0, 0));
  EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:Request to edit denied."));

  // An editable window leaves edit mode as it closes.
  HandleMapPinPacket(PinPacket(kMapSerial, 7, 1, 0, 0));
  course->HandleRightButtonUp(1, 1);
  // Five more since the first wait: move, remove, clear, the toggle click and the close. The
  // refused 51st pin must not appear among them.
  ASSERT_TRUE(shard::PumpAllUntil(links, [&] { return link.Count(0x56) == 10; }));
  const auto later = link.Received(0x56);
  EXPECT_EQ(later[5], PinPacket(kMapSerial, 3, 2, 36, 79));
  EXPECT_EQ(later[6], PinPacket(kMapSerial, 4, 2, 0xFFE8, 0xFFE1));
  EXPECT_EQ(later[7], PinPacket(kMapSerial, 5, 0, 0xFFE8, 0xFFE1));
  EXPECT_EQ(later[8], PinPacket(kMapSerial, 6, 0, 0xFFE8, 0xFFE1));
  EXPECT_EQ(later[9], PinPacket(kMapSerial, 6, 0, 0xFFE8, 0xFFE1));
  EXPECT_EQ(map->mapWindow.Get(), nullptr);
}

}  // namespace
