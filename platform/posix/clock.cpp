// Time sources and the periodic timer thread.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDelta100ns = 116444736000000000ULL;

// Dividing nanoseconds by 100 gives the unit of the result: one second after the start of 1970 is
// the epoch constant plus 10,000,000.
uint64_t RealSystemTime() {
  const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  return kEpochDelta100ns + static_cast<uint64_t>(since1970 / 100);
}

int64_t RealCalendar() { return static_cast<int64_t>(std::time(nullptr)); }

// Null here means the real clock, whereas the two sources below hold the real function itself and
// so can be called without a test. The setters keep to this: they swap null for the real function,
// except for the tick count, which stores it as it is.
std::atomic<TickCountFn> g_tickCount{nullptr};
std::atomic<SystemTimeFn> g_systemTime{&RealSystemTime};
std::atomic<CalendarFn> g_calendar{&RealCalendar};

}  // namespace

uint32_t SystemTickCount() {
  if (const TickCountFn fake = g_tickCount.load()) return fake();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  // The cut to 32 bits makes the count wrap after about 49.7 days, so intervals should be taken by
  // unsigned subtraction, not by comparing two counts.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

uint64_t SystemTime100ns() { return g_systemTime.load()(); }
int64_t CalendarSeconds() { return g_calendar.load()(); }

static void RealSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
static SleepFn g_sleep = &RealSleep;

void SleepMs(uint32_t ms) { g_sleep(ms); }
void SetSleepSource(SleepFn fn) { g_sleep = fn ? fn : &RealSleep; }

void SetTickCountSource(TickCountFn fn) { g_tickCount = fn; }
void SetSystemTimeSource(SystemTimeFn fn) { g_systemTime = fn ? fn : &RealSystemTime; }
void SetCalendarSource(CalendarFn fn) { g_calendar = fn ? fn : &RealCalendar; }

// `stop` is guarded by the mutex and is what the thread waits on; `running` is atomic so that
// IsRunning and Start can read it without the lock.
struct PeriodicTimer::Impl {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::atomic<bool> running{false};
};

PeriodicTimer::PeriodicTimer() : impl_(std::make_unique<Impl>()) {}
PeriodicTimer::~PeriodicTimer() { Stop(); }

bool PeriodicTimer::Start(uint32_t intervalMs, std::function<void()> callback) {
  if (intervalMs == 0 || !callback || impl_->running) return false;
  // A finished but unjoined thread must be joined before a new one is assigned, as assigning over
  // a joinable std::thread ends the program. On the timer's own thread that join is impossible, so
  // Start refuses.
  if (impl_->thread.joinable()) {  // stopped from its own callback
    if (impl_->thread.get_id() == std::this_thread::get_id()) return false;
    impl_->thread.join();
  }
  impl_->stop = false;
  impl_->running = true;
  Impl* impl = impl_.get();
  impl_->thread = std::thread([impl, intervalMs, cb = std::move(callback)] {
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds(intervalMs);
    auto next = Clock::now() + interval;
    std::unique_lock lock(impl->mutex);
    for (;;) {
      // True means stop was requested; false means the time was reached and the callback is due.
      if (impl->wake.wait_until(lock, next, [impl] { return impl->stop; })) break;
      // The callback runs unlocked so that it, or another thread meanwhile, can call Stop, which
      // takes this mutex.
      lock.unlock();
      cb();
      lock.lock();
      // Counting from the planned time, not from the callback's end, avoids drift: with a 10 ms
      // interval and a 3 ms callback the calls still fall at 10, 20 and 30.
      next += interval;
      // After a long stall start afresh rather than firing a burst.
      const auto now = Clock::now();
      // If the call at 10 ms runs until 45, the next planned time of 20 has passed, so the next
      // call comes at 55.
      if (next < now) next = now + interval;
    }
  });
  return true;
}

// Called from another thread, this waits for a running callback to return, so the caller must not
// hold a lock the callback needs. The flag is set under the mutex so the thread cannot miss it
// between testing the predicate and going to sleep.
void PeriodicTimer::Stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  // Stop from inside the callback cannot join itself; the loop ends when
  // the callback returns and the next Start or Stop joins it.
  if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id())
    impl_->thread.join();
  impl_->running = false;
}

bool PeriodicTimer::IsRunning() const { return impl_->running; }

}  // namespace platform
