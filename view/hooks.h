// What the world view registers with the layers below it at start-up.
#pragma once

// The display mode, the see-through circle and the game-area edges follow
// their settings; the art remap table asks which art pictures exist; the
// configuration sync's notices are system messages.
void RegisterViewHooks();
