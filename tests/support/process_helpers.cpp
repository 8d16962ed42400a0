/*
 * Makes temporary directories and child processes for tests, undoes them in destructors, and reads
 * parents and process groups from /proc. Both classes that fork open a pipe first: the child
 * reports through the write end while the constructor waits on the read end, so the caller gets an
 * object whose outcome is already settled. A failed setup step leaves a path, flag or display
 * string at its initial value, which callers test.
 */
#include "tests/support/process_helpers.h"

#include <dirent.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs this writable string; on failure path_ stays
  // empty.
  std::string pattern = (std::filesystem::temp_directory_path() / "vltest-XXXXXX").string();
  if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedWorkingDir::ScopedWorkingDir() {
  std::error_code error;
  old_ = std::filesystem::current_path(error).string();
  if (error || dir_.Path().empty()) return;
  ok_ = chdir(dir_.Path().c_str()) == 0;
}

// Members are destroyed after this body, so the process has left the directory before dir_ removes
// it.
ScopedWorkingDir::~ScopedWorkingDir() {
  if (ok_ && chdir(old_.c_str()) != 0) std::perror("chdir back");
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
    // If the parent died before prctl took effect, no death signal would come; a parent id of 1
    // reveals that.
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
    // Never leaving this scope keeps `result`, and so the hold, alive until the process is killed.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies early gives read an end-of-file instead
  // of a hang.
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
  // Makes a second call, such as the destructor's after an explicit Kill, do nothing.
  pid_ = -1;
}

ObjectHolder::~ObjectHolder() { Kill(); }

std::vector<pid_t> ChildProcesses(pid_t parent) {
  std::vector<pid_t> out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Skips entries that are not wholly numeric, such as "self".
    if (pid <= 0 || *end) continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = std::fopen(path, "r");
    // A process may end between the listing and this open.
    if (!f) continue;
    char line[512] = {};
    const size_t got = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[got] = '\0';
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const char* close = std::strrchr(line, ')');
    long ppid = 0;
    char state = 0;
    // For "42 (a) b) S 7", scanning after the last parenthesis gives state S and parent 7.
    if (close && std::sscanf(close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent)
      out.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return out;
}

pid_t ProcessGroupOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  char line[512] = {};
  const size_t got = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[got] = '\0';
  const char* close = std::strrchr(line, ')');
  char state = 0;
  long ppid = 0, group = -1;
  if (!close || std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &group) != 3) return -1;
  return static_cast<pid_t>(group);
}

bool WaitForChildProcess(pid_t parent, int timeoutMs) {
  // Counts sleeps, not clock time: a timeout of 25 checks at 0, 10 and 20.
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    if (!ChildProcesses(parent).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::optional<int> WaitForExit(pid_t pid, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A child ended by SIGKILL (9) gives 137.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return std::nullopt;
    }
    // Not a child of this process, or already reaped.
    if (r < 0) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

XvfbServer::XvfbServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      close(devNull);
    }
    const std::string fd = std::to_string(fds[1]);
    // The pipe's write end stays open across exec, so the server can write to the descriptor
    // number passed here.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
           "800x600x24", static_cast<char*>(nullptr));
    // Reached only if exec fails; exiting closes the pipe, and the parent reads end-of-file and
    // leaves display_ empty.
    _exit(127);
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return;
  }
  // The server writes its display number when it is ready.
  std::string number;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    // The 20 seconds apply to each byte, not the whole number.
    if (poll(&p, 1, 20000) <= 0) break;
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  // "5" and a newline become ":5".
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Reaps the server, and kills it if SIGTERM has not ended it in time.
  if (!WaitForExit(pid_, 5000)) return;
}

}  // namespace testsupport
