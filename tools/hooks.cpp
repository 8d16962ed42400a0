#include "tools/hooks.h"

#include "tools/options_gump.h"

void RegisterToolsHooks() { RegisterOptionsWindow(); }
