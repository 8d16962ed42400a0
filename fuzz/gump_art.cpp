// Gump art records: the record read in place under any width and height,
// drawn clipped in every orientation into a small image, and read by pixel.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/draw.h"
#include "ui/blit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  // Width and height as the index entry gives them; then where to draw.
  const int32_t extra = static_cast<int32_t>(in.U32());
  const int32_t x = static_cast<int8_t>(in.U8()) * 4;
  const int32_t y = static_cast<int8_t>(in.U8()) * 4;
  const uint8_t clipByte = in.U8();
  const std::span<const uint8_t> record = in.Rest();
  const auto art = GumpArt::FromRecord(record, extra);
  if (!art) return 0;
  constexpr int32_t kW = 48, kH = 40;
  std::vector<uint16_t> image(kW * kH);
  const GumpRect clip{clipByte & 15, clipByte >> 4, kW - (clipByte & 7), kH - (clipByte >> 5)};
  DrawGumpArtClipped(SpanCopy, *art, clip, x, y, image.data(), kW, kH);
  for (int32_t orientation = 0; orientation < 4; ++orientation)
    DrawGumpArtRotated(SpanCopyTransparent, *art, clip, x, y, image.data(), kW, kH, orientation);
  for (int32_t py = -1; py < 4; ++py)
    for (int32_t px = -1; px < 4; ++px) GumpArtPixel(*art, px * 7, py * 5);
  GumpArtPixel(*art, art->width - 1, art->height - 1);
  return 0;
}
