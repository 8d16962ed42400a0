// Writers of small facet data: map files (196-byte blocks in the facet's
// order), statics index/data pairs (7-byte records per block) and the
// difference files with their lists.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

using MapBlockBytes = std::array<uint8_t, 196>;

// Land cells by tile; untouched cells read graphic 0 at z 0. Blocks are
// numbered (x >> 3) * blocksHigh + (y >> 3) and written up to the last used.
class MapWriter {
 public:
  explicit MapWriter(int32_t blocksHigh) : blocksHigh_(blocksHigh) {}
  void Set(int32_t x, int32_t y, uint16_t graphic, int8_t z);
  // A rectangle of equal cells (inclusive bounds).
  void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t graphic, int8_t z);
  int32_t BlockNumber(int32_t x, int32_t y) const { return (x >> 3) * blocksHigh_ + (y >> 3); }
  const MapBlockBytes& Block(int32_t number);
  std::vector<uint8_t> Bytes() const;
  bool Write(const std::string& path) const;

 private:
  int32_t blocksHigh_;
  std::map<int32_t, MapBlockBytes> blocks_;
};

struct StaticPlacement {
  uint16_t graphic = 0;
  int32_t x = 0, y = 0;
  int8_t z = 0;
  uint16_t hue = 0;
};
// One 7-byte record per static.
std::vector<uint8_t> EncodeStaticsRecords(const std::vector<StaticPlacement>& statics);
// The statics of each block into the pair; blocks without statics get an
// absent entry, up to the last block used.
bool WriteStatics(const std::string& indexPath, const std::string& dataPath, int32_t blocksHigh,
                  const std::vector<StaticPlacement>& statics);

// A map difference file holding `blocks` in order, and its list of block numbers.
bool WriteMapDifference(const std::string& dataPath, const std::string& listPath,
                        const std::vector<std::pair<int32_t, MapBlockBytes>>& blocks);
// A statics difference pair and its list: record i holds the statics of block list[i].
bool WriteStaticsDifference(const std::string& indexPath, const std::string& dataPath,
                            const std::string& listPath,
                            const std::vector<std::pair<int32_t, std::vector<StaticPlacement>>>&
                                blocks);

}  // namespace testsupport
