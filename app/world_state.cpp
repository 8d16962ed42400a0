/*
 * Clears the world first, then stops the IGR sessions.
 */
#include "app/world_state.h"

#include "services/igr.h"
#include "world/player.h"

void ResetWorldState() {
  ClearWorldState();
  StopAllIgrSessions();
}
