// What the gump framework registers with the layers below it at start-up.
#pragma once

// The back buffer follows a change of the game area.
void RegisterUiHooks();
