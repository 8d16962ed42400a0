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

// Opens an http or https URL in the user's browser; anything else is
// refused. The headless backend records the request instead.
bool OpenUrl(std::string_view url);
const std::vector<std::string>& RecordedUrls();

}  // namespace platform
