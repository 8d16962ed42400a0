/*
 * Serves one TCP client on whichever thread calls Poll. Until a client is accepted, Poll watches
 * the listener; after that it reads until nothing is waiting and hands each piece to OnBytes.
 */
#include "tests/support/loopback_server.h"

namespace testsupport {

LoopbackServer::LoopbackServer() {
  listener_ = platform::ListenLoopback(0, &port_);
  if (listener_.IsOpen()) platform::SetSocketBlocking(listener_.Get(), false);
}

LoopbackServer::~LoopbackServer() = default;

void LoopbackServer::Poll(int waitMs) {
  // A socket at end of stream stays readable, so further polls would only report the same end.
  if (peerClosed_ && client_.IsOpen()) return;
  platform::SocketPoll wait;
  wait.fd = client_.IsOpen() ? client_.Get() : listener_.Get();
  wait.wantRead = true;
  if (platform::PollSockets({&wait, 1}, waitMs) <= 0 || !(wait.readable || wait.error)) return;
  if (!client_.IsOpen()) {
    client_ = platform::AcceptSocket(listener_.Get());
    return;
  }
  uint8_t buffer[8192];
  for (;;) {
    const int64_t n = platform::RecvSocket(client_.Get(), buffer);
    if (n == 0) {
      peerClosed_ = true;
      return;
    }
    if (n < 0) {
      if (platform::LastSocketError() != platform::kSocketWouldBlock) peerClosed_ = true;
      return;
    }
    OnBytes({buffer, static_cast<size_t>(n)});
    platform::SocketPoll more;
    more.fd = client_.Get();
    more.wantRead = true;
    // Asking first with no wait keeps the next read from blocking on a drained socket.
    if (platform::PollSockets({&more, 1}, 0) <= 0 || !more.readable) return;
  }
}

void LoopbackServer::SendRaw(std::span<const uint8_t> bytes) {
  size_t at = 0;
  while (client_.IsOpen() && at < bytes.size()) {
    // A send may take only part of the bytes; the loop offers the rest.
    const int64_t n = platform::SendSocket(client_.Get(), bytes.subspan(at));
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
}

void LoopbackServer::CloseClient() { client_.Reset(); }

}  // namespace testsupport
