// The headless game-room ping: records each call and answers what the test
// set, optionally holding each call until the test releases it.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/igr_ping.h"

namespace platform {
namespace {

// Lives on the stack of the blocked call. The pointer in State::held stays valid because the call
// cannot return before `released` is set, and whoever sets it takes the pointer off the queue
// under the same lock.
struct Waiter {
  bool released = false;
  bool ok = false;
};

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<PingCall> calls;
  std::deque<Waiter*> held;
  bool hold = false;
  bool result = true;
  uint32_t (*stamp)() = nullptr;
};

// Never destroyed: a session thread may still be inside a call at exit.
State& S() {
  static State* s = new State();
  return *s;
}

}  // namespace

namespace detail {
// The call is recorded before the hold is looked at, so WaitForHeadlessPingCalls also counts calls
// that are still held.
bool SendPingHeadless(const char* host, uint32_t port, const char* path, const char* body,
                      uint32_t length) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  PingCall call;
  call.host = host;
  call.port = port;
  call.path = path;
  // The body may be null when the length is 0, so it is not touched then.
  if (length != 0) call.body.assign(body, length);
  // The stamp function runs with the mutex held, so it must not call back into these functions.
  call.stamp = s.stamp != nullptr ? s.stamp() : SystemTickCount();
  s.calls.push_back(std::move(call));
  if (!s.hold) {
    s.changed.notify_all();
    return s.result;
  }
  Waiter me;
  s.held.push_back(&me);
  s.changed.notify_all();
  // One condition variable serves held calls and count watchers alike, so a wake-up may be meant
  // for someone else; the predicate sends this call back to waiting until its own flag is set.
  s.changed.wait(lock, [&] { return me.released; });
  return me.ok;
}
}  // namespace detail

void SetHeadlessPingResult(bool ok) {
  std::lock_guard lock(S().mutex);
  S().result = ok;
}

// Clearing the hold affects later calls only; those already waiting still need ReleaseHeadlessPing
// or a reset.
void HoldHeadlessPings(bool hold) {
  std::lock_guard lock(S().mutex);
  S().hold = hold;
}

bool ReleaseHeadlessPing(bool ok) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.held.empty()) return false;
  Waiter* w = s.held.front();
  s.held.pop_front();
  w->ok = ok;
  w->released = true;
  s.changed.notify_all();
  return true;
}

size_t HeldHeadlessPings() {
  std::lock_guard lock(S().mutex);
  return S().held.size();
}

// The count is the total since the last reset, not the calls arriving during the wait.
bool WaitForHeadlessPingCalls(size_t count, int timeoutMs) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return s.calls.size() >= count; });
}

std::vector<PingCall> HeadlessPingCalls() {
  std::lock_guard lock(S().mutex);
  return S().calls;
}

void ResetHeadlessPing() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.calls.clear();
  // `ok` is left at its initial false, which becomes the answer of each released call. The stamp
  // source is not reset.
  for (Waiter* w : s.held) w->released = true;
  s.held.clear();
  s.hold = false;
  s.result = true;
  s.changed.notify_all();
}

void SetHeadlessPingStamp(uint32_t (*stamp)()) {
  std::lock_guard lock(S().mutex);
  S().stamp = stamp;
}

}  // namespace platform
