// The option tables: matching by name, the start-time settings, the
// regenerated settings part of "vl.cfg", and folder-safe names.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

#include <string>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/process.h"
#include "frontend/front_end.h"
#include "net/shards.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/support/startup_data.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

// The options the tests here change, back at their defaults, so that no
// test sees what another left.
void ResetChangedOptions() {
  // The start-time settings' running values (a setting changed through
  // SetBoolOption stays as set until the next start).
  for (const char* name : {"Sound8Bit", "ReverseSpeakers", "UnicodeSpeech", "MouseThread",
                           "PageFlip", "GDIFullScreen", "Use565", "EnableMessenger",
                           "VLMessengerPing"}) {
    // The running variable is looked up by the plain name, but its table row is named with '$' at
    // the end, so "PageFlip" here asks for the default of "PageFlip$".
    const std::u16string withMark = std::u16string(name, name + std::strlen(name)) + u"$";
    *StartupBoolOptionVariable(name) = GetBoolOptionDefault(withMark.c_str());
  }
  // The loop restores only the running value. The value SetBoolOption stores for the next start is
  // kept apart from it and has to be put back through the setter.
  SetBoolOption(u"PageFlip$", true);
  // Setting GamePlayWindowSize can change FullScreenRes as well, so a test that touches the one
  // needs both restored.
  SetStringOption(u"FullScreenRes", u"640x480");
  SetStringOption(u"GamePlayWindowSize", u"640x480");
  SetStringOption(u"ItemPropsMode", u"Follow Mouse");
}

// The settings are process-wide, so the fixture resets them on both sides of each test. Every test
// gets its own temporary data root, which is where "vl.cfg" is read and written.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    testsupport::UseDataRoot(dir_.Path());
    ResetConfigDefaults();
    ResetConfigState();
    SetCurrentShardName("");
    g_OptionRestartPending = false;
    // While this flag is set, a save leaves out the account lines, RememberAcctPW among them, and
    // a comparison with DefaultSettingsText would fail.
    DoNotRememberFlag = false;
    ResetChangedOptions();
  }
  // This runs even when an ASSERT ends a test early, so settings changed before that point are
  // still undone. FileManager is shut down while dir_ exists, because members are destroyed only
  // after TearDown.
  void TearDown() override {
    ResetChangedOptions();
    ResetConfigDefaults();
    FileManager::shutdown();
    SetRawCommandLine("");
  }
  testsupport::TempDir dir_;
};

// The given name must be a prefix of the row, not the other way round: "Sou" finds "Sound", while
// "Sounds" is longer than that row and finds nothing.
TEST_F(OptionsTest, NamesMatchTheFirstRowTheyArePrefixesOf) {
  SetBoolOption(u"Sound", false);
  EXPECT_FALSE(GetBoolOption(u"Sound"));
  EXPECT_FALSE(GetBoolOption(u"Sou"));
  EXPECT_TRUE(IsBoolOption(u"Sou"));
  EXPECT_FALSE(IsBoolOption(u"Sounds"));
  SetBoolOption(u"Sounds", true);  // no row: nothing changes
  EXPECT_FALSE(GetBoolOption(u"Sound"));
  // The default is held apart from the current value: it still reads on although the setting was
  // switched off above.
  EXPECT_TRUE(GetBoolOptionDefault(u"Sound"));
  // Each type has its own table, so "SoundV" reaches the number "SoundVol" and not the switch
  // "Sound". Without a match a number reads 0 and a string reads as empty text, not as null.
  EXPECT_EQ(GetIntOption(u"SoundV"), 255);
  EXPECT_EQ(GetIntOption(u"NoSuchThing"), 0);
  EXPECT_STREQ(GetStringOption(u"NoSuchThing"), "");
  EXPECT_EQ(GetIntOption(u"SpamLimit"), 30);
}

// A name asked for again finds what its text finds now: the same literal
// twice, one buffer whose text changes in place between the asks, and the
// same text from another address, in each table.
TEST_F(OptionsTest, ANameAskedAgainFindsWhatItsTextFinds) {
  // Opposite values make a mix-up visible: an answer remembered for the wrong name would read the
  // other way round.
  SetBoolOption(u"Sound", false);
  SetBoolOption(u"Music", true);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_FALSE(GetBoolOption(u"Sound"));
    EXPECT_TRUE(GetBoolOption(u"Music"));
    EXPECT_EQ(GetIntOption(u"SoundVol"), 255);
    EXPECT_EQ(GetIntOption(u"MusicVol"), 255);
  }
  char16_t buffer[32] = u"Sound";
  EXPECT_FALSE(GetBoolOption(buffer));
  // sizeof counts bytes and includes the terminator, so this copies six char16_t units, 12 bytes,
  // and the new text ends properly.
  std::memcpy(buffer, u"Music", sizeof u"Music");
  EXPECT_TRUE(GetBoolOption(buffer)) << "same address, new text";
  // The buffer now holds "Mu", a terminator and then the old "ic", so the lookup has to stop at
  // the terminator to match "Music" by prefix.
  std::memcpy(buffer, u"Mu", sizeof u"Mu");
  EXPECT_TRUE(GetBoolOption(buffer)) << "a shorter prefix of the same row";
  std::memcpy(buffer, u"Mux", sizeof u"Mux");
  EXPECT_FALSE(IsBoolOption(buffer)) << "no row now";
  std::memcpy(buffer, u"SoundVol", sizeof u"SoundVol");
  EXPECT_EQ(GetIntOption(buffer), 255);
  // "SoundVol" is a row among the numbers, but among the switches it is longer than "Sound" and so
  // no prefix of it. An answer kept for one table must not serve another.
  EXPECT_FALSE(GetBoolOption(buffer)) << "the same text in another table";
  std::memcpy(buffer, u"UnicodeSpeech$", sizeof u"UnicodeSpeech$");
  EXPECT_TRUE(IsBoolOption(buffer));
  // This text shares its first 13 characters with the row found just before and differs at the
  // next, 'e' instead of '$'. Comparing only a leading part would wrongly report a match.
  std::memcpy(buffer, u"UnicodeSpeeches$", sizeof u"UnicodeSpeeches$");
  EXPECT_FALSE(IsBoolOption(buffer));
  // Longer than any kept text: found by the search every time.
  const std::u16string longName(40, u'S');
  // Asking twice checks that the first miss leaves nothing behind that changes the second answer.
  EXPECT_FALSE(IsBoolOption(longName.c_str()));
  EXPECT_FALSE(IsBoolOption(longName.c_str()));
}

// A setting read through its cached variable follows every way it changes:
// the setter by full name and by prefix, a configuration line, the reader's
// direct variable, and the reset to defaults.
TEST_F(OptionsTest, ACachedSettingFollowsEveryChange) {
  // Both objects are built once, before any change, so the later checks show that they read the
  // live setting and not a copy taken at construction. The second one is built from a prefix and
  // must end up at the same row.
  const CachedBoolOption circle(u"UseCircleTrans");
  const CachedBoolOption byPrefix(u"UseCircle");
  auto both = [&](bool want) {
    EXPECT_EQ(GetBoolOption(u"UseCircleTrans"), want);
    EXPECT_EQ(circle.Get(), want);
    EXPECT_EQ(byPrefix.Get(), want);
  };
  both(false);  // the table's default
  SetBoolOption(u"UseCircleTrans", true);
  both(true);
  SetBoolOption(u"UseCirc", false);
  both(false);
  const std::string line = "UseCircleTrans=on\r\n";
  // The span only views the bytes of `line`, so the string has to outlive the call.
  ApplyConfigBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(line.data()), line.size()),
                   false, false);
  both(true);
  *BoolOptionVariable("UseCircleTrans") = 0;
  both(false);
  // The setting is off at this point, which is also its default. It is switched on first so that
  // the reset has something to undo.
  SetBoolOption(u"UseCircleTrans", true);
  ResetConfigDefaults();
  both(false);
}

// Only a row of the first table has such a variable: a name matching none,
// or a start-time setting's "...$" name, reads false and never a variable.
TEST_F(OptionsTest, OnlyFirstTableSettingsHaveACachedVariable) {
  // A prefix and the full name give the same pointer, since both stand for one row's variable.
  EXPECT_EQ(BoolOptionValue(u"Sound"), BoolOptionValue(u"Sou"));
  EXPECT_NE(BoolOptionValue(u"Sound"), nullptr);
  // The names fail in three ways: no such row, a start-time row, and a name one letter longer than
  // its row. In each case the cached object must cope with having no variable and read false.
  for (const char16_t* name : {u"NoSuchThing", u"PageFlip$", u"UseCircleTransX"}) {
    EXPECT_EQ(BoolOptionValue(name), nullptr);
    EXPECT_FALSE(CachedBoolOption(name).Get());
  }
  EXPECT_EQ(BoolOptionValue(nullptr), nullptr);
}

// A start-time setting has two values: the running one, fixed until the next start, and the chosen
// one that GetBoolOption reports and the file receives. After the change to off, the running value
// is still 1 while the option reads false.
TEST_F(OptionsTest, StartTimeSettingIsOverriddenUntilTheNextStart) {
  uint8_t* running = StartupBoolOptionVariable("PageFlip");
  ASSERT_NE(running, nullptr);
  ASSERT_EQ(*running, 1);
  EXPECT_TRUE(IsBoolOption(u"PageFlip$"));
  // Although "PageFlip" is a prefix of "PageFlip$", it finds nothing: start-time settings do not
  // follow the prefix rule and need their '$'.
  EXPECT_FALSE(IsBoolOption(u"PageFlip"));
  SetBoolOption(u"PageFlip$", false);
  EXPECT_EQ(*running, 1);
  EXPECT_FALSE(GetBoolOption(u"PageFlip$"));
  EXPECT_TRUE(g_OptionRestartPending);
  // A save does nothing when "vl.cfg" is missing, so an empty file has to be there first.
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), ""));
  SaveGlobalConfig();
  // The line is written without the '$'. The line break in front can be matched because the
  // separator line always comes before the settings.
  EXPECT_NE(testsupport::ReadText(dir_.File("vl.cfg")).find("\r\nPageFlip=off\r\n"),
            std::string::npos);
}

// Each save keeps one line per start-time setting: the old line is replaced
// by the regenerated one, and a setting back at its default has none left.
TEST_F(OptionsTest, StartTimeSettingLinesAreRegeneratedNotKept) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), "note\r\n"));
  SetBoolOption(u"PageFlip$", false);
  // The second save reads a file that already holds "PageFlip=off", which is where a duplicate
  // would appear if the old line were kept.
  SaveGlobalConfig();
  SaveGlobalConfig();
  std::string text = testsupport::ReadText(dir_.File("vl.cfg"));
  const size_t first = text.find("PageFlip=off");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("PageFlip=off", first + 1), std::string::npos) << text;
  // rfind with position 0 can match only at the very start, so this is a prefix test: the kept
  // note comes first and the separator follows directly.
  EXPECT_EQ(text.rfind("note\r\n;---", 0), 0u) << text;
  SetBoolOption(u"PageFlip$", true);
  SaveGlobalConfig();
  text = testsupport::ReadText(dir_.File("vl.cfg"));
  EXPECT_EQ(text.find("PageFlip"), std::string::npos) << text;
}

// The expected settings part with everything at its default, in the order it is written. It is
// compared as a whole, so a new row, a changed default or another order must be repeated here.
// Start-time settings, colours and strings are absent because they get a line only once changed.
std::string DefaultSettingsText() {
  return ";------------------------------\r\n"
         "Sound=on\r\nMusic=on\r\nFootsteps=on\r\nAllowPathfind=on\r\nHoldTabForCombat=on\r\n"
         "OffsetGumps=on\r\nAutoArrangeMinimized=on\r\nAssumePlayAsGhost=off\r\n"
         "UseCircleTrans=off\r\nScaleBarkTimes=on\r\nFrameSkipping=off\r\nNotorietyQuery=on\r\n"
         "ShowIntroAnim=off\r\nOrderCacheOnStartup=off\r\nSaveJournal=off\r\n"
         "JournalSaveUnicode=off\r\nRememberAcctPW=off\r\nGlobalQueue=off\r\nFilterPWOn=off\r\n"
         "ObscenityFilter=on\r\nFullScreen=off\r\nUseToolTips=on\r\nPopupHelpEnabled=on\r\n"
         "PopupHelpSticky=off\r\nPopupHelpPersistant=on\r\nTranslationServer=off\r\n"
         "TranslationServerAutomatic=on\r\nColoredLighting=on\r\nShadedFonts=off\r\n"
         "ShowIncomingNames=on\r\nStatReport=on\r\nDarkNights=off\r\nAlwaysRun=off\r\n"
         "NewbieDesktop=off\r\nTreeCanopies=off\r\nDesolation=on\r\nCombatMusic=on\r\n"
         "ColorOutOfRange=on\r\nShiftForContext=off\r\nDisableMenubar=off\r\n"
         "ItemPropsIcon=on\r\nCollectMetrics=on\r\nObjectHandles=on\r\nIgnoreGuildChat=off\r\n"
         "IgnoreAllianceChat=off\r\nReduceFramerate=off\r\nCurrentStatusGump=on\r\n"
         "BuffIconsGumpOrientation=2\r\nBuffIconsGumpMinMinorAxisSize=2\r\n"
         "ShowBuffIconsGumpAtStartup=1\r\n";
}

TEST_F(OptionsTest, SaveGlobalConfigKeepsUnknownLinesAndRegeneratesTheSettings) {
  // The file is not loaded before the save, so "Sound=off" is dropped and comes back as "Sound=on"
  // from the current value. The blank line goes too, while the two unknown lines stay in their
  // order.
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), "# my notes\r\nSound=off\r\nfoo=1\r\n\r\n"));
  SaveGlobalConfig();
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")),
            "# my notes\r\nfoo=1\r\n" + DefaultSettingsText());
  // Regenerating again changes nothing: the separator and settings are known.
  SaveGlobalConfig();
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")),
            "# my notes\r\nfoo=1\r\n" + DefaultSettingsText());
}

TEST_F(OptionsTest, SaveGlobalConfigWritesNothingWithoutAFileAndKeepsLongLines) {
  SaveGlobalConfig();
  EXPECT_FALSE(platform::FileExists(dir_.File("vl.cfg")));
  // The line is 402 characters long and ends in a bare "\n". It must come back uncut and with
  // "\r\n", which is why two more characters are compared below.
  const std::string longLine = "; " + std::string(400, 'n');
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), longLine + "\n"));
  SaveGlobalConfig();
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")).substr(0, longLine.size() + 2),
            longLine + "\r\n");
}

TEST_F(OptionsTest, ChangedColoursHuesAndStringsAreWritten) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), ""));
  // The colour holds five bits per channel. 0x7FFF sets each to 31, and 31 * 8 = 248 = 0xf8, hence
  // "#f8f8f8". A hue such as 946 is written as a plain decimal number.
  SetColourOption(u"ChatColorInput", 0x7FFF);
  SetColourOption(u"HighlightColorInnocent", 946);
  SetIntOption(u"SkillReportDiff", 5);
  // The line break inside the value is removed on writing, which joins the two parts. Otherwise
  // the next load would take "Sound=off" for a setting.
  SetStringOption(u"ItemPropsMode", u"At Icon\r\nSound=off");
  SaveGlobalConfig();
  const std::string text = testsupport::ReadText(dir_.File("vl.cfg"));
  EXPECT_NE(text.find("\r\nChatColorInput=#f8f8f8\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nHighlightColorInnocent=946\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nSkillReportDiff=5\r\n"), std::string::npos);
  // A value cannot add a line of its own.
  EXPECT_NE(text.find("\r\nItemPropsMode=At IconSound=off\r\n"), std::string::npos);
}

TEST_F(OptionsTest, DoNotRememberDropsTheAccountLines) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"),
                                     "AcctPassword=x\r\nNumPassTries=3\r\nkeep=1\r\n"));
  // The flag works on both sources of lines: those already in the file, such as AcctPassword, and
  // the regenerated RememberAcctPW.
  DoNotRememberFlag = true;
  SaveGlobalConfig();
  DoNotRememberFlag = false;
  const std::string text = testsupport::ReadText(dir_.File("vl.cfg"));
  EXPECT_EQ(text.find("AcctPassword"), std::string::npos);
  EXPECT_EQ(text.find("NumPassTries"), std::string::npos);
  EXPECT_EQ(text.find("RememberAcctPW"), std::string::npos);
  EXPECT_EQ(text.rfind("keep=1\r\n", 0), 0u);
}

TEST_F(OptionsTest, CharacterCopyNeverKeepsTheAccountKeys) {
  std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
  std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Hero");
  SetCurrentShardName("Shard");
  // The character's copy lives under Desktop/account/shard/player, built from the three names set
  // above.
  ASSERT_TRUE(platform::MakeDirectories(dir_.File("Desktop/acct/Shard/Hero")));
  const std::string charFile = dir_.File("Desktop/acct/Shard/Hero/vl.cfg");
  ASSERT_TRUE(testsupport::WriteText(charFile, "RememberAcctPW=on\r\nNumPassTries=2\r\nnote\r\n"));
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), "NumPassTries=2\r\n"));
  // This call rewrites the global file as well: the "RememberAcctPW=off" checked below was not in
  // it before.
  SaveCharacterConfig();
  const std::string text = testsupport::ReadText(charFile);
  EXPECT_EQ(text.rfind("note\r\n;---", 0), 0u);
  EXPECT_EQ(text.find("RememberAcctPW"), std::string::npos);
  EXPECT_EQ(text.find("NumPassTries"), std::string::npos);
  // The global file keeps them.
  EXPECT_NE(testsupport::ReadText(dir_.File("vl.cfg")).find("NumPassTries=2\r\n"), std::string::npos);
  EXPECT_NE(testsupport::ReadText(dir_.File("vl.cfg")).find("RememberAcctPW=off\r\n"), std::string::npos);
  SetCurrentShardName("");
}

TEST_F(OptionsTest, GamePlayWindowSizeOf800x600LiftsTheFullScreenResolution) {
  // FullScreenRes starts at 640x480 from the fixture and is not set here, so its new value can
  // come only from this setter.
  SetStringOption(u"GamePlayWindowSize", u"800x600");
  EXPECT_STREQ(GetStringOption(u"GamePlayWindowSize"), "800x600");
  EXPECT_STREQ(GetStringOption(u"FullScreenRes"), "800x600");
}

TEST_F(OptionsTest, StringOptionsAreCutAt511Characters) {
  const std::u16string longText(600, u'x');
  SetStringOption(u"Language", longText.c_str());
  EXPECT_EQ(std::string(GetStringOption(u"Language")), std::string(511, 'x'));
  // ResetChangedOptions does not cover Language, so the test puts it back itself.
  SetStringOption(u"Language", u"English");
}

TEST_F(OptionsTest, SpeechHueDefaultIsARandomHue) {
  // The default is drawn anew, so repeated calls sample the range 1 to 1000 instead of trusting a
  // single draw.
  for (int i = 0; i < 50; ++i) {
    const int32_t hue = GetColourOptionDefault(u"%SpeechHue");
    EXPECT_GE(hue, 1);
    EXPECT_LE(hue, 1000);
  }
  // The leading '%' is optional: a colour set with it is read back under either spelling.
  SetColourOption(u"%GuildChatColor", 77);
  EXPECT_EQ(GetColourOption(u"GuildChatColor"), 77);
  EXPECT_EQ(GetColourOption(u"%GuildChatColor"), 77);
  EXPECT_TRUE(IsColourOption(u"%EmoteHue"));
}

TEST_F(OptionsTest, KnownOptionLines) {
  EXPECT_TRUE(IsKnownOptionLine(";------------------------------"));
  EXPECT_TRUE(IsKnownOptionLine("Sound=off"));
  // A space ends the name just as '=' does.
  EXPECT_TRUE(IsKnownOptionLine("ChatFontNumber 3"));
  // A start-time setting's line carries its plain name; the name with '$'
  // appended is what makes it known.
  EXPECT_TRUE(IsKnownOptionLine("PageFlip=off"));
  EXPECT_TRUE(IsKnownOptionLine("VLMessengerPing=on"));
  EXPECT_FALSE(IsKnownOptionLine("PageFlip$=off"));
  // An empty name would be a prefix of every row, so it has to be refused explicitly.
  EXPECT_FALSE(IsKnownOptionLine("=x"));
  EXPECT_FALSE(IsKnownOptionLine(""));
  // This name is in none of the option tables, so a save treats the line as foreign and keeps it.
  EXPECT_FALSE(IsKnownOptionLine("LoginServer=1.2.3.4,2593"));
}

struct NameCase {
  std::string in;
  std::string out;
};

class SanitizeTest : public ::testing::TestWithParam<NameCase> {};

// Both forms are checked: the one returning a string and the one changing a buffer in place. The
// buffer holds 31 characters and a terminator, so a 40-letter name is already cut before the call.
TEST_P(SanitizeTest, MakesNamesSafeForAFolder) {
  EXPECT_EQ(SanitizeFileName(GetParam().in), GetParam().out);
  char buffer[32] = {};
  std::snprintf(buffer, sizeof buffer, "%s", GetParam().in.c_str());
  SanitizeFileName(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), GetParam().out.substr(0, 31));
}

// A replaced character also leaves a '_' at the end, and two in a row become one: "a<>b" gives
// "a_b_". A final dot or space turns into that '_', ".." leaves nothing, and 40 letters are cut to
// 29 without a mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeTest,
    ::testing::Values(NameCase{"Sir Bob.", "Sir Bob_"}, NameCase{"a/b", "a_b_"},
                      NameCase{"Bob ", "Bob_"}, NameCase{"Bob", "Bob"}, NameCase{"..", ""},
                      NameCase{"a<>b", "a_b_"},
                      NameCase{std::string(40, 'n'), std::string(29, 'n')}));

}  // namespace
