// A loopback HTTP listener for the game-room ping tests: it runs on its own
// thread, reads each request (headers and a Content-Length body), records
// it and answers with a status line of the test's choosing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets.h"

namespace testsupport {

class PingListener {
 public:
  explicit PingListener(int status = 200);
  ~PingListener();
  PingListener(const PingListener&) = delete;
  PingListener& operator=(const PingListener&) = delete;

  uint16_t Port() const { return port_; }
  // The status of later answers; 0 means read the request and never answer.
  void SetStatus(int status) { status_ = status; }
  // Whole requests as received (request line, headers and body).
  std::vector<std::string> Requests() const;
  // The bodies of the requests.
  std::vector<std::string> Bodies() const;
  // Waits (real time, at most `timeoutMs`) for `count` requests.
  bool WaitForRequests(size_t count, int timeoutMs) const;

 private:
  void Run();
  void Serve(platform::UniqueSocket client);

  platform::UniqueSocket listener_;
  uint16_t port_ = 0;
  std::atomic<int> status_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace testsupport
