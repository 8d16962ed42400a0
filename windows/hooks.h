// What the game windows register with the layers below them at start-up.
#pragma once

// The item-properties mode follows its setting; the skills are named once
// the messages are loaded; the screen redraw makes the menu bar; the gump
// globals' start loads the skill groups; the factory makes shop windows;
// the game windows are the environment's; a skill-groups file the server
// pushed is read again.
void RegisterWindowsHooks();
// The part the gump framework hands to the game windows: the message box's
// logout, the mouse-leave, the profile's focus commit, the single click's
// property popup and the status bars' repaint before a frame is presented.
void RegisterWindowsGumpHandlers();
