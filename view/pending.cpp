// Stand-ins for world-view services that later work builds.
#include "view/world_view.h"
