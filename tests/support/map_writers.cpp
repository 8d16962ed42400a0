/*
 * Builds facet data in memory and hands it to the shared byte, index and list writers. MapWriter
 * holds just the blocks that were touched, ordered by number, and Bytes lays them out at fixed
 * offsets. WriteStatics groups its input by block before encoding, while the difference writers
 * keep the caller's order.
 */
#include "tests/support/map_writers.h"

#include "tests/support/data_writers.h"

namespace testsupport {

namespace {
MapBlockBytes EmptyBlock() {
  MapBlockBytes b{};
  return b;
}
}  // namespace

void MapWriter::Set(int32_t x, int32_t y, uint16_t graphic, int8_t z) {
  // An existing block is left as it is, so cells set in it earlier survive.
  auto [it, added] = blocks_.try_emplace(BlockNumber(x, y), EmptyBlock());
  // Cells follow a 4-byte header, three bytes each, row by row: x 10, y 3 is column 2 of row 3,
  // cell 26, at offset 82.
  uint8_t* c = it->second.data() + 4 + ((y & 7) * 8 + (x & 7)) * 3;
  c[0] = static_cast<uint8_t>(graphic);
  c[1] = static_cast<uint8_t>(graphic >> 8);
  c[2] = static_cast<uint8_t>(z);
}

void MapWriter::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t graphic, int8_t z) {
  for (int32_t x = x0; x <= x1; ++x)
    for (int32_t y = y0; y <= y1; ++y) Set(x, y, graphic, z);
}

// Asking for an untouched block creates it empty, which can lengthen what Bytes returns.
const MapBlockBytes& MapWriter::Block(int32_t number) {
  return blocks_.try_emplace(number, EmptyBlock()).first->second;
}

std::vector<uint8_t> MapWriter::Bytes() const {
  std::vector<uint8_t> out;
  if (blocks_.empty()) return out;
  const int32_t last = blocks_.rbegin()->first;
  // The resize fills with zeros, so unused blocks in between read as empty. A last block of 2
  // gives 588 bytes.
  out.resize(static_cast<size_t>(last + 1) * 196);
  for (const auto& [number, block] : blocks_)
    std::copy(block.begin(), block.end(), out.begin() + static_cast<long>(number) * 196);
  return out;
}

bool MapWriter::Write(const std::string& path) const { return WriteBytes(path, Bytes()); }

std::vector<uint8_t> EncodeStaticsRecords(const std::vector<StaticPlacement>& statics) {
  std::vector<uint8_t> out;
  for (const StaticPlacement& s : statics) {
    PutU16(out, s.graphic);
    // Only the position within the block is stored; the block follows from the record's place in
    // the index.
    out.push_back(static_cast<uint8_t>(s.x & 7));
    out.push_back(static_cast<uint8_t>(s.y & 7));
    out.push_back(static_cast<uint8_t>(s.z));
    PutU16(out, s.hue);
  }
  return out;
}

bool WriteStatics(const std::string& indexPath, const std::string& dataPath, int32_t blocksHigh,
                  const std::vector<StaticPlacement>& statics) {
  std::map<int32_t, std::vector<StaticPlacement>> byBlock;
  for (const StaticPlacement& s : statics)
    byBlock[(s.x >> 3) * blocksHigh + (s.y >> 3)].push_back(s);
  std::vector<IndexedRecord> records;
  // With no statics, -1 keeps the loop from running.
  const int32_t last = byBlock.empty() ? -1 : byBlock.rbegin()->first;
  for (int32_t n = 0; n <= last; ++n) {
    IndexedRecord r;
    const auto it = byBlock.find(n);
    if (it == byBlock.end()) r.absent = true;
    else r.data = EncodeStaticsRecords(it->second);
    records.push_back(std::move(r));
  }
  if (records.empty()) records.push_back(IndexedRecord{{}, 0, true});
  return WriteIndexDataPair(indexPath, dataPath, records);
}

bool WriteMapDifference(const std::string& dataPath, const std::string& listPath,
                        const std::vector<std::pair<int32_t, MapBlockBytes>>& blocks) {
  std::vector<uint8_t> data;
  std::vector<int32_t> list;
  for (const auto& [number, block] : blocks) {
    data.insert(data.end(), block.begin(), block.end());
    list.push_back(number);
  }
  return WriteBytes(dataPath, data) && WriteDifferenceList(listPath, list);
}

bool WriteStaticsDifference(const std::string& indexPath, const std::string& dataPath,
                            const std::string& listPath,
                            const std::vector<std::pair<int32_t, std::vector<StaticPlacement>>>&
                                blocks) {
  std::vector<IndexedRecord> records;
  std::vector<int32_t> list;
  for (const auto& [number, statics] : blocks) {
    // A block without statics still takes a record and a list entry, so both stay in step.
    records.push_back(IndexedRecord{EncodeStaticsRecords(statics), 0, statics.empty()});
    list.push_back(number);
  }
  return WriteIndexDataPair(indexPath, dataPath, records) && WriteDifferenceList(listPath, list);
}

}  // namespace testsupport
