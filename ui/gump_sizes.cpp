// Sizes that windows are placed by: the game area and a gump image.
#include "core/window_state.h"
#include "ui/dialogs.h"
#include "ui/draw.h"

int GetGameAreaWidth() { return GetScreenWidth(); }

int GetGumpArtWidth(uint16_t art) { return GumpArtWidth(art); }
