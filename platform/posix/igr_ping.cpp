// The real game-room ping: an HTTP/1.0 POST of the body on a socket of its
// own. Connecting, sending and reading the status line share one deadline
// of about 4 s, so an end ping always finishes inside the quit wait.
#include <sys/socket.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/igr_ping.h"
#include "platform/sockets.h"

namespace platform::detail {
namespace {

constexpr auto kBudget = std::chrono::milliseconds(4000);
// The status line is all we read; a longer first line is not an answer.
constexpr size_t kMaxStatusBytes = 512;

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the socket to become readable or writable before the deadline.
bool WaitFor(SocketFd fd, bool write, Clock::time_point deadline) {
  for (;;) {
    const int left = RemainingMs(deadline);
    if (left <= 0) return false;
    SocketPoll poll;
    poll.fd = fd;
    poll.wantRead = !write;
    poll.wantWrite = write;
    const int n = PollSockets({&poll, 1}, left);
    if (n < 0) return false;
    if (n == 0) continue;
    if (write) return poll.writable && !poll.error;
    return poll.readable || poll.error;
  }
}

bool ConnectBefore(SocketFd fd, uint32_t ip, uint16_t port, Clock::time_point deadline) {
  if (!SetSocketBlocking(fd, false)) return false;
  if (ConnectSocket(fd, ip, port)) return true;
  if (LastSocketError() != EINPROGRESS && LastSocketError() != kSocketWouldBlock) return false;
  if (!WaitFor(fd, true, deadline)) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool SendAllBefore(SocketFd fd, std::span<const uint8_t> bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const int64_t n = SendSocket(fd, bytes);
    if (n > 0) {
      bytes = bytes.subspan(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && LastSocketError() == kSocketWouldBlock && WaitFor(fd, true, deadline)) continue;
    return false;
  }
  return true;
}

// Reads until the status line is complete, the peer closes or time runs out.
std::optional<int> ReadStatusBefore(SocketFd fd, Clock::time_point deadline) {
  std::vector<uint8_t> got;
  uint8_t chunk[256];
  while (got.size() < kMaxStatusBytes) {
    if (std::find(got.begin(), got.end(), '\n') != got.end()) break;
    const int64_t n = RecvSocket(fd, chunk);
    if (n > 0) {
      got.insert(got.end(), chunk, chunk + n);
      continue;
    }
    if (n == 0) break;
    if (LastSocketError() != kSocketWouldBlock || !WaitFor(fd, false, deadline))
      return std::nullopt;
  }
  return ParseHttpStatusLine(got);
}

}  // namespace

bool SendPingHttp(const char* host, uint32_t port, const char* path, const char* body,
                  uint32_t length) {
  if (port == 0 || port > 65535) return false;
  const auto deadline = Clock::now() + kBudget;
  const std::optional<uint32_t> ip = ResolveHostIPv4(host);
  if (!ip) return false;
  UniqueSocket socket(CreateTcpSocket());
  if (!socket.IsOpen()) return false;
  if (!ConnectBefore(socket.Get(), *ip, static_cast<uint16_t>(port), deadline)) return false;
  const std::string request = BuildPingRequest(
      host, port, path,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body), length));
  if (!SendAllBefore(socket.Get(),
                     std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(request.data()),
                                              request.size()),
                     deadline))
    return false;
  const std::optional<int> status = ReadStatusBefore(socket.Get(), deadline);
  return status && *status >= 200 && *status <= 299;
}

}  // namespace platform::detail
