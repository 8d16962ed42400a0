/*
 * Checks how the platform layer looks up processes, starts programs and opens links. Process
 * results are compared with what the kernel reports or come back as a child's exit status. Links
 * are tried in headless mode, where accepted ones are recorded.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/display.h"

namespace {

TEST(PlatformProcess, ParentNameAndId) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(platform::ProcessExecutableName(::getpid()), self);
  EXPECT_EQ(platform::ParentProcessId(::getpid()), ::getppid());
  EXPECT_FALSE(platform::ParentProcessId(-1));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips the test framework's cleanup in the forked copy; the verdict travels back as the
  // exit status.
  if (child == 0) ::_exit(platform::ParentExecutableName() == self ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see its parent as " << self;
}

TEST(PlatformProcess, StartProcessPassesArgumentsWithoutAShell) {
  // "$0" would expand in a shell; the program must see it as written.
  const auto pid = platform::StartProcess("/usr/bin/test", {"$0", "=", "$0"});
  ASSERT_TRUE(pid);
  int status = 0;
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A program that cannot be run yields no process id, rather than a child that fails later.
  EXPECT_FALSE(platform::StartProcess("/nonexistent/program", {}));
}

TEST(PlatformProcess, OpenUrlTakesOnlyWebLinksAndRecordsHeadless) {
  platform::InitDisplay(true);
  // The scheme matches in any letter case, a host is required, and a leading space or a control
  // character refuses the whole link.
  const struct {
    const char* url;
    bool accepted;
  } cases[] = {
      {"http://example.org/page", true},     {"HTTPS://Example.org/a?b=c", true},
      {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
      {"ftp://example.org/", false},         {"http://", false},
      {" http://example.org", false},        {"http://example.org/\nX-Injected: 1", false},
      {"http://example.org/\x1b[2J", false}, {"", false},
  };
  for (const auto& c : cases) {
    // Growth is compared, not the total, since the list may already hold links.
    const size_t before = platform::RecordedUrls().size();
    EXPECT_EQ(platform::OpenUrl(c.url), c.accepted) << c.url;
    EXPECT_EQ(platform::RecordedUrls().size(), before + (c.accepted ? 1 : 0)) << c.url;
    if (c.accepted) {
      EXPECT_EQ(platform::RecordedUrls().back(), c.url);
    }
  }
  platform::ResetDisplay();
}

}  // namespace
