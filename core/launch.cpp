/*
 * Starts programs and opens web addresses without a shell. LaunchProcess leaves a start without a
 * directory to the platform layer and otherwise spawns the child itself, so that it can begin in
 * that directory. LaunchBrowserWithUrl checks the address before passing it on. Both reset a
 * shared flag on entry and set it only for a bad directory, so LastLaunchFailedOnDirectory
 * describes the latest call of either.
 */
#include "core/launch.h"

#include <spawn.h>
#include <sys/types.h>

#include <string_view>

#include "platform/files.h"
#include "platform/process.h"

extern char** environ;

namespace {

// Longest URL handed to the browser.
constexpr size_t kMaxUrlLength = 2048;
bool g_LastLaunchDirectoryError = false;

bool ValidDirectory(const char* dir) { return platform::DirectoryExists(dir); }

bool HasWebScheme(std::string_view url) {
  auto startsWithNoCase = [url](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  size_t rest = 0;
  if (startsWithNoCase("http://")) {
    rest = 7;
  } else if (startsWithNoCase("https://")) {
    rest = 8;
  } else {
    return false;
  }
  // An absolute URL names a host.
  return url.size() > rest && url[rest] != '/';
}

}  // namespace

int64_t LaunchProcess(const std::string& program, const std::vector<std::string>& args,
                      const char* workingDirectory) {
  g_LastLaunchDirectoryError = false;
  if (program.empty()) return -1;
  const bool withDirectory = workingDirectory && *workingDirectory;
  if (!withDirectory) {
    const auto pid = platform::StartProcess(program, args);
    return pid ? static_cast<int64_t>(*pid) : -1;
  }
  if (!ValidDirectory(workingDirectory)) {
    g_LastLaunchDirectoryError = true;
    return -1;
  }
  const std::string path = platform::ResolvePath(program);
  const std::string dir = platform::ResolvePath(workingDirectory);
  std::vector<char*> argv;
  // Two slots beyond the arguments: the program path in front and the null that ends the array.
  // The pointers borrow from path and args, which must stay unchanged until the spawn returns.
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  pid_t pid = 0;
  // The directory change happens in the child, so this process keeps its own. If it cannot be
  // recorded, nothing is spawned.
  int rc = posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  if (rc == 0) rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  // Needed on success and failure alike, since the initialised actions may hold memory.
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? static_cast<int64_t>(pid) : -1;
}

bool LastLaunchFailedOnDirectory() { return g_LastLaunchDirectoryError; }

int64_t LaunchBrowserWithUrl(const char* url, const char* workingDirectory) {
  g_LastLaunchDirectoryError = false;
  // The directory is only checked here; it is not passed on to OpenUrl.
  if (workingDirectory && *workingDirectory && !ValidDirectory(workingDirectory)) {
    g_LastLaunchDirectoryError = true;
    return -1;
  }
  if (!url) return -1;
  const std::string_view text(url);
  // Only an absolute web address of bounded length, with no control
  // characters or blanks, reaches the browser: anything else could name a
  // local file, run script or be split into options.
  if (text.size() > kMaxUrlLength || !HasWebScheme(text)) return -1;
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and be refused as blanks without
    // this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return -1;
  }
  // The 1 only means started; it is not a process id.
  return platform::OpenUrl(text) ? 1 : -1;
}
