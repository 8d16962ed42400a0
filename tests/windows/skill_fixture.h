// The skills window on the headless display: solid arts of known sizes for
// every piece it draws, block fonts, skill names whose alphabetical order
// runs backwards (skill 54 first), a private data root for "skillgrp.mul",
// and a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/features.h"
#include "core/options.h"
#include "core/window_state.h"
#include "platform/display.h"
#include "tests/support/art_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/process_helpers.h"
#include "tests/support/skill_writers.h"
#include "tests/support/startup_data.h"
#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "windows/skill_gump.h"

namespace skilltest {

// Nothing in the fixture resets this, so time runs on from one test to the next in the same
// process. Tests should rely on differences, not on the starting 100000.
inline std::atomic<uint32_t> g_Now{100000};
inline uint32_t FakeNow() { return g_Now.load(); }

// A pixel read back from a window is matched against these to tell which art was drawn there.
inline constexpr uint16_t kWindowTop = 0x0421, kWindowMiddle = 0x0842, kWindowBottom = 0x0C63;
// Each lock colour fills a different five-bit channel, so the three share no bits.
inline constexpr uint16_t kLock0 = 0x7C00, kLock1 = 0x03E0, kLock2 = 0x001F;
inline constexpr uint16_t kUseArt = 0x4210, kMinimizedArt = 0x5294, kTextColour = 0x7FFF;

// One solid gump art: its id, its size in pixels and the single colour that fills it.
struct Art {
  int32_t id, w, h;
  uint16_t colour;
};
// Every entry has its own colour except 2081 and 2082, which share kWindowMiddle, so a pixel
// cannot tell those two apart.
inline const Art kArts[] = {
    {2080, 345, 40, kWindowTop},  {2081, 345, 50, kWindowMiddle}, {2082, 345, 50, kWindowMiddle},
    {2083, 345, 40, kWindowBottom}, {2084, 14, 14, 0x1111},        {2085, 14, 14, 0x1112},
    {2086, 12, 12, 0x1113},        {2087, 12, 12, 0x1114},         {2088, 14, 16, 0x1115},
    {2091, 200, 4, 0x1116},        {2092, 10, 10, kLock2},         {2436, 10, 10, kLock0},
    {2438, 10, 10, kLock1},        {2093, 20, 10, 0x1117},         {2094, 20, 8, 0x1118},
    {2095, 20, 8, 0x1119},         {2100, 40, 10, 0x111A},         {2101, 4, 1, 0x111B},
    {2102, 60, 10, 0x111C},        {2103, 10, 10, kUseArt},        {2104, 10, 10, 0x111D},
    {2105, 60, 40, kMinimizedArt}, {2360, 12, 12, 0x111E},         {2361, 12, 12, 0x111F},
    {2445, 60, 20, 0x1120},        {5050, 40, 16, 0x1121},         {5051, 40, 16, 0x1122},
    {5052, 40, 16, 0x1123},        {5053, 40, 16, 0x1124},         {5210, 8, 20, 0x1125},
    {5211, 8, 20, 0x1126},         {5212, 8, 20, 0x1127},          {5213, 8, 20, 0x1128},
};

// Ignores its argument, so glyph widths never depend on the character.
inline int BlockWidth(int) { return 5; }

// Skill i is named "S" + (54 - i) in two digits: skill 54 sorts first.
inline std::string NameOf(int32_t skill) {
  // Works for skills 0 to 54: skill 0 gives "S54", skill 49 gives "S05" and skill 54 gives "S00".
  // The leading zero keeps byte order equal to number order.
  const int32_t n = 54 - skill;
  return std::string("S") + char('0' + n / 10) + char('0' + n % 10);
}
// The skill files in `dir`, mapped; even skills can be used.
inline void NameSkills(const std::string& dir) {
  std::vector<std::optional<testsupport::SkillRecord>> skills;
  for (int32_t i = 0; i < kSkillCount; ++i)
    skills.push_back(testsupport::SkillRecord{uint8_t(i % 2 == 0 ? 1 : 0), NameOf(i)});
  // The files must be written before they are mapped, and mapped before LoadSkillNames reads them.
  // A failed ASSERT returns from this helper only, not from the SetUp that called it.
  ASSERT_TRUE(testsupport::WriteSkillFiles(dir, skills));
  ASSERT_TRUE(MapDataFile(kSlotSkillsIdx, (dir + "/skills.idx").c_str()));
  ASSERT_TRUE(MapDataFile(kSlotSkills, (dir + "/skills.mul").c_str()));
  LoadSkillNames();
  ASSERT_EQ(SkillNameTable.count, kSkillCount);
}

// Much of what the window uses is process-wide, so SetUp builds that state afresh for each test
// and TearDown clears tables, art and fonts again.
class SkillWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the fake clock goes in, so that TearDown can put the earlier one back.
    savedClock_ = g_ClockFn;
    g_ClockFn = FakeNow;
    testsupport::UseDataRoot(dir_.Path());
    platform::InitDisplay(true);
    SetBoolOption(u"DisableMenubar", true);
    SetBoolOption(u"UseToolTips", false);
    SetScreenResolution(640, 480);
    InitGumpSystem();
    EnsureBackBuffer();
    ClearBackBuffer();
    testdata::ClearRegisteredArt();
    for (const Art& a : kArts) testdata::RegisterSolidGumpArt(a.id, a.w, a.h, a.colour);
    // Ids 5100 to 5108 get colours 0x2000 to 0x2008, none of which occurs in kArts.
    for (int i = 0; i < 9; ++i) testdata::RegisterSolidGumpArt(5100 + i, 10, 10, 0x2000 + i);
    const auto font = testdata::MakeBlockAsciiFont(BlockWidth, 10, 0, kTextColour);
    // All ten fonts are the same block font, so the choice of font does not change how text
    // measures or looks.
    InstallAsciiFonts(testdata::EncodeAsciiFonts({font, font, font, font, font, font, font,
                                                  font, font, font}));
    NameSkills(dir_.Path());
    g_SkillTable.Clear();
    ResetSkillGroupDefaults();
    ResetSkillChangeAccumulators();
    SetIntOption(u"SkillReportDiff", 10);
    SetClientFeatureFlags(0);
    SetCharacterListFlags(0);
    // A direct server would stand in for the character list flags, which were just set to zero.
    g_Config.hasEditServer = false;
  }
  // The gump system goes down first, while the fonts and art it was set up with still exist.
  void TearDown() override {
    ShutdownGumpSystem();
    ShutdownAsciiFonts();
    testdata::ClearRegisteredArt();
    ResetSkillGroupDefaults();
    g_SkillTable.Clear();
    MapDataFile(kSlotSkillsIdx, nullptr);
    MapDataFile(kSlotSkills, nullptr);
    SkillNameTable = SkillNames{};
    g_ClockFn = savedClock_;
    testsupport::UseDataRoot("");
  }
  // Time moves only through calls like this one, so timed behaviour can be tested without
  // sleeping.
  void Advance(uint32_t ms) { g_Now += ms; }
  // Coordinates are relative to the frame's own image, not the screen. The image pointer is not
  // checked, so the frame must have one.
  static uint16_t Pixel(const CGump& g, int frame, int x, int y) {
    return g.FrameImage(frame)->At(x, y);
  }
  // A member, so it outlives TearDown, which has by then turned the data root and the skill file
  // slots away from it.
  testsupport::TempDir dir_;
  ClockFn savedClock_ = nullptr;
};

// A row as text: "H<group>" or "S<skill>" ("D<skill>" for a drag's copy).
inline std::vector<std::string> RowTexts(const CSkillGump& g) {
  std::vector<std::string> out;
  // Rows keep their order, and the header test comes first, so the duplicate mark counts only for
  // skill rows. A header of group 0, skill 54 and its drag copy give "H0", "S54", "D54".
  for (const CSkillGump::Row& r : g.Rows())
    out.push_back(r.header ? "H" + std::to_string(r.group)
                           : (r.duplicate ? "D" : "S") + std::to_string(r.skill));
  return out;
}

}  // namespace skilltest
