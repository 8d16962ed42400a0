// The messenger socket: framing of UTF-16 lines over TCP, the send queue
// and the reconnect rule.
#include "services/gms_sock.h"

#include <algorithm>
#include <cstring>

#include "core/process.h"
#include "core/report.h"
#include "net/connection.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "services/message_store.h"
#include "services/messenger.h"

CGMSSock* g_GMSSock = nullptr;
int32_t g_MessengerAccountNumber = -1;
int64_t g_LastMessengerReconnect = 0;

namespace {

constexpr uint16_t kMessengerPort = 5300;

uint16_t UnitAt(const std::vector<uint8_t>& buffer, size_t unit) {
  return static_cast<uint16_t>(buffer[2 * unit] | (buffer[2 * unit + 1] << 8));
}

}  // namespace

CGMSSock::CGMSSock() : receive_(kReceiveCapacity), sendQueue_(kSendCapacity) {
  ReportMessage("CGMSSock::CGMSSock(): begin.\n");
}

CGMSSock::~CGMSSock() { Close(); }

bool CGMSSock::Connect(uint16_t) { return true; }

void CGMSSock::Attach(int fd) {
  Close();
  socket_ = fd;
  SetNonBlocking();
}

void CGMSSock::CloseAndReconnect() {
  Close();
  ReconnectMessengerSocket();
}

platform::SocketPoll CGMSSock::WaitSocket() const {
  platform::SocketPoll wait;
  if (socket_ == -1) return wait;
  wait.fd = socket_;
  wait.wantRead = true;
  wait.wantWrite = queued_ > 0;
  return wait;
}

void CGMSSock::Poll() {
  if (socket_ == -1) {
    if (!g_Quitting) ReconnectMessengerSocket();
    return;
  }
  platform::SocketPoll wait;
  wait.fd = socket_;
  wait.wantRead = true;
  wait.wantWrite = queued_ > 0;
  if (platform::PollSockets(std::span(&wait, 1), 1) <= 0) return;
  if (wait.error) {
    CloseAndReconnect();
    return;
  }
  if (wait.readable) {
    const size_t free = kReceiveCapacity - received_;
    if (free > 0) {
      const int64_t n =
          platform::RecvSocket(socket_, std::span(receive_.data() + received_, free));
      if (n < 0) {
        if (platform::LastSocketError() != platform::kSocketWouldBlock) {
          CloseAndReconnect();
          return;
        }
      } else if (n == 0) {
        // The server closed: without a close here the channel would sit on
        // a dead socket and never be tried again.
        CloseAndReconnect();
        return;
      } else {
        AddReceivedBytes(static_cast<uint32_t>(n));
        received_ += static_cast<size_t>(n);
      }
    }
  }
  if (wait.writable) FlushSendQueue();
  if (received_ > 0) DispatchReceivedLines();
}

int32_t CGMSSock::QueueLine(std::span<const char16_t> line) {
  const size_t freeUnits = (kSendCapacity - queued_) / 2;
  const size_t searched = std::min(line.size(), freeUnits);
  const auto end = std::find(line.begin(), line.begin() + static_cast<ptrdiff_t>(searched), u'\0');
  if (end == line.begin() + static_cast<ptrdiff_t>(searched)) return 0;
  const size_t units = static_cast<size_t>(end - line.begin()) + 1;
  for (size_t i = 0; i < units; ++i) {
    sendQueue_[queued_ + 2 * i] = static_cast<uint8_t>(line[i] & 0xFF);
    sendQueue_[queued_ + 2 * i + 1] = static_cast<uint8_t>(line[i] >> 8);
  }
  queued_ += 2 * units;
  return static_cast<int32_t>(2 * units);
}

bool CGMSSock::FlushSendQueue() {
  if (socket_ == -1) {
    if (!g_Quitting) ReconnectMessengerSocket();
    return false;
  }
  if (queued_ == 0) return false;
  const int64_t sent = platform::SendSocket(socket_, std::span(sendQueue_.data(), queued_));
  if (sent < 0) {
    // A full kernel buffer is no failure: the queue waits for the next
    // writable poll.
    if (platform::LastSocketError() == platform::kSocketWouldBlock) return true;
    CloseAndReconnect();
    return false;
  }
  const size_t n = static_cast<size_t>(sent);
  std::memmove(sendQueue_.data(), sendQueue_.data() + n, queued_ - n);
  queued_ -= n;
  AddSentBytes(static_cast<uint32_t>(n));
  return queued_ > 0;
}

void CGMSSock::TakeReceivedBytes(std::span<const uint8_t> bytes) {
  const size_t n = std::min(bytes.size(), kReceiveCapacity - received_);
  std::copy_n(bytes.begin(), n, receive_.begin() + static_cast<ptrdiff_t>(received_));
  received_ += n;
  if (received_ > 0) DispatchReceivedLines();
}

void CGMSSock::DispatchReceivedLines() {
  // Lines are taken from a read position and the rest is moved to the front
  // once, so a receive full of short lines costs one pass.
  const size_t units = received_ / 2;
  size_t start = 0;
  std::vector<uint8_t> line;
  for (;;) {
    size_t end = start;
    while (end < units && UnitAt(receive_, end) != 0) ++end;
    if (end == units) {
      if (end - start > kMaxLineUnits) {
        // Far too long to be handled: drop what is held and the rest of the
        // line as it arrives, so the channel does not stall on a full buffer.
        discarding_ = true;
        start = end;
      }
      break;
    }
    size_t next = end;
    while (next < units && UnitAt(receive_, next) == 0) ++next;
    const bool handle = !discarding_ && end > start;
    discarding_ = false;
    if (handle) line.assign(receive_.begin() + static_cast<ptrdiff_t>(2 * start),
                            receive_.begin() + static_cast<ptrdiff_t>(2 * end));
    start = next;
    if (handle) HandleMessengerLine(line);
  }
  // An odd byte after the last whole unit stays to complete it later.
  const size_t removed = 2 * start;
  std::memmove(receive_.data(), receive_.data() + removed, received_ - removed);
  received_ -= removed;
}

void ReconnectMessengerSocket() {
  MessengerListState = 0;
  CConnection* main = GetMainConnection();
  if (main == nullptr || !main->IsOpen()) return;
  if (g_MessengerAccountNumber < 0) return;
  const int64_t now = platform::CalendarSeconds();
  if (!(g_LastMessengerReconnect < now - 60)) return;
  if (g_GMSSock == nullptr) g_GMSSock = new CGMSSock();
  g_GMSSock->Connect(kMessengerPort);
  g_LastMessengerReconnect = now;
}

void RecreateMessengerSocket() {
  delete g_GMSSock;
  g_GMSSock = nullptr;
  ClearMessages();
  ClearAddressBook();
  g_GMSSock = new CGMSSock();
  g_MessengerAccountNumber = -1;
}
