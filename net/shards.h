// The shard entries of the session.
#pragma once

// The name of the shard the player chose ("" until one is chosen).
const char* CurrentShardName();
void SetCurrentShardName(const char* name);
