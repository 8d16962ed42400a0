// The table of fuzz targets that the replay program can run, made by the
// build from the fuzz/*.cpp files.
#pragma once

#include <cstddef>
#include <cstdint>

struct ReplayTarget {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

extern const ReplayTarget kReplayTargets[];
extern const size_t kReplayTargetCount;
