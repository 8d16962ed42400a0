// The game connection and its packet switch.
#pragma once

#include <cstdint>
#include <span>

#include "net/connection.h"

// The connection the client creates for every login and game server: the
// packet switch and the reaction to a lost connection.
class CGameConnection : public CConnection {
 public:
  void OnConnectionLost(const char* reason) override;
  void HandlePacket(std::span<const uint8_t> packet) override;
};

// True for the ids a second shard connection in play may hand on.
bool PassesSecondaryShardFilter(uint8_t id);

// Sends the keep-alive once a minute while logged in; run by the world tick.
void KeepAliveTick();

// Set while losing the connection should tell the player.
extern bool g_ConnectionLossNotice;
// Counts losses of the last connection down to the next close.
extern int32_t g_ConnectionLossCountdown;
// Set by the login confirmation and the server change.
extern bool g_LoginConfirmed;
// Calendar seconds of the last keep-alive.
extern int64_t g_LastKeepAliveTime;
