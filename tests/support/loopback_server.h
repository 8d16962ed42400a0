// A one-client TCP server on 127.0.0.1 for tests, run on the test's own
// thread: Poll() accepts a waiting client or reads what it sent; Send()
// writes bytes exactly as given. Servers that speak a protocol derive from
// it and take the client's bytes in OnBytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/sockets.h"

namespace testsupport {

class LoopbackServer {
 public:
  LoopbackServer();
  virtual ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t Port() const { return port_; }
  bool Accepted() const { return client_.IsOpen(); }
  bool PeerClosed() const { return peerClosed_; }

  // One round: accept a waiting client, or read what arrived, waiting at
  // most `waitMs` for something.
  void Poll(int waitMs = 0);
  void SendRaw(std::span<const uint8_t> bytes);
  // Hangs up on the client.
  void CloseClient();
  // The accepted descriptor (kNoSocket before), for tests that tune it.
  platform::SocketFd ClientFd() const { return client_.Get(); }

 protected:
  virtual void OnBytes(std::span<const uint8_t> bytes) = 0;

 private:
  platform::UniqueSocket listener_;
  platform::UniqueSocket client_;
  uint16_t port_ = 0;
  bool peerClosed_ = false;
};

}  // namespace testsupport
