// Named objects as flock-held files: the object lives exactly as long as a
// process holds a lock on its file, so a crashed holder leaves nothing.
#include "platform/named_objects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {
namespace {

std::mutex g_dirMutex;
std::string g_dirOverride;

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the lock directory when missing. The shared /tmp fallback must be
// a real directory of ours that nobody else can write into.
bool EnsureDirectory(const std::string& dir, bool sharedTmp) {
  if (dir.empty()) return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (!sharedTmp) return IsDirectory(dir);
  struct stat st;
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 07777) == 0700;
}

std::string FileFor(const std::string& dir, std::string_view name) {
  std::string file = dir + '/';
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    file += ok ? c : '_';
  }
  return file + ".lock";
}

struct LockDirectory {
  std::string path;
  bool sharedTmp = false;
};

LockDirectory ChooseDirectory() {
  {
    std::lock_guard lock(g_dirMutex);
    if (!g_dirOverride.empty()) return {g_dirOverride, false};
  }
  if (std::string dir = EnvOrEmpty("VL_LOCK_DIR"); !dir.empty()) return {dir, false};
  if (std::string run = EnvOrEmpty("XDG_RUNTIME_DIR"); !run.empty()) return {run + "/vl", false};
  return {"/tmp/vl-" + std::to_string(::getuid()), true};
}

// The object's file, with its directory made and checked; empty on failure.
std::string ObjectFile(std::string_view name) {
  const LockDirectory dir = ChooseDirectory();
  return EnsureDirectory(dir.path, dir.sharedTmp) ? FileFor(dir.path, name) : std::string();
}

int Flock(int fd, int op) {
  int r;
  do {
    r = ::flock(fd, op);
  } while (r != 0 && errno == EINTR);
  return r;
}

// Tries a non-blocking lock a few times over a few milliseconds: a holder
// may be between dropping and retaking its lock, and NamedObjectExists
// probes with a momentary exclusive lock. Returns 0 or the last errno.
int FlockBriefly(int fd, int op) {
  for (int attempt = 0;; ++attempt) {
    if (Flock(fd, op | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK || attempt == 9) return errno;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void WritePid(int fd) {
  const std::string pid = std::to_string(::getpid());
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
}

}  // namespace

std::string NamedObjectDirectory() { return ChooseDirectory().path; }

void SetNamedObjectDirectory(std::string_view dir) {
  std::lock_guard lock(g_dirMutex);
  g_dirOverride = std::string(dir);
}

NamedObject::~NamedObject() { Release(); }

NamedObject::NamedObject(NamedObject&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

NamedObject& NamedObject::operator=(NamedObject&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void NamedObject::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

NamedObject::Result NamedObject::Create(std::string_view name, NamedHold hold) {
  Result result;
  const std::string file = ObjectFile(name);
  if (file.empty()) return result;
  int fd;
  do {
    fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return result;

  const int exclusive = FlockBriefly(fd, LOCK_EX);
  if (exclusive == 0) {
    WritePid(fd);
    // Shared holders keep a shared lock. Linux converts by dropping and
    // retaking, so another joiner may slip in; FlockBriefly covers that.
    if (hold == NamedHold::Shared && FlockBriefly(fd, LOCK_SH) != 0) {
      ::close(fd);
      return result;
    }
    result.ok = true;
    result.object.fd_ = fd;
    return result;
  }
  if (exclusive != EWOULDBLOCK) {
    ::close(fd);
    return result;
  }
  result.alreadyExisted = true;
  if (hold == NamedHold::Exclusive) {
    ::close(fd);
    result.ok = true;
    return result;
  }
  if (FlockBriefly(fd, LOCK_SH) != 0) {  // held exclusively by someone
    ::close(fd);
    return result;
  }
  result.ok = true;
  result.object.fd_ = fd;
  return result;
}

bool NamedObjectExists(std::string_view name) {
  const std::string file = ObjectFile(name);
  if (file.empty()) return false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = Flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also drops the probe's lock when it got one
  return held;
}

std::optional<pid_t> NamedObjectHolder(std::string_view name) {
  if (!NamedObjectExists(name)) return std::nullopt;
  const int fd = ::open(ObjectFile(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  char buf[24];
  const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  ::close(fd);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return std::nullopt;
  long long pid = 0;
  for (ssize_t i = 0; i < n; ++i) {
    if (buf[i] < '0' || buf[i] > '9') return std::nullopt;
    pid = pid * 10 + (buf[i] - '0');
    if (pid > INT32_MAX) return std::nullopt;
  }
  if (pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace platform
