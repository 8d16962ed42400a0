// Common ground of the game-room session tests: a fake millisecond clock
// whose sleeps advance it at once, so 60-s intervals pass without waiting,
// and a drain that stops every session and joins its thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace igr_test {

inline std::atomic<uint32_t> g_fakeMs{1'000'000};
uint32_t FakeNow();
void FakeSleep(uint32_t ms);

// The session clock and the headless ping's stamps on the fake clock, the
// headless ping backend chosen and reset.
void UseFakeIgrClock();
// Stops every session, answers every held ping and joins every session
// thread; then the real clock and backend come back.
void DrainIgrSessions();

}  // namespace igr_test
