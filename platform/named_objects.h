// Named kernel objects (mutexes, file mappings, window classes) as lock
// files in a per-user directory. A Windows object dies with its process, so
// an object exists only while some process holds its file with flock; a file
// nobody holds counts as absent. The holder's process id is written inside.
//
// Directory: $VL_LOCK_DIR when set (tests, parallel runs), else
// $XDG_RUNTIME_DIR/vl, else a 0700 directory of the user's own under /tmp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

std::string NamedObjectDirectory();
// Tests point the objects at a directory of their own (empty: the default).
void SetNamedObjectDirectory(std::string_view dir);

enum class NamedHold {
  Exclusive,  // one holder; a second Create sees it as existing
  Shared,     // many holders; each learns whether others held it first
};

class NamedObject {
 public:
  NamedObject() = default;
  ~NamedObject();
  NamedObject(NamedObject&& other) noexcept;
  NamedObject& operator=(NamedObject&& other) noexcept;
  NamedObject(const NamedObject&) = delete;
  NamedObject& operator=(const NamedObject&) = delete;

  struct Result;
  // Creates (or joins, for Shared) the object. Fails only when the lock
  // directory or file cannot be made.
  static Result Create(std::string_view name, NamedHold hold);

  bool IsHeld() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

struct NamedObject::Result {
  bool ok = false;              // false: could not be created at all
  bool alreadyExisted = false;  // another live process held it first
  NamedObject object;           // held when ok and (Shared or !alreadyExisted)
};

// True while some process holds the object.
bool NamedObjectExists(std::string_view name);
// The process id written by the exclusive holder, when one holds it.
std::optional<pid_t> NamedObjectHolder(std::string_view name);

}  // namespace platform
