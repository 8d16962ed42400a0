// The UDP shard pinger.
#pragma once

#include <cstdint>

class CPingMeasurer {
 public:
  virtual ~CPingMeasurer();
  void AddHost(uint32_t ip);
};
extern CPingMeasurer* g_PingMeasurer;
// Replaces the pinger with a new one that measures no host yet.
void CreatePingMeasurer();
