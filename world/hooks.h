// What the world model registers with the layers below it at start-up.
#pragma once

// The current target, the house cache and the range colouring follow their
// settings; art patches reach the cell grid; the remap tables read the tile
// data and the body conversions.
void RegisterWorldHooks();
