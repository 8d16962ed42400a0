// Registers the subsystems' handlers with the settings store and the data
// readers before any test runs, as start-up does in the client, so that a
// setting or a data patch acts in a test as it does in the program.
//
// Also gives every test process a sandbox of its own before anything runs:
// the configuration folder (and with it the secret key and the registry
// file), the runtime and lock folders, the home folder and the temporary
// folder all point into one fresh directory, which is removed at the end,
// with whatever a test left there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "tests/support/process_reset.h"

namespace {

class TestSandbox {
 public:
  TestSandbox() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vlsandbox-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    owner_ = getpid();
    const struct {
      const char* variable;
      const char* folder;
    } kFolders[] = {{"XDG_CONFIG_HOME", "config"},
                    {"XDG_RUNTIME_DIR", "run"},
                    {"VL_LOCK_DIR", "locks"},
                    {"HOME", "home"},
                    {"TMPDIR", "tmp"}};
    for (const auto& f : kFolders) {
      const std::string dir = root_ + "/" + f.folder;
      mkdir(dir.c_str(), 0700);
      setenv(f.variable, dir.c_str(), 1);
    }
  }
  ~TestSandbox() {
    // Child processes of a test end through their own exit; the sandbox is
    // the starting process's to remove.
    if (root_.empty() || getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string root_;
  pid_t owner_ = -1;
};

// Built before main and before any test reads the environment.
TestSandbox g_Sandbox;

class SubsystemHooks : public ::testing::Environment {
 public:
  void SetUp() override { RegisterSubsystemHooks(); }
};

[[maybe_unused]] ::testing::Environment* const g_SubsystemHooks =
    ::testing::AddGlobalTestEnvironment(new SubsystemHooks);

// What every test may leave behind in the process and the next one must not
// find: put back after each test, whatever its fixture did, so that the
// cases of a binary pass in any order.
class BetweenTests : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override { ResetProcessStateBetweenTests(); }
};

[[maybe_unused]] const bool g_BetweenTests = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new BetweenTests);
  return true;
}();

}  // namespace
