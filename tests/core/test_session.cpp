// The session core: facets, character names, per-character speech colours,
// speech keywords, word lists, the random generator and the data paths.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/equip_conv.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "core/process.h"
#include "core/file_manager.h"
#include "core/session.h"
#include "core/text.h"
#include "tests/core/language_fixture.h"
#include "tests/support/message_writers.h"
#include "view/speech.h"

namespace {

using testsupport::Bytes;

// It adds nothing to DataDirTest; the name groups the tests here that write data files, and
// SearchPathFileTest builds on it.
class SessionTest : public DataDirTest {};

// The bytes carry no terminating NUL. WriteInstall and WriteExtra take Bytes alone, so definition
// text passes through here first.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bit n stands for facet n. A map0 file sets bits 0 and 1, so map0, map2 and map4 give 0x03 + 0x04
// + 0x10 = 0x17. Bit 15 is the highest one: map16 adds nothing to 0x8000. File names match in
// either letter case.
TEST_F(SessionTest, FacetMaskFollowsTheMapFiles) {
  struct Case {
    std::vector<std::string> maps;
    uint32_t mask;
  } cases[] = {
      {{"map0.mul", "map2.mul", "map4.mul"}, 0x17},
      {{"map2.mul", "map4.mul"}, 0x14},
      {{"MAP0.MUL"}, 0x03},
      {{"map1.mul"}, 0x00},  // facet 1 has no map of its own
      {{"map15.mul", "map16.mul"}, 0x8000},
      {{}, 0x00},
  };
  for (const Case& c : cases) {
    for (const auto& m : c.maps) Write(m, Bytes{0});
    ComputeFacetMask();
    EXPECT_EQ(g_FacetMask, c.mask) << (c.maps.empty() ? "none" : c.maps[0]);
    // The files of one case must go before the next one, or their bits would show up in its mask.
    for (const auto& m : c.maps) Remove(m);
  }
}

TEST(SessionPaths, DataFilesLiveUnderTheRoot) {
  // The data root of the file manager (the current directory without "-r"),
  // with one separator before the name.
  const std::string root = FileManager::getRootDir();
  // back() on an empty string is undefined, so the test stops here if there is no root.
  ASSERT_FALSE(root.empty());
  const bool separated = root.back() == '\\' || root.back() == '/';
  const std::string expected = separated ? root : root + "\\";
  EXPECT_EQ(std::string(MakeDataFilePath("map0.mul")), expected + "map0.mul");
  EXPECT_EQ(std::string(MakeDataFilePath(nullptr)), expected);
  const std::string music = MakeMusicFilePath("MUSIC\\DIGITAL\\a.mp3");
  // The tail compared next is 20 characters, one more than the relative name. This check keeps
  // size() - 20 from wrapping below zero.
  ASSERT_GT(music.size(), std::string("MUSIC\\DIGITAL\\a.mp3").size());
  EXPECT_EQ(music.substr(music.size() - 20), "\\MUSIC\\DIGITAL\\a.mp3");
}

// The result is 1 for a refused name and 0 for an accepted one. Some words are refused only as
// whole words ("Mage" but not "Magenta"), while "lady" counts only at the start, even when joined
// to the rest ("ladyann"). Punctuation may end a name but not begin it, and two such characters in
// a row are refused, a space followed by a period included. Digits and underscores are refused
// anywhere.
TEST(CharacterName, AcceptedAndRefusedNames) {
  struct Case {
    const char* name;
    int refused;
  } cases[] = {
      {"Bob the Mage", 1},   {"Magenta", 0},        {"Imagen", 0},
      {"Lady Ann", 1},       {"ladyann", 1},        {"Ann Lady", 0},
      {"Gmork", 1},          {"Seer", 1},           {"Counselor Troi", 1},
      {"Ann--Marie", 1},     {"Ann .Marie", 1},     {"'Ann", 1},
      {"Ann.", 0},           {"O'Neil", 0},         {"Mary-Jane Watson", 0},
      {"1Ann", 1},           {"Ann2", 1},           {"Ann_Marie", 1},
      {"", 1},               {"Mage-Smith", 1},     {"Smithy", 0},
      {"The Tinker", 1},     {"Kestry", 1},         {"Bob Gamemaster", 1},
      {"Frozenfire", 0},     {"Sir Fuck", 1},       {"Scunthorpe", 0},
      {"Warrior.", 1},       {"Master Bob", 1},     {"Bob Mastermind", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidateCharacterName(c.name), c.refused) << c.name;
  EXPECT_EQ(ValidateCharacterName(nullptr), 1);
  EXPECT_TRUE(IsNamePunctuation('\''));
  EXPECT_FALSE(IsNamePunctuation('_'));
  EXPECT_TRUE(IsInvalidNameChar('_'));
  EXPECT_FALSE(IsInvalidNameChar('z'));
}

TEST_F(SessionTest, CharacterDataInBothForms) {
  // The parser is tried on bytes in memory first, then the same content goes through the file.
  ParseCharData(testsupport::CharDataOld({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}));
  EXPECT_EQ(g_SlotSpeechHues[4], 5);
  EXPECT_EQ(g_SlotEmoteHues[0], 6);
  Write("chardata.mul", testsupport::CharDataOld({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}));
  LoadCharData();
  EXPECT_EQ(g_SlotSpeechHues[0], 1);
  EXPECT_EQ(g_SlotSpeechHues[5], 52);  // the old form has no sixth slot
  EXPECT_EQ(g_SlotEmoteHues[5], 549);

  // The version-1 form has six speech hues followed by six emote hues, so the last slot now comes
  // from the file and not from the defaults 52 and 549.
  Write("chardata.mul", testsupport::CharDataV1({11, 12, 13, 14, 15, 16}, {21, 22, 23, 24, 25, 26}));
  LoadCharData();
  EXPECT_EQ(g_SlotSpeechHues[5], 16);
  EXPECT_EQ(g_SlotEmoteHues[5], 26);

  // Another version, or a short file, leaves the defaults.
  for (const Bytes& bad : {Bytes{' ', 'v', 'e', 'r', ' ', '2', '\n', 1, 0},
                           Bytes{'x', 'y', 'z'}, Bytes{}}) {
    Write("chardata.mul", bad);
    // The load before this one left other hues in the slots, so 52 and 549 appear only if a
    // refused file also puts the defaults back.
    LoadCharData();
    EXPECT_EQ(g_SlotSpeechHues[0], 52);
    EXPECT_EQ(g_SlotEmoteHues[0], 549);
  }
  // A version-1 file cut short keeps only the hues it holds.
  Bytes cut = testsupport::CharDataV1({31, 32, 33, 34, 35, 36}, {1, 2, 3, 4, 5, 6});
  // Seven bytes is the length of the version line, as in the " ver 2" case above. The three bytes
  // left cannot hold all the hues, yet parsing still reports success.
  cut.resize(7 + 3);
  EXPECT_TRUE(ParseCharData(cut));

  g_SlotSpeechHues[2] = 77;
  SaveCharData();
  // Clearing the slot in memory means that the 77 checked below can come only from the saved file.
  g_SlotSpeechHues[2] = 0;
  LoadCharData();
  EXPECT_EQ(g_SlotSpeechHues[2], 77);
}

// The configured character slot picks the speech and emote colours.
TEST_F(SessionTest, DefaultCharChoosesTheSlotsColours) {
  Write("chardata.mul", testsupport::CharDataV1({10, 11, 12, 13, 14, 15}, {20, 21, 22, 23, 24, 25}));
  Write("vl.cfg", std::string("DefaultChar=3\r\n"));
  ASSERT_TRUE(LoadConfigFile("vl.cfg", false));
  ASSERT_EQ(g_Config.defaultChar, 3);
  // Slots count from 0, so defaultChar 3 picks the fourth hue of each row: 13 for speech and 23
  // for emotes. The configuration has to be loaded before the character data.
  LoadCharData();
  EXPECT_EQ(PlayerSpeechStyle.hue, 13);
  EXPECT_EQ(g_EmoteHue, 23);
  g_Config.defaultChar = 0;
  // The file is unchanged; a second load with slot 0 moves both colours to the first hues, 10 and
  // 20.
  LoadCharData();
  EXPECT_EQ(PlayerSpeechStyle.hue, 10);
  EXPECT_EQ(g_EmoteHue, 20);
}

// Files opened by name through the file manager are found in any search
// path: the install folder and a folder the configuration adds. The data
// files' neighbours that are read from the data root stay there.
class SearchPathFileTest : public SessionTest {
 protected:
  // The base fixture is set up before the search path is added. The added folder is passed with a
  // closing slash, and install_ must end in a separator too, since names are appended to it
  // directly.
  void SetUp() override {
    SessionTest::SetUp();
    FileManager::addSearchPath((extra_.Path() + "/").c_str());
    install_ = platform::ResolvePath(FileManager::getCdDir());
    ASSERT_TRUE(platform::MakeDirectories(install_ + "language"));
  }
  // Keywords, word counts and conversions are globals that outlive the fixture, so they are
  // emptied here for the tests that follow. Setting a count to 0 is enough to empty its list; the
  // entries themselves stay in the array.
  void TearDown() override {
    FreeSpeechKeywords();
    g_ObsceneWordCount = 0;
    g_IgnoreCount = 0;
    ClearEquipConversions();
    SessionTest::TearDown();
  }
  void WriteExtra(const std::string& name, const Bytes& bytes) {
    testsupport::WriteBytes(extra_.File(name), bytes);
  }
  void WriteInstall(const std::string& name, const Bytes& bytes) {
    testsupport::WriteBytes(install_ + name, bytes);
  }
  // gtest builds a new fixture for each test, so each one has its own extra folder, which still
  // exists while TearDown runs.
  testsupport::TempDir extra_;
  std::string install_;
};

// The language list lies in the install folder and the other two files in the added folder, so one
// run covers both places. All are written before InitLanguages reads the list.
TEST_F(SearchPathFileTest, MessagesLanguagesAndTablesAreFoundInSearchPaths) {
  WriteInstall("language/langcode.iff",
               testsupport::LanguageListIff({{"ENU", 101, "English", "United States"},
                                             {"DEU", 7, "German", "Germany"}}));
  WriteExtra("cliloc.enu", testsupport::ClilocFile({{500000, "Hello"}}));
  testsupport::StringTableContents tips;
  tips.texts = {"first tip"};
  WriteExtra("tips.enu", testsupport::StringTableIff(tips));
  InitLanguages();
  EXPECT_EQ(LanguageCount(), 3u);  // the list's two and the default
  CWideString text;
  GetClilocString(text, 500000, 0, 0);
  EXPECT_EQ(std::u16string(text.CStr()), u"Hello");
  // The last argument asks for an exact match, so a table here means that tips.enu itself was
  // found and not a fallback language.
  CStringTable* table = GetStringTable("tips", "enu", nullptr, false, false, true);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetCount(), 1);
}

TEST_F(SearchPathFileTest, SessionFilesAreFoundInSearchPaths) {
  WriteInstall("chardata.mul", testsupport::CharDataV1({1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}));
  WriteExtra("speech.mul", testsupport::SpeechMul({{7, "bank"}}));
  WriteExtra("ignore.lst", testsupport::IgnoreList({{"Pest", 9}}));
  Bytes words;
  // The word file holds scrambled 16-bit little-endian units. The line end is scrambled like the
  // letters, because lines are split after unscrambling.
  for (char16_t u : std::u16string(u"word\n")) testsupport::PutLe16(words, ScrambleUnit(u));
  WriteInstall("vlbscene.lst", words);
  WriteExtra("mobtypes.txt", Text(testsupport::DefinitionText({"200 Human 10"})));
  WriteExtra("Equipconv.def", Text(testsupport::DefinitionText({"400 500 600 -1 0"})));

  LoadCharData();
  EXPECT_EQ(g_SlotSpeechHues[5], 6);
  // Starting from an empty list makes the size of 1 below count this file's record alone.
  FreeSpeechKeywords();
  LoadSpeechKeywords();
  ASSERT_EQ(GetSpeechKeywords().size(), 1u);
  EXPECT_EQ(GetSpeechKeywords()[0].text, "bank");
  LoadWordLists();
  EXPECT_EQ(g_ObsceneWordCount, 1);
  EXPECT_TRUE(IsIgnored(9));
  auto mobTypes = std::make_unique<CMobTypeTable>();
  ASSERT_TRUE(mobTypes->Load());
  EXPECT_TRUE(mobTypes->IsHuman(200));

  // The equipment conversions are read from the data root alone.
  EXPECT_FALSE(LoadEquipConversions());
  // The definition line is the same as in the added folder, so the place of the file is what makes
  // this load succeed.
  Write("Equipconv.def", testsupport::DefinitionText({"400 500 600 -1 0"}));
  EXPECT_TRUE(LoadEquipConversions());
  // The first two columns are the key and the third is the result: 400 with 500 gives 600.
  EXPECT_EQ(GetConvertedEquipAnim(400, 500), 600);
}

TEST(SpeechKeywords, DuplicatesAreKeptAndCutRecordsEndTheList) {
  FreeSpeechKeywords();
  Bytes bytes = testsupport::SpeechMul({{1, "bank"}, {2, "bank"}, {0x1234, "guards"}, {9, "cut"}});
  // Losing one byte leaves the fourth record incomplete. Parsing stops there and keeps the three
  // whole records in file order, each with its own id even where the text repeats.
  bytes.pop_back();
  ParseSpeechKeywords(bytes);
  const auto& keywords = GetSpeechKeywords();
  ASSERT_EQ(keywords.size(), 3u);
  EXPECT_EQ(keywords[0].text, "bank");
  EXPECT_EQ(keywords[1].text, "bank");
  EXPECT_EQ(keywords[1].id, 2);
  EXPECT_EQ(keywords[2].id, 0x1234);
  FreeSpeechKeywords();
}

TEST_F(SessionTest, WordListsRoundTrip) {
  const char16_t* words[] = {u"first", u"zweites\u00DF", u"x"};
  g_ObsceneWordCount = 3;
  // The limit leaves one unit of the entry for the terminator.
  for (int i = 0; i < 3; ++i) WideStrCopyN(g_ObsceneWords[i], words[i], kObsceneWordUnits - 1);
  g_IgnoreCount = 2;
  std::strcpy(g_IgnoreList[0].name, "Pest");
  // Four different bytes make any mix-up of byte order between saving and loading visible.
  g_IgnoreList[0].serial = 0x01020304;
  std::strcpy(g_IgnoreList[1].name, "Other");
  g_IgnoreList[1].serial = 7;
  SaveWordList(0);
  SaveWordList(1);
  SaveWordList(2);  // does nothing

  // With both counts at 0 the lists read as empty, so the counts checked below come from the
  // files.
  g_ObsceneWordCount = 0;
  g_IgnoreCount = 0;
  LoadWordLists();
  ASSERT_EQ(g_ObsceneWordCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::u16string(g_ObsceneWords[i]), words[i]);
  ASSERT_EQ(g_IgnoreCount, 2);
  EXPECT_STREQ(g_IgnoreList[1].name, "Other");
  EXPECT_TRUE(IsIgnored(0x01020304));
  EXPECT_TRUE(IsIgnored(7));
  EXPECT_FALSE(IsIgnored(8));
}

TEST_F(SessionTest, WordListsAreBoundedByTheirFiles) {
  // Long words, a line longer than the line buffer, empty lines, CR LF ends,
  // more than 120 words and a final odd byte.
  Bytes scrambled;
  auto put = [&](char16_t u) { testsupport::PutLe16(scrambled, ScrambleUnit(u)); };
  // This line becomes a single word cut to 29 units. The rest of it is dropped and not taken as a
  // second word, which is why entry 1 is "w".
  for (int i = 0; i < 300; ++i) put(u'a');
  put(u'\r');
  put(u'\n');
  // Together with the long line this makes 131 words, more than the list can hold; loading stops
  // at kMaxObsceneWords.
  for (int w = 0; w < 130; ++w) {
    put(u'w');
    put(u'\n');
  }
  // Half a unit at the end must be ignored and not read past.
  scrambled.push_back(0x41);
  Write("vlbscene.lst", scrambled);
  std::vector<std::pair<std::string, uint32_t>> ignored;
  for (uint32_t i = 0; i < 25; ++i) ignored.push_back({std::string(40, 'n'), i});
  Bytes ignore = testsupport::IgnoreList(ignored);
  // The names are 40 characters long and get cut to 29. The last record also loses two bytes, but
  // the list is already full before it is reached.
  ignore.resize(ignore.size() - 2);
  Write("ignore.lst", ignore);
  LoadWordLists();
  EXPECT_EQ(g_ObsceneWordCount, kMaxObsceneWords);
  EXPECT_EQ(WideStrLen(g_ObsceneWords[0]), 29u);
  EXPECT_EQ(std::u16string(g_ObsceneWords[1]), u"w");
  EXPECT_EQ(g_IgnoreCount, kMaxIgnored);
  EXPECT_EQ(std::strlen(g_IgnoreList[0].name), 29u);

  // This is 1000 zero units with no line end. The expected length works because a zero unit
  // unscrambles to something other than NUL.
  const Bytes longLine(2 * 1000, 0);
  size_t offset = 0;
  const char16_t* line = ReadScrambledLine(longLine, offset);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(WideStrLen(line), kScrambledLineUnits - 1);
  // The first call consumed the whole line, including what did not fit in the buffer, so nothing
  // is left to read.
  EXPECT_EQ(ReadScrambledLine(longLine, offset), nullptr);
}

TEST(WordScramble, EveryUnitRoundTrips) {
  int unchanged = 0;
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const char16_t unit = static_cast<char16_t>(u);
    ASSERT_EQ(UnscrambleUnit(ScrambleUnit(unit)), unit);
    if (ScrambleUnit(unit) == unit) ++unchanged;
  }
  // A scrambler that returned its input would pass the round trip, so the number of units left
  // unchanged is limited as well.
  EXPECT_LT(unchanged, 16);
}

TEST(RememberedPasswords, NothingIsStoredWithoutProtection) {
  std::string stored = "previous";
  // Both outcomes are valid, depending on whether the platform offers protection. On failure the
  // old content of the output is cleared, not kept.
  if (!ScrambleText("secret", stored)) {
    EXPECT_TRUE(stored.empty());
    std::string plain;
    EXPECT_FALSE(UnscrambleText("c2VjcmV0", plain));
    EXPECT_TRUE(plain.empty());
  } else {
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    std::string plain;
    ASSERT_TRUE(UnscrambleText(stored, plain));
    EXPECT_EQ(plain, "secret");
  }
}

TEST(Random, TheClientsGenerator) {
  SeedRandom(5);
  EXPECT_EQ(NextRandom(), 54);
  // Seeding again repeats the first draw of 54, and 54 % 4 = 2.
  SeedRandom(5);
  EXPECT_EQ(RandomBelow(4), 2);
  // A limit of 0 gives 0 instead of dividing by zero.
  EXPECT_EQ(RandomBelow(0), 0);
  for (int i = 0; i < 100; ++i) {
    const int32_t v = RandomBelow(7);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 7);
  }
}

}  // namespace

namespace {

// One row holds the configuration to set up, followed by the target address, port and quit flag
// expected from it.
struct LoginCase {
  // It becomes part of the test's name, so only letters, digits and underscores are allowed.
  const char* label;
  // Zero means that no direct server is configured. Addresses keep the first octet in the high
  // byte.
  uint32_t editAddress;
  uint16_t editPort;
  // It is stored at index 1, behind a fixed entry for 10.0.0.1.
  LoginServerEntry entry;
  int32_t current;
  bool useBackup;
  uint32_t address;
  uint16_t port;
  bool quitting;
};

class LoginTargetTest : public ::testing::TestWithParam<LoginCase> {
 protected:
  void TearDown() override {
    ResetConfigState();
    g_Quitting = false;
  }
};

TEST_P(LoginTargetTest, ChoosesTheAddressAndPort) {
  const LoginCase& c = GetParam();
  ResetConfigState();
  g_Config.hasEditServer = c.editAddress != 0;
  g_Config.editServerAddress = c.editAddress;
  g_Config.editServerPort = c.editPort;
  LoginServerEntry* entries = c.useBackup ? g_Config.backupLoginServers : g_Config.loginServers;
  // No case expects this entry, so choosing index 0 by mistake would show in the address.
  entries[0] = LoginServerEntry{{}, 0x0A000001, 1111};  // 10.0.0.1
  entries[1] = c.entry;
  (c.useBackup ? g_Config.backupLoginServerCount : g_Config.loginServerCount) = 2;
  g_Config.currentLoginServer = c.current;
  // These two values mark the targets as untouched. Both index cases expect them back: a negative
  // index also sets g_Quitting, while index 5 with two entries changes nothing.
  g_LoginTargetAddress = 0xFFFFFFFF;
  g_LoginTargetPort = 0xFFFF;
  g_Quitting = false;
  ResolveLoginServerAddress(c.useBackup);
  EXPECT_EQ(g_LoginTargetAddress, c.address);
  EXPECT_EQ(g_LoginTargetPort, c.port);
  EXPECT_EQ(g_Quitting, c.quitting);
}

INSTANTIATE_TEST_SUITE_P(
    Login, LoginTargetTest,
    ::testing::Values(
        LoginCase{"DirectServer", 0xC0A80002, 2593, {{}, 0x01020304, 7775}, 1, false, 0xC0A80002,
                  2593, false},
        LoginCase{"NumericAddress", 0, 0, {{}, 0x01020304, 7775}, 1, false, 0x01020304, 7775,
                  false},
        LoginCase{"HostName", 0, 0, {"localhost,2594", 0, 0}, 1, false, 0x7F000001, 2594, false},
        LoginCase{"BackupList", 0, 0, {{}, 0x05060708, 9}, 1, true, 0x05060708, 9, false},
        LoginCase{"NegativeIndex", 0, 0, {{}, 0x01020304, 7775}, -1, false, 0xFFFFFFFF, 0xFFFF,
                  true},
        LoginCase{"IndexPastTheEntries", 0, 0, {{}, 0x01020304, 7775}, 5, false, 0xFFFFFFFF,
                  0xFFFF, false}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.label); });

}  // namespace
