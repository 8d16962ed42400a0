// Writers of small, valid data files for tests and for the sample data
// set: index/data pairs, the minimal data directory, difference lists and
// hues.mul. Every multi-byte value is little-endian, as the files are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Appends little-endian values to a byte vector.
void PutU16(std::vector<uint8_t>& out, uint16_t value);
void PutU32(std::vector<uint8_t>& out, uint32_t value);

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteText(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

// One record of an index/data pair; an absent record gets offset -1.
struct IndexedRecord {
  std::vector<uint8_t> data;
  uint32_t extra = 0;
  bool absent = false;
};

// Writes the records one after another into `dataPath` and one 12-byte
// entry per record into `indexPath`.
bool WriteIndexDataPair(const std::string& indexPath, const std::string& dataPath,
                        const std::vector<IndexedRecord>& records);

// A raw index entry, for damaged or hand-made indexes.
struct RawIndexEntry {
  int32_t offset;
  int32_t length;
  uint32_t extra;
};
bool WriteIndex(const std::string& indexPath, const std::vector<RawIndexEntry>& entries);

// The 17 required files of the data-file table, each non-empty: one map
// block, and one small record in each index/data pair.
bool WriteMinimalDataDirectory(const std::string& dir);

// A difference list: 32-bit block numbers in order.
bool WriteDifferenceList(const std::string& path, const std::vector<int32_t>& blocks);

// One hue: 32 colours, the table start and end colours and a name.
struct HueRecord {
  uint16_t colours[32] = {};
  uint16_t tableStart = 0;
  uint16_t tableEnd = 0;
  std::string name;
};
// Groups of a 4-byte header and 8 hues; a last group is padded with zero
// hues.
std::vector<uint8_t> EncodeHues(const std::vector<HueRecord>& hues);
bool WriteHues(const std::string& path, const std::vector<HueRecord>& hues);

// The radar's colour table: 65536 little-endian 555 colours (missing ones
// 0; more than 65536 are written as given, for malformed files).
std::vector<uint8_t> EncodeRadarColours(const std::vector<uint16_t>& colours);
bool WriteRadarColours(const std::string& path, const std::vector<uint16_t>& colours);
// The radar frame art of side x side: a diamond of the key colour 0x0421
// inside a rim, transparent outside it.
std::vector<uint16_t> RadarFramePixels(int32_t side, uint16_t rim);

// The sample data set: every required file with content of our own making
// (flat-coloured land tiles, a plain gump image, a few hues), for `./dev
// run` without a data directory.
bool WriteSampleDataDirectory(const std::string& dir);

}  // namespace testsupport
