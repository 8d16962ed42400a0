// The registry store: a text file of "key<TAB>name<TAB>value" lines, or a
// map in memory for headless runs. Keys and names match ignoring ASCII case,
// as the system registry does.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

constexpr size_t kMaxFileBytes = 4u << 20;

// Fields hold plain text; escapes exist only in the file, added by SaveFile and undone by
// ParseLine.
struct Entry {
  std::string key, name, value;
};

// Held through each whole operation, so one thread's load, change and save cannot mix with
// another's. The two flags are atomic because their setters do not take it.
std::mutex g_mutex;
std::atomic<bool> g_inMemory{false};
std::atomic<bool> g_refuseWrites{false};
std::vector<Entry> g_memory;

// Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97); other bytes, UTF-8 included, must match
// exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Entry* Find(std::vector<Entry>& entries, std::string_view key, std::string_view name) {
  for (Entry& e : entries)
    if (EqualsIgnoreCase(e.key, key) && EqualsIgnoreCase(e.name, name)) return &e;
  return nullptr;
}

// A replaced entry keeps the key and name spelling it was first stored with. LoadFile adds its
// lines through here too, so a pair repeated in the file ends up once, with the last value.
void Put(std::vector<Entry>& entries, std::string_view key, std::string_view name,
         std::string_view value) {
  if (Entry* e = Find(entries, key, name)) {
    e->value = std::string(value);
  } else {
    entries.push_back({std::string(key), std::string(name), std::string(value)});
  }
}

// The config directory: $XDG_CONFIG_HOME when it is absolute (relative
// values are invalid by the XDG rules), else $HOME/.config.
std::string ConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/vl";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/vl";
  return {};
}

// Leaves no raw tab or newline in a field, so in the file those bytes can only be separators. The
// backslash is doubled, or a literal backslash followed by t would read back as a tab.
void Escape(std::string& out, std::string_view field) {
  for (char c : field) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

// Splits one line into its three unescaped fields; false when malformed.
bool ParseLine(std::string_view line, Entry& entry) {
  // Characters are appended, so `entry` must come in empty. The line A\\B<TAB>n<TAB>x\ty gives the
  // key A\B, the name n and a value of x, a tab and y.
  std::string* fields[3] = {&entry.key, &entry.name, &entry.value};
  size_t field = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      if (++field == 3) return false;
    } else if (c == '\\') {
      if (++i == line.size()) return false;
      switch (line[i]) {
        case '\\':
          *fields[field] += '\\';
          break;
        case 't':
          *fields[field] += '\t';
          break;
        case 'n':
          *fields[field] += '\n';
          break;
        default:
          return false;
      }
    } else {
      *fields[field] += c;
    }
  }
  // Exactly two tabs are required, though the fields between them may be empty.
  return field == 2;
}

// The entries of the store; empty when there is no store yet, nullopt when
// it exists but cannot be read (so a write does not replace it).
std::optional<std::vector<Entry>> LoadFile(const std::string& path) {
  std::vector<Entry> entries;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return entries;
    return std::nullopt;
  }
  std::string text;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // The negative case is tested first, so the cast sees only real counts. A store of exactly
    // 4194304 bytes still loads; one byte more gives nullopt, and RegistryWrite then fails and
    // leaves the file alone.
    if (n < 0 || text.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    Entry e;
    // A malformed line is skipped without failing the load, so the next save writes the store
    // without it.
    if (ParseLine(std::string_view(text).substr(pos, end - pos), e))
      Put(entries, e.key, e.name, e.value);
    pos = end + 1;
  }
  return entries;
}

// Writes a temporary file beside the store and renames it over, so a crash
// never leaves a half-written store.
bool SaveFile(const std::string& dir, const std::string& path, const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& e : entries) {
    Escape(text, e.key);
    text += '\t';
    Escape(text, e.name);
    text += '\t';
    Escape(text, e.value);
    text += '\n';
  }
  // Made in the store's own directory, because rename cannot cross filesystems. mkostemp writes
  // the real name into this string, which rename and unlink then use.
  std::string temp = dir + "/registry.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The contents must reach the disk before the rename makes them the store. On the next line
  // close comes before `ok`, so the descriptor is released after a failure too.
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// mkdir -p; the store's own directory is private.
bool EnsureConfigDirectory(const std::string& dir) {
  // For /home/u/.config/vl this tries /home, /home/u and /home/u/.config with 0755, then the whole
  // path with 0700. Starting at 1 skips the root slash. Directories that already exist keep their
  // mode.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    const mode_t mode = i == dir.size() ? 0700 : 0755;
    if (::mkdir(dir.substr(0, i).c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  // mkdir gives EEXIST for a plain file as well, so the final path is checked here.
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void SetRegistryInMemory(bool inMemory) { g_inMemory = inMemory; }

// The file is read anew on each call, so changes made by other processes are seen. A missing
// entry, a missing store and an unreadable one all give nullopt.
std::optional<std::string> RegistryRead(std::string_view key, std::string_view name) {
  std::lock_guard lock(g_mutex);
  if (g_inMemory) {
    const Entry* e = Find(g_memory, key, name);
    return e ? std::optional<std::string>(e->value) : std::nullopt;
  }
  const std::string dir = ConfigDirectory();
  if (dir.empty()) return std::nullopt;
  auto entries = LoadFile(dir + "/registry");
  const Entry* e = entries ? Find(*entries, key, name) : nullptr;
  return e ? std::optional<std::string>(e->value) : std::nullopt;
}

bool RegistryWrite(std::string_view key, std::string_view name, std::string_view value) {
  std::lock_guard lock(g_mutex);
  if (g_refuseWrites) return false;
  if (g_inMemory) {
    Put(g_memory, key, name, value);
    return true;
  }
  const std::string dir = ConfigDirectory();
  if (dir.empty() || !EnsureConfigDirectory(dir)) return false;
  const std::string path = dir + "/registry";
  auto entries = LoadFile(path);
  if (!entries) return false;
  Put(*entries, key, name, value);
  return SaveFile(dir, path, *entries);
}

bool RegistryDelete(std::string_view key, std::string_view name) {
  std::lock_guard lock(g_mutex);
  if (g_refuseWrites) return false;
  auto erase = [&](std::vector<Entry>& entries) {
    std::erase_if(entries, [&](const Entry& e) {
      return EqualsIgnoreCase(e.key, key) && EqualsIgnoreCase(e.name, name);
    });
  };
  if (g_inMemory) {
    erase(g_memory);
    return true;
  }
  const std::string dir = ConfigDirectory();
  if (dir.empty()) return false;
  const std::string path = dir + "/registry";
  auto entries = LoadFile(path);
  if (!entries) return false;
  const size_t before = entries->size();
  erase(*entries);
  // Deleting what is not there succeeds without rewriting the file.
  return entries->size() == before || SaveFile(dir, path, *entries);
}

namespace {
// `key` itself or one of its subkeys.
bool IsKeyOrSubkey(std::string_view stored, std::string_view key) {
  // With the key A\B, the stored keys a\b and A\B\C match but A\BC does not: the character after
  // the prefix is C, not a backslash.
  if (stored.size() < key.size() || !EqualsIgnoreCase(stored.substr(0, key.size()), key))
    return false;
  return stored.size() == key.size() || stored[key.size()] == '\\';
}
}  // namespace

// Keys are not stored by themselves: one exists only while it or a subkey has an entry, and goes
// away with the last of them.
bool RegistryKeyExists(std::string_view key) {
  std::lock_guard lock(g_mutex);
  std::optional<std::vector<Entry>> loaded;
  const std::vector<Entry>* entries = &g_memory;
  if (!g_inMemory) {
    const std::string dir = ConfigDirectory();
    if (dir.empty()) return false;
    loaded = LoadFile(dir + "/registry");
    if (!loaded) return false;
    entries = &*loaded;
  }
  for (const Entry& e : *entries)
    if (IsKeyOrSubkey(e.key, key)) return true;
  return false;
}

// Makes the config directory as a side effect. Write access is tested on the directory and not on
// the store, because SaveFile creates and renames a file there.
bool RegistryWritable() {
  std::lock_guard lock(g_mutex);
  if (g_refuseWrites) return false;
  if (g_inMemory) return true;
  const std::string dir = ConfigDirectory();
  return !dir.empty() && EnsureConfigDirectory(dir) && ::access(dir.c_str(), W_OK) == 0;
}

// Governs RegistryWrite, RegistryDelete and RegistryWritable; reads and ClearRegistryMemory are
// unaffected.
void SetRegistryRefusesWrites(bool refuse) { g_refuseWrites = refuse; }

void ClearRegistryMemory() {
  std::lock_guard lock(g_mutex);
  g_memory.clear();
}

}  // namespace platform
