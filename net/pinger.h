// The UDP shard pinger: while the shard list is on screen, a worker thread
// of its own probes every listed game server with small datagrams that the
// server echoes, and keeps the shortest, longest and average echo times.
//
// Threads: the UI thread creates and destroys the measurer, adds hosts,
// reads results (as copies, through GetHost) and installs or clears the
// callback; the worker only runs Poll. Everything shared is under the
// measurer's lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "platform/sockets.h"

// The ports of the pinger. Only tests change them: they bind port 0 and
// echo from a port of their own.
struct PingPorts {
  uint16_t local = 12000;  // the port the socket binds on every local address
  uint16_t probe = 12000;  // the servers' echo port, also written into the probe
};

// One measured host. Echo times are in milliseconds.
struct CPingHost {
  uint32_t address = 0;  // IPv4, host order
  uint16_t port = 12000;
  uint32_t probesSent = 0;
  uint32_t repliesReceived = 0;
  uint32_t shortest = 1000;
  uint32_t longest = 0;
  uint32_t average = 0;
  uint32_t lastProbeTick = 0;  // the tick of creation until the first probe
};

// The probe datagram: the echo port (u16, network order), the host's index,
// the sender's tick (u32, little-endian), then zeros.
inline constexpr size_t kPingProbeSize = 40;
// A reply needs the port, the index and the tick.
inline constexpr size_t kPingReplyMinSize = 7;

struct PingReply {
  int32_t index = -1;  // byte 2 as a signed value
  uint32_t tick = 0;
};
// Reads a reply's index and tick; none when it is shorter than 7 bytes.
std::optional<PingReply> ParsePingReply(std::span<const uint8_t> datagram);
void BuildPingProbe(std::span<uint8_t, kPingProbeSize> out, uint16_t port, uint8_t index,
                    uint32_t tick);

// The result callback runs on the worker thread, inside the measurer's
// lock, with 0. It may only store to atomics (a flag the screen reads when
// it draws): it must not touch a window, take another lock, or call the
// measurer.
using PingResultCallback = void (*)(int32_t);

class CPingMeasurer {
 public:
  static constexpr int32_t kMaxHosts = 128;
  static constexpr uint32_t kProbeIntervalMs = 5000;
  static constexpr uint32_t kQuickCallbackMs = 500;
  static constexpr uint32_t kIdleCallbackMs = 5000;

  explicit CPingMeasurer(PingPorts ports = {});
  // Stops and joins the worker first, then closes the socket and frees the
  // hosts.
  ~CPingMeasurer();
  CPingMeasurer(const CPingMeasurer&) = delete;
  CPingMeasurer& operator=(const CPingMeasurer&) = delete;

  // The new host count, or -1 when 128 hosts exist.
  int32_t AddHost(uint32_t ip);
  // A copy of the host's values taken under the lock; none for an index
  // outside the hosts.
  std::optional<CPingHost> GetHost(int32_t index) const;
  int32_t HostCount() const;
  void SetCallback(PingResultCallback callback);
  // No callback runs once this returns.
  void ClearCallback();
  // One step of the worker: open the socket when there is none, probe the
  // hosts that are due, take the replies, call the callback when due.
  void Poll();

  // Starts the worker thread (once); the measurer must be fully built.
  void StartWorker();
  // Sets the stop flag and joins the worker.
  void StopWorker();
  bool HasSocket() const;
  // The port the socket is bound to; 0 without a socket.
  uint16_t BoundPort() const;

 private:
  friend void PingThreadProc(CPingMeasurer* measurer);
  void ReceiveReplies(uint32_t now, bool& accepted);

  const PingPorts ports_;
  mutable std::mutex lock_;
  std::atomic<bool> stop_{false};
  std::thread worker_;
  // Under the lock:
  PingResultCallback callback_ = nullptr;
  uint32_t lastCallbackTick_ = 0;
  platform::UniqueSocket socket_;
  int32_t hostCount_ = 0;
  CPingHost hosts_[kMaxHosts];
};

// The worker: polls its measurer (given, never read from the global) with
// a 1-ms sleep between steps until the measurer's stop flag is set.
void PingThreadProc(CPingMeasurer* measurer);

// Destroys the current measurer as DestroyPingMeasurer does, then creates,
// publishes and starts a new one with no hosts.
void CreatePingMeasurer(PingPorts ports = {});
// Stops and joins the worker, then frees the measurer; the pointer is none
// afterwards.
void DestroyPingMeasurer();
// The current measurer or none (UI thread only).
CPingMeasurer* GetPingMeasurer();
