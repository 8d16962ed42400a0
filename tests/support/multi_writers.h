// Writers of multi data: 12-byte little-endian records into an index/data
// pair, the big-endian records of the direct-server form, and house designs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct MultiTile {
  uint16_t graphic = 0;
  int16_t dx = 0, dy = 0, dz = 0;
  uint32_t flags = 1;
};

std::vector<uint8_t> MultiRecordBytes(const std::vector<MultiTile>& tiles);
std::vector<uint8_t> NetworkMultiRecordBytes(const std::vector<MultiTile>& tiles);
// Multi id i gets multis[i]; an empty multi is written as absent.
bool WriteMultiFiles(const std::string& indexPath, const std::string& dataPath,
                     const std::vector<std::vector<MultiTile>>& multis);

}  // namespace testsupport
