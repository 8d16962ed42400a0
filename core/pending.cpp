// Stand-ins for core services that later work builds. Each does the least
// the callers need until then.
#include "core/session.h"

// No login screen yet.
void ShowMainMenuGump() {}
