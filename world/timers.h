// Buff timers, counted in calendar seconds.
#pragma once

#include <cstdint>

class CTimerManager {
 public:
  void CheckTimers(int64_t nowSeconds);
};
extern CTimerManager g_TimerManager;

// The buff records the server sent, with their icons and timers.
class CDataRepository {
 public:
  // Drops every buff record.
  static void Clear();
};
