/*
 * Hands the core window code a callback that rebuilds the back buffer.
 */
#include "ui/hooks.h"

#include "core/window_state.h"
#include "ui/screen.h"

void RegisterUiHooks() { SetScreenResolutionHandler([] { RebuildBackBufferDC(); }); }
