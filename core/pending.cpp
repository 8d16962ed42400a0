// Stand-ins for core services that later work builds. Each does the least
// the callers need until then.
#include "core/anim_data.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/frame_loop.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/language.h"
#include "core/options.h"
#include "core/patch.h"
#include "core/remap.h"
#include "core/session.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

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

// Writes nothing.
void WriteConfigKey(ConfigKeyId, const char*, bool) {}

// Nothing is written yet.
void SaveCharacterConfig() {}
