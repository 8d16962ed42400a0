// Internet-game-room mode: the game-room id and room address read from the
// registry, the account login that depends on them, and the ping sessions
// that tell the room's accounting service while the player plays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CConnection;

// The session parameters, as the game server's 0xCE names them.
struct CIgrSession {
  std::string username;  // the account name, or "default"
  uint32_t port = 0;
  uint32_t heartbeatInterval = 0;  // seconds
  std::string roomId;              // at most 16 bytes
  std::string contextId;           // at most 36 bytes
  uint32_t serviceId = 0;
  std::string host;  // at most 256 bytes each
  std::string path;
};

// Creates the session list and its lock (once, at start-up, before any
// session can exist).
void CreateIgrSessionMutex();
// Reads "noid" and "nourl"; true only when both were read. A "noid" sets
// the game-room id and turns game-room mode on.
bool ReadIgrRegistry();

// The game-room mode: set when the game-room id was read at start.
bool IsIgrMode();
void SetIgrMode(bool on);
// The game-room id whose first 16 bytes the game-room login carries.
void SetIgrRoomId(std::string_view id);
const std::string& GetIgrRoomId();
// The room's web address ("nourl"), opened by the registration button.
const std::string& GetIgrRoomAddress();
// Sends the account login on `connection`: 0xCF in game-room mode, else 0x80.
void SendAccountLogin(CConnection& connection, std::string_view account,
                      std::string_view password, uint8_t flag);

// The 0xCE handler's call: stores a new game-room id and starts a session.
// Only in game-room mode, and only for a well-formed host, port and path.
void UpdateIgrIdAndStartSession(const CIgrSession& params);
// Asks every running session to stop (the new one replaces them) and starts
// one with these parameters. Refuses malformed parameters (false).
bool StartIgrSession(const CIgrSession& params);
// Asks every session to stop; returns at once.
void StopAllIgrSessions();
// Asks every session to stop and waits at most 5000 ms for their end pings.
void StopAllIgrSessionsAndWait();

// The ping body of one command, every value form-encoded, at most 2047 bytes.
std::string FormatIgrPingBody(std::string_view command, const CIgrSession& session);
// The checks a session's target must pass before anything is sent to it.
bool IsValidIgrHost(std::string_view host);
bool IsValidIgrPath(std::string_view path);
bool IsValidIgrRoomId(std::string_view id);

// The clock of the session threads and the quit wait: a millisecond tick and
// a sleep. Tests replace it; nullptr functions restore the real one.
struct IgrClock {
  uint32_t (*now)() = nullptr;
  void (*sleep)(uint32_t ms) = nullptr;
};
void SetIgrClock(IgrClock clock);

// Sessions still listed, and session threads not yet joined (tests).
size_t IgrSessionCount();
size_t IgrThreadCount();
