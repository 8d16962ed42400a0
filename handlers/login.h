// The attach to a game server after the relay and the additional shard
// connections, which need the screens' boxes and the world's shard state.
#pragma once

#include <cstdint>
#include <string_view>

struct ShardEntry;

// What ConnectGameServer (net/shards.h) does once registered: attaches the
// current entry to a game server and sends the game login.
void RunConnectGameServer(uint32_t ip, uint16_t port);

// Additional shard connections.
void ConnectShard(std::string_view name, int32_t select);
void ConnectToShardByName(std::string_view name);
// The entry of a socket (-1: picked from the shard menu), switched to.
ShardEntry* SelectShardByIndex(int socket);
void CloseShardFromMenu();
// A popup menu of the shard entries; the picked entry's socket, 0 for none.
int ShowShardMenu(bool greyCurrent);
