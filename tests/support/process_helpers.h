// Helpers for tests that need a second process or a private directory.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/named_objects.h"

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A private working directory for as long as the object lives: the client
// writes its settings files into the working directory, and a test must not
// leave them in the build tree or read another test's.
class ScopedWorkingDir {
 public:
  ScopedWorkingDir();
  ~ScopedWorkingDir();  // goes back to the old directory, then removes the new one
  ScopedWorkingDir(const ScopedWorkingDir&) = delete;
  ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;
  const std::string& Path() const { return dir_.Path(); }
  bool Ok() const { return ok_; }

 private:
  TempDir dir_;
  std::string old_;
  bool ok_ = false;
};

// A child process that holds a named object until it is killed.
class ObjectHolder {
 public:
  ObjectHolder(const std::string& name, platform::NamedHold hold);
  ~ObjectHolder();  // kills (SIGKILL) and reaps the child
  ObjectHolder(const ObjectHolder&) = delete;
  ObjectHolder& operator=(const ObjectHolder&) = delete;
  pid_t Pid() const { return pid_; }
  bool Ready() const { return ready_; }
  void Kill();

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The processes whose parent is `parent` (read from /proc).
std::vector<pid_t> ChildProcesses(pid_t parent);
// The process group of `pid`; -1 when it cannot be read.
pid_t ProcessGroupOf(pid_t pid);
// Waits (polling, at most timeoutMs) until `parent` has a child process.
bool WaitForChildProcess(pid_t parent, int timeoutMs);
// Waits at most timeoutMs for `pid` to end: its exit code, or 128 + the
// signal that ended it; nullopt when it is still running then (it is then
// killed and reaped).
std::optional<int> WaitForExit(pid_t pid, int timeoutMs);

// A private X server (Xvfb) for tests of the SDL backend; Ok() is false when
// none can be started (no Xvfb installed), and such tests skip.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  bool Ok() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }  // e.g. ":5"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testsupport
