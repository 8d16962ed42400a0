// Stand-ins for core services that later work builds. Each does the least
// the callers need until then.
#include "core/pending.h"
#include "core/mapped_file.h"
#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>
#include "core/anim_data.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/frame_loop.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/options.h"
#include "core/patch.h"
#include "core/remap.h"
#include "core/session.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netdb.h>
#include <netinet/in.h>
#include <fstream>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/files.h"

// No patch is ever pending yet.
bool HasPendingPatch() { return false; }
// Nothing to apply.
bool ApplyPendingPatch() { return false; }

// No search paths yet.
void FileManager::init() {}
// Nothing to release.
void FileManager::shutdown() {}

// No cache path yet.
void InitCacheFilePath() {}
// Nothing mapped.
void ShutdownDataFiles() {}
// Maps nothing.
void OpenAllDataFiles() {}

// No palette loaded.
void LoadPalette() {}
// Nothing to free.
void FreePalette() {}
// No animation data loaded.
void LoadAnimData() {}
// Nothing to free.
void FreeAnimData() {}

// No hues loaded.
void LoadHues() {}

// No remap tables loaded.
void LoadDefRemapTables() {}
// Nothing to free.
void FreeDefRemapTables() {}

// No login screen yet.
void ShowMainMenuGump() {}

// The directory after a separate "-r" argument of the process's command
// line, else empty.
std::string& DataRoot();
bool& DataRootSet();
const char* FileManager::getRootDir() {
  static std::string root;
  static bool read = false;
  if (DataRootSet()) return DataRoot().c_str();
  if (!read) {
    read = true;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    for (size_t i = 1; i + 1 < args.size(); ++i)
      if (args[i] == "-r") root = args[i + 1];
  }
  return root.c_str();
}

// The current directory: no install path is read yet.
const char* FileManager::getCdDir() {
  static const std::string dir = platform::CurrentDirectory();
  return dir.c_str();
}

// Storage only: the configuration reader fills them.
LoginServerList g_LoginServers;
LoginServerList g_BackupLoginServers;
uint32_t g_EditServerAddress = 0;
uint16_t g_EditServerPort = 0;
// The system resolver's first IPv4 address for the host; 0.0.0.0 when none.
void ResolveHostAndPort(const char* text, uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d,
                        uint16_t& port) {
  a = b = c = d = 0;
  port = 0;
  const std::string value = text ? text : "";
  const size_t comma = value.find(',');
  if (comma != std::string::npos) port = static_cast<uint16_t>(std::atoi(value.c_str() + comma + 1));
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(value.substr(0, comma).c_str(), nullptr, &hints, &found) != 0 || !found) return;
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const uint32_t address = ntohl(in->sin_addr.s_addr);
  a = static_cast<uint8_t>(address >> 24);
  b = static_cast<uint8_t>(address >> 16);
  c = static_cast<uint8_t>(address >> 8);
  d = static_cast<uint8_t>(address);
  freeaddrinfo(found);
}


// Reads no configuration file.
bool LoadConfigFile(const char*, bool) { return false; }
// No key has a value.
bool ReadConfigKey(ConfigKeyId, char* destination) {
  if (destination) destination[0] = '\0';
  return false;
}
// No character is chosen, so there is no per-character path.
std::string MakePerCharacterPath(const char*) { return {}; }

// No per-user protection yet: refuses, so nothing is stored.
bool ProtectText(std::string_view, std::string&) { return false; }
// No per-user protection yet: refuses.
bool UnprotectText(std::string_view, std::string&) { return false; }

namespace {
uint32_t g_FeatureFlagsStandIn = 0;
}
// Keeps the word.
void SetClientFeatureFlags(uint32_t flags) { g_FeatureFlagsStandIn = flags; }
// The kept word.
uint32_t GetClientFeatureFlags() { return g_FeatureFlagsStandIn; }

namespace {
// Options the stand-ins remember, so tests can set what the code reads.
std::map<std::u16string, int32_t>& OptionValues() {
  static std::map<std::u16string, int32_t> values;
  return values;
}
int32_t StandInOption(std::u16string_view name, int32_t fallback) {
  auto it = OptionValues().find(std::u16string(name));
  return it == OptionValues().end() ? fallback : it->second;
}
}  // namespace

// Booleans read what was set, else their defaults: "Mouse" on, others off.
bool GetBoolOption(std::u16string_view name) { return StandInOption(name, name == u"Mouse") != 0; }
// Remembers the value.
void SetBoolOption(std::u16string_view name, bool value) {
  OptionValues()[std::u16string(name)] = value ? 1 : 0;
}
// Integers read what was set, else "SpamLimit" 30 and others 0.
int32_t GetIntOption(std::u16string_view name) {
  return StandInOption(name, name == u"SpamLimit" ? 30 : 0);
}
// Remembers the value.
void SetIntOption(std::u16string_view name, int32_t value) {
  OptionValues()[std::u16string(name)] = value;
}
// Colours read what was set, else 0.
int32_t GetColourOption(std::u16string_view name) { return StandInOption(name, 0); }
// Remembers the value.
void SetColourOption(std::u16string_view name, int32_t value) {
  OptionValues()[std::u16string(name)] = value;
}
// The defaults start-up reads: "GamePlayWindowSize" "640x480", others empty.
const char* GetStringOption(std::u16string_view name) {
  return name == u"GamePlayWindowSize" ? "640x480" : "";
}
// Fonts read their default.
int32_t GetFontOption(std::u16string_view name) { return GetFontOptionDefault(name); }
// Not stored.
void SetFontOption(std::u16string_view, int32_t) {}

// Writes nothing.
void WriteConfigKey(ConfigKeyId, const char*, bool) {}
// No direct server until the configuration reader keeps EditServer.
bool IsDirectServerMode() { return false; }

uint32_t g_CursorTimerId = 0;
// Never set until the window's destroy handling is built.
bool g_Quitting = false;
// Opens the platform window with the client's class and title at 640x480.
bool CreateMainWindow(void*, char*, int) {
  return platform::GetDisplay().CreateMainWindow("Veltra Online", "Veltra Online", 640, 480);
}
// Closing the window ends the loop with the quit message.
int64_t MainWindowProc(const platform::Message& msg) {
  if (msg.kind == platform::kMsgClose) {
    platform::GetDisplay().DestroyMainWindow();
    platform::Message quit;
    quit.kind = platform::kMsgQuit;
    platform::GetDisplay().PostMessage(quit);
  }
  return 0;
}
// No timer runs yet.
void KillCursorTimer() { g_CursorTimerId = 0; }
// No accelerators.
void LoadAcceleratorTable() {}
// Nothing matches.
bool TranslateAccelerator(const platform::Message&) { return false; }
// The window's client width.
int GetClientWidth() {
  int w = 0, h = 0;
  platform::GetDisplay().GetClientSize(w, h);
  return w;
}
// The window's client height.
int GetClientHeight() {
  int w = 0, h = 0;
  platform::GetDisplay().GetClientSize(w, h);
  return h;
}

// ---- stand-ins the drawing code needs ----
namespace {
struct IndexedRecord {
  std::vector<uint8_t> bytes;
  int32_t extra = 0;
};
std::map<std::pair<int32_t, int32_t>, IndexedRecord>& Records() {
  static std::map<std::pair<int32_t, int32_t>, IndexedRecord> records;
  return records;
}
std::vector<std::string>& MessageBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
}  // namespace
std::string& DataRoot() {
  static std::string root = ".";
  return root;
}
bool& DataRootSet() {
  static bool set = false;
  return set;
}
namespace {
}  // namespace

void StandInSetIndexedRecord(DataFileSlot dataSlot, int32_t id, std::vector<uint8_t> bytes,
                             int32_t extra) {
  Records()[{dataSlot, id}] = IndexedRecord{std::move(bytes), extra};
}
void StandInClearIndexedRecords() { Records().clear(); }
void StandInSetDataRoot(const std::string& dir) {
  DataRoot() = dir;
  DataRootSet() = true;
}
const std::vector<std::string>& StandInMessageBoxes() { return MessageBoxes(); }
void StandInClearMessageBoxes() { MessageBoxes().clear(); }

// Stand-in: answers the records registered with StandInSetIndexedRecord.
const uint8_t* GetIndexedRecord(DataFileSlot, DataFileSlot dataSlot, int32_t id, int32_t& length,
                                int32_t& extra) {
  auto it = Records().find({dataSlot, id});
  if (it == Records().end()) return nullptr;
  length = static_cast<int32_t>(it->second.bytes.size());
  extra = it->second.extra;
  return it->second.bytes.data();
}

// Stand-in: a zero-filled table until LoadHues lands; tests fill it.
HueEntry HueTable[kHueEntryCount] = {};

// Stand-in: the font defaults 3 (chat and overhead fonts) and 1 (others); 0
// for the first two under Korean and Japanese.
int32_t GetFontOptionDefault(std::u16string_view name) {
  const bool chatOrBark = name == u"ChatFontNumber" || name == u"BarkFontNumber";
  if (!chatOrBark) return 1;
  const int language = GetLanguageIndex();
  return (language == 1 || language == 2) ? 0 : 3;
}

// Stand-in: records "caption: text" and prints it to stderr.
void ShowMessageA(const char* text, const char* caption, int exitFlag) {
  MessageBoxes().push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
  std::fprintf(stderr, "%s\n", MessageBoxes().back().c_str());
  if (exitFlag != 0) std::exit(1);
}

// Stand-in: opens the name in the stand-in data root.
FILE* FileManager::openFile(const char* name, const char* mode) {
  return std::fopen((DataRoot() + "/" + name).c_str(), mode);
}
// Stand-in: the standard read.
size_t FileManager::readFile(void* buffer, size_t size, size_t count, FILE* stream) {
  return std::fread(buffer, size, count, stream);
}
// Stand-in: the standard close.
void FileManager::closeFile(FILE* stream) {
  if (stream) std::fclose(stream);
}

// Stand-in: the mapped file's bytes, read into memory.
struct CMappedFile::State {
  std::vector<uint8_t> bytes;
};
// Stand-in: keeps the path.
CMappedFile::CMappedFile(const char* path) : path_(path ? path : "") {}
// Stand-in: drops the bytes.
CMappedFile::~CMappedFile() = default;
// Stand-in: reads the whole file into memory instead of mapping it; null for
// a missing or empty file.
const uint8_t* CMappedFile::Map(bool) {
  Unmap();
  FILE* f = std::fopen(platform::ResolvePath(path_).c_str(), "rb");
  if (!f) return nullptr;
  auto state = std::make_unique<State>();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    state->bytes.insert(state->bytes.end(), chunk, chunk + n);
  }
  std::fclose(f);
  if (state->bytes.empty()) return nullptr;
  state_ = std::move(state);
  return state_->bytes.data();
}
// Stand-in: drops the bytes.
void CMappedFile::Unmap() { state_.reset(); }
// Stand-in: the size of the bytes read.
int32_t CMappedFile::GetSize() const {
  return state_ ? static_cast<int32_t>(state_->bytes.size()) : 0;
}
