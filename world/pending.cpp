// Stand-ins for world-model services that are being built elsewhere.
#include "world/view_projection.h"

// Stand-in: a zero projection until the world view keeps it.
ViewProjection ViewProjectionOffset;
