/*
 * Wraps one bound UDP socket for tests; receiving waits with a poll first, and echoing is a
 * receive followed by a send to the sender.
 */
#include "tests/support/udp_echo_peer.h"

#include <array>

namespace testsupport {

UdpEchoPeer::UdpEchoPeer(uint32_t ip, uint16_t port)
    : socket_(platform::OpenUdpSocketAt(ip, port)), ip_(ip) {
  // Read back from the socket, since a requested port of 0 leaves the choice to the system; it
  // stays 0 if opening failed.
  if (socket_.IsOpen()) port_ = platform::LocalPort(socket_.Get());
}

std::optional<Datagram> UdpEchoPeer::Receive(int waitMs) {
  if (!socket_.IsOpen()) return std::nullopt;
  platform::SocketPoll poll;
  poll.fd = socket_.Get();
  poll.wantRead = true;
  if (platform::PollSockets(std::span<platform::SocketPoll>(&poll, 1), waitMs) <= 0 ||
      !poll.readable)
    return std::nullopt;
  std::array<uint8_t, 2048> buffer{};
  Datagram d;
  const int64_t got = platform::RecvDatagram(socket_.Get(), buffer, &d.fromIp, &d.fromPort);
  // Zero is a valid empty datagram, so only a negative count fails.
  if (got < 0) return std::nullopt;
  d.bytes.assign(buffer.begin(), buffer.begin() + got);
  return d;
}

bool UdpEchoPeer::SendTo(uint32_t ip, uint16_t port, std::span<const uint8_t> bytes) {
  return socket_.IsOpen() &&
         platform::SendDatagram(socket_.Get(), ip, port, bytes) == static_cast<int64_t>(bytes.size());
}

std::optional<Datagram> UdpEchoPeer::EchoOne(int waitMs) {
  auto d = Receive(waitMs);
  // If the send fails the datagram is already consumed and is not returned.
  if (d && !SendTo(d->fromIp, d->fromPort, d->bytes)) return std::nullopt;
  return d;
}

}  // namespace testsupport
