/*
 * Runs a small HTTP responder on its own thread and records what clients send. Run accepts one
 * connection at a time, and Serve reads a whole request, stores it under mutex_, signals changed_
 * and then answers. Callers read copies through Requests and Bodies or block in WaitForRequests.
 * The thread's loops watch stop_, which the destructor sets before joining.
 */
#include "tests/support/ping_listener.h"

#include <chrono>
#include <string_view>

namespace testsupport {
namespace {

// The body length a request's headers announce; 0 without one.
size_t AnnouncedLength(std::string_view headers) {
  // The leading line break ties the match to the start of a header line; upper and lower case must
  // agree.
  constexpr std::string_view kName = "\r\nContent-Length: ";
  const size_t at = headers.find(kName);
  if (at == std::string_view::npos) return 0;
  size_t n = 0;
  for (size_t i = at + kName.size(); i < headers.size() && headers[i] >= '0' && headers[i] <= '9';
       ++i)
    n = n * 10 + static_cast<size_t>(headers[i] - '0');
  return n;
}

}  // namespace

PingListener::PingListener(int status) : status_(status) {
  // Listening starts before the thread does, so Run finds the listener ready.
  listener_ = platform::ListenLoopback(0, &port_);
  thread_ = std::thread([this] { Run(); });
}

PingListener::~PingListener() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> PingListener::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> PingListener::Bodies() const {
  std::vector<std::string> bodies;
  for (const std::string& r : Requests()) {
    const size_t end = r.find("\r\n\r\n");
    bodies.push_back(end == std::string::npos ? std::string() : r.substr(end + 4));
  }
  return bodies;
}

bool PingListener::WaitForRequests(size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // The count is tested before sleeping, so requests that came earlier satisfy it; false means the
  // time ran out first.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return requests_.size() >= count; });
}

void PingListener::Run() {
  while (!stop_) {
    platform::SocketPoll poll;
    poll.fd = listener_.Get();
    poll.wantRead = true;
    if (platform::PollSockets({&poll, 1}, 20) <= 0 || !poll.readable) continue;
    platform::UniqueSocket client = platform::AcceptSocket(listener_.Get());
    if (client.IsOpen()) Serve(std::move(client));
  }
}

void PingListener::Serve(platform::UniqueSocket client) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const size_t end = got.find("\r\n\r\n");
    // Headers ending at offset 100 with an announced length of 12 need 116 bytes. A request still
    // incomplete when the client closes or five seconds have passed is not recorded.
    if (end != std::string::npos && got.size() >= end + 4 + AnnouncedLength(got.substr(0, end)))
      break;
    if (stop_ || std::chrono::steady_clock::now() > deadline) return;
    platform::SocketPoll poll;
    poll.fd = client.Get();
    poll.wantRead = true;
    if (platform::PollSockets({&poll, 1}, 20) <= 0) continue;
    uint8_t chunk[1024];
    const int64_t n = platform::RecvSocket(client.Get(), chunk);
    if (n <= 0) return;
    got.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
  }
  {
    std::lock_guard lock(mutex_);
    // Stored before the answer is sent, so a client that has its answer can rely on the request
    // being listed.
    requests_.push_back(got);
  }
  changed_.notify_all();
  const int status = status_;
  if (status == 0) {
    // Hold the connection open, answering nothing, until the peer gives up.
    while (!stop_) {
      platform::SocketPoll poll;
      poll.fd = client.Get();
      poll.wantRead = true;
      if (platform::PollSockets({&poll, 1}, 20) > 0) {
        uint8_t chunk[64];
        if (platform::RecvSocket(client.Get(), chunk) <= 0) return;
      }
    }
    return;
  }
  const std::string answer =
      "HTTP/1.0 " + std::to_string(status) + " Answer\r\nContent-Length: 0\r\n\r\n";
  platform::SendSocket(client.Get(), std::span<const uint8_t>(
                                         reinterpret_cast<const uint8_t*>(answer.data()),
                                         answer.size()));
}

}  // namespace testsupport
