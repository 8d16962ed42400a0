// Files over POSIX descriptors, with backslash translation and
// case-insensitive resolution of each path component.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace platform {
namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// lstat does not follow links, so a link whose target is missing still counts as an entry and
// keeps its exact spelling.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` ignoring case; the smallest such name
// when several differ only in case, so the choice does not depend on
// directory order.
std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view name) {
  // An empty `dir` is the first component of a relative path, which is looked up in the current
  // directory.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (EqualsIgnoreCase(entry, name) && (!found || entry < *found)) found = std::string(entry);
  }
  ::closedir(d);
  return found;
}

// Follows symbolic links, so the callers' type tests apply to the link's target.
struct stat* StatResolved(std::string_view clientPath, struct stat& st) {
  return ::stat(ResolvePath(clientPath).c_str(), &st) == 0 ? &st : nullptr;
}

}  // namespace

// Walks the path one component at a time and builds the real spelling in `out`. With "data/maps"
// on disk, "DATA\Maps\new.txt" becomes "data/maps/new.txt": the first two components are matched
// ignoring case, and the last, having no match, is kept as written so that it can be created under
// that name.
std::string ResolvePath(std::string_view clientPath) {
  std::string path(clientPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty()) return path;

  std::string out;
  size_t pos = 0;
  if (path[0] == '/') {
    out = "/";
    pos = 1;
  }
  // Once a component is missing nothing below it can exist, so the remaining ones are appended as
  // given without searching directories.
  bool parentExists = true;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;  // "a//b"
    // Taken before the slash is added, so it stays empty for the first relative component, as
    // FindIgnoringCase expects.
    const std::string dir = out;
    if (!out.empty() && out.back() != '/') out += '/';
    std::string candidate = out + std::string(part);
    // The exact spelling wins; the directory is scanned only when that is absent.
    if (parentExists && !Exists(candidate)) {
      if (auto match = FindIgnoringCase(dir, part)) {
        candidate = out + *match;
      } else {
        parentExists = false;
      }
    }
    out = std::move(candidate);
  }
  // The loop drops a trailing slash, so it is put back here.
  if (path.back() == '/' && !out.empty() && out.back() != '/') out += '/';
  return out;
}

bool FileExists(std::string_view clientPath) {
  struct stat st;
  return StatResolved(clientPath, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view clientPath) {
  struct stat st;
  return StatResolved(clientPath, st) && S_ISDIR(st.st_mode);
}

bool MakeDirectories(std::string_view clientPath) {
  const std::string path = ResolvePath(clientPath);
  if (path.empty()) return false;
  // Makes each prefix that ends before a slash, then the whole path: "a/b/c" gives "a", "a/b" and
  // "a/b/c". Starting at 1 skips the empty prefix of an absolute path.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    // A prefix that exists already is no failure. As EEXIST is also reported for a plain file, the
    // closing stat checks that the result is a directory.
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(std::string_view clientPath) {
  return ::unlink(ResolvePath(clientPath).c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
  return ::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

// An empty file gives 0, while a missing one or a directory gives nullopt.
std::optional<uint64_t> FileSize(std::string_view clientPath) {
  struct stat st;
  if (!StatResolved(clientPath, st) || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::string CurrentDirectory() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) {
      buf.resize(std::char_traits<char>::length(buf.c_str()));
      return buf;
    }
    // Only a too small buffer is worth another try. The size doubles from 256 bytes, the last
    // attempt being at 2 MiB; other errors give an empty string.
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

// Sorted by byte value because readdir promises no order, so "B" comes before "a". A directory
// that cannot be opened gives an empty list, just like an empty one.
std::vector<std::string> ListDirectory(std::string_view clientPath) {
  std::vector<std::string> names;
  DIR* d = ::opendir(ResolvePath(clientPath).c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// The reported size only guides the reservation. The loop reads to the real end, so a file that
// grows meanwhile is still held to `maxBytes`.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view clientPath, size_t maxBytes) {
  auto file = File::Open(clientPath, OpenMode::Read);
  if (!file) return std::nullopt;
  std::vector<uint8_t> data;
  if (auto size = file->Size())
    data.reserve(static_cast<size_t>(std::min<uint64_t>(*size, maxBytes)));
  uint8_t chunk[65536];
  for (;;) {
    const long long n = file->Read(chunk, sizeof chunk);
    if (n < 0) return std::nullopt;
    if (n == 0) return data;
    // `data` never exceeds `maxBytes`, so the subtraction cannot wrap. With a limit of 100, a file
    // of 100 bytes is returned and one of 101 gives nullopt, not a cut copy.
    if (static_cast<size_t>(n) > maxBytes - data.size()) return std::nullopt;
    data.insert(data.end(), chunk, chunk + n);
  }
}

// ---- File ------------------------------------------------------------------

File::~File() { Close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the file it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

std::optional<File> File::Open(std::string_view clientPath, OpenMode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read:
      flags |= O_RDONLY;
      break;
    case OpenMode::ReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::Create:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::Append:
      // With O_APPEND each write goes to the end of the file whatever Seek did before; the
      // position still governs reads.
      flags |= O_RDWR | O_CREAT | O_APPEND;
      break;
    case OpenMode::OpenAlways:
      // Unlike Create, this keeps the contents of an existing file.
      flags |= O_RDWR | O_CREAT;
      break;
    case OpenMode::AppendPrivate:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  // The permissions count only when the open creates the file, and the umask narrows them; an
  // existing file keeps its own.
  const mode_t permissions = mode == OpenMode::AppendPrivate ? 0600 : 0666;
  File f;
  f.path_ = ResolvePath(clientPath);
  do {
    f.fd_ = ::open(f.path_.c_str(), flags, permissions);
  } while (f.fd_ < 0 && errno == EINTR);
  if (f.fd_ < 0) return std::nullopt;
  struct stat st;
  // A directory can be opened for reading, so it has to be turned away here. The local File closes
  // the descriptor on this return.
  if (::fstat(f.fd_, &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return f;
}

// Keeps reading until the buffer is full, so a short count means the end of the file or an error
// after some data. An error before the first byte gives -1, and 0 means the end.
long long File::Read(void* buffer, size_t bytes) {
  if (fd_ < 0) return -1;
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done ? static_cast<long long>(done) : -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long long>(done);
}

// Repeats partial writes until everything is out. On false, part of the data may already be in the
// file.
bool File::Write(const void* data, size_t bytes) {
  if (fd_ < 0) return false;
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(fd_, static_cast<const char*>(data) + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Offsets count from the start of the file. A position past the end is allowed; a later write
// there leaves a gap that reads as zeros.
bool File::Seek(int64_t offset) {
  return fd_ >= 0 && offset >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

int64_t File::Tell() const {
  return fd_ < 0 ? -1 : static_cast<int64_t>(::lseek(fd_, 0, SEEK_CUR));
}

std::optional<uint64_t> File::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool File::Truncate(uint64_t size) {
  // The bound keeps the cast from producing a negative length. A size above the current one
  // extends the file with zeros.
  return fd_ >= 0 && size <= static_cast<uint64_t>(INT64_MAX) &&
         ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the file closed, so a repeated Close, or the destructor after it, does nothing.
  fd_ = -1;
}

// ---- MappedFile --------------------------------------------------------------

MappedFile::~MappedFile() { Close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      path_(std::move(other.path_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    path_ = std::move(other.path_);
  }
  return *this;
}

std::optional<MappedFile> MappedFile::Open(std::string_view clientPath) {
  MappedFile m;
  m.path_ = ResolvePath(clientPath);
  const int fd = ::open(m.path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > SIZE_MAX) {
    ::close(fd);
    return std::nullopt;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  // mmap refuses a length of 0, so an empty file opens successfully with null data and size 0.
  // Callers must not take null data for a failure.
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      ::close(fd);
      return std::nullopt;
    }
    m.data_ = static_cast<const uint8_t*>(p);
    m.size_ = size;
  }
  ::close(fd);  // the mapping outlives the descriptor
  return m;
}

void MappedFile::Close() {
  // The size must still be the mapped one here, so both fields are cleared only after the
  // unmapping.
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace platform
