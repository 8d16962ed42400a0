/*
 * Builds font data in memory: 16-bit pixel glyphs for the ASCII fonts and 1-bit glyphs for the
 * Unicode ones. The Make functions and picture helpers fill glyph structures, and the two Encode
 * functions turn these into file bytes for the caller to store. ASCII glyphs sit at character code
 * minus 32 and follow one another without offsets, while Unicode glyphs are reached through an
 * offset table at the front.
 */
#include "tests/support/font_writer.h"

#include <algorithm>
#include <string>

namespace testdata {
namespace {
// Overwrites four bytes in place, low byte first; they must already exist in the vector, since
// nothing is appended.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> EncodeAsciiFonts(const std::vector<std::optional<AsciiFontGlyphs>>& slots) {
  std::vector<uint8_t> out;
  for (const auto& slot : slots) {
    out.push_back(slot ? 1 : 0);
    // An absent slot is the single zero byte just written, with no glyphs after it.
    if (!slot) continue;
    for (const AsciiGlyph& g : *slot) {
      out.push_back(g.width);
      out.push_back(g.height);
      out.push_back(g.descent);
      for (size_t i = 0; i < size_t(g.width) * g.height; ++i) {
        // Missing pixels become 0 and surplus ones are dropped, so the data always fits the
        // header: a 3 x 2 glyph given four pixels still writes 6 values, 12 bytes.
        const uint16_t p = i < g.pixels.size() ? g.pixels[i] : 0;
        out.push_back(uint8_t(p));
        out.push_back(uint8_t(p >> 8));
      }
    }
  }
  return out;
}

AsciiFontGlyphs MakeBlockAsciiFont(int (*widthOf)(int character), uint8_t height, uint8_t descent,
                                   uint16_t colour) {
  AsciiFontGlyphs glyphs;
  for (int c = 32; c < 256; ++c) {
    AsciiGlyph& g = glyphs[size_t(c - 32)];
    // Only the low 8 bits are kept, so widthOf must stay within 0 to 255 to be taken as given.
    g.width = uint8_t(widthOf(c));
    g.height = height;
    g.descent = descent;
    g.pixels.assign(size_t(g.width) * height, colour);
  }
  return glyphs;
}

namespace {
// A 5x7 picture per character, one row a byte with its bits 4..0 left to
// right: our own plain capitals, digits and a little punctuation.
struct PixelGlyph {
  char character;
  std::array<uint8_t, 7> rows;
};
constexpr PixelGlyph kPixelGlyphs[] = {
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
};
const std::array<uint8_t, 7>* PixelRows(int c) {
  // Lower case shares the capitals' pictures: 'a' is 97, and 97 - 32 = 65 is 'A'.
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  for (const PixelGlyph& g : kPixelGlyphs)
    if (g.character == c) return &g.rows;
  return nullptr;
}
}  // namespace

AsciiFontGlyphs MakePixelAsciiFont(uint16_t colour) {
  // A hollow box for characters without a picture, so they still show.
  static constexpr std::array<uint8_t, 7> kBox = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};
  AsciiFontGlyphs glyphs;
  for (int c = 32; c < 256; ++c) {
    AsciiGlyph& g = glyphs[size_t(c - 32)];
    g.height = 8;
    g.descent = 1;
    // The space has no picture and would be drawn as the box, so it is handled first, as 4
    // transparent columns.
    if (c == ' ') {
      g.width = 4;
      g.pixels.assign(size_t(g.width) * g.height, 0);
      continue;
    }
    // PixelRows gives null for a character outside the table, such as '+', and the box is used
    // instead.
    const std::array<uint8_t, 7>& rows = PixelRows(c) ? *PixelRows(c) : kBox;
    g.width = 6;  // five columns and one of spacing
    g.pixels.assign(size_t(g.width) * g.height, 0);
    // Bit 4 is the leftmost column, so 0x10 >> 0 tests column 0 and 0x10 >> 4 tests column 4.
    // Column 5 and row 7 stay 0 and keep neighbouring glyphs apart.
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 5; ++x)
        if (rows[size_t(y)] & (0x10 >> x)) g.pixels[size_t(y) * g.width + size_t(x)] = colour;
  }
  return glyphs;
}

UnicodeGlyph GlyphFromPicture(int8_t xOffset, int8_t yOffset,
                              const std::vector<std::string_view>& rows) {
  UnicodeGlyph g;
  g.xOffset = xOffset;
  g.yOffset = yOffset;
  g.height = uint8_t(rows.size());
  // The longest row sets the width; shorter rows stay blank at their right end.
  for (std::string_view r : rows) g.width = std::max<uint8_t>(g.width, uint8_t(r.size()));
  // Each row fills whole bytes: width 8 needs 1, and width 12 needs (12 + 7) / 8 = 2.
  const size_t rowBytes = (g.width + 7) / 8;
  g.rows.assign(rowBytes * g.height, 0);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      // The leftmost pixel is the top bit: x = 10 sets 0x80 >> 2 = 0x20 in the row's second byte.
      if (rows[y][x] == '#') g.rows[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return g;
}

UnicodeGlyph SolidGlyph(int8_t xOffset, int8_t yOffset, uint8_t width, uint8_t height) {
  std::string row(width, '#');
  // Every view points into the one string above, which must live until the picture has been read.
  std::vector<std::string_view> rows(height, row);
  return GlyphFromPicture(xOffset, yOffset, rows);
}

std::vector<uint8_t> EncodeUnicodeFont(const std::map<char16_t, UnicodeGlyph>& glyphs) {
  // The table takes 4 bytes for each of 65536 units, 262144 in all; a unit without a glyph keeps
  // offset 0.
  std::vector<uint8_t> out(65536 * 4, 0);
  for (const auto& [unit, g] : glyphs) {
    // The size before the glyph is appended is its offset from the start of the data, so the first
    // glyph lands at 262144.
    PutU32(out, size_t(unit) * 4, uint32_t(out.size()));
    out.push_back(uint8_t(g.xOffset));
    out.push_back(uint8_t(g.yOffset));
    out.push_back(g.width);
    out.push_back(g.height);
    out.insert(out.end(), g.rows.begin(), g.rows.end());
  }
  return out;
}

std::map<char16_t, UnicodeGlyph> MakeSparseUnicodeGlyphs() {
  std::map<char16_t, UnicodeGlyph> glyphs;
  // Widths run through 4, 5 and 6: '!' is 33 and 33 % 3 = 0 gives 4, while 'A' is 65 and 65 % 3 =
  // 2 gives 6.
  for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = SolidGlyph(0, 2, uint8_t(4 + c % 3), 10);
  // Replaces the '.' that the loop has just made.
  glyphs[u'.'] = SolidGlyph(0, 10, 1, 2);
  glyphs[u'\u4E00'] = SolidGlyph(0, 0, 12, 12);
  return glyphs;
}

}  // namespace testdata
