// The process-wide millisecond clock, tick differences and the version text.
#pragma once

#include <cstdint>

using ClockFn = uint32_t (*)();
// Set to the system tick count before main; tests install a fake.
extern ClockFn g_ClockFn;
inline uint32_t ClockNow() { return g_ClockFn(); }

// Ticks from b to a, modulo 2^32 (so it stays right across the wrap).
uint32_t TickDiff(uint32_t a, uint32_t b);

// "5.0.2a", built on the first call.
const char* GetClientVersionString();

// The game clock that the server's time packet sets; 20 real seconds make
// one game minute.
struct GameClock {
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t seconds = 0;
};
extern GameClock g_GameClock;
// Advances the game clock by one real second.
void AdvanceGameClock();

// Frame times of the current game tick (milliseconds, calendar seconds),
// set by the tick as it starts.
uint32_t GetFrameTimeMs();
int64_t GetFrameTimeSec();
void SetFrameTime(uint32_t ms, int64_t seconds);
