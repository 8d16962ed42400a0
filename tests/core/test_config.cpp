// The configuration reader, the one-key writers, the addresses, the
// protected passwords and what a per-character file may not set.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <string>

#include "core/config.h"
#include "core/report.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/process.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "net/shards.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/secrets.h"
#include "tests/support/startup_data.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "view/world_view.h"

namespace {

// Writes small configuration files into a temporary data root, runs the real reader and writers on
// them, and compares the settings in memory or the exact bytes left on disk. The settings live in
// process-wide state such as g_Config and g_CipherSettings, so the fixture resets them before and
// after each test. Which file a write or read reaches depends on the account, shard and character
// chosen at that moment: with a character folder present it is that character's vl.cfg, otherwise
// the global one. Passwords are sealed with the fixed key below, so sealing and opening agree
// within a run and do not depend on the user's own key.
const std::array<uint8_t, 32> kTestKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                          31, 32};

class ConfigTest : public ::testing::Test {
 protected:
  // The registry, key and data root have to be in place before the first load, since that load
  // already resolves its file under the root. The resets come after it, because first.cfg has just
  // put its ClientLogin value into the settings and tests expect to start from defaults.
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    platform::SetSecretKeyForTesting(&kTestKey);
    testsupport::UseDataRoot(dir_.Path());
    // The once-per-process first-start step writes to vl.cfg; let it run
    // here on a file that says the client has logged in before.
    ASSERT_TRUE(testsupport::WriteText(dir_.File("first.cfg"), "ClientLogin=7\r\n"));
    LoadConfigFile("first.cfg", false);
    ResetConfigState();
    ResetConfigDefaults();
    g_CipherSettings = CipherSettings{};
    SetCurrentShardName("");
    DoNotRememberFlag = false;
  }
  // Undoes the process-wide changes, so a suite that runs next in the same process does not
  // inherit a shard name, a test key or this directory as its data root. The raw command line is
  // cleared after the file manager has shut down.
  void TearDown() override {
    SetCurrentShardName("");
    ResetConfigState();
    ResetConfigDefaults();
    g_CipherSettings = CipherSettings{};
    DoNotRememberFlag = false;
    platform::SetSecretKeyForTesting(nullptr);
    FileManager::shutdown();
    SetRawCommandLine("");
  }
  // Writes the global vl.cfg even when perCharacter is true, so a test can change the flag alone
  // and see what it does to the same text. The write is checked with EXPECT because the ASSERT
  // macros need a function that returns void.
  bool Load(const std::string& text, bool perCharacter = false) {
    EXPECT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), text));
    return LoadConfigFile("vl.cfg", perCharacter);
  }
  // Sets the three names that make up the character's path and creates the folder, but no vl.cfg
  // in it. Tests that need a character file write it themselves, and others rely on its absence.
  // Calling this redirects later WriteConfigKey and ReadConfigKey calls away from the global file.
  void ChooseCharacter() {
    std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
    std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Hero");
    SetCurrentShardName("Shard");
    ASSERT_TRUE(platform::MakeDirectories(dir_.File("Desktop/acct/Shard/Hero")));
  }
  std::string CharacterFile() const { return dir_.File("Desktop/acct/Shard/Hero/vl.cfg"); }
  testsupport::TempDir dir_;
};

// One row of the reader table. The expected result is an int32_t, so switches, numbers, colours
// and text lengths can share the table. The label becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct ReadCase {
  const char* label;
  const char* text;  // the file, after the setting starts at `before`
  std::function<void()> before;
  std::function<int32_t()> read;
  int32_t expected;
};

class ConfigReadTest : public ConfigTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ConfigReadTest, AppliesTheValue) {
  const ReadCase& c = GetParam();
  // The hook may be null, and calling an empty std::function throws. It runs after SetUp's resets
  // and before the load, so a row can start from the opposite of the value it expects.
  if (c.before) c.before();
  ASSERT_TRUE(Load(c.text));
  EXPECT_EQ(c.read(), c.expected) << c.text;
}

int32_t Bool(const char16_t* name) { return GetBoolOption(name) ? 1 : 0; }

// Several rows give the same key twice: the first line sets a known value and the second is the
// one under test. DefaultChar=3 then 5 stays 3, because 5 is out of range and is dropped, while
// ToolTipFont=9 is pulled back to 6. #FF8000 becomes 0x7E00 in 5-bit channels: red 31 << 10 is
// 0x7C00, green 16 << 5 is 0x200, blue is 0. A hue key reads the same text as a plain number and
// gets 0, so the combined result is 0 * 1000 + 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigReadTest,
    ::testing::Values(
        ReadCase{"SwitchIgnoresCase", "sound=YES\r\n", [] { SetBoolOption(u"Sound", false); },
                 [] { return Bool(u"Sound"); }, 1},
        ReadCase{"BlanksBelongToTheValue", "Sound = on\r\n", nullptr,
                 [] { return Bool(u"Sound"); }, 0},
        ReadCase{"MouseThreadFast", "MouseThread=fast\r\n",
                 [] { *StartupBoolOptionVariable("MouseThread") = 0; },
                 [] { return Bool(u"MouseThread$"); }, 1},
        ReadCase{"MouseMediumLeavesIt", "MouseThread=off\r\nMouse=medium\r\n", nullptr,
                 [] { return Bool(u"MouseThread$"); }, 0},
        ReadCase{"ToolTipFontClamped", "ToolTipFont=9\r\n", nullptr,
                 [] { return GetFontOption(u"ToolTipFont"); }, 6},
        ReadCase{"ToolTipPreDelayAtLeast100", "ToolTipPreDelay=50\r\n", nullptr,
                 [] { return GetIntOption(u"ToolTipPreDelay"); }, 100},
        ReadCase{"SkillReportDiffAtMost100", "SkillReportDiff=250\r\n", nullptr,
                 [] { return GetIntOption(u"SkillReportDiff"); }, 100},
        ReadCase{"BuffOrientationOutOfRange", "BuffIconsGumpOrientation=7\r\n", nullptr,
                 [] { return GetBuffOption(u"BuffIconsGumpOrientation"); }, 1},
        ReadCase{"DefaultCharOutOfRangeIgnored", "DefaultChar=3\r\nDefaultChar=5\r\n", nullptr,
                 [] { return g_Config.defaultChar; }, 3},
        ReadCase{"OrderCacheStartup", "OrderCache=foo,STARTUP\r\n", nullptr,
                 [] { return Bool(u"OrderCacheOnStartup"); }, 1},
        ReadCase{"OrderCacheOther", "OrderCacheOnStartup=on\r\nOrderCache=foo\r\n", nullptr,
                 [] { return Bool(u"OrderCacheOnStartup"); }, 0},
        ReadCase{"OffWordsMaybeLeaves", "AllowWindowResize=0\r\nAllowWindowResize=maybe\r\n",
                 nullptr, [] { return g_Config.allowWindowResize ? 1 : 0; }, 0},
        ReadCase{"OffWordsTwoIsOn", "AllowWindowResize=0\r\nAllowWindowResize=2\r\n", nullptr,
                 [] { return g_Config.allowWindowResize ? 1 : 0; }, 1},
        ReadCase{"PopupHelpEnabledTurnsItOff", "PopupHelpEnabled=on\r\n", nullptr,
                 [] { return static_cast<int32_t>(PopupHelpSettings.enabled); }, 0},
        ReadCase{"ColourKey", "ChatColorInput=#FF8000\r\n", nullptr,
                 [] { return GetColourOption(u"ChatColorInput"); }, 0x7E00},
        ReadCase{"HueKeyTakesTheNumber", "HighlightColorEnemy=#FF8000\r\nGuildChatColor=12\r\n",
                 nullptr,
                 [] { return GetColourOption(u"HighlightColorEnemy") * 1000 + GetColourOption(u"GuildChatColor"); },
                 12},
        ReadCase{"EmptyValueSkipped", "SoundVol=\r\nSoundVol=\t\r\n", nullptr,
                 [] { return GetIntOption(u"SoundVol"); }, 255},
        ReadCase{"UnknownKeysAndLinesSkipped", "\r\n=5\r\nNoSuchKey=1\r\nSoundVol=12\r\n",
                 nullptr, [] { return GetIntOption(u"SoundVol"); }, 12},
        ReadCase{"TextKeyCutAt31", "AcctLastName=0123456789012345678901234567890123456789\r\n",
                 nullptr, [] { return static_cast<int32_t>(std::strlen(g_Config.acctLastName)); },
                 31}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

// A rewrite that fails (here a file-size limit the new file passes) keeps
// the old file and costs only the change: the client goes on.
TEST_F(ConfigTest, AFailedRewriteReportsAndKeepsRunning) {
  // The padding makes the file a little over 16 KB, well above the 4096-byte limit set below, so a
  // rewritten copy cannot fit.
  const std::string text = "ObscenityFilter=on\r\n" + std::string(16 * 1024, '#') + "\r\n";
  ASSERT_TRUE(Load(text));
  // The limit is set in a child process because lowering a hard limit cannot be undone by an
  // ordinary process, and it would break later writes in the test run.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Going past the file-size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it turns into a failed write that the client code gets to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    // Exit code 3 tells a limit that could not be set from a failure in the writer. _exit skips
    // static destructors and exit handlers, so the child does not run the parent's cleanup.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    WriteConfigKey(kCfgObscenityFilter, "off", false);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A crash or an abort in the writer would show up here as an exit by signal. The byte comparison
  // further down then shows that the old file was not truncated or half replaced.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string now;
  if (std::FILE* f = std::fopen(dir_.File("vl.cfg").c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) now.append(buffer, got);
    std::fclose(f);
  }
  EXPECT_EQ(now, text);
}

TEST_F(ConfigTest, MissingFileReturnsFalse) {
  EXPECT_FALSE(LoadConfigFile("absent.cfg", false));
}

TEST_F(ConfigTest, LoginServersDottedOrByNameAndAtMostEight) {
  // Ten lines are offered and eight are kept, in file order. The two numeric ones take slots 0 and
  // 1, host0 to host5 take slots 2 to 7, and host6 and host7 are dropped.
  std::string text = "LoginServer=10.1.2.3,2593\r\nLoginServer=10.1.2.3,80\r\n";
  for (int i = 0; i < 8; ++i) text += "LoginServer=host" + std::to_string(i) + ",7775\r\n";
  ASSERT_TRUE(Load(text));
  EXPECT_EQ(g_Config.loginServerCount, 8);
  EXPECT_EQ(g_Config.currentLoginServer, 0);
  // The first octet is the highest byte: 10, 1, 2, 3 gives 0x0A010203. A dotted entry leaves the
  // host text empty. The second line has a two-digit port, so it does not count as dotted and is
  // kept whole as a host name with address 0, to be resolved later.
  EXPECT_EQ(g_Config.loginServers[0].address, 0x0A010203u);
  EXPECT_EQ(g_Config.loginServers[0].port, 2593);
  EXPECT_STREQ(g_Config.loginServers[0].host, "");
  EXPECT_STREQ(g_Config.loginServers[1].host, "10.1.2.3,80");
  EXPECT_EQ(g_Config.loginServers[1].address, 0u);
  EXPECT_STREQ(g_Config.loginServers[7].host, "host5,7775");
  // Read with the per-character flag, the lists are left alone.
  ResetConfigState();
  ASSERT_TRUE(Load("LoginServer=10.1.2.3,2593\r\nBackupLoginServer=10.1.2.3,2593\r\n", true));
  EXPECT_EQ(g_Config.loginServerCount, 0);
  EXPECT_EQ(g_Config.backupLoginServerCount, 0);
}

// The form needs four groups of at most three digits and a port of four or five digits, so ports
// 80 and 123456 both fail. It is a test of shape: a name with a port is refused here, yet
// ResolveHostAndPort accepts it.
TEST_F(ConfigTest, DottedAddressForm) {
  EXPECT_TRUE(IsDottedAddressWithPort("1.2.3.4,2593"));
  EXPECT_TRUE(IsDottedAddressWithPort("127.0.0.1,28888"));
  EXPECT_FALSE(IsDottedAddressWithPort("1.2.3.4,80"));
  EXPECT_FALSE(IsDottedAddressWithPort("1.2.3.4,123456"));
  EXPECT_FALSE(IsDottedAddressWithPort("1.2.3,2593"));
  EXPECT_FALSE(IsDottedAddressWithPort("1.2.3.4444,2593"));
  EXPECT_FALSE(IsDottedAddressWithPort("host,2593"));
  // The outputs start at 9 so that a call which leaves them untouched is noticed. After the failed
  // lookup the OR of the four bytes is 0 only if each was cleared, and the port must drop from the
  // 2593 of the call before to 0.
  uint8_t a = 9, b = 9, c = 9, d = 9;
  uint16_t port = 0;
  ResolveHostAndPort("localhost,2593", &a, &b, &c, &d, &port);
  EXPECT_EQ(a, 127);
  EXPECT_EQ(port, 2593);
  ResolveHostAndPort("no-such-host.invalid", &a, &b, &c, &d, &port);
  EXPECT_EQ(a | b | c | d, 0);
  EXPECT_EQ(port, 0);
}

TEST_F(ConfigTest, WritingAKeyInTheMiddleKeepsEveryOtherByte) {
  // Mixes bare LF, CRLF and LF-CR line ends and leaves the last line open. Sound is also the
  // beginning of SoundVol, so the first write shows that the whole key name is matched. The second
  // write replaces the line together with its LF-CR end, which comes back as CRLF, while the other
  // lines keep their own ends.
  const std::string before = "# notes\n\nSound=on\r\nSoundVol=5\n\rtrailing line";
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), before));
  WriteConfigKey(kCfgSound, "off", false);
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")),
            "# notes\n\nSound=off\r\nSoundVol=5\n\rtrailing line");
  WriteConfigKey(kCfgSoundVol, "7", false);
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")),
            "# notes\n\nSound=off\r\nSoundVol=7\r\ntrailing line");
}

TEST_F(ConfigTest, WritingAnAbsentKeyAppendsALine) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), "a=1\r\n"));
  WriteConfigKey(kCfgChatFontNumber, "3", false);
  // With the last argument true, an appended key gets an empty line in front of it, hence the
  // doubled CRLF before BarkFontNumber.
  WriteConfigKey(kCfgBarkFontNumber, "2", true);
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")),
            "a=1\r\nChatFontNumber=3\r\n\r\nBarkFontNumber=2\r\n");
}

// A file whose last line has no line end (as a hand-edited one may have)
// gets the appended key on a line of its own: the last line's value stays
// what it was.
TEST_F(ConfigTest, AnAppendedKeyNeverJoinsALastLineWithoutALineEnd) {
  struct Case {
    bool leadingNewline;
    const char* expected;
  };
  for (const Case& c : {Case{false, "Sound=on\r\nMusic=off\r\n"},
                        Case{true, "Sound=on\r\n\r\nMusic=off\r\n"}}) {
    ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), "Sound=on"));
    WriteConfigKey(kCfgMusic, "off", c.leadingNewline);
    EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")), c.expected);
    // Both options are set to the opposite of what the file says, so the checks after the load can
    // pass only if both lines were read as separate keys.
    SetBoolOption(u"Sound", false);
    SetBoolOption(u"Music", true);
    ASSERT_TRUE(LoadConfigFile("vl.cfg", false));
    EXPECT_TRUE(GetBoolOption(u"Sound"));
    EXPECT_FALSE(GetBoolOption(u"Music"));
  }
}

TEST_F(ConfigTest, WrittenValuesCannotAddKeys) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), "PlayerName=x\r\n"));
  // Line breaks and the control byte are dropped from the value and the rest is kept, so the text
  // after the break stays part of PlayerName. The reload confirms it: no login server and no edit
  // server appear.
  WriteConfigKey(kCfgPlayerName, "Bob\r\nLoginServer=6.6.6.6,2593\n\x01", false);
  WriteConfigKey(kCfgAcctLastName, "Smith\nEditServer=6.6.6.6,2593", false);
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")),
            "PlayerName=BobLoginServer=6.6.6.6,2593\r\nAcctLastName=SmithEditServer=6.6.6.6,2593\r\n");
  ASSERT_TRUE(LoadConfigFile("vl.cfg", false));
  EXPECT_EQ(g_Config.loginServerCount, 0);
  EXPECT_FALSE(g_Config.hasEditServer);
}

// An "EditServer" that names no address leaves the normal mode and the
// login list, and says so once.
TEST_F(ConfigTest, UnresolvableEditServerCountsAsUnset) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"),
                                     "LoginServer=10.0.0.2,2593\r\nEditServer=10.0.0.1,2593\r\n"));
  ASSERT_TRUE(LoadConfigFile("vl.cfg", false));
  EXPECT_TRUE(g_Config.hasEditServer);
  EXPECT_TRUE(IsDirectServerMode());

  // The settings are not reset after the good address above, so the first value has to clear
  // hasEditServer and not merely leave it unset. One value fails to resolve and the other parses
  // to address 0; both count as no address.
  for (const char* value : {"no-such-host.invalid,2593", "0.0.0.0,2593"}) {
    ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"),
                                       std::string("EditServer=") + value + "\r\n"));
    ASSERT_TRUE(LoadConfigFile("vl.cfg", false));
    EXPECT_FALSE(g_Config.hasEditServer) << value;
    EXPECT_FALSE(IsDirectServerMode()) << value;
    EXPECT_NE(std::string(LastReportText()).find(value), std::string::npos) << value;
    // Read again: no second report of the same value.
    ReportPrint("%s", "marker");
    // The marker has replaced the last report text, so finding it unchanged after this load means
    // that nothing was reported.
    ASSERT_TRUE(LoadConfigFile("vl.cfg", false));
    EXPECT_STREQ(LastReportText(), "marker") << value;
  }
}

TEST_F(ConfigTest, AccountPasswordIsOnlyRemovedFromTheCharacterFile) {
  ChooseCharacter();
  ASSERT_TRUE(testsupport::WriteText(CharacterFile(), "Sound=on\r\nAcctPassword=abc\r\nx=1\r\n"));
  // With a character chosen, writing this key deletes its line and stores nothing in its place.
  // The second identical call finds no line and must not append one. The write of Sound shows that
  // ordinary keys still go to the character file, and the last check that no global file was made
  // along the way.
  WriteConfigKey(kCfgAcctPassword, "secret", false);
  EXPECT_EQ(testsupport::ReadText(CharacterFile()), "Sound=on\r\nx=1\r\n");
  WriteConfigKey(kCfgAcctPassword, "secret", false);
  EXPECT_EQ(testsupport::ReadText(CharacterFile()), "Sound=on\r\nx=1\r\n");
  WriteConfigKey(kCfgSound, "off", false);
  EXPECT_EQ(testsupport::ReadText(CharacterFile()), "Sound=off\r\nx=1\r\n");
  EXPECT_FALSE(platform::FileExists(dir_.File("vl.cfg")));
}

// A character's change goes to its own file, which the write makes when
// the character's folder exists; the global file keeps its own value.
TEST_F(ConfigTest, ACharacterWithAFolderButNoFileGetsItsOwnFile) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), "ChatFontNumber=3\r\n"));
  ChooseCharacter();
  ASSERT_FALSE(platform::FileExists(CharacterFile()));
  WriteConfigKey(kCfgChatFontNumber, "5", false);
  EXPECT_EQ(testsupport::ReadText(CharacterFile()), "ChatFontNumber=5\r\n");
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")), "ChatFontNumber=3\r\n");
  // The next write changes the character's line in place.
  WriteConfigKey(kCfgChatFontNumber, "6", false);
  EXPECT_EQ(testsupport::ReadText(CharacterFile()), "ChatFontNumber=6\r\n");

  // A second character of the account keeps a value of its own.
  std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Other");
  ASSERT_TRUE(platform::MakeDirectories(dir_.File("Desktop/acct/Shard/Other")));
  WriteConfigKey(kCfgChatFontNumber, "2", false);
  EXPECT_EQ(testsupport::ReadText(dir_.File("Desktop/acct/Shard/Other/vl.cfg")),
            "ChatFontNumber=2\r\n");
  EXPECT_EQ(testsupport::ReadText(CharacterFile()), "ChatFontNumber=6\r\n");
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")), "ChatFontNumber=3\r\n");
}

// Without the character's folder the write goes to the global file, and an
// account key makes no character file.
TEST_F(ConfigTest, WithoutTheFolderACharacterWriteGoesToTheGlobalFile) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), "ChatFontNumber=3\r\n"));
  // The names are set by hand because ChooseCharacter would also create the folder, and the
  // missing folder is what sends this write to the global file.
  std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
  std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Hero");
  SetCurrentShardName("Shard");
  WriteConfigKey(kCfgChatFontNumber, "5", false);
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")), "ChatFontNumber=5\r\n");
  EXPECT_FALSE(platform::DirectoryExists(dir_.File("Desktop")));

  ASSERT_TRUE(platform::MakeDirectories(dir_.File("Desktop/acct/Shard/Hero")));
  // Now the folder exists, so an ordinary key would create the character's file. The account
  // password is only ever removed there, and with no file there is nothing to remove.
  WriteConfigKey(kCfgAcctPassword, "secret", false);
  EXPECT_FALSE(platform::FileExists(CharacterFile()));
}

TEST_F(ConfigTest, PasswordsAreStoredProtectedAndReadBack) {
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), ""));
  // Goes straight to the global file, where the account password is stored sealed. The stored text
  // is checked first for the clear password, then read back both by a full load and by
  // ReadConfigKey, which decrypts too.
  WriteGlobalConfigKey(kCfgAcctPassword, "hunter2");
  const std::string text = testsupport::ReadText(dir_.File("vl.cfg"));
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  ASSERT_EQ(text.rfind("AcctPassword=", 0), 0u);
  ASSERT_TRUE(LoadConfigFile("vl.cfg", false));
  EXPECT_STREQ(g_Config.acctPassword, "hunter2");
  char value[257];
  ASSERT_TRUE(ReadConfigKey(kCfgAcctPassword, value));
  EXPECT_STREQ(value, "hunter2");

  // The same stored text under another key does not decrypt.
  const std::string stored = text.substr(13, text.size() - 15);
  ResetConfigState();
  // The cut above takes off the 13 characters of "AcctPassword=" and the final CRLF, leaving the
  // sealed text. Sealing binds the key name, so the same text under Password fails to open and the
  // setting stays empty.
  ASSERT_TRUE(Load("Password=" + stored + "\r\n"));
  EXPECT_STREQ(g_Config.password, "");
}

TEST_F(ConfigTest, TamperedOrForeignPasswordIsNeitherAppliedNorShown) {
  auto sealed = platform::ProtectSecret("hunter2", "AcctPassword");
  ASSERT_TRUE(sealed);
  std::string tampered = *sealed;
  // Swaps one character in the middle for a different one, choosing B when it is already A, so the
  // text is sure to change while its length stays the same.
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  ASSERT_TRUE(Load("AcctPassword=" + tampered + "\r\n"));
  EXPECT_STREQ(g_Config.acctPassword, "");
  char value[257];
  // A value that does not open is reported as a failed read, and the buffer is emptied, so the
  // caller does not see the stored text.
  EXPECT_FALSE(ReadConfigKey(kCfgAcctPassword, value));
  EXPECT_STREQ(value, "");
  ASSERT_TRUE(Load("AcctPassword=hunter2\r\n"));  // a password in the clear
  EXPECT_STREQ(g_Config.acctPassword, "");
  // Another user's key.
  const std::array<uint8_t, 32> otherKey{};
  platform::SetSecretKeyForTesting(&otherKey);
  // The sealed text itself is unaltered here; it is refused because the current key is not the one
  // that sealed it.
  ASSERT_TRUE(Load("AcctPassword=" + *sealed + "\r\n"));
  EXPECT_STREQ(g_Config.acctPassword, "");
}

TEST_F(ConfigTest, PasswordLengthBoundAppliesToTheDecryptedValue) {
  auto sealed = platform::ProtectSecret(std::string(40, 'p'), "Password");
  ASSERT_TRUE(sealed);
  // Makes sure the case means something: the stored text is longer than the 31-character limit, so
  // cutting it before decryption would spoil it. The 40 letters are opened first and then cut to
  // 31.
  ASSERT_GT(sealed->size(), 31u);
  ASSERT_TRUE(Load("Password=" + *sealed + "\r\n"));
  EXPECT_EQ(std::string(g_Config.password), std::string(31, 'p'));
}

TEST_F(ConfigTest, DoNotRememberKeepsTheAccountPasswordOut) {
  DoNotRememberFlag = true;
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"), "AcctPassword=x\r\n"));
  // With the flag set, a write removes the line that was there, which leaves the file empty. The
  // flag also covers reading: the value loaded below is sealed correctly and still is not applied.
  WriteGlobalConfigKey(kCfgAcctPassword, "secret");
  EXPECT_EQ(testsupport::ReadText(dir_.File("vl.cfg")), "");
  auto sealed = platform::ProtectSecret("secret", "AcctPassword");
  ASSERT_TRUE(Load("AcctPassword=" + *sealed + "\r\n"));
  EXPECT_STREQ(g_Config.acctPassword, "");
}

TEST_F(ConfigTest, CharacterFileCanSetNoGlobalOnlyKey) {
  ChooseCharacter();
  // The number of search paths depends on how the file manager was started, so it is recorded
  // before the load and compared afterwards.
  const int searchPaths = FileManager::getSearchPathCount();
  std::string text =
      "Sound=off\r\nCdRomDataPath=/evil\r\nFileManagerAddSearchPath=/evil\\\r\n"
      "JournalSaveFile=/home/victim/.bashrc\r\nAcctID=someoneelse\r\nEditServer=6.6.6.6,2593\r\n"
      "LoginServerFile=/evil.cfg\r\nLoginServer=6.6.6.6,2593\r\nBackupLoginServer=6.6.6.6,2593\r\n"
      "RememberAcctPW=on\r\nGlobalQueue=on\r\nNextLoginKey=9\r\nNumPassTries=3\r\n"
      "TranslationServer=on\r\nTranslationServerIPAddress=6.6.6.6,2593\r\n"
      "FullScreen=on\r\n";
  for (std::string_view key : kCipherSettingKeys) text += std::string(key) + "=7\r\n";
  // The password is sealed properly for its own key, so its absence after the load comes from the
  // per-character rule and not from a failed decryption.
  auto sealed = platform::ProtectSecret("pw", "AcctPassword");
  text += "AcctPassword=" + *sealed + "\r\n";
  ASSERT_TRUE(testsupport::WriteText(CharacterFile(), text));
  ASSERT_TRUE(LoadConfigFile("vl.cfg", true));

  EXPECT_FALSE(GetBoolOption(u"Sound"));  // an ordinary key is applied
  EXPECT_STREQ(g_Config.cdRomDataPath, "");
  EXPECT_EQ(FileManager::getSearchPathCount(), searchPaths);
  EXPECT_STREQ(g_Config.journalSaveFile, "");
  EXPECT_FALSE(GetBoolOption(u"SaveJournal"));
  EXPECT_STREQ(g_Config.acctId, "acct");
  EXPECT_FALSE(g_Config.hasEditServer);
  EXPECT_STREQ(g_Config.loginServerFile, "login.cfg");
  EXPECT_EQ(g_Config.loginServerCount, 0);
  EXPECT_EQ(g_Config.backupLoginServerCount, 0);
  EXPECT_FALSE(GetBoolOption(u"RememberAcctPW"));
  EXPECT_FALSE(GetBoolOption(u"GlobalQueue"));
  EXPECT_EQ(g_Config.nextLoginKey, 0);
  EXPECT_FALSE(GetBoolOption(u"TranslationServer"));
  EXPECT_FALSE(GetBoolOption(u"FullScreen"));
  EXPECT_STREQ(g_Config.acctPassword, "");
  // Lists the constants that have no value. All eight names appear, so none of the lines with
  // value 7 got through.
  EXPECT_EQ(UnsetCipherSettings(g_CipherSettings),
            "CipherD1, CipherD2, CipherD3, CipherD4, CipherE, CipherF, CipherG, CipherH");
}

TEST_F(ConfigTest, LoginFileSetsTheTransportConstants) {
  // Constants may be written in hexadecimal with 0x or in decimal. The file has no CipherD2 line,
  // so d2 must stay without a value, which is different from being 0.
  ASSERT_TRUE(testsupport::WriteText(dir_.File("login.cfg"),
                                     "CipherD1=0x1234\r\nCipherE=305419896\r\nciphere2=1\r\n"));
  ASSERT_TRUE(LoadConfigFile("login.cfg", false));
  EXPECT_EQ(g_CipherSettings.d1, 0x1234);
  EXPECT_EQ(g_CipherSettings.e, 305419896u);
  EXPECT_FALSE(g_CipherSettings.d2.has_value());
}

TEST_F(ConfigTest, ReadConfigKeyTakesTheLastTokenAndPrefersTheCharacterFile) {
  // The later of two equal keys wins, and its value ends at the first blank, so "4 and more" reads
  // as 4. A key that is not in the file returns false.
  ASSERT_TRUE(testsupport::WriteText(dir_.File("vl.cfg"),
                                     "LastTip=1\r\nLastTip=4 and more\r\n"));
  char value[257];
  ASSERT_TRUE(ReadConfigKey(kCfgLastTip, value));
  EXPECT_STREQ(value, "4");
  EXPECT_FALSE(ReadConfigKey(kCfgCurrentVer, value));
  // From here on the character's file is looked at first, so its 9 hides the 4 that is still in
  // the global file.
  ChooseCharacter();
  ASSERT_TRUE(testsupport::WriteText(CharacterFile(), "LastTip=9\r\n"));
  ASSERT_TRUE(ReadConfigKey(kCfgLastTip, value));
  EXPECT_STREQ(value, "9");
}

struct PathCase {
  const char* account;
  const char* shard;
  const char* character;
  const char* expected;
};

class CharacterPathTest : public ConfigTest, public ::testing::WithParamInterface<PathCase> {};

// The names come from settings and become folder names, so characters that could change the path
// are replaced before joining. The path is only built here; no folder has to exist.
TEST_P(CharacterPathTest, StaysUnderTheDesktopFolder) {
  const PathCase& c = GetParam();
  std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "%s", c.account);
  std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "%s", c.character);
  SetCurrentShardName(c.shard);
  EXPECT_EQ(BuildCharacterFilePath("vl.cfg", true), c.expected);
}

// Slash, backslash, colon, control bytes and a leading dot each become an underscore, so "a/b"
// stays one folder, a_b, and "x:y" with its control byte becomes x_y_. Spaces inside a name are
// kept. An empty account still gets a folder, "_", but an empty shard gives an empty path, meaning
// there is no character file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterPathTest,
    ::testing::Values(PathCase{"acct", "My Shard", "Sir Bob.", "Desktop/acct/My Shard/Sir Bob_/vl.cfg"},
                      PathCase{"..", "..", "..", "Desktop/_./_./_/vl.cfg"},
                      PathCase{"a/b", "c\\d", "e", "Desktop/a_b/c_d/e/vl.cfg"},
                      PathCase{".hidden", "x:y\x01", "Bob", "Desktop/_hidden/x_y_/Bob/vl.cfg"},
                      PathCase{"", "s", "c", "Desktop/_/s/c/vl.cfg"},
                      PathCase{"a", "", "c", ""}));

}  // namespace
