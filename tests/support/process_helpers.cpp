#include "tests/support/process_helpers.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vltest-XXXXXX").string();
  if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ObjectHolder::ObjectHolder(const std::string& name, platform::NamedHold hold) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    // Dies with its parent, and keeps no copy of the test's output pipes
    // (a runner waits for those to close).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(0);
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      close(devNull);
    }
    auto result = platform::NamedObject::Create(name, hold);
    const char ok = result.ok && result.object.IsHeld() ? '1' : '0';
    (void)!write(fds[1], &ok, 1);
    for (;;) pause();
  }
  close(fds[1]);
  char ok = '0';
  if (pid_ > 0 && read(fds[0], &ok, 1) == 1) ready_ = ok == '1';
  close(fds[0]);
}

void ObjectHolder::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

ObjectHolder::~ObjectHolder() { Kill(); }

}  // namespace testsupport
