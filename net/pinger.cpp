#include "net/pinger.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>

#include "core/clock.h"
#include "core/report.h"
#include "platform/clock.h"

namespace {

// A burst of datagrams is taken over several steps, so a flood cannot keep
// the worker inside the lock.
constexpr int kMaxRepliesPerStep = 256;

CPingMeasurer* g_PingMeasurer = nullptr;

// The worker runs at the lowest priority the system gives; a refusal
// leaves it at the normal one.
void LowerThisThreadPriority() {
  sched_param param{};
  param.sched_priority = 0;
  (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
}

}  // namespace

std::optional<PingReply> ParsePingReply(std::span<const uint8_t> datagram) {
  if (datagram.size() < kPingReplyMinSize) return std::nullopt;
  PingReply reply;
  reply.index = static_cast<int8_t>(datagram[2]);
  reply.tick = static_cast<uint32_t>(datagram[3]) | (static_cast<uint32_t>(datagram[4]) << 8) |
               (static_cast<uint32_t>(datagram[5]) << 16) |
               (static_cast<uint32_t>(datagram[6]) << 24);
  return reply;
}

void BuildPingProbe(std::span<uint8_t, kPingProbeSize> out, uint16_t port, uint8_t index,
                    uint32_t tick) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  out[0] = static_cast<uint8_t>(port >> 8);
  out[1] = static_cast<uint8_t>(port);
  out[2] = index;
  for (int i = 0; i < 4; ++i) out[3 + i] = static_cast<uint8_t>(tick >> (8 * i));
}

CPingMeasurer::CPingMeasurer(PingPorts ports)
    : ports_(ports), lastCallbackTick_(ClockNow()) {}

CPingMeasurer::~CPingMeasurer() {
  // The worker is gone before anything it uses is freed.
  StopWorker();
}

int32_t CPingMeasurer::AddHost(uint32_t ip) {
  std::lock_guard<std::mutex> guard(lock_);
  if (hostCount_ >= kMaxHosts) return -1;
  CPingHost& host = hosts_[hostCount_];
  host = CPingHost{};
  host.address = ip;
  host.port = ports_.probe;
  host.lastProbeTick = ClockNow();
  return ++hostCount_;
}

std::optional<CPingHost> CPingMeasurer::GetHost(int32_t index) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (index < 0 || index >= hostCount_) return std::nullopt;
  return hosts_[index];
}

int32_t CPingMeasurer::HostCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return hostCount_;
}

void CPingMeasurer::SetCallback(PingResultCallback callback) {
  std::lock_guard<std::mutex> guard(lock_);
  callback_ = callback;
}

void CPingMeasurer::ClearCallback() {
  std::lock_guard<std::mutex> guard(lock_);
  callback_ = nullptr;
}

bool CPingMeasurer::HasSocket() const {
  std::lock_guard<std::mutex> guard(lock_);
  return socket_.IsOpen();
}

uint16_t CPingMeasurer::BoundPort() const {
  std::lock_guard<std::mutex> guard(lock_);
  return socket_.IsOpen() ? platform::LocalPort(socket_.Get()) : 0;
}

void CPingMeasurer::Poll() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!socket_.IsOpen()) {
    platform::UniqueSocket s = platform::OpenUdpSocket(ports_.local);
    // No socket or no bind: no measurement this step; the next one tries again.
    if (!s.IsOpen() || !platform::SetSocketBlocking(s.Get(), false)) return;
    socket_ = std::move(s);
  }
  const uint32_t now = ClockNow();

  std::array<uint8_t, kPingProbeSize> probe{};
  for (int32_t i = 0; i < hostCount_; ++i) {
    CPingHost& host = hosts_[i];
    if (TickDiff(now, host.lastProbeTick) <= kProbeIntervalMs) continue;
    BuildPingProbe(probe, ports_.probe, static_cast<uint8_t>(i), now);
    if (platform::SendDatagram(socket_.Get(), host.address, host.port, probe) >= 0) {
      host.lastProbeTick = now;
      ++host.probesSent;
    }
  }

  bool accepted = false;
  ReceiveReplies(now, accepted);

  if (callback_ != nullptr) {
    const uint32_t since = TickDiff(now, lastCallbackTick_);
    if ((accepted && since >= kQuickCallbackMs) || since > kIdleCallbackMs) {
      lastCallbackTick_ = now;
      callback_(0);
    }
  }
}

void CPingMeasurer::ReceiveReplies(uint32_t now, bool& accepted) {
  std::array<uint8_t, kPingProbeSize> buffer{};
  for (int n = 0; n < kMaxRepliesPerStep; ++n) {
    uint32_t fromIp = 0;
    uint16_t fromPort = 0;
    const int64_t got = platform::RecvDatagram(socket_.Get(), buffer, &fromIp, &fromPort);
    if (got < 0) return;  // none waiting (or an error): the next step reads on
    const auto reply =
        ParsePingReply(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)));
    if (!reply || reply->index < 0 || reply->index >= hostCount_) continue;
    CPingHost& host = hosts_[reply->index];
    // Only the host itself, from its echo port, may report its echo time:
    // any other sender could make a far shard look near in the list.
    if (fromIp != host.address || fromPort != host.port) continue;
    const uint32_t echo = TickDiff(now, reply->tick);
    host.shortest = std::min(host.shortest, echo);
    host.longest = std::max(host.longest, echo);
    const uint64_t total =
        static_cast<uint64_t>(echo) + static_cast<uint64_t>(host.average) * host.repliesReceived;
    host.average = static_cast<uint32_t>(total / (static_cast<uint64_t>(host.repliesReceived) + 1));
    ++host.repliesReceived;
    accepted = true;
  }
}

void CPingMeasurer::StartWorker() {
  if (worker_.joinable()) return;
  stop_.store(false);
  try {
    worker_ = std::thread(PingThreadProc, this);
  } catch (const std::system_error&) {
    // No thread to spare: the shards are listed without echo times.
    ReportError("CPingMeasurer::StartWorker - no worker thread; nothing is measured\n");
  }
}

void CPingMeasurer::StopWorker() {
  stop_.store(true);
  if (worker_.joinable()) worker_.join();
}

void PingThreadProc(CPingMeasurer* measurer) {
  LowerThisThreadPriority();
  while (!measurer->stop_.load()) {
    measurer->Poll();
    platform::SleepMs(1);
  }
}

void CreatePingMeasurer(PingPorts ports) {
  // A measurer still alive at exit is stopped before the exit list frees
  // what its worker uses.
  static const bool atExit = std::atexit(&DestroyPingMeasurer) == 0;
  (void)atExit;
  DestroyPingMeasurer();
  g_PingMeasurer = new CPingMeasurer(ports);
  // Published and complete before its worker starts.
  g_PingMeasurer->StartWorker();
}

void DestroyPingMeasurer() {
  CPingMeasurer* old = g_PingMeasurer;
  g_PingMeasurer = nullptr;
  delete old;
}

CPingMeasurer* GetPingMeasurer() { return g_PingMeasurer; }
