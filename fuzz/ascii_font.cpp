// The 8-bit fonts of "fonts.mul": the file installed, then texts measured,
// wrapped and drawn in every slot that loaded.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/ascii_font.h"

// Feeds the input to the font installer and runs each text routine on a fixed string over a 64 by
// 48 image. The only result checked is the installer's count, which must lie between 0 and the
// number of slots; a bad access in the rest has to show as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  const int32_t fonts = InstallAsciiFonts(std::span<const uint8_t>(data, size));
  if (fonts < 0 || fonts > kAsciiFontSlots) __builtin_trap();
  constexpr std::string_view kText = "Hello, world!\xE9\xFF long words wrap here";
  constexpr int32_t kW = 64, kH = 48;
  std::vector<uint16_t> image(kW * kH);
  const GumpRect clip{0, 0, kW, kH};
  // Slots are asked one by one, since the count does not say which of them loaded.
  for (int32_t font = 0; font < kAsciiFontSlots; ++font) {
    if (!AsciiFontExists(font)) continue;
    int32_t w = 0, h = 0, base = 0;
    MeasureAsciiText(font, kText, w, h, base);
    DrawAsciiText(2, 20, font, font % 3, kText, image.data(), kW, clip);
    DrawAsciiTextWrapped(0, 0, font, 0, kText, 40, image.data(), kW, clip, 4, 0, font & 1);
    MeasureWrappedAsciiText(font, kText, 30, w, h, base, 2);
    FindAsciiBreakIndex(font, kText, 20);
    AsciiCaretPosition(font, 9, kText, 30, w, h);
    DrawAsciiTextCropped(0, 10, font, 0, kText, image.data(), kW, GumpRect{4, 0, 30, kH});
  }
  ShutdownAsciiFonts();
  return 0;
}
