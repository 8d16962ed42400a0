#include <algorithm>
#include <cstdint>

#include "view/speech.h"

SpeechBudget g_SpeechBudget;

void DecaySpeechBudget(uint32_t now, uint32_t ratePerSecond) {
  // In 64 bits: a long idle time times the rate would wrap in 32.
  const uint64_t elapsed = static_cast<uint32_t>(now - g_SpeechBudget.lastDecay);
  const uint64_t decay = elapsed * ratePerSecond / 1000;
  const int64_t left = static_cast<int64_t>(g_SpeechBudget.spent) -
                       static_cast<int64_t>(std::min<uint64_t>(decay, INT32_MAX));
  g_SpeechBudget.spent = static_cast<int32_t>(std::max<int64_t>(left, 0));
  g_SpeechBudget.lastDecay = now;
}
