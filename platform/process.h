// Processes: the parent's executable name, starting programs without a
// shell, opening web links.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// The base name of the executable of process `pid`'s parent; empty when it
// cannot be found (the parent has gone, no /proc).
std::string ParentExecutableName();
std::optional<pid_t> ParentProcessId(pid_t pid);
// The base name of the executable of a process; empty when unknown.
std::string ProcessExecutableName(pid_t pid);

// Starts a program (never through a shell); returns its pid. `args` are the
// arguments after the program name (argv[0] is `path`). The caller reaps it.
std::optional<pid_t> StartProcess(const std::string& path,
                                  const std::vector<std::string>& args);

// The full path of this process's executable (/proc/self/exe); empty
// when unknown.
std::string SelfExecutablePath();
// The full path of a process's executable; empty when unknown or not ours
// to read.
std::string ProcessExecutablePath(pid_t pid);
// The ids of the running processes.
std::vector<pid_t> ListProcesses();
// The real user that owns a process.
std::optional<uid_t> ProcessOwner(pid_t pid);
// True while the process exists and has not ended (a zombie has ended).
bool IsProcessRunning(pid_t pid);
// Asks a process to end (SIGTERM); false when it cannot be signalled.
bool TerminateProcess(pid_t pid);

// Replaces this process by `path` (never through a shell) after changing
// to `directory`; `args` follow argv[0] = `path`. Returns only on failure.
// The headless backend records the request and returns true instead.
bool ExecInPlace(const std::string& path, const std::vector<std::string>& args,
                 const std::string& directory);
struct ExecRecord {
  std::string path;
  std::vector<std::string> args;
  std::string directory;
};
const std::vector<ExecRecord>& RecordedExecs();
void ClearRecordedExecs();

// Opens an http or https URL in the user's browser; anything else is
// refused. The headless backend records the request instead.
bool OpenUrl(std::string_view url);
const std::vector<std::string>& RecordedUrls();

}  // namespace platform
