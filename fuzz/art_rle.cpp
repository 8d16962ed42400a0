// Run-length static art: the record read in place, every row walked, the
// rows decoded when each holds one run at most (drawn as the walk draws
// them), and the plain, clipped and rotated blits into a small target.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "ui/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int32_t angle = in.U8();
  const int32_t x = static_cast<int8_t>(in.U8());
  const int32_t y = static_cast<int8_t>(in.U8());
  const std::span<const uint8_t> record = in.Rest();
  const auto image = ArtRleImage::FromRecord(record);
  if (!image) return 0;
  // Rows stay inside the record, whatever their offsets say.
  const int32_t rows = image->height < 512 ? image->height : 512;
  for (int32_t row = 0; row < rows; ++row) {
    RleRowReader reader(*image, row);
    RleRun run;
    int guard = 0;
    while (reader.Next(run) && guard++ < 4096) {
      if (run.length > 0 && (run.pixels < record.data() ||
                             run.pixels + size_t(run.length) * 2 > record.data() + record.size()))
        __builtin_trap();
    }
  }
  RlePixelAt(&*image, 0, 0);
  RlePixelAt(&*image, image->width / 2, image->height / 2);
  constexpr int32_t kW = 40, kH = 32;
  std::vector<uint16_t> target(kW * kH);
  SetBlitTarget(target.data(), kW, kH);
  const GumpRect clip{2, 3, kW - 4, kH - 2};
  BlitRleImage(SpanCopy, &*image, x, y);
  BlitRleImageClipped(SpanCopyTransparent, &*image, clip, x, y);
  BlitRotatedSprite(&*image, x, y, angle, clip);
  BlitRotatedSpriteHueBlend(&*image, x, y, angle, clip, 3);
  BlitRotatedSpriteRect(&*image, GumpRect{1, 1, 9, 7}, x, y, angle, clip);
  // The decoded rows draw what the walk of the record draws.
  std::vector<RleSingleRun> decoded;
  if (DecodeSingleRuns(*image, decoded)) {
    ArtRleImage fast = *image;
    fast.singleRuns = decoded.data();
    std::vector<uint16_t> walked(kW * kH, 0x1234), drawn = walked;
    for (const GumpRect& c : {GumpRect{0, 0, kW, kH}, clip}) {
      SetBlitTarget(walked.data(), kW, kH);
      BlitRleImageClipped(SpanCopy, &*image, c, x, y);
      SetBlitTarget(drawn.data(), kW, kH);
      BlitRleImageClipped(SpanCopy, &fast, c, x, y);
      if (walked != drawn) __builtin_trap();
    }
  }
  SetBlitTarget(nullptr, 0, 0);
  return 0;
}
