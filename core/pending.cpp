// Stand-ins for core services that later work builds. Each does the least
// the callers need until then.
#include "core/anim_data.h"
#include "core/config.h"
#include "core/frame_loop.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/patch.h"
#include "core/remap.h"
#include "core/session.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display.h"

// No patch is ever pending yet.
bool HasPendingPatch() { return false; }
// Nothing to apply.
bool ApplyPendingPatch() { return false; }

// No palette loaded.
void LoadPalette() {}
// Nothing to free.
void FreePalette() {}
// No animation data loaded.
void LoadAnimData() {}
// Nothing to free.
void FreeAnimData() {}

// No conversions loaded.
void LoadEquipConversions() {}
// Leaves the table empty.
void CMobTypeTable::Load() {}
CMobTypeTable* g_MobTypeTable = nullptr;

// No remap tables loaded.
void LoadDefRemapTables() {}
// Nothing to free.
void FreeDefRemapTables() {}

// Only the 50-ms tick interval and the configuration files: "vl.cfg", then
// the login file.
void InitClientSession() {
  g_TickInterval = 50;
  LoadConfigFile("vl.cfg", true);
  LoadConfigFile(g_Config.loginServerFile, false);
}
// Nothing to release.
void ShutdownClientSession() {}
// No word lists loaded.
void LoadWordLists() {}

// The data root of the file manager followed by the name.
const char* MakeDataFilePath(const char* fileName) {
  static std::string path;
  path = std::string(FileManager::getRootDir()) + (fileName ? fileName : "");
  return path.c_str();
}

uint16_t g_SpeechHue = 52;
uint16_t g_EmoteHue = 995;
uint16_t g_PartyMessageHue = 144;
uint16_t g_SlotSpeechHues[6] = {52, 52, 52, 52, 52, 52};
uint16_t g_SlotEmoteHues[6] = {549, 549, 549, 549, 549, 549};
// No character data written yet.
void SaveCharData() {}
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


uint32_t g_CursorTimerId = 0;
// Nothing to resize yet.
void SetScreenResolution(int32_t, int32_t) {}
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
