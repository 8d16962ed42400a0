// The overview file of the map window: a u32 width and height, then runs
// (high bit set: land pixels, else empty pixels; length in the low 7 bits).
#pragma once

#include <cstdint>
#include <vector>

namespace testdata {

// Encodes a W x H mask (non-zero = land) row by row as runs of at most 127.
std::vector<uint8_t> EncodeOverviewFile(uint32_t width, uint32_t height,
                                        const std::vector<uint8_t>& land);
// A header and the given run bytes as they stand.
std::vector<uint8_t> OverviewFileFromRuns(uint32_t width, uint32_t height,
                                          const std::vector<uint8_t>& runs);

}  // namespace testdata
