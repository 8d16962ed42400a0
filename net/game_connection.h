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

void KeepAliveTick();
