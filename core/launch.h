// Starting other programs and the web browser, never through a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts a program with its arguments in the working directory when one is
// given. Returns the process id, or -1.
int64_t LaunchProcess(const std::string& program, const std::vector<std::string>& args,
                      const char* workingDirectory);
// True when the last failed start failed on its working directory.
bool LastLaunchFailedOnDirectory();
// Starts the web browser on an absolute http or https URL; any other URL
// starts nothing. Returns a positive value when started, -1 otherwise.
int64_t LaunchBrowserWithUrl(const char* url, const char* workingDirectory);
