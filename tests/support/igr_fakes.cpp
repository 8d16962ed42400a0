/*
 * Puts the session code on a shared atomic clock and the headless ping backend, and undoes both
 * after the sessions have been told to stop.
 */
#include "tests/support/igr_fakes.h"

#include <chrono>
#include <thread>

#include "platform/igr_ping.h"
#include "services/igr.h"

namespace igr_test {

uint32_t FakeNow() { return g_fakeMs.load(); }

void FakeSleep(uint32_t ms) {
  // Time moves on at once without blocking, so the yield gives other threads their turn.
  g_fakeMs.fetch_add(ms);
  std::this_thread::yield();
}

void UseFakeIgrClock() {
  CreateIgrSessionMutex();
  SetIgrClock({&FakeNow, &FakeSleep});
  platform::ResetHeadlessPing();
  platform::UseHeadlessPing(true);
  platform::SetHeadlessPingStamp(&FakeNow);
}

void DrainIgrSessions() {
  StopAllIgrSessions();
  // A session may be waiting on a held ping, so pings are released before the call that waits for
  // the threads.
  for (int i = 0; i < 20000 && IgrThreadCount() > 0; ++i) {
    while (platform::ReleaseHeadlessPing(true)) {
    }
    platform::HoldHeadlessPings(false);
    StopAllIgrSessionsAndWait();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  platform::ResetHeadlessPing();
  platform::SetHeadlessPingStamp(nullptr);
  platform::UseHeadlessPing(false);
  SetIgrClock({});
}

}  // namespace igr_test
