// Fuzz target: light files as the light pass reads them. The first byte
// splits the input into the index and the shapes; every id is looked up and
// each shape found is applied by the mono and the coloured pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "view/light.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t split = std::min<size_t>(size - 1, size_t(data[0]) * 12);
  const std::span<const uint8_t> index(data + 1, split);
  const std::span<const uint8_t> shapes(data + 1 + split, size - 1 - split);
  SetLightData(index, shapes);
  for (int32_t id = -1; id <= 100; ++id) {
    LightShape shape;
    if (!GetLightShape(id, shape)) continue;
    // Every byte of a shape found lies inside the data.
    volatile uint32_t sum = 0;
    for (int64_t i = 0; i < int64_t(shape.width) * shape.height; ++i) sum = sum + shape.bytes[i];
  }
  std::vector<uint16_t> pixels(64 * 48, 0x7FFF);
  RenderLightMapMono(pixels.data(), 64, GumpRect{0, 0, 64, 48});
  RenderLightMapColoured(pixels.data(), 64, GumpRect{0, 0, 64, 48});
  SetLightData({}, {});
  return 0;
}
