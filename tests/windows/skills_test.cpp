// The skill-change report, the lock buttons, the skill groups and their
// file, the resize frame, the skills window and the edit-group dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/options.h"
#include "platform/files.h"
#include "tests/support/shown_messages.h"
#include "tests/windows/skill_fixture.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/input_control.h"
#include "ui/simple_gumps.h"
#include "view/cursor.h"
#include "ui/resize.h"
#include "windows/skill_icon.h"
#include "world/targeting.h"

namespace {

using namespace skilltest;

// Packs each value as four bytes, low byte first: 3 becomes 03 00 00 00 and -1 becomes FF FF FF
// FF. The cast to unsigned comes before the shift, so negative values give their two's complement
// bytes.
std::vector<uint8_t> I32(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return out;
}
// A name field of the narrow group file: 17 bytes, zero-filled. The name may have at most 16
// characters, or the closing NUL is lost and the copy can run past the field.
std::vector<uint8_t> Name8(const char* name) {
  std::vector<uint8_t> out(17, 0);
  std::memcpy(out.data(), name, std::strlen(name));
  return out;
}
void Append(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); }
// A file that cannot be opened gives an empty vector, so a comparison with expected bytes fails
// instead of crashing.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- the change report ------------------------------------------------------------

TEST_F(SkillWindowTest, ChangeReportsGatherUpToTheThresholdAndShowTheLastStep) {
  testsupport::PrepareShownMessages();
  struct Step {
    int32_t value;      // new value in tenths
    const char* shown;  // the message, "" for none
  };
  // One run of successive changes to a skill. With threshold 10 from 500, nine steps of 1 stay
  // quiet; the tenth brings the sum to 10 and is reported, but the text names only that last step,
  // 0.1%. With threshold 1, repeating 501 is no change and shows nothing, and 501 to 1053 is 552
  // tenths, 55.2%. Thresholds of 0 and -5 still report the changes given here.
  struct Case {
    int32_t threshold;
    int32_t start;
    std::vector<Step> steps;
  } cases[] = {
      {10, 500, {{501, ""}, {502, ""}, {503, ""}, {504, ""}, {505, ""}, {506, ""}, {507, ""},
                 {508, ""}, {509, ""},
                 {510, "Your skill in S52 has increased by 0.1%.  It is now 51.0%."}}},
      {1, 500, {{501, "Your skill in S52 has increased by 0.1%.  It is now 50.1%."},
                {501, ""},
                {1053, "Your skill in S52 has increased by 55.2%.  It is now 105.3%."}}},
      {0, 500, {{499, "Your skill in S52 has decreased by 0.1%.  It is now 49.9%."}}},
      {-5, 500, {{502, "Your skill in S52 has increased by 0.2%.  It is now 50.2%."}}},
      {10, 500, {{485, "Your skill in S52 has decreased by 1.5%.  It is now 48.5%."}}},
  };
  for (const Case& c : cases) {
    SetIntOption(u"SkillReportDiff", c.threshold);
    // Changes gathered below the threshold outlive a case, so they are dropped here; otherwise one
    // case's remainder would count towards the next.
    ResetSkillChangeAccumulators();
    g_SkillTable.SetSkill(2, c.start, c.start, 1000, 0);
    for (const Step& s : c.steps) {
      testsupport::ClearShownMessages();
      // The report is given only the new value and takes the old one from the table, so it has to
      // run before SetSkill stores the step. Swapped, each difference would be 0.
      ReportSkillChange(2, s.value);
      g_SkillTable.SetSkill(2, s.value, s.value, 1000, 0);
      const std::vector<std::string> shown = testsupport::ShownMessages();
      // An empty expected text means that the step must show no message at all, not an empty one.
      if (*s.shown) {
        EXPECT_EQ(shown, std::vector<std::string>{std::string("ShowSystemMessage:88:3:") + s.shown})
            << c.threshold << " " << s.value;
      } else {
        EXPECT_TRUE(shown.empty()) << c.threshold << " " << s.value;
      }
    }
  }
  SetIntOption(u"SkillReportDiff", 10);
  testsupport::ClearShownMessages();
  // Skill numbers run from 0 to 54, so 55 and -1 are the nearest ones outside at each end. Both
  // must be ignored without a message.
  ReportSkillChange(55, 100);
  ReportSkillChange(-1, 100);
  EXPECT_TRUE(testsupport::ShownMessages().empty());
}

// ---- lock buttons -------------------------------------------------------------------

TEST_F(SkillWindowTest, LockButtonsShowTheirStateAndAFixedButtonChangesNothing) {
  // The constructor writes its lock state into the player's table, so making a button already
  // changes the skill. This one is never linked to a window, and the test deletes it itself.
  auto* lock = new CSkillLockButton(5, 1);
  EXPECT_EQ(g_SkillTable.Get(5).lock, 1) << "the state is stored";
  EXPECT_EQ(lock->width, 10);
  EXPECT_EQ(lock->normalArt, 2438);
  EXPECT_EQ(Pixel(*lock, 0, 3, 3), kLock1);
  // The first row and column do not hit.
  EXPECT_FALSE(lock->HitTest(0, 5));
  // With a width of 10, x 1 to 9 can hit: 0 is excluded as well as 10.
  EXPECT_FALSE(lock->HitTest(5, 0));
  EXPECT_TRUE(lock->HitTest(1, 1));
  EXPECT_FALSE(lock->HitTest(10, 5));
  // A state changed elsewhere shows at once.
  g_SkillTable.SetSkill(5, 0, 0, 0, 2);
  // SetSkill changes only the table; the button takes over the new art when it is told to read its
  // state again.
  lock->RefreshFromLockState();
  EXPECT_EQ(Pixel(*lock, 0, 3, 3), kLock2);
  // On a button that is not fixed, a release would move state 2 on to 0. Here both the press and
  // the release must leave it at 2.
  lock->fixed = 1;
  lock->HandleLeftButtonDown(3, 3);
  lock->HandleLeftButtonUp(3, 3);
  EXPECT_EQ(g_SkillTable.Get(5).lock, 2);
  delete lock;
  // A window's own table: its state stays there.
  CSkillTable own;
  // The third argument names the table the button reads and writes; without it the player's table
  // is used. The table has to outlive the button, which is why the button is deleted before the
  // end of the scope.
  auto* ownLock = new CSkillLockButton(7, 2, &own);
  EXPECT_EQ(own.Get(7).lock, 2);
  EXPECT_EQ(g_SkillTable.Get(7).lock, 0) << "the player's lock is untouched";
  delete ownLock;
}

// ---- skill groups ---------------------------------------------------------------------

TEST_F(SkillWindowTest, GroupFilesInBothFormsAreReadAndWrittenBackInTheNarrowForm) {
  // Narrow form: the group count, a 17-byte name for each group but the first, then one index per
  // skill. Three groups give 4 + 2 * 17 + 55 * 4 = 258 bytes. Group 0 has no name in the file and
  // keeps "Miscellaneous".
  std::vector<uint8_t> narrow = I32({3});
  Append(narrow, Name8("Crafting"));
  Append(narrow, Name8("Combat"));
  // Skill 0 goes to group 2 and skill 1 to none, written as -1; from skill 2 on the index is the
  // skill number modulo 3, so all three groups are used.
  std::vector<uint8_t> groups = I32({2, -1});
  for (int i = 2; i < kSkillCount; ++i) Append(groups, I32({i % 3}));
  Append(narrow, groups);
  ReadSkillGroups(narrow);
  EXPECT_EQ(g_SkillGroups.count, 3);
  EXPECT_STREQ(g_SkillGroups.names[0], "Miscellaneous");
  EXPECT_STREQ(g_SkillGroups.names[1], "Crafting");
  EXPECT_STREQ(g_SkillGroups.names[2], "Combat");
  EXPECT_EQ(g_SkillGroups.groupOf[0], 2);
  EXPECT_EQ(g_SkillGroups.groupOf[1], -1);
  EXPECT_EQ(SkillGroupFileBytes(), narrow) << "written back byte for byte";

  // Back to the defaults, so that the wide file has to supply the names and indexes itself and
  // cannot pass on what the narrow one left behind.
  ResetSkillGroupDefaults();
  // The wide form is told apart by a leading -1 before the count. Its names are 17 units of 16
  // bits, so two of them take 68 bytes instead of 34; the indexes are the same as in the narrow
  // form.
  std::vector<uint8_t> wide = I32({-1, 3});
  for (const char* name : {"Crafting", "Combat"}) {
    std::u16string units(17, u'\0');
    for (size_t i = 0; name[i]; ++i) units[i] = char16_t(name[i]);
    for (char16_t u : units) {
      // Low byte first; the high byte is 0 because the test names are plain ASCII.
      wide.push_back(uint8_t(u));
      wide.push_back(0);
    }
  }
  Append(wide, groups);
  ReadSkillGroups(wide);
  EXPECT_STREQ(g_SkillGroups.names[2], "Combat");
  EXPECT_EQ(SkillGroupFileBytes(), narrow) << "the wide form is written narrow";
}

TEST_F(SkillWindowTest, ShortAndHostileGroupFilesStayInsideTheTable) {
  // Short: the count and half a name; the rest keeps the defaults.
  std::vector<uint8_t> shortFile = I32({2});
  // The file ends one byte into the first name. The count is still taken, and the skills, for
  // which no index was read, stay in group 0.
  shortFile.push_back('A');
  ReadSkillGroups(shortFile);
  EXPECT_EQ(g_SkillGroups.count, 2);
  EXPECT_EQ(g_SkillGroups.groupOf[10], 0);

  // Forty groups, names without a NUL, an index of 99: twelve groups, names
  // cut at 16, the skills read where the stated count puts them.
  ResetSkillGroupDefaults();
  // The stated count of 40 means 39 names of 17 bytes, so the indexes start at 4 + 663 = 667. The
  // reader keeps only twelve groups but must still step over every stated name, or it would take
  // name bytes for indexes.
  std::vector<uint8_t> hostile = I32({40});
  for (int g = 1; g < 40; ++g) {
    // All 17 bytes are letters, so the reader has to put the NUL in itself. Group 11 is filled
    // with 'a' + 11, which shows that the last group kept got its own name.
    std::vector<uint8_t> name(17, uint8_t('a' + g % 26));
    Append(hostile, name);
  }
  // With twelve groups the valid indexes are -1 to 11. Thus -1 and 11 are kept, while 99, 12 and
  // -2 fall back to group 0; 12 and -2 are the first values outside on either side.
  std::vector<uint8_t> groups = I32({99, -1, 11, 12, -2});
  for (int i = 5; i < kSkillCount; ++i) Append(groups, I32({5}));
  Append(hostile, groups);
  ReadSkillGroups(hostile);
  EXPECT_EQ(g_SkillGroups.count, 12);
  EXPECT_EQ(std::strlen(g_SkillGroups.names[11]), 16u);
  EXPECT_EQ(g_SkillGroups.names[11][0], 'a' + 11);
  const int32_t expected[] = {0, -1, 11, 0, 0, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g_SkillGroups.groupOf[i], expected[i]) << i;
  // A count of 0 or below keeps one group.
  ReadSkillGroups(I32({0}));
  EXPECT_EQ(g_SkillGroups.count, 1);
  // The leading -1 selects the wide form, so here -7 is the count, and it too is raised to 1.
  ReadSkillGroups(I32({-1, -7}));
  EXPECT_EQ(g_SkillGroups.count, 1);
}

TEST_F(SkillWindowTest, TheGroupFileLivesInTheCharacterFolderOrTheCommonOne) {
  // The colon in the player name cannot stand in the folder name, so the path has to go through
  // SanitizeFileName.
  std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
  std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Al:ce");
  const std::string safe = SanitizeFileName("Al:ce");
  // The star in a path stands for the cleaned player name. Server files win over the character's
  // folder and use the common one, a shard named ".." becomes "_." and so cannot climb out of the
  // account folder, and an empty shard name gives no path.
  struct Case {
    const char* shard;
    bool serverFiles;
    const char* path;
  } cases[] = {
      {"Shard", false, "Desktop/acct/Shard/*/skillgrp.mul"},
      {"Shard", true, "Desktop/common/skillgrp.mul"},
      {"..", false, "Desktop/acct/_./*/skillgrp.mul"},
      {"", false, ""},
  };
  ASSERT_EQ(safe.find(':'), std::string::npos);
  for (const Case& c : cases) {
    SetCurrentShardName(c.shard);
    SetUsesServerFiles(c.serverFiles);
    std::string expected = c.path;
    if (const size_t star = expected.find('*'); star != std::string::npos)
      expected.replace(star, 1, safe);
    EXPECT_EQ(SkillGroupFilePath(), expected) << c.shard << c.serverFiles;
  }
  // No character folder: the plain name takes the file.
  SetCurrentShardName("Shard");
  SetUsesServerFiles(false);
  ResetSkillGroupDefaults();
  g_SkillGroups.count = 2;
  std::snprintf(g_SkillGroups.names[1], 17, "Mine");
  // The path for this shard is not empty, but its folder does not exist yet, so the save falls
  // back to skillgrp.mul in the root. That file keeps two groups and is read again further down.
  ASSERT_TRUE(SaveSkillGroups());
  EXPECT_EQ(ReadFile(dir_.Path() + "/skillgrp.mul"), SkillGroupFileBytes());
  // With the folder the character's own file is written, and read back.
  ASSERT_TRUE(platform::MakeDirectories(dir_.Path() + "/Desktop/acct/Shard/" + safe));
  g_SkillGroups.count = 3;
  std::snprintf(g_SkillGroups.names[2], 17, "Theirs");
  ASSERT_TRUE(SaveSkillGroups());
  EXPECT_EQ(ReadFile(dir_.Path() + "/Desktop/acct/Shard/" + safe + "/skillgrp.mul"),
            SkillGroupFileBytes());
  // Set, saved, reset and loaded: after the reset the 2 can only come back from the file.
  g_SkillGroups.groupOf[4] = 2;
  SaveSkillGroups();
  ResetSkillGroupDefaults();
  LoadSkillGroups();
  EXPECT_EQ(g_SkillGroups.count, 3);
  EXPECT_STREQ(g_SkillGroups.names[2], "Theirs");
  EXPECT_EQ(g_SkillGroups.groupOf[4], 2);
  // Another character without a file: the plain file, whose indexes are all
  // reset first (none is inherited).
  std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Bob");
  LoadSkillGroups();
  // Two groups is what the plain file was saved with, before the character's own file got its
  // third. Skill 4 also loses the group 2 it had in memory.
  EXPECT_EQ(g_SkillGroups.count, 2);
  EXPECT_EQ(g_SkillGroups.groupOf[4], 0);
  // These names are globals, so they are cleared; a later test would otherwise look for its group
  // file under this account.
  SetCurrentShardName("");
  g_Config.playerName[0] = 0;
  g_Config.acctId[0] = 0;
}

TEST_F(SkillWindowTest, StartingTheGumpGlobalsLoadsTheGroups) {
  ResetSkillGroupDefaults();
  g_SkillGroups.count = 3;
  g_SkillGroups.groupOf[9] = 2;
  ASSERT_TRUE(SaveSkillGroups());
  // The reset between saving and starting makes sure that the values checked below were read from
  // the file and did not just stay in memory.
  ResetSkillGroupDefaults();
  InitGumpSystem();
  EXPECT_EQ(g_SkillGroups.count, 3);
  EXPECT_EQ(g_SkillGroups.groupOf[9], 2);
}

// ---- the resize frame -------------------------------------------------------------------

class ResizeOwner : public CGump {
 public:
  ResizeOwner() : CGump(50, 40, 0, nullptr, 1, 200, 150) {}
  // Records the call instead of resizing, so the test can check that the frame hands back its size
  // exactly once, with the value it was given.
  void Resize(int32_t w, int32_t h, int32_t value) override {
    calls.push_back({w, h, value});
  }
  std::vector<std::vector<int32_t>> calls;
};

TEST_F(SkillWindowTest, TheResizeFrameClampsEvensAndHandsItsSizeBack) {
  // The size starts at the owner's press point and follows the mouse. Odd widths go up to the next
  // even number, limits included: 93 becomes 94, 301 becomes 302 and 171 becomes 172. Heights are
  // not rounded, so 301 stays. If minimum and maximum width are equal, the x of a move is ignored.
  struct Case {
    int32_t minW, minH, maxW, maxH;
    int32_t pressX, pressY;  // the owner's last press point
    std::vector<std::pair<int32_t, int32_t>> moves;
    int32_t w, h;  // the size handed back
  } cases[] = {
      {93, 98, 301, 400, 150, 120, {}, 150, 120},               // release without a move
      {93, 98, 301, 400, 10, 10, {}, 94, 98},                   // clamped up; odd minimum raised
      {93, 98, 301, 400, 150, 120, {{999, 999}}, 302, 400},     // the limit
      {93, 98, 301, 400, 150, 120, {{151, 300}, {171, 301}}, 172, 301},  // even widths
      {200, 220, 200, 500, 150, 120, {{400, 333}}, 200, 333},  // equal widths: height only
  };
  for (const Case& c : cases) {
    ResizeOwner owner;
    owner.pressX = c.pressX;
    owner.pressY = c.pressY;
    // Made on the heap because the frame deletes itself on release; the owner lives on the stack
    // and must still be there when its Resize is called.
    auto* frame = new CResizeGump(owner.x, owner.y, owner.width, owner.height, c.minW, c.minH,
                                  c.maxW, c.maxH, &owner, 7);
    frame->Link(nullptr);
    EXPECT_EQ(CapturedGump.Get(), frame);
    // The frame takes the largest allowed size from the start, while currentWidth and
    // currentHeight follow the mouse. A limit of 301 gives a width of 302.
    EXPECT_EQ(frame->width, c.maxW + (c.maxW & 1));
    for (auto [mx, my] : c.moves) frame->HandleCapturedMouseMove(mx, my);
    // The outline: white edges at the current size.
    const uint16_t white = RgbToPixel(255, 255, 255);
    // The bottom and right edges start two pixels inside the current size, so the outline ends
    // exactly at it.
    EXPECT_EQ(frame->Edge(2)->y, frame->currentHeight - 2);
    EXPECT_EQ(frame->Edge(1)->x, frame->currentWidth - 2);
    EXPECT_EQ(frame->Edge(0)->FrameImage(0)->At(frame->currentWidth - 1, 1), white);
    // At the full width there is no pixel to the right of the outline inside the image, so the
    // check for an empty one applies to smaller sizes only.
    if (frame->currentWidth < frame->width) {
      EXPECT_EQ(frame->Edge(0)->FrameImage(0)->At(frame->currentWidth, 0), 0);
    }
    // The release point does not count: (0, 0) is passed, yet the size handed back is the one from
    // the press or the last move.
    frame->HandleLeftButtonUp(0, 0);
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0], (std::vector<int32_t>{c.w, c.h, 7}));
    EXPECT_EQ(CapturedGump.Get(), nullptr);
    EXPECT_EQ(TopLevelHead(), nullptr) << "the frame deleted itself";
  }
}

// ---- the skills window ---------------------------------------------------------------

TEST_F(SkillWindowTest, RowOrderFollowsGroupsOpenGroupsAndTheFeatureGates) {
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  // In the row texts H is a group header, S a skill and D the dragged skill, each with its number.
  EXPECT_EQ(RowTexts(*w), std::vector<std::string>{"H0"});
  EXPECT_EQ(w->RowCount(), 1);
  w->expanded[0] = 1;
  std::vector<std::string> rows = RowTexts(*w);
  // One header and 50 of the 55 skills. The rows are sorted by name, and the fixture's names run
  // against the skill numbers, so 54 comes first and 0 last.
  ASSERT_EQ(rows.size(), 51u) << "skills 49 to 53 hidden";
  EXPECT_EQ(rows[1], "S54");
  EXPECT_EQ(rows[2], "S48");
  EXPECT_EQ(rows.back(), "S0");
  // Which of the skills 49 to 53 show for a pair of flag sets. List flag 0x20 alone brings 50, and
  // with feature 0x10 also 49 and 51; 52 and 53 appear with feature 0x40 and list flag 0x80.
  // Features without list flags bring none, unless hasEditServer is set, which here gives the same
  // three as 0x20.
  struct Gate {
    uint32_t features, listFlags;
    bool direct;
    std::vector<int32_t> shown;  // of 49..53
  } gates[] = {
      {0x10, 0x20, false, {49, 50, 51}},
      {0x50, 0xA0, false, {49, 50, 51, 52, 53}},
      {0x40, 0x80, false, {52, 53}},
      {0, 0x20, false, {50}},
      {0x10, 0, true, {49, 50, 51}},
      {0x50, 0, false, {}},
  };
  for (const Gate& g : gates) {
    SetClientFeatureFlags(g.features);
    SetCharacterListFlags(g.listFlags);
    g_Config.hasEditServer = g.direct;
    std::vector<int32_t> shown;
    for (const CSkillGump::Row& r : w->Rows())
      if (!r.header && r.skill >= 49 && r.skill <= 53) shown.push_back(r.skill);
    // The rows come in name order, which is descending by number here, so they are sorted before
    // the comparison.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, g.shown) << g.features << " " << g.listFlags;
  }
  SetClientFeatureFlags(0);
  SetCharacterListFlags(0);
  g_Config.hasEditServer = false;
  // No group first, then each group; a closed group shows its header only;
  // a skill of a group that does not exist has no row.
  ResetSkillGroupDefaults();
  g_SkillGroups.count = 3;
  // There are only groups 0 to 2, so 7 names a group that does not exist. The skills moved out of
  // it below are the only ones that can have a row.
  for (int32_t& g : g_SkillGroups.groupOf) g = 7;
  g_SkillGroups.groupOf[3] = 1;
  g_SkillGroups.groupOf[20] = 1;
  g_SkillGroups.groupOf[7] = -1;
  // Group 2 stays closed, so skill 8 has no row of its own; that makes the D8 below plainly the
  // dragged copy.
  g_SkillGroups.groupOf[8] = 2;
  w->expanded[0] = 1;
  w->expanded[1] = 1;
  EXPECT_EQ(RowTexts(*w), (std::vector<std::string>{"S7", "H0", "H1", "S20", "S3", "H2"}));
  // A dragged skill shows again in the open drop group.
  w->dragging = 1;
  // draggedSkill holds the place in name order, not the skill number: 54 - 8 = 46. The copy is
  // sorted into the drop group by name, hence between S20 and S3.
  w->draggedSkill = 54 - 8;  // skill 8's alphabetical place
  w->dropGroup = 1;
  EXPECT_EQ(RowTexts(*w), (std::vector<std::string>{"S7", "H0", "H1", "S20", "D8", "S3", "H2"}));
  w->dragging = 0;
  delete w;
}

TEST_F(SkillWindowTest, ValuesAndTotalsFollowTheDisplayFlags) {
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  // Value, real value and cap differ, so each display flag gives a different number. The totals
  // are 1053 + 10 = 1063 and, for real values, 900 + 20 = 920.
  g_SkillTable.SetSkill(1, 1053, 900, 1200, 0);
  g_SkillTable.SetSkill(2, 10, 20, 1000, 0);
  EXPECT_EQ(w->ShownValue(1), 1053);
  EXPECT_EQ(w->Total(), 1063);
  w->showReal = 1;
  EXPECT_EQ(w->ShownValue(1), 900);
  EXPECT_EQ(w->Total(), 920);
  w->showReal = 0;
  w->showCaps = 1;
  EXPECT_EQ(w->ShownValue(1), 1200);
  EXPECT_EQ(w->Total(), 1063) << "caps are not summed";
  // A list of its own sums its real values.
  w->SetUpdateSerial(1);
  w->ownTable.SetSkill(1, 5, 7, 0, 0);
  EXPECT_EQ(w->ShownValue(1), 0) << "its cap";
  EXPECT_EQ(w->Total(), 7);
  delete w;
}

// Presses and releases at a point of the window (its coordinates).
void Click(CGump* w, int32_t x, int32_t y) {
  w->HandleLeftButtonDown(x, y);
  w->HandleLeftButtonUp(x, y);
}
// Rows are 17 apart. The points count from the top visible row, so after scrolling kRow0 hits
// whatever row is at the top then.
constexpr int32_t kRow0 = 80, kRow1 = 97, kRow2 = 114;  // inside rows 0, 1, 2

TEST_F(SkillWindowTest, HeadersOpenSelectRenameAndCommit) {
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  g_SkillGroups.count = 2;
  std::snprintf(g_SkillGroups.names[1], 17, "Old");
  // The groups were changed directly, behind the window's back, so its rows have to be built again
  // before a click can find the second header.
  w->Rebuild(-1);
  // Left edge: open and close.
  Click(w, 30, kRow0);
  EXPECT_EQ(w->expanded[0], 1);
  // Two headers and the 50 visible skills of group 0.
  EXPECT_EQ(w->RowCount(), 52);
  Click(w, 30, kRow0);
  EXPECT_EQ(w->expanded[0], 0);
  // Further right: select (the window takes the focus), then rename.
  Click(w, 60, kRow1);
  EXPECT_EQ(w->selectedGroup, 1);
  EXPECT_EQ(FocusedGump.Get(), w);
  // Lets enough time pass that the next click counts as a new one. After only 100 the same click
  // opens the edit dialog, as the next test shows.
  Advance(1000);
  Click(w, 60, kRow1);
  ASSERT_EQ(w->renaming, 1) << "the focus moving to the field does not end the rename";
  auto* field = static_cast<CInputControlGump*>(w->renameField.Get());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(FocusedGump.Get(), field);
  EXPECT_EQ(field->Text(), "Old");
  EXPECT_EQ(field->x, 41);
  EXPECT_EQ(field->y, 93 - 8);
  // Committed by the focus leaving the field.
  field->SetText("Focus");
  // Losing the focus stores the text, removes the field and clears the selection. Each further
  // rename therefore takes two slow clicks again: one to select, one to rename.
  ReleaseFocus();
  EXPECT_EQ(w->renaming, 0);
  EXPECT_EQ(w->renameField.Get(), nullptr);
  EXPECT_STREQ(g_SkillGroups.names[1], "Focus");
  EXPECT_EQ(w->selectedGroup, -1);
  // By Enter.
  Advance(1000);
  Click(w, 60, kRow1);
  Advance(1000);
  Click(w, 60, kRow1);
  ASSERT_EQ(w->renaming, 1);
  // The handle was empty after the first commit, so the pointer has to be fetched again for the
  // new field.
  field = static_cast<CInputControlGump*>(w->renameField.Get());
  field->SetText("Enter");
  field->HandleKey(13);
  EXPECT_EQ(w->renaming, 0);
  EXPECT_STREQ(g_SkillGroups.names[1], "Enter");
  // An empty text keeps the name; closing commits.
  Advance(1000);
  Click(w, 60, kRow1);
  Advance(1000);
  Click(w, 60, kRow1);
  static_cast<CInputControlGump*>(w->renameField.Get())->SetText("");
  // This goes to the window, not to the field; it ends the rename as well, and the empty text
  // leaves "Enter" in place.
  w->HandleEnterKey();
  EXPECT_STREQ(g_SkillGroups.names[1], "Enter");
  Advance(1000);
  Click(w, 60, kRow1);
  Advance(1000);
  Click(w, 60, kRow1);
  static_cast<CInputControlGump*>(w->renameField.Get())->SetText("Closed");
  // A right click closes the window, which commits the open field and deletes the window. So w
  // must not be used or deleted after this.
  w->HandleRightButtonUp(5, 5);
  EXPECT_STREQ(g_SkillGroups.names[1], "Closed");
  EXPECT_EQ(TopLevelHead(), nullptr);
}

TEST_F(SkillWindowTest, ASecondQuickPressOnAHeaderOpensTheEditDialog) {
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  g_SkillGroups.count = 2;
  w->Rebuild(-1);
  Click(w, 60, kRow1);
  // Close enough to the first click for the second to count as a double press: it opens the dialog
  // for the group instead of starting a rename.
  Advance(100);
  Click(w, 60, kRow1);
  EXPECT_EQ(w->renaming, 0);
  auto* dialog = dynamic_cast<CEditGroupGump*>(TopLevelHead());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->group, 1);
  EXPECT_EQ(dialog->x, 320 - 100);
  EXPECT_EQ(dialog->y, 240 - 60);
  delete dialog;
  // Group 0 never opens it.
  Click(w, 60, kRow0);
  Advance(100);
  Click(w, 60, kRow0);
  EXPECT_EQ(TopLevelHead(), w);
  delete w;
}

TEST_F(SkillWindowTest, NewGroupsStopAtTwelveAndAreSaved) {
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  // Starting from the single default group, eleven calls reach the limit of twelve.
  for (int i = 1; i < 12; ++i) w->NewGroup();
  EXPECT_EQ(g_SkillGroups.count, 12);
  EXPECT_STREQ(g_SkillGroups.names[11], "New Group");
  // All groups are closed, so the rows are the twelve headers, 0 to 11, and the window has
  // scrolled to the last.
  EXPECT_EQ(w->TopRowIndex(), 11) << "the new header is the top row";
  EXPECT_EQ(ReadFile(dir_.Path() + "/skillgrp.mul"), SkillGroupFileBytes());
  // A thirteenth group is refused: the count stays, and a modal box says why. The cast gives null
  // both for no box and for one of another type.
  w->NewGroup();
  EXPECT_EQ(g_SkillGroups.count, 12);
  auto* box = dynamic_cast<CWaitingGump*>(ModalGump.Get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->TextUtf8(), "Too many skill groups.");
  delete box;
  delete w;
}

TEST_F(SkillWindowTest, DeletingAGroupMovesItsSkillsAndLowersLaterGroups) {
  // The row counts are given without group 2's single skill, which is always open and adds the 1
  // in the checks. Before, with groups 0 and 1 open: 3 headers + 47 + 2. After, 2 headers, and 49
  // skills if group 0 is open, even when the moved ones were hidden in a closed group 1.
  struct Case {
    bool open0, open1;
    int32_t rowsBefore, rowsAfter;
  } cases[] = {
      // Groups: 0 holds 47 skills, 1 holds 2, 2 holds 1 (and a header each).
      {true, true, 3 + 47 + 2, 2 + 49},
      {true, false, 3 + 47, 2 + 49},
      {false, true, 3 + 2, 2},
      {false, false, 3, 2},
  };
  for (const Case& c : cases) {
    auto* w = new CSkillGump(100, 100);
    w->Link(nullptr);
    ResetSkillGroupDefaults();
    g_SkillGroups.count = 3;
    std::snprintf(g_SkillGroups.names[1], 17, "One");
    std::snprintf(g_SkillGroups.names[2], 17, "Two");
    g_SkillGroups.groupOf[3] = 1;
    g_SkillGroups.groupOf[4] = 1;
    g_SkillGroups.groupOf[5] = 2;
    w->expanded[0] = c.open0;
    w->expanded[1] = c.open1;
    w->expanded[2] = 1;
    EXPECT_EQ(w->RowCount(), c.rowsBefore + 1);
    testsupport::PrepareShownMessages();
    w->selectedGroup = 1;
    // The key acts on the selected group, so selectedGroup has to be set first.
    w->HandleKey(0xE000 + 0x2E);
    EXPECT_EQ(g_SkillGroups.count, 2);
    EXPECT_STREQ(g_SkillGroups.names[1], "Two");
    EXPECT_EQ(g_SkillGroups.groupOf[3], 0);
    EXPECT_EQ(g_SkillGroups.groupOf[5], 1) << "a later group moves down";
    // Group 2 was open and is now group 1. The flag must move with it, also in the cases where the
    // deleted group was closed.
    EXPECT_EQ(w->expanded[1], 1) << "with its open flag";
    EXPECT_EQ(w->RowCount(), c.rowsAfter + 1);
    EXPECT_TRUE(testsupport::HasShownMessage("ShowSystemMessage:0:3:Skills moved to Miscellaneous."));
    delete w;
  }
  // Group 0 cannot go.
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  // Group 0 takes in the skills of deleted groups, so the same key is refused here with a modal
  // box.
  w->selectedGroup = 0;
  w->HandleKey(0xE000 + 0x2E);
  auto* box = dynamic_cast<CWaitingGump*>(ModalGump.Get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->TextUtf8(), "Cannot delete this group.");
  delete box;
  delete w;
}

TEST_F(SkillWindowTest, DraggingASkillDropsItInAnotherGroupOrMakesAnIcon) {
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  g_SkillGroups.count = 2;
  w->expanded[0] = 1;
  w->Rebuild(-1);
  // Row 1 is skill 54 (usable, even), row 2 skill 48.
  w->HandleLeftButtonDown(55, kRow2);
  EXPECT_EQ(w->pressedSkill, 1);
  // Ten pixels of movement turn the press into a drag. The pointer is still over group 0, so that
  // is the drop group for now.
  w->HandleCapturedMouseMove(55, kRow2 + 10);
  EXPECT_EQ(w->dragging, 1);
  EXPECT_EQ(w->draggedSkill, 54 - 48);
  EXPECT_EQ(w->dropGroup, 0);
  // Over the last header: group 1 (the list is 51 rows; scroll to its end).
  for (int i = 0; i < 51; ++i) w->ScrollDown();
  // One header, 50 skills and the second header make rows 0 to 51, so 51 steps bring H1 to the
  // top, where kRow0 hits it.
  EXPECT_EQ(RowTexts(*w)[size_t(w->TopRowIndex())], "H1");
  w->HandleCapturedMouseMove(60, kRow0);
  EXPECT_EQ(w->dropGroup, 1);
  // The release stores the new group and saves the file at once.
  w->HandleLeftButtonUp(60, kRow0);
  EXPECT_EQ(w->dragging, 0);
  EXPECT_EQ(g_SkillGroups.groupOf[48], 1);
  std::vector<uint8_t> saved = ReadFile(dir_.Path() + "/skillgrp.mul");
  EXPECT_EQ(saved, SkillGroupFileBytes());
  // Out of the window: an icon for a usable skill, none for another.
  w->HandleThumbMove(0, 100, nullptr);
  // Skill 48 has left group 0, so after 54 the next row is now 47, which is not usable and must
  // not give an icon.
  for (int32_t skill : {54, 47}) {
    const int32_t y = skill == 54 ? kRow1 : kRow2;
    Advance(1000);
    w->HandleLeftButtonDown(55, y);
    w->HandleCapturedMouseMove(55, y + 10);
    ASSERT_EQ(w->dragging, 1) << skill;
    // A point 30 to the right of the window. The icon is made while the button is still down, not
    // on release.
    w->HandleCapturedMouseMove(w->width + 30, y);
    const bool madeIcon = TopLevelHead() && TopLevelHead()->IsSkillIconGump();
    if (skill == 54) {
      EXPECT_TRUE(madeIcon) << skill;
      EXPECT_EQ(w->dragging, 0);
      auto* icon = dynamic_cast<CSkillIconGump*>(TopLevelHead());
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->skill, 54);
      // The icon takes over the mouse, and the window has already ended its drag, so the window
      // gets no release in this case.
      EXPECT_EQ(CapturedGump.Get(), icon);
      delete icon;
    } else {
      EXPECT_FALSE(madeIcon) << skill;
      // No icon was made, so the drag is still on and has to be ended by a release before the
      // window is deleted.
      w->HandleLeftButtonUp(w->width + 30, y);
    }
  }
  delete w;
}

TEST_F(SkillWindowTest, CheckBoxesExcludeEachOther) {
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  Click(w->showRealBox, 2, 2);
  EXPECT_EQ(w->showReal, 1);
  // Switching on the caps switches off the real values and also unticks their box; checking the
  // flag alone would miss a box that still looks ticked.
  Click(w->showCapsBox, 2, 2);
  EXPECT_EQ(w->showCaps, 1);
  EXPECT_EQ(w->showReal, 0);
  EXPECT_EQ(w->showRealBox->checked, 0);
  Click(w->showCapsBox, 2, 2);
  EXPECT_EQ(w->showCaps, 0);
  delete w;
}

TEST_F(SkillWindowTest, ResizesKeepTheWidthAndAtLeast300) {
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  // Where the scroll-down button sits at the starting height of 300: y 226.
  const int32_t downY = 300 - 8 - 66;
  // The order matters: 250 is raised to 300 first, then 301 is taken as it is, so the checks after
  // the loop expect everything one lower than at 300.
  for (auto [asked, got] : {std::pair{250, 300}, std::pair{301, 301}}) {
    // The asked width of 500 is ignored; only the height follows the request.
    w->Resize(500, asked, 0);
    EXPECT_EQ(w->width, 352) << "345 raised to a multiple of 8";
    EXPECT_EQ(w->height, got);
    EXPECT_EQ(w->listBottom, got - 8 - 70);
    EXPECT_EQ(w->FrameImage(0)->height, got);
  }
  // The scroll-down button moved down by the change, right by the width's.
  bool found = false;
  for (CGump* c = w->firstChild; c; c = c->next)
    if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->artId == 2085) {
      // 226 + 1 for the height of 301, and below 290 + 7, since the width grew from 345 to 352.
      EXPECT_EQ(c->y, downY + 1);
      EXPECT_EQ(c->x, 290 + 7);
      found = true;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(w->thumb->maximumY, 300 - 8 - 70 - 16 + 1);
  // The resize button opens the frame with the window's limits.
  CButtonGump* resize = nullptr;
  for (CGump* c = w->firstChild; c; c = c->next)
    if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->artId == 2094)
      resize = static_cast<CButtonGump*>(c);
  ASSERT_NE(resize, nullptr);
  resize->HandleLeftButtonDown(3, 3);
  resize->HandleLeftButtonUp(3, 3);
  auto* frame = dynamic_cast<CResizeGump*>(TopLevelHead());
  ASSERT_NE(frame, nullptr);
  // Equal minimum and maximum widths make the frame change the height only. The largest height is
  // 480 - 100 - 20 = 360, so it depends on the window's y of 100.
  EXPECT_EQ(frame->minimumWidth, 352);
  EXPECT_EQ(frame->maximumWidth, 352);
  EXPECT_EQ(frame->minimumHeight, 220);
  EXPECT_EQ(frame->maximumHeight, 480 - 100 - 20);
  // The press at (3, 3) in the button reaches the frame in window coordinates, so the starting
  // height is the button's y plus 3.
  EXPECT_EQ(frame->currentHeight, resize->y + 3);
  frame->HandleCapturedMouseMove(352, 330);
  // The release calls the window's Resize and deletes the frame, so only the window is left to
  // delete.
  frame->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(w->height, 330);
  delete w;
}

TEST_F(SkillWindowTest, MinimisedWindowShowsItsSmallArtAndADoubleClickRestores) {
  SetBoolOption(u"AutoArrangeMinimized", true);
  auto* w = new CSkillGump(100, 100);
  w->Link(nullptr);
  CButtonGump* minimise = nullptr;
  for (CGump* c = w->firstChild; c; c = c->next)
    if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->artId == 2093)
      minimise = static_cast<CButtonGump*>(c);
  ASSERT_NE(minimise, nullptr);
  minimise->HandleLeftButtonDown(2, 2);
  minimise->HandleLeftButtonUp(2, 2);
  EXPECT_EQ(w->minimized, 1);
  EXPECT_EQ(w->x, 16);
  // The buffer is emptied first, so that no pixels of an earlier drawing can stand in for the
  // small art or for the window's own.
  ClearBackBuffer();
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  const platform::HeadlessDisplay* d = platform::GetHeadlessDisplay();
  auto at = [&](int x, int y) { return d->LastFrame()[size_t(y) * size_t(d->LastFrameWidth()) + size_t(x)]; };
  EXPECT_EQ(at(16 + 30, 16 + 20), kMinimizedArt);
  // The small art is 60 by 40 and drawn at (16, 16), so this is its last pixel. The points at x 65
  // and y 45 lie just outside it but inside the full window's area.
  EXPECT_EQ(at(16 + 59, 16 + 39), kMinimizedArt);
  EXPECT_NE(at(16 + 65, 16 + 20), kMinimizedArt);
  EXPECT_NE(at(16 + 65, 16 + 20), kWindowTop) << "the window's own art is not drawn";
  EXPECT_NE(at(16 + 10, 16 + 45), kWindowMiddle);
  // Two clicks with no time between them make the double click that restores the window and its
  // old position.
  Click(w, 5, 5);
  Click(w, 5, 5);
  EXPECT_EQ(w->minimized, 0);
  EXPECT_EQ(w->x, 100);
  delete w;
}

// ---- the edit-group dialog -------------------------------------------------------------

TEST_F(SkillWindowTest, TheEditDialogRenamesDeletesAndCancels) {
  g_SkillGroups.count = 3;
  std::snprintf(g_SkillGroups.names[1], 17, "One");
  std::snprintf(g_SkillGroups.names[2], 17, "Two");
  g_SkillGroups.groupOf[2] = 2;
  g_SkillGroups.groupOf[1] = 1;
  // The cases run in order on the same groups. The first names group 1 "Uno"; the empty text and
  // the four ways of leaving with "Zzz" must not change that. The delete comes last because it
  // lowers the group count.
  struct Case {
    const char* action;
    int32_t group;
    const char* text;
  } cases[] = {
      {"enter", 1, "Uno"}, {"rename", 1, ""}, {"cancel", 1, "Zzz"}, {"escape", 1, "Zzz"},
      {"right", 1, "Zzz"}, {"delete", 2, nullptr},
  };
  for (const Case& c : cases) {
    auto* d = new CEditGroupGump(c.group);
    d->Link(nullptr);
    EXPECT_EQ(FocusedGump.Get(), d->nameField);
    // The field starts with the group's current name, which is "Uno" from the second case on.
    EXPECT_EQ(d->nameField->Text(), g_SkillGroups.names[c.group]);
    if (c.text) d->nameField->SetText(c.text);
    const std::string action = c.action;
    // The buttons are told apart by their order among the children: rename, delete, cancel.
    CButtonGump* buttons[3] = {};
    int n = 0;
    for (CGump* ch = d->firstChild; ch; ch = ch->next)
      if (ch->IsButtonGump()) buttons[n++] = static_cast<CButtonGump*>(ch);
    ASSERT_EQ(n, 3);
    if (action == "enter") d->nameField->HandleKey(13);
    if (action == "rename") Click(buttons[0], 2, 2);
    if (action == "delete") Click(buttons[1], 2, 2);
    if (action == "cancel") Click(buttons[2], 2, 2);
    // 27 is Escape. Like Cancel and the right click, it closes the dialog without taking the text.
    if (action == "escape") d->nameField->HandleKey(27);
    if (action == "right") d->HandleRightButtonUp(2, 2);
    // Each action makes the dialog delete itself, so d must not be used after this point.
    EXPECT_EQ(TopLevelHead(), nullptr) << action << ": the dialog closed";
  }
  EXPECT_EQ(g_SkillGroups.count, 2) << "the last group deleted";
  EXPECT_STREQ(g_SkillGroups.names[1], "Uno") << "renamed once; the empty name kept it";
  EXPECT_EQ(g_SkillGroups.groupOf[2], 0);
  EXPECT_EQ(g_SkillGroups.groupOf[1], 1) << "other groups' skills stay";
  // A group that went meanwhile: Delete does nothing.
  auto* d = new CEditGroupGump(5);
  d->Link(nullptr);
  d->DeleteTheGroup();
  EXPECT_EQ(g_SkillGroups.count, 2);
}

}  // namespace
