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

// The connection state it keeps (g_LoginConfirmed, g_ConnectionLossNotice,
// g_ConnectionLossCountdown, g_LastKeepAliveTime) is in net/connection.h.
