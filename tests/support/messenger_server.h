// The server side of the messenger channel for tests: it splits what the
// client sends into lines (little-endian UTF-16, each ended by 0x0000) and
// sends lines the same way. AttachMessengerSocket hands a CGMSSock a socket
// connected to it; the client itself never connects this channel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/loopback_server.h"

class CGMSSock;

namespace testsupport {

class MessengerServer : public LoopbackServer {
 public:
  // The lines received so far, without their terminators.
  const std::vector<std::u16string>& Lines() const { return lines_; }
  void ClearLines() { lines_.clear(); }
  // Every byte received, in order.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // One line and its terminator.
  void SendLine(std::u16string_view line);

 protected:
  void OnBytes(std::span<const uint8_t> bytes) override;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> pending_;
  std::vector<std::u16string> lines_;
};

// The bytes of a line as the channel carries it (with the terminator).
std::vector<uint8_t> MessengerLineBytes(std::u16string_view line);

// Connects a socket to the server, hands it to `socket`, accepts it on the
// server side, sets the messenger account number to `account` and the time
// of the last reconnect attempt to now.
bool AttachMessengerSocket(CGMSSock& socket, MessengerServer& server, int32_t account);

}  // namespace testsupport
