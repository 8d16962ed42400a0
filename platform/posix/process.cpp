// Processes from /proc, programs started with posix_spawn (never a shell)
// and web links handed to xdg-open.
#include "platform/process.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/display.h"
#include "platform/files.h"

extern char** environ;

namespace platform {
namespace {

std::mutex g_urlMutex;
std::vector<ExecRecord> g_recordedExecs;
std::vector<std::string> g_recordedUrls;

// When ReadWholeFile gives nothing the result is an empty string, so callers that look for a ')'
// in it fail by themselves.
std::string ReadSmallFile(const std::string& path) {
  auto data = ReadWholeFile(path, 4096);
  return data ? std::string(data->begin(), data->end()) : std::string();
}

std::string BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool HasHttpScheme(std::string_view url) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (url.size() <= scheme.size()) continue;
    bool same = true;
    for (size_t i = 0; i < scheme.size() && same; ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == scheme[i];
    }
    if (same) return true;
  }
  return false;
}

// Runs `path` with itself as argv[0] and `args` after it. argv points into both parameters without
// copying, so the strings must stay alive until the spawn call returns. The child is ours to wait
// for: OpenUrl does so in a thread, StartProcess hands the pid to its caller.
std::optional<pid_t> Spawn(const std::string& path, const std::vector<std::string>& args,
                           bool searchPath) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = searchPath
                     ? ::posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ)
                     : ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return std::nullopt;
  return pid;
}

}  // namespace

std::optional<pid_t> ParentProcessId(pid_t pid) {
  // /proc/<pid>/stat is "pid (comm) state ppid ..."; comm may hold spaces
  // and parentheses, so parse after the last ')'.
  const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  // In "7 (a) S 1 7" the ')' is at index 4, the state at 6 and the parent's first digit at 8, so
  // index close + 4 must exist.
  if (close == std::string::npos || close + 4 >= stat.size()) return std::nullopt;
  size_t i = close + 2;  // the state letter
  if (stat[i + 1] != ' ') return std::nullopt;
  i += 2;
  long long ppid = 0;
  size_t digits = 0;
  // Ten digits cover INT32_MAX (2147483647) and cannot overflow a long long, so the range test
  // after the loop sees the true number.
  for (; i < stat.size() && stat[i] >= '0' && stat[i] <= '9' && digits < 10; ++i, ++digits)
    ppid = ppid * 10 + (stat[i] - '0');
  if (digits == 0 || ppid > INT32_MAX) return std::nullopt;
  return static_cast<pid_t>(ppid);
}

std::string ProcessExecutableName(pid_t pid) {
  if (pid <= 0) return {};
  const std::string dir = "/proc/" + std::to_string(pid);
  char buf[4096];
  const ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf);
  // readlink adds no terminator and cuts a long target silently, so a full buffer counts as
  // failure and the name comes from comm.
  if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
    std::string_view target(buf, static_cast<size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";  // the binary was replaced
    if (target.size() > kDeleted.size() && target.ends_with(kDeleted))
      target.remove_suffix(kDeleted.size());
    return BaseName(target);
  }
  // Fallback when the exe link cannot be read, as for many processes of other users. The kernel
  // keeps at most 15 characters of a program's name here, so a long one arrives shortened.
  std::string comm = ReadSmallFile(dir + "/comm");
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
  return comm;
}

std::string ParentExecutableName() {
  // A parent that has exited leaves the client to the process that reaps
  // orphans (pid 1): that one did not start the client, so there is no
  // parent name to give. The parent is read again afterwards, so one that
  // exits while its name is read gives no name either.
  const pid_t parent = ::getppid();
  if (parent <= 1) return {};
  std::string name = ProcessExecutableName(parent);
  if (::getppid() != parent) return {};
  return name;
}

std::optional<pid_t> StartProcess(const std::string& path, const std::vector<std::string>& args) {
  return Spawn(ResolvePath(path), args, false);
}

bool OpenUrl(std::string_view url) {
  if (!HasHttpScheme(url)) return false;
  // Control characters are refused. The cast keeps bytes from 0x80 up, such as UTF-8, from turning
  // negative and being refused with them.
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  if (!IsDisplayInitialised() || GetHeadlessDisplay() != nullptr) {
    std::lock_guard lock(g_urlMutex);
    g_recordedUrls.emplace_back(url);
    return true;
  }
  const auto pid = Spawn("xdg-open", {std::string(url)}, true);
  if (!pid) return false;
  // xdg-open exits once the browser is asked; reap it so no zombie stays.
  std::thread([p = *pid] {
    int status;
    while (::waitpid(p, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::string SelfExecutablePath() { return ProcessExecutablePath(::getpid()); }

// Unlike ProcessExecutableName this does not fall back to comm and keeps a " (deleted)" suffix; an
// unreadable link or a full buffer gives an empty string.
std::string ProcessExecutablePath(pid_t pid) {
  if (pid <= 0) return {};
  char buf[4096];
  const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::vector<pid_t> ListProcesses() {
  std::vector<pid_t> out;
  DIR* dir = ::opendir("/proc");
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    long long pid = 0;
    size_t digits = 0;
    for (; name[digits] >= '0' && name[digits] <= '9' && digits < 10; ++digits)
      pid = pid * 10 + (name[digits] - '0');
    // Only all-digit names are processes: "self" has no leading digits, and an 11-digit name still
    // has a digit at index 10 where the terminator must be.
    if (digits > 0 && name[digits] == '\0' && pid > 0 && pid <= INT32_MAX)
      out.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(dir);
  return out;
}

std::optional<uid_t> ProcessOwner(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  struct stat st {};
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

// A zombie keeps its /proc entry until its parent waits for it, so the state letter decides and
// not the entry's existence. A process that is gone reads as empty text and gives false.
bool IsProcessRunning(pid_t pid) {
  if (pid <= 0) return false;
  const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  return state != 'Z' && state != 'X';
}

// kill treats 0 and negative pids as groups of processes, 0 being our own group, hence the guard.
// True says the signal was sent, not that the process has ended.
bool TerminateProcess(pid_t pid) { return pid > 0 && ::kill(pid, SIGTERM) == 0; }

// A successful execv never returns, so true comes only from the recording branch and false means
// that chdir or execv failed.
bool ExecInPlace(const std::string& path, const std::vector<std::string>& args,
                 const std::string& directory) {
  if (!IsDisplayInitialised() || GetHeadlessDisplay() != nullptr) {
    std::lock_guard lock(g_urlMutex);
    g_recordedExecs.push_back(ExecRecord{path, args, directory});
    return true;
  }
  // Resolved before the chdir, so the directory change cannot affect the result. The string must
  // also outlive argv, which points into it.
  const std::string program = ResolvePath(path);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (!directory.empty() && ::chdir(ResolvePath(directory).c_str()) != 0) return false;
  ::execv(program.c_str(), argv.data());
  return false;
}

const std::vector<ExecRecord>& RecordedExecs() {
  std::lock_guard lock(g_urlMutex);
  return g_recordedExecs;
}

void ClearRecordedExecs() {
  std::lock_guard lock(g_urlMutex);
  g_recordedExecs.clear();
}

const std::vector<std::string>& RecordedUrls() {
  std::lock_guard lock(g_urlMutex);
  return g_recordedUrls;
}

}  // namespace platform
