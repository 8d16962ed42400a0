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
