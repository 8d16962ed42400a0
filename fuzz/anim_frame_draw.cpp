// Fuzz target: an animation record's frame drawn hued, as a shadow and hit
// tested into a small target. The first two bytes pick the frame and hue.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/anim_data.h"
#include "view/anim_blit.h"
#include "ui/blit.h"
#include "world/view_projection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t frame = data[0] % 8;
  const uint16_t hue = uint16_t(data[1] << 8 | data[2]);
  AnimFrameView view;
  int32_t count = 0;
  if (!ReadAnimationFrame(data + 3, int32_t(size - 3), frame, view, &count)) return 0;
  std::vector<uint16_t> pixels(64 * 64, 0x1234);
  SetBlitTarget(pixels.data(), 64, 64);
  SetWorldViewCorner(0, 0);
  const GumpRect clip{0, 0, 64, 64};
  DrawAnimFrameHued(false, hue, 32, 32, clip, view);
  DrawAnimFrameHued(true, hue, 32, 32, clip, view);
  DrawAnimFrameShadow(true, 32, 32, clip, view);
  (void)AnimFrameHitTest(30, 30, true, 32, 32, view);
  SetBlitTarget(nullptr, 0, 0);
  return 0;
}
