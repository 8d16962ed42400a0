// The UTF-16 fonts: one file installed in place as a font, then texts with
// colour codes measured, wrapped and drawn in every style. A font file opens
// with a 256-KB offset table, more than a fuzzer should mutate: the input
// gives the offsets of the characters the texts use (relative to the glyph
// bytes after the table, or absolute with the top bit set) and the glyph
// bytes; every other offset is 0.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/unicode_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  using namespace std::literals;
  constexpr std::u16string_view kUsed = u" Hi^1redz\u00e9\u4e2dwapngos."sv;
  fuzz::Input in(data, size);
  const uint32_t style = in.U8();
  constexpr size_t kTable = 65536 * 4;
  // The font reads the file in place: it lives until the next input.
  static std::vector<uint8_t> file;
  file.assign(kTable, 0);
  for (char16_t c : kUsed) {
    uint32_t offset = in.U32();
    offset = offset & 0x80000000u ? offset & 0x7FFFFFFFu : offset + uint32_t{kTable};
    for (int b = 0; b < 4; ++b) file[size_t(c) * 4 + b] = uint8_t(offset >> (8 * b));
  }
  const std::span<const uint8_t> glyphs = in.Rest();
  file.insert(file.end(), glyphs.begin(), glyphs.end());
  ReleaseUnicodeFonts();
  if (!InstallUnicodeFont(0, file)) return 0;
  constexpr std::u16string_view kText = u"Hi ^1red^ \u00e9\u4e2d\u0000z wrapping words go"sv;
  constexpr int32_t kW = 64, kH = 48;
  std::vector<uint16_t> image(kW * kH);
  const GumpRect clip{0, 0, kW, kH};
  SetUnicodeColorCodes(style & 0x80);
  SetUnicodeFontStyle(style & 0x7F);
  int32_t w = 0, h = 0, third = 0;
  MeasureUnicodeText(kText, w, h, third);
  MeasureUnicodeString(kText);
  CountUnicodeCharsFitting(kText, 30);
  FindUnicodeWrapPosition(kText, 25);
  MeasureWrappedUnicodeText(kText, 30, w, h, third);
  DrawUnicodeText(image.data(), kW, kText, 3, 5, 0x7FFF, clip);
  DrawUnicodeTextHighlighted(image.data(), kW, kText, 0, 2, 0x1234, clip, 0x7C00, 2, 6);
  DrawWrappedUnicodeText(image.data(), 40, kW, kText, 0, 0, 0x03E0, clip, style & 1);
  RestoreUnicodeFontStyle();
  ReleaseUnicodeFonts();
  return 0;
}
