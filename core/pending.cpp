// Stand-ins for core services that later work builds. Each does the least
// the callers need until then.
#include "core/anim_data.h"
#include "core/cliloc.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/frame_loop.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/options.h"
#include "core/patch.h"
#include "core/remap.h"
#include "core/session.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "net/pending_calls.h"
#include "platform/process.h"
#include "platform/sockets.h"

#include "platform/display.h"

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

// No conversions loaded.
void LoadEquipConversions() {}
// Leaves the table empty.
void CMobTypeTable::Load() {}
CMobTypeTable* g_MobTypeTable = nullptr;

// No remap tables loaded.
void LoadDefRemapTables() {}
// Nothing to free.
void FreeDefRemapTables() {}

// Only the 50-ms tick interval of the session is set here.
void InitClientSession() { g_TickInterval = 50; }
// Nothing to release.
void ShutdownClientSession() {}
// No word lists loaded.
void LoadWordLists() {}

// The file name alone: no data root is known yet.
const char* MakeDataFilePath(const char* fileName) {
  static std::string path;
  path = fileName ? fileName : "";
  return path.c_str();
}
// No login screen yet.
void ShowMainMenuGump() {}

// No languages loaded.
void InitLanguages() {}
// Nothing to release.
void ShutdownLanguages() {}
// No services started.
void InitLanguageServices() {}
// The default language.
const char* GetLanguageCode() { return "enu"; }
// Nothing to refresh.
void RefreshLanguageIndex() {}
// English.
int GetLanguageIndex() { return 0; }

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

namespace {
std::map<int, std::string>& StandInConfig() {
  static std::map<int, std::string> values;
  return values;
}
}  // namespace
// Keeps the value in memory; no file is written.
void WriteConfigKey(ConfigKeyId key, const char* value, bool) {
  StandInConfig()[key] = value ? value : "";
}
// The value kept by WriteConfigKey.
const char* GetConfigValue(ConfigKeyId key) {
  auto it = StandInConfig().find(key);
  return it == StandInConfig().end() ? "" : it->second.c_str();
}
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

namespace {
std::string g_TitleSuffixStandIn;
}
// Keeps the suffix; the title itself is not changed.
void SetWindowTitleSuffix(std::string_view suffix) { g_TitleSuffixStandIn = std::string(suffix); }
// The kept suffix.
const char* GetWindowTitleSuffix() { return g_TitleSuffixStandIn.c_str(); }
// Hands the address to the platform, which opens http and https only.
bool OpenUrlInBrowser(std::string_view url) { return platform::OpenUrl(url); }

namespace {
std::vector<std::pair<std::string, uint16_t>> g_LoginServersStandIn;
thread_local uint32_t g_RandomStateStandIn = 1;
}  // namespace
// Keeps the host and port.
void AddLoginServer(std::string_view host, uint16_t port) {
  g_LoginServersStandIn.emplace_back(std::string(host), port);
}
// Forgets the list.
void ClearLoginServers() { g_LoginServersStandIn.clear(); }
// The kept count.
size_t GetLoginServerCount() { return g_LoginServersStandIn.size(); }
// Records the index and resolves the kept host name.
bool ResolveLoginServerAddress(size_t index, uint32_t& ip, uint16_t& port) {
  NotePendingCall("ResolveLoginServerAddress:" + std::to_string(index));
  if (index >= g_LoginServersStandIn.size()) return false;
  const auto resolved = platform::ResolveHostIPv4(g_LoginServersStandIn[index].first);
  if (!resolved) return false;
  ip = *resolved;
  port = g_LoginServersStandIn[index].second;
  return true;
}
// A linear congruential generator of the common 15-bit kind.
void SeedRandom(uint32_t seed) { g_RandomStateStandIn = seed; }
// The next 15-bit value modulo n.
uint32_t RandomBelow(uint32_t n) {
  g_RandomStateStandIn = g_RandomStateStandIn * 214013u + 2531011u;
  const uint32_t value = (g_RandomStateStandIn >> 16) & 0x7FFF;
  return n == 0 ? 0 : value % n;
}
// All facets until the session builds the mask.
uint32_t g_AvailableFacetMask = 0x1F;
// Records the flags.
void SetCharacterListFlags(uint32_t flags) {
  NotePendingCall("SetCharacterListFlags:" + std::to_string(flags));
}
// The number as text until the message tables are read.
std::u16string GetClilocString(uint32_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}
