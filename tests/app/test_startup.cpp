// Start-up order, the exit list, and the refusals of a second client.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/config.h"
#include "core/data_files.h"
#include "core/options.h"
#include "core/session.h"
#include "frontend/front_end.h"
#include "frontend/splash.h"
#include "handlers/game_connection.h"
#include "tools/desktop.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "app/startup.h"
#include "platform/display.h"
#include "platform/named_objects.h"
#include "services/translation.h"
#include "tests/support/data_writers.h"
#include "tests/support/startup_data.h"
#include "tests/support/process_helpers.h"

namespace {

// Runs the client's real WinMain in child processes and judges each run by its exit status and
// what it prints to stderr, because globals changed in a child stay unseen by the parent. An
// observer receives start-up steps and exit-list entries, and either records them or acts when a
// chosen step arrives. A quit message is queued before WinMain, so a start that gets as far as the
// frame loop also ends. The fixture supplies the data files and a directory for named objects,
// with which the refusal tests stage a competing client.
std::vector<std::string> g_Steps;
std::vector<std::string> g_Destroyed;
bool g_ExitingBeforeSecondDestroyer = false;

// Any event other than "step" counts as an exit-list entry. IsExiting() is sampled when the second
// entry arrives, that is when exactly one name is already stored, so the flag must be up by then.
void Record(const char* event, const char* name) {
  if (std::string(event) == "step") {
    g_Steps.push_back(name);
  } else {
    if (g_Destroyed.size() == 1) g_ExitingBeforeSecondDestroyer = IsExiting();
    g_Destroyed.push_back(name);
  }
}

// Compared as a whole vector, so an added, missing, repeated or moved step fails the test; a
// deliberate change to the start-up order has to be made here too.
const std::vector<std::string> kExpectedSteps = {
    "ApplyPendingPatch", "InitReportLog", "FindClientWindow", "GetParentProcessName",
    "InitTerrainModule", "FileManager::init", "BuildSpellTable", "InitCursors",
    "LoadPalette", "ClearCellGrid", "InitRoofState", "ResetJournal", "InitWorldCenter",
    "CreateIgrSessionMutex", "LoadHues", "InitAsciiFonts", "InitCacheFilePath",
    "OpenAllDataFiles", "InitWorldObjects", "LoadBodyConversions", "LoadEquipConversions",
    "LoadDefRemapTables", "InitGumpSystem", "InitCom", "InitClientSession",
    "InitSoundDefaults", "InitPathfinder", "ClearAbilityMobileList", "InitWeather",
    "LoadAnimData", "LoadLightData", "CMobTypeTable::Load", "InitHelp",
    "CheckSingleInstance", "CheckColourDepth", "CreateMultiPreview", "LoadWordLists",
    "BuildCursorImages", "CreatePlayerObject", "LoadSkillNames", "CreateMainWindow",
    "InitSound", "CWinsockInit", "InitLanguages", "CreateMessengerSocket",
    "LoadAcceleratorTable", "CreateWorldView", "CreateMainConnection", "ReadFeatureFlags",
    "ShowSplash", "RunFrameLoop", "Shutdown"};

// Largely mirrors the start: InitReportLog comes early and CloseReportLog last, InitTerrainModule
// is followed by much else and ShutdownTerrainModule is next to last. SetExitingFlag leads so that
// the later entries run with the flag set.
const std::vector<std::string> kExpectedExitList = {
    "SetExitingFlag", "CloseMainConnectionAtExit", "ShutdownLanguages", "KillCursorTimer",
    "CloseInstanceMapping", "FreeMobTypeTable", "FreeLightData", "FreeAnimData",
    "ShutdownWeather", "ReleaseUnicodeFonts", "ShutdownPathfinder", "ShutdownMusic",
    "ReleaseSound", "ShutdownClientSession", "ShutdownCom", "ShutdownGumpSystem",
    "FreeDefRemapTables", "FreeTileData", "ShutdownDataFiles", "ShutdownAsciiFonts",
    "FreeJournal", "FreePalette", "FreeCursors", "FileManager::shutdown",
    "ShutdownTerrainModule", "CloseReportLog"};

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += s + " ";
  return out;
}

// Runs last at exit (registered before anything else) and turns the
// recorded order into the exit code.
void CheckRecordedOrder() {
  // The vectors read here were constructed before main, so they outlive this handler: static
  // destructors and atexit handlers run in reverse order of construction and registration.
  bool ok = true;
  if (g_Steps != kExpectedSteps) {
    std::fprintf(stderr, "steps: %s\n", Join(g_Steps).c_str());
    ok = false;
  }
  if (g_Destroyed != kExpectedExitList) {
    std::fprintf(stderr, "exit list: %s\n", Join(g_Destroyed).c_str());
    ok = false;
  }
  // Checked apart from the order, since the right names in the right order would not show that the
  // flag was really set.
  if (!g_ExitingBeforeSecondDestroyer) {
    std::fprintf(stderr, "exiting flag not set first\n");
    ok = false;
  }
  std::fprintf(stderr, ok ? "order ok\n" : "order wrong\n");
  // Replaces the status that the exit began with: 0 for a correct order, 3 for a wrong one. A
  // handler may not call std::exit again, hence _Exit, and stderr is unbuffered, so the text above
  // is already out.
  std::_Exit(ok ? 0 : 3);
}

// Must follow InitDisplay and precede WinMain: the message then waits in the queue for the frame
// loop, which would otherwise have nothing to end it.
void PostQuit() {
  platform::Message quit;
  quit.kind = platform::kMsgQuit;
  platform::GetDisplay().PostMessage(quit);
}

// Runs the client headless on a data directory holding the required files.
[[noreturn]] void RunClient(const std::string& dataDir, int depth = 32) {
  platform::InitDisplay(true);
  // Set before WinMain because the colour depth is checked during start-up.
  platform::GetHeadlessDisplay()->SetDesktopBitsPerPixel(depth);
  PostQuit();
  std::string line = "--headless -r " + dataDir;
  const int code = WinMain(nullptr, nullptr, line.data(), 1);
  // std::exit, not _Exit, so that atexit handlers such as CheckRecordedOrder still run. WinMain's
  // result becomes the status that the tests compare.
  std::exit(code);
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In this style the child starts the test binary afresh and runs the test again up to its
    // EXPECT_EXIT. SetUp and the lines before the death test therefore run in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Keeps the names held here apart from those of a client or another test running on the same
    // machine, which could otherwise cause a refusal.
    platform::SetNamedObjectDirectory(locks_.Path());
    ASSERT_TRUE(testsupport::WriteStartupData(data_.Path()));
  }
  // The directory setting is global to the process, while locks_ goes away with the fixture.
  void TearDown() override { platform::SetNamedObjectDirectory(""); }
  testsupport::TempDir locks_;
  testsupport::TempDir data_;
};

TEST_F(StartupTest, RunsEveryStepInOrderAndTheExitListInReverse) {
  // The check is registered before WinMain can register anything, and handlers run last in, first
  // out, so it sees the complete exit list.
  EXPECT_EXIT(
      {
        std::atexit(CheckRecordedOrder);
        SetStartupObserver(Record);
        RunClient(data_.Path());
      },
      ::testing::ExitedWithCode(0), "order ok");
}

// Exit codes 5 and 6 tell a failed set-up from a client failure. The change of directory comes
// first because entitled.def is then written by its bare name.
[[noreturn]] void RunClientAndPrintFeatureFlags(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) std::_Exit(5);
  if (!testsupport::WriteStartupData(dir)) std::_Exit(6);
  FILE* f = std::fopen("entitled.def", "wb");
  // Low byte first: 0x40 + (0x01 << 8) = 0x140, printed by %x as "140". Read the other way round
  // it would be 0x4001.
  const unsigned char bytes[] = {0x40, 0x01};
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  platform::InitDisplay(true);
  PostQuit();
  std::string line = "-r " + dir;
  WinMain(nullptr, nullptr, line.data(), 1);
  std::fprintf(stderr, "flags=%x\n", GetClientFeatureFlags());
  // WinMain's result is ignored and exit handlers are skipped; the printed word alone decides the
  // test.
  std::_Exit(0);
}

TEST_F(StartupTest, FeatureWordComesFromEntitledDefLowByteFirst) {
  EXPECT_EXIT(RunClientAndPrintFeatureFlags(data_.Path()), ::testing::ExitedWithCode(0),
              "flags=140");
}

struct Refusal {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* label;
  const char* heldObject;
  platform::NamedHold hold;
  int exitCode;
  // A regular expression searched for in stderr, which is why the full stops in the table are
  // escaped.
  const char* message;
};

class SecondClientTest : public StartupTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SecondClientTest, IsRefusedWithItsMessageAndCode) {
  const Refusal& r = GetParam();
  testsupport::ObjectHolder holder(r.heldObject, r.hold);
  // The name must be held before the client starts, or the client could get past the check and end
  // normally.
  ASSERT_TRUE(holder.Ready());
  EXPECT_EXIT(RunClient(data_.Path()), ::testing::ExitedWithCode(r.exitCode), r.message);
}

// The window case expects 0, the same status as a normal run, so there the message is what proves
// the refusal. The last argument names the cases, as in IsRefusedWithItsMessageAndCode/Patcher.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SecondClientTest,
    ::testing::Values(
        // A running client's window: refused through the exit list, code 0.
        Refusal{"ClientWindow", "window-Veltra Online", platform::NamedHold::Exclusive, 0,
                "Another copy of VL is already running!"},
        // A client that has not made its window yet holds the report mutex.
        Refusal{"ReportMutex", "report", platform::NamedHold::Shared, 1,
                "Another instance of VL is already running\\."},
        // Only the instance mapping is held.
        Refusal{"InstanceMapping", "VlClientApp", platform::NamedHold::Exclusive, 1,
                "Another instance of VL is already running\\."},
        Refusal{"Patcher", "VlPatchApp", platform::NamedHold::Exclusive, 1,
                "An instance of VL Patch is already running\\."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

// Ctrl+C while the second-instance box is shown ends the client with the
// refusal's exit code, as if the box had been dismissed.
TEST_F(StartupTest, CtrlCWhileTheRefusalBoxIsShownEndsTheClient) {
  testsupport::ObjectHolder holder("VlClientApp", platform::NamedHold::Exclusive);
  ASSERT_TRUE(holder.Ready());
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  // A plain fork instead of EXPECT_EXIT, because the parent has to send a signal while the client
  // is still running.
  const pid_t client = fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    close(err[0]);
    dup2(err[1], STDERR_FILENO);
    close(err[1]);
    // A fresh start, whatever earlier tests of this process left.
    ShutdownDataFiles();
    FileManager::shutdown();
    platform::InitDisplay(true);
    // Makes the box stay up, so that the signal arrives while it is shown and not after the
    // refusal has run its course.
    platform::GetHeadlessDisplay()->SetMessageBoxesWait(true);
    std::string line = "--headless -r " + data_.Path();
    // If WinMain returns, the child ends with 10 or 11. The expected 1 can thus come only from the
    // client ending the process itself.
    std::_Exit(WinMain(nullptr, nullptr, line.data(), 1) == 0 ? 10 : 11);
  }
  // With the parent's copy of the write end open, read would not report end of file after the
  // client ends.
  close(err[1]);
  // A failed ASSERT returns from the test at once; the destructor still collects the child on that
  // path.
  struct Reaper {
    pid_t pid;
    ~Reaper() { testsupport::WaitForExit(pid, 0); }  // kills it when still running
  } reaper{client};
  // The box is up once its text is printed.
  std::string output;
  const std::string box = "Another instance of VL is already running.";
  // The text may arrive in pieces, so each chunk is appended and the whole output searched again.
  // The loop also ends on end of file, an error or 20 seconds of silence, and the ASSERT after it
  // then reports what was read.
  while (output.find(box) == std::string::npos) {
    pollfd p{err[0], POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    char chunk[256];
    const ssize_t got = read(err[0], chunk, sizeof chunk);
    if (got <= 0) break;
    output.append(chunk, size_t(got));
  }
  ASSERT_NE(output.find(box), std::string::npos) << output;
  testsupport::WaitForChildProcess(client, 10000);
  ASSERT_EQ(kill(client, SIGINT), 0);
  const auto code = testsupport::WaitForExit(client, 20000);
  close(err[0]);
  ASSERT_TRUE(code.has_value()) << "the client did not end";
  // The same code as the InstanceMapping refusal, since the same name is held here.
  EXPECT_EQ(*code, 1);
}

TEST_F(StartupTest, KilledClientDoesNotRefuseTheNextStart) {
  {
    testsupport::ObjectHolder first("VlClientApp", platform::NamedHold::Exclusive);
    ASSERT_TRUE(first.Ready());
    // Shows that the name really was held; without this the start below would prove nothing.
    EXPECT_TRUE(platform::NamedObjectExists("VlClientApp"));
    first.Kill();
  }
  // A client refused over VlClientApp ends with 1, so 0 shows that the dead holder's name no
  // longer counts.
  EXPECT_EXIT(RunClient(data_.Path()), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, DesktopBelowSixteenBitsIsRefused) {
  // 8 bits per pixel instead of RunClient's default of 32.
  EXPECT_EXIT(RunClient(data_.Path(), 8), ::testing::ExitedWithCode(1),
              "Error: Color Mode");
}

// ---- the splash art, the first launch and the focus -----------------------------------

// What the observer saw, printed at exit by the child.
std::string g_Seen;

// Writes the bytes in the order given, so the low byte of the feature word comes first.
void WriteEntitled(const std::string& dir, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen((dir + "/entitled.def").c_str(), "wb");
  if (!f) std::_Exit(6);
  for (uint8_t b : bytes) std::fputc(b, f);
  std::fclose(f);
}

// The working directory is changed so that bare names such as vl.cfg resolve inside dir. The
// status is 0 whatever WinMain returns, so callers must judge by the "seen=" text, which is
// printed after the client has shut down.
[[noreturn]] void RunClientWith(const std::string& dir, StartupObserver observer) {
  if (chdir(dir.c_str()) != 0) std::_Exit(5);
  SetStartupObserver(observer);
  platform::InitDisplay(true);
  PostQuit();
  std::string line = "--headless -r " + dir;
  WinMain(nullptr, nullptr, line.data(), 1);
  std::fprintf(stderr, "seen=%s\n", g_Seen.c_str());
  std::_Exit(0);
}

struct SplashCase {
  std::vector<uint8_t> entitled;  // empty: no file
  // Kept as text because it is pasted into the expected pattern.
  const char* art;
};

class SplashArtTest : public StartupTest, public ::testing::WithParamInterface<SplashCase> {};

TEST_P(SplashArtTest, FollowsTheFeatureWord) {
  const SplashCase& c = GetParam();
  // The child runs this line too, and it is the child's data directory that its client reads.
  if (!c.entitled.empty()) WriteEntitled(data_.Path(), c.entitled);
  EXPECT_EXIT(RunClientWith(data_.Path(),
                            [](const char* event, const char* name) {
                              // RunFrameLoop comes right after ShowSplash in the step order, so
                              // the splash can be looked up at this point.
                              if (std::string(event) != "step" ||
                                  std::string(name) != "RunFrameLoop")
                                return;
                              // Get() yields null when there is no splash, which is reported as
                              // "none" and matches no case.
                              auto* splash = static_cast<CSplashGump*>(ShowSplashTarget.Get());
                              g_Seen = splash ? std::to_string(splash->splashArt) : "none";
                            }),
              ::testing::ExitedWithCode(0), std::string("seen=") + c.art + "\n");
}

// As words these are 0x0040, 0x00C0, 0x01C0 and 0x0100, after the case without a file. The last
// two both give 277, so bit 0x100 decides over 0x40 and 0x80.
INSTANTIATE_TEST_SUITE_P(Cases, SplashArtTest,
                         ::testing::Values(SplashCase{{}, "271"}, SplashCase{{0x40, 0x00}, "272"},
                                           SplashCase{{0xC0, 0x00}, "273"},
                                           SplashCase{{0xC0, 0x01}, "277"},
                                           SplashCase{{0x00, 0x01}, "277"}));

// Runs the client and, when its frame loop begins, `body` (in the child).
void (*g_AtFrameLoop)() = nullptr;
// The observer lambda captures nothing, so body reaches it through g_AtFrameLoop, which must be
// set before the client starts.
[[noreturn]] void RunClientAtFrameLoop(const std::string& dir, void (*body)()) {
  g_AtFrameLoop = body;
  RunClientWith(dir, [](const char* event, const char* name) {
    if (std::string(event) == "step" && std::string(name) == "RunFrameLoop") g_AtFrameLoop();
  });
}

// The splash's end on a first launch writes the fonts, the window size and
// the end of the first launch into vl.cfg.
TEST_F(StartupTest, TheFirstLaunchWritesItsDefaultsOnce) {
  // Each CR and LF is turned into '|', so a line end reads "||" and the file fits on one line. The
  // pattern runs up to the newline printed after g_Seen, so ClientFirstLaunch=no must be the
  // file's last line.
  EXPECT_EXIT(RunClientAtFrameLoop(data_.Path(),
                                   [] {
                                     OnSplashDone(271);
                                     std::string text = testsupport::ReadText("vl.cfg");
                                     for (char& ch : text)
                                       if (ch == '\r' || ch == '\n') ch = '|';
                                     g_Seen = text;
                                   }),
              ::testing::ExitedWithCode(0),
              "seen=.*ChatFontNumber=[0-9]+\\|\\|BarkFontNumber=[0-9]+\\|\\|"
              "GamePlayWindowSize=800x600\\|\\|ClientFirstLaunch=no\\|\\|\n");
}

// The settings the client writes on its own leave translation off: read back
// at the next start they do not turn on the client that hands chat and
// speech to whatever listens on the translation port.
TEST_F(StartupTest, TheSettingsItWritesLeaveTranslationOff) {
  EXPECT_EXIT(RunClientAtFrameLoop(data_.Path(),
                                   [] {
                                     OnSplashDone(271);
                                     SaveGlobalConfig();
                                     const std::string text = testsupport::ReadText("vl.cfg");
                                     // The leading line break makes the match start at the
                                     // beginning of a line, and at + 2 then skips it. With at =
                                     // 100 and the next '\r' at 123, the length is 123 - 100 - 2 =
                                     // 21, exactly "TranslationServer=off".
                                     const size_t at = text.find("\r\nTranslationServer=");
                                     g_Seen = at == std::string::npos
                                                  ? "no line"
                                                  : text.substr(at + 2, text.find('\r', at + 2) -
                                                                            at - 2);
                                     // What the next start does with the file.
                                     LoadConfigFile("vl.cfg", false);
                                     g_Seen += GetTranslationSettings().enabled ? ",enabled"
                                                                                : ",disabled";
                                   }),
              ::testing::ExitedWithCode(0), "seen=TranslationServer=off,disabled\n");
}

TEST_F(StartupTest, TheMainWindowHasTheKeyboardFocusOnceTheSpeechLineExists) {
  // Samples the focus at two neighbouring steps: absent at the CreateWorldView notice and present
  // at the CreateMainConnection notice, so it must be gained between them.
  EXPECT_EXIT(RunClientWith(data_.Path(),
                            [](const char* event, const char* name) {
                              if (std::string(event) != "step") return;
                              const std::string step = name;
                              if (step == "CreateWorldView" || step == "CreateMainConnection")
                                g_Seen += step + "=" +
                                          (platform::GetDisplay().HasKeyboardFocus() ? "1" : "0") +
                                          ",";
                            }),
              ::testing::ExitedWithCode(0), "seen=CreateWorldView=0,CreateMainConnection=1,\n");
}

// ---- each character's own settings across a restart ------------------------------------

struct Played {
  const char* name;
  int32_t chatFont;
};
// The two fonts differ, so a setting shared by both characters would show up as the same number
// twice.
constexpr Played kPlayed[] = {{"Alpha", 5}, {"Beta", 2}};

// Sets account, shard and character together; account and shard are the same for both, leaving the
// character's name as the sole difference.
void Choose(const char* character) {
  std::snprintf(g_Config.acctId, sizeof g_Config.acctId, "acct");
  SetCurrentShardName("Shard");
  std::snprintf(g_CharacterName, sizeof g_CharacterName, "%s", character);
}

// The first run plays each character, changes its chat font and saves its
// desktop as the options window's Apply does; the second run reads each
// character's settings back as the end of a login does.
TEST_F(StartupTest, TwoCharactersOfOneAccountKeepTheirOwnChatFontAcrossARestart) {
  // Both runs must see one data directory, and each run's child runs this
  // test again: the directory is named after the test process, which is the
  // child's parent.
  const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
  // If the test process is 500, it uses its own pid and each child uses its parent's, so all of
  // them arrive at /tmp/vl-restart-500.
  const std::string dir =
      "/tmp/vl-restart-" + std::to_string(child ? ::getppid() : ::getpid());
  // Only the test process prepares the directory. If the children did it too, the second one would
  // wipe what the first had saved.
  if (!child) {
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(std::filesystem::create_directories(dir));
    ASSERT_TRUE(testsupport::WriteStartupData(dir));
  }
  struct Cleanup {
    std::string dir;
    // False in a child, so that leaving the test there cannot delete the directory the other run
    // still needs.
    bool owner;
    ~Cleanup() {
      if (owner) std::filesystem::remove_all(dir);
    }
  } cleanup{dir, !child};
  EXPECT_EXIT(RunClientWith(dir,
                            [](const char* event, const char* name) {
                              if (std::string(event) != "step" ||
                                  std::string(name) != "RunFrameLoop")
                                return;
                              // Both flags are raised just for the saves and lowered before the
                              // client goes on to its frame loop and shutdown.
                              g_LoginConfirmed = true;
                              InWorldFlag = true;
                              for (const Played& p : kPlayed) {
                                Choose(p.name);
                                SetFontOption(u"ChatFontNumber", p.chatFont);
                                SaveDesktop();
                              }
                              InWorldFlag = false;
                              g_LoginConfirmed = false;
                              g_Seen = "saved";
                            }),
              ::testing::ExitedWithCode(0), "seen=saved\n");
  // A new process, so the fonts can come only from what the first run left on disk. Alpha=5 also
  // shows that Beta's later save of 2 did not replace it.
  EXPECT_EXIT(RunClientWith(dir,
                            [](const char* event, const char* name) {
                              if (std::string(event) != "step" ||
                                  std::string(name) != "RunFrameLoop")
                                return;
                              for (const Played& p : kPlayed) {
                                // The character is chosen before the load, so that the file is
                                // read with that character current.
                                Choose(p.name);
                                LoadConfigFile("vl.cfg", true);
                                g_Seen += std::string(p.name) + "=" +
                                          std::to_string(GetFontOption(u"ChatFontNumber")) + ",";
                              }
                            }),
              ::testing::ExitedWithCode(0), "seen=Alpha=5,Beta=2,\n");
}

TEST(ParentProcessName, IsTheBaseNameOfTheParentExecutable) {
  GetParentProcessName();
  // The test runner started us; whatever it is, its name has no path part.
  const std::string name = ParentProcessName();
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_LE(name.size(), 192u);
}

// A client whose parent has exited was adopted by the reaper of orphans,
// which did not start it: the name stays empty.
TEST(ParentProcessName, IsEmptyOnceTheParentHasExited) {
  // "go" holds the grandchild back until its parent is gone; "result" carries its answer, since
  // its parent can no longer pass one on.
  int go[2], result[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(result), 0);
  const pid_t middle = fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    if (fork() == 0) {
      // The grandchild: waits until the middle process is gone and reaped.
      close(go[1]);
      close(result[0]);
      char c;
      // Blocks until the test writes its byte. If the test ends early instead, the last write end
      // closes, read returns 0 and the grandchild exits rather than waiting for ever.
      if (read(go[0], &c, 1) != 1) std::_Exit(2);
      GetParentProcessName();
      // The parent's pid is sent along with the name, so the test can tell who adopted the
      // grandchild.
      const std::string text = std::to_string(getppid()) + " [" + ParentProcessName() + "]";
      if (write(result[1], text.data(), text.size()) < 0) std::_Exit(3);
      std::_Exit(0);
    }
    std::_Exit(0);
  }
  close(go[0]);
  // The read loop below ends only when every write end is closed, this copy included.
  close(result[1]);
  int status = 0;
  // Reaping the middle process before writing to "go" guarantees that the grandchild is an orphan
  // when it looks up its parent.
  ASSERT_EQ(waitpid(middle, &status, 0), middle);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  close(go[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(result[0]);
  // A prefix test: "1 []" passes, while "1234 [init]" is skipped because its second character is
  // not a space. An adopter other than pid 1 may have a name to report.
  if (text.rfind("1 ", 0) != 0)
    GTEST_SKIP() << "orphans go to a reaper other than pid 1 here: " << text;
  EXPECT_EQ(text, "1 []");
}

}  // namespace
