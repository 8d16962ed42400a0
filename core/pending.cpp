// Stand-ins for core services that later work builds. Each does the least
// the callers need until then.
#include "core/pending.h"
#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>
#include "core/anim_data.h"
#include "core/config.h"
#include "core/frame_loop.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/language.h"
#include "core/main_window.h"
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
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/files.h"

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


// No remap tables loaded.
void LoadDefRemapTables() {}
// Nothing to free.
void FreeDefRemapTables() {}

// No login screen yet.
void ShowMainMenuGump() {}


namespace {
uint32_t g_FeatureFlagsStandIn = 0;
}
// Keeps the word.
void SetClientFeatureFlags(uint32_t flags) { g_FeatureFlagsStandIn = flags; }
// The kept word.
uint32_t GetClientFeatureFlags() { return g_FeatureFlagsStandIn; }

uint32_t g_CursorTimerId = 0;
// Never set until the window's destroy handling is built.
bool g_Quitting = false;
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

namespace {
std::vector<std::string>& MessageBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
}  // namespace
const std::vector<std::string>& StandInMessageBoxes() { return MessageBoxes(); }
void StandInClearMessageBoxes() { MessageBoxes().clear(); }

// Stand-in: records "caption: text" and prints it to stderr.
void ShowMessageA(const char* text, const char* caption, int exitFlag) {
  MessageBoxes().push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
  std::fprintf(stderr, "%s\n", MessageBoxes().back().c_str());
  if (exitFlag != 0) std::exit(1);
}

