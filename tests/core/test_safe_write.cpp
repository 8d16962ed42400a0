// The atomic rewrite: a write that fails part-way leaves the old file whole
// and no temporary file behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "core/safe_write.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
  }
  return text;
}

size_t FilesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// Runs `body` in a child whose files may not grow past `limit` bytes (a
// write beyond fails with EFBIG instead of a signal); the child's exit code.
template <class F>
int InChildWithFileLimit(rlim_t limit, F body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(3);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(SafeRewrite, AWriteFailingPartWayLeavesTheOldFileWhole) {
  testsupport::TempDir dir;
  const std::string path = dir.File("vl.cfg");
  const std::string old = "Old=1\r\n";
  ASSERT_TRUE(testsupport::WriteText(path, old));
  const std::string big(64 * 1024, 'x');
  // 0: the rewrite reported failure and the child went on.
  EXPECT_EQ(InChildWithFileLimit(4096, [&] { return SafeRewriteFile(path, big) ? 1 : 0; }), 0);
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(FilesIn(dir.Path()), 1u);  // no temporary file left

  // Without the limit the same rewrite goes through whole.
  EXPECT_TRUE(SafeRewriteFile(path, big));
  EXPECT_EQ(ReadAll(path), big);
  EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

}  // namespace
