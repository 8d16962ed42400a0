// Writes desktop layout files: the player's serial, then records of any
// tag with any payload (little-endian, no padding), so tests can make
// well-formed, cut-short and nonsense files alike.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testdata {

class DesktopWriter {
 public:
  explicit DesktopWriter(uint32_t playerSerial = 0);
  // Payload pieces of the record being written.
  DesktopWriter& Tag(uint8_t tag);
  DesktopWriter& U8(uint8_t v);
  DesktopWriter& U16(uint16_t v);
  DesktopWriter& U32(uint32_t v);
  DesktopWriter& I32(int32_t v);
  // Two i32: a window's place.
  DesktopWriter& Place(int32_t x, int32_t y);
  DesktopWriter& Bytes(std::initializer_list<uint8_t> bytes);
  const std::vector<uint8_t>& Data() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A small default layout: the journal, the status window, the backpack
// (any serial stands for it) and the buff icons' place.
std::vector<uint8_t> DefaultDesktopLayout();

}  // namespace testdata
