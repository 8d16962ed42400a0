// Stand-ins for core services that later work builds. Each does the least
// the callers need until then.
#include "core/anim_data.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/frame_loop.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/hues.h"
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
const char* FileManager::getRootDir() {
  static std::string root;
  static bool read = false;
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

// Storage only: the window code and the session set it.
bool g_Quitting = false;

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
std::map<std::u16string, int32_t>& StandInOptions() {
  static std::map<std::u16string, int32_t> values;
  return values;
}
int32_t StandInOption(const char16_t* name, int32_t fallback) {
  if (!name) return 0;
  auto it = StandInOptions().find(name);
  return it == StandInOptions().end() ? fallback : it->second;
}
}  // namespace

// Booleans read what was set, else their defaults: "Mouse" on, others off.
bool GetBoolOption(const char16_t* name) {
  return StandInOption(name, name && std::u16string_view(name) == u"Mouse") != 0;
}
// Remembers the value.
void SetBoolOption(const char16_t* name, bool value) {
  if (name) StandInOptions()[name] = value;
}
// Integers read what was set, else "SpamLimit" 30 and others 0.
int32_t GetIntOption(const char16_t* name) {
  return StandInOption(name, name && std::u16string_view(name) == u"SpamLimit" ? 30 : 0);
}
// Remembers the value.
void SetIntOption(const char16_t* name, int32_t value) {
  if (name) StandInOptions()[name] = value;
}
// The defaults start-up reads: "GamePlayWindowSize" "640x480", others empty.
const char* GetStringOption(const char16_t* name) {
  return name && std::u16string_view(name) == u"GamePlayWindowSize" ? "640x480" : "";
}
// Font 1.
int32_t GetFontOption(const char16_t*) { return 1; }
// Font 1.
int32_t GetFontOptionDefault(const char16_t*) { return 1; }
// Not stored.
void SetFontOption(const char16_t*, int32_t) {}

// Writes nothing.
void WriteConfigKey(ConfigKeyId, const char*, bool) {}

uint32_t g_CursorTimerId = 0;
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
