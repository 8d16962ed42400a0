/*
 * Carries out file moves and patch-number changes left for the next start, then hands the process
 * over to the starter. ApplyPendingPatch drives it: it opens the command file, removes its name,
 * waits for the starter to end, and only then reads the text through the handle it still holds.
 * ParsePatchCommands turns that text into PatchCommand values, and RunCommand passes each one to a
 * file move or to an edit of the verinfo list. Both routes take their paths from ConfinePatchPath,
 * which answers with an empty string for a refused name.
 */
#include "core/patch.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>

#include "core/report.h"
#include "core/safe_write.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/named_objects.h"
#include "platform/process.h"

namespace {

constexpr const char* kCommandFile = "patpat.def";
constexpr const char* kVerInfoFile = "verinfo";
constexpr size_t kMaxWord = 255;
constexpr size_t kMaxCommandFile = 0x100000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsSpace(char c) { return IsBlank(c) || c == '\r' || c == '\n' || c == '\0'; }

// The views point into the text, so the caller has to keep it alive while using them. NUL counts
// as a separator, so padding after the last word yields no token.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> out;
  size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && IsSpace(text[p])) ++p;
    const size_t start = p;
    while (p < text.size() && !IsSpace(text[p])) ++p;
    if (p > start) out.push_back(text.substr(start, p - start));
  }
  return out;
}

std::optional<int32_t> ParseInt32(std::string_view token) {
  // Eleven characters hold a sign and ten digits, as in -2147483648. The cap also keeps the int64
  // sum below from overflowing, since eleven digits reach at most 99999999999.
  if (token.empty() || token.size() > 11) return std::nullopt;
  size_t p = 0;
  bool negative = false;
  if (token[0] == '-' || token[0] == '+') {
    negative = token[0] == '-';
    p = 1;
  }
  if (p >= token.size()) return std::nullopt;
  int64_t value = 0;
  for (; p < token.size(); ++p) {
    if (token[p] < '0' || token[p] > '9') return std::nullopt;
    value = value * 10 + (token[p] - '0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// realpath allocates the result when given no buffer, so it is freed here after the copy. It fails
// for a path that does not exist, and the result is then empty.
std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// The character after the prefix must be a slash, so /a/bc is not inside /a/b. A base of / already
// ends in one. The base itself does not count as inside, and it must not be empty because back()
// is read.
bool IsInside(const std::string& path, const std::string& base) {
  return path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
         (base.back() == '/' || path[base.size()] == '/');
}

void MoveAndReplace(std::string_view target, std::string_view source, const std::string& cwd) {
  const std::string to = ConfinePatchPath(target, cwd);
  const std::string from = ConfinePatchPath(source, cwd);
  // Both names are checked before the disk is touched, so one refused name leaves both files
  // alone.
  if (to.empty() || from.empty()) {
    ReportError("ApplyPendingPatch - refused to move %.*s to %.*s\n",
                static_cast<int>(source.size()), source.data(), static_cast<int>(target.size()),
                target.data());
    return;
  }
  // Only a target that could be deleted is replaced.
  if (::unlink(to.c_str()) != 0) return;
  ::rename(from.c_str(), to.c_str());
}

// Only entries already in the list are changed; an unknown name adds nothing. Letter case matters
// in the name, unlike in the command words.
void ChangePatchNumber(std::string_view name, int32_t number, const std::string& cwd) {
  const std::string path = ConfinePatchPath(kVerInfoFile, cwd);
  if (path.empty()) return;
  std::vector<VerInfoEntry> entries;
  if (!ReadVerInfo(path.c_str(), entries)) return;
  bool changed = false;
  for (VerInfoEntry& e : entries) {
    // There is no break, so duplicate entries of one name all get the number. Entries that already
    // hold it do not set changed, which can spare the rewrite.
    if (e.name == name && e.number != number) {
      e.number = number;
      changed = true;
    }
  }
  if (changed) WriteVerInfo(path.c_str(), entries);
}

std::optional<PatchCommand> ParseCommandLine(std::string_view line) {
  const auto words = Tokens(line);
  if (words.empty()) return std::nullopt;
  for (std::string_view w : words)
    if (w.size() > kMaxWord) return std::nullopt;  // no file or patch name is this long
  PatchCommand command;
  if (EqualsIgnoringCase(words[0], "moveandreplacefile")) {
    if (words.size() < 3) return std::nullopt;
    command.kind = PatchCommand::kMoveAndReplace;
    command.first = words[1];
    command.second = words[2];
    return command;
  }
  if (EqualsIgnoringCase(words[0], "changepatchnumber")) {
    if (words.size() < 3) return std::nullopt;
    const auto number = ParseInt32(words[2]);
    if (!number) return std::nullopt;
    command.kind = PatchCommand::kChangePatchNumber;
    command.first = words[1];
    command.number = *number;
    return command;
  }
  return std::nullopt;
}

void RunCommand(const PatchCommand& command, const std::string& cwd) {
  if (command.kind == PatchCommand::kMoveAndReplace)
    MoveAndReplace(command.first, command.second, cwd);
  else
    ChangePatchNumber(command.first, command.number, cwd);
}

std::string StarterPath() {
  char buffer[260];
  if (!GetExecutablePath(buffer, sizeof buffer, "StartExePath")) return {};
  return buffer;
}

// The starter, when it is running: the holder of its lock object or this
// client's parent, and only when that process really runs the starter's
// executable and belongs to this user.
std::optional<pid_t> FindStarter(const std::string& starterPath) {
  // Both sides of the comparison go through RealPath, so a starter reached through a symbolic link
  // still matches.
  const std::string expected = RealPath(platform::ResolvePath(starterPath));
  if (expected.empty()) return std::nullopt;
  std::vector<pid_t> candidates;
  if (auto holder = platform::NamedObjectHolder("VlStarterApp")) candidates.push_back(*holder);
  candidates.push_back(::getppid());
  for (pid_t pid : candidates) {
    if (pid <= 1 || pid == ::getpid()) continue;
    const auto owner = platform::ProcessOwner(pid);
    if (!owner || *owner != ::getuid()) continue;
    if (!platform::IsProcessRunning(pid)) continue;
    if (RealPath(platform::ProcessExecutablePath(pid)) == expected) return pid;
  }
  return std::nullopt;
}

}  // namespace

std::vector<PatchCommand> ParsePatchCommands(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<PatchCommand> commands;
  size_t p = 0;
  while (p < text.size()) {
    const size_t end = text.find_first_of("\r\n", p);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    // Either line-end character closes a line, so CR LF leaves an empty piece between the two. For
    // a, CR, LF, b the pieces are 0 to 1, 2 to 2 and 3 to 4, and the middle one is dropped here.
    if (stop > p) {
      if (auto command = ParseCommandLine(text.substr(p, stop - p)))
        commands.push_back(std::move(*command));
    }
    p = stop + 1;
  }
  return commands;
}

// The name's text is checked first, then the disk is asked where it really leads. Only the parent
// directory goes through RealPath, because the file itself need not exist yet, though its
// directory must.
std::string ConfinePatchPath(std::string_view name, const std::string& base) {
  if (name.empty() || base.empty()) return {};
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path[0] == '/' || (path.size() >= 2 && path[1] == ':')) return {};
  size_t start = 0;
  // The bound includes path.size(), so an empty last component is handled too. In a/.. the second
  // round compares characters 2 to 4 and refuses; a..b is one component and stays allowed.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return {};
    start = end + 1;
  }
  const std::string root = RealPath(base);
  if (root.empty()) return {};
  const std::string resolved = platform::ResolvePath(root + "/" + path);
  const size_t slash = resolved.rfind('/');
  const std::string leaf = resolved.substr(slash + 1);
  if (leaf.empty() || leaf == "." ) return {};
  const std::string parent = RealPath(resolved.substr(0, slash));
  // IsInside is false for the root itself, so a file lying directly in the root needs the separate
  // comparison.
  if (parent.empty() || (parent != root && !IsInside(parent, root))) return {};
  std::string full = parent + "/" + leaf;
  struct stat st {};
  // lstat looks at the link and not at what it points to. A link is replaced by its destination,
  // so a later unlink or rename acts on that file; a dangling link resolves to nothing and is
  // refused.
  if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    full = RealPath(full);
    if (full.empty() || !IsInside(full, root)) return {};
  }
  return full;
}

// Line breaks carry no meaning; entries are cut purely by token count. From 0 A B 1 2 3 4 5 foo 7,
// eight tokens go to starterTokens, and foo and 7 become name and number. On failure the entries
// read before the bad one stay in the vector.
bool ParseVerInfo(std::string_view text, std::vector<VerInfoEntry>& entries, size_t capacity) {
  entries.clear();
  const auto tokens = Tokens(text);
  size_t i = 0;
  while (i < tokens.size()) {
    if (entries.size() >= capacity) return true;
    VerInfoEntry entry;
    if (tokens[i] == "0") {
      // The starter's entry: two words and five integers before the name.
      if (i + 8 > tokens.size()) return false;
      for (size_t k = 0; k < 8; ++k) entry.starterTokens.emplace_back(tokens[i + k]);
      // The integers are only checked; their text is kept, so +07 is written back as +07.
      for (size_t k = 3; k < 8; ++k)
        if (!ParseInt32(tokens[i + k])) return false;
      i += 8;
    }
    if (i + 2 > tokens.size()) return false;
    if (tokens[i].size() > kMaxWord) return false;
    const auto number = ParseInt32(tokens[i + 1]);
    if (!number) return false;
    entry.name = std::string(tokens[i]);
    entry.number = *number;
    entries.push_back(std::move(entry));
    i += 2;
  }
  return true;
}

bool ReadVerInfo(const char* file, std::vector<VerInfoEntry>& entries, size_t capacity) {
  entries.clear();
  if (!file) return false;
  const auto bytes = platform::ReadWholeFile(file, kMaxCommandFile);
  if (!bytes) return false;
  return ParseVerInfo(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                      entries, capacity);
}

// Writes what ParseVerInfo reads. The number is printed afresh, so an entry read as foo +07 comes
// out as foo 7.
std::string FormatVerInfo(const std::vector<VerInfoEntry>& entries) {
  std::string text;
  for (const VerInfoEntry& e : entries) {
    for (const std::string& t : e.starterTokens) text += t + " ";
    text += e.name + " " + std::to_string(e.number) + "\r\n";
  }
  return text;
}

bool WriteVerInfo(const char* file, const std::vector<VerInfoEntry>& entries) {
  return file && SafeRewriteFile(file, std::string_view(FormatVerInfo(entries)));
}

char* GetExecutablePath(char* buffer, size_t size, const char* key) {
  if (!buffer || size == 0) return nullptr;
  buffer[0] = '\0';
  const std::string self = platform::SelfExecutablePath();
  if (self.empty() || self.size() >= size) return nullptr;
  // Keeps the closing slash. Without any slash, npos + 1 wraps to 0 and the directory is empty.
  const std::string dir = self.substr(0, self.rfind('/') + 1);
  std::string name;
  const std::string_view k = key ? key : "";
  if (k == "ExePath") name = "client.exe";
  else if (k == "StartExePath") name = "vl.exe";
  else if (k == "PatchExePath") name = "vlpatch.exe";
  const std::string path = dir + name;
  if (path.size() >= size) return nullptr;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return buffer;
}

void EnumerateProcesses(ProcessCallback callback, void* user) {
  if (!callback) return;
  // Only ordinary processes: there are no 16-bit tasks to report here.
  for (pid_t pid : platform::ListProcesses()) {
    const std::string name = platform::ProcessExecutableName(pid);
    if (!callback(pid, 0, name.c_str(), user)) return;
  }
}

bool WaitForStarterExit() {
  const std::string path = StarterPath();
  if (path.empty()) return false;
  const auto starter = FindStarter(path);
  if (!starter) return true;
  bool ended = false;
  // Each round sleeps before it looks, so a starter that is found costs at least one second. After
  // termination the second loop allows about 9.9 seconds more, and a lock object that is still
  // there adds five.
  for (int tick = 0; tick < 15 && !ended; ++tick) {
    platform::SleepMs(1000);
    ended = !platform::IsProcessRunning(*starter);
  }
  if (!ended) {
    platform::TerminateProcess(*starter);
    for (int poll = 0; poll < 99 && platform::IsProcessRunning(*starter); ++poll)
      platform::SleepMs(100);
  }
  if (platform::NamedObjectExists("VlStarterApp")) platform::SleepMs(5000);
  // Searches afresh instead of testing the old pid, so a starter launched in the meantime also
  // gives false.
  return !FindStarter(path);
}

// Tests only whether the file opens. An empty one counts as pending here, while ApplyPendingPatch
// removes it and returns false.
bool HasPendingPatch() {
  return platform::File::Open(kCommandFile, platform::OpenMode::Read).has_value();
}

bool ApplyPendingPatch() {
  auto file = platform::File::Open(kCommandFile, platform::OpenMode::Read);
  if (!file) return false;
  // The command file goes once it is open, whatever its lines do: it is
  // never carried out twice.
  platform::RemoveFile(file->Path());
  if (!WaitForStarterExit()) ReportFatal("%s", "");

  const auto size = file->Size();
  if (!size || *size == 0 || *size >= kMaxCommandFile) return false;
  std::string text(static_cast<size_t>(*size), '\0');
  if (file->Read(text.data(), text.size()) != static_cast<long long>(text.size())) return false;
  file->Close();

  const std::string cwd = platform::CurrentDirectory();
  for (const PatchCommand& command : ParsePatchCommands(
           std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
    RunCommand(command, cwd);

  const std::string starter = StarterPath();
  if (!starter.empty()) {
    const std::string dir = starter.substr(0, starter.find_last_of("\\/") + 1);
    platform::ExecInPlace(starter, {}, dir);
  }
  return true;
}
