// Hand-off to a pending patch left by the starter program: "patpat.def" in
// the working directory lists file moves and patch-number changes that had
// to wait until the files were no longer in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

bool HasPendingPatch();
// Carries the patch out and starts the starter program in place of this
// process; false when there was nothing to do.
bool ApplyPendingPatch();

// The path of a sibling executable by key ("ExePath", "StartExePath",
// "PatchExePath"; any other key gives the directory) next to this client's
// own executable. Null (and an empty buffer) when it does not fit.
char* GetExecutablePath(char* buffer, size_t size, const char* key);

// Waits for the starter program to end, stopping it after about 15 s;
// true when it is no longer running.
bool WaitForStarterExit();

// Calls `callback` (pid, task 0, executable base name, user) for every
// running process until it returns false.
using ProcessCallback = bool (*)(pid_t pid, uint16_t task, const char* name, void* user);
void EnumerateProcesses(ProcessCallback callback, void* user);

// One "verinfo" entry. The starter's own entries begin with the token "0"
// and seven more tokens, kept as read so that a rewrite gives them back.
struct VerInfoEntry {
  std::string name;
  int32_t number = 0;
  std::vector<std::string> starterTokens;  // "0" and the seven tokens, or empty
};
inline constexpr size_t kMaxVerInfoEntries = 512;
// True when it stopped at the end of the text or at capacity; false on a
// read error or a malformed entry.
bool ParseVerInfo(std::string_view text, std::vector<VerInfoEntry>& entries,
                  size_t capacity = kMaxVerInfoEntries);
bool ReadVerInfo(const char* file, std::vector<VerInfoEntry>& entries,
                 size_t capacity = kMaxVerInfoEntries);
std::string FormatVerInfo(const std::vector<VerInfoEntry>& entries);
bool WriteVerInfo(const char* file, const std::vector<VerInfoEntry>& entries);

// One line of the command file that does something.
struct PatchCommand {
  enum Kind { kMoveAndReplace, kChangePatchNumber } kind = kMoveAndReplace;
  std::string first;   // the target file, or the patch's name
  std::string second;  // the source file
  int32_t number = 0;  // the new patch number
};
// The commands of a command file's bytes, in order; lines that are not a
// known command with its arguments are left out.
std::vector<PatchCommand> ParsePatchCommands(std::span<const uint8_t> bytes);

// The path of a patch-file name inside the working directory `base`
// (backslashes taken as separators, letter case matched, symbolic links
// resolved); empty when it is absolute, holds "..", or leads outside.
std::string ConfinePatchPath(std::string_view name, const std::string& base);
