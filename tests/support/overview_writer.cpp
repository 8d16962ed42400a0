/*
 * Encodes a land mask as a size header followed by run bytes, building the runs first and leaving
 * the header to OverviewFileFromRuns.
 */
#include "tests/support/overview_writer.h"

#include <cstddef>

namespace testdata {

std::vector<uint8_t> OverviewFileFromRuns(uint32_t width, uint32_t height,
                                          const std::vector<uint8_t>& runs) {
  std::vector<uint8_t> out;
  // Least significant byte first: a width of 256 becomes 00 01 00 00.
  for (uint32_t v : {width, height})
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
  out.insert(out.end(), runs.begin(), runs.end());
  return out;
}

std::vector<uint8_t> EncodeOverviewFile(uint32_t width, uint32_t height,
                                        const std::vector<uint8_t>& land) {
  std::vector<uint8_t> runs;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t x = 0;
    while (x < width) {
      const bool isLand = land[size_t(y) * width + x] != 0;
      // n reaches at least 1, so x moves on. A row of 200 land pixels gives 0xFF (127) and 0xC9
      // (73).
      uint32_t n = 0;
      while (x + n < width && n < 127 && (land[size_t(y) * width + x + n] != 0) == isLand) ++n;
      runs.push_back(uint8_t((isLand ? 0x80 : 0) | n));
      x += n;
    }
  }
  return OverviewFileFromRuns(width, height, runs);
}

}  // namespace testdata
