#include "tests/support/desktop_writer.h"

namespace testdata {

DesktopWriter::DesktopWriter(uint32_t playerSerial) { U32(playerSerial); }

DesktopWriter& DesktopWriter::Tag(uint8_t tag) { return U8(tag); }

DesktopWriter& DesktopWriter::U8(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

DesktopWriter& DesktopWriter::U16(uint16_t v) {
  bytes_.push_back(uint8_t(v));
  bytes_.push_back(uint8_t(v >> 8));
  return *this;
}

DesktopWriter& DesktopWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
  return *this;
}

DesktopWriter& DesktopWriter::I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }

DesktopWriter& DesktopWriter::Place(int32_t x, int32_t y) { return I32(x).I32(y); }

DesktopWriter& DesktopWriter::Bytes(std::initializer_list<uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes);
  return *this;
}

std::vector<uint8_t> DefaultDesktopLayout() {
  DesktopWriter w(0);
  // The journal starts folded up at the right, so that nothing covers the
  // player in the middle of the view (the menu bar's "JOURNAL" opens it;
  // the backpack opens from the menu bar too).
  w.Tag(2).Place(400, 60).U8(1).U16(0).U16(300);
  // The player's status starts as the small bar in the corner, out of the
  // way of the world; a double click opens the full window in its place.
  w.Tag(1).Place(20, 40).U8(1);
  w.Tag(26).Place(10, 450).U8(0);
  return w.Data();
}

}  // namespace testdata
