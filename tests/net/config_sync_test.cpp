// The configuration-file sync on a fake clock in a temporary data root,
// with the server-files mode on and a character chosen.
#include <gtest/gtest.h>

#include "tools/macros.h"

#include "tests/support/shown_messages.h"
#include "frontend/login_screens.h"
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/config.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/report.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "net/config_sync.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "platform/files.h"
#include "tests/support/config_sync_steps.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"
#include "windows/skill_gump.h"

namespace {

using shard::Bytes;

// Time stands still until a test moves g_now, so a limit can be tested to the exact tick: 300,000
// after a check and then 300,001.
std::atomic<uint32_t> g_now{0};
uint32_t FakeNow() { return g_now.load(); }

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes that do not compress: the client's own generator.
Bytes Noise(size_t size, uint32_t seed) {
  // The same seed gives the same bytes on every run, so two seeds of equal size stand for an
  // edited file that kept its length.
  Bytes out(size);
  for (uint8_t& b : out) {
    // The step wraps modulo 2^32, and the byte comes from bits 16 to 23 because the low bits of
    // such a generator repeat quickly. Seed 1 becomes 2,745,024, whose first byte is 41.
    seed = seed * 214013u + 2531011u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return out;
}

uint32_t Adler(const Bytes& b) {
  // The inner call returns Adler-32's starting value, 1. The sum of no bytes is therefore 1 here,
  // while the sync stores 0 for a missing or empty file, so tests for those compare with a literal
  // 0.
  return static_cast<uint32_t>(adler32(adler32(0L, Z_NULL, 0), b.data(), static_cast<uInt>(b.size())));
}

Bytes IgnoreRecord(const char* name, uint32_t serial) {
  // A record is 34 bytes: the name padded with zeros to 30, then the serial with its low byte
  // first, so 0x01020304 ends as 04 03 02 01. The copy has no bound of its own, so a name must not
  // be longer than 30 characters.
  Bytes r(30, 0);
  std::memcpy(r.data(), name, std::strlen(name));
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(serial >> (8 * i)));
  return r;
}

// The state under test is global: the clock pointer, g_Config, the world flag and the sync's own
// sums. SetUp and TearDown therefore have to set and undo each piece, or one test would leak into
// the next. GoogleTest makes a new fixture object per test, so sandbox_ exists before SetUp and
// until after TearDown.
class ConfigSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    login_test::ResetLoginState();
    savedClock_ = g_ClockFn;
    // Starting well above zero keeps a recorded check time distinct from the 0 that a finished
    // logout leaves in LastCheckTick.
    g_now = 1'000'000;
    g_ClockFn = &FakeNow;
    CConfigSync::Reset();
    SetUsesServerFiles(true);
    InWorldFlag = true;
    // The shard and character names also form the character's own folder,
    // Desktop/tester/Shard/Hero, which one test fills to show that it is left out.
    SetCurrentShardName("Shard");
    std::snprintf(g_Config.playerName, sizeof g_Config.playerName, "Hero");
    // Diagnostic messages show what is built.
    g_Config.runtimeDebugMsg = true;
    ClearCalls();  testsupport::ClearShownMessages();
  }
  void TearDown() override {
    CConfigSync::Reset();
    SetUsesServerFiles(false);
    InWorldFlag = false;
    SetCurrentShardName("");
    g_Config.runtimeDebugMsg = false;
    // The pointer is global, so without this later tests in the same process would go on reading
    // the frozen clock.
    g_ClockFn = savedClock_;
    login_test::ResetLoginState();
  }

  static std::string Path(const std::string& relative) {
    // The two parts are joined without a separator, so this relies on the root directory ending in
    // a slash.
    return std::string(FileManager::getRootDir()) + relative;
  }
  static void Write(const std::string& relative, const Bytes& bytes) {
    const std::string path = platform::ResolvePath(Path(relative));
    const size_t slash = path.find_last_of('/');
    // An output stream does not create folders, so they are made first. The stream closes on
    // return, which puts the whole content in place before the next Poll reads it.
    platform::MakeDirectories(path.substr(0, slash));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::optional<Bytes> Read(const std::string& relative) {
    // A missing file gives no value and an empty file gives empty Bytes, a difference that several
    // tests depend on.
    return platform::ReadWholeFile(Path(relative), 16u << 20);
  }
  // The kinds whose 0xD0 was built, in order.
  static std::vector<int> BuiltKinds() {
    std::vector<int> kinds;
    // Uploads are recognised by their diagnostic text, so this works only while runtimeDebugMsg is
    // on; with it off the list is empty whatever was built. stoi stops at the full stop, so "File
    // 11." yields 11.
    const std::string prefix = "ShowSystemMessage:33:3:Sending config file packet to server!  File ";
    for (const std::string& c : testsupport::ShownMessages())
      if (c.rfind(prefix, 0) == 0) kinds.push_back(std::stoi(c.substr(prefix.size())));
    return kinds;
  }
  // Calls noted by stand-ins; "LoadMacros" counts the macro reloads since
  // the last ClearCalls.
  static size_t CallCount(const std::string& call) {
    // MacroLoadCount is a running total, so reloads are counted as the distance from the base
    // taken by ClearCalls. Any other name is compared with whole message texts.
    if (call == "LoadMacros") return MacroLoadCount() - loadsBase_;
    size_t n = 0;
    for (const std::string& c : testsupport::ShownMessages()) n += c == call;
    return n;
  }
  static void ClearCalls() {
    // This moves only the macro base. The recorded messages are a separate list, which is why
    // callers also use ClearShownMessages.
    loadsBase_ = MacroLoadCount();
  }
  static inline uint32_t loadsBase_ = 0;
  static void Push(uint8_t kind, const Bytes& file) {
    // The file is compressed and wrapped as a packet, then put in the form the handler expects.
    // PushRaw skips the compression, so its data can be damaged or empty.
    HandleConfigFilePacket(shard::AsHandledPacket(shard::ConfigFilePush(kind, file)));
  }
  static void PushRaw(uint8_t kind, const Bytes& data) {
    HandleConfigFilePacket(shard::AsHandledPacket(shard::ConfigFilePacketRaw(kind, data)));
  }

  login_test::ConfigSandbox sandbox_;
  ClockFn savedClock_ = nullptr;
};

TEST_F(ConfigSyncTest, MissingAndEmptyFilesSumZeroAndAnEmptyFileIsNoChange) {
  testsupport::PrepareShownMessages();
  // After a reset the stored sums are 0, and a missing file also sums to 0, so even a forced check
  // sees no change.
  CConfigSync::Poll(1);
  EXPECT_TRUE(BuiltKinds().empty());
  Write("ignore.lst", {});
  Write("Desktop/common/macros.txt", {});
  CConfigSync::Poll(1);
  EXPECT_TRUE(BuiltKinds().empty());
  EXPECT_EQ(CConfigSync::StoredSum(0), 0u);

  const Bytes list = IgnoreRecord("Pest", 7);
  Write("ignore.lst", list);
  CConfigSync::Poll(1);
  EXPECT_EQ(BuiltKinds(), std::vector<int>{0});
  EXPECT_EQ(CConfigSync::StoredSum(0), Adler(list));
  // Removed again: a change to sum 0, sent as an empty file.
  ClearCalls();  testsupport::ClearShownMessages();
  platform::RemoveFile(Path("ignore.lst"));
  CConfigSync::Poll(1);
  // The file is gone, yet its kind is built once more: going from a real sum to 0 counts as a
  // change like any other.
  EXPECT_EQ(BuiltKinds(), std::vector<int>{0});
  EXPECT_EQ(CConfigSync::StoredSum(0), 0u);
}

TEST_F(ConfigSyncTest, OutsideTheWorldNothingHappensAndTheClockRunsOn) {
  testsupport::PrepareShownMessages();
  CConfigSync::Poll(1);
  const uint32_t checked = CConfigSync::LastCheckTick();
  EXPECT_EQ(checked, 1'000'000u);
  Write("Desktop/common/macros.txt", Text("macro"));
  InWorldFlag = false;
  // The clock reaches 1,400,000, which is 100,000 past the limit, yet neither the plain calls nor
  // the forced one may check anything. The last check time must stay as it was, so that the time
  // spent outside still counts on return.
  g_now += 400'000;
  CConfigSync::Poll(0);
  CConfigSync::Poll(0);
  CConfigSync::Poll(1);
  EXPECT_TRUE(BuiltKinds().empty());
  EXPECT_FALSE(CConfigSync::IsDue());
  EXPECT_EQ(CConfigSync::LastCheckTick(), checked);

  // Back in the world the five minutes have long passed.
  InWorldFlag = true;
  // An unforced check takes two calls: the first only marks it due, and the second does the work.
  CConfigSync::Poll(0);
  EXPECT_TRUE(CConfigSync::IsDue());
  EXPECT_TRUE(BuiltKinds().empty());
  CConfigSync::Poll(0);
  EXPECT_EQ(BuiltKinds(), std::vector<int>{11});
}

TEST_F(ConfigSyncTest, UnforcedChecksAreDueAfterFiveMinutesAndReloadForcedOnesAtOnce) {
  testsupport::PrepareShownMessages();
  CConfigSync::Poll(1);  // at 1,000,000
  Write("Desktop/common/macros.txt", Text("first"));
  // Exactly 300,000 after the last check is not yet due; the elapsed time has to exceed the limit,
  // which the next tick does.
  g_now += 300'000;
  CConfigSync::Poll(0);
  EXPECT_FALSE(CConfigSync::IsDue());
  g_now += 1;
  CConfigSync::Poll(0);
  EXPECT_TRUE(CConfigSync::IsDue());
  EXPECT_TRUE(BuiltKinds().empty());  // the check runs on the next call
  CConfigSync::Poll(0);
  EXPECT_EQ(BuiltKinds(), std::vector<int>{11});
  EXPECT_EQ(CallCount("LoadMacros"), 1u);  // unforced: reloaded
  EXPECT_FALSE(CConfigSync::IsDue());
  // The new interval starts when the check runs, at 1,000,000 + 300,001.
  EXPECT_EQ(CConfigSync::LastCheckTick(), 1'300'001u);

  // Forced: at once, and nothing is reloaded.
  ClearCalls();  testsupport::ClearShownMessages();
  Write("Desktop/common/macros.txt", Text("second"));
  CConfigSync::Poll(1);
  EXPECT_EQ(BuiltKinds(), std::vector<int>{11});
  EXPECT_EQ(CallCount("LoadMacros"), 0u);
  // Unchanged: nothing more.
  ClearCalls();  testsupport::ClearShownMessages();
  CConfigSync::Poll(1);
  EXPECT_TRUE(BuiltKinds().empty());
}

TEST_F(ConfigSyncTest, EveryExchangedFileIsSummedAndTheOthersNever) {
  testsupport::PrepareShownMessages();
  // Putting each file's name in its text gives the files different contents, so none can pass for
  // another or for an empty file.
  for (const char* name : {"ignore.lst", "vlbscene.lst", "Desktop/common/vl.cfg",
                           "Desktop/common/chardata.mul", "Desktop/common/skillgrp.mul",
                           "Desktop/common/desktop.vls", "Desktop/common/macros.txt"})
    Write(name, Text(std::string("contents of ") + name));
  // The character's own folder is not exchanged in this mode.
  Write("Desktop/tester/Shard/Hero/macros.txt", Text("own"));
  CConfigSync::Poll(1);
  // Kinds come out in ascending order: the two word lists as 0 and 1, then the files under
  // Desktop/common as the odd kinds from 3 to 11. The even kinds from 2 to 10 keep sum 0.
  EXPECT_EQ(BuiltKinds(), (std::vector<int>{0, 1, 3, 5, 7, 9, 11}));
  for (int kind : {2, 4, 6, 8, 10}) EXPECT_EQ(CConfigSync::StoredSum(kind), 0u) << kind;
}

TEST_F(ConfigSyncTest, WithTheModeOffNothingIsReceivedOrBuilt) {
  testsupport::PrepareShownMessages();
  SetUsesServerFiles(false);
  Push(11, Text("pushed"));
  EXPECT_FALSE(Read("Desktop/common/macros.txt").has_value());
  EXPECT_EQ(CallCount("LoadMacros"), 0u);
  PacketBuffer upload, logout;
  // Both builders check the mode before they begin the buffer, so a refusal leaves nothing half
  // written that could be sent.
  EXPECT_FALSE(BuildConfigFilePacket(upload, 11, Text("x")));
  EXPECT_FALSE(upload.Begun());
  EXPECT_FALSE(BuildLogoutRequest(logout));
  EXPECT_FALSE(logout.Begun());
  Write("Desktop/common/macros.txt", Text("local"));
  // Even a forced check does nothing here: the file has content, but its stored sum stays 0.
  CConfigSync::Poll(1);
  EXPECT_EQ(CConfigSync::StoredSum(11), 0u);
  EXPECT_FALSE(CConfigSync::BeginLogout(std::nullopt));
}

TEST_F(ConfigSyncTest, PacketsAndTheirDiagnosticTexts) {
  testsupport::PrepareShownMessages();
  PacketBuffer upload;
  // The builder takes the data as it is, so any compression has to happen before this call. The
  // length counts the whole packet, high byte first: 1 for the id, 2 for the length, 1 for the
  // kind and 3 for the data make 7.
  ASSERT_TRUE(BuildConfigFilePacket(upload, 5, Bytes{1, 2, 3}));
  Bytes wire(16);
  wire.resize(upload.CopyForWire(wire));
  EXPECT_EQ(wire, (Bytes{0xD0, 0, 7, 5, 1, 2, 3}));
  PacketBuffer logout;
  ASSERT_TRUE(BuildLogoutRequest(logout));
  EXPECT_EQ(Bytes(logout.Bytes().begin(), logout.Bytes().end()), (Bytes{0xD1, 1}));
  // Kind 12 names no file, but its arrival is still announced, so the text comes before the kind
  // is judged.
  Push(12, {});
  HandleLogoutOkPacket(shard::LogoutOk());
  // The logout has already run by now, and the text expected here shows that it leaves the
  // server-files mode on.
  CConfigSync::ReportServerFilesMode();
  SetUsesServerFiles(false);
  CConfigSync::ReportServerFilesMode();
  // The logout's own steps come between the texts; the login screen is its
  // last visible one.
  EXPECT_TRUE((LoginScreen.Get() != nullptr));
  // Steps of the logout may record other calls in the same list, so only the system messages are
  // compared, in their order.
  std::vector<std::string> texts;
  for (const std::string& call : testsupport::ShownMessages())
    if (call.rfind("ShowSystemMessage", 0) == 0) texts.push_back(call);
  EXPECT_EQ(texts, (std::vector<std::string>{
                                "ShowSystemMessage:33:3:Sending config file packet to server!  File 5.",
                                "ShowSystemMessage:33:3:Sending Logout OK packet!",
                                "ShowSystemMessage:33:3:Got config file packet from server!  File 12.",
                                "ShowSystemMessage:33:3:Got Logout OK packet!",
                                "ShowSystemMessage:33:3:Client WILL use server config files!",
                                "ShowSystemMessage:33:3:Client WILL NOT use server config files!",
                            }));
  // "RuntimeDebugMsg" off: the same without a word.
  ClearCalls();  testsupport::ClearShownMessages();
  g_Config.runtimeDebugMsg = false;
  SetUsesServerFiles(true);
  PacketBuffer quiet;
  // The flag governs the text and not the result: the packet is still built, even for a file with
  // no bytes.
  EXPECT_TRUE(BuildConfigFilePacket(quiet, 5, {}));
  CConfigSync::ReportServerFilesMode();
}

TEST_F(ConfigSyncTest, PushesLandWhereTheirLoadersReadThem) {
  struct Case {
    uint8_t kind;
    const char* file;    // where it lands; null when ignored
    const char* reload;  // the loader call recorded; "" for none
  } cases[] = {
      {2, nullptr, ""},
      {4, nullptr, ""},
      {6, nullptr, ""},
      {8, nullptr, ""},
      {10, nullptr, ""},
      {12, nullptr, ""},
      {200, nullptr, ""},
      {7, "Desktop/common/skillgrp.mul", ""},
      {9, "Desktop/common/desktop.vls", ""},
      {11, "Desktop/common/macros.txt", "LoadMacros"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ClearCalls();  testsupport::ClearShownMessages();
    g_Config.runtimeDebugMsg = false;
    const Bytes file = Text("pushed " + std::to_string(c.kind));
    // Giving each push its own time proves that this push, and not an earlier one, set the last
    // check time. That holds for ignored kinds too.
    g_now += 10;
    Push(c.kind, file);
    EXPECT_EQ(CConfigSync::LastCheckTick(), g_now.load());
    if (c.file == nullptr) {
      continue;
    }
    EXPECT_EQ(Read(c.file), file);
    // The sum kept is that of the inflated file, so the next check finds no difference and does
    // not send the same bytes back.
    EXPECT_EQ(CConfigSync::StoredSum(c.kind), Adler(file));
    EXPECT_EQ(CallCount("LoadMacros"), *c.reload ? 1u : 0u);
  }
  // The skill groups were read back from the pushed file: its first word
  // is a count far above twelve, which the reader holds at twelve.
  EXPECT_EQ(g_SkillGroups.count, 12);
  // The skill groups are global and now hold whatever the pushed text happened to mean, so the
  // defaults are put back.
  ResetSkillGroupDefaults();
  // No file was made for the ignored kinds: not the shared copies of the
  // even kinds, not a catch-all file.
  for (const char* name : {"IGRerror.txt", "Desktop/common/vl.cfg", "Desktop/common/chardata.mul"})
    EXPECT_FALSE(platform::FileExists(Path(name))) << name;
}

TEST_F(ConfigSyncTest, PushedCharacterDataIsWrittenAndReloaded) {
  // Kind 4 is ignored, so it must not create the shared file that belongs to kind 5.
  Push(4, Text("ignored"));
  EXPECT_FALSE(platform::FileExists(Path("Desktop/common/chardata.mul")));
  Bytes data = {' ', 'v', 'e', 'r', ' ', '1', '\n'};
  // After the 7-byte version line come twelve 16-bit values, low byte first, from 100 to 111. The
  // first lands in speech slot 0 and the last in emote slot 5, so checking those two covers both
  // ends of the table.
  for (int i = 0; i < 12; ++i) {
    data.push_back(static_cast<uint8_t>(100 + i));
    data.push_back(0);
  }
  Push(5, data);
  EXPECT_EQ(Read("Desktop/common/chardata.mul"), data);
  EXPECT_EQ(g_SlotSpeechHues[0], 100);
  EXPECT_EQ(g_SlotEmoteHues[5], 111);
}

TEST_F(ConfigSyncTest, WordListsLandWhereTheFileManagerFindsThem) {
  // Kinds 0 and 1 go to the data root when no copy exists yet...
  Push(0, IgnoreRecord("Pest", 0x01020304));
  EXPECT_TRUE(platform::FileExists(Path("ignore.lst")));
  EXPECT_EQ(g_IgnoreCount, 1);
  EXPECT_EQ(g_IgnoreList[0].serial, 0x01020304u);
  EXPECT_TRUE(IsIgnored(0x01020304));

  // ...and to the file the file manager opens for the name otherwise.
  testsupport::TempDir extra;
  FileManager::addSearchPath((extra.Path() + "/").c_str());
  {
    std::ofstream out(extra.File("vlbscene.lst"), std::ios::binary);
    out << "old";
  }
  // The file manager itself is asked which copy it opens, so the expected path follows its search
  // order and is not assumed. The path is read before the stream is closed because it is looked up
  // by the stream.
  std::FILE* f = FileManager::openFile("vlbscene.lst", "rb");
  ASSERT_NE(f, nullptr);
  const std::string opened = FileManager::getStreamPath(f);
  FileManager::closeFile(f);
  EXPECT_EQ(CConfigSync::FilePath(1), opened);
  Bytes words;
  // The list holds 16-bit units, each scrambled, line end included, and stored low byte first. The
  // file must later equal these bytes, which shows that a push is written as received and not
  // unscrambled on disk.
  for (char16_t unit : std::u16string(u"word\n")) {
    const char16_t s = ScrambleUnit(unit);
    words.push_back(static_cast<uint8_t>(s & 0xFF));
    words.push_back(static_cast<uint8_t>(s >> 8));
  }
  Push(1, words);
  EXPECT_EQ(platform::ReadWholeFile(opened, 1024), words);
  EXPECT_FALSE(platform::FileExists(Path("vlbscene.lst")));
}

TEST_F(ConfigSyncTest, APushedConfigurationSetsNoServerPathOrJournal) {
  login_test::AddTestLoginServer(0x7F000001, 2593);
  const int32_t servers = g_Config.loginServerCount;
  Push(3, Text("EditServer=10.0.0.9,2593\r\n"
               "JournalSaveFile=/tmp/elsewhere.txt\r\n"
               "LoginServer=10.6.6.6,7777\r\n"
               "ChatSpaceWidth=9\r\n"));
  EXPECT_TRUE(platform::FileExists(Path("Desktop/common/vl.cfg")));
  // This also proves that the pushed file was really loaded. Without it, the unchanged server and
  // journal settings below could simply mean that nothing had been read.
  EXPECT_EQ(g_Config.chatSpaceWidth, 9);  // a cosmetic key applies
  EXPECT_FALSE(g_Config.hasEditServer);
  EXPECT_FALSE(IsDirectServerMode());
  EXPECT_STREQ(g_Config.journalSaveFile, "");
  EXPECT_EQ(g_Config.loginServerCount, servers);
  EXPECT_EQ(g_Config.loginServers[0].address, 0x7F000001u);
}

TEST_F(ConfigSyncTest, AFailedPushKeepsTheOldFileByteForByte) {
  testsupport::PrepareShownMessages();
  const Bytes old = Text("the player's own macros");
  // Each inflates to more than the cap, or not at all.
  const Bytes tooBig = shard::Compressed(Bytes(CConfigSync::kMaxInflateBytes + 1, 'm'));
  // Half of the compressed stream is a valid beginning with no end, so the inflater may produce
  // some output before it runs out of input. That partial output must not reach the file.
  Bytes cut = shard::Compressed(Text(std::string(3000, 'x') + "tail"));
  cut.resize(cut.size() / 2);
  Bytes badSum = shard::Compressed(Text("good bytes"));
  // The last byte belongs to the Adler-32 value that ends a zlib stream. The data before it still
  // inflates fully, so the push can be refused only by waiting for that final check.
  badSum.back() ^= 0xFF;
  const struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"not zlib", Text("plain text, not compressed")},
      {"cut short", cut},
      {"wrong check value", badSum},
      {"past the cap", tooBig},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old file is written again for each case, so one case cannot hide the result of another.
    Write("Desktop/common/macros.txt", old);
    ClearCalls();  testsupport::ClearShownMessages();
    g_Config.runtimeDebugMsg = false;
    PushRaw(11, c.data);
    EXPECT_EQ(Read("Desktop/common/macros.txt"), old);
    EXPECT_EQ(CallCount("LoadMacros"), 0u);
    EXPECT_NE(std::string(LastReportText()).find("does not inflate"), std::string::npos);
  }
  // A file larger than the first buffer but below the cap inflates.
  const Bytes large = Noise(30'000, 5);
  Push(11, large);
  EXPECT_EQ(Read("Desktop/common/macros.txt"), large);
  // An empty packet gives an empty file.
  PushRaw(11, {});
  EXPECT_EQ(Read("Desktop/common/macros.txt"), Bytes{});
}

TEST_F(ConfigSyncTest, AnUnwritableFolderKeepsTheOldFileAndReloadsNothing) {
  testsupport::PrepareShownMessages();
  const Bytes old = Text("kept");
  Write("Desktop/common/macros.txt", old);
  // Every temporary name beside the file is taken, so no new file can be
  // made there (this holds for a privileged user too).
  const std::string target = platform::ResolvePath(Path("Desktop/common/macros.txt"));
  // The name pattern and the count of 100 have to match what the file writer tries. If they
  // differed, it would find a free name and the push would succeed.
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(platform::MakeDirectories(target + ".tmp" + std::to_string(::getpid()) + "-" +
                                          std::to_string(i)));
  g_Config.runtimeDebugMsg = false;
  Push(11, Text("new"));
  EXPECT_EQ(Read("Desktop/common/macros.txt"), old);
  EXPECT_EQ(CallCount("LoadMacros"), 0u);
  EXPECT_NE(std::string(LastReportText()).find("could not be written"), std::string::npos);
  // The sum is stored only once the file is in place, so a failed write is not remembered as if
  // the new content were on disk.
  EXPECT_EQ(CConfigSync::StoredSum(11), 0u);
}

TEST_F(ConfigSyncTest, WithTheSyncChoiceSetAPushGoesStraightBack) {
  testsupport::PrepareShownMessages();
  // With the choice at 1, receiving a file is enough to build an upload of the same kind, with no
  // check in between.
  CConfigSync::SetSyncChoice(1);
  Push(9, Text("layout"));
  EXPECT_EQ(BuiltKinds(), std::vector<int>{9});
  // A check clears the choice.
  CConfigSync::Poll(1);
  EXPECT_EQ(CConfigSync::GetSyncChoice(), 0);
  ClearCalls();  testsupport::ClearShownMessages();
  // The text differs from the first push, so the missing upload comes from the cleared choice and
  // not from an unchanged file.
  Push(9, Text("layout 2"));
  EXPECT_TRUE(BuiltKinds().empty());
}

TEST_F(ConfigSyncTest, AnUploadPastTheServersLimitIsReportedOnceAndNotSentAgain) {
  testsupport::PrepareShownMessages();
  // Noise keeps its size through compression, so this upload exceeds the limit while the short
  // layout file is still built.
  Write("Desktop/common/macros.txt", Noise(8192, 1));
  Write("Desktop/common/desktop.vls", Text("small"));
  CConfigSync::Poll(1);
  EXPECT_EQ(BuiltKinds(), std::vector<int>{9});
  EXPECT_NE(std::string(LastReportText()).find("not kept on the server"), std::string::npos);
  EXPECT_NE(std::string(LastReportText()).find("macros.txt"), std::string::npos);

  // The marker replaces the last report, so finding it still there later shows that nothing new
  // was reported.
  ReportPrint("marker");
  ClearCalls();  testsupport::ClearShownMessages();
  CConfigSync::Poll(1);  // unchanged: not tried again
  EXPECT_TRUE(BuiltKinds().empty());
  // The size is the same but the bytes differ, so the sum changes and the upload is tried afresh.
  Write("Desktop/common/macros.txt", Noise(8192, 2));
  CConfigSync::Poll(1);  // changed, still too large: tried, not reported again
  EXPECT_TRUE(BuiltKinds().empty());
  EXPECT_STREQ(LastReportText(), "marker");

  // A file past the read cap is not exchanged at all, and said so once.
  Write("Desktop/common/skillgrp.mul", Bytes(CConfigSync::kMaxFileBytes + 1, 0));
  CConfigSync::Poll(1);
  EXPECT_TRUE(BuiltKinds().empty());
  EXPECT_NE(std::string(LastReportText()).find("skillgrp.mul"), std::string::npos);
  ReportPrint("marker");
  CConfigSync::Poll(1);
  EXPECT_STREQ(LastReportText(), "marker");
}

TEST_F(ConfigSyncTest, AConfigFilePacketWithoutItsKindIsIgnored) {
  const Bytes bare = {0xD0, 3, 0};  // the handler's form: length 3, host order
  Bytes handled = bare;
  // Storing the length through the helper puts it in the machine's own byte order. With a length
  // of 3 the packet ends before the kind byte at offset 3, so the handler has to check the length
  // before reading it.
  StoreHostU16(handled.data() + 1, 3);
  HandleConfigFilePacket(handled);
  // The data is the rest of the packet, no more: bytes past the length are
  // not part of it.
  Bytes packet = shard::AsHandledPacket(shard::ConfigFilePush(9, Text("exact")));
  packet.push_back(0xEE);
  HandleConfigFilePacket(packet);
  EXPECT_EQ(Read("Desktop/common/desktop.vls"), Text("exact"));
}

TEST_F(ConfigSyncTest, TheLogoutAnswerClearsTheStateThenReturnsToTheLoginScreen) {
  // The choice is set and the check made due beforehand, so that the values seen after the answer
  // prove a reset and not merely an untouched start.
  CConfigSync::SetSyncChoice(1);
  g_now += 400'000;
  CConfigSync::Poll(0);
  EXPECT_TRUE(CConfigSync::IsDue());
  g_Config.runtimeDebugMsg = false;
  HandleLogoutOkPacket(shard::LogoutOk());
  EXPECT_FALSE(CConfigSync::IsDue());
  EXPECT_EQ(CConfigSync::LastCheckTick(), 0u);
  EXPECT_EQ(CConfigSync::GetSyncChoice(), 0);
  // The logout ran to the login screen.
  EXPECT_TRUE((LoginScreen.Get() != nullptr));
}

TEST_F(ConfigSyncTest, WithTheQuittingRequestTheLogoutAnswerQuits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The request is optional and 0 counts as one; only nullopt means that none is set.
  CConfigSync::SetQuittingRequest(0);
  // The exit happens in a child process, which the "threadsafe" style starts by running the test
  // binary again up to this point. The parent's request is therefore still set afterwards and has
  // to be cleared by hand.
  EXPECT_EXIT(HandleLogoutOkPacket(shard::LogoutOk()), ::testing::ExitedWithCode(0), "");
  CConfigSync::SetQuittingRequest(std::nullopt);
}

TEST(ConfigFileInflate, EmptyGivesEmptyAndTheCapHolds) {
  EXPECT_EQ(InflateConfigFile({}), Bytes{});
  // The cap is inclusive: exactly kMaxInflateBytes still inflates, and one byte more gives no
  // value at all, not a shortened file.
  const Bytes exact(CConfigSync::kMaxInflateBytes, 'a');
  EXPECT_EQ(InflateConfigFile(shard::Compressed(exact)), exact);
  EXPECT_FALSE(InflateConfigFile(shard::Compressed(Bytes(CConfigSync::kMaxInflateBytes + 1, 'a'))));
  // 0x78 is a usual first byte of a zlib header, so this input starts correctly and then stops.
  // Unlike empty input, it counts as a failure.
  EXPECT_FALSE(InflateConfigFile(Bytes{0x78}));
}

}  // namespace
