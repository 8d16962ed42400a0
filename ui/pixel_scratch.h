// Row pixels handed to span operations: on the stack for ordinary rows, from
// a per-thread buffer for the rare longer ones, so that no width from a data
// file can overrun a fixed buffer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class PixelScratch {
 public:
  uint16_t* Get(int64_t count) {
    if (count <= int64_t(small_.size())) return small_.data();
    thread_local std::vector<uint16_t> large;
    if (large.size() < size_t(count)) large.resize(size_t(count));
    return large.data();
  }

 private:
  std::array<uint16_t, 1024> small_;
};
