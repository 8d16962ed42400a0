// Buff timers, counted in calendar seconds.
#pragma once

#include <cstdint>

class CTimerManager {
 public:
  void CheckTimers(int64_t nowSeconds);
};
extern CTimerManager g_TimerManager;
