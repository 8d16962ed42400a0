// The game-room ping service: one ping to a game room's accounting service.
// The real backend posts the body over HTTP/1.0 on a socket of its own; the
// headless backend records each call and answers what a test sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Sends one ping; true on success (a 2xx answer). Blocks the calling thread
// for at most about 4 s. Safe to call from any thread.
bool SendPingMessage(const char* host, uint32_t port, const char* path, const char* body,
                     uint32_t length);

// Chooses the headless backend (true) or the real one (false, the default).
void UseHeadlessPing(bool headless);

// The status code of an HTTP status line ("HTTP/1.x NNN ..."), from the
// start of a response; nullopt when the bytes are not one.
std::optional<int> ParseHttpStatusLine(std::span<const uint8_t> response);

// The request the real backend sends (exposed for tests).
std::string BuildPingRequest(const std::string& host, uint32_t port, const std::string& path,
                             std::span<const uint8_t> body);

// ---- headless backend ----------------------------------------------------------

struct PingCall {
  std::string host;
  uint32_t port = 0;
  std::string path;
  std::string body;
  uint32_t stamp = 0;  // the stamp source's value when the call arrived
};

// The answer of every later call (true at first).
void SetHeadlessPingResult(bool ok);
// While held, each call waits until ReleaseHeadlessPing lets it go.
void HoldHeadlessPings(bool hold);
// Lets the oldest waiting call go with `ok` as its answer; false when none
// is waiting.
bool ReleaseHeadlessPing(bool ok);
// The number of calls waiting to be released.
size_t HeldHeadlessPings();
// Waits (real time, at most `timeoutMs`) until at least `count` calls
// arrived; true when they did.
bool WaitForHeadlessPingCalls(size_t count, int timeoutMs);
std::vector<PingCall> HeadlessPingCalls();
// Forgets the calls, lets every held one go (false) and clears the hold.
void ResetHeadlessPing();
// Where PingCall::stamp comes from (nullptr: the tick count).
void SetHeadlessPingStamp(uint32_t (*stamp)());

}  // namespace platform
