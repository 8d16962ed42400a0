// Stand-ins for network services that later work builds.
#include "net/config_sync.h"
#include "net/game_connection.h"
#include "net/shards.h"

// Ignores every packet until the packet switch is built.
void CGameConnection::HandlePacket(std::span<const uint8_t>) {}
// Shows nothing and keeps the shard list until the loss handling is built.
void CGameConnection::OnConnectionLost(const char*) {}
// No keep-alive without a connection.
void KeepAliveTick() {}
// The list stays empty until the login sequence fills it.
std::vector<ShardEntry*> g_ShardList;
ShardEntry* g_CurrentShardEntry = nullptr;
// Does not reconnect.
void ConnectGameServer(uint32_t, uint16_t) {}
// The files are local.
bool CConfigSync::UsesServerFiles() { return false; }
// Ignores the switch: the files stay local.
void CConfigSync::SetUsesServerFiles(bool) {}
// Nothing to sync.
void CConfigSync::Poll(int) {}

namespace {
std::string g_ShardNameStandIn;
}
// Keeps the name the caller gave.
const char* CurrentShardName() { return g_ShardNameStandIn.c_str(); }
// Keeps a copy.
void SetCurrentShardName(const char* name) { g_ShardNameStandIn = name ? name : ""; }
