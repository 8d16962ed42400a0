// The shard connections: one record per connection to a login or game
// server, in creation order.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CConnection;

struct ShardEntry {
  std::string name;                   // empty until the player picks a shard
  CConnection* connection = nullptr;  // the entry's game connection
  char characterName[32] = {};
  uint32_t playerSerial = 0xFFFFFFFFu;
  int16_t x = 0, y = 0, z = 0;
  uint16_t facet = 0;
  int32_t seasonMode = 0;
  uint8_t direction = 0;
  uint32_t zCopy = 0;
  uint32_t areaKey = 0;
  uint32_t walkKeys[5] = {};
  uint8_t updateRange = 18;
  std::set<uint32_t> objectFlags;
  uint32_t closeRequest = 0;    // close the connection on the next pump
  uint32_t selectOnLogin = 0;
  uint8_t reconnectRequest = 0;  // connect to the reconnect address on the next pump
  uint32_t reconnectIp = 0;      // host order
  uint16_t reconnectPort = 0;
};

// The shard list, in creation order.
extern std::vector<ShardEntry*> g_ShardList;
// The entry being serviced by the pump or the packet switch; null outside.
extern ShardEntry* g_CurrentShardEntry;

// Attaches the current entry to a game server and sends the game login.
void ConnectGameServer(uint32_t ip, uint16_t port);

// The name of the shard the player chose ("" until one is chosen).
const char* CurrentShardName();
void SetCurrentShardName(const char* name);
