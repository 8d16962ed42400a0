/*
 * Turns tile lists into twelve-byte records, in a file form and a big-endian network form that
 * hold the same five fields in the same order.
 */
#include "tests/support/multi_writers.h"

#include "tests/support/data_writers.h"

namespace testsupport {

std::vector<uint8_t> MultiRecordBytes(const std::vector<MultiTile>& tiles) {
  std::vector<uint8_t> out;
  for (const MultiTile& t : tiles) {
    PutU16(out, t.graphic);
    PutU16(out, static_cast<uint16_t>(t.dx));
    PutU16(out, static_cast<uint16_t>(t.dy));
    PutU16(out, static_cast<uint16_t>(t.dz));
    PutU32(out, t.flags);
  }
  return out;
}

std::vector<uint8_t> NetworkMultiRecordBytes(const std::vector<MultiTile>& tiles) {
  std::vector<uint8_t> out;
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  for (const MultiTile& t : tiles) {
    u16(t.graphic);
    // The cast keeps the two's complement pattern, so -1 becomes FF FF.
    u16(static_cast<uint16_t>(t.dx));
    u16(static_cast<uint16_t>(t.dy));
    u16(static_cast<uint16_t>(t.dz));
    // Sending the high half first makes the flags big-endian too: 1 goes out as 00 00 00 01.
    u16(static_cast<uint16_t>(t.flags >> 16));
    u16(static_cast<uint16_t>(t.flags));
  }
  return out;
}

bool WriteMultiFiles(const std::string& indexPath, const std::string& dataPath,
                     const std::vector<std::vector<MultiTile>>& multis) {
  std::vector<IndexedRecord> records;
  for (const auto& m : multis) {
    IndexedRecord r;
    r.data = MultiRecordBytes(m);
    // An empty list still takes a record, so that later multis keep their ids.
    r.absent = m.empty();
    records.push_back(std::move(r));
  }
  return WriteIndexDataPair(indexPath, dataPath, records);
}

}  // namespace testsupport
