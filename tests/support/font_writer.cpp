#include "tests/support/font_writer.h"

#include <algorithm>
#include <string>

namespace testdata {
namespace {
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> EncodeAsciiFonts(const std::vector<std::optional<AsciiFontGlyphs>>& slots) {
  std::vector<uint8_t> out;
  for (const auto& slot : slots) {
    out.push_back(slot ? 1 : 0);
    if (!slot) continue;
    for (const AsciiGlyph& g : *slot) {
      out.push_back(g.width);
      out.push_back(g.height);
      out.push_back(g.descent);
      for (size_t i = 0; i < size_t(g.width) * g.height; ++i) {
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
    g.width = uint8_t(widthOf(c));
    g.height = height;
    g.descent = descent;
    g.pixels.assign(size_t(g.width) * height, colour);
  }
  return glyphs;
}

UnicodeGlyph GlyphFromPicture(int8_t xOffset, int8_t yOffset,
                              const std::vector<std::string_view>& rows) {
  UnicodeGlyph g;
  g.xOffset = xOffset;
  g.yOffset = yOffset;
  g.height = uint8_t(rows.size());
  for (std::string_view r : rows) g.width = std::max<uint8_t>(g.width, uint8_t(r.size()));
  const size_t rowBytes = (g.width + 7) / 8;
  g.rows.assign(rowBytes * g.height, 0);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] == '#') g.rows[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return g;
}

UnicodeGlyph SolidGlyph(int8_t xOffset, int8_t yOffset, uint8_t width, uint8_t height) {
  std::string row(width, '#');
  std::vector<std::string_view> rows(height, row);
  return GlyphFromPicture(xOffset, yOffset, rows);
}

std::vector<uint8_t> EncodeUnicodeFont(const std::map<char16_t, UnicodeGlyph>& glyphs) {
  std::vector<uint8_t> out(65536 * 4, 0);
  for (const auto& [unit, g] : glyphs) {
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
  for (char16_t c = u'!'; c <= u'~'; ++c) glyphs[c] = SolidGlyph(0, 2, uint8_t(4 + c % 3), 10);
  glyphs[u'.'] = SolidGlyph(0, 10, 1, 2);
  glyphs[u'\u4E00'] = SolidGlyph(0, 0, 12, 12);
  return glyphs;
}

}  // namespace testdata
