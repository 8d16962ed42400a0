// What the world view hands to the gump framework at start-up: the world
// link of the gumps' owners, the cursor's world state, the full redraw,
// the system messages, the speech line's caret and the overhead texts'
// per-frame steps.
#pragma once

void RegisterViewGumpLinks();
