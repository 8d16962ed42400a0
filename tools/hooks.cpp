#include "tools/hooks.h"

#include "tools/options_gump.h"
#include "net/config_sync.h"
#include "tools/macros.h"

void RegisterToolsHooks() {
  RegisterOptionsWindow();

  // A macro file the server pushed is read again.
  SetConfigFileReloader(CConfigSync::kMacrosKind, [] { LoadMacros(); });
}
