#include "core/clock.h"

#include <cstdio>

#include "platform/clock.h"

ClockFn g_ClockFn = &platform::SystemTickCount;

uint32_t TickDiff(uint32_t a, uint32_t b) {
  if (a >= b) return a - b;
  return (0xFFFFFFFFu - b) + a + 1;
}

const char* GetClientVersionString() {
  static char text[32];
  if (!text[0]) std::snprintf(text, sizeof text, "%d.%d.%d%s", 5, 0, 2, "a");
  return text;
}
