/*
 * Keeps the tick source, the frame times and the game clock in globals.
 */
#include "core/clock.h"

#include <cstdio>

#include "platform/clock.h"

ClockFn g_ClockFn = &platform::SystemTickCount;

uint32_t TickDiff(uint32_t a, uint32_t b) {
  if (a >= b) return a - b;
  // The path for a wrapped counter: a = 5 and b = 0xFFFFFFFE give 1 + 5 + 1 = 7.
  return (0xFFFFFFFFu - b) + a + 1;
}

const char* GetClientVersionString() {
  static char text[32];
  if (!text[0]) std::snprintf(text, sizeof text, "%d.%d.%d%s", 5, 0, 2, "a");
  return text;
}

GameClock g_GameClock;

namespace {
uint32_t g_FrameTimeMs = 0;
int64_t g_FrameTimeSec = 0;
}  // namespace

void AdvanceGameClock() {
  if (++g_GameClock.seconds < 20) return;
  g_GameClock.seconds = 0;
  if (++g_GameClock.minute < 60) return;
  g_GameClock.minute = 0;
  // The clock has no day, so hour 23 is followed by 0.
  if (++g_GameClock.hour >= 24) g_GameClock.hour = 0;
}

uint32_t GetFrameTimeMs() { return g_FrameTimeMs; }
int64_t GetFrameTimeSec() { return g_FrameTimeSec; }
void SetFrameTime(uint32_t ms, int64_t seconds) {
  g_FrameTimeMs = ms;
  g_FrameTimeSec = seconds;
}
