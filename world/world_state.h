// The world as a whole.
#pragma once

// Clears the world and reconnects the interface to the empty world.
void ResetWorldState();
