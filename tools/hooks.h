// What the player tools register with the layers below them at start-up.
#pragma once

// The factory makes the options window; the house designer is the
// environment's; a window's layout save, the GM chat's opening and a hue
// picked for the options window reach the desktop and the options window;
// a macro file the server pushed is read again.
void RegisterToolsHooks();
