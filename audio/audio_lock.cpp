/*
 * Implements the busy flag with a mutex held just long enough to read or change it, so a waiting
 * thread sleeps without keeping the holder from releasing.
 */
#include "audio/audio_lock.h"

#include <mutex>

#include "platform/clock.h"

namespace {
std::mutex g_BusyMutex;
bool g_Busy = false;
}  // namespace

void AudioLock() {
  for (;;) {
    {
      std::lock_guard lock(g_BusyMutex);
      if (!g_Busy) {
        g_Busy = true;
        return;
      }
    }
    platform::SleepMs(1);
  }
}

void AudioUnlock() {
  std::lock_guard lock(g_BusyMutex);
  g_Busy = false;
}

bool TryTakeBusyFlag() {
  std::lock_guard lock(g_BusyMutex);
  if (g_Busy) return false;
  g_Busy = true;
  return true;
}

void ReleaseBusyFlag() { AudioUnlock(); }
