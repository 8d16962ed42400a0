// The shard connections: one record per connection to a login or game
// server, in creation order.
#pragma once

#include "core/config.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CConnection;
struct CreateCharacterChoices;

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

// Connects to a login server from the configured list and creates the
// first shard entry; true on success.
bool ConnectLoginServer();
// Shows the verifying box and sends the account login on the main
// connection.
void StartAccountLogin(std::string_view account, std::string_view password, uint8_t flag);
// The relay: the current entry reconnects on the next pump.
void RequestReconnect(uint32_t ip, uint16_t port);
// Attaches the current entry to a game server and sends the game login.
void ConnectGameServer(uint32_t ip, uint16_t port);

// The chosen shard's name is CurrentShardName (core/config.h).
// The 30-byte block inside the play and create requests.
std::array<uint8_t, 30> BuildLoginBlock(uint32_t counter, bool withProfession);
// Asks to play the character of a slot; the login counter grows first.
void SendPlayCharacter(std::string_view name, uint32_t slot);
// Asks to create a character with the creation screens' choices.
void SendCreateCharacter(const CreateCharacterChoices& choices);
uint32_t GetAvailableFacetMask();

// Additional shard connections.
void ConnectShard(std::string_view name, int32_t select);
void ConnectToShardByName(std::string_view name);
// The entry of a socket (-1: picked from the shard menu), switched to.
ShardEntry* SelectShardByIndex(int socket);
void CloseShardFromMenu();
// A popup menu of the shard entries; the picked entry's socket, 0 for none.
int ShowShardMenu(bool greyCurrent);
// Makes a shard entry's connection the main connection. A previous main
// connection that an entry still holds stays with it; one that none holds
// is retired.
void MakeMainConnection(CConnection* connection);
// Removes the entry from the list, retires its connection and frees it.
void RemoveShardEntry(ShardEntry* entry);
