// Helpers for tests that need a second process or a private directory.
#pragma once

#include <string>
#include <sys/types.h>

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

}  // namespace testsupport
