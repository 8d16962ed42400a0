// Start-up order, the exit list, and the refusals of a second client.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/data_files.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "app/startup.h"
#include "platform/display.h"
#include "platform/named_objects.h"
#include "tests/support/startup_data.h"
#include "tests/support/process_helpers.h"

namespace {

std::vector<std::string> g_Steps;
std::vector<std::string> g_Destroyed;
bool g_ExitingBeforeSecondDestroyer = false;

void Record(const char* event, const char* name) {
  if (std::string(event) == "step") {
    g_Steps.push_back(name);
  } else {
    if (g_Destroyed.size() == 1) g_ExitingBeforeSecondDestroyer = IsExiting();
    g_Destroyed.push_back(name);
  }
}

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
  bool ok = true;
  if (g_Steps != kExpectedSteps) {
    std::fprintf(stderr, "steps: %s\n", Join(g_Steps).c_str());
    ok = false;
  }
  if (g_Destroyed != kExpectedExitList) {
    std::fprintf(stderr, "exit list: %s\n", Join(g_Destroyed).c_str());
    ok = false;
  }
  if (!g_ExitingBeforeSecondDestroyer) {
    std::fprintf(stderr, "exiting flag not set first\n");
    ok = false;
  }
  std::fprintf(stderr, ok ? "order ok\n" : "order wrong\n");
  std::_Exit(ok ? 0 : 3);
}

void PostQuit() {
  platform::Message quit;
  quit.kind = platform::kMsgQuit;
  platform::GetDisplay().PostMessage(quit);
}

// Runs the client headless on a data directory holding the required files.
[[noreturn]] void RunClient(const std::string& dataDir, int depth = 32) {
  platform::InitDisplay(true);
  platform::GetHeadlessDisplay()->SetDesktopBitsPerPixel(depth);
  PostQuit();
  std::string line = "--headless -r " + dataDir;
  const int code = WinMain(nullptr, nullptr, line.data(), 1);
  std::exit(code);
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::SetNamedObjectDirectory(locks_.Path());
    ASSERT_TRUE(testsupport::WriteStartupData(data_.Path()));
  }
  void TearDown() override { platform::SetNamedObjectDirectory(""); }
  testsupport::TempDir locks_;
  testsupport::TempDir data_;
};

TEST_F(StartupTest, RunsEveryStepInOrderAndTheExitListInReverse) {
  EXPECT_EXIT(
      {
        std::atexit(CheckRecordedOrder);
        SetStartupObserver(Record);
        RunClient(data_.Path());
      },
      ::testing::ExitedWithCode(0), "order ok");
}

[[noreturn]] void RunClientAndPrintFeatureFlags(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) std::_Exit(5);
  if (!testsupport::WriteStartupData(dir)) std::_Exit(6);
  FILE* f = std::fopen("entitled.def", "wb");
  const unsigned char bytes[] = {0x40, 0x01};
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  platform::InitDisplay(true);
  PostQuit();
  std::string line = "-r " + dir;
  WinMain(nullptr, nullptr, line.data(), 1);
  std::fprintf(stderr, "flags=%x\n", GetClientFeatureFlags());
  std::_Exit(0);
}

TEST_F(StartupTest, FeatureWordComesFromEntitledDefLowByteFirst) {
  EXPECT_EXIT(RunClientAndPrintFeatureFlags(data_.Path()), ::testing::ExitedWithCode(0),
              "flags=140");
}

struct Refusal {
  const char* label;
  const char* heldObject;
  platform::NamedHold hold;
  int exitCode;
  const char* message;
};

class SecondClientTest : public StartupTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SecondClientTest, IsRefusedWithItsMessageAndCode) {
  const Refusal& r = GetParam();
  testsupport::ObjectHolder holder(r.heldObject, r.hold);
  ASSERT_TRUE(holder.Ready());
  EXPECT_EXIT(RunClient(data_.Path()), ::testing::ExitedWithCode(r.exitCode), r.message);
}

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
    platform::GetHeadlessDisplay()->SetMessageBoxesWait(true);
    std::string line = "--headless -r " + data_.Path();
    std::_Exit(WinMain(nullptr, nullptr, line.data(), 1) == 0 ? 10 : 11);
  }
  close(err[1]);
  struct Reaper {
    pid_t pid;
    ~Reaper() { testsupport::WaitForExit(pid, 0); }  // kills it when still running
  } reaper{client};
  // The box is up once its text is printed.
  std::string output;
  const std::string box = "Another instance of VL is already running.";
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
  EXPECT_EQ(*code, 1);
}

TEST_F(StartupTest, KilledClientDoesNotRefuseTheNextStart) {
  {
    testsupport::ObjectHolder first("VlClientApp", platform::NamedHold::Exclusive);
    ASSERT_TRUE(first.Ready());
    EXPECT_TRUE(platform::NamedObjectExists("VlClientApp"));
    first.Kill();
  }
  EXPECT_EXIT(RunClient(data_.Path()), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, DesktopBelowSixteenBitsIsRefused) {
  EXPECT_EXIT(RunClient(data_.Path(), 8), ::testing::ExitedWithCode(1),
              "Error: Color Mode");
}

TEST(ParentProcessName, IsTheBaseNameOfTheParentExecutable) {
  GetParentProcessName();
  // The test runner started us; whatever it is, its name has no path part.
  const std::string name = ParentProcessName();
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_LE(name.size(), 192u);
}

}  // namespace
