// A UDP peer on a loopback address for tests: it receives what the client
// sends and echoes it, or sends datagrams of its own, from its own port.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/sockets.h"

namespace testsupport {

struct Datagram {
  std::vector<uint8_t> bytes;
  uint32_t fromIp = 0;
  uint16_t fromPort = 0;
};

class UdpEchoPeer {
 public:
  // Binds `ip` (host order) at `port`; 0 picks a free port.
  explicit UdpEchoPeer(uint32_t ip = 0x7F000001, uint16_t port = 0);

  bool IsOpen() const { return socket_.IsOpen(); }
  uint32_t Ip() const { return ip_; }
  uint16_t Port() const { return port_; }

  // The next datagram, waiting at most `waitMs` for it.
  std::optional<Datagram> Receive(int waitMs = 2000);
  bool SendTo(uint32_t ip, uint16_t port, std::span<const uint8_t> bytes);
  // Receives one datagram and sends it back unchanged to its sender;
  // returns what was echoed.
  std::optional<Datagram> EchoOne(int waitMs = 2000);

 private:
  platform::UniqueSocket socket_;
  uint32_t ip_ = 0;
  uint16_t port_ = 0;
};

}  // namespace testsupport
