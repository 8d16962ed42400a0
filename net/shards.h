// The shard connections: one record per connection to a login or game
// server, in creation order.
#pragma once

#include "core/config.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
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

// True when the serial is in the object-flag set of the current entry (the
// main connection's outside the pump).
bool IsInObjectFlagSet(uint32_t serial);
// The entry of the main connection, null when there is none.
ShardEntry* MainShardEntry();

// The shard list, in creation order.
extern std::vector<ShardEntry*> g_ShardList;
// Removes and frees the entries of a connection that goes: an entry lives
// no longer than its connection.
void DropShardEntriesOf(const CConnection* connection);

// The entry being serviced by the pump or the packet switch; null outside.
extern ShardEntry* g_CurrentShardEntry;
// The entry of the main connection, or null.
ShardEntry* MainShardEntry();
// The entry being serviced, else (outside the pump: the screens' choices)
// the main connection's.
ShardEntry* CurrentOrMainShardEntry();

// Set when the play request is sent; cleared when the login completes.
extern bool g_EnteringWorld;
// Set once the game-server login has been sent.
extern bool g_InGameServer;

// The account of the last login; the password is kept in memory only, for
// the game-server login and additional shard connections.
const std::string& GetAccountName();
void ForgetAccountPassword();
// Empties the account name (the server-files mode's logout and quit).
void ForgetAccountName();
// The account login about to go out: the name (at most 30 characters, which
// also name the character folders from now on) and the password (at most
// 30) are kept for the game-server login and additional shards.
void SetAccountLogin(std::string_view account, std::string_view password);
const std::string& GetAccountPassword();
// The login server the last login connected to.
void GetLastLoginServer(uint32_t& ip, uint16_t& port);

// Connects to a login server from the configured list and creates the
// first shard entry; true on success.
bool ConnectLoginServer();
// The relay: the current entry reconnects on the next pump.
void RequestReconnect(uint32_t ip, uint16_t port);
// Attaches the current entry to a game server and sends the game login:
// the pump's reaction to a reconnect request. The packet handlers carry it
// out (it shows the screens' boxes) and register it; until then it does
// nothing.
void ConnectGameServer(uint32_t ip, uint16_t port);
void SetGameServerConnector(std::function<void(uint32_t ip, uint16_t port)> connector);

// The chosen shard's name is CurrentShardName (core/config.h).
// The login counter of the play and create requests ("ClientLogin"): one
// more per request, written back at once.
uint32_t NextLoginCounter();
uint32_t GetAvailableFacetMask();
// Makes a shard entry's connection the main connection. A previous main
// connection that an entry still holds stays with it; one that none holds
// is retired.
void MakeMainConnection(CConnection* connection);
// Removes the entry from the list, retires its connection and frees it.
void RemoveShardEntry(ShardEntry* entry);
