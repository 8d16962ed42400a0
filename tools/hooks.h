// What the player tools register with the layers below them at start-up.
#pragma once

// The factory makes the options window.
void RegisterToolsHooks();
