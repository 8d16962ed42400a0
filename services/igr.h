// Internet-game-room pings and the account login.
#pragma once

#include <cstdint>
#include <string_view>

class CConnection;

void CreateIgrSessionMutex();
// Reads the game-room id and link values from the registry.
void ReadIgrRegistry();

// The game-room mode: set when the game-room id was read at start.
bool IsIgrMode();
void SetIgrMode(bool on);
// The game-room id whose first 16 bytes the game-room login carries.
void SetIgrRoomId(std::string_view id);
// Sends the account login on `connection`: 0xCF in game-room mode, else 0x80.
void SendAccountLogin(CConnection& connection, std::string_view account,
                      std::string_view password, uint8_t flag);

// Asks every game-room session to stop.
void StopAllIgrSessions();
// Stops every session and waits for their threads, at most `timeoutMs`.
void StopAllIgrSessionsAndWait(uint32_t timeoutMs);
