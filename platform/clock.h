// Time services: the millisecond tick count, the system time, the calendar
// clock, sleeping and a periodic timer thread. Every source can be replaced
// by tests with a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 (a tick count).
uint32_t SystemTickCount();
// The system time (UTC) in 100-ns intervals since 1601-01-01.
uint64_t SystemTime100ns();
// Calendar seconds since 1970-01-01 UTC.
int64_t CalendarSeconds();
void SleepMs(uint32_t ms);

// Tests replace the time sources; passing nullptr restores the real one.
using TickCountFn = uint32_t (*)();
using SystemTimeFn = uint64_t (*)();
using CalendarFn = int64_t (*)();
void SetTickCountSource(TickCountFn fn);
void SetSystemTimeSource(SystemTimeFn fn);
void SetCalendarSource(CalendarFn fn);
// Tests replace SleepMs (to move a fake clock instead of waiting).
using SleepFn = void (*)(uint32_t ms);
void SetSleepSource(SleepFn fn);

// A callback run every `intervalMs` on a thread of its own. Stop() (and the
// destructor) joins the thread: the callback never runs after Stop returns.
class PeriodicTimer {
 public:
  PeriodicTimer();
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  bool Start(uint32_t intervalMs, std::function<void()> callback);
  void Stop();
  bool IsRunning() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
