/*
 * Writes the new bytes to a uniquely named temporary file in the target's own directory, syncs it
 * and renames it over the target, so that the path leads to either the old content or the new. If
 * writing, closing or renaming fails, the temporary file is removed and the target stays in place.
 * The text overload passes its bytes on unchanged.
 */
#include "core/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files.h"

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    // A signal may interrupt the call before it writes anything; after a short write the loop
    // continues from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool SafeRewriteFile(std::string_view path, std::span<const uint8_t> bytes) {
  const std::string target = platform::ResolvePath(path);
  if (target.empty() || target.back() == '/') return false;
  // Keep the permissions of the file being replaced; a new file gets 0644.
  mode_t mode = 0644;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    mode = st.st_mode & 07777;
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // Gives names such as opt.cfg.tmp1234-0. O_EXCL refuses a name already taken, and only that
    // error moves on to the next number.
    temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The data must be on disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already replaced here, so failing to sync the directory does not change the
  // result.
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

bool SafeRewriteFile(std::string_view path, std::string_view text) {
  return SafeRewriteFile(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}
