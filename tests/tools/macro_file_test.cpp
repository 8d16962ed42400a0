// The macro file: its vocabulary, the key names, reading, saving and where
// the file lives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/features.h"
#include "net/shards.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "tests/support/data_writers.h"
#include "tests/support/macro_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/shown_messages.h"
#include "tools/macros.h"
#include "world/spells.h"

namespace {

using testdata::kMacroEnd;
using testdata::MacroActionLine;
using testdata::MacroHeader;

// The span only points into the string and copies nothing, so the string must outlive it. A call
// such as Bytes("NULL") works because the temporary string lives until the end of the full
// expression, after the parser has returned.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Binary mode keeps the CR LF pairs, so results compare byte for byte. A file that can't be opened
// gives an empty string, which fails a comparison with real contents instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The pointers are borrowed from the live list. Reading a macro file replaces that list, so a test
// must finish with them before its next ReadMacroFile or FreeMacros.
std::vector<const MacroRecord*> List() {
  std::vector<const MacroRecord*> out;
  for (const MacroRecord* m = MacroListHead; m; m = m->next) out.push_back(m);
  return out;
}

std::u16string Format(const MacroAction& a) {
  char16_t text[256];
  FormatMacroAction(a, text);
  return text;
}

// Gives each test the spell names and key names that parsing needs. Macro headers name their key
// in words and CastSpell names its spell, so both tables must be filled before a macro is read.
class MacroFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSpellTable();
    keyNames = testdata::KeyNamesFile();
    ReadKeyNames(Bytes(keyNames));
  }
  void TearDown() override { FreeMacros(); }
  // Kept as text so that a test can edit a copy and read it in again.
  std::string keyNames;
};

// Six headers go in and four macros come out: F1, Num 0, Q and W. The header with an unknown key
// and the one with two flags are dropped together with their actions.
TEST_F(MacroFileTest, ReadsTheMessyFileAndSavesItCanonically) {
  std::string file;
  // The three flags are ctrl, alt and shift in that order, so this is Shift+F1.
  file += MacroHeader("F1", 0, 0, 1);
  // Runs of spaces shrink to one and the trailing ones go, which leaves "hi there" as the text.
  file += MacroActionLine("Say  hi   there  ");
  file += MacroActionLine("Open Spellbook");
  file += MacroActionLine("InvokeVirtue valor");
  file += MacroActionLine("Walk n");
  file += MacroActionLine("Bow ");
  file += "Salute\r\n";  // no '+': 8-bit text
  file += kMacroEnd;
  file += MacroHeader("Num 0", 1, 0, 0);
  // One action more than a macro keeps: the eleventh is dropped and the macro itself still loads
  // with ten.
  for (int i = 0; i < 11; ++i) file += MacroActionLine("LastSpell");
  file += kMacroEnd;
  file += MacroHeader("Q", 0, 0, 0);
  file += MacroActionLine("Bow");
  file += MacroActionLine("Frobnicate now");  // unknown: the macro ends here
  file += MacroActionLine("Salute");
  file += kMacroEnd;
  file += MacroHeader("NoSuchKey", 1, 1, 1);  // bad header: skipped to the end mark
  file += MacroActionLine("Say dropped");
  file += kMacroEnd;
  file += "\r\n";
  file += "F2 1 1\r\n";  // two flags only
  file += MacroActionLine("Say dropped too");
  file += kMacroEnd;
  file += MacroHeader("W", 1, 0, 0);
  file += MacroActionLine("Say last");  // no final end mark

  ReadMacroFile(Bytes(file));
  const auto list = List();
  ASSERT_EQ(list.size(), 4u);
  ASSERT_EQ(MacroCount(), 4);

  const MacroRecord& f1 = *list[0];
  EXPECT_EQ(f1.virtualKey, platform::vk::kF1);
  // The scan code sits in bits 16 to 23, where a Windows key message carries it in lParam. F1 is
  // scan code 0x3B.
  EXPECT_EQ(f1.keyCode, 0x3Bu << 16);
  EXPECT_EQ(f1.ctrl, 0);
  EXPECT_EQ(f1.alt, 0);
  EXPECT_EQ(f1.shift, 1);
  ASSERT_EQ(f1.actionCount, 6);
  EXPECT_EQ(f1.actions[0].code, 1u);
  EXPECT_EQ(f1.actions[0].text, u"hi there");
  EXPECT_EQ(f1.actions[1].code, 8u);
  EXPECT_EQ(f1.actions[1].argument, 5u);
  EXPECT_EQ(f1.actions[2].argument, 3u);  // valor, case ignored
  // A direction that isn't recognised falls back to argument 0, which is why this action is saved
  // below as "Walk NW".
  EXPECT_EQ(f1.actions[3].argument, 0u);  // n: directions are case-sensitive
  EXPECT_EQ(f1.actions[4].code, 18u);
  EXPECT_EQ(f1.actions[5].code, 19u);

  const MacroRecord& num0 = *list[1];
  EXPECT_EQ(num0.keyCode, 0x52u << 16);
  EXPECT_EQ(num0.ctrl, 1);
  EXPECT_EQ(num0.shift, 0);
  EXPECT_EQ(num0.actionCount, 10);

  // Q keeps the Bow before the unknown action and loses the Salute after it. W loads although the
  // file stops before its end mark.
  EXPECT_EQ(list[2]->actionCount, 1);
  EXPECT_EQ(list[3]->actionCount, 1);
  EXPECT_EQ(list[3]->actions[0].text, u"last");

  // What saving makes of the list: names in their standard spelling, a space after a name that has
  // no argument, 16-bit text also for the line that came as 8-bit, and an end mark after W.
  std::string canonical;
  canonical += MacroHeader("F1", 0, 0, 1);
  canonical += MacroActionLine("Say hi there");
  canonical += MacroActionLine("Open MageSpellbook");
  canonical += MacroActionLine("InvokeVirtue Valor");
  canonical += MacroActionLine("Walk NW");
  canonical += MacroActionLine("Bow ");
  canonical += MacroActionLine("Salute ");
  canonical += kMacroEnd;
  canonical += MacroHeader("Num 0", 1, 0, 0);
  for (int i = 0; i < 10; ++i) canonical += MacroActionLine("LastSpell ");
  canonical += kMacroEnd;
  canonical += MacroHeader("Q", 0, 0, 0);
  canonical += MacroActionLine("Bow ");
  canonical += kMacroEnd;
  canonical += MacroHeader("W", 1, 0, 0);
  canonical += MacroActionLine("Say last");
  canonical += kMacroEnd;
  EXPECT_EQ(FormatMacroFile(), canonical);

  // The canonical file reads back to itself.
  ReadMacroFile(Bytes(canonical));
  // Saving must be stable. If reading and writing disagreed on a space or a spelling, the file
  // would change again with every login.
  EXPECT_EQ(FormatMacroFile(), canonical);
}

// A header's key can't be looked up without names, so a well-formed macro is dropped too. The
// lookup gives null here, unlike an empty entry in a loaded table, which gives "".
TEST_F(MacroFileTest, WithoutKeyNamesNothingLoads) {
  ReadKeyNames({}, false);
  EXPECT_EQ(GetKeyNameEntry(0x3B), nullptr);
  const std::string file = MacroHeader("F1", 0, 0, 1) + MacroActionLine("Bow") + std::string(kMacroEnd);
  ReadMacroFile(Bytes(file));
  EXPECT_EQ(MacroCount(), 0);
  EXPECT_EQ(MacroListHead, nullptr);
}

TEST_F(MacroFileTest, KeyNamesComeFromTheFileWithBuiltInNamesForEmptyEntries) {
  std::string names = keyNames;
  // Scan code 0x3B (F1) renamed; scan code 0x3C (F2) left empty.
  const size_t f1 = names.find("F1\r\n");
  names.replace(f1, 6, "Fn One\r\n\r\n");
  ReadKeyNames(Bytes(names));
  EXPECT_STREQ(GetKeyNameEntry(0x3B), "Fn One");
  EXPECT_STREQ(GetKeyNameEntry(0x3C), "");
  char out[20];
  platform::GetKeyNameTextA(0x3Bu << 16, out, sizeof out);
  EXPECT_STREQ(out, "Fn One");
  // Bit 30 is the previous-state flag of a key message. It must not disturb the scan code taken
  // from bits 16 to 23, and the empty entry for 0x3C falls back to "F2".
  platform::GetKeyNameTextA(0x3Cu << 16 | 1u << 30, out, sizeof out);
  EXPECT_STREQ(out, "F2");
  // Names are cut at 19 characters.
  std::string longName = keyNames;
  // Replaces just the two characters of the name, so the line end stays and the later names keep
  // their scan codes.
  longName.replace(longName.find("F3\r\n"), 2, "A very long key name indeed");
  ReadKeyNames(Bytes(longName));
  platform::GetKeyNameTextA(0x3Du << 16, out, sizeof out);
  // 19 characters and the terminator fill the 20 bytes of the buffer.
  EXPECT_STREQ(out, "A very long key nam");
}

// Checks both directions for each line: the code and argument it parses to, and the spelling it is
// saved with. Several names share a code, so WresDisarm comes back as PrimaryAbility. A missing or
// unknown argument takes the action's default: plain "Arm/Disarm" gets 2, the right hand, and
// "Open nothing" gets 0, Configuration. Delay keeps its number as text, so its argument stays 0.
TEST_F(MacroFileTest, ActionVocabularyRoundTrips) {
  struct Case {
    const char* line;
    uint32_t code, argument;
    std::u16string saved;
  };
  const Case cases[] = {
      {"WresDisarm", 35, 0, u"PrimaryAbility "},
      {"WresStun", 36, 0, u"SecondaryAbility "},
      {"UseLastObject", 17, 0, u"LastObject "},
      {"ToggleReticleOn/Off", 56, 0, u"TargetSystemOn/Off "},
      {"Arm/Disarm lefthand", 24, 1, u"Arm/Disarm LeftHand"},
      {"Arm/Disarm", 24, 2, u"Arm/Disarm RightHand"},
      {"InvokeVirtue", 49, 1, u"InvokeVirtue Honor"},
      {"InvokeVirtue SACRIFICE", 49, 2, u"InvokeVirtue Sacrifice"},
      {"SelectNext follower", 50, 3, u"SelectNext Follower"},
      {"SelectNearest nonsense", 52, 1, u"SelectNearest Hostile"},
      {"Walk SW", 5, 6, u"Walk SW"},
      {"Close QuestLog", 9, 19, u"Close QuestLog"},
      {"Open nothing", 8, 0, u"Open Configuration"},
      {"CastSpell Water  Elemental", 15, 64, u"CastSpell Water Elemental"},
      {"CastSpell Nothing", 15, 0, u"CastSpell Bad Spell"},
      {"Command", 30, 0, u"Command "},
      {"Delay 12", 28, 0, u"Delay 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh action for each case, so that nothing left by the previous line can make this one
    // pass.
    MacroAction a;
    ASSERT_TRUE(ParseMacroAction(Bytes(c.line), a));
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(a.argument, c.argument);
    EXPECT_EQ(Format(a), c.saved);
  }
  MacroAction a;
  EXPECT_FALSE(ParseMacroAction(Bytes("say hi"), a));  // names are case-sensitive
  EXPECT_FALSE(ParseMacroAction(Bytes("NULL"), a));
  EXPECT_FALSE(ParseMacroAction(Bytes(""), a));
  // A range text that was never set saves as nothing.
  MacroAction range;
  range.code = 38;
  EXPECT_EQ(Format(range), u"SetUpdateRange ");
  // 57 is the last action code; a walk over the names can stop at the null for 58.
  EXPECT_STREQ(GetMacroActionName(57), "ToggleBuffIconWindow");
  EXPECT_EQ(GetMacroActionName(58), nullptr);
}

// Saving, not reading, cuts and cleans the text. Otherwise the second save at the end would differ
// from the first.
TEST_F(MacroFileTest, LongAndLineEndTextsSaveAsTheyReadBack) {
  MacroRecord m;
  m.keyCode = 0x3Bu << 16;
  m.actionCount = 2;
  m.actions[0].code = 1;
  // The record is built by hand, so the flag that the parser would set has to be set here as well.
  m.actions[0].hasText = true;
  m.actions[0].text = std::u16string(200, u'x');
  m.actions[1].code = 1;
  m.actions[1].hasText = true;
  // CR itself, then two characters whose high byte is 0x0A or 0x0D, the byte values of LF and CR.
  // Each of the three is saved as a question mark.
  m.actions[1].text = u"a\rb\u0a41c\u0d00";
  AppendMacro(m);
  const std::string saved = FormatMacroFile();
  ReadMacroFile(Bytes(saved));
  ASSERT_EQ(MacroCount(), 1);
  const MacroRecord& back = *MacroListHead;
  ASSERT_EQ(back.actionCount, 2);
  // A saved action holds 126 characters, and "Say " takes 4 of them, so 122 of the 200 remain.
  EXPECT_EQ(back.actions[0].text, std::u16string(126 - 4, u'x'));
  EXPECT_EQ(back.actions[1].text, u"a?b?c?");
  EXPECT_EQ(FormatMacroFile(), saved);
}

TEST_F(MacroFileTest, KeyTableMatchesTheHeadlessKeyDown) {
  // The display is shared by the whole process, so another test may have set it up already.
  if (!platform::IsDisplayInitialised()) platform::InitDisplay(true);
  platform::HeadlessDisplay* display = platform::GetHeadlessDisplay();
  ASSERT_NE(display, nullptr);
  platform::Message m;
  // Empties the queue first; a message left by an earlier test would be taken for the first key
  // posted below.
  while (display->PeekMessage(m)) {
  }
  for (uint32_t scan = 0; scan < platform::kKeyScanCodes; ++scan) {
    SCOPED_TRACE(scan);
    platform::PostKeyDownForScanCode(*display, scan);
    ASSERT_TRUE(display->PeekMessage(m));
    EXPECT_EQ(m.kind, platform::kMsgKeyDown);
    // Map type 1 turns a scan code into a virtual key. The table and the posted message must
    // agree, since a macro is stored by scan code but a key press arrives with a virtual key in
    // wParam.
    EXPECT_EQ(m.wParam, platform::MapVirtualKeyA(scan, 1));
    EXPECT_EQ((static_cast<uint64_t>(m.lParam) >> 16) & 0xFF, scan);
  }
  EXPECT_EQ(platform::MapVirtualKeyA(0x3B, 1), platform::vk::kF1);
  EXPECT_EQ(platform::MapVirtualKeyA(0x58, 1), platform::vk::kF12);
  EXPECT_EQ(platform::MapVirtualKeyA(0x48, 1), platform::vk::kUp);
  EXPECT_EQ(platform::MapVirtualKeyA(0x1E, 1), uint32_t{'A'});
  EXPECT_EQ(platform::MapVirtualKeyA(0x3B, 0), 0u);
  // 89 is one past 0x58, the scan code of F12.
  EXPECT_EQ(platform::MapVirtualKeyA(89, 1), 0u);

  // A macro saved on each of a few keys loads back on the same key.
  for (uint32_t scan : {0x02u, 0x1Eu, 0x3Fu, 0x48u, 0x52u, 0x58u}) {
    SCOPED_TRACE(scan);
    MacroRecord rec;
    rec.keyCode = scan << 16;
    rec.virtualKey = platform::MapVirtualKeyA(scan, 1);
    rec.alt = 1;
    rec.actionCount = 1;
    rec.actions[0].code = 18;
    // The list must be empty before the append, or the saved file would also hold the macro of the
    // previous scan code.
    FreeMacros();
    ReadKeyNames(Bytes(keyNames));
    AppendMacro(rec);
    const std::string saved = FormatMacroFile();
    ReadMacroFile(Bytes(saved));
    ASSERT_EQ(MacroCount(), 1);
    EXPECT_EQ(MacroListHead->keyCode, scan << 16);
    // The file stores just the key's name, so the virtual key is worked out again on loading and
    // has to equal what a real press of that key sends.
    EXPECT_EQ(MacroListHead->virtualKey, platform::KeyDownMessageForScanCode(scan).wParam);
    EXPECT_EQ(MacroListHead->alt, 1);
  }
}

// Runs the load and save tests in a temporary working folder that has its own keynames.txt. With
// the account, shard and character names empty, macros live in that folder itself; ChooseCharacter
// moves them to a folder of their own under Desktop.
class MacroFilePlaceTest : public MacroFileTest {
 protected:
  void SetUp() override {
    MacroFileTest::SetUp();
    // The file manager remembers where it found a file: each test's folder
    // is new.
    FileManager::shutdown();
    ASSERT_TRUE(dir.Ok());
    WriteFile(dir.Path() + "/keynames.txt", keyNames);
    testsupport::PrepareShownMessages();
  }
  // These settings are global and would lead the next test to the wrong folder. The file manager
  // is shut down while the temporary folder still exists, because dir is destroyed after TearDown.
  void TearDown() override {
    SetCurrentShardName("");
    g_Config.playerName[0] = '\0';
    g_Config.acctId[0] = '\0';
    SetUsesServerFiles(false);
    FileManager::shutdown();
    MacroFileTest::TearDown();
  }
  static void ChooseCharacter() {
    std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
    std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Hero");
    SetCurrentShardName("Shard");
  }
  testsupport::ScopedWorkingDir dir;
  // The two files differ in their key, so the virtual key of the first macro tells which was
  // loaded. Both are already in the form that saving writes, so an unchanged save gives the same
  // bytes.
  const std::string one = MacroHeader("F1", 0, 0, 0) + MacroActionLine("Bow ") + std::string(kMacroEnd);
  const std::string two = MacroHeader("F2", 0, 0, 0) + MacroActionLine("Salute ") + std::string(kMacroEnd);
};

// A macro made on the sample set loads again at the next login.
TEST_F(MacroFileTest, AMacroSavedOnTheSampleSetLoadsAgain) {
  // This test uses the plain fixture, which doesn't reset the file manager, so it does so itself
  // before and after using its folder.
  FileManager::shutdown();
  {
    testsupport::ScopedWorkingDir dir;
    ASSERT_TRUE(dir.Ok());
    ASSERT_TRUE(testsupport::WriteSampleDataDirectory(dir.Path()));
    testsupport::PrepareShownMessages();
    WriteFile(dir.Path() + "/macros2d.txt",
              MacroHeader("F1", 0, 0, 0) + MacroActionLine("Bow ") + std::string(kMacroEnd));
    EXPECT_NE(LoadMacros(), 0);
    ASSERT_EQ(MacroCount(), 1);
    EXPECT_EQ(MacroListHead->virtualKey, platform::vk::kF1);
    FileManager::shutdown();
  }
}

TEST_F(MacroFilePlaceTest, CurrentDirectoryWithEmptyNamesAndTheOneTimeCopy) {
  WriteFile(dir.Path() + "/macros.txt", one);
  EXPECT_NE(LoadMacros(), 0);
  ASSERT_EQ(MacroCount(), 1);
  EXPECT_EQ(MacroListHead->virtualKey, platform::vk::kF1);
  // With no macros2d.txt present, loading copied macros.txt to that name.
  EXPECT_EQ(ReadFile(dir.Path() + "/macros2d.txt"), one);
  // An existing "macros2d.txt" is never overwritten by the copy.
  WriteFile(dir.Path() + "/macros.txt", two);
  EXPECT_NE(LoadMacros(), 0);
  EXPECT_EQ(ReadFile(dir.Path() + "/macros2d.txt"), one);
  // Still F1: once macros2d.txt exists it is the one read, and the F2 macro now in macros.txt is
  // ignored.
  EXPECT_EQ(MacroListHead->virtualKey, platform::vk::kF1);
  SaveMacros();
  EXPECT_EQ(ReadFile(dir.Path() + "/macros2d.txt"), one);
}

TEST_F(MacroFilePlaceTest, NoMacroFileGivesAnEmptyList) {
  EXPECT_EQ(LoadMacros(), 0);
  EXPECT_EQ(MacroCount(), 0);
}

TEST_F(MacroFilePlaceTest, CharacterAndCommonFolders) {
  ChooseCharacter();
  const std::string own = dir.Path() + "/Desktop/acct/Shard/Hero";
  const std::string common = dir.Path() + "/Desktop/common";
  ASSERT_TRUE(platform::MakeDirectories(own));
  ASSERT_TRUE(platform::MakeDirectories(common));
  WriteFile(own + "/macros.txt", one);
  WriteFile(common + "/macros2d.txt", two);
  EXPECT_NE(LoadMacros(), 0);
  EXPECT_EQ(MacroListHead->virtualKey, platform::vk::kF1);
  // The copy is made beside the macros.txt it came from, in the character's folder.
  EXPECT_EQ(ReadFile(own + "/macros2d.txt"), one);

  // With server files in use, loading and saving move to the common folder, although a character
  // is still chosen.
  SetUsesServerFiles(true);
  EXPECT_NE(LoadMacros(), 0);
  // 0x71 is the virtual key of F2, the macro in the common folder.
  EXPECT_EQ(MacroListHead->virtualKey, 0x71u);
  MacroListHead->shift = 1;
  SaveMacros();
  EXPECT_EQ(ReadFile(common + "/macros2d.txt"),
            MacroHeader("F2", 0, 0, 1) + MacroActionLine("Salute ") + std::string(kMacroEnd));
  // The save must touch one folder only; the character's own macros stay as they were.
  EXPECT_EQ(ReadFile(own + "/macros2d.txt"), one);
}

TEST_F(MacroFilePlaceTest, AFailedSaveReportsAndKeepsTheOldFile) {
  WriteFile(dir.Path() + "/macros2d.txt", one);
  EXPECT_NE(LoadMacros(), 0);
  // Changes the list in memory, so a save that got through would show as different bytes in the
  // file.
  MacroListHead->ctrl = 1;
  // Every temporary name the safe rewrite could take is taken.
  const std::string pid = std::to_string(::getpid());
  // Directories hold the 100 names ending in 0 to 99, so no temporary file can be created under
  // them.
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(platform::MakeDirectories(dir.Path() + "/macros2d.txt.tmp" + pid + "-" +
                                          std::to_string(i)));
  SaveMacros();
  EXPECT_TRUE(testsupport::HasShownMessage(
      "ShowSystemMessage:0:3:Cannot open file 'macros.txt' for writing."));
  EXPECT_EQ(ReadFile(dir.Path() + "/macros2d.txt"), one);
}

}  // namespace
