/*
 * Holds two replaceable callbacks in function-local statics, built on first use, so setting or
 * asking works at any point of start-up.
 */
#include "audio/listener.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
std::function<AudioListener()>& ListenerQuery() {
  static std::function<AudioListener()> query;
  return query;
}
std::function<int32_t(const int16_t*, const int16_t*)>& DistanceQuery() {
  static std::function<int32_t(const int16_t*, const int16_t*)> query;
  return query;
}
}  // namespace

void SetAudioListenerQuery(std::function<AudioListener()> listener) {
  ListenerQuery() = std::move(listener);
}

void SetAudioDistanceQuery(std::function<int32_t(const int16_t*, const int16_t*)> distance) {
  DistanceQuery() = std::move(distance);
}

AudioListener CurrentAudioListener() {
  return ListenerQuery() ? ListenerQuery()() : AudioListener{};
}

int32_t AudioDistance(const int16_t* a, const int16_t* b) {
  if (DistanceQuery()) return DistanceQuery()(a, b);
  // The larger axis difference, so a diagonal step counts as one: {10, 10} to {13, 5} gives max(3,
  // 5) = 5.
  return std::max(std::abs(a[0] - b[0]), std::abs(a[1] - b[1]));
}
