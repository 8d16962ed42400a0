// Stand-ins for core services that later work builds. Each does the least
// the callers need until then.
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



namespace {
uint32_t g_FeatureFlagsStandIn = 0;
}
// Keeps the word.
void SetClientFeatureFlags(uint32_t flags) { g_FeatureFlagsStandIn = flags; }
// The kept word.
uint32_t GetClientFeatureFlags() { return g_FeatureFlagsStandIn; }

