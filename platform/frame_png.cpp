// Writes a 16-bit frame as an 8-bit RGB PNG.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/display.h"

namespace platform {

bool WriteFramePng(const std::string& path, const uint16_t* pixels, int width, int height,
                   int pitch, PixelLayout layout) {
  // With both sides at the limit the buffer takes 16384 x 16384 x 3 = 805306368 bytes, so the
  // product fits even a 32-bit size_t.
  constexpr int kMaxSide = 16384;
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      pitch < width)
    return false;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<uint8_t> rgb(w * h * 3);
  // Widen each channel by repeating its top bits, so full intensity stays 255.
  auto five = [](unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); };
  // Six bits widen the same way: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
  auto six = [](unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
  for (size_t y = 0; y < h; ++y) {
    // The pitch counts pixels, not bytes; padding past the width is skipped, as rgb is packed.
    const uint16_t* row = pixels + y * static_cast<size_t>(pitch);
    uint8_t* out = rgb.data() + y * w * 3;
    for (size_t x = 0; x < w; ++x) {
      const unsigned p = row[x];
      if (layout == PixelLayout::Rgb565) {
        out[0] = five((p >> 11) & 0x1F);
        out[1] = six((p >> 5) & 0x3F);
      } else {
        // Any layout but Rgb565 is read as 5-5-5, with bit 15 ignored.
        out[0] = five((p >> 10) & 0x1F);
        out[1] = five((p >> 5) & 0x1F);
      }
      out[2] = five(p & 0x1F);
      out += 3;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  FILE* f = std::fopen(path.c_str(), "wbe");  // 'e': close on exec
  if (!f) return false;
  const bool written = png_image_write_to_stdio(&image, f, 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  // Buffered bytes may reach the disk only in fclose, so its result counts too; closing comes
  // before a partial file is removed.
  const bool closed = std::fclose(f) == 0;
  if (!(written && closed)) std::remove(path.c_str());
  return written && closed;
}

}  // namespace platform
