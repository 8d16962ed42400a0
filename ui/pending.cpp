// Stand-ins for gump-framework services that later work builds.
#include "ui/dialogs.h"

