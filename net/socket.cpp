// The socket classes and their traffic statistics.
#include "net/socket.h"

#include "core/clock.h"
#include "platform/sockets.h"

// ---- statistics ---------------------------------------------------------------

CTrafficMeter::CTrafficMeter() {
  first_ = next_ = ClockNow() / bucketMs_;
}

void CTrafficMeter::AddBytes(uint32_t n) {
  if (n == 0) return;
  const uint32_t s = ClockNow() / bucketMs_;
  if (s < first_) return;
  if (s >= next_ + window_) {
    // A minute or more of silence: start over.
    first_ = next_ = s;
    buckets_.clear();
  }
  if (s >= next_) {
    if (first_ == next_) first_ = next_ = s;
    for (uint32_t b = next_; b <= s; ++b) buckets_.push_back(0);
    next_ = s + 1;
  }
  buckets_[s - first_] += static_cast<int32_t>(n);
  // Written as a sum so that a clock still inside its first minute does not
  // wrap the window's start below zero.
  if (next_ > first_ + window_) {
    const uint32_t drop = next_ - window_ - first_;
    for (uint32_t i = 0; i < drop && !buckets_.empty(); ++i) buckets_.pop_front();
    first_ = next_ - window_;
  }
}

void CPacketStats::Add(uint8_t id, uint32_t length) {
  Entry& e = byId_[id];
  ++e.packets;
  e.bytes += length;
  seen_.insert(id);
  changed_ = true;
}

void CTrafficTotals::Add(uint32_t length) {
  if (packets_ == 0 && firstTick_ == 0) firstTick_ = ClockNow();
  bytes_ += length;
  ++packets_;
}

// ---- sockets ------------------------------------------------------------------

CSocket::~CSocket() {
  if (socket_ != -1) platform::CloseSocket(socket_);
  socket_ = -1;
}

void CSocket::Reset() { socket_ = -1; }

void CSocket::Close() {
  if (socket_ != -1) {
    platform::CloseSocket(socket_);
    Reset();
  }
}

bool CSocket::SetNonBlocking() { return IsOpen() && platform::SetSocketBlocking(socket_, false); }

bool CSocket::SetBlocking() { return IsOpen() && platform::SetSocketBlocking(socket_, true); }
