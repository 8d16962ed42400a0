// Writes tiledata.mul images: 512 land groups of 836 bytes, then 512 static
// groups of 1188 bytes, each a 4-byte header and 32 little-endian entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

struct LandTileRecord {
  uint32_t flags = 0;
  uint16_t texture = 0;
  std::string name;  // at most 20 bytes are kept, without a terminator when all 20 are used
};

struct StaticTileRecord {
  uint32_t flags = 0;
  uint8_t weight = 0;
  uint8_t quality = 0;
  uint32_t misc = 0;  // bytes 6..9 (the low word is a map static's amount)
  uint16_t animId = 0;
  uint16_t hue = 0;
  uint16_t word14 = 0;
  uint8_t height = 0;
  std::string name;
};

class TileDataWriter {
 public:
  TileDataWriter();
  void SetLand(int32_t graphic, const LandTileRecord& record);
  void SetStatic(int32_t graphic, const StaticTileRecord& record);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // One group as the server sends it: land groups 0..511, static 512..1023.
  std::vector<uint8_t> Group(int32_t group) const;
  // The same group with every multi-byte field big-endian, as a direct
  // server sends it.
  std::vector<uint8_t> NetworkGroup(int32_t group) const;
  bool Write(const std::string& path) const;

 private:
  std::vector<uint8_t> bytes_;
};

// The land group of graphic g is g / 32 (entry g % 32); the static group is
// 512 + g / 32.
size_t LandEntryOffset(int32_t graphic);
size_t StaticEntryOffset(int32_t graphic);

}  // namespace testdata
