// The equipment information popup: its second line from the entries, its
// place, its lifetime, its journal lines and its pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cliloc.h"
#include "core/hues.h"
#include "core/language.h"
#include "core/options.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "tests/support/english_clilocs.h"
#include "tests/support/font_writer.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/bark.h"
#include "view/journal.h"
#include "windows/equip_info.h"
#include "world/player.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace {

// Stands in for the system clock, so a popup's start time can be compared exactly.
uint32_t g_Now = 50000;
uint32_t FakeNow() { return g_Now; }

class EquipInfoTest : public ::testing::Test {
 protected:
  // The texts, screen size and item rectangle are all fixed here because the tests compare whole
  // strings and exact positions. The popup is placed from screenRect, which is set by hand as no
  // world view draws the item.
  void SetUp() override {
    savedClock_ = g_ClockFn;
    g_ClockFn = FakeNow;
    using namespace testsupport;
    LoadEnglishClilocs(dir_.Path(),
                       {{1041000, "ring"}, {1060000, "Sharp"}, {1060001, "Light"},
                        {1037009, "crafted by"}, {1038000, "Unidentified"}});
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetScreenResolution(640, 480);
    InitGumpSystem();
    EnsureBackBuffer();
    // Encoded once and shared by each test in the process. Fonts 0 to 3 all get the same glyphs,
    // so text can be measured and drawn whichever of them is used.
    static const std::vector<uint8_t> font =
        testdata::EncodeUnicodeFont(testdata::MakeSparseUnicodeGlyphs());
    ReleaseUnicodeFonts();
    for (int i = 0; i <= 3; ++i) InstallUnicodeFont(i, font);
    SetIntOption(u"BarkTimeModifier", 100);
    ResetJournal();
    SetWorldViewCorner(0, 0);
    item_ = CreateItem(0x40000020, 0x108A, 0);
    item_->screenRect = {100, 200, 140, 230};
  }
  void TearDown() override {
    ShutdownGumpSystem();
    ReleaseAllWorldObjects();
    ReleaseUnicodeFonts();
    FreeClilocTable();
    ResetJournal();
    testsupport::UseDataRoot("");
    // The lifetime test leaves this option at 50, and options outlive the fixture.
    SetIntOption(u"BarkTimeModifier", 100);
    g_ClockFn = savedClock_;
  }
  CEquipInfoGump* Make() { return CEquipInfoGump::Create(1041000, nullptr, item_); }
  // Overhead texts form a chain from newest to oldest through older. Ordinary speech hangs there
  // too, so only equipment popups are added to the count.
  int CountPopups() const {
    int n = 0;
    for (CBarkGump* b = item_->overheadTexts; b; b = b->older) n += b->IsEquipInfoGump();
    return n;
  }
  testsupport::TempDir dir_;
  ClockFn savedClock_ = nullptr;
  CItem* item_ = nullptr;
};

TEST_F(EquipInfoTest, SecondLineFromTheEntries) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, uint16_t>> lines;
    std::string crafter;
    bool identified;
    std::u16string expected;
  } cases[] = {
      {"values and no value", {{1060000, 3}, {1060001, 0xFFFF}}, "", true, u"[Sharp: 3/Light]"},
      {"an eleventh pair is ignored",
       {{1060000, 1}, {1060000, 2}, {1060000, 3}, {1060000, 4}, {1060000, 5}, {1060000, 6},
        {1060000, 7}, {1060000, 8}, {1060000, 9}, {1060000, 10}, {1060001, 11}},
       "", true,
       u"[Sharp: 1/Sharp: 2/Sharp: 3/Sharp: 4/Sharp: 5/Sharp: 6/Sharp: 7/Sharp: 8/Sharp: 9/"
       u"Sharp: 10]"},
      {"unidentified shows none of the lines", {{1060000, 3}, {1060001, 1}, {1060001, 2}}, "",
       false, u"[Unidentified]"},
      {"crafted without lines has no brackets", {}, "Anna", true, u"crafted by Anna "},
      {"crafted with a line", {{1060001, 0}}, "Anna", true, u"crafted by Anna [Light: 0]"},
      {"nothing", {}, "", true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEquipInfoGump* p = Make();
    ASSERT_NE(p, nullptr);
    for (const auto& [id, value] : c.lines) p->AddLine(id, value);
    const std::vector<uint8_t> name(c.crafter.begin(), c.crafter.end());
    p->SetCrafterName(name);
    // Set after the lines were added, so the entries are kept and merely hidden when the text is
    // built.
    p->identified = c.identified;
    EXPECT_EQ(p->SecondLine(), c.expected);
    EXPECT_LE(p->lineCount, CEquipInfoGump::kMaxLines);
    p->Render();
    // The journal's last two lines are the title and the line as drawn.
    ASSERT_GE(JournalCount(), 2u);
    // Read from the end: the newest entry is the second line and the one before it the title. In
    // the "nothing" case the second line is empty, yet it still gets an entry of its own.
    auto last = JournalEntries().rbegin();
    EXPECT_EQ(last->wideText, c.expected);
    EXPECT_EQ(std::next(last)->wideText, u"ring");
    EXPECT_EQ(last->hue, CEquipInfoGump::kTextHue);
    // Removes the popup so that the next case starts without an older one on the item.
    delete p;
  }
}

TEST_F(EquipInfoTest, StandsCentredAboveTheItemAndReplacesTheOlderPopup) {
  CEquipInfoGump* first = Make();
  first->AddLine(1060000, 3);
  first->Render();
  // The rectangle runs from 100 to 140, so its centre is 120. The popup's bottom edge lies at 204,
  // four pixels below the item's top of 200.
  EXPECT_EQ(first->x, 120 - first->width / 2);
  EXPECT_EQ(first->y + first->height, 204);
  // The handle turns null once its window is destroyed. After the second popup appears, the raw
  // pointer must not be used, so the check goes through the handle.
  GumpHandle firstHandle(first);
  CEquipInfoGump* second = Make();
  second->Render();
  EXPECT_EQ(firstHandle.Get(), nullptr);
  EXPECT_EQ(CountPopups(), 1);
  EXPECT_EQ(item_->overheadTexts, second);
}

TEST_F(EquipInfoTest, LifetimeFollowsBarkTimeModifier) {
  // The lifetime is 4000 ms scaled by the option as a percentage: 4000 * 50 / 100 = 2000. The
  // option is set before Make because the popup already has its lifetime on creation.
  for (const auto& [modifier, ms] : {std::pair{100, 4000u}, std::pair{50, 2000u}}) {
    SetIntOption(u"BarkTimeModifier", modifier);
    CEquipInfoGump* p = Make();
    EXPECT_EQ(p->lifetime, ms);
    EXPECT_EQ(p->timerStart, g_Now);
    delete p;
  }
}

TEST_F(EquipInfoTest, AnItemInAContainerWithoutAWindowMakesNoPopup) {
  CItem* bag = CreateItem(0x40000030, 0x0E75, 0);
  bag->PlaceAt({10, 10, 0});
  CItem* gem = CreateItem(0x40000031, 0x0F26, 0);
  // Only the parent pointer is set; the gem never joins the bag's contents. It is cleared again at
  // the end, before TearDown releases both objects.
  gem->parent = bag;
  CBarkGump* before = gem->overheadTexts;
  EXPECT_EQ(CEquipInfoGump::Create(1041000, nullptr, gem), nullptr);
  EXPECT_EQ(gem->overheadTexts, before);
  // The refusal comes before anything is logged, so not even the title reaches the journal.
  EXPECT_EQ(JournalCount(), 0u);
  gem->parent = nullptr;
}

TEST_F(EquipInfoTest, PixelsTitleHueOutlineAndTranslucency) {
  // Hue numbers start at 1 and the table at 0, hence the - 1. Green in entry 30 marks pixels drawn
  // through this hue, and it has to be in place before Render.
  HueTable[CEquipInfoGump::kTextHue - 1].colours[30] = 0x03E0;
  CEquipInfoGump* p = Make();
  p->AddLine(1060000, 3);
  p->Render();
  const GumpImage* image = p->FrameImage(0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, p->width);
  bool title = false, white = false, outline = false;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const uint16_t c = image->At(x, y);
      // Row 18 separates the two lines: the title above takes the hue, the second line below stays
      // white. Colour 1 is the outline and may occur in either.
      if (y < 18 && c == 0x03E0) title = true;
      if (y >= 18 && c == 0x7FFF) white = true;
      if (c == 1) outline = true;
    }
  EXPECT_TRUE(title);
  EXPECT_TRUE(white);
  EXPECT_TRUE(outline);
  // A text in front that overlaps it blends it half over the background.
  EXPECT_FALSE(IsOverlappedByBarkInFront(p));
  // Placed on the popup's own corner, so the two rectangles are sure to overlap once it is brought
  // to the front.
  auto* front = new CUnicodeBarkGump(nullptr, u"over it", 0, 3, "enu", 0);
  front->x = p->x;
  front->y = p->y;
  front->BringToFront(0);
  ASSERT_GT(front->width, 1);
  EXPECT_TRUE(IsOverlappedByBarkInFront(p));
  // Undone here because TearDown does not touch the hue table.
  HueTable[CEquipInfoGump::kTextHue - 1] = HueEntry{};
}

}  // namespace
