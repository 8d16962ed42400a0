/*
 * Loads the colour ramps of "hues.mul" and turns colour texts into 15-bit values. LoadHues clears
 * HueTable, fills it from the file and then repairs the colours, so lookups show loaded hues only
 * after it has run. ParseColourText uses none of that state.
 */
#include "core/hues.h"

#include "core/text.h"

#include <cstring>
#include <vector>

#include "core/file_manager.h"

HueEntry HueTable[kHueCount];

namespace {


// A 4-byte header and 8 entries, 4 + 8 * 88 = 708 bytes; the 375 groups of a full table take
// 265500 bytes.
constexpr size_t kGroupBytes = 4 + 8 * kHueEntryBytes;
constexpr size_t kMaxHueFileBytes = (kHueCount / 8) * kGroupBytes;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}


// Drops the low three bits of each channel: 0xFF, 0x80, 0x40 become 31, 16, 8 and pack to 0x7E08.
int32_t To555(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<int32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

}  // namespace

void LoadHues() {
  std::memset(HueTable, 0, sizeof HueTable);
  std::vector<uint8_t> bytes;
  if (std::FILE* f = FileManager::openFile("hues.mul", "rb")) {
    bytes.resize(kMaxHueFileBytes);
    bytes.resize(FileManager::readFile(bytes.data(), 1, bytes.size(), f));
    FileManager::closeFile(f);
  }
  int32_t count = 0;
  for (size_t group = 0; count < kHueCount; ++group) {
    size_t at = group * kGroupBytes + 4;
    for (int i = 0; i < 8 && count < kHueCount; ++i, at += kHueEntryBytes) {
      // A partly present entry is not read; setting count to the maximum ends the outer loop too.
      if (at + kHueEntryBytes > bytes.size()) {
        count = kHueCount;  // the rest stays zero
        break;
      }
      HueEntry& h = HueTable[count++];
      const uint8_t* p = bytes.data() + at;
      for (int c = 0; c < 32; ++c) h.colours[c] = U16(p + 2 * c);
      h.tableStart = U16(p + 64);
      h.tableEnd = U16(p + 66);
      std::memcpy(h.name, p + 68, sizeof h.name);
    }
  }
  // This covers the whole table, so entries the file did not supply end up with colours of 1, not
  // 0.
  for (HueEntry& h : HueTable)
    for (uint16_t& c : h.colours)
      if (c == 0 || (c & 0x8000)) c = 1;
}

const HueEntry* GetHueEntry(int32_t index) {
  return index >= 0 && index < kHueCount ? &HueTable[index] : nullptr;
}

int32_t ParseColourText(const char* text) {
  if (!text) return 0;
  if (text[0] == '#') {
    int digits[6] = {};
    // Stop at the end of the text: missing digits count as 0.
    for (int i = 0; i < 6 && text[1 + i] != '\0'; ++i) digits[i] = HexDigit(text[1 + i]);
    return To555(static_cast<uint32_t>(digits[0] * 16 + digits[1]),
                 static_cast<uint32_t>(digits[2] * 16 + digits[3]),
                 static_cast<uint32_t>(digits[4] * 16 + digits[5]));
  }
  const int32_t value = ParseLeadingDecimal(text);
  // Negative values skip the conversion: "-1" stays -1, while "16711680" (0xFF0000) becomes
  // 0x7C00.
  if (text[0] == '-') return value;
  const uint32_t v = static_cast<uint32_t>(value);
  return To555((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}
