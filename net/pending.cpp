// Stand-ins for network services that later work builds.
#include "net/config_sync.h"
#include "net/connection.h"
#include "net/game_connection.h"
#include "net/shards.h"
#include "platform/clock.h"

#include <string>

// Nothing to start.
CWinsockInit::CWinsockInit() = default;
CWinsockInit::~CWinsockInit() = default;
// No connection yet.
void CreateMainConnection() {}
// Nothing to close.
void CloseMainConnectionAtExit() {}
// Nothing to destroy.
void DestroyAllConnections() {}
// No connections to pump: waits the select's 1-ms time-out, so the frame
// loop does not spin.
void PumpConnections() { platform::SleepMs(1); }
// No keep-alive without a connection.
void KeepAliveTick() {}
// The files are local.
bool CConfigSync::UsesServerFiles() { return false; }
// Nothing to sync.
void CConfigSync::Poll(int) {}

namespace {
std::string g_ShardNameStandIn;
}
// Keeps the name the caller gave.
const char* CurrentShardName() { return g_ShardNameStandIn.c_str(); }
// Keeps a copy.
void SetCurrentShardName(const char* name) { g_ShardNameStandIn = name ? name : ""; }
