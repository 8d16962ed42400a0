/*
 * Finds files by name along an ordered list of directories and keeps a table row for each one
 * opened through it. The first open of a name searches the directories; later opens go straight to
 * the recorded path. Closing a stream keeps its row, so rows accumulate until shutdown. The calls
 * share one static state, which most of them set up on first use through EnsureInit. Broken
 * preconditions, such as a full table or an overlong path, end in Fatal, while a file that is
 * simply not found gives null.
 */
#include "core/file_manager.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/report.h"
#include "core/process.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {

constexpr const char* kInstallKey = "SOFTWARE\\Kestry Worlds Online\\Veltra Online\\1.0\\";
constexpr size_t kMaxJoinedPath = 4095;
// Whole-file reads into a buffer of our own making stay below this.
constexpr int32_t kMaxWholeFileBytes = 256 << 20;

struct FileManagerState {
  std::unique_ptr<OpenFileEntry[]> files;
  int fileCount = 0;
  std::unique_ptr<SearchPathEntry[]> paths;
  int pathCount = 0;
  std::string rootDir;
  bool hasRoot = false;
  std::string cdDir;
  bool hasCd = false;
  std::string subDir;
  std::string joinBuffer;  // the shared path-building buffer
  bool initialising = false;
  bool initialised = false;
};

FileManagerState g_State;
// Kept outside FileManagerState so that the reset in shutdown does not set it back, which would
// let a caller mistake a new setup for an old one.
uint32_t g_Generation = 0;

// Being noreturn lets getFileSize end in this call without a return value.
[[noreturn]] void Fatal() { ReportFatal("%s", ""); }

// The initialising test matters because init itself calls addSearchPath, which comes back here
// before the setup is finished.
void EnsureInit() {
  if (!g_State.initialised && !g_State.initialising) FileManager::init();
}

// Gives 0 when the size cannot be read and INT32_MAX for anything larger than 32 bits can hold.
int32_t SizeOf(std::FILE* stream) {
  struct stat st;
  if (!stream || ::fstat(fileno(stream), &st) != 0 || st.st_size < 0) return 0;
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

// fopen on the resolved path; directories do not count as files.
std::FILE* OpenStream(const char* clientPath, const char* mode) {
  const std::string path = platform::ResolvePath(clientPath);
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) return nullptr;
  struct stat st;
  // fopen can succeed on a directory when reading, so the opened stream is checked and closed
  // again here.
  if (::fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

bool EndsWithSeparator(std::string_view s) {
  return !s.empty() && (s.back() == '\\' || s.back() == '/');
}

// The argument after "-r" when "-r" stands as an argument of its own; the
// argument is whole, blanks and quotes included, as the line was built.
// Taking the rest of the line instead would put the client's other
// arguments (such as "--headless") into the path, and a "-r" inside another
// argument would name a root the player never gave.
bool FindRootArgument(std::string_view line, std::string& out) {
  return ArgumentAfter(line, "-r", out) && !out.empty();
}

void InitRootDir() {
  std::string arg;
  const char* line = RawCommandLine();
  if (line && FindRootArgument(line, arg)) {
    g_State.rootDir = EndsWithSeparator(arg) ? arg : arg + "\\";
    g_State.hasRoot = true;
    FileManager::addSearchPath(g_State.rootDir.c_str());
    return;
  }
  if (char* cwd = FileManager::getCurrentDirAlloc()) {
    g_State.rootDir = cwd;
    g_State.hasRoot = true;
    delete[] cwd;
  }
}

// The middle part gets its closing backslash from subDir: a base of "C:\data\" with "tutorial"
// becomes "C:\data\tutorial\". The 511 limit leaves room for the terminator in a SearchPathEntry.
void AddJoined(const std::string& base, const char* middle) {
  std::string joined = base + middle + g_State.subDir;
  if (joined.size() > 511) Fatal();
  FileManager::addSearchPath(joined.c_str());
}

}  // namespace

void FileManager::init() {
  if (g_State.initialised || g_State.initialising) return;
  // Must be set before the first addSearchPath below, and the two arrays must exist by then, since
  // InitRootDir may already add a path.
  g_State.initialising = true;
  ++g_Generation;
  g_State.files = std::make_unique<OpenFileEntry[]>(kMaxOpenFiles);
  g_State.fileCount = 0;
  g_State.paths = std::make_unique<SearchPathEntry[]>(kMaxSearchPaths);
  g_State.pathCount = 0;
  g_State.subDir.assign(1, '\\');

  InitRootDir();
  if (!g_State.hasRoot) Fatal();
  // The order of these calls is the search order: the root comes before the CD directory, and both
  // come before their tutorial folders.
  addSearchPath(g_State.rootDir.c_str());

  char value[1024];
  // The registry value is used as it stands, so it has to end in a separator for the "client\"
  // added below. A value too long for the buffer counts as missing, and the current directory is
  // used.
  if (readInstallRegistryValue("InstCDPath", value, sizeof value)) {
    g_State.cdDir = value;
  } else if (char* cwd = getCurrentDirAlloc()) {
    g_State.cdDir = cwd;
    delete[] cwd;
  }
  g_State.cdDir += "client\\";
  g_State.hasCd = true;
  addSearchPath(g_State.cdDir.c_str());

  AddJoined(g_State.rootDir, "tutorial");
  AddJoined(g_State.cdDir, "tutorial");
  g_State.initialising = false;
  g_State.initialised = true;
}

void FileManager::shutdown() {
  if (g_State.files) {
    for (int i = 0; i < g_State.fileCount; ++i) {
      OpenFileEntry& e = g_State.files[i];
      if (e.isOpen && e.stream) std::fclose(e.stream);
    }
  }
  // Clears both init flags as well, so the next call that goes through EnsureInit sets everything
  // up again. Pointers handed out earlier into the tables or strings are dead from here on.
  g_State = FileManagerState{};
  ++g_Generation;
}

// Names are appended to the path without a separator, so it must end in one.
void FileManager::addSearchPath(const char* path) {
  EnsureInit();
  if (!path || std::strlen(path) > 511) Fatal();
  // One row stays free: with a limit of 10 the ninth path is accepted and the tenth is fatal. init
  // itself uses four, or five when "-r" is given.
  if (g_State.pathCount + 1 >= kMaxSearchPaths) Fatal();
  std::snprintf(g_State.paths[g_State.pathCount].path, sizeof(SearchPathEntry::path), "%s",
                path);
  ++g_State.pathCount;
  ++g_Generation;
}

uint32_t FileManager::generation() { return g_Generation; }

const SearchPathEntry* FileManager::getSearchPath(int index) {
  EnsureInit();
  if (index < 0 || index >= g_State.pathCount) return nullptr;
  return &g_State.paths[index];
}

int FileManager::getSearchPathCount() {
  EnsureInit();
  return g_State.pathCount;
}

const char* FileManager::getRootDir() {
  EnsureInit();
  if (!g_State.hasRoot) Fatal();
  return g_State.rootDir.c_str();
}

const char* FileManager::getCdDir() {
  EnsureInit();
  if (!g_State.hasCd) Fatal();
  return g_State.cdDir.c_str();
}

char* FileManager::getCurrentDirAlloc() {
  std::string cwd = platform::CurrentDirectory();
  if (cwd.empty()) {
    ReportError("FileManager::getCurrentDirAlloc(): error in GetCurrentDirectory(): %d\n", errno);
    return nullptr;
  }
  if (!EndsWithSeparator(cwd)) cwd += '\\';
  char* copy = new char[cwd.size() + 1];
  std::memcpy(copy, cwd.c_str(), cwd.size() + 1);
  return copy;
}

char* FileManager::getCurrentDir(char* buffer, size_t size) {
  return takeString(buffer, getCurrentDirAlloc(), size);
}

// Takes ownership of the allocated string and frees it even when the copy fails. The size includes
// the terminator, so five characters need 6 bytes; if they do not fit, the buffer is left as an
// empty string and the result is null.
char* FileManager::takeString(char* buffer, char* allocated, size_t size) {
  if (buffer && size > 0) buffer[0] = '\0';
  if (!allocated) return nullptr;
  char* result = nullptr;
  if (buffer && std::strlen(allocated) + 1 <= size) {
    std::memcpy(buffer, allocated, std::strlen(allocated) + 1);
    result = buffer;
  }
  delete[] allocated;
  return result;
}

char* FileManager::readInstallRegistryValue(const char* valueName, char* buffer, size_t size) {
  if (!buffer || size == 0) return nullptr;
  buffer[0] = '\0';
  auto value = platform::RegistryRead(kInstallKey, valueName ? valueName : "");
  // The terminator counts: a 1024-byte buffer takes at most 1023 characters.
  if (!value || value->size() + 1 > size) return nullptr;
  std::memcpy(buffer, value->c_str(), value->size() + 1);
  return buffer;
}

// The result points into the shared joinBuffer, so the next call overwrites it; copy it to keep
// it.
const char* FileManager::findInSearchPath(const SearchPathEntry* entry, const char* name) {
  if (!entry) Fatal();
  const size_t nameLen = name ? std::strlen(name) : 0;
  if (std::strlen(entry->path) + nameLen > kMaxJoinedPath) Fatal();
  g_State.joinBuffer = entry->path;
  if (name) g_State.joinBuffer += name;
  return platform::FileExists(g_State.joinBuffer) ? g_State.joinBuffer.c_str() : nullptr;
}

std::FILE* FileManager::openFile(const char* name, const char* mode) {
  EnsureInit();
  if (!name || !mode) return nullptr;
  OpenFileEntry* matched = nullptr;
  // Looks for the name among the recorded files first. A match skips the directory search, so a
  // file of the same name that later appears in an earlier directory is not picked up.
  for (int i = 0; i < g_State.fileCount; ++i) {
    OpenFileEntry& e = g_State.files[i];
    if (strcasecmp(e.name, name) != 0) continue;
    if (e.isOpen) {
      // Only one stream per recorded file: the earlier one is closed.
      std::FILE* old = e.stream;
      // Closes the stream through the first row that holds it and stops there, so it is closed
      // once.
      for (int j = 0; j < g_State.fileCount; ++j) {
        OpenFileEntry& o = g_State.files[j];
        if (o.isOpen && o.stream == old) {
          std::fclose(o.stream);
          o.stream = nullptr;
          o.isOpen = 0;
          break;
        }
      }
      e.stream = nullptr;
      e.isOpen = 0;
    }
    std::FILE* f = OpenStream(e.path, mode);
    // The file has opened from this path before, so failing now is fatal rather than a null
    // result.
    if (!f) Fatal();
    e.stream = f;
    // The size is taken anew because the file may have changed since the last open. The row's mode
    // stays that of the first open.
    e.size = SizeOf(f);
    e.isOpen = 1;
    ++e.openCount;
    matched = &e;
  }
  if (matched) return matched->stream;

  // The first directory where the open succeeds wins. With a creating mode such as "wb" this means
  // the file is made in the first directory that allows it.
  for (int i = 0; i < g_State.pathCount; ++i) {
    const std::string joined = std::string(g_State.paths[i].path) + name;
    if (joined.size() > kMaxJoinedPath) Fatal();
    if (std::FILE* f = OpenStream(joined.c_str(), mode)) {
      recordOpenFile(name, joined.c_str(), mode, f);
      return f;
    }
  }
  // A miss is not recorded, so the next open of this name searches again.
  return nullptr;
}

std::FILE* FileManager::openFilePath(const char* path, const char* mode) {
  EnsureInit();
  if (!path || !mode) return nullptr;
  for (int i = 0; i < g_State.fileCount; ++i) {
    // A path already in the table goes through openFile, which closes its earlier stream and
    // updates the existing row instead of adding another.
    if (strcasecmp(g_State.files[i].name, path) == 0) return openFile(path, mode);
  }
  std::FILE* f = OpenStream(path, mode);
  if (f) recordOpenFile(path, path, mode, f);
  return f;
}

// The row is kept for a later reopen. A stream that is not in the table is left open.
void FileManager::closeFile(std::FILE* stream) {
  if (!stream) return;
  EnsureInit();
  for (int i = 0; i < g_State.fileCount; ++i) {
    OpenFileEntry& e = g_State.files[i];
    if (e.isOpen && e.stream == stream) {
      std::fclose(stream);
      e.stream = nullptr;
      e.isOpen = 0;
      return;
    }
  }
}

size_t FileManager::readFile(void* buffer, size_t size, size_t count, std::FILE* stream) {
  EnsureInit();
  if (!stream) return 0;
  // The table is consulted just to count reads; a stream it does not know is still read.
  for (int i = 0; i < g_State.fileCount; ++i)
    if (g_State.files[i].isOpen && g_State.files[i].stream == stream) ++g_State.files[i].readCount;
  return std::fread(buffer, size, count, stream);
}

size_t FileManager::writeFile(const void* buffer, size_t size, size_t count, std::FILE* stream) {
  if (!stream) return 0;
  return std::fwrite(buffer, size, count, stream);
}

int FileManager::seekFile(std::FILE* stream, long offset, int whence) {
  EnsureInit();
  bool known = false;
  for (int i = 0; i < g_State.fileCount && !known; ++i)
    known = g_State.files[i].isOpen && stream && g_State.files[i].stream == stream;
  // Unlike readFile, seeking on a stream that is not open in the table is fatal. The result is
  // that of fseek, 0 on success.
  if (!known) Fatal();
  return std::fseek(stream, offset, whence);
}

// Returns the size noted at open time, so bytes written since then are not counted. A stream that
// is not open in the table is fatal.
int32_t FileManager::getFileSize(std::FILE* stream) {
  EnsureInit();
  for (int i = g_State.fileCount - 1; i >= 0; --i) {
    const OpenFileEntry& e = g_State.files[i];
    if (e.isOpen && stream && e.stream == stream) return e.size;
  }
  Fatal();
}

int32_t FileManager::readWholeFile(const char* name, uint8_t** buffer, size_t capacity) {
  if (!buffer) return 0;
  std::FILE* f = openFile(name, "rb");
  if (!f) return 0;
  const int32_t size = getFileSize(f);
  int32_t got = 0;
  if (size > 0) {
    const bool allocate = *buffer == nullptr;
    // The 256 MiB limit (268435456 bytes) applies to a buffer allocated here; a caller's buffer is
    // limited by its capacity alone.
    if ((allocate && size > kMaxWholeFileBytes) ||
        (!allocate && static_cast<size_t>(size) > capacity)) {
      ReportError("FileManager::readWholeFile(): %s does not fit (%d bytes)\n", name, size);
      closeFile(f);
      return 0;
    }
    if (allocate) *buffer = new uint8_t[static_cast<size_t>(size)];
    // A short read is fatal, so a nonzero result means the whole recorded size was read.
    if (readFile(*buffer, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) Fatal();
    got = size;
  }
  closeFile(f);
  return got;
}

void FileManager::recordOpenFile(const char* name, const char* path, const char* mode,
                                 std::FILE* stream) {
  EnsureInit();
  if (!name || !path || !mode) Fatal();
  // These limits leave room for the terminators, so the snprintf calls below cannot cut anything
  // off.
  if (std::strlen(name) > 1023 || std::strlen(path) > 1023 || std::strlen(mode) > 7) Fatal();
  if (g_State.fileCount >= kMaxOpenFiles) Fatal();
  OpenFileEntry& e = g_State.files[g_State.fileCount];
  std::snprintf(e.name, sizeof e.name, "%s", name);
  std::snprintf(e.path, sizeof e.path, "%s", path);
  std::snprintf(e.mode, sizeof e.mode, "%s", mode);
  e.stream = stream;
  e.size = SizeOf(stream);
  e.isOpen = 1;
  e.openCount = 1;
  e.readCount = 0;
  ++g_State.fileCount;
  // Filling the last row is already fatal, so 999 files can be recorded between init and shutdown.
  // Reopening a known name takes no new row.
  if (g_State.fileCount >= kMaxOpenFiles) Fatal();
}

int FileManager::getOpenFileCount() {
  EnsureInit();
  return g_State.fileCount;
}

const OpenFileEntry* FileManager::getOpenFileEntry(int index) {
  EnsureInit();
  if (index < 0 || index >= g_State.fileCount) return nullptr;
  return &g_State.files[index];
}

// The result points into the table row and lasts until shutdown, since rows are neither moved nor
// removed before then.
const char* FileManager::getStreamPath(std::FILE* stream) {
  EnsureInit();
  for (int i = 0; i < g_State.fileCount; ++i) {
    const OpenFileEntry& e = g_State.files[i];
    if (e.isOpen && stream && e.stream == stream) return e.path;
  }
  return "";
}
