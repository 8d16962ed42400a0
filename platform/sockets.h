// Sockets: IPv4 TCP (blocking connect, non-blocking reads and writes, one
// readiness wait over several sockets), host-name lookup, and one UDP
// socket. Addresses and ports are in host byte order throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

// The error code the client compares with for "the call would block".
inline constexpr int kSocketWouldBlock = 10035;

// A descriptor, or -1 for none.
using SocketFd = int;
inline constexpr SocketFd kNoSocket = -1;

// Owns one descriptor; closing it is the destructor's job.
class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SocketFd fd) : fd_(fd) {}
  ~UniqueSocket() { Reset(); }
  UniqueSocket(UniqueSocket&& other) noexcept : fd_(other.Release()) {}
  UniqueSocket& operator=(UniqueSocket&& other) noexcept;
  UniqueSocket(const UniqueSocket&) = delete;
  UniqueSocket& operator=(const UniqueSocket&) = delete;

  SocketFd Get() const { return fd_; }
  bool IsOpen() const { return fd_ != kNoSocket; }
  SocketFd Release();
  void Reset(SocketFd fd = kNoSocket);  // closes the one held

 private:
  SocketFd fd_ = kNoSocket;
};

// The last socket error of this thread: kSocketWouldBlock for EAGAIN and
// EWOULDBLOCK, otherwise the errno value.
int LastSocketError();

// A TCP socket (blocking); kNoSocket on failure.
SocketFd CreateTcpSocket();
void CloseSocket(SocketFd fd);
bool SetSocketBlocking(SocketFd fd, bool blocking);
// Connects. On a blocking socket it waits for the outcome, at most the
// connect time-out (signals do not shorten the wait); a connect that takes
// longer fails with ETIMEDOUT.
bool ConnectSocket(SocketFd fd, uint32_t ip, uint16_t port);
inline constexpr int kDefaultConnectTimeoutMs = 20000;
// The bound of a blocking connect; 0 or less restores the default (tests set
// it low).
void SetConnectTimeoutMs(int ms);
int ConnectTimeoutMs();

// send with MSG_NOSIGNAL: a peer that hung up gives an error, never SIGPIPE.
// Returns the bytes sent or -1.
int64_t SendSocket(SocketFd fd, std::span<const uint8_t> bytes);
// Returns the bytes received, 0 at the peer's orderly close, or -1.
int64_t RecvSocket(SocketFd fd, std::span<uint8_t> into);

// One socket's part in a readiness wait.
struct SocketPoll {
  SocketFd fd = kNoSocket;
  bool wantRead = false;
  bool wantWrite = false;
  // Results.
  bool readable = false;  // data, the peer's close, or a hang-up to read
  bool writable = false;
  bool error = false;     // an error condition or a descriptor that is not open
};
// Waits at most `timeoutMs` for any of the sockets; returns the count of
// sockets with a result, 0 on time-out, -1 on failure. Handles any number of
// sockets and any descriptor value.
int PollSockets(std::span<SocketPoll> sockets, int timeoutMs);

// The first IPv4 address of a host name (or dotted address); nullopt when
// it cannot be resolved.
std::optional<uint32_t> ResolveHostIPv4(const std::string& host);
// The first IPv4 address of this machine's own host name; 0 when the lookup
// fails.
uint32_t LocalHostIPv4();
// Tests fix the address LocalHostIPv4 gives; nullopt restores the lookup.
void OverrideLocalHostIPv4(std::optional<uint32_t> ip);

// ---- listening (loopback servers of tests and tools) ------------------------

// A TCP socket listening on 127.0.0.1; `port` 0 picks a free one, which
// `*boundPort` receives.
UniqueSocket ListenLoopback(uint16_t port, uint16_t* boundPort);
// The same on another address of the loopback network 127.0.0.0/8 (host
// order); any other address is refused (a closed socket).
UniqueSocket ListenLoopbackAt(uint32_t loopbackIp, uint16_t port, uint16_t* boundPort);
// Accepts one waiting connection (kNoSocket when none is waiting and the
// listener does not block).
UniqueSocket AcceptSocket(SocketFd listener);
// Ends the sending direction (the peer reads its orderly close).
bool ShutdownSend(SocketFd fd);

// ---- UDP ---------------------------------------------------------------------

// A UDP socket bound to `localPort` on every local address (0 = any port).
UniqueSocket OpenUdpSocket(uint16_t localPort);
// The same, bound to one local address (tests answer from 127.0.0.x).
UniqueSocket OpenUdpSocketAt(uint32_t localIp, uint16_t localPort);
int64_t SendDatagram(SocketFd fd, uint32_t ip, uint16_t port, std::span<const uint8_t> bytes);
// The local port a socket is bound to; 0 when it cannot be read.
uint16_t LocalPort(SocketFd fd);
// Receives one datagram; the sender's address and port when asked for.
int64_t RecvDatagram(SocketFd fd, std::span<uint8_t> into, uint32_t* fromIp, uint16_t* fromPort);

}  // namespace platform
