// Stand-ins for world-view services that later work builds.
#include "view/world_view.h"

// No death screen yet.
bool IsDeathScreenShown() { return false; }
