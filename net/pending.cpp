// Stand-ins for network services that later work builds.
#include "net/config_sync.h"
#include "net/connection.h"
#include "net/game_connection.h"
#include "platform/clock.h"

// Nothing to start.
CWinsockInit::CWinsockInit() = default;
CWinsockInit::~CWinsockInit() = default;
// No connection yet.
void CreateMainConnection() {}
// No connection to make yet.
void EnsureMainConnection() {}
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
