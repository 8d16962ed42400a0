// Writers of font files: "fonts.mul" (25 slots of 224 glyphs) and the sparse
// 1-bit Unicode fonts ("unifont*.mul").
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace testdata {

struct AsciiGlyph {
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t descent = 0;
  std::vector<uint16_t> pixels;  // width x height, 0 transparent
};
using AsciiFontGlyphs = std::array<AsciiGlyph, 224>;  // characters 32..255

// Slots in order; an empty optional is an absent font (header byte 0).
std::vector<uint8_t> EncodeAsciiFonts(const std::vector<std::optional<AsciiFontGlyphs>>& slots);
// A readable font of 5x7 capitals, digits, ASCII and Latin-1 signs and letters
// in `colour` (lower case as capitals, only 0x7F..0x9F as a hollow box).
AsciiFontGlyphs MakePixelAsciiFont(uint16_t colour);
// A font whose glyph for character c is a solid block of `colour`, width
// widthOf(c) (0 gives a width-0 glyph), `height` rows and `descent`.
AsciiFontGlyphs MakeBlockAsciiFont(int (*widthOf)(int character), uint8_t height, uint8_t descent,
                                   uint16_t colour);

struct UnicodeGlyph {
  int8_t xOffset = 0;
  int8_t yOffset = 0;
  uint8_t width = 0;
  uint8_t height = 0;
  std::vector<uint8_t> rows;  // height rows of ceil(width / 8) bytes
};
// A glyph from a picture: one text per row, '#' for ink.
UnicodeGlyph GlyphFromPicture(int8_t xOffset, int8_t yOffset,
                              const std::vector<std::string_view>& rows);
// A solid w x h glyph.
UnicodeGlyph SolidGlyph(int8_t xOffset, int8_t yOffset, uint8_t width, uint8_t height);
// The offset table for all 65536 units, then the glyphs.
std::vector<uint8_t> EncodeUnicodeFont(const std::map<char16_t, UnicodeGlyph>& glyphs);
// A sparse font: solid glyphs for '!'..'~' (width 4 + (c % 3), height 10,
// y offset 2), '.' of width 1, and one CJK glyph U+4E00 of 12 x 12.
std::map<char16_t, UnicodeGlyph> MakeSparseUnicodeGlyphs();

}  // namespace testdata
