/*
 * Keeps a whole tiledata image in memory, zeroed at first, and lets tests fill in single entries.
 * The setters and the group readers share one layout: all land groups, then all static groups.
 * Group copies a slice as stored, NetworkGroup swaps the byte order in such a copy, and Write
 * saves the full image.
 */
#include "tests/support/tiledata_writer.h"

#include <algorithm>
#include <cstring>

#include "tests/support/data_writers.h"

namespace testdata {

namespace {
// The group sizes are a 4-byte header plus 32 entries: 4 + 32 * 26 = 836 for land and 4 + 32 * 37
// = 1188 for statics.
constexpr size_t kLandGroup = 836, kStaticGroup = 1188, kGroups = 512;
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
void PutName(std::vector<uint8_t>& b, size_t at, const std::string& name) {
  // Clearing all 20 bytes first keeps the tail of an earlier, longer name from showing after a
  // shorter one.
  std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), 20, uint8_t{0});
  std::memcpy(b.data() + at, name.data(), std::min<size_t>(name.size(), 20));
}
}  // namespace

// Graphic 33 is entry 1 of group 1, at 836 + 4 + 26 = 866. Graphics must lie in 0..16383, here and
// for statics.
size_t LandEntryOffset(int32_t g) { return size_t(g / 32) * kLandGroup + 4 + size_t(g % 32) * 26; }
size_t StaticEntryOffset(int32_t g) {
  return kGroups * kLandGroup + size_t(g / 32) * kStaticGroup + 4 + size_t(g % 32) * 37;
}

TileDataWriter::TileDataWriter() : bytes_(kGroups * (kLandGroup + kStaticGroup), 0) {}

void TileDataWriter::SetLand(int32_t g, const LandTileRecord& r) {
  const size_t at = LandEntryOffset(g);
  Put32(bytes_, at, r.flags);
  Put16(bytes_, at + 4, r.texture);
  PutName(bytes_, at + 6, r.name);
}

void TileDataWriter::SetStatic(int32_t g, const StaticTileRecord& r) {
  const size_t at = StaticEntryOffset(g);
  Put32(bytes_, at, r.flags);
  bytes_[at + 4] = r.weight;
  bytes_[at + 5] = r.quality;
  Put32(bytes_, at + 6, r.misc);
  Put16(bytes_, at + 10, r.animId);
  Put16(bytes_, at + 12, r.hue);
  Put16(bytes_, at + 14, r.word14);
  bytes_[at + 16] = r.height;
  PutName(bytes_, at + 17, r.name);
}

std::vector<uint8_t> TileDataWriter::Group(int32_t group) const {
  // A group number outside both ranges leaves the size at 0, so the result is empty.
  size_t at = 0, size = 0;
  if (group >= 0 && group < int32_t(kGroups)) {
    at = size_t(group) * kLandGroup;
    size = kLandGroup;
  } else if (group >= int32_t(kGroups) && group < int32_t(2 * kGroups)) {
    at = kGroups * kLandGroup + size_t(group - int32_t(kGroups)) * kStaticGroup;
    size = kStaticGroup;
  }
  return {bytes_.begin() + static_cast<std::ptrdiff_t>(at),
          bytes_.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

std::vector<uint8_t> TileDataWriter::NetworkGroup(int32_t group) const {
  std::vector<uint8_t> g = Group(group);
  if (g.empty()) return g;
  const bool statics = group >= int32_t(kGroups);
  auto flip = [&g](size_t at, size_t n) { std::reverse(g.begin() + long(at), g.begin() + long(at + n)); };
  // The header and the multi-byte fields are reversed in place; names and single-byte fields such
  // as height must stay as they are.
  flip(0, 4);
  for (size_t e = 0; e < 32; ++e) {
    const size_t at = 4 + e * (statics ? 37 : 26);
    flip(at, 4);
    if (statics) {
      flip(at + 6, 4);
      flip(at + 10, 2);
      flip(at + 12, 2);
      flip(at + 14, 2);
    } else {
      flip(at + 4, 2);
    }
  }
  return g;
}

bool TileDataWriter::Write(const std::string& path) const {
  return testsupport::WriteBytes(path, bytes_);
}

}  // namespace testdata
