/*
 * Tests the registry store and the clock. The registry keeps its values either in memory, as in
 * headless mode, or in a text file below the folder that XDG_CONFIG_HOME names, so the file test
 * first redirects that variable. The clock tests swap process-wide time sources for fixed ones and
 * back, then run a periodic timer through start, stop and destruction.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace {

using platform_test::TempDir;

// Points the configuration folder at a directory for one test and puts the
// earlier value back afterwards.
class ConfigHome {
 public:
  explicit ConfigHome(const std::string& dir) {
    // Copied into a string because the pointer from getenv may not survive the setenv that
    // follows.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  ~ConfigHome() {
    if (saved_) {
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
        }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(PlatformRegistry, InMemoryWhenHeadless) {
  TempDir t;
  ConfigHome home(t.path);
  platform::InitDisplay(true);
  // The store lives as long as the process: a name of this run's own.
  const std::string unread = "Unread " + t.path;
  EXPECT_FALSE(platform::RegistryRead("SOFTWARE\\Maker\\Product", unread));
  ASSERT_TRUE(platform::RegistryWrite("SOFTWARE\\Maker\\Product", "Path", "C:\\Game"));
  ASSERT_TRUE(platform::RegistryWrite("SOFTWARE\\Maker\\Product", "Other", "2"));
  // Keys and names ignore letter case, so this replaces "Path" instead of adding a second value,
  // and a third spelling reads it back.
  ASSERT_TRUE(platform::RegistryWrite("software\\maker\\PRODUCT", "path", "D:\\Game"));
  EXPECT_EQ(platform::RegistryRead("Software\\Maker\\Product", "PATH"), "D:\\Game");
  EXPECT_EQ(platform::RegistryRead("SOFTWARE\\Maker\\Product", "Other"), "2");
  // Headless writes must leave no trace on disk, although the configuration folder is available.
  EXPECT_FALSE(std::filesystem::exists(t / "vl"));
  platform::ResetDisplay();
}

TEST(PlatformRegistry, FileRoundTripToleratesMalformedLines) {
  TempDir t;
  ConfigHome home(t.path);
  platform::SetRegistryInMemory(false);
  // Holds the characters the file format itself uses: tab, line break and backslash. The final
  // backslash followed by a plain t would come back as a tab if backslashes were not escaped.
  const std::string awkward = "tab\there\nnew line \\ back\\t";
  ASSERT_TRUE(platform::RegistryWrite("Key\\Sub", "Name", awkward));
  ASSERT_TRUE(platform::RegistryWrite("Key\\Sub", "Stage", "3"));
  EXPECT_EQ(platform::RegistryRead("Key\\Sub", "Name"), awkward);
  const std::string file = t / "vl/registry";
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  {
    // Appending keeps the two stored records ahead of the bad lines, and the end of the block
    // flushes the file before it is read.
    std::ofstream out(file, std::ios::app | std::ios::binary);
    // A record is key, name and value split by two tabs; of these lines only the "Hand" one
    // qualifies.
    out << "no tabs at all\n"
           "two\tfields\n"
           "four\tfields\tare\ttoo many\n"
           "bad\\escape\tn\tv\n"
           "trailing\tbackslash\tv\\\n"
           "Hand\twritten\tvalue\n"
           "\xff\xfe\x00junk";
  }
  EXPECT_EQ(platform::RegistryRead("hand", "WRITTEN"), "value");
  EXPECT_EQ(platform::RegistryRead("Key\\Sub", "Stage"), "3");
  EXPECT_FALSE(platform::RegistryRead("two", "fields"));
  EXPECT_FALSE(platform::RegistryRead("four", "fields"));
  ASSERT_TRUE(platform::RegistryWrite("Key\\Sub", "Stage", "4"));
  EXPECT_EQ(platform::RegistryRead("Hand", "written"), "value");  // kept by the rewrite
  EXPECT_EQ(platform::RegistryRead("Key\\Sub", "Stage"), "4");
  EXPECT_EQ(platform::RegistryRead("Key\\Sub", "Name"), awkward);

  // A store that exists but cannot be read is never replaced.
  TempDir other;
  ::setenv("XDG_CONFIG_HOME", other.path.c_str(), 1);
  // A directory in place of the file makes reading fail even for root, whom permission bits would
  // not stop.
  std::filesystem::create_directories(other / "vl/registry");
  EXPECT_FALSE(platform::RegistryWrite("k", "n", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(other / "vl/registry"));
}

uint64_t FakeSystemTime() { return 42; }
int64_t FakeCalendar() { return 7; }

TEST(PlatformClock, SourcesAndTimer) {
  const uint64_t t100 = platform::SystemTime100ns();
  // The clock counts 100 ns steps from 1601: dividing by 10000000 gives seconds, and 11644473600
  // of them lie before 1970.
  const int64_t unixFrom1601 = static_cast<int64_t>(t100 / 10000000) - 11644473600LL;
  EXPECT_LE(std::llabs(unixFrom1601 - static_cast<int64_t>(std::time(nullptr))), 5);
  platform::SetSystemTimeSource(&FakeSystemTime);
  platform::SetCalendarSource(&FakeCalendar);
  EXPECT_EQ(platform::SystemTime100ns(), 42u);
  EXPECT_EQ(platform::CalendarSeconds(), 7);
  // A null source brings the real clock back, as the checks below confirm.
  platform::SetSystemTimeSource(nullptr);
  platform::SetCalendarSource(nullptr);
  EXPECT_NE(platform::SystemTime100ns(), 42u);
  EXPECT_NE(platform::CalendarSeconds(), 7);

  std::atomic<int> runs{0};
  {
    platform::PeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0, [] {}));
    ASSERT_TRUE(timer.Start(1, [&] { ++runs; }));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(timer.Start(1, [] {}));  // already running
    // Waits for the first run, giving up after 5000 sleeps of 1 ms.
    for (int i = 0; i < 5000 && runs == 0; ++i) platform::SleepMs(1);
    EXPECT_GE(runs.load(), 1);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    const int after = runs;
    platform::SleepMs(20);
    EXPECT_EQ(runs.load(), after);  // never after Stop returns
    timer.Stop();
    // A stopped timer can start again. Its destructor must end the callbacks, and it runs before
    // the counter they use goes away.
    ASSERT_TRUE(timer.Start(1, [&] { ++runs; }));  // destroyed while running
  }
}

}  // namespace
