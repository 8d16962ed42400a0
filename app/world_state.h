// The world as a whole, with what the session keeps beside it.
#pragma once

// Clears the world and reconnects the interface to the empty world.
void ResetWorldState();
